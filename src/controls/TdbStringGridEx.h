/*
 * Declares the grid control: a GridView that is also a DbControl, with its script events, its
 * stored list and SQL settings and a few switches of its own.
 */
#pragma once
// The data grid. This is the class shell with the published settings and
// events; searching, filling and editing come with the grid's own work.

#include "controls/ControlProperties.h"
#include "controls/DbControl.h"
#include "platform/grid/GridView.h"

#include <QStringList>

// The stored settings are declared with their defaults; no method of this class reads them.
class TdbStringGridEx : public kestro::grid::GridView, public kestro::DbControl {
    Q_OBJECT
    KESTRO_CONTROL_PROPERTIES
    KESTRO_FONT_PROPERTIES
    KESTRO_TAB_PROPERTIES
    KESTRO_COLOR_PROPERTY
    KESTRO_ROLE_STD
    KESTRO_DBON(AfterSort) KESTRO_DBON(CellClick) KESTRO_DBON(CellDoubleClick) KESTRO_DBON(Change)
    KESTRO_DBON(Click) KESTRO_DBON(ColumnResize) KESTRO_DBON(DoubleClick) KESTRO_DBON(Enter)
    KESTRO_DBON(Exit) KESTRO_DBON(FooterClick) KESTRO_DBON(HeaderClick) KESTRO_DBON(HeaderDoubleClick)
    KESTRO_DBON(KeyDown) KESTRO_DBON(KeyPress) KESTRO_DBON(KeyUp) KESTRO_DBON(LoadProgress)
    KESTRO_DBON(MouseDown) KESTRO_DBON(MouseEnter) KESTRO_DBON(MouseLeave) KESTRO_DBON(MouseMove)
    KESTRO_DBON(MouseUp) KESTRO_DBON(Resize) KESTRO_DBON(SortColumn) KESTRO_DBON(ApplyEditText)
    KESTRO_DBON(AfterEdit) KESTRO_DBON(BeforeEdit) KESTRO_DBON(EditAccept) KESTRO_DBON(InputAccept)
    KESTRO_DBON(InputSelectCell) KESTRO_DBON(AfterRowMove) KESTRO_DBON(RowMove) KESTRO_DBON(DropFiles)
    Q_PROPERTY(int dbItemID READ dbItemID WRITE setdbItemID)
    Q_PROPERTY(QString sqlValue READ sqlValue)
    Q_PROPERTY(bool AllowCreate READ AllowCreate WRITE setAllowCreate)
    Q_PROPERTY(bool AllowDelete READ AllowDelete WRITE setAllowDelete)
    Q_PROPERTY(bool SecondClickEdit READ SecondClickEdit WRITE setSecondClickEdit)
    KESTRO_STORED(QString, dbGeneralTable, {})
    KESTRO_STORED(QString, dbParentTable, {})
    KESTRO_STORED(int, dbParentTableId, -1)
    KESTRO_STORED(QString, dbListFields, {})
    KESTRO_STORED(QString, dbListFieldsNames, {})
    KESTRO_STORED(QString, dbListFooters, {})
    KESTRO_STORED(QString, dbListAlignment, {})
    KESTRO_STORED(QString, dbListAlignmentHeader, {})
    KESTRO_STORED(QString, dbListRolesColumns, {})
    KESTRO_STORED(bool, dbAutoExecute, false)
    KESTRO_STORED(QString, dbListControls, {})
    KESTRO_STORED(QString, dbSortField, {})
    KESTRO_STORED(bool, dbSortAsc, true)
    KESTRO_STORED(QString, dbCustomOrderBy, {})
    KESTRO_STORED(bool, dbIfUsed, false)
    KESTRO_STORED(QString, dbSQL, {})
    KESTRO_STORED(QString, dbGetSqlStatement, {})
    KESTRO_STORED(QString, dbFilter, {})
    KESTRO_STORED(QString, dbIncremSearch, {})
    KESTRO_STORED(int, dbLimit, 0)
    KESTRO_STORED(int, dbOffSet, 0)
    KESTRO_STORED(bool, KeepUserSort, false)
    KESTRO_STORED(bool, AllowCreateEmpty, false)
    KESTRO_STORED(bool, AllowEdit, false)
    KESTRO_STORED(bool, DisableFillRelatedFields, false)
    Q_PROPERTY(QStringList RolesDataFilter READ slRoleDataFilter WRITE setslRoleDataFilter)

public:
    explicit TdbStringGridEx(QWidget* parent = nullptr);

    // Virtual, so a derived control can supply its own id; -1 stands for no item and makes
    // sqlValue NULL.
    virtual int dbItemID() const { return itemId_; }
    virtual void setdbItemID(int id) { itemId_ = id; }
    QString sqlValue() const;
    bool AllowCreate() const { return allowCreate_; }
    // Also sets or clears goInput in the grid options.
    void setAllowCreate(bool v);
    bool AllowDelete() const { return allowDelete_; }
    // AllowDelete is only stored.
    void setAllowDelete(bool v) { allowDelete_ = v; }
    bool SecondClickEdit() const { return secondClickEdit_; }
    // Also sets or clears goSecondClickEdit.
    void setSecondClickEdit(bool v);

    // Entries role=condition of the role data filter.
    QStringList& slRoleDataFilter() { return roleDataFilter_; }
    // The const overload hands out a copy; the non-const one above gives the list itself for
    // in-place edits.
    QStringList slRoleDataFilter() const { return roleDataFilter_; }
    void setslRoleDataFilter(const QStringList& v) { roleDataFilter_ = v; }

private:
    QStringList roleDataFilter_;
    // Starts at -1, so a new grid's sqlValue is NULL.
    int itemId_ = -1;
    // The setters write these fields and the options together; nothing here reads the options back
    // into them.
    bool allowCreate_ = false, allowDelete_ = false, secondClickEdit_ = false;
};
