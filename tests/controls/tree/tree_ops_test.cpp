// The tree on SQLite and MariaDB: rows as placed from a table with a
// three-level tree, orphans, a self-loop and a two-record cycle; the error
// box; add, edit and delete checked by what the database holds afterwards.

#include "../Fixtures.h"
#include "Trees.h"

#include "controls/TAForm.h"
#include "controls/AssignEvents.h"
#include "controls/tree/TdbTreeView.h"
#include "database/CurrentUser.h"
#include "database/Lang.h"
#include "database/ShellServices.h"
#include "platform/ui/Ui.h"
#include "platform/sql/ResultSet.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include <algorithm>

namespace {

// The project's description of the kinds and nodes tables, which SetUp then creates and fills on
// the chosen database.
const char* const kTables = R"ini([kinds]
-title=TEXT

[nodes]
-name=TEXT
_parent_id=INTEGER
_id_kinds=kinds
)ini";

// Counts the tree's refills and notes the forms the shell would open.
struct TreeShell : kestro::ShellServices, kestro::EventSink {
    int changes = 0;
    void handle(const QString& handler, QObject*, kestro::VariantArray&) override
    {
        // The comparison adds one for each OnGridChange and nothing for any other handler, so
        // changes counts the tree's refills.
        changes += handler == u"OnGridChange";
    }
    QStringList prepared;
    void NewRecordPrepare(QWidget* form, const QString& table, int id) override
    {
        // The table name sits in quotes so that an empty one still shows, as in "frmNode '' -1".
        prepared << QStringLiteral("%1 '%2' %3").arg(form->objectName(), table).arg(id);
    }
    QStringList shown;
    void showRecord(QWidget* form, const QString& table, int id, kestro::sql::Connection*) override
    {
        shown << QStringLiteral("%1 %2 %3").arg(form->objectName(), table).arg(id);
    }
};

// Each test runs once for every database listed in INSTANTIATE_TEST_SUITE_P, and gets a fresh
// project, form and tree each time.
class TreeOnDatabase : public FormOnDatabase<TreeShell, ::testing::TestWithParam<TestProject::Db>> {
protected:
    void SetUp() override
    {
        openProject(GetParam(), kTables, "frmTree");
        const QString pk = project->primaryKey();
        // Tables get ENGINE=InnoDB on MySQL and no engine clause on SQLite.
        const QString engine = project->isMySQL() ? QStringLiteral(" ENGINE=InnoDB") : QString();
        project->exec(QStringLiteral("CREATE TABLE kinds (id %1, title VARCHAR(40))%2").arg(pk, engine));
        project->exec(QStringLiteral("CREATE TABLE nodes (id %1, name VARCHAR(40), parent_id INTEGER, id_kinds INTEGER)%2")
                          .arg(pk, engine));
        project->exec(QStringLiteral("INSERT INTO kinds (id, title) VALUES (1, 'folder'), (2, 'leaf')"));
        // A three-level tree (1..7), an orphan with a child (8, 12), a
        // self-loop (9) and a two-record cycle (10, 11).
        project->exec(QStringLiteral(
            "INSERT INTO nodes (id, name, parent_id, id_kinds) VALUES "
            "(1, 'Root A', NULL, 1), (2, 'Root B', NULL, 1), (3, 'A1', 1, 1), (4, 'A2', 1, 2), "
            "(5, 'A1a', 3, 2), (6, 'A1b', 3, 2), (7, 'B1', 2, 2), (8, 'Orphan', 99, 2), (9, 'Self', 9, 2), "
            "(10, 'Cycle X', 11, 2), (11, 'Cycle Y', 10, 2), (12, 'Orphan child', 8, 2)"));
        // The tree is only configured here; each test calls dbExecute itself after setting the
        // switches it needs.
        tree = nodesTree(form.get(), "tvNodes");
        kestro::AssignEvents(tree);
        tree->resize(400, 300);
    }
    QStringList rows() const { return treeRows(tree); }
    // The names in the table, by id.
    QStringList names()
    {
        QStringList out;
        auto rs = project->connection().query(QStringLiteral("SELECT name FROM nodes ORDER BY id"));
        while (rs.next())
            out << rs.value(0).toString();
        return out;
    }
    // Each matching row is selected in turn, so with duplicate names the last match stays
    // selected; with no match the selection is left as it was.
    void select(const QString& name)
    {
        const auto* m = tree->grid();
        for (int r = 0; r < m->RowCount(); ++r)
            if (m->cellText(0, r) == name)
                tree->selectRow(r);
    }

