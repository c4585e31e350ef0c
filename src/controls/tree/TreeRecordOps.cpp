// The tree's popup menu and its record operations: add a child or a
// top-level record, edit, delete with all descendants.

#include "controls/Events.h"
#include "controls/ListRefresh.h"
#include "controls/TAForm.h"
#include "controls/tree/TdbTreeView.h"
#include "database/Globals.h"
#include "database/Lang.h"
#include "database/ShellServices.h"
#include "database/SqlExec.h"
#include "database/SqlText.h"
#include "platform/ui/Ui.h"
#include "platform/sql/Connection.h"
#include "platform/sql/ResultSet.h"

#include <QApplication>
#include <QPointer>

using kestro::Lang;

namespace {

// Names in the statements, which run on the project's connection (ExecSql, OpenSql).
QString quote(const QString& name) { return kestro::QuoteIdentifier(name); }

} // namespace

// Each entry is named so that PopupMenuPopup can find it by objectName. The add-child entry is the
// default action, and Delete gets the Delete key as its shortcut. The menu opens on the custom
// context menu signal.
void TdbTreeView::buildTreePopupMenu()
{
    // The tree has no grid record menu (see its constructor): only this one.
    auto add = [this](const char* name, const QString& caption, void (TdbTreeView::*slot)()) {
        // Binds the member function pointer into a closure and returns the QAction, so a caller
        // can make it the default entry or give it a shortcut.
        return treePopup_.add(name, caption, [this, slot] { (this->*slot)(); });
    };
    QAction* child = add("mniAddChildRecordTree", Lang.Add_child_record, &TdbTreeView::AddChildRecord);
    treePopup_.setDefault(child);
    add("mniAddTopRecordTree", Lang.Add_top_record, &TdbTreeView::AddTopRecord);
    add("mniEditRecordTree", Lang.Edit_record, &TdbTreeView::EditRecordClick);
    add("mniDeleteRecordTree", Lang.Delete_record, &TdbTreeView::DeleteRecordClick)->setShortcut(QKeySequence::Delete);
    treePopup_.addSeparator("mniSep25");
    add("mniFindTree", Lang.Find, &TdbTreeView::OpenFindDialog);
    treePopup_.setOnShow([this] { PopupMenuPopup(); });
    setContextMenuPolicy(Qt::CustomContextMenu);
    // The requested position is treated as relative to the viewport and mapped to global
    // coordinates from there.
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { treePopup_.menu()->popup(viewport()->mapToGlobal(p)); });
    // Sets visibility once now, so the entries match the permissions before the menu is first
    // shown. setOnShow repeats this on every show.
    PopupMenuPopup();
    treePopup_.attach();
}

// Matches entries by object name. The two add entries follow allowCreate_, edit follows allowEdit_
// and delete follows allowDelete_. The separator shows when creating or editing is allowed. Any
// other entry, such as Find, is skipped by the continue and never hidden.
void TdbTreeView::PopupMenuPopup()
{
    for (QAction* a : treePopup_.actions()) {
        const QString name = a->objectName();
        bool on = true;
        if (name == u"mniAddChildRecordTree" || name == u"mniAddTopRecordTree")
            on = allowCreate_;
        else if (name == u"mniEditRecordTree")
            on = allowEdit_;
        else if (name == u"mniDeleteRecordTree")
            on = allowDelete_;
        else if (name == u"mniSep25")
            on = allowCreate_ || allowEdit_;
        else
            continue;
        // A hidden entry is also disabled, so it stays off in both respects.
        a->setVisible(on);
        a->setEnabled(on);
    }
}

// Null when the top-level window of this view is not a TAForm.
TAForm* TdbTreeView::ownerForm() const
{
    return qobject_cast<TAForm*>(window());
}

// Only looks among the top-level widgets already present and returns the first one whose
// objectName matches. It never creates a form.
TAForm* TdbTreeView::openForm(const QString& name) const
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<TAForm*>(w); f && f->objectName() == name)
            return f;
    return nullptr;
}

// The form named by Form(), told its action and its caller; `prepare`
// runs before the action is set. Null when that form is not open.
TAForm* TdbTreeView::callRecordForm(const QString& action, const std::function<void(TAForm*)>& prepare) const
{
    TAForm* f = openForm(Form());
    if (!f)
        return nullptr;
    // The Hint property is cleared each time, before prepare runs.
    f->setProperty("Hint", QString());
    if (prepare)
        prepare(f);
    f->setdbAction(action);
    // Gives the called form this view's owner form as its caller. That is null when the window is
    // not a TAForm.
    f->setCalledForm(ownerForm());
    return f;
}

// Refills the lists of `table` and selects `id`, keeping the view where it was scrolled.
void TdbTreeView::refillAndSelect(const QString& table, int id)
{
    // The scroll position is saved before the refill and restored after the selection.
    // FillDictionaries only runs when shellServices().mayAct() allows it; otherwise only the
    // selection and scroll are set.
    const int scroll = scrollPosition();
    if (kestro::shellServices().mayAct())
        kestro::FillDictionaries(table, -1);
    setdbItemID(id);
    setScrollPosition(scroll);
}

