// The grid's search statement, built from settings and control values alone.

#include "controls/grid/SearchStatement.h"
#include "database/Globals.h"
#include "database/Lang.h"
#include "database/Schema.h"
#include "platform/core/DateTime.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

using kestro::SearchChange;
using kestro::SearchControl;
using kestro::SearchSettings;

namespace {

// Schema for the statement tests; orders links to customers and goods through id_customers and
// id_goods, and goods carries one field of each type the conditions are checked against.
const char* const kTables = R"ini([customers]
-name=TEXT
_city=TEXT
_vip=BOOLEAN

[goods]
-title=TEXT
_price=REAL
_stock=INTEGER
_cost=CURRENCY
_made=DATE
_sold=DATETIME
_opens=TIME
%margin=goods.price - goods.cost
*record_count=COUNTER

[orders]
_date=DATE
_amount=REAL
_note=TEXT
+id_customers=customers
+id_goods=goods
)ini";

class SearchStatementTest : public ::testing::Test {
protected:
    // Loads the language texts used in box messages, then writes the schema to a temporary
    // directory and loads it; TearDown frees it so each test starts from this schema alone.
    void SetUp() override
    {
        kestro::LoadLanguage(false);
        const QString ini = dir.filePath(QStringLiteral("tables.ini"));
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kTables);
        f.close();
        kestro::LoadTablesIni(ini);
    }
    void TearDown() override { kestro::FreeSchema(); }

    // Settings for an orders grid listing date and customer name; the dialect decides the quote
    // character.
    static SearchSettings orders(bool mysql = false)
    {
        SearchSettings s;
        s.dbGeneralTable = QStringLiteral("orders");
        s.dbListFields = QStringLiteral("orders.date,customers.name");
        s.dialect = &kestro::sql::Dialect::of(mysql ? kestro::sql::Kind::MySQL : kestro::sql::Kind::SQLite);
        return s;
    }
    // Expected statement up to the WHERE, with q as the quote; after the listed fields come
    // orders.id and the link column, then the join to customers.
    static QString head(bool mysql)
    {
        const QString q = mysql ? QStringLiteral("`") : QStringLiteral("\"");
        return QStringLiteral("SELECT DISTINCT %1orders%1.%1date%1 as \"orders.date\",%1customers%1.%1name%1 as "
                              "\"customers.name\",%1orders%1.id,%1orders%1.%1id_customers%1 as "
                              "\"orders.id_customers\" FROM %1orders%1 LEFT OUTER JOIN %1customers%1 ON "
                              "%1orders%1.%1id_customers%1=%1customers%1.id")
            .arg(q);
    }
    // isEmpty, value and valueIsNumber are derived from the text: "12.7" gives the number 12.7,
    // "abc" gives no number.
    static SearchControl edit(const char* table, const char* field, const char* op, const char* text)
    {
        SearchControl c;
        c.kind = SearchControl::Edit;
        c.name = QStringLiteral("ed");
        c.dbTable = QString::fromLatin1(table);
        c.dbField = QString::fromLatin1(field);
        c.op = QString::fromLatin1(op);
        c.text = QString::fromLatin1(text);
        c.isEmpty = c.text.isEmpty();
        bool ok = false;
        c.value = c.text.toDouble(&ok);
        c.valueIsNumber = ok;
        return c;
    }

    QTemporaryDir dir;
};

TEST_F(SearchStatementTest, WorkedExampleCharacterForCharacter)
{
    SearchSettings s = orders();
    const auto st = kestro::BuildSearchStatement(s, {edit("customers", "name", "%s%", "ab")});
    EXPECT_EQ(st.sql,
              QStringLiteral("SELECT DISTINCT \"orders\".\"date\" as \"orders.date\",\"customers\".\"name\" as "
                             "\"customers.name\",\"orders\".id,\"orders\".\"id_customers\" as \"orders.id_customers\" "
                             "FROM \"orders\" LEFT OUTER JOIN \"customers\" ON "
                             "\"orders\".\"id_customers\"=\"customers\".id WHERE \"customers\".\"name\" LIKE '%ab%'"));
    // One link column is added to the select list for the customers lookup, and types holds one
    // entry per listed field.
    EXPECT_EQ(st.foreignKeyColumns, 1);
    EXPECT_EQ(st.types, (QStringList{QStringLiteral("DATE"), QStringLiteral("TEXT")}));

    const auto my = kestro::BuildSearchStatement(orders(true), {edit("customers", "name", "%s%", "ab")});
    // On MySQL only the quoting changes, to backticks.
    EXPECT_EQ(my.sql, head(true) + QStringLiteral(" WHERE `customers`.`name` LIKE '%ab%'"));
}