    TdbTreeView* tree = nullptr;
};

// Every name in id order, 1 to 12, which is what names() returns while the table is untouched.
const QStringList kAll{"Root A", "Root B", "A1", "A2", "A1a", "A1b", "B1", "Orphan", "Self", "Cycle X", "Cycle Y", "Orphan child"};

TEST_P(TreeOnDatabase, NestsTheTreeAndLeavesOutOrphansAndLoops)
{
    BoxLog log;
    tree->setFirstEmptyItem(true);
    const QString sql = tree->dbExecute();
    EXPECT_EQ(tree->dbGetSqlStatement(), sql);
    // Only records reachable from a NULL parent appear. Record 8 points to the missing 99, so it
    // and its child 12 stay out, as do 9 (its own parent) and 10 and 11 (each other's parent). The
    // empty first row sits at depth 0 as Lang.None.
    EXPECT_EQ(rows(), (QStringList{"0 " + kestro::Lang.None, "0 Root A", "1 A1", "2 A1a", "2 A1b", "1 A2", "0 Root B", "1 B1"}));
    EXPECT_EQ(tree->grid()->column(0).FieldType, "TEXT");
    EXPECT_EQ(tree->grid()->column(0).kind, kestro::grid::ColumnKind::Tree); // shown as text
    EXPECT_EQ(tree->grid()->indexOfRow(1).data().toString(), "Root A");
    EXPECT_EQ(tree->treePosition(), 0);
    EXPECT_EQ(tree->grid()->column(1).FieldType, "FK");
    EXPECT_EQ(tree->grid()->column(1).ForeignKeyFull, "nodes.id_kinds");
    EXPECT_EQ(tree->grid()->cellText(1, 1), "folder");
    EXPECT_EQ(tree->grid()->cellText(1, 3), "leaf");
    // Row 0 is the empty item, so it reads as id -1 and SQL NULL; an id set directly reads back as
    // that number in SQL.
    tree->selectRow(0);
    EXPECT_EQ(tree->dbItemID(), -1);
    EXPECT_EQ(tree->sqlValue(), "NULL");
    tree->setdbItemID(5);
    EXPECT_EQ(tree->dbItemID(), 5);
    EXPECT_EQ(tree->sqlValue(), "5");
    // Only the single dbExecute is announced: selecting a row and setting the item id add no
    // OnGridChange.
    EXPECT_EQ(shell.changes, 1);
    EXPECT_TRUE(log.boxes().isEmpty());
}

// One field named in two columns: both show its text on every row.
TEST_P(TreeOnDatabase, AFieldListedTwiceShowsInBothColumns)
{
    tree->setdbListFields(QStringLiteral("nodes.name,nodes.name"));
    tree->dbExecute();
    const auto* m = tree->grid();
    ASSERT_EQ(rows(), (QStringList{"0 Root A", "1 A1", "2 A1a", "2 A1b", "1 A2", "0 Root B", "1 B1"}));
    for (int r = 0; r < m->RowCount(); ++r)
        EXPECT_EQ(m->cellText(1, r), m->cellText(0, r)) << r;
}

