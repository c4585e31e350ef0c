// The data grid on real databases: search result, free SQL, find and copy,
// input line and cell edits (checked by what the database holds afterwards).

#include "../Fixtures.h"
#include "../Input.h"

#include "controls/Events.h"
#include "controls/TAForm.h"
#include "controls/TdbEdit.h"
#include "controls/grid/TdbStringGridEx.h"
#include "database/CurrentUser.h"
#include "database/Lang.h"
#include "database/ShellServices.h"
#include "platform/core/DateTime.h"
#include "platform/core/ScriptCalls.h"
#include "platform/ui/Ui.h"
#include "platform/sql/ResultSet.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

using kestro::grid::ColumnKind;
using kestro::grid::GridModel;

namespace {

// Schema of the test project: three tables, with goods.margin computed from price and cost rather
// than stored, and orders linked to customers and goods through id_customers and id_goods; SetUp
// creates the matching database tables.
const char* const kTables = R"ini([customers]
-name=TEXT
_city=TEXT

[goods]
-title=TEXT
_price=REAL
@3price=2
_cost=CURRENCY
@1cost=$
_vip=BOOLEAN
_photo=IMAGE
%margin=goods.price - goods.cost
@3margin=REAL
*record_count=COUNTER

[orders]
_date=DATE
_amount=REAL
_qty=INTEGER
_note=TEXT
_opens=TIME
-id_customers=customers
_id_goods=goods
)ini";

// Records the events the grid raises.
struct ShellProbe : kestro::EventSink {
    // Counts only OnGridChange calls; the tests compare it with 1 to show that a search reported
    // its refill exactly once.
    int gridChanges = 0;
    // Optional callback run on each OnGridChange with the grid as sender, so a test can change the
    // grid while the refill is being reported.
    std::function<void(QObject*)> onGridChange;
    // Every handler other than OnGridChange is ignored, and the arguments are left untouched.
    void handle(const QString& handler, QObject* sender, kestro::VariantArray&) override
    {
        if (handler != u"OnGridChange")
            return;
        ++gridChanges;
        if (onGridChange)
            onGridChange(sender);
    }
};

// Parameterised by database kind, so each TEST_P runs once per kind given in the instantiation at
// the end of the file.
class GridOnDatabase : public FormOnDatabase<ShellProbe, ::testing::TestWithParam<TestProject::Db>> {
protected:
    void SetUp() override
    {
        // The form name frmOrders is loaded with the project; it appears again in the texts of the
        // error boxes checked below.
        openProject(GetParam(), kTables, "frmOrders");
        const bool my = project->isMySQL();
        // The dialect's primary-key column type, put in for %1 in each CREATE TABLE.
        const QString pk = project->primaryKey();
        project->exec(QStringLiteral("CREATE TABLE customers (id %1, name VARCHAR(40) NOT NULL, city VARCHAR(40))").arg(pk));
        // The image column needs LONGBLOB on MySQL and BLOB on SQLite.
        project->exec(QStringLiteral("CREATE TABLE goods (id %1, title VARCHAR(40), price DOUBLE, cost DOUBLE, "
                                     "vip INTEGER, photo %2, record_count INTEGER)")
                          .arg(pk, my ? QStringLiteral("LONGBLOB") : QStringLiteral("BLOB")));
        // %2 is used twice: date and opens are DATETIME on MySQL but TEXT on SQLite.
        project->exec(QStringLiteral("CREATE TABLE orders (id %1, date %2, amount DOUBLE, qty INTEGER, note TEXT, "
                                     "opens %2, id_customers INTEGER, id_goods INTEGER)")
                          .arg(pk, my ? QStringLiteral("DATETIME") : QStringLiteral("TEXT")));
        // Cleo has no city, which later tests read as an empty cell.
        project->exec(QStringLiteral("INSERT INTO customers (id, name, city) VALUES (1, 'Anna', 'Paris'), "
                                     "(2, 'Bob', 'Rome'), (3, 'Cleo', NULL)"));
        // Milk has NULL price, cost and vip.
        project->exec(QStringLiteral("INSERT INTO goods (id, title, price, cost, vip, record_count) VALUES "
                                     "(1, 'Tea', 2.5, 1.25, 1, 1), (2, 'Coffee', 4, 3, 0, 2), (3, 'Milk', NULL, NULL, NULL, 3)"));
        // Order 3 has only its keys; its NULL amount sorts last in the descending search, and its
        // NULL note and date show as empty cells.
        project->exec(QStringLiteral("INSERT INTO orders (id, date, amount, qty, note, id_customers, id_goods) VALUES "
                                     "(1, '2024-02-15 00:00:00', 10.5, 3, 'first', 1, 1), "
                                     "(2, '2024-03-01 00:00:00', 20, 1, 'second', 2, 2), "
                                     "(3, NULL, NULL, NULL, NULL, 1, 3)"));
        grid = new TdbStringGridEx(form.get());
        grid->setObjectName(QStringLiteral("grdOrders"));
        grid->setdbGeneralTable(QStringLiteral("orders"));
        // Five listed fields; customers.name is reached through the orders.id_customers link and
        // becomes a lookup (List) column.
        grid->setdbListFields(QStringLiteral("orders.date,customers.name,orders.amount,orders.qty,orders.note"));
        grid->resize(600, 300);
        // Only the refill reaches the probe; the other events keep the
        // grid's own handling of an unwired grid.
        grid->wireEvent(QStringLiteral("OnDataChange"), QStringLiteral("OnGridChange"), kestro::eventSink());
    }
    // Texts of column c for every row, in row order, including empty strings for empty cells.
    QStringList column(int c) const
    {
        QStringList out;
        for (int r = 0; r < grid->grid()->RowCount(); ++r)
            out << grid->grid()->cellText(c, r);
        return out;
    }
    // First column of the first row as a string; an invalid QVariant when there is no row or the
    // value is NULL, which lets tests check isNull.
    QVariant scalar(const QString& sql)
    {
        auto rs = project->connection().query(sql);
        if (!rs.next() || rs.isNull(0))
            return {};
        return rs.value(0).toString();
    }

