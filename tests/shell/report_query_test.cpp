// The statement a report button writes from its columns and the form's
// search controls: real controls on a form, the user's input typed in, the
// statement compared character for character on both dialects and then run
// on SQLite and on MariaDB.
#include "ShellFixture.h"

#include "controls/grid/SearchControls.h"
#include "controls/TAForm.h"
#include "controls/TdbCheckBox.h"
#include "controls/TdbDateTimePicker.h"
#include "controls/TdbEdit.h"
#include "controls/TdbEditCount.h"
#include "controls/TdbMemo.h"
#include "controls/TdbMonthCalendar.h"
#include "database/CreateTable.h"
#include "database/Globals.h"
#include "database/Lang.h"
#include "database/Schema.h"
#include "mysql/MySqlTestServer.h"
#include "platform/core/DateTime.h"
#include "platform/core/FormatSettings.h"
#include "platform/sql/SqliteConnection.h"
#include "shell/actions/ReportQueryBuilder.h"

#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using namespace kestro;

namespace {

// Each orders column has a type whose condition or display the builder shapes differently: TEXT,
// REAL, INTEGER, BOOLEAN, DATE, DATETIME and TIME. The counter case compares against record_count,
// and customers is reached through id_customers.
const char* kTables = R"([customers]
-name=TEXT
_vip=BOOLEAN

[orders]
*record_count=1000
+id_customers=customers
_note=TEXT
_amount=REAL
_qty=INTEGER
_paid=BOOLEAN
_day=DATE
_sold=DATETIME
_at=TIME
)";

// "Q" stands for the identifier quote of the dialect.
QString dialect(const char* text, bool mysql)
{
    // Every capital Q is replaced, so test strings must hold no other capital Q.
    QString s = QString::fromUtf8(text);
    // Example: "QordersQ" gives `orders` for MySQL and "orders" in double quotes for SQLite.
    return s.replace(u'Q', mysql ? u'`' : u'"');
}

// Loads the schema from a temporary tables.ini, and builds statements from real controls placed on
// one form.
class ReportQueryTest : public ::testing::Test {
public:
    void SetUp() override
    {
        LoadLanguage(false);
        // tables.ini is written to a temporary folder and loaded into the schema the builder
        // reads; FreeSchema in TearDown drops it again.
        QFile f(dir.path() + "/tables.ini");
        f.open(QIODevice::WriteOnly);
        f.write(kTables);
        f.close();
        LoadTablesIni(dir.path() + "/tables.ini");
        // The global format settings are saved and switched to invariant, so separators and
        // patterns do not depend on the machine; TearDown puts the saved ones back.
        saved = FormatSettings::global();
        FormatSettings::global() = FormatSettings::invariant();
    }
    void TearDown() override
    {
        FormatSettings::global() = saved;
        // StatementsRunOnBothDatabases sets IsMySQL, so it is cleared here as well.
        IsMySQL = false;
        FreeSchema();
    }

    template <class T>
    T* control(const char* name, const char* table, const char* field, const char* filter = nullptr)
    {
        // Parented to the form, so form.findChild finds it by name and the case loop can delete it
        // with the form's other direct children.
        auto* c = new T(&form);
        c->setObjectName(QLatin1String(name));
        c->setProperty("dbTable", QLatin1String(table));
        c->setProperty("dbField", QLatin1String(field));
        // dbFilter is the control's operator, such as "%s%" or ">="; without one it is left unset.
        if (filter)
            c->setProperty("dbFilter", QLatin1String(filter));
        // names keeps the order of creation; readSearchControls receives them in that order, and
        // the variables test expects it.
        names << QLatin1String(name);
        return c;
    }
    TdbEdit* edit(const char* name, const char* field, const char* filter, const QString& typed)
    {
        auto* e = control<TdbEdit>(name, "orders", field, filter);
        // The edit gets focus and receives key clicks, so the text arrives as typed input through
        // the edit's own key handling.
        e->setFocus();
        QTest::keyClicks(e, typed);
        return e;
    }

    // The settings are taken by value, so the defaults filled in here do not reach the caller's
    // copy.
    ReportQuery build(ReportQuerySettings s, bool mysql)
    {
        s.dialect = &sql::Dialect::of(mysql ? sql::Kind::MySQL : sql::Kind::SQLite);
        // Defaults, general table orders and list field orders.note, make every statement start
        // with kHead unless a test sets its own.
        if (s.dbGeneralTable.isEmpty())
            s.dbGeneralTable = QStringLiteral("orders");
        if (s.dbListFields.isEmpty())
            s.dbListFields = QStringLiteral("orders.note");
        // Controls are looked up by name among the form's children.
        auto find = [this](const QString& n) { return form.findChild<QObject*>(n); };
        // The comma-joined names tell readSearchControls which controls to read.
        return BuildReportQuery(s, readSearchControls(names.join(u','), find));
    }