// The tree reads its role columns as the grid does: "[mode:]roles" items
// between the outer brackets, mode 1 keeping the column in sight.
TEST_P(TreeOnDatabase, RoleColumnsFollowTheGridsRules)
{
    // With rights checking on and the role "Clerk", the four items give these results. Column 0
    // has no roles and is shown. Column 1 is mode 1 for manager, so it is shown but read-only with
    // AccessDenied. Column 2 is for manager and is hidden. Column 3 is for "clerk" and is shown,
    // so roles match regardless of case.
    kestro::CurrentUser().Enabled = true;
    kestro::CurrentUser().Role = QStringLiteral("Clerk");
    tree->setdbListFields(QStringLiteral("nodes.name,kinds.title,nodes.name,nodes.name"));
    tree->setdbListRolesColumns(QStringLiteral("[]*[1:manager]*[manager]*[clerk]"));
    tree->dbExecute();
    const auto* m = tree->grid();
    EXPECT_FALSE(tree->isColumnHidden(0));
    EXPECT_FALSE(tree->isColumnHidden(1));
    EXPECT_FALSE(m->column(1).canInput);
    EXPECT_EQ(m->column(1).inputCaption, kestro::Lang.AccessDenied);
    EXPECT_TRUE(tree->isColumnHidden(2));
    EXPECT_FALSE(tree->isColumnHidden(3));
}

TEST_P(TreeOnDatabase, KeepsTheSelectedRowPositionAcrossReloads)
{
    tree->dbExecute();
    tree->selectRow(3); // A1b
    // Renaming A1 keeps the row count unchanged, so the selection stays on row 3 by position.
    project->exec(QStringLiteral("UPDATE nodes SET name='A0' WHERE id=3"));
    tree->dbExecute();
    EXPECT_EQ(tree->selectedRow(), 3);
    // Removing Root B, B1, A2 and A1b leaves three rows, so the selected row 6 falls back to the
    // last row, 2.
    project->exec(QStringLiteral("DELETE FROM nodes WHERE id IN (2, 7, 4, 6)"));
    tree->selectRow(6);
    tree->dbExecute();
    EXPECT_EQ(rows(), (QStringList{"0 Root A", "1 A0", "2 A1a"}));
    EXPECT_EQ(tree->selectedRow(), 2);
}

TEST_P(TreeOnDatabase, ExpandNodeShowsARowAndExpandsOnlyItsAncestors)
{
    tree->dbExecute();
    tree->CollapseAll();
    const auto* m = tree->grid();
    tree->ExpandNode(3); // A1b under A1 under Root A
    EXPECT_TRUE(tree->isExpanded(m->indexOfRow(0)));
    EXPECT_TRUE(tree->isExpanded(m->indexOfRow(1)));
    EXPECT_FALSE(tree->isExpanded(m->indexOfRow(3)));
    EXPECT_FALSE(tree->isExpanded(m->indexOfRow(5)));
    tree->CollapseAll();
    tree->ExpandNode(5); // Root B, top level
    EXPECT_FALSE(tree->isExpanded(m->indexOfRow(5)));
    // Every row, leaves too, and each row's expanding is announced once.
    QList<int> announced;
    // The connection is made before ExpandAll so that every expansion signal is recorded; the list
    // is sorted because only which rows are announced is checked, not their order.
    QObject::connect(tree, &QTreeView::expanded, tree, [&](const QModelIndex& i) { announced << m->rowOf(i); });
    tree->ExpandAll();
    for (int r = 0; r < m->RowCount(); ++r)
        EXPECT_TRUE(tree->isExpanded(m->indexOfRow(r))) << rows().value(r).toStdString();
    std::sort(announced.begin(), announced.end());
    EXPECT_EQ(announced, (QList<int>{0, 1, 2, 3, 4, 5, 6}));
}

TEST_P(TreeOnDatabase, AWiredOnExpandHearsEveryExpandedRowInRowOrder)
{
    tree->dbExecute();
    RecordingSink sink;
    // Wiring OnExpand to the handler name OnTreeExpand sends each expansion to the sink with the
    // row as its only argument; rows 0 to 6 are the seven shown rows.
    tree->wireEvent(QStringLiteral("OnExpand"), QStringLiteral("OnTreeExpand"), &sink);
    tree->ExpandAll();
    QList<int> rowsHeard;
    for (const RecordingSink::Call& c : std::as_const(sink.calls)) {
        EXPECT_EQ(c.handler, "OnTreeExpand");
        EXPECT_EQ(c.sender, tree);
        ASSERT_EQ(c.args.size(), 1);
        rowsHeard << c.args[0].toInt();
    }
    EXPECT_EQ(rowsHeard, (QList<int>{0, 1, 2, 3, 4, 5, 6}));
    // Unwired, nothing reaches the sink.
    tree->wireEvent(QStringLiteral("OnExpand"), QString(), &sink);
    sink.calls.clear();
    tree->CollapseAll();
    tree->ExpandAll();
    EXPECT_TRUE(sink.calls.isEmpty());
}