    // Created in SetUp and owned by the form.
    TdbStringGridEx* grid = nullptr;
};

TEST_P(GridOnDatabase, SearchBuildsTypedColumnsCaptionsFootersAndRows)
{
    // The literal backslash-r-backslash-n in a name becomes a line break, and ";comma" becomes ",
    // ": "Amount;comma EUR" turns into "Amount, EUR".
    grid->setdbListFieldsNames(QStringLiteral("Date,Customer\\r\\nname,Amount;comma EUR,Qty,Note"));
    // In each footer ^ is replaced by the aggregate: the amount sum 10.5 + 20 gives " Total 30.5
    // EUR", the count over all three rows gives "3", and the maximum quantity gives "max 3".
    grid->setdbListFooters(QStringLiteral("None:^,Count:^,Sum: Total ^ EUR,Maximum:max ^,x"));
    grid->setdbSortField(QStringLiteral("orders.amount"));
    grid->setdbSortAsc(false);
    // With -1 no record id is requested; the statement that was run is returned and must also be
    // what dbGetSqlStatement reports.
    const QString sql = grid->dbExecute(-1);
    EXPECT_EQ(grid->dbGetSqlStatement(), sql);
    EXPECT_TRUE(grid->dbIfUsed());
    EXPECT_EQ(shell.gridChanges, 1);
    GridModel* m = grid->grid();
    ASSERT_EQ(m->ColumnCount(), 5);
    ASSERT_EQ(m->RowCount(), 3);
    struct Col { ColumnKind kind; const char* type; const char* table; const char* field; const char* caption; };
    // The lookup column is typed FK and names the customers table, while its ForeignKey fields
    // name the orders column that links to it.
    const Col want[] = {
        {ColumnKind::Date, "DATE", "orders", "date", "Date"},
        {ColumnKind::List, "FK", "customers", "name", "Customer\nname"},
        {ColumnKind::Number, "REAL", "orders", "amount", "Amount, EUR"},
        {ColumnKind::Number, "INTEGER", "orders", "qty", "Qty"},
        {ColumnKind::Text, "TEXT", "orders", "note", "Note"},
    };
    for (int c = 0; c < 5; ++c) {
        EXPECT_EQ(m->column(c).kind, want[c].kind) << c;
        EXPECT_EQ(m->column(c).FieldType, QString::fromLatin1(want[c].type)) << c;
        EXPECT_EQ(m->column(c).TableName, QString::fromLatin1(want[c].table)) << c;
        EXPECT_EQ(m->column(c).FieldName, QString::fromLatin1(want[c].field)) << c;
        EXPECT_EQ(m->column(c).caption, QString::fromUtf8(want[c].caption)) << c;
    }
    EXPECT_EQ(m->column(1).ForeignKey, QStringLiteral("id_customers"));
    EXPECT_EQ(m->column(1).ForeignKeyFull, QStringLiteral("orders.id_customers"));
    // Sorted by amount, descending; the empty amount last.
    EXPECT_EQ(column(2), (QStringList{"20", "10.5", ""}));
    // The row with the empty amount is order 3, whose customer is Anna.
    EXPECT_EQ(column(1), (QStringList{"Bob", "Anna", "Anna"}));
    EXPECT_EQ(column(3), (QStringList{"1", "3", ""}));
    // Order 2 (amount 20) sorts first.
    EXPECT_EQ(m->rowId(0), 2);
    // Row 2 holds order 3, whose date is NULL.
    EXPECT_TRUE(m->cellEmpty(0, 2));
    // Date cells hold the encoded date number; rowOfId finds order 1 wherever the sort placed it.
    EXPECT_DOUBLE_EQ(m->cellNumber(0, m->rowOfId(1)), kestro::EncodeDate(2024, 2, 15));
    // Setting footers turns the footer option on.
    EXPECT_TRUE(grid->Options() & gridpack::goFooter);
    EXPECT_EQ(m->footerText(2), QStringLiteral(" Total 30.5 EUR"));
    EXPECT_EQ(m->footerText(1), QStringLiteral("3"));
    EXPECT_EQ(m->footerText(3), QStringLiteral("max 3"));
    // The first fill fits the widths to the contents.
    EXPECT_GT(grid->header()->sectionSize(4), 15);
    // The busy cursor set during the search must be removed when it ends.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_P(GridOnDatabase, RefreshKeepsSelectionAndWidthsAndSelectsANewRecord)
{
    grid->dbExecute(-1);
    // Selecting by id finds the row holding record 2; sqlValue gives that id as SQL text.
    grid->setdbItemID(2);
    EXPECT_EQ(grid->dbItemID(), 2);
    EXPECT_EQ(grid->sqlValue(), QStringLiteral("2"));
    // A width set by hand must survive the refill.
    grid->header()->resizeSection(0, 123);
    shell.onGridChange = [](QObject* g) {
        // A dbOnChange procedure may add columns: they get 80 pixels.
        auto* grid = static_cast<TdbStringGridEx*>(g);
        // The check on 5 adds the extra column only once per refill.
        if (grid->grid()->ColumnCount() == 5)
            grid->grid()->addColumn({});
    };
    grid->dbExecute(-1);
    EXPECT_EQ(grid->dbItemID(), 2);
    EXPECT_EQ(grid->header()->sectionSize(0), 123);
    EXPECT_EQ(grid->header()->sectionSize(5), 80);
    shell.onGridChange = nullptr;
    // Passing an id selects that record after the fill instead of keeping the previous selection.
    grid->dbExecute(3);
    EXPECT_EQ(grid->dbItemID(), 3);
    grid->setdbItemID(77); // no such row: the selection stays
    EXPECT_EQ(grid->dbItemID(), 3);
    // Selecting -1 clears the selection, and sqlValue becomes the SQL word NULL.
    grid->setdbItemID(-1);
    EXPECT_EQ(grid->dbItemID(), -1);
    EXPECT_EQ(grid->sqlValue(), QStringLiteral("NULL"));
}

// A user clicks a column's header: the rows sort by it, a second click turns
// the order round.
TEST_P(GridOnDatabase, HeaderClickSortsByThatColumn)
{
    grid->setOptions(grid->Options() | gridpack::goHeader); // as the loader makes every grid
    grid->dbExecute(-1);
    form->resize(640, 340);
    form->show();
    // Header sections have positions only after the form is exposed on screen.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    QHeaderView* h = grid->header();
    // Clicks the middle of section c, in the header viewport's coordinates.
    auto clickHeader = [h](int c) {
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(c) + h->sectionSize(c) / 2, h->height() / 2));
    };
    // Empty cells are dropped, so only the order of the non-empty notes is compared, wherever the
    // sort places order 3's empty note.
    auto notes = [this] {
        QStringList out = column(4);
        out.removeAll(QString());
        return out;
    };
    // The first click on a column sorts ascending, the second turns the order round.
    clickHeader(4);
    EXPECT_EQ(notes(), (QStringList{"first", "second"}));
    clickHeader(4);
    EXPECT_EQ(notes(), (QStringList{"second", "first"}));
    // Switching to another column starts ascending again.
    clickHeader(3);
    QStringList qty = column(3);
    qty.removeAll(QString());
    EXPECT_EQ(qty, (QStringList{"1", "3"}));
}