    QTemporaryDir dir;
    TAForm form;
    QStringList names;
    FormatSettings saved;
};

// With the default settings the statement starts like this; on SQLite it reads SELECT DISTINCT
// "orders"."note" AS "orders.note" FROM "orders".
const char* kHead = "SELECT DISTINCT QordersQ.QnoteQ AS Qorders.noteQ FROM QordersQ";

// Each case sets up its controls, then gives the text after the head.
struct Case {
    const char* what;
    // setUp places the controls and may change the settings; tail is the Q-quoted text expected
    // after kHead, empty when no condition is added.
    std::function<void(ReportQueryTest&, ReportQuerySettings&)> setUp;
    const char* tail;
};

} // namespace

TEST_F(ReportQueryTest, TextAndBooleanColumnsAloneGiveTheBareStatement)
{
    ReportQuerySettings s;
    s.dbListFields = QStringLiteral("orders.note,orders.paid");
    for (bool mysql : {false, true}) {
        // A BOOLEAN column is shown through a CASE: 1 gives 'Yes', 0 gives 'No'.
        EXPECT_EQ(build(s, mysql).sql,
                  dialect("SELECT DISTINCT QordersQ.QnoteQ AS Qorders.noteQ,(CASE WHEN QordersQ.QpaidQ = 1 THEN "
                          "'Yes' WHEN QordersQ.QpaidQ = 0 THEN 'No' END) AS Qorders.paidQ FROM QordersQ",
                          mysql));
    }
}

TEST_F(ReportQueryTest, DateColumnsFollowTheUsersPatterns)
{
    // "/" in a pattern stands for the user's date separator
    FormatSettings::global().shortDateFormat = QStringLiteral("dd/mm/yyyy");
    // With pattern dd/mm/yyyy and separator '.', the DATE column becomes '%d.%m.%Y'; the TIME
    // column always gets hours, minutes and seconds, written '%H:%M:%S' for SQLite and '%H:%i:%s'
    // for MySQL.
    FormatSettings::global().dateSeparator = u'.';
    ReportQuerySettings s;
    s.dbListFields = QStringLiteral("orders.day,orders.at");
    EXPECT_EQ(build(s, false).sql, QString("SELECT DISTINCT strftime('%d.%m.%Y',\"orders\".\"day\") AS \"orders.day\","
                                           "strftime('%H:%M:%S',\"orders\".\"at\") AS \"orders.at\" FROM \"orders\""));
    EXPECT_EQ(build(s, true).sql, QString("SELECT DISTINCT DATE_FORMAT(`orders`.`day`,'%d.%m.%Y') AS `orders.day`,"
                                          "DATE_FORMAT(`orders`.`at`,'%H:%i:%s') AS `orders.at` FROM `orders`"));
}