TEST_P(TreeOnDatabase, AFailingStatementShowsOneBoxAndLeavesTheTreeEmpty)
{
    tree->dbExecute();
    const QString good = tree->dbGetSqlStatement();
    // The misspelled column makes the built statement fail; the log answers the error box with
    // "no".
    tree->setdbFilter(QStringLiteral("nodes.nmae = 'x'"));
    BoxLog log({"no"});
    tree->dbExecute();
    EXPECT_EQ(tree->grid()->RowCount(), 0);
    EXPECT_EQ(tree->grid()->ColumnCount(), 0);
    // The failed statement is not kept: dbGetSqlStatement still returns the last one that ran, and
    // the changes count stays at the 1 from the first refill.
    EXPECT_EQ(tree->dbGetSqlStatement(), good);
    EXPECT_EQ(shell.changes, 1);
    const auto boxes = log.boxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0]["caption"].toString(), kestro::Lang.Error);
    // The component line may break with either a newline or a carriage return, so both forms are
    // accepted.
    EXPECT_TRUE(boxes[0]["text"].toString().contains(kestro::Lang.Component + ": \nfrmTree.tvNodes") ||
                boxes[0]["text"].toString().contains(kestro::Lang.Component + ": \rfrmTree.tvNodes"));
}

TEST_P(TreeOnDatabase, FreeSqlRunsInsteadWhileTheBuiltStatementIsReturned)
{
    // The free statement returns id, parent_id and name, and limits the rows to Root A and its
    // child A1.
    tree->setdbSQL(QStringLiteral("SELECT id, parent_id, name FROM nodes WHERE id IN (1, 3)"));
    const QString built = tree->dbExecute();
    // dbExecute still returns the statement it builds from the switches, while dbGetSqlStatement
    // reports the free SQL that actually ran.
    EXPECT_TRUE(built.startsWith("SELECT DISTINCT"));
    EXPECT_EQ(tree->dbGetSqlStatement(), tree->dbSQL());
    EXPECT_EQ(rows(), (QStringList{"0 Root A", "1 A1"}));
}

TEST_P(TreeOnDatabase, AddsChildAndTopRecordsFromTheInputBox)
{
    tree->setTreeAllowCreate(true);
    tree->dbExecute();
    select(QStringLiteral("A2"));
    {
        // The input box is answered with a name that holds a quote; the lookup below writes it
        // doubled, as SQL string literals require.
        BoxLog log({"O'Neil"});
        tree->AddChildRecord();
    }
    auto rs = project->connection().query(QStringLiteral("SELECT id, parent_id FROM nodes WHERE name='O''Neil'"));
    ASSERT_TRUE(rs.next());
    const int newId = int(rs.value(0).toInt64());
    // The new record's parent is 4, the id of the selected A2; the record shows at depth 2 and
    // becomes the tree's item.
    EXPECT_EQ(rs.value(1).toInt64(), 4);
    rs = {};
    EXPECT_EQ(tree->dbItemID(), newId);
    EXPECT_TRUE(rows().contains("2 O'Neil"));
    {
        BoxLog log({"Root C"});
        tree->AddTopRecord();
    }
    rs = project->connection().query(QStringLiteral("SELECT parent_id FROM nodes WHERE name='Root C'"));
    ASSERT_TRUE(rs.next());
    // A top add stores parent_id as NULL, and the new record is placed last at depth 0.
    EXPECT_TRUE(rs.isNull(0));
    rs = {};
    EXPECT_EQ(rows().last(), "0 Root C");
    // Cancelled or empty: nothing written.
    tree->selectRow(-1);
    {
        BoxLog log({"cancel"});
        tree->AddChildRecord();
        tree->AddTopRecord();
    }
    EXPECT_EQ(names().size(), kAll.size() + 2);
}