// More rows than the fill takes at once, then fewer on a refresh: every row
// holds its own record and nothing is left over (the footer counts rows).
TEST_P(GridOnDatabase, LargeFillAndSmallerRefreshHoldExactlyTheRows)
{
    // Adds orders 4 to 2600, each with amount equal to its id, qty id % 7, customer 2 (Bob) and
    // goods 1.
    QString values;
    for (int id = 4; id <= 2600; ++id)
        values += QStringLiteral("%1(%2, %2, %3, 2, 1)").arg(values.isEmpty() ? "" : ",").arg(id).arg(id % 7);
    project->exec(QStringLiteral("INSERT INTO orders (id, amount, qty, id_customers, id_goods) VALUES ") + values);
    grid->setdbListFooters(QStringLiteral("None:^,Count:^,Sum:^,None:^,None:^"));
    grid->setdbSortField(QStringLiteral("orders.id"));
    grid->dbExecute(-1);
    GridModel* m = grid->grid();
    ASSERT_EQ(m->RowCount(), 2600);
    // Rows on both sides of 1024 and 2048 are checked, along with the first and the last.
    for (int r : {0, 1023, 1024, 2047, 2048, 2599}) {
        // Sorted by id, row r holds record r + 1.
        EXPECT_EQ(m->rowId(r), r + 1) << r;
        // Rows 0 to 2 are the original orders; from row 3 on the amount equals the id and the
        // customer is Bob.
        if (r >= 3) {
            EXPECT_EQ(m->cellText(2, r), QString::number(r + 1)) << r;
            EXPECT_EQ(m->cellText(1, r), QStringLiteral("Bob")) << r;
        }
    }
    EXPECT_EQ(m->footerText(1), QStringLiteral("2600"));
    double sum = 0;
    ASSERT_TRUE(m->footerValue(2, sum));
    // The two original amounts give 30.5; ids 4 to 2600 add (4 + 2600) * 2597 / 2 = 3381294, which
    // is exact in integer arithmetic because the product is even.
    EXPECT_DOUBLE_EQ(sum, 30.5 + (4 + 2600) * 2597 / 2);

    // Leaves 1030 records, so the refill must shrink the grid and drop the rows beyond them.
    project->exec(QStringLiteral("DELETE FROM orders WHERE id > 1030"));
    grid->dbExecute(-1);
    ASSERT_EQ(m->RowCount(), 1030);
    EXPECT_EQ(m->rowId(1029), 1030);
    EXPECT_EQ(m->cellText(2, 1029), QStringLiteral("1030"));
    EXPECT_EQ(m->footerText(1), QStringLiteral("1030"));
}

