// Trees refreshed together: those bound alike read their table once and
// still fill, select and report apart; those bound otherwise read for
// themselves; a failing statement still shows one box per tree.

#include "../Fixtures.h"
#include "Trees.h"

#include "controls/AssignEvents.h"
#include "controls/ListSharing.h"
#include "controls/TAForm.h"
#include "controls/tree/TdbTreeView.h"
#include "database/CurrentUser.h"
#include "database/Lang.h"
#include "database/ShellServices.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Besides nodes with a second parent column, other_parent, a places table gives a tree that is
// bound to another table.
const char* const kTables = R"ini([kinds]
-title=TEXT

[nodes]
-name=TEXT
_parent_id=INTEGER
_other_parent=INTEGER
_id_kinds=kinds

[places]
-city=TEXT
_parent_id=INTEGER
)ini";

// Counts only OnGridChange, one for each announced refill.
struct CountingShell : kestro::EventSink {
    int changes = 0;
    void handle(const QString& handler, QObject*, kestro::VariantArray&) override
    {
        changes += handler == u"OnGridChange";
    }
};

// Every test in this fixture runs on SQLite alone.
class TreeSharing : public FormOnDatabase<CountingShell> {
protected:
    void SetUp() override
    {
        openProject(TestProject::Db::SQLite, kTables, "frmTrees");
        project->exec(QStringLiteral("CREATE TABLE kinds (id INTEGER PRIMARY KEY, title TEXT)"));
        project->exec(QStringLiteral("CREATE TABLE nodes (id INTEGER PRIMARY KEY, name TEXT, parent_id INTEGER, "
                                     "other_parent INTEGER, id_kinds INTEGER)"));
        project->exec(QStringLiteral("CREATE TABLE places (id INTEGER PRIMARY KEY, city TEXT, parent_id INTEGER)"));
        project->exec(QStringLiteral("INSERT INTO kinds VALUES (1, 'folder'), (2, 'leaf')"));
        // By parent_id: Root A over A1 and A2, Root B over B1. By
        // other_parent: Root B under Root A, A1 under Root B.
        project->exec(QStringLiteral("INSERT INTO nodes VALUES (1, 'Root A', NULL, NULL, 1), "
                                     "(2, 'Root B', NULL, 1, 1), (3, 'A1', 1, 2, 2), (4, 'A2', 1, NULL, 2), "
                                     "(5, 'B1', 2, NULL, 2)"));
        project->exec(QStringLiteral("INSERT INTO places VALUES (1, 'North', NULL), (2, 'Town', 1)"));
    }
    TdbTreeView* nodesTree(const char* name)
    {
        // The qualified name reaches the shared helper from Trees.cpp, which this member hides,
        // and then events are assigned to the new tree.
        auto* t = ::nodesTree(form.get(), name);
        kestro::AssignEvents(t);
        return t;
    }
    // Built like nodesTree, but on places, with one list field and no custom order.
    TdbTreeView* placesTree(const char* name)
    {
        auto* t = new TdbTreeView(form.get());
        t->setObjectName(QString::fromLatin1(name));
        t->setdbForeignKey(QStringLiteral("places.id"));
        t->setdbFieldParentID(QStringLiteral("parent_id"));
        t->setdbListFields(QStringLiteral("places.city"));
        kestro::AssignEvents(t);
        return t;
    }
    static QStringList rows(const TdbTreeView* tree) { return treeRows(tree); }
    static int readsOf(const SqlTrace& trace, const char* table)
    {
        // Counts the statements that name the table in quotes after FROM, so each count is the
        // number of reads of that table.
        return int(trace.statements.filter(QStringLiteral("FROM \"%1\"").arg(QLatin1String(table))).size());
    }

};

// The nodes table by parent_id under nodesTree's settings: Root A with A1 and A2, and Root B with
// B1.
const QStringList kByParent{"0 Root A", "1 A1", "1 A2", "0 Root B", "1 B1"};