TEST_P(TreeOnDatabase, EditsTheFirstColumnOfTheSelectedRecord)
{
    tree->setTreeAllowEdit(true);
    tree->dbExecute();
    {
        BoxLog log;
        tree->EditRecord(); // nothing selected
        ASSERT_EQ(log.boxes().size(), 1);
        EXPECT_EQ(log.boxes()[0]["text"].toString(), kestro::Lang.Entry_to_edit_is_no_selected);
    }
    select(QStringLiteral("B1"));
    {
        BoxLog log({"B one"});
        tree->EditRecord();
    }
    QStringList expected = kAll;
    // B1 has id 7, which is index 6 in kAll; only its name changes, and it stays the tree's item.
    expected[6] = QStringLiteral("B one");
    EXPECT_EQ(names(), expected);
    EXPECT_EQ(tree->dbItemID(), 7);
}

TEST_P(TreeOnDatabase, DeletesARecordWithAllItsDescendants)
{
    tree->setTreeAllowDelete(true);
    tree->dbExecute();
    select(QStringLiteral("A1"));
    {
        BoxLog log({"no"});
        // Answering "no" to the confirmation deletes nothing.
        tree->DeleteRecordClick();
    }
    EXPECT_EQ(names(), kAll);
    SqlTrace trace;
    {
        BoxLog log({"yes"});
        tree->DeleteRecordClick();
    }
    EXPECT_EQ(names(), (QStringList{"Root A", "Root B", "A2", "B1", "Orphan", "Self", "Cycle X", "Cycle Y", "Orphan child"}));
    QStringList deletes = trace.statements.filter(QStringLiteral("DELETE FROM"));
    // A1 (id 3) goes together with its children A1a and A1b. That takes three DELETE statements,
    // with the record's own statement last, after its descendants.
    ASSERT_EQ(deletes.size(), 3);
    EXPECT_TRUE(deletes.last().endsWith("WHERE id=3"));
    EXPECT_EQ(tree->dbItemID(), 1); // the parent is selected afterwards
    EXPECT_EQ(rows(), (QStringList{"0 Root A", "1 A2", "0 Root B", "1 B1"}));
}

TEST_P(TreeOnDatabase, ARefusedDeleteLeavesEverythingAsItWas)
{
    // The trigger refuses the delete of A1b (id 6) on either database, with a message that the
    // error box must show.
    if (project->isMySQL())
        project->exec(QStringLiteral("CREATE TRIGGER keep_a1b BEFORE DELETE ON nodes FOR EACH ROW "
                                     "BEGIN IF OLD.id = 6 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'A1b stays'; "
                                     "END IF; END"));
    else
        project->exec(QStringLiteral("CREATE TRIGGER keep_a1b BEFORE DELETE ON nodes WHEN OLD.id = 6 "
                                     "BEGIN SELECT RAISE(ABORT, 'A1b stays'); END"));
    tree->setTreeAllowDelete(true);
    tree->dbExecute();
    select(QStringLiteral("Root A"));
    // "yes" confirms the delete of Root A, and "no" answers the error box that follows.
    BoxLog log({"yes", "no"});
    tree->DeleteRecordClick();
    // No record is gone, not even those deleted before A1b was refused, and the tree still shows
    // its seven rows.
    EXPECT_EQ(names(), kAll);
    bool shown = false;
    for (const QJsonObject& b : log.boxes())
        shown = shown || b["text"].toString().contains("A1b stays");
    EXPECT_TRUE(shown);
    EXPECT_EQ(rows().size(), 7);
}

TEST_P(TreeOnDatabase, DeleteFollowsALoopOnceAndEnds)
{
    // A free statement that shows a record of the cycle at the top.
    tree->setdbSQL(QStringLiteral("SELECT id, NULL, name FROM nodes WHERE id = 10"));
    tree->dbExecute();
    ASSERT_EQ(rows(), (QStringList{"0 Cycle X"}));
    tree->selectRow(0);
    SqlTrace trace;
    BoxLog log;
    // No box is logged, so DeleteRecord asks nothing here. Cycle X (10) goes with its child Cycle
    // Y (11). Because 11's child is 10 again, the walk stops after two DELETE statements.
    tree->DeleteRecord();
    QStringList expected = kAll;
    expected.removeAll("Cycle X");
    expected.removeAll("Cycle Y");
    EXPECT_EQ(names(), expected);
    EXPECT_EQ(trace.statements.filter(QStringLiteral("DELETE FROM")).size(), 2);
    EXPECT_TRUE(log.boxes().isEmpty());
}