// SQLite keeps what a column was given when its type cannot take it: such
// values read by the column's rules (a number written with a comma, text
// that is no integer leaves the cell empty), next to the values read in the
// column's own form (UTF-8 text, dates with milliseconds).
TEST_P(GridOnDatabase, ValuesStoredInAnotherFormReadByTheColumnsRules)
{
    if (project->isMySQL())
        GTEST_SKIP() << "MariaDB converts every value to its column's type";
    project->exec(QStringLiteral("DELETE FROM orders"));
    // A comma-decimal amount, a quantity with trailing letters, a fractional quantity, an empty
    // note, an impossible month and a non-numeric amount are stored as given.
    project->exec(QStringLiteral("INSERT INTO orders (id, date, amount, qty, note, id_customers) VALUES "
                                 "(1, '2024-02-15 10:20:30.250', '3,5', '12abc', 'Cr\u00e8me br\u00fbl\u00e9e', 2), "
                                 "(2, '2024-02-15', 7, 2.5, '', 3), "
                                 "(3, '2024-13-01', 'x', 4, 'plain', NULL)"));
    grid->setdbSortField(QStringLiteral("orders.id"));
    grid->dbExecute(-1);
    GridModel* m = grid->grid();
    ASSERT_EQ(m->RowCount(), 3);
    // Order 3 has no customer, so its lookup cell is empty.
    EXPECT_EQ(column(1), (QStringList{"Bob", "Cleo", ""}));
    // '3,5' reads as 3.5; 'x' leaves the cell empty.
    EXPECT_EQ(column(2), (QStringList{"3.5", "7", ""}));
    // Both '12abc' and 2.5 are no whole numbers, so only the 4 of order 3 shows.
    EXPECT_EQ(column(3), (QStringList{"", "", "4"}));
    EXPECT_EQ(column(4), (QStringList{QStringLiteral("Cr\u00e8me br\u00fbl\u00e9e"), "", "plain"}));
    EXPECT_TRUE(m->cellEmpty(4, 1)); // an empty text shows as no text
    // Milliseconds in the stored text are kept in the encoded value.
    EXPECT_DOUBLE_EQ(m->cellNumber(0, 0), kestro::EncodeDateTime(2024, 2, 15, 10, 20, 30, 250));
    EXPECT_DOUBLE_EQ(m->cellNumber(0, 1), kestro::EncodeDate(2024, 2, 15));
    // Month 13 is no date, so the cell stays empty.
    EXPECT_TRUE(m->cellEmpty(0, 2));
}

TEST_P(GridOnDatabase, EmptyResultStillBuildsColumnsAndTellsTheShell)
{
    // An edit that searches for notes equal to a text no record has.
    auto* ed = new TdbEdit(form.get());
    ed->setObjectName(QStringLiteral("edNote"));
    ed->setdbTable(QStringLiteral("orders"));
    ed->setdbField(QStringLiteral("note"));
    ed->setdbFilter(QStringLiteral("="));
    ed->setText(QStringLiteral("nobody's"));
    // "missing" names no control on the form; the search still runs with the edit alone.
    grid->setdbListControls(QStringLiteral("edNote,missing"));
    // dbExecute clears any free SQL set before it, as the next check shows.
    grid->setdbSQL(QStringLiteral("SELECT 1"));
    grid->dbExecute(-1);
    EXPECT_TRUE(grid->dbSQL().isEmpty());
    // The columns come from the list fields even when no row matches.
    EXPECT_EQ(grid->grid()->ColumnCount(), 5);
    EXPECT_EQ(grid->grid()->RowCount(), 0);
    EXPECT_EQ(shell.gridChanges, 1);
}

TEST_P(GridOnDatabase, NumberEditWithTextShowsTheBoxAndEmptiesTheEdit)
{
    BoxLog log;
    auto* ed = new TdbEdit(form.get());
    ed->setObjectName(QStringLiteral("edAmount"));
    ed->setdbTable(QStringLiteral("orders"));
    ed->setdbField(QStringLiteral("amount"));
    ed->setdbFilter(QStringLiteral(">"));
    // Text that is no number in a filter on the REAL amount column: the condition is dropped
    // rather than put into the statement.
    ed->setText(QStringLiteral("0 OR 1=1"));
    grid->setdbListControls(QStringLiteral("edAmount"));
    const QString sql = grid->dbExecute(-1);
    EXPECT_FALSE(sql.contains(QLatin1String("WHERE")));
    // The refused edit is emptied, and all three rows are shown unfiltered.
    EXPECT_TRUE(ed->Text().isEmpty());
    EXPECT_EQ(grid->grid()->RowCount(), 3);
    const auto boxes = log.boxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].value(QStringLiteral("text")).toString(), QStringLiteral("\"0 OR 1=1\" Not a number."));
}

