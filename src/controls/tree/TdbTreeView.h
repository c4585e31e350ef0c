#pragma once
// A table with a parent field shown as a tree; derived from the grid. The
// statement and the placing of rows are TreeBuild.h; filling is
// TdbTreeView.cpp; add, edit, delete and the popup menu TreeRecordOps.cpp.

#include "controls/grid/TdbStringGridEx.h"

#include <QSet>

#include <functional>

class TAForm;

class TdbTreeView : public TdbStringGridEx {
    Q_OBJECT
    KESTRO_DBON(Expand)
    Q_PROPERTY(QString dbGetTableName READ dbGetTableName)
    Q_PROPERTY(QString dbForeignKeyShort READ dbForeignKeyShort)
    Q_PROPERTY(bool ShowLines READ ShowLines WRITE setShowLines)
    Q_PROPERTY(bool AllowCreate READ TreeAllowCreate WRITE setTreeAllowCreate)
    Q_PROPERTY(bool AllowEdit READ TreeAllowEdit WRITE setTreeAllowEdit)
    Q_PROPERTY(bool AllowDelete READ TreeAllowDelete WRITE setTreeAllowDelete)
    Q_PROPERTY(QMenu* dbPopupMenu READ treePopupMenu)
    KESTRO_STORED(QString, dbForeignKey, {})
    KESTRO_DB_FIELD
    KESTRO_STORED(QString, dbFieldParentID, {})
    KESTRO_STORED(bool, FirstEmptyItem, false)
    KESTRO_STORED(bool, ExpandLock, false)
    KESTRO_STORED(QString, Form, {})

public:
    explicit TdbTreeView(QWidget* parent = nullptr);

    // The record the control shows (see DbControl).
    void prepareNewRecord(const kestro::NewRecord&) override;
    void clearRecord() override;
    kestro::RequiredValue requiredValue() const override;
    kestro::SqlValue sqlValueFor(kestro::SqlValueMode mode) override;
    QString saveColumn(const kestro::RecordSave& save) const override;
    void loadRecord(const kestro::RecordRow& row) override;
    void loadColumn(const kestro::RecordRow& row, int i) override;

    // Rebuilds the tree; returns the built statement (also when dbSQL ran
    // instead, and after a failure). No record is selected by id: the
    // selected row keeps its place.
    Q_INVOKABLE QString dbExecute();
    QString dbExecute(int) override { return dbExecute(); }
    // The rebuild after its table's data changed: now when the tree shows or
    // a script may follow its refills, else put off until it is first shown
    // or its rows are first read.
    void refreshList();

    // The list (see RecordList).
    QString listTable() const override { return dbGetTableName(); }
    bool isLookup() const override { return true; }
    bool listsSearch() const override { return false; }
    void readAsSearchControl(kestro::SearchControl& c) const override;
    // Enter shows no record in a tree; a double click edits the selected
    // record when the tree allows it.
    void StringGridKeyPress(QObject*, QChar&) override {}
    void StringGridDblClick(QObject* Sender, int ACol, int ARow) override;

    Q_INVOKABLE QString dbGetTableName() const;
    QString dbForeignKeyShort() const;
    Q_INVOKABLE void ExpandAll();
    Q_INVOKABLE void CollapseAll();
    // The shell expands the trees of a form prepared for a new record.
    Q_INVOKABLE void FullExpand() { ExpandAll(); }
    // Expands the ancestors of row Index so that it shows.
    Q_INVOKABLE void ExpandNode(int Index);

    bool ShowLines() const { return showLines_; }
    void setShowLines(bool v) { showLines_ = v; setRootIsDecorated(v); }
    // The tree's own switches, apart from the grid's of the same names.
    bool TreeAllowCreate() const { return allowCreate_; }
    void setTreeAllowCreate(bool v) { allowCreate_ = v; }
    bool TreeAllowEdit() const { return allowEdit_; }
    void setTreeAllowEdit(bool v) { allowEdit_ = v; }
    bool TreeAllowDelete() const { return allowDelete_; }
    void setTreeAllowDelete(bool v) { allowDelete_ = v; }
    QMenu* treePopupMenu() const { return treePopup_.menu(); }

    // Record operations.
    Q_INVOKABLE void EditRecord();
    // Deletes the selected record and its descendants, without asking, in
    // one transaction: all of them or, when a statement fails, none.
    Q_INVOKABLE void DeleteRecord();
    // The same for the record `id` of the tree's table, shown or not.
    Q_INVOKABLE void DeleteRecord(int id);
    void AddChildRecord();
    void AddTopRecord();
    void EditRecordClick() { EditRecord(); }
    void DeleteRecordClick();
    void OpenFindDialog() { TdbStringGridEx::OpenFindDialog(); }
    // Shows and enables the menu items by the tree's switches.
    void PopupMenuPopup();
    // Deletes the descendants of Id, deepest first; false when a statement
    // failed (it has been reported).
    bool DeleteChildren(int Id);

protected:
    void rowsExpandedChanged(const QVector<int>& rows, bool on) override;

private:
    void buildTreePopupMenu();
    void addRecord(bool child);
    TAForm* ownerForm() const;
    TAForm* openForm(const QString& name) const;
    TAForm* callRecordForm(const QString& action, const std::function<void(TAForm*)>& prepare = {}) const;
    void refillAndSelect(const QString& table, int id);
    void reportError(const QString& message, const QString& sql);

    bool showLines_ = true, allowCreate_ = false, allowEdit_ = false, allowDelete_ = false;
    int oldSelRow_ = -1;
    kestro::detail::PopupItems treePopup_{this};
    // Ids on the path of the running delete and those already visited.
    QSet<int> deletePath_, deleteSeen_;
};