// Records the tree does not show (a parent-link cycle, a self-loop, an
// orphan) are deleted by id with their descendants; the selection stays.
TEST_P(TreeOnDatabase, DeleteByIdReachesRecordsTheTreeDoesNotShow)
{
    tree->dbExecute();
    select(QStringLiteral("A2"));
    BoxLog log;
    // Record 10 takes 11 with it, 9 is its own parent, and 8 takes 12, which leaves only the seven
    // shown records; A2 (id 4) stays selected.
    for (int id : {10, 9, 8})
        tree->DeleteRecord(id);
    EXPECT_EQ(names(), (QStringList{"Root A", "Root B", "A1", "A2", "A1a", "A1b", "B1"}));
    EXPECT_EQ(tree->dbItemID(), 4);
    // Root A takes 3, 4, 5 and 6 with it, leaving Root B and B1.
    tree->DeleteRecord(1);
    EXPECT_EQ(names(), (QStringList{"Root B", "B1"}));
    EXPECT_TRUE(log.boxes().isEmpty());
}

// Only the tree column sorts by a header click: the rows keep their places
// under their parents when another header is clicked.
TEST_P(TreeOnDatabase, AHeaderClickOnAnotherColumnLeavesTheTreeAsItIs)
{
    tree->setOptions(tree->Options() | gridpack::goHeader); // as the loader makes every tree
    tree->dbExecute();
    form->resize(420, 320);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    const QStringList before = rows();
    QHeaderView* h = tree->header();
    ASSERT_TRUE(h->isVisible());
    // The click lands in the middle of column 1's header section.
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                      QPoint(h->sectionViewportPosition(1) + h->sectionSize(1) / 2, h->height() / 2));
    EXPECT_EQ(rows(), before);
    EXPECT_EQ(tree->grid()->sortedColumn(), -1);
}

// A click on the tree column's header sorts each row's children among
// themselves: the rows stay under their parents, the selected record stays
// selected and the opened rows stay open.
TEST_P(TreeOnDatabase, AHeaderClickOnTheTreeColumnSortsSiblingsWithinTheirParent)
{
    tree->setOptions(tree->Options() | gridpack::goHeader);
    tree->dbExecute();
    form->resize(420, 320);
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    tree->ExpandAll();
    tree->setdbItemID(5); // A1a
    QHeaderView* h = tree->header();
    // This is the middle of the tree column's header. Each click on it flips the order: the first
    // click sorts ascending, the second descending.
    const QPoint treeColumn(h->sectionViewportPosition(0) + h->sectionSize(0) / 2, h->height() / 2);
    const struct {
        const char* what;
        QStringList rows;
    } clicks[] = {
        {"ascending", {"0 Root A", "1 A1", "2 A1a", "2 A1b", "1 A2", "0 Root B", "1 B1"}},
        {"descending", {"0 Root B", "1 B1", "0 Root A", "1 A2", "1 A1", "2 A1b", "2 A1a"}},
    };
    for (const auto& c : clicks) {
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, treeColumn);
        EXPECT_EQ(rows(), c.rows) << c.what;
        EXPECT_EQ(tree->dbItemID(), 5) << c.what;
        EXPECT_EQ(tree->grid()->cellText(0, tree->selectedRow()), "A1a") << c.what;
        for (int r = 0; r < tree->grid()->RowCount(); ++r)
            EXPECT_TRUE(tree->grid()->rowShown(r)) << c.what << " " << r;
    }
    // a reload places the records as the table gives them again
    tree->dbExecute();
    EXPECT_EQ(tree->grid()->sortedColumn(), -1);
    EXPECT_EQ(rows().first(), "0 Root A");
}