TEST_P(GridOnDatabase, FailedSearchShowsTheBoxLeavesTheGridEmptyAndRestoresTheCursor)
{
    // A good search first, so there is a statement that the failed one must not replace.
    grid->dbExecute(-1);
    const QString good = grid->dbGetSqlStatement();
    // The log is given the single answer "yes"; the failed search shows two boxes, the first
    // captioned Error.
    BoxLog log({QStringLiteral("yes")});
    // An unknown field and filter column make the statement fail.
    grid->setdbListFields(QStringLiteral("orders.nothing"));
    grid->setdbFilter(QStringLiteral("no_such_column = 1"));
    grid->dbExecute(-1);
    EXPECT_EQ(grid->grid()->ColumnCount(), 0);
    EXPECT_EQ(grid->dbGetSqlStatement(), good);
    // The failed search raises no further refill event beyond the good one.
    EXPECT_EQ(shell.gridChanges, 1);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    const auto boxes = log.boxes();
    ASSERT_EQ(boxes.size(), 2);
    const QString text = boxes[0].value(QStringLiteral("text")).toString();
    EXPECT_EQ(boxes[0].value(QStringLiteral("caption")).toString(), QStringLiteral("Error"));
    // The error text differs by database: on MySQL it names the action and form, on SQLite the
    // form and grid, each after a carriage return.
    EXPECT_TRUE(text.contains(project->isMySQL() ? QStringLiteral("Action (Search): \rfrmOrders")
                                                 : QStringLiteral("\rfrmOrders.grdOrders")))
        << text.toStdString();
    EXPECT_TRUE(boxes[1].value(QStringLiteral("text")).toString().contains(QLatin1String("no_such_column")));
}

TEST_P(GridOnDatabase, SearchAfterALostMySQLConnectionRunsAgainAndShowsItsColumnsWithoutRows)
{
    // Returns early on SQLite, where the test counts as passed.
    if (!project->isMySQL())
        return; // only a MySQL connection is remade
    grid->setdbFilter(QStringLiteral("orders.id < 0"));
    // Session id of the current connection, to compare with the one after the search.
    const QString session = scalar(QStringLiteral("SELECT CONNECTION_ID()")).toString();
    try {
        // Ends the project's own session; the statement may fail because its session ends under
        // it, so the error is caught.
        project->connection().execute(QStringLiteral("KILL ") + session);
    } catch (const kestro::sql::Error&) {
        // the session ends under its own statement
    }
    // No answers are given, and the search must show no box.
    BoxLog log(QStringList{});
    const QString sql = grid->dbExecute(-1);
    EXPECT_TRUE(log.boxes().isEmpty());
    EXPECT_EQ(grid->grid()->ColumnCount(), 5);
    EXPECT_EQ(grid->grid()->RowCount(), 0);
    EXPECT_EQ(grid->dbGetSqlStatement(), sql);
    // A new session id shows that the connection was made again.
    EXPECT_NE(scalar(QStringLiteral("SELECT CONNECTION_ID()")).toString(), session);
}

// The project's OnSQLException: records its calls and claims the error.
struct HookScript : kestro::ScriptCalls {
    // One entry per call, as the function name, a colon and the second argument.
    QStringList calls;
    kestro::Variant callFunction(const QString& name, const kestro::VariantArray& args) override
    {
        calls << name + u':' + args.value(1).toString();
        // Returning true claims the error, so the grid shows no box of its own.
        return kestro::Variant(true);
    }
    // Both call forms are routed to callFunction, so each is recorded.
    kestro::Variant callFunction1(const QString& name, kestro::VariantArray& args) override
    {
        return callFunction(name, args);
    }
};