// One row per control kind and operator; the condition follows the head.
TEST_F(SearchStatementTest, ConditionsByControlKindOperatorAndDatabase)
{
    struct Case {
        const char* what;
        SearchControl control;
        const char* sqlite; // condition text with Q for the quote; null: no condition
        const char* mysql;
    };
    // In the cases below pickerKind 0 compares dates, 1 times and 2 dates with times; a dbKind of
    // dtkMonthYear or dtkYear widens the value to that month or year.
    auto picker = [](int kind, const char* dbKind, const char* table, const char* field, const char* op,
                     double value) {
        SearchControl c;
        c.kind = SearchControl::DateTimePicker;
        c.name = QStringLiteral("dp");
        c.pickerKind = kind;
        c.dbKind = QString::fromLatin1(dbKind);
        c.dbTable = QString::fromLatin1(table);
        c.dbField = QString::fromLatin1(field);
        c.op = QString::fromLatin1(op);
        c.dateTime = value;
        return c;
    };
    // One value, 15 February 2024 at 13:45, for every picker; date-only conditions drop the time.
    const double feb15 = kestro::EncodeDateTime(2024, 2, 15, 13, 45, 0);
    SearchControl memo;
    memo.kind = SearchControl::Memo;
    memo.dbTable = QStringLiteral("orders");
    memo.dbField = QStringLiteral("note");
    memo.text = QStringLiteral("it's");
    SearchControl count;
    count.kind = SearchControl::EditCount;
    count.dbTable = QStringLiteral("goods");
    count.text = QStringLiteral("12");
    SearchControl checked;
    checked.kind = SearchControl::CheckBox;
    checked.dbTable = QStringLiteral("customers");
    checked.dbField = QStringLiteral("vip");
    checked.state = 1;
    // A grayed check box, state 2, gives no condition.
    SearchControl grayed = checked;
    grayed.state = 2;
    SearchControl combo;
    combo.kind = SearchControl::ComboBox;
    combo.foreignKey = QStringLiteral("customers");
    combo.tableName = QStringLiteral("customers");
    combo.dbField = QStringLiteral("name");
    combo.itemId = 4;
    // A multi-select combo has no single item (-1), and its selected ids become an OR group.
    SearchControl multi = combo;
    multi.multiSelect = true;
    multi.itemId = -1;
    multi.selectedIds = {3, 7};
    // A key naming a column of the main table puts the condition on that column instead of
    // customers.id.
    SearchControl fkCombo = combo;
    fkCombo.foreignKey = QStringLiteral("orders.id_customers");
    SearchControl grid;
    grid.kind = SearchControl::Grid;
    grid.generalTable = QStringLiteral("customers");
    grid.itemId = 9;
    SearchControl gridMany = grid;
    gridMany.selectedIds = {9, 11};
    SearchControl cal;
    cal.kind = SearchControl::MonthCalendar;
    cal.dbTable = QStringLiteral("orders");
    cal.dbField = QStringLiteral("date");
    cal.op = QStringLiteral(">=");
    cal.dateTime = feb15;
    // A picker showing a check box that is unchecked gives no condition.
    SearchControl unchecked = picker(0, "", "orders", "date", "=", feb15);
    unchecked.showCheckbox = true;
    unchecked.checked = false;
    // The date part comes from the calendar, the time from the picker.
    SearchControl timeWithCalendar = picker(1, "", "goods", "sold", ">", kestro::EncodeDateTime(2000, 1, 1, 8, 30, 0));
    timeWithCalendar.hasCalendarDate = true;
    timeWithCalendar.calendarDate = kestro::EncodeDate(2024, 3, 1);

    // edit derives its flags from "ab", after which the text is replaced by one with a NUL inside.
    SearchControl withNul = edit("orders", "note", "s%", "ab");
    withNul.text = QStringLiteral("a") + QChar(0) + QStringLiteral("b");

    // Quotes are doubled ('a''b'); "=" on text uses LIKE; typed % and _ are escaped with ! and !
    // itself doubled ("5%_!" gives '%5!%!_!!%'); MySQL doubles a backslash; an integer truncates
    // 12.7 to 12; February 2024 ends on the 29th; an operator that is no comparison gives no
    // condition.
    const Case cases[] = {
        {"text =", edit("orders", "note", "=", "a'b"), "Qorders.Qnote LIKE 'a''b'", "Qorders.Qnote LIKE 'a''b'"},
        {"text <>", edit("orders", "note", "<>", "x"), "Qorders.Qnote <> 'x'", "Qorders.Qnote <> 'x'"},
        {"text s%", edit("orders", "note", "s%", "x"), "Qorders.Qnote LIKE 'x%'", "Qorders.Qnote LIKE 'x%'"},
        {"typed wildcards match themselves", edit("orders", "note", "%s%", "5%_!"),
         "Qorders.Qnote LIKE '%5!%!_!!%' ESCAPE '!'", "Qorders.Qnote LIKE '%5!%!_!!%' ESCAPE '!'"},
        {"a backslash is no escape", edit("orders", "note", "=", "a\\b"), "Qorders.Qnote LIKE 'a\\b' ESCAPE '!'",
         "Qorders.Qnote LIKE 'a\\\\b' ESCAPE '!'"},
        {"a NUL is dropped", withNul,
         "Qorders.Qnote LIKE 'ab%'", "Qorders.Qnote LIKE 'ab%'"},
        {"text > number: nothing", edit("orders", "note", ">", "5"), nullptr, nullptr},
        {"real >=", edit("goods", "price", ">=", "10.5"), "Qgoods.Qprice>=10.5", "Qgoods.Qprice>=10.5"},
        {"real =", edit("goods", "price", "=", "2"), "Qgoods.Qprice=2", "Qgoods.Qprice=2"},
        {"integer = truncates", edit("goods", "stock", "=", "12.7"), "Qgoods.Qstock=12", "Qgoods.Qstock=12"},
        {"integer <>", edit("goods", "stock", "<>", "3"), "Qgoods.Qstock<>3", "Qgoods.Qstock<>3"},
        {"currency %s%", edit("goods", "cost", "%s%", "5"), "Qgoods.Qcost LIKE '%5%'", "Qgoods.Qcost LIKE '%5%'"},
        {"memo", memo, "Qorders.Qnote LIKE 'it''s'", "Qorders.Qnote LIKE 'it''s'"},
        {"counter", count, "Qgoods.record_count = 12", "Qgoods.record_count = 12"},
        {"check box", checked, "Qcustomers.Qvip=1", "Qcustomers.Qvip=1"},
        {"grayed check box", grayed, nullptr, nullptr},
        {"combo", combo, "Qcustomers.id=4", "Qcustomers.id=4"},
        {"combo on a key field", fkCombo, "Qorders.Qid_customers=4", "Qorders.Qid_customers=4"},
        {"multi-select combo", multi, "(Qcustomers.id=3 OR Qcustomers.id=7)", "(Qcustomers.id=3 OR Qcustomers.id=7)"},
        {"grid of another table", grid, "Qorders.Qid_customers=9", "Qorders.Qid_customers=9"},
        {"grid, two rows", gridMany, "(Qorders.Qid_customers=9 OR Qorders.Qid_customers=11)",
         "(Qorders.Qid_customers=9 OR Qorders.Qid_customers=11)"},
        {"date picker on DATE", picker(0, "", "orders", "date", "=", feb15),
         "Date(Qorders.Qdate) = Date('2024-02-15 00:00:00.000')",
         "Date(Qorders.Qdate) = Date('2024-02-15 00:00:00.000')"},
        {"unchecked picker", unchecked, nullptr, nullptr},
        {"month range, leap February", picker(0, "dtkMonthYear", "orders", "date", "=", feb15),
         "(Qorders.Qdate >= '2024-02-01') AND (Qorders.Qdate <= '2024-02-29 23:59:59.999')",
         "(Qorders.Qdate >= '2024-02-01') AND (Qorders.Qdate <= '2024-02-29 23:59:59.999')"},
        {"year range <", picker(0, "dtkYear", "orders", "date", "<", feb15), "Qorders.Qdate < '2024-01-01'",
         "Qorders.Qdate < '2024-01-01'"},
        {"day range on DATETIME", picker(0, "", "goods", "sold", "<=", feb15),
         "Qgoods.Qsold <= '2024-02-15 23:59:59.999'", "Qgoods.Qsold <= '2024-02-15 23:59:59.999'"},
        {"date and time on DATETIME", picker(2, "", "goods", "sold", ">", feb15),
         "DateTime(Qgoods.Qsold) > DateTime('2024-02-15 13:45:00.000')",
         "TIMESTAMP(Qgoods.Qsold) > TIMESTAMP('2024-02-15 13:45:00.000')"},
        {"time on TIME", picker(1, "", "goods", "opens", "=", feb15),
         "Time(Qgoods.Qopens) = Time('1899-12-30 13:45:00.000')",
         "Time(Qgoods.Qopens) = Time('1899-12-30 13:45:00.000')"},
        {"time with a calendar control", timeWithCalendar,
         "datetime(Qgoods.Qsold) > datetime('2024-03-01 08:30:00.000')",
         " Qgoods.Qsold > '2024-03-01 08:30:00.000'"},
        {"picker operator that is no comparison", picker(0, "", "orders", "date", "= 1 OR 1", feb15), nullptr,
         nullptr},
        {"month calendar", cal, "Date(Qorders.Qdate) >= Date('2024-02-15 00:00:00.000')",
         "Date(Qorders.Qdate) >= Date('2024-02-15 00:00:00.000')"},
    };
    // Each case runs for both databases, and the statement is never empty.
    for (const Case& c : cases) {
        for (bool mysql : {false, true}) {
            const auto st = kestro::BuildSearchStatement(orders(mysql), {c.control});
            const char* want = mysql ? c.mysql : c.sqlite;
            const QString q = mysql ? QStringLiteral("`") : QStringLiteral("\"");
            ASSERT_FALSE(st.sql.isEmpty()) << c.what;
            // Position of " WHERE "; adding its seven characters skips it so that only the
            // condition is compared.
            const int where = st.sql.indexOf(QLatin1String(" WHERE "));
            // Without a condition there must be neither a WHERE nor a dangling AND.
            if (!want) {
                EXPECT_EQ(where, -1) << c.what << " " << st.sql.toStdString();
                EXPECT_FALSE(st.sql.endsWith(QLatin1String(" AND "))) << c.what;
                continue;
            }
            QString cond = QString::fromLatin1(want);
            // Q stands for the quote around each name that follows it.
            cond.replace(QRegularExpression(QStringLiteral("Q([A-Za-z_]+)")), q + QStringLiteral("\\1") + q);
            ASSERT_GE(where, 0) << c.what << " " << st.sql.toStdString();
            EXPECT_EQ(st.sql.mid(where + 7), cond) << c.what << (mysql ? " (MySQL)" : " (SQLite)");
        }
    }
}