void TdbTreeView::AddChildRecord()
{
    addRecord(true);
}

void TdbTreeView::AddTopRecord()
{
    addRecord(false);
}

// With a record form, it opens as NewRecord with the parent id (-1 for a top record) and the
// parent field name. Otherwise a value is asked for and inserted directly into the field of the
// first grid column.
void TdbTreeView::addRecord(bool child)
{
    if (!allowCreate_)
        return;
    const int id = dbItemID();
    // -1 means no record is selected, so a child has no parent.
    if (child && id == -1)
        return;
    const QString T = dbGetTableName();
    if (!Form().isEmpty()) {
        TAForm* f = callRecordForm(QStringLiteral("NewRecord"), [&](TAForm* form) {
            kestro::shellServices().NewRecordPrepare(form, QString(), -1);
            form->setParentIDTreeView(child ? id : -1);
            form->setParentIDFieldTreeView(dbFieldParentID());
        });
        if (!f)
            return;
        f->setIsTreeViewForm(true);
        f->setWindowModality(Qt::ApplicationModal);
        f->show();
        // The QPointer turns null if the form is deleted while waiting. The loop and the reset
        // below then never touch a deleted form.
        QPointer<TAForm> alive(f);
        // A local event loop keeps this call waiting until the modal form is hidden.
        // WaitForMoreEvents blocks between events instead of spinning.
        while (alive && alive->isVisible())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (alive)
            alive->setIsTreeViewForm(false);
        return;
    }
    QString answer;
    kestro::Ui::inputQuery(child ? Lang.Add_child_record : Lang.Add_top_record, Lang.Enter_value + u':', answer,
                           window());
    // An empty answer ends here with nothing inserted. A child also needs a positive parent id, so
    // id 0 is refused here too.
    if (answer.isEmpty() || (child && id <= 0))
        return;
    // The value is escaped and single-quoted. The field name is empty when the grid has no
    // columns. For example, a child of record 7 with value Oak gives VALUES (7,'Oak').
    const QString sql = QStringLiteral("INSERT INTO ") + quote(T) + QStringLiteral(" (") + quote(dbFieldParentID()) +
                        QStringLiteral(", ") + quote(gridModel()->ColumnCount() ? gridModel()->column(0).FieldName
                                                                                : QString()) +
                        QStringLiteral(") VALUES (") + (child ? QString::number(id) : QStringLiteral("NULL")) +
                        QStringLiteral(",'") + kestro::escape_special_characters(answer) + QStringLiteral("')");
    // When the insert fails, nothing is refilled and the selection stays.
    if (!kestro::ExecSql(sql, window(), this))
        return;
    // Selects the new record by the id from Last_Insert_id, narrowed to int.
    refillAndSelect(T, int(kestro::Last_Insert_id()));
}

// With a record form, it shows the selected record there. Otherwise it edits the first grid
// column's field in place with an UPDATE by id.
void TdbTreeView::EditRecord()
{
    if (!allowEdit_)
        return;
    const int id = dbItemID();
    if (id == -1) {
        kestro::Ui::message(Lang.Info, Lang.Entry_to_edit_is_no_selected, kestro::MsgIcon::Information,
                            kestro::MsgOk, window());
        return;
    }
    const QString T = dbGetTableName();
    if (!Form().isEmpty()) {
        TAForm* f = callRecordForm(QStringLiteral("ShowRecord"));
        if (!f)
            return;
        // Saved before ShowRecord, so the selection and scroll can be put back afterwards.
        const int scroll = scrollPosition();
        f->ShowRecord(T, id);
        setdbItemID(id);
        setScrollPosition(scroll);
        return;
    }
    const int row = selectedRow();
    // Prefilled from the first column of the selected row. It is empty when no row is selected or
    // the grid has no columns.
    QString answer = row >= 0 && gridModel()->ColumnCount() > 0 ? gridModel()->cellText(0, row) : QString();
    kestro::Ui::inputQuery(Lang.Edit_record, Lang.Enter_value + u':', answer, window());
    // An empty answer cancels, so this path can never set the field to empty text.
    if (answer.isEmpty())
        return;
    const QString sql = QStringLiteral("UPDATE ") + quote(T) + QStringLiteral(" SET ") +
                        quote(gridModel()->ColumnCount() ? gridModel()->column(0).FieldName : QString()) +
                        QStringLiteral("='") + kestro::escape_special_characters(answer) +
                        QStringLiteral("' WHERE id=") + QString::number(id);
    if (!kestro::ExecSql(sql, window(), this))
        return;
    refillAndSelect(T, id);
}

void TdbTreeView::StringGridDblClick(QObject*, int, int)
{
    if (TreeAllowEdit())
        EditRecord();
}