TEST_P(GridOnDatabase, HandledErrorShowsNothingAndFreeSqlSkipsTheHook)
{
    HookScript hook;
    // Installed globally and removed at the end of the test, so later tests run without the hook.
    kestro::setScriptCalls(&hook);
    // The "no" answer is for the single box the failed free SQL shows.
    BoxLog log({QStringLiteral("no")});
    grid->setdbFilter(QStringLiteral("no_such_column = 1"));
    grid->dbExecute(-1);
    EXPECT_EQ(grid->grid()->ColumnCount(), 0);
    ASSERT_EQ(hook.calls.size(), 1);
    EXPECT_TRUE(hook.calls[0].startsWith(QStringLiteral("OnSQLException:")));
    EXPECT_TRUE(log.boxes().isEmpty());
    grid->setdbSQL(QStringLiteral("SELECT nothing FROM nowhere"));
    // The free SQL search does not call the hook: its count stays 1 and the error appears as a
    // box.
    grid->dbSQLExecute(-1);
    EXPECT_EQ(hook.calls.size(), 1);
    EXPECT_EQ(log.boxes().size(), 1);
    kestro::setScriptCalls(nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_P(GridOnDatabase, RoleColumnsAreLockedOrHiddenAndHiddenOnesAreNotCopied)
{
    kestro::CurrentUser().Enabled = true;
    kestro::CurrentUser().Role = QStringLiteral("Clerk");
    // One bracket per listed column, five in all; the expected outcome per column for the role
    // Clerk follows below.
    grid->setdbListRolesColumns(QStringLiteral("[]*[]*[1:manager]*[manager*%*boss]*[clerk]"));
    grid->setAllowEdit(true);
    grid->dbExecute(-1);
    GridModel* m = grid->grid();
    EXPECT_FALSE(grid->isColumnHidden(2));
    // The amount column stays visible but takes no input, and its input line shows the
    // access-denied text.
    EXPECT_FALSE(m->column(2).canInput);
    EXPECT_FALSE(m->column(2).editing);
    EXPECT_EQ(m->column(2).inputCaption, kestro::Lang.AccessDenied);
    EXPECT_TRUE(grid->isColumnHidden(3));
    EXPECT_FALSE(grid->isColumnHidden(4));
    EXPECT_TRUE(m->column(4).editing);
    const QString all = grid->copyAllText();
    // The qty column hidden by role is left out of the copy: order 1's quantity 3 does not appear
    // between tabs.
    EXPECT_FALSE(all.contains(u'\t' + QStringLiteral("3") + u'\t')) << all.toStdString();
    // Three rows, each ended by CRLF.
    EXPECT_EQ(all.count(QStringLiteral("\r\n")), 3);
    // Four copied columns give three tabs per line.
    EXPECT_EQ(all.split(QStringLiteral("\r\n")).first().count(u'\t'), 3);
}

TEST_P(GridOnDatabase, FindWrapsAroundAndCopyFormats)
{
    grid->dbExecute(-1);
    BoxLog log;
    grid->OpenFindDialog();
    // Case-insensitive search; the third call wraps back to row 0.
    grid->FindNext(QStringLiteral("an"), false); // "Anna" in rows 0 and 2
    EXPECT_EQ(grid->findRow(), 0);
    EXPECT_EQ(grid->findCol(), 1);
    grid->FindNext(QStringLiteral("an"), false);
    EXPECT_EQ(grid->findRow(), 2);
    grid->FindNext(QStringLiteral("an"), false);
    EXPECT_EQ(grid->findRow(), 0);
    EXPECT_TRUE(log.boxes().isEmpty());
    // With match case on, "an" is not found, and unsuccessful searches show boxes; there are three
    // in all, the last saying no matches were found.
    grid->FindNext(QStringLiteral("an"), true); // match case: nothing after row 0 ... wraps, none
    grid->FindDialogClose();
    grid->OpenFindDialog();
    grid->FindNext(QStringLiteral("zzz"), false);
    grid->FindNext(QStringLiteral("zzz"), false);
    const auto boxes = log.boxes();
    ASSERT_EQ(boxes.size(), 3);
    EXPECT_EQ(boxes[2].value(QStringLiteral("text")).toString(), kestro::Lang.No_matches_found);

    grid->setdbItemID(1);
    // With the note column hidden, a copied row holds four cells and so three tabs, starting with
    // the selected row's date.
    grid->setColumnHidden(4, true);
    EXPECT_EQ(grid->copyRowText().count(u'\t'), 3);
    EXPECT_TRUE(grid->copyRowText().startsWith(grid->grid()->cellText(0, grid->selectedRow())));
    const QString all = grid->copyAllText();
    EXPECT_TRUE(all.endsWith(QStringLiteral("\r\n")));
    // A column hidden by the user, unlike one hidden by role, is still in the full copy: "second"
    // is order 2's note.
    EXPECT_TRUE(all.contains(QStringLiteral("second")));
}

TEST_P(GridOnDatabase, FreeSqlFindsItsTableDropsDeleteColumnsAndReadsIds)
{
    // With no general table set, the table must be read from the FROM clause, despite the line
    // break and spaces before it.
    grid->setdbGeneralTable(QString());
    grid->setdbSQL(QStringLiteral("SELECT id, name AS delete_col_name, city\r\nFROM   customers ORDER BY id"));
    // The argument 2 selects record 2 after the fill.
    grid->dbSQLExecute(2);
    EXPECT_EQ(grid->dbGeneralTable(), QStringLiteral("customers"));
    // The column aliased with the delete_col_ prefix is dropped; two columns remain, city being
    // the second.
    ASSERT_EQ(grid->grid()->ColumnCount(), 2);
    EXPECT_EQ(column(1), (QStringList{"Paris", "Rome", ""}));
    EXPECT_EQ(grid->dbItemID(), 2);
    EXPECT_EQ(shell.gridChanges, 1);

    BoxLog log({QStringLiteral("no")});
    grid->setdbSQL(QStringLiteral("SELECT nothing FROM nowhere"));
    // A failed free SQL search still returns its statement, empties the grid, reports no refill
    // and shows one box naming form and grid.
    EXPECT_EQ(grid->dbSQLExecute(-1), grid->dbSQL());
    EXPECT_EQ(grid->grid()->ColumnCount(), 0);
    EXPECT_EQ(shell.gridChanges, 1);
    ASSERT_EQ(log.boxes().size(), 1);
    EXPECT_TRUE(log.boxes()[0].value(QStringLiteral("text")).toString().contains(QLatin1String("frmOrders.grdOrders")));
}

TEST_P(GridOnDatabase, DeleteAsksAndRemovesTheSelectedRecord)
{
    grid->setAllowDelete(true);
    grid->dbExecute(-1);
    // Records list reloads caused by changes; after the delete it must hold the single entry
    // orders:-1.
    RefreshedLists refreshed(QStringLiteral("orders"), QStringLiteral("note"));
    {
        // Answers "ok" then "no": the first box says no record is selected, the second is the
        // confirmation answered no, so nothing is deleted.
        BoxLog log({QStringLiteral("ok"), QStringLiteral("no")});
        grid->setdbItemID(-1);
        grid->DeleteRecord();
        grid->setdbItemID(2);
        grid->DeleteRecord();
        ASSERT_EQ(log.boxes().size(), 2);
        EXPECT_EQ(log.boxes()[0].value(QStringLiteral("text")).toString(), kestro::Lang.Unable_to_determine_the_record_ID);
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM orders")).toString(), QStringLiteral("3"));
    // "yes" confirms: the record leaves both the database and the grid.
    BoxLog log({QStringLiteral("yes")});
    grid->DeleteRecord();
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM orders")).toString(), QStringLiteral("2"));
    EXPECT_EQ(grid->grid()->RowCount(), 2);
    EXPECT_EQ(refreshed.reloads, QStringList{QStringLiteral("orders:-1")});
}

TEST_P(GridOnDatabase, InputLineInsertsIntoTheMainTableOnly)
{
    grid->setAllowCreate(true);
    grid->dbExecute(-1);
    GridModel* m = grid->grid();
    // Input values are set per column; the lookup takes the item number, and the quoted note must
    // reach the database with its quote.
    m->column(2).InputValue = QStringLiteral("12.5");
    m->column(1).InputValue = QStringLiteral("2"); // the second item: Anna, Bob, Cleo sorted -> Bob
    m->column(4).InputValue = QStringLiteral("it's");
    m->column(3).InputValue = QStringLiteral("7");
    bool accept = true;
    // After a successful insert accept comes back false and the new record, id 4, is selected.
    grid->NextGridInputAccept(grid, accept);
    EXPECT_FALSE(accept);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM orders")).toString(), QStringLiteral("4"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT note FROM orders WHERE id=4")).toString(), QStringLiteral("it's"));
    EXPECT_EQ(scalar(QStringLiteral("SELECT amount FROM orders WHERE id=4")).toDouble(), 12.5);
    EXPECT_EQ(scalar(QStringLiteral("SELECT id_customers FROM orders WHERE id=4")).toString(), QStringLiteral("2"));
    EXPECT_EQ(grid->dbItemID(), 4);
    EXPECT_EQ(m->RowCount(), 4);

    // A whole-number column never takes text into the statement.
    BoxLog log;
    m->column(1).InputValue = QStringLiteral("1");
    // Text that is no whole number in the qty column: nothing is inserted and one box is shown.
    m->column(3).InputValue = QStringLiteral("1); DROP TABLE orders; --");
    grid->NextGridInputAccept(grid, accept);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM orders")).toString(), QStringLiteral("4"));
    EXPECT_EQ(log.boxes().size(), 1);

    // A required lookup left empty blocks the insert.
    m->column(1).InputValue.clear();
    m->column(3).InputValue = QStringLiteral("1");
    grid->NextGridInputAccept(grid, accept);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM orders")).toString(), QStringLiteral("4"));

    // With creating switched off, valid values insert nothing.
    grid->setAllowCreate(false);
    m->column(1).InputValue = QStringLiteral("1");
    grid->NextGridInputAccept(grid, accept);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM orders")).toString(), QStringLiteral("4"));
}