TEST_F(SearchStatementTest, TextThatIsNoNumberIsRefusedWithABoxAndNeverSpliced)
{
    struct Case {
        SearchControl control;
        const char* boxText;
    };
    SearchControl counter;
    counter.kind = SearchControl::EditCount;
    counter.name = QStringLiteral("ec");
    counter.dbTable = QStringLiteral("goods");
    // A counter given text that is no number.
    counter.text = QStringLiteral("1 OR 1=1");
    const Case cases[] = {
        {edit("orders", "note", ">", "abc"), "\"abc\" Not a number."},
        {edit("goods", "price", "=", "1 OR 1=1"), "\"1 OR 1=1\" Not a number."},
        {edit("goods", "stock", "<", "x"), "\"x\" Not a number."},
        {counter, "\"1 OR 1=1\" Not a number."},
    };
    // Each refusal brings two changes in order: the box with the quoted text, then clearing the
    // control, named by its name ("ed" or "ec").
    for (const Case& c : cases) {
        const auto st = kestro::BuildSearchStatement(orders(), {c.control});
        EXPECT_EQ(st.sql.indexOf(QLatin1String(" WHERE ")), -1) << st.sql.toStdString();
        ASSERT_EQ(st.changes.size(), 2);
        EXPECT_EQ(st.changes[0].kind, SearchChange::NotANumberBox);
        EXPECT_EQ(st.changes[0].text, QString::fromLatin1(c.boxText));
        EXPECT_EQ(st.changes[1].kind, SearchChange::ClearText);
        EXPECT_EQ(st.changes[1].control, c.control.name);
    }
}