TEST_P(TreeOnDatabase, MenuItemsFollowTheTreeSwitches)
{
    // The same menu is also stored as the tree's dbPopupMenu property.
    QMenu* menu = tree->treePopupMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(tree->property("dbPopupMenu").value<QMenu*>(), menu);
    // PopupMenuPopup runs first so that the actions' visibility matches the current switches
    // before it is read.
    auto visible = [&] {
        QStringList out;
        tree->PopupMenuPopup();
        for (QAction* a : menu->actions())
            if (a->isVisible())
                out << a->objectName();
        return out;
    };
    // With no switch on, only Find shows. Create adds the two add items and the separator, and
    // delete adds only its own item. Edit never shows here because setTreeAllowEdit is never
    // called.
    EXPECT_EQ(visible(), QStringList{"mniFindTree"});
    tree->setTreeAllowCreate(true);
    EXPECT_EQ(visible(), (QStringList{"mniAddChildRecordTree", "mniAddTopRecordTree", "mniSep25", "mniFindTree"}));
    tree->setTreeAllowCreate(false);
    tree->setTreeAllowDelete(true);
    EXPECT_EQ(visible(), (QStringList{"mniDeleteRecordTree", "mniFindTree"}));
}

TEST_P(TreeOnDatabase, FindAndCopyReachRowsInsideCollapsedParents)
{
    tree->dbExecute();
    tree->CollapseAll();
    tree->OpenFindDialog();
    // The search text differs in case from "Root A" and still finds it at row 0, column 0.
    tree->FindNext(QStringLiteral("root a"), false);
    EXPECT_EQ(tree->findRow(), 0);
    EXPECT_EQ(tree->findCol(), 0);
    tree->FindNext(QStringLiteral("a1b"), false);
    // A1b sits in row 3 under the collapsed A1; finding it opens its parent, row 1, and makes it
    // the cell that is copied.
    EXPECT_EQ(tree->findRow(), 3);
    EXPECT_EQ(tree->copyCellText(), "A1b");
    EXPECT_TRUE(tree->isExpanded(tree->grid()->indexOfRow(1)));
    tree->FindDialogClose();
}

TEST_P(TreeOnDatabase, AddingOnAFormHandsItTheParent)
{
    TAForm editor;
    editor.setObjectName(QStringLiteral("frmNode"));
    // The form starts with a different action so that the checks below show what the add sets.
    editor.setdbAction(QStringLiteral("old"));
    tree->setForm(QStringLiteral("frmNode"));
    tree->setTreeAllowCreate(true);
    tree->dbExecute();
    select(QStringLiteral("A1"));
    bool openAsTreeForm = false;
    // A zero timer fires only when events are processed, so this runs while AddChildRecord has the
    // form open; it records the tree flag and then hides the form.
    QTimer::singleShot(0, &editor, [&] {
        openAsTreeForm = editor.IsTreeViewForm();
        editor.hide();
    });
    tree->AddChildRecord();
    EXPECT_TRUE(openAsTreeForm);
    // The tree flag is on only while the form is open. The parent id 3 is A1's, and the field is
    // the tree's parent field.
    EXPECT_FALSE(editor.IsTreeViewForm());
    EXPECT_EQ(editor.ParentIDTreeView(), 3);
    EXPECT_EQ(editor.ParentIDFieldTreeView(), "parent_id");
    EXPECT_EQ(editor.dbAction(), "NewRecord");
    EXPECT_EQ(editor.CalledForm(), form.get());
    // The shell prepares the new record with an empty table and id -1.
    EXPECT_EQ(shell.prepared, QStringList{"frmNode '' -1"});
    // A form that is not open: nothing happens.
    tree->setForm(QStringLiteral("frmMissing"));
    // No form of that name exists, so nothing is prepared and no record is written.
    tree->AddTopRecord();
    EXPECT_EQ(shell.prepared.size(), 1);
    EXPECT_EQ(names(), kAll);
}