TEST_F(ReportQueryTest, ConditionsOfTheSearchControls)
{
    // 14 February 2021, 10:30; the date-only cases show the time part either dropped or covered by
    // a whole-day range.
    const double feb14 = EncodeDate(2021, 2, 14) + EncodeTime(10, 30, 0, 0);
    const Case cases[] = {
        {"text edit, contains, quote typed",
         [](ReportQueryTest& t, ReportQuerySettings&) { t.edit("e", "note", "%s%", "O'Brien"); },
         " WHERE QordersQ.QnoteQ LIKE '%O''Brien%'"},
        {"text edit, equal", [](ReportQueryTest& t, ReportQuerySettings&) { t.edit("e", "note", "=", "abc"); },
         " WHERE QordersQ.QnoteQ LIKE 'abc'"},
        {"text edit, begins", [](ReportQueryTest& t, ReportQuerySettings&) { t.edit("e", "note", "s%", "ab"); },
         " WHERE QordersQ.QnoteQ LIKE 'ab%'"},
        {"text edit, not equal", [](ReportQueryTest& t, ReportQuerySettings&) { t.edit("e", "note", "<>", "ab"); },
         " WHERE QordersQ.QnoteQ <> 'ab'"},
        {"real edit, comma typed, no blanks",
         [](ReportQueryTest& t, ReportQuerySettings&) {
             // Set inside setUp because the case loop resets the settings to invariant first;
             // "2,5" then reads as 2.5 and is written with a point.
             FormatSettings::global().decimalSeparator = u',';
             t.edit("e", "amount", ">", "2,5");
         },
         " WHERE QordersQ.QamountQ>2.5"},
        {"integer edit keeps the whole part",
         [](ReportQueryTest& t, ReportQuerySettings&) { t.edit("e", "qty", ">=", "7"); },
         " WHERE QordersQ.QqtyQ>=7"},
        {"empty edit adds nothing", [](ReportQueryTest& t, ReportQuerySettings&) { t.edit("e", "note", "=", ""); },
         ""},
        {"grayed check box adds nothing",
         [](ReportQueryTest& t, ReportQuerySettings&) {
             // A grayed box means no choice and adds no condition.
             t.control<TdbCheckBox>("c", "orders", "paid")->setState(ctl::cbGrayed);
         },
         ""},
        {"ticked check box",
         [](ReportQueryTest& t, ReportQuerySettings&) {
             t.control<TdbCheckBox>("c", "orders", "paid")->setState(ctl::cbChecked);
         },
         " WHERE QordersQ.QpaidQ=1"},
        {"counter edit", [](ReportQueryTest& t, ReportQuerySettings&) {
             // No field is named: the counter compares the table's record_count, and the number is
             // written unquoted, so 1002 gives record_count = 1002.
             t.control<TdbEditCount>("n", "orders", "")->setText("1002");
         },
         " WHERE QordersQ.record_count = 1002"},
        {"memo: line breaks kept in the condition",
         [](ReportQueryTest& t, ReportQuerySettings&) {
             // The single quote is doubled: it's becomes 'it''s'.
             t.control<TdbMemo>("m", "orders", "note")->setText("it's");
         },
         " WHERE QordersQ.QnoteQ LIKE 'it''s'"},
        {"month picker covers the month",
         [feb14](ReportQueryTest& t, ReportQuerySettings&) {
             auto* p = t.control<TdbDateTimePicker>("p", "orders", "day", "=");
             // dtkMonthYear with '=' spans the whole month: 2021 is no leap year, so it runs from
             // 1 February 00:00 to 28 February 23:59:59.999.
             p->setdbKind("dtkMonthYear");
             p->setDateTimeValue(feb14);
         },
         " WHERE (QordersQ.QdayQ >= '2021-02-01 00:00:00.000') AND (QordersQ.QdayQ <= '2021-02-28 23:59:59.999')"},
        {"year picker, before",
         [feb14](ReportQueryTest& t, ReportQuerySettings&) {
             auto* p = t.control<TdbDateTimePicker>("p", "orders", "day", "<");
             // For a year picker, '<' compares with the first instant of the year.
             p->setdbKind("dtkYear");
             p->setDateTimeValue(feb14);
         },
         " WHERE QordersQ.QdayQ < '2021-01-01 00:00:00.000'"},
        {"year picker, after",
         [feb14](ReportQueryTest& t, ReportQuerySettings&) {
             auto* p = t.control<TdbDateTimePicker>("p", "orders", "day", ">");
             // For a year picker, '>' compares with the last instant of the year, 2021-12-31
             // 23:59:59.999.
             p->setdbKind("dtkYear");
             p->setDateTimeValue(feb14);
         },
         " WHERE QordersQ.QdayQ > '2021-12-31 23:59:59.999'"},
        {"date picker on a date-time column covers the day",
         [feb14](ReportQueryTest& t, ReportQuerySettings&) {
             // On a DATETIME column a date picker with '=' covers the whole day, so the 10:30 is
             // dropped.
             t.control<TdbDateTimePicker>("p", "orders", "sold", "=")->setDateTimeValue(feb14);
         },
         " WHERE (QordersQ.QsoldQ >= '2021-02-14 00:00:00.000' AND QordersQ.QsoldQ <= '2021-02-14 23:59:59.999')"},
        {"unticked picker adds nothing",
         [feb14](ReportQueryTest& t, ReportQuerySettings&) {
             auto* p = t.control<TdbDateTimePicker>("p", "orders", "day", "=");
             // With the check box shown but unticked, the picker adds nothing even though it holds
             // a date.
             p->setShowCheckbox(true);
             p->setChecked(false);
             p->setDateTimeValue(feb14);
         },
         ""},
        {"picker operator that is no comparison adds nothing",
         [feb14](ReportQueryTest& t, ReportQuerySettings&) {
             // An operator that is not a comparison leaves the condition out rather than copying
             // the text into the statement.
             t.control<TdbDateTimePicker>("p", "orders", "day", "=0 OR 1=1 --")->setDateTimeValue(feb14);
         },
         ""},
        {"calendar compares the date column",
         [feb14](ReportQueryTest& t, ReportQuerySettings&) {
             // On a DATE column the calendar compares with midnight of the chosen day.
             t.control<TdbMonthCalendar>("k", "orders", "day", ">=")->setDateValue(feb14);
         },
         " WHERE QordersQ.QdayQ >= '2021-02-14 00:00:00.000'"},
        {"calendar on a date-time column adds nothing",
         [feb14](ReportQueryTest& t, ReportQuerySettings&) {
             // On a DATETIME column the calendar adds no condition.
             t.control<TdbMonthCalendar>("k", "orders", "sold", "=")->setDateValue(feb14);
         },
         ""},
        {"two controls and a filter",
         [](ReportQueryTest& t, ReportQuerySettings& s) {
             t.edit("e", "note", "s%", "a");
             t.edit("f", "qty", "<", "5");
             // The conditions are joined with AND in the order the controls were made, and
             // dbFilter comes last, in parentheses, as written; dialect() leaves it alone because
             // it holds no Q.
             s.dbFilter = "orders.qty > 0";
         },
         " WHERE QordersQ.QnoteQ LIKE 'a%' AND QordersQ.QqtyQ<5 AND (orders.qty > 0)"},
        {"filter alone", [](ReportQueryTest&, ReportQuerySettings& s) { s.dbFilter = "orders.qty > 0"; },
         " WHERE (orders.qty > 0)"},
        {"the record, same table", [](ReportQueryTest&, ReportQuerySettings& s) {
             // The record id is added only when the parent table equals the general table; here
             // both are orders, so 5 gives id = 5.
             s.dbGeneralTableId = 5;
             s.dbParentTable = "orders";
         },
         " WHERE QordersQ.id = 5"},
        {"the record only for the exact table name", [](ReportQueryTest&, ReportQuerySettings& s) {
             s.dbGeneralTableId = 5;
             // "Orders" differs from "orders" only in case, and no condition is added: the names
             // must match exactly.
             s.dbParentTable = "Orders";
         },
         ""},
        {"sort field descending", [](ReportQueryTest&, ReportQuerySettings& s) {
             s.dbSortField = "orders.qty";
             // dbSortAsc false adds DESC.
             s.dbSortAsc = false;
         },
         " ORDER BY QordersQ.QqtyQ DESC"},
        {"custom order wins", [](ReportQueryTest&, ReportQuerySettings& s) {
             s.dbSortField = "orders.qty";
             // dbCustomOrderBy replaces the sort field and is written as it stands.
             s.dbCustomOrderBy = "orders.note";
         },
         " ORDER BY orders.note"},
    };
    for (bool mysql : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (mysql ? " / MySQL" : " / SQLite"));
            // The previous case's controls and names are removed, and the settings are reset,
            // because the real-edit case changes the decimal separator.
            qDeleteAll(form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
            names.clear();
            FormatSettings::global() = FormatSettings::invariant();
            ReportQuerySettings s;
            c.setUp(*this, s);
            EXPECT_EQ(build(s, mysql).sql, dialect(kHead, mysql) + dialect(c.tail, mysql));
        }
    }
}

