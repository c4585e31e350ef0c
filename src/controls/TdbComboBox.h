#pragma once
// The lookup list of a foreign key: lists the records of the referenced
// table with their ids; chained to a parent combo box, filtered by a fixed
// condition and the user's role, filled from free SQL, searchable by typing.

#include "controls/ControlProperties.h"
#include "controls/DbControl.h"
#include "controls/TCheckComboBox.h"
#include "controls/detail/ItemList.h"

#include <QStringList>
#include <QVector>

class TdbComboBox : public TCheckComboBox, public kestro::DbControl, public kestro::RecordList {
    Q_OBJECT
    KESTRO_CONTROL_PROPERTIES
    KESTRO_FONT_PROPERTIES
    KESTRO_TAB_PROPERTIES
    KESTRO_COLOR_PROPERTY
    KESTRO_BEVEL_PROPERTIES
    KESTRO_ROLE_STD
    KESTRO_DBON(Change) KESTRO_DBON(Click) KESTRO_DBON(CloseUp) KESTRO_DBON(DoubleClick)
    KESTRO_DBON(DropDown) KESTRO_DBON(Enter) KESTRO_DBON(Exit) KESTRO_DBON(KeyDown)
    KESTRO_DBON(KeyPress) KESTRO_DBON(KeyUp) KESTRO_DBON(MouseEnter) KESTRO_DBON(MouseLeave)
    KESTRO_DBON(DropFiles)
    Q_PROPERTY(QString dbGetTableName READ dbGetTableName)
    Q_PROPERTY(QString dbForeignKeyShort READ dbForeignKeyShort)
    Q_PROPERTY(int dbItemID READ dbItemID WRITE setdbItemID)
    Q_PROPERTY(QString sqlValue READ sqlValue)
    Q_PROPERTY(bool FirstEmptyItem READ FirstEmptyItem WRITE setFirstEmptyItem)
    Q_PROPERTY(ctl::TComboBoxStyle Style READ Style WRITE setStyle)
    Q_PROPERTY(bool AutoComplete READ AutoComplete WRITE setAutoComplete)
    Q_PROPERTY(ctl::TEditCharCase CharCase READ CharCase WRITE setCharCase)
    Q_PROPERTY(int MaxLength READ MaxLength WRITE setMaxLength)
    Q_PROPERTY(int DropDownCount READ maxVisibleItems WRITE setMaxVisibleItems)
    Q_PROPERTY(QString TextHint READ placeholderText WRITE setPlaceholderText)
    Q_PROPERTY(QString Text READ Text WRITE setText)
    KESTRO_STORED(QString, dbForeignKey, {})
    KESTRO_DB_FIELD
    KESTRO_STORED(int, dbDefaultID, 0)
    KESTRO_STORED(bool, dbSort, false)
    KESTRO_STORED(QString, dbSortField, {})
    KESTRO_STORED(bool, dbSortAsc, true)
    KESTRO_STORED(QString, dbParentCombo, {})
    KESTRO_STORED(QString, dbIncremSearch, {})
    KESTRO_STORED(QString, dbFilter, {})
    KESTRO_STORED(bool, Searchable, false)
    KESTRO_STORED(ctl::TSearchType, SearchableType, ctl::stContain)
    KESTRO_STORED(QString, dbSQL, {})
    Q_PROPERTY(QStringList RolesDataFilter READ slRoleDataFilter WRITE setslRoleDataFilter)

public:
    struct Item { QString text; int id; };
    // Items and the model rows made of them.
    struct SharedList {
        QVector<Item> items;
        kestro::detail::ItemList::Rows rows;
    };

    explicit TdbComboBox(QWidget* parent = nullptr);

    // The record the control shows (see DbControl).
    void prepareNewRecord(const kestro::NewRecord&) override;
    void clearRecord() override;
    kestro::RequiredValue requiredValue() const override;
    kestro::SqlValue sqlValueFor(kestro::SqlValueMode mode) override;
    kestro::Variant recordValue() const override;
    QString saveColumn(const kestro::RecordSave& save) const override;
    void loadColumn(const kestro::RecordRow& row, int i) override;
    QString markerField(const QString& mapTable, bool fieldList) const override;
    void showMarkerValue(const kestro::Variant& value) override;
    kestro::Variant markerValue() override;