TEST_F(TreeSharing, TreesOfOneStatementReadItOnceAndFillApart)
{
    TdbTreeView* a = nodesTree("tvA");
    TdbTreeView* b = nodesTree("tvB");
    TdbTreeView* c = placesTree("tvC");
    a->setFirstEmptyItem(true); // placed with the empty row, from the same read
    for (TdbTreeView* t : {a, b, c})
        t->dbExecute();
    a->selectRow(2);
    b->selectRow(4);
    project->exec(QStringLiteral("UPDATE nodes SET name = 'A0' WHERE id = 3"));
    // The counter is reset so that only the shared refresh's announcements count below.
    shell.changes = 0;
    BoxLog log;
    {
        // While a ListSharing lives, the two nodes trees share one read of nodes, c reads places
        // once, and kinds is read once for the title column.
        const kestro::ListSharing sharing;
        SqlTrace trace;
        for (TdbTreeView* t : {a, b, c})
            t->dbExecute();
        EXPECT_EQ(readsOf(trace, "nodes"), 1) << trace.statements.join(u'\n').toStdString();
        EXPECT_EQ(readsOf(trace, "places"), 1);
        EXPECT_EQ(readsOf(trace, "kinds"), 1); // the choices of the title column
    }
    const QStringList renamed{"0 Root A", "1 A0", "1 A2", "0 Root B", "1 B1"};
    // Tree a places its empty row over the same read; its row 0 has id -1, while b's row 1 is A0,
    // with id 3.
    EXPECT_EQ(rows(a), QStringList{"0 " + kestro::Lang.None} + renamed);
    EXPECT_EQ(rows(b), renamed);
    EXPECT_EQ(rows(c), (QStringList{"0 North", "1 Town"}));
    EXPECT_EQ(b->grid()->cellText(1, 0), QStringLiteral("folder"));
    EXPECT_EQ(b->grid()->cellText(1, 4), QStringLiteral("leaf"));
    EXPECT_EQ(a->grid()->rowId(0), -1);
    EXPECT_EQ(b->grid()->rowId(1), 3);
    // Each keeps its own selected row and announces its own change.
    EXPECT_EQ(a->selectedRow(), 2);
    EXPECT_EQ(b->selectedRow(), 4);
    // There are three announcements, one per tree, even though two of the trees shared a read.
    EXPECT_EQ(shell.changes, 3);
    EXPECT_TRUE(log.boxes().isEmpty());
    // The models are the trees' own.
    a->grid()->setText(0, 1, QStringLiteral("changed"));
    EXPECT_EQ(b->grid()->cellText(0, 0), QStringLiteral("Root A"));

    // Outside a refresh, and in the next one, each reads what is there now.
    project->exec(QStringLiteral("UPDATE nodes SET name = 'B0' WHERE id = 5"));
    SqlTrace trace;
    a->dbExecute();
    {
        const kestro::ListSharing sharing;
        b->dbExecute();
    }
    // Tree a reads outside any sharing and b inside a new one, so nodes is read twice and both
    // trees see B0; a sharing scope keeps nothing for the next one.
    EXPECT_EQ(readsOf(trace, "nodes"), 2);
    EXPECT_EQ(rows(a).last(), QStringLiteral("1 B0"));
    EXPECT_EQ(rows(b).last(), QStringLiteral("1 B0"));
}

TEST_F(TreeSharing, ATreeBoundOtherwiseReadsForItself)
{
    const struct {
        const char* what;
        std::function<void(TdbTreeView*)> bind;
        QStringList rows;
    } cases[] = {
        {"other parent field", [](TdbTreeView* t) { t->setdbFieldParentID(QStringLiteral("other_parent")); },
         {"0 Root A", "1 Root B", "2 A1", "0 A2", "0 B1"}},
        {"other sort", [](TdbTreeView* t) { t->setdbCustomOrderBy(QStringLiteral("nodes.name DESC")); },
         {"0 Root B", "1 B1", "0 Root A", "1 A2", "1 A1"}},
        {"other filter", [](TdbTreeView* t) { t->setdbFilter(QStringLiteral("nodes.id <> 4")); },
         {"0 Root A", "1 A1", "0 Root B", "1 B1"}},
        {"other list fields", [](TdbTreeView* t) { t->setdbListFields(QStringLiteral("nodes.name")); }, kByParent},
        {"free SQL", [](TdbTreeView* t) {
             t->setdbSQL(QStringLiteral("SELECT id, parent_id, name FROM \"nodes\" WHERE id IN (2, 5)"));
         },
         {"0 Root B", "1 B1"}},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh form, so its two trees are the only ones on it.
        form = std::make_unique<TAForm>();
        TdbTreeView* first = nodesTree("tvFirst");
        TdbTreeView* other = nodesTree("tvOther");
        c.bind(other);
        const kestro::ListSharing sharing;
        SqlTrace trace;
        first->dbExecute();
        other->dbExecute();
        // Any single difference in binding gives the second tree its own read, making two reads in
        // all.
        EXPECT_EQ(readsOf(trace, "nodes"), 2) << c.what;
        EXPECT_EQ(rows(first), kByParent) << c.what;
        EXPECT_EQ(rows(other), c.rows) << c.what;
        // The columns follow the tree's own list fields: the comma count plus one, for example 1
        // for "nodes.name" and 2 for the default fields.
        EXPECT_EQ(other->grid()->ColumnCount(), int(other->dbListFields().count(u',')) + 1) << c.what;
    }
}

TEST_F(TreeSharing, AFailingStatementShowsItsBoxForEachTree)
{
    TdbTreeView* a = nodesTree("tvA");
    TdbTreeView* b = nodesTree("tvB");
    TdbTreeView* c = placesTree("tvC");
    for (TdbTreeView* t : {a, b})
        t->setdbFilter(QStringLiteral("nodes.nmae = 'x'"));
    // Each failing tree's box is answered with "no".
    BoxLog log({"no", "no"});
    {
        const kestro::ListSharing sharing;
        for (TdbTreeView* t : {a, b, c})
            t->dbExecute();
    }
    const auto boxes = log.boxes();
    // There are two boxes, one per failing tree in refresh order, each naming its form and tree;
    // meanwhile c still fills from places.
    ASSERT_EQ(boxes.size(), 2);
    const QStringList names{"frmTrees.tvA", "frmTrees.tvB"};
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(boxes[i]["caption"].toString(), kestro::Lang.Error);
        EXPECT_TRUE(boxes[i]["text"].toString().contains(names[i])) << boxes[i]["text"].toString().toStdString();
    }
    for (TdbTreeView* t : {a, b}) {
        EXPECT_EQ(t->grid()->RowCount(), 0);
        EXPECT_EQ(t->grid()->ColumnCount(), 0);
    }
    EXPECT_EQ(rows(c), (QStringList{"0 North", "1 Town"}));
    // Only c announces a change; the two failing trees end with no rows and no columns.
    EXPECT_EQ(shell.changes, 1);
}

} // namespace