TEST_P(TreeOnDatabase, EditingOnAFormShowsTheSelectedRecordThere)
{
    TAForm editor;
    editor.setObjectName(QStringLiteral("frmNode"));
    editor.setdbAction(QStringLiteral("old"));
    // The stale action and Hint show that showing a record replaces the action and clears the
    // Hint.
    editor.setProperty("Hint", QStringLiteral("stale"));
    tree->setForm(QStringLiteral("frmNode"));
    tree->setTreeAllowEdit(true);
    tree->dbExecute();
    select(QStringLiteral("A1"));
    tree->EditRecord();
    // The shell receives the form, the table nodes and A1's id, 3; nothing is prepared as a new
    // record.
    EXPECT_EQ(shell.shown, QStringList{"frmNode nodes 3"});
    EXPECT_EQ(editor.dbAction(), "ShowRecord");
    EXPECT_EQ(editor.CalledForm(), form.get());
    EXPECT_EQ(editor.property("Hint").toString(), QString());
    EXPECT_EQ(tree->dbItemID(), 3);
    EXPECT_TRUE(shell.prepared.isEmpty());
    // A form that is not open: nothing is shown.
    tree->setForm(QStringLiteral("frmMissing"));
    // No form of that name exists, so nothing more is shown and the table is unchanged.
    tree->EditRecord();
    EXPECT_EQ(shell.shown.size(), 1);
    EXPECT_EQ(names(), kAll);
}

// Each TEST_P runs on SQLite and on MySQL, and the MySQL runs are named MariaDB.
INSTANTIATE_TEST_SUITE_P(Databases, TreeOnDatabase, ::testing::Values(TestProject::Db::SQLite, TestProject::Db::MySQL),
                         [](const ::testing::TestParamInfo<TestProject::Db>& info) {
                             return info.param == TestProject::Db::MySQL ? std::string("MariaDB")
                                                                         : std::string("SQLite");
                         });

} // namespace

// What a user meets: a right click on a row opens the tree's own menu (the
// grid's record items are not the tree's), and the Delete key on the focused
// tree deletes the selected record through it.
TEST_P(TreeOnDatabase, ARightClickOpensTheTreeMenuAndDeleteDeletesTheRecord)
{
    // Only deleting is allowed, so of the tree's five actions just Delete and Find should become
    // visible in the menu.
    tree->setTreeAllowDelete(true);
    form->resize(420, 320);
    form->show();
    form->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
    tree->dbExecute();
    select(QStringLiteral("B1"));
    QStringList own;
    for (QAction* a : tree->actions())
        own << a->objectName();
    // The tree's own action list holds all five items, whatever the switches are.
    EXPECT_EQ(own, (QStringList{"mniAddChildRecordTree", "mniAddTopRecordTree", "mniEditRecordTree",
                                "mniDeleteRecordTree", "mniFindTree"}));

    // The press and the context menu event the window system makes of a right click.
    QTest::mousePress(tree->viewport(), Qt::RightButton, {}, QPoint(20, 8));
    QContextMenuEvent click(QContextMenuEvent::Mouse, QPoint(20, 8), tree->viewport()->mapToGlobal(QPoint(20, 8)));
    // The context menu event goes to the viewport between the press and the release, in the same
    // order a real right click delivers it.
    QCoreApplication::sendEvent(tree->viewport(), &click);
    QTest::mouseRelease(tree->viewport(), Qt::RightButton, {}, QPoint(20, 8));
    QMenu* menu = tree->treePopupMenu();
    // The test waits up to 2000 ms for the menu to show.
    ASSERT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); }, 2000));
    QStringList shown;
    for (QAction* a : menu->actions())
        if (a->isVisible())
            shown << a->objectName();
    EXPECT_EQ(shown, (QStringList{"mniDeleteRecordTree", "mniFindTree"}));
    menu->close();

    // B1 is selected again and the tree is given focus before the key is pressed; "yes" confirms
    // the delete.
    select(QStringLiteral("B1"));
    tree->setFocus();
    {
        BoxLog log({"yes"});
        QTest::keyClick(tree, Qt::Key_Delete);
    }
    QStringList expected = kAll;
    expected.removeAll(QStringLiteral("B1"));
    EXPECT_EQ(names(), expected);
}