TEST_F(SearchStatementTest, ConnectingWordsFilterRoleFilterOrderAndLimit)
{
    SearchSettings s = orders();
    s.dbFilter = QStringLiteral("orders.amount > 5");
    // Entries are role=condition; role "manager" matches the "Manager" entry, adding
    // (orders.amount < 100), while the clerk entry is not applied.
    s.roleDataFilter = {QStringLiteral("Manager=orders.amount < 100"), QStringLiteral("clerk=1=0")};
    s.rolesApply = true;
    s.role = QStringLiteral("manager");
    s.dbCustomOrderBy = QStringLiteral("orders.date DESC");
    s.dbLimit = 10;
    s.dbOffSet = 20;
    const auto st =
        kestro::BuildSearchStatement(s, {edit("orders", "note", "=", "a"), edit("goods", "price", ">", "1")});
    // Order of the parts: control conditions joined by AND, the filter and the role filter each in
    // parentheses, then ORDER BY, LIMIT and OFFSET.
    EXPECT_TRUE(st.sql.endsWith(QStringLiteral(
        " WHERE \"orders\".\"note\" LIKE 'a' AND \"goods\".\"price\">1 AND (orders.amount > 5) AND (orders.amount < "
        "100) ORDER BY orders.date DESC LIMIT 10 OFFSET 20")))
        << st.sql.toStdString();
    // The goods table is joined because a search control touches it.
    EXPECT_TRUE(st.sql.contains(QStringLiteral(" LEFT OUTER JOIN \"goods\" ON \"orders\".\"id_goods\"=\"goods\".id")));

    s.rolesApply = false; // an administrator, or no users
    s.dbOffSet = 20;
    // With limit 0, neither LIMIT nor OFFSET is written, though the offset is still 20.
    s.dbLimit = 0;
    const auto admin = kestro::BuildSearchStatement(s, {});
    EXPECT_TRUE(admin.sql.endsWith(QStringLiteral(" WHERE (orders.amount > 5) ORDER BY orders.date DESC")))
        << admin.sql.toStdString();
}