    QString dbGetTableName() const;
    QString dbForeignKeyShort() const;
    // The list (see RecordList).
    int dbItemID() const override;
    void setdbItemID(int id) override;
    QString listTable() const override { return dbGetTableName(); }
    bool isLookup() const override { return true; }
    QString sqlValue() const;
    bool FirstEmptyItem() const { return firstItemIsAll(); }
    void setFirstEmptyItem(bool v) { setFirstItemIsAll(v); }
    ctl::TComboBoxStyle Style() const { return style_; }
    void setStyle(ctl::TComboBoxStyle v);
    bool AutoComplete() const { return autoComplete_; }
    void setAutoComplete(bool v);
    ctl::TEditCharCase CharCase() const { return charCase_; }
    void setCharCase(ctl::TEditCharCase v) { charCase_ = v; }
    int MaxLength() const { return maxLength_; }
    void setMaxLength(int v) { maxLength_ = v; }
    QString Text() const;
    void setText(const QString& v);

    // Full list behind a search as you type (the empty first item included).
    const QVector<Item>& StoredItems() const;
    void setStoredItems(const QVector<Item>& items);
    // Entries role=condition of the role data filter.
    QStringList& slRoleDataFilter() { return roleDataFilter_; }
    QStringList slRoleDataFilter() const { return roleDataFilter_; }
    void setslRoleDataFilter(const QStringList& v) { roleDataFilter_ = v; }

    Q_INVOKABLE void dbUpdate();
    // dbUpdate for the first fill at start-up (ListsWhenNeeded): a box not
    // on screen reads its list when it is first needed (shown with a default
    // item, measured, opened, typed in, or read or changed by a script or the
    // runtime), with the statement it would have run now.
    void dbUpdateWhenNeeded();
    Q_INVOKABLE void dbSQLExecute(const QString& sql);
    Q_INVOKABLE void dbAddRecord(int id, const QString& text);
    Q_INVOKABLE void dbEditRecord(int id, const QString& text);
    Q_INVOKABLE void dbDeleteRecord(int id);
    Q_INVOKABLE int dbIndexToID(int index) const;
    Q_INVOKABLE QString dbGetFieldValueText(const QString& fieldName);
    kestro::Variant dbGetFieldValue(const QString& fieldName);
    Q_INVOKABLE void Clear() override;
    Q_INVOKABLE void DoOnChange();

    // The statement dbUpdate runs; empty when it runs none (no foreign key
    // or field, or a parent without selection). Public for the shell and tests.
    QString selectStatement() const;

    // The parent combo box named by dbParentCombo on the same form.
    TdbComboBox* parentCombo() const;

protected:
    void ensureItems() const override;
    void showEvent(QShowEvent* e) override;
    void inputMethodEvent(QInputMethodEvent* e) override;
    void editPartCreated() override;
    void droppedDown() override;
    void closedUp() override;
    bool drawItemEvent(int index, const QRect& rect, int state) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    // Before a step down from no selection: the empty first item stands for
    // no selection, so the step goes on to the first record.
    void stepFromTheEmptyItem();
    // The fields dbField shows: itself, or the {names} of its template.
    QStringList displayFieldNames() const;
    struct DisplayField { QString name, type, format, prefix, suffix; };
    QVector<DisplayField> displayFields() const;
    void addItem(const QString& text, int id);
    // Replaces the shown items by these, in one insertion.
    void showItems(const QVector<Item>& items);
    void showRows(const kestro::detail::ItemList::Rows& rows);
    // dbUpdate's reading and showing of the list of this statement.
    void fill(const QString& sql);
    QVector<Item> readItems(const QString& sql) const;
    // The items dbUpdate shows for this statement: read, or shared.
    SharedList itemsFor(const QString& sql) const;
    void watchEditPart();
    void filterItems();
    void showError(const QString& message, const QString& sql, bool fromScript);

    // Made and given to the box with the first list shown: setting a model
    // is a large part of making a combo box.
    kestro::detail::ItemList* list_ = nullptr;
    // The statement of a refresh put off (dbUpdateWhenNeeded); empty when none.
    mutable QString pendingSql_;
    QVector<Item> stored_;
    QStringList roleDataFilter_;
    ctl::TComboBoxStyle style_ = ctl::csDropDownList;
    ctl::TEditCharCase charCase_ = ctl::ecNormal;
    bool autoComplete_ = true, filtering_ = false;
    int maxLength_ = 0;
};