TEST_P(GridOnDatabase, TypingIntoTheInputLineAndReturnInserts)
{
    grid->setAllowCreate(true);
    grid->dbExecute(-1);
    // The input line has a combo box for the lookup and a line edit for the text column.
    auto* customer = qobject_cast<QComboBox*>(grid->inputEditor(1));
    auto* note = qobject_cast<QLineEdit*>(grid->inputEditor(4));
    ASSERT_TRUE(customer && note);
    customer->setCurrentIndex(3); // Cleo
    input::type(note, QStringLiteral("typed"));
    // Return in the input line inserts the record and refills the grid.
    input::keyClick(note, Qt::Key_Return);
    EXPECT_EQ(scalar(QStringLiteral("SELECT id_customers FROM orders WHERE note='typed'")).toString(),
              QStringLiteral("3"));
    EXPECT_EQ(grid->grid()->RowCount(), 4);
}

TEST_P(GridOnDatabase, InputLineStoresNoParentAsNull)
{
    grid->setAllowCreate(true);
    grid->setdbParentTable(QStringLiteral("goods"));
    // A parent id of -1 means no parent, so the link column is stored as NULL.
    grid->setdbParentTableId(-1);
    grid->dbExecute(-1);
    GridModel* m = grid->grid();
    m->column(1).InputValue = QStringLiteral("1");
    m->column(4).InputValue = QStringLiteral("child");
    bool accept = true;
    grid->NextGridInputAccept(grid, accept);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM orders WHERE note='child' AND id_goods IS NULL")).toString(),
              QStringLiteral("1"));
}