TEST_F(SearchStatementTest, ParentLinkAndChildGrids)
{
    SearchSettings s = orders();
    s.dbParentTable = QStringLiteral("customers");
    s.dbParentTableId = 5;
    s.dbFilter = QStringLiteral("1=1");
    // With a parent set, the link condition replaces the control's condition, which is ignored,
    // and the filter follows it.
    const auto child = kestro::BuildSearchStatement(s, {edit("orders", "note", "=", "ignored")});
    EXPECT_TRUE(child.sql.endsWith(QStringLiteral(" WHERE (\"orders\".\"id_customers\"=5) AND (1=1)")))
        << child.sql.toStdString();

    s.dbParentTable = QStringLiteral("goods_groups"); // no such link: all rows
    EXPECT_TRUE(kestro::BuildSearchStatement(s, {}).sql.endsWith(QStringLiteral(" WHERE (1=1)")));

    s.dbParentTableId = -2; // neither conditions, link, nor filters
    // The check looks for any capital W, so it rules out a WHERE anywhere in the statement.
    EXPECT_EQ(kestro::BuildSearchStatement(s, {edit("orders", "note", "=", "x")}).sql.indexOf(u'W'), -1);

    // With no list fields there is no statement at all.
    s.dbListFields.clear();
    EXPECT_TRUE(kestro::BuildSearchStatement(s, {}).sql.isEmpty());
}

TEST_F(SearchStatementTest, MarkersAndCalculatedFieldsInTheSelectList)
{
    SearchSettings s;
    s.dbGeneralTable = QStringLiteral("goods");
    // The markers become the quoted placeholders $autoinc and $checkbox, and the calculated margin
    // is inserted as its expression named 'goods.margin'; only goods.id follows, as no link column
    // is listed.
    s.dbListFields = QStringLiteral("#,#checkbox,goods.title,goods.margin");
    const auto st = kestro::BuildSearchStatement(s, {});
    EXPECT_TRUE(st.sql.startsWith(QStringLiteral(
        "SELECT DISTINCT \"$autoinc\",\"$checkbox\",\"goods\".\"title\" as \"goods.title\",goods.price - "
        "goods.cost AS 'goods.margin',\"goods\".id FROM \"goods\"")))
        << st.sql.toStdString();
    EXPECT_EQ(st.types, (QStringList{QStringLiteral("#"), QStringLiteral("#checkbox"), QStringLiteral("TEXT"),
                                     QStringLiteral("CALC")}));
}

TEST_F(SearchStatementTest, PickersReportTheValuesTheyAreGiven)
{
    SearchControl p;
    p.kind = SearchControl::DateTimePicker;
    p.name = QStringLiteral("dp");
    p.dbTable = QStringLiteral("orders");
    p.dbField = QStringLiteral("date");
    p.op = QStringLiteral("=");
    // Given a date with time 07:08:09, the SetDateTime change reports the date alone.
    p.dateTime = kestro::EncodeDateTime(2024, 5, 6, 7, 8, 9);
    const auto st = kestro::BuildSearchStatement(orders(), {p});
    ASSERT_EQ(st.changes.size(), 1);
    EXPECT_EQ(st.changes[0].kind, SearchChange::SetDateTime);
    EXPECT_DOUBLE_EQ(st.changes[0].value, kestro::EncodeDate(2024, 5, 6));
}

} // namespace