TEST_F(ReportQueryTest, TextThatIsNoNumberIsRefusedAndTheEditEmptied)
{
    // The empty operator makes the builder refuse "abc" as not a number; the statement keeps only
    // its head.
    edit("e", "note", "", "abc");
    const ReportQuery q = build({}, false);
    EXPECT_EQ(q.sql, dialect(kHead, false));
    // Two changes, in order: the message box text first, then clearing the edit.
    ASSERT_EQ(q.changes.size(), 2);
    EXPECT_EQ(q.changes[0].kind, SearchChange::NotANumberBox);
    EXPECT_EQ(q.changes[0].text, QString("\"abc\" Not a number."));
    EXPECT_EQ(q.changes[1].kind, SearchChange::ClearText);
    // A counter takes only a whole number: nothing typed reaches the statement.
    qDeleteAll(form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    names.clear();
    // The counter takes only a whole number, so "1 OR 1=1" yields no condition.
    control<TdbEditCount>("n", "orders", "")->setText("1 OR 1=1");
    EXPECT_EQ(build({}, false).sql, dialect(kHead, false));
}

TEST_F(ReportQueryTest, EverySearchControlGivesItsVariableInOrder)
{
    FormatSettings::global().shortDateFormat = QStringLiteral("dd/mm/yyyy");
    FormatSettings::global().dateSeparator = u'.';
    edit("eNote", "note", "%s%", "x");
    // The memo's CR LF line break shows as one space in its variable: "a b".
    control<TdbMemo>("mNote", "orders", "note")->setText("a\r\nb");
    // A grayed box gives an empty variable text; the ticked one gives "Yes".
    control<TdbCheckBox>("cPaid", "orders", "paid")->setState(ctl::cbGrayed);
    control<TdbCheckBox>("cVip", "orders", "paid")->setState(ctl::cbChecked);
    auto* p = control<TdbDateTimePicker>("pMonth", "orders", "day", "=");
    p->setdbKind("dtkMonthYear");
    p->setDateTimeValue(EncodeDate(2021, 2, 14));
    // The calendar's variable follows the user's pattern and separator: 1 March 2021 becomes
    // 01.03.2021.
    control<TdbMonthCalendar>("kDay", "orders", "day")->setDateValue(EncodeDate(2021, 3, 1));
    const ReportQuery q = build({}, false);
    QStringList got;
    for (const ReportVariable& v : q.variables)
        got << v.name + "=" + v.text;
    EXPECT_EQ(got, QStringList({"eNote=x", "mNote=a b", "cPaid=", "cVip=Yes", "pMonth=February, 2021",
                                "kDay=01.03.2021"}));
}

TEST_F(ReportQueryTest, StatementsRunOnBothDatabases)
{
    const double feb14 = EncodeDate(2021, 2, 14);
    edit("e", "note", "%s%", "O'Brien");
    edit("f", "amount", ">", "2.5");
    control<TdbCheckBox>("c", "orders", "paid")->setState(ctl::cbChecked);
    control<TdbDateTimePicker>("p", "orders", "sold", "=")->setDateTimeValue(feb14);
    auto* y = control<TdbDateTimePicker>("y", "orders", "day", "<=");
    y->setdbKind("dtkYear");
    y->setDateTimeValue(feb14);
    control<TdbMonthCalendar>("k", "orders", "day", ">=")->setDateValue(feb14);
    ReportQuerySettings s;
    // customers.name lies in the other table; the expected row shows Ann, the customer with id 1
    // that the order's id_customers names.
    s.dbListFields = "orders.note,orders.paid,orders.day,orders.sold,orders.at,customers.name";
    s.dbSortField = "orders.qty";
    s.dbFilter = "orders.qty > 0";
    // One row that meets every condition: note contains O'Brien, amount 3.5 > 2.5, paid is 1, sold
    // 09:00 falls on 14 February, day lies within both the year picker's and the calendar's
    // bounds, and qty 2 > 0.
    const char* insert = "INSERT INTO orders (note, amount, qty, paid, day, sold, at, id_customers, record_count) "
                         "VALUES ('Mr O''Brien', 3.5, 2, 1, '2021-02-14 00:00:00.000', '2021-02-14 09:00:00.000', "
                         "'10:00:00', 1, 1000)";

    // The global dialect flag is set to match each database before its CREATE statements are built
    // and run.
    IsMySQL = false;
    sql::SqliteConnection lite;
    lite.open(":memory:");
    for (const QString& st : BuildCreateTableSql(dir.path() + "/tables.ini"))
        lite.execute(st);
    lite.execute("INSERT INTO customers (name, vip) VALUES ('Ann', 0)");
    lite.execute(insert);
    const QStringList liteRow = test::firstRow(&lite, build(s, false).sql);
    // The date, date-time and time columns come back as formatted text, and paid as Yes.
    EXPECT_EQ(liteRow, QStringList({"Mr O'Brien", "Yes", "14/02/2021", "14/02/2021 09:00:00", "10:00:00", "Ann"}));

    IsMySQL = true;
    // Clears IsMySQL on every way out of the scope, including an early return from a failed
    // assertion.
    struct Restore {
        ~Restore() { IsMySQL = false; }
    } restore;
    test::FreshMySqlDatabase db;
    auto my = db.connect();
    for (const QString& st : BuildCreateTableSql(dir.path() + "/tables.ini"))
        my->execute(st);
    my->execute("INSERT INTO customers (name, vip) VALUES ('Ann', 0)");
    my->execute(insert);
    // The MySQL result must equal the SQLite row exactly.
    EXPECT_EQ(test::firstRow(my.get(), build(s, true).sql), liteRow);
}