// After the deletion, the parent of the deleted row is selected, or nothing (-1) for a top-level
// row.
void TdbTreeView::DeleteRecordClick()
{
    if (!allowDelete_)
        return;
    // The row is read before deleting, because it is needed below to find the parent.
    const int row = selectedRow();
    if (dbItemID() == -1) {
        kestro::Ui::message(Lang.Info, Lang.Entry_to_be_deleted_is_not_selected, kestro::MsgIcon::Information,
                            kestro::MsgOk, window());
        return;
    }
    if (kestro::Ui::message(Lang.Confirm, Lang.Are_you_sure_you_want_to_delete_the_record,
                            kestro::MsgIcon::Question, kestro::MsgYes | kestro::MsgNo, window()) != kestro::MsgYes)
        return;
    DeleteRecord();
    // DeleteRecord does not refill, so the model still holds the old rows here and rowParent and
    // rowId still describe the deleted record.
    const int parentRow = row >= 0 ? gridModel()->rowParent(row) : -1;
    refillAndSelect(dbGetTableName(), parentRow >= 0 ? gridModel()->rowId(parentRow) : -1);
}

void TdbTreeView::DeleteRecord()
{
    DeleteRecord(dbItemID());
}

// Without a current connection, only the record itself is deleted: no descendants and no
// transaction. With one, the descendants go depth first, then the record, all in one transaction.
void TdbTreeView::DeleteRecord(int id)
{
    if (id == -1)
        return;
    kestro::sql::Connection* conn = kestro::currentConnection();
    if (!conn) {
        kestro::ExecSql(QStringLiteral("DELETE FROM ") + quote(dbGetTableName()) + QStringLiteral(" WHERE id=") +
                            QString::number(id),
                        window(), this);
        return;
    }
    // All or nothing: a record whose deletion is refused keeps its
    // ancestors and descendants with it.
    try {
        // If the transaction cannot begin, the error is shown and nothing is deleted.
        kestro::ReadyConnection(conn).begin();
    } catch (const kestro::sql::Error& e) {
        kestro::Ui::message(Lang.Error, Lang.Error_message + QStringLiteral(": ") + QChar(13) + e.message(),
                            kestro::MsgIcon::Error, kestro::MsgOk, window());
        return;
    }
    // deletePath_ holds the ids on the current descent and deleteSeen_ every id handled so far.
    // Both start with the root, so a child whose parent link leads back to it is skipped. Both are
    // cleared afterwards so the next call starts empty.
    deletePath_.clear();
    deleteSeen_.clear();
    deletePath_.insert(id);
    deleteSeen_.insert(id);
    // Short-circuits: the record itself is deleted only after all of its descendants were.
    const bool ok = DeleteChildren(id) &&
                    kestro::ExecSql(QStringLiteral("DELETE FROM ") + quote(dbGetTableName()) +
                                        QStringLiteral(" WHERE id=") + QString::number(id),
                                    window(), this);
    deletePath_.clear();
    deleteSeen_.clear();
    try {
        if (ok)
            conn->commit();
        else
            conn->rollback();
    } catch (const kestro::sql::Error& e) {
        // When commit fails, a rollback is tried, its own error is ignored, and the commit error
        // is shown. A failing rollback after a failed deletion is not reported here.
        if (ok) {
            try {
                conn->rollback();
            } catch (const kestro::sql::Error&) {
            }
            kestro::Ui::message(Lang.Error, Lang.Error_message + QStringLiteral(": ") + QChar(13) + e.message(),
                                kestro::MsgIcon::Error, kestro::MsgOk, window());
        }
    }
}

// All child ids are read, and the result set is released, before recursing, so no result set stays
// open during the nested queries and deletes. Grandchildren go before their parent. The first
// failure returns false, leaving the rest to the caller's rollback.
bool TdbTreeView::DeleteChildren(int Id)
{
    const QString T = dbGetTableName();
    std::unique_ptr<kestro::sql::ResultSet> rs;
    if (!kestro::OpenSql(QStringLiteral("SELECT id FROM ") + quote(T) + QStringLiteral(" WHERE ") +
                             quote(dbFieldParentID()) + u'=' + QString::number(Id),
                         window(), this, rs))
        return false;
    QVector<int> children;
    for (bool on = rs->onRow(); on; on = rs->next())
        children << int(rs->value(0).toInt64());
    rs.reset();
    for (int c : std::as_const(children)) {
        // A parent link that loops back onto the path, or a record reached
        // twice, is not followed again: every record is deleted once.
        if (deletePath_.contains(c) || deleteSeen_.contains(c))
            continue;
        deleteSeen_.insert(c);
        deletePath_.insert(c);
        const bool ok = DeleteChildren(c);
        // Leaves the path after its subtree but stays in deleteSeen_. For example, with 1 the
        // parent of 2 and 2 the parent of 1, deleting 1 skips 1 under 2, deletes 2, then 1.
        deletePath_.remove(c);
        if (!ok || !kestro::ExecSql(QStringLiteral("DELETE FROM ") + quote(T) + QStringLiteral(" WHERE id=") +
                                        QString::number(c),
                                    window(), this))
            return false;
    }
    return true;
}
