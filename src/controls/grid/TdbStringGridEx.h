#pragma once
// The data grid: lists the records of one table. The search statement is
// SearchStatement.h; running it and filling the grid GridSearchFill.cpp; free
// SQL GridFreeSql.cpp; the record actions of the popup menu GridRecordMenu.cpp;
// find GridFind.cpp; copy GridCopy.cpp; the input line and cell edits
// GridInput.cpp; the spreadsheet export GridExport.cpp.

#include "controls/ControlProperties.h"
#include "controls/DbControl.h"
#include "controls/grid/SearchStatement.h"
#include "controls/detail/PopupItems.h"
#include "database/Settings.h"
#include "platform/core/Variant.h"
#include "platform/grid/GridModel.h"
#include "platform/grid/GridView.h"

#include <QMenu>
#include <QPointer>
#include <QStringList>

#include <utility>

class QAction;
class QMenu;
namespace kestro::sql {
class Connection;
class ResultSet;
}

class TdbStringGridEx : public kestro::grid::GridView,
                        public kestro::DbControl,
                        public kestro::RecordList,
                        public kestro::GridLayout {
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
    Q_PROPERTY(QString dbGetFKTable READ dbGetFKTable)
    Q_PROPERTY(QString dbGetFKName READ dbGetFKName)
    Q_PROPERTY(QMenu* dbPopupMenu READ dbPopupMenu)

public:
    explicit TdbStringGridEx(QWidget* parent = nullptr);

    // The record the control shows (see DbControl).
    void prepareNewRecord(const kestro::NewRecord&) override;
    kestro::RequiredValue requiredValue() const override;
    kestro::SqlValue sqlValueFor(kestro::SqlValueMode mode) override;
    kestro::Variant recordValue() const override;
    QString saveColumn(const kestro::RecordSave& save) const override;
    void loadRecord(const kestro::RecordRow& row) override;

    // The list (see RecordList).
    int dbItemID() const override;
    void setdbItemID(int id) override;
    QString listTable() const override { return dbGeneralTable(); }
    bool isLookup() const override { return false; }
    // Whether the control lists what its search finds (dbGeneralTable,
    // dbSQL, dbAutoExecute); the tree builds its rows its own way.
    virtual bool listsSearch() const { return true; }
    // What a statement that names the control among its search controls
    // reads of it (readSearchControls): the grid its selected records, the
    // tree what a lookup gives.
    virtual void readAsSearchControl(kestro::SearchControl& c) const;
    QString sqlValue() const;
    QString dbGetFKTable() const;
    QString dbGetFKName() const;
    QMenu* dbPopupMenu() const { return popup_.menu(); }
    Q_INVOKABLE int dbIndexToID(int Index) const;
    Q_INVOKABLE void dbClear();
    Q_INVOKABLE void dbFillColumnsName();
    Q_INVOKABLE void FreeGraphicCells();
    Q_INVOKABLE void ApplyStyle() {} // the runtime always draws with the system style
    // The search: builds the statement, runs it and fills the grid; returns
    // the statement (also when it failed). The tree rebuilds itself instead.
    Q_INVOKABLE virtual QString dbExecute(int idNewRecord);
    // The free SQL text dbSQL; returns it (also when it failed).
    Q_INVOKABLE QString dbSQLExecute(int idNewRecord);
    // The spreadsheet export; scripts get 0 for the application object.
    Q_INVOKABLE int ExportToExcel(const QString& FileName, bool ExcelVisible, bool FirsRowColumns);
    Q_INVOKABLE bool ExportToLibreCalc(bool FirsRowColumns);

    // The search statement from the current settings and search controls.
    kestro::SearchStatement buildSearchStatement() const;
    // Connections of the searches: the main window's unless set.
    kestro::sql::Connection* dbSQLConnection = nullptr;
    kestro::sql::Connection* dbMySQLConnection = nullptr;

    // Called by the shell's relays after the script procedures.
    virtual void StringGridKeyDown(QObject* Sender, int& Key, int Shift);
    virtual void StringGridKeyPress(QObject* Sender, QChar& Key);
    virtual void StringGridDblClick(QObject* Sender, int ACol, int ARow);
    void StringGridMouseDown(QObject* Sender, int Button, int Shift, int X, int Y);
    void NextGridInputAccept(QObject* Sender, bool& Accept);
    // The input line was confirmed: through the relay, or straight to
    // NextGridInputAccept when nothing is wired.
    Q_INVOKABLE void InputAccept();
    void NextGridEditAccept(QObject* Sender, int ACol, int ARow, const QString& Value, bool& Accept);

    // Popup menu and find dialog actions.
    void ShowRecord();
    void DeleteRecord();
    void CopyCell();
    void CopyRow();
    void CopyAll();
    void OpenFindDialog();
    // One Find Next with the dialog's text and match-case box.
    void FindNext(const QString& text, bool matchCase);
    void FindDialogClose();
    // The texts the copy actions put on the clipboard.
    QString copyCellText() const;
    QString copyRowText() const;
    QString copyAllText() const;
    int findCol() const { return findCol_; }
    int findRow() const { return findRow_; }

    // Column data by index, for the script API and the layers above.
    kestro::grid::GridModel* grid() const { return gridModel(); }
    bool AllowCreate() const { return allowCreate_; }
    void setAllowCreate(bool v);
    bool AllowDelete() const { return allowDelete_; }
    void setAllowDelete(bool v);
    bool SecondClickEdit() const { return secondClickEdit_; }
    void setSecondClickEdit(bool v);

    // Entries role=condition of the role data filter.
    QStringList& slRoleDataFilter() { return roleDataFilter_; }
    QStringList slRoleDataFilter() const { return roleDataFilter_; }
    void setslRoleDataFilter(const QStringList& v) { roleDataFilter_ = v; }

    // The column layout kept in settings.ini between runs.
    QString layoutFormName() const override { return form()->objectName(); }
    QString layoutGridName() const override { return objectName(); }
    bool layoutUsed() const override { return dbIfUsed(); }
    int layoutColumnCount() const override { return unpreparedModel()->ColumnCount(); }
    void layoutAddTextColumns(int count, int width) override;
    // A view that neither paints nor places its sections while many change.
    void layoutBeginUpdate() override { setUpdatesEnabled(false); }
    void layoutEndUpdate() override { setUpdatesEnabled(true); }
    int layoutColumnWidth(int column) const override { return columnWidth(column); }
    void layoutSetColumnWidth(int column, int width) override { setColumnWidth(column, width); }

protected:
    // A grid without the record menu, for a view that makes its own menu.
    TdbStringGridEx(QWidget* parent, bool recordMenu);
    // The settings a grid's and a tree's statement share, read from the properties.
    kestro::ListSettings listSettings() const;
    // Footers from dbListFooters items, then their values.
    void setFooters(const QStringList& footers);
    // The listed columns' captions (from `captions`, as project files write
    // them), alignments (dbListAlignment, dbListAlignmentHeader) and the
    // columns the user's role is denied (dbListRolesColumns); then dbIfUsed.
    void applyColumnSettings(QStringList captions);
    // The column widths before a refill: fitted to the contents when there
    // were none, else as they were (80 pixels for new columns).
    void restoreWidths(const QVector<int>& widths);

    // The connection its statements run on: its own, else the project's.
    kestro::sql::Connection* searchConnection() const;

private:
    void buildPopupMenu();
    QWidget* form() const { return window(); }
    QObject* findComponent(const QString& name) const;
    QVector<kestro::SearchControl> searchControls() const;
    void applySearchChanges(const QList<kestro::SearchChange>& changes);
    bool runQuery(const QString& sql, kestro::sql::ResultSet& rs, bool freeSql);
    void fillFromSearch(kestro::sql::ResultSet& rs, const kestro::SearchStatement& st);
    // Before a refill: the user's sort when it is to be kept (column, ascending),
    // and the selection, scroll place (unless a new record is to be selected)
    // and column widths to restore after it.
    std::pair<int, bool> keptUserSort() const;
    QVector<int> rememberPlace(int idNewRecord);
    // After it: the remembered selection and scroll place, or the new record.
    void restorePlace(int idNewRecord);
    void setupEditing();
    bool acceptCellEdit(int col, int row, const QString& text);
    QString literalOf(const kestro::grid::GridColumn& col, const QString& text, bool inputLine, bool& ok) const;

    QStringList roleDataFilter_;
    kestro::detail::PopupItems popup_;
    QAction* deleteAction_ = nullptr;
    int findCol_ = -1, findRow_ = 0;
    bool previousFullRow_ = false;
    QPointer<QWidget> findDialog_;
    int oldSelRowId_ = -1, oldScrollPos_ = 0;
    bool allowCreate_ = false, allowDelete_ = false, secondClickEdit_ = false;
};

// The grid, when `object` is one that lists its search (not a tree).
TdbStringGridEx* searchGrid(QObject* object);