TEST_P(GridOnDatabase, CellEditsUpdateTheEditedRowOfTheMainTable)
{
    grid->setAllowEdit(true);
    grid->setDisableFillRelatedFields(true); // customers.city stays a plain text column
    // Four columns: note, qty, the joined city and the time opens.
    grid->setdbListFields(QStringLiteral("orders.note,orders.qty,customers.city,orders.opens"));
    grid->dbExecute(-1);
    GridModel* m = grid->grid();
    // The edits below go to record 2 while record 1 is selected; the note of record 1 is checked
    // untouched afterwards.
    grid->setdbItemID(1); // selected row differs from the edited one
    const int row2 = m->rowOfId(2);
    struct Case { int col; const char* text; bool accepted; const char* sql; const char* want; };
    // In turn: a quote is kept, a number is stored, text that is no number is refused and leaves
    // 42, empty text stores NULL, and the joined city is refused.
    const Case cases[] = {
        {0, "O'Brien", true, "SELECT note FROM orders WHERE id=2", "O'Brien"},
        {1, "42", true, "SELECT qty FROM orders WHERE id=2", "42"},
        {1, "4 OR 1=1", false, "SELECT qty FROM orders WHERE id=2", "42"},
        {0, "", true, "SELECT COUNT(*) FROM orders WHERE id=2 AND note IS NULL", "1"},
        // A joined table's field is never written, not even into a same-named column.
        {2, "Oslo", false, "SELECT city FROM customers WHERE id=2", "Rome"},
    };
    BoxLog log;
    for (const Case& c : cases) {
        bool accept = true;
        grid->NextGridEditAccept(grid, c.col, row2, QString::fromLatin1(c.text), accept);
        EXPECT_EQ(accept, c.accepted) << c.text;
        EXPECT_EQ(scalar(QString::fromLatin1(c.sql)).toString(), QString::fromLatin1(c.want)) << c.text;
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT note FROM orders WHERE id=1")).toString(), QStringLiteral("first"));
    bool accept = true;
    // A time typed into the TIME column is stored as a date-time on 1899-12-30.
    grid->NextGridEditAccept(grid, 3, row2, QStringLiteral("10:30"), accept);
    EXPECT_TRUE(scalar(QStringLiteral("SELECT opens FROM orders WHERE id=2")).toString().startsWith(
        QStringLiteral("1899-12-30 10:30:00")));

    // With editing off, nothing is written, so the note stays NULL from the empty edit above.
    grid->setAllowEdit(false);
    grid->NextGridEditAccept(grid, 0, row2, QStringLiteral("ignored"), accept);
    EXPECT_TRUE(scalar(QStringLiteral("SELECT note FROM orders WHERE id=2")).isNull());
}

// What the user types is searched for as typed: "%" and "_" are no
// wildcards, a backslash no escape, and a pasted NUL does not cut the
// statement.
TEST_P(GridOnDatabase, TypedWildcardsAndEscapesMatchThemselves)
{
    // Inserted with bound parameters, so each note is stored exactly as given, ids 4 to 11; each
    // text that contains a special character is paired with one it would match if that character
    // were a wildcard.
    int id = 4;
    for (const char* note : {"50%", "50 apples", "5_0", "5x0", "a\\b", "ab", "ok!", "ok"})
        project->connection().execute(QStringLiteral("INSERT INTO orders (id, note, id_customers) VALUES (:id, :note, 1)"),
                                      {{QStringLiteral("id"), kestro::Variant(id++)},
                                       {QStringLiteral("note"), kestro::Variant(QString::fromUtf8(note))}});
    auto* ed = new TdbEdit(form.get());
    ed->setObjectName(QStringLiteral("edNote"));
    ed->setdbTable(QStringLiteral("orders"));
    ed->setdbField(QStringLiteral("note"));
    grid->setdbListControls(QStringLiteral("edNote"));
    // op is the edit's filter: "%s%" contains, "s%" starts with, "=" equals; found lists the notes
    // the search must return and no others.
    const struct {
        const char* op;
        QString typed;
        bool pasted;
        QStringList found;
    } cases[] = {
        {"%s%", "50%", false, {"50%"}},
        {"s%", "5_", false, {"5_0"}},
        {"=", "5_0", false, {"5_0"}},
        {"s%", "a\\", false, {"a\\b"}},
        {"%s%", "k!", false, {"ok!"}},
        {"%s%", QStringLiteral("app") + QChar(0) + QStringLiteral("les"), true, {"50 apples"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        BoxLog log;
        ed->setdbFilter(QString::fromLatin1(c.op));
        ed->clear();
        ed->setFocus();
        // The NUL case goes through the clipboard, and the edit must hold the text with its NUL
        // before the search runs.
        if (c.pasted) {
            QApplication::clipboard()->setText(c.typed);
            QTest::keyClick(ed, Qt::Key_V, Qt::ControlModifier);
            ASSERT_EQ(ed->text(), c.typed);
        } else {
            QTest::keyClicks(ed, c.typed);
        }
        grid->dbExecute(-1);
        QStringList found = column(4);
        // Sorted, so the result does not depend on the grid's row order.
        found.sort();
        EXPECT_EQ(found, c.found) << grid->dbGetSqlStatement().toStdString();
        EXPECT_TRUE(log.boxes().isEmpty());
    }
}

// Each TEST_P runs on SQLite and on MySQL, the latter reported under the name MariaDB.
INSTANTIATE_TEST_SUITE_P(Databases, GridOnDatabase,
                         ::testing::Values(TestProject::Db::SQLite, TestProject::Db::MySQL),
                         [](const ::testing::TestParamInfo<TestProject::Db>& info) {
                             return info.param == TestProject::Db::MySQL ? std::string("MariaDB")
                                                                         : std::string("SQLite");
                         });

} // namespace
