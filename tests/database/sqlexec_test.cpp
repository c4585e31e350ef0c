/*
 * Runs the SQL helper routines against a real database in both dialects, each test getting a fresh
 * TestDatabase with an items table. A failure shows in three ways: the returned flag, the error
 * text or cleared result set, and the message boxes captured by BoxLog. The answers queued in
 * BoxLog decide whether a second box shows the statement. A script hook set through FakeScript is
 * consulted before any box is shown. The single-value, counter and last-id helpers are checked on
 * top of OpenSql and ExecSql, while RetryableStatements needs no database and only classifies
 * statement texts.
 */
#include "DbFixture.h"

#include "database/SqlExec.h"
#include "database/SqlText.h"
#include "platform/handles/HandleTable.h"
#include "platform/sql/Params.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QWidget>
#include <gtest/gtest.h>

using namespace kestro;
using namespace kestro::test;

namespace {

const QString CR = QStringLiteral("\r");

// Rebuilds the expected box text: the localized heading, then the message, the component line and
// the debugging question, separated by blank lines made of carriage returns. With an empty
// component the two pairs run together, giving four CRs between message and question.
QString errorBoxText(const QString& message, const QString& component)
{
    return Lang.Error_message + QStringLiteral(": ") + CR + message + CR + CR + component + CR + CR +
           Lang.Display_the_SQL_query_for_debugging;
}

// A form with one control, named as the error box shows them.
struct Form {
    QWidget form;
    QPushButton* button;
    Form()
    {
        form.setObjectName(QStringLiteral("frmOrders"));
        auto* panel = new QWidget(&form);
        // The button's direct parent is an unnamed panel, yet the expected component is
        // frmOrders.bSave, so the name comes from the form, not from the parent.
        button = new QPushButton(panel);
        button->setObjectName(QStringLiteral("bSave"));
    }
};

// Parameter false runs on SQLite and true on MySQL, as the suite names given at instantiation
// show.
class SqlExecTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        loadEnglish();
        db = std::make_unique<TestDatabase>(GetParam());
        db->connection().execute(QStringLiteral("CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT)"));
    }
    // Releases the database when each test ends, before the fixture members, the form included,
    // are destroyed.
    void TearDown() override { db.reset(); }

    std::unique_ptr<TestDatabase> db;
    Form f;
};

INSTANTIATE_TEST_SUITE_P(Dialects, SqlExecTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "MySQL" : "SQLite"; });

} // namespace

TEST_P(SqlExecTest, ExecSqlRunsWithAndWithoutParameters)
{
    // Preset to non-empty text to show that a successful call clears the error.
    QString error = QStringLiteral("stale");
    EXPECT_TRUE(ExecSql(QStringLiteral("INSERT INTO items (id, name) VALUES (1, 'a')"), nullptr, nullptr, error));
    EXPECT_TRUE(error.isEmpty());
    // An empty parameter list must behave like passing none.
    const sql::Params empty;
    EXPECT_TRUE(ExecSql(QStringLiteral("INSERT INTO items (id, name) VALUES (2, 'b')"), nullptr, nullptr, error, &empty));
    // A bound value containing a single quote is stored unchanged, with no escaping by the caller.
    const sql::Params p{{QStringLiteral("name"), Variant(QStringLiteral("c'd"))}};
    EXPECT_TRUE(ExecSql(QStringLiteral("INSERT INTO items (id, name) VALUES (3, :name)"), nullptr, nullptr, error, &p));
    EXPECT_EQ(GetSQLValueStr(QStringLiteral("SELECT name FROM items WHERE id = 3")), QStringLiteral("c'd"));
    EXPECT_EQ(GetSQLValue(QStringLiteral("SELECT COUNT(*) FROM items")).toInt(), 3);
}

TEST_P(SqlExecTest, EachRoutineReportsItsOwnWay)
{
    const QString bad = QStringLiteral("SELECT * FROM missing_table");
    // errorOf gives the message the current dialect reports for this statement, so the
    // expectations hold for both databases.
    const QString m = db->errorOf(bad);
    const QString component = Lang.Component + QStringLiteral(": ") + CR + QStringLiteral("frmOrders.bSave");

    struct Case {
        const char* name;
        std::function<bool()> run;
        bool box;
        QString componentLine;
    };
    QString error;
    std::unique_ptr<sql::ResultSet> rs = std::make_unique<sql::ResultSet>();
    // ExecSql shows a box only when both form and control are given and otherwise just fills
    // error. OpenSql shows a box in every case but adds the component line only when both are
    // given. OpenReportQuery shows a box with the component.
    const Case cases[] = {
        {"ExecSql with form and control", [&] { return ExecSql(bad, &f.form, f.button, error); }, true, component},
        {"ExecSql without form", [&] { return ExecSql(bad, nullptr, f.button, error); }, false, {}},
        {"ExecSql without control", [&] { return ExecSql(bad, &f.form, nullptr, error); }, false, {}},
        {"OpenSql with form and control", [&] { return OpenSql(bad, &f.form, f.button, rs); }, true, component},
        {"OpenSql alone", [&] { return OpenSql(bad, nullptr, nullptr, rs); }, true, QString()},
        {"OpenSql with form only", [&] { return OpenSql(bad, &f.form, nullptr, rs); }, true, QString()},
        {"OpenReportQuery", [&] { return OpenReportQuery(bad, &f.form, f.button); }, true, component},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Answering "no" keeps each failure to one box; a fresh log per case keeps the counts
        // separate.
        BoxLog log({QStringLiteral("no")});
        // Reset each round so the ExecSql check below cannot pass on text left by the previous
        // case.
        error = QStringLiteral("stale");
        EXPECT_FALSE(c.run());
        const QList<QJsonObject> boxes = log.boxes();
        ASSERT_EQ(boxes.size(), c.box ? 1 : 0);
        if (c.box) {
            EXPECT_EQ(boxes[0][u"caption"].toString(), QStringLiteral("Error"));
            EXPECT_EQ(boxes[0][u"text"].toString(), errorBoxText(m, c.componentLine));
            EXPECT_EQ(boxes[0][u"icon"].toString(), QStringLiteral("error"));
            EXPECT_EQ(boxes[0][u"buttons"].toVariant().toStringList(), QStringList({"yes", "no"}));
        }
        // ExecSql's error text is the message, three spaces, "SQL: " and the statement.
        if (QString::fromLatin1(c.name).startsWith(QStringLiteral("ExecSql")))
            EXPECT_EQ(error, m + QStringLiteral("   SQL: ") + bad);
        // OpenSql empties the result-set pointer on failure, even though it held an object before
        // the first case.
        if (QString::fromLatin1(c.name).startsWith(QStringLiteral("OpenSql")))
            EXPECT_EQ(rs, nullptr);
    }
    // After the failures neither report data set is left set and no busy cursor remains
    // overridden.
    EXPECT_EQ(ReportQueryMySQL, nullptr);
    EXPECT_EQ(ReportDataSetSQLite, nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_P(SqlExecTest, AnsweringYesShowsTheStatement)
{
    // Answering "yes" to the error box brings a second box with no icon and only an OK button,
    // showing the failing statement text.
    BoxLog log({QStringLiteral("yes")});
    const QString bad = QStringLiteral("DELETE FROM missing_table");
    QString error;
    EXPECT_FALSE(ExecSql(bad, &f.form, f.button, error));
    const QList<QJsonObject> boxes = log.boxes();
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[1][u"text"].toString(), bad);
    EXPECT_EQ(boxes[1][u"icon"].toString(), QStringLiteral("none"));
    EXPECT_EQ(boxes[1][u"buttons"].toVariant().toStringList(), QStringList({"ok"}));
}

TEST_P(SqlExecTest, ScriptHookComesFirst)
{
    const QString bad = QStringLiteral("UPDATE missing_table SET x = 1");
    const QString m = db->errorOf(bad);

    struct Case {
        const char* name;
        std::function<Variant(const VariantArray&)> hook;   // empty: no such function
        bool handled;
    };
    // Only a hook returning Boolean true counts as handled: then no box appears and the error text
    // stays empty. False, Null or a text all fall through to the usual box, and with no hook
    // nothing is called.
    const Case cases[] = {
        {"no function", {}, false},
        {"returns True", [](const VariantArray&) { return Variant(true); }, true},
        {"returns False", [](const VariantArray&) { return Variant(false); }, false},
        {"returns Null", [](const VariantArray&) { return Variant::null(); }, false},
        {"returns a text", [](const VariantArray&) { return Variant(QStringLiteral("handled?")); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeScript script;
        script.onSQLException = c.hook;
        BoxLog log({QStringLiteral("no")});
        QString error;
        EXPECT_FALSE(ExecSql(bad, &f.form, f.button, error));
        EXPECT_EQ(log.boxes().size(), c.handled ? 0 : 1);
        EXPECT_EQ(error.isEmpty(), c.handled);
        // The hook gets three arguments: a handle for the control, resolved back through
        // HandleTable, then the database message and the statement.
        if (c.hook) {
            ASSERT_EQ(script.calls.size(), 1);
            const VariantArray& args = script.calls[0];
            EXPECT_EQ(HandleTable::instance().object(args[0].toHandle()), f.button);
            EXPECT_EQ(args[1].toString(), m);
            EXPECT_EQ(args[2].toString(), bad);
        }
    }

    // Without a control the hook gets 0.
    FakeScript script;
    script.onSQLException = [](const VariantArray&) { return Variant(true); };
    std::unique_ptr<sql::ResultSet> rs;
    // Even when the hook reports the error as handled, OpenSql returns false and leaves no result
    // set. The control argument is 0 when no control is passed.
    EXPECT_FALSE(OpenSql(bad, nullptr, nullptr, rs));
    ASSERT_EQ(script.calls.size(), 1);
    EXPECT_EQ(script.calls[0][0].toInt(), 0);
    EXPECT_EQ(rs, nullptr);
}

TEST_P(SqlExecTest, ScriptHookErrorsPassToTheCaller)
{
    FakeScript script;
    // An exception from the hook reaches the caller without a box. rs is still left null, and the
    // connection keeps accepting the next statement.
    script.onSQLException = [](const VariantArray&) -> Variant { throw std::runtime_error("script failed"); };
    BoxLog log;
    std::unique_ptr<sql::ResultSet> rs = std::make_unique<sql::ResultSet>();
    EXPECT_THROW(OpenSql(QStringLiteral("SELECT * FROM missing_table"), nullptr, nullptr, rs), std::runtime_error);
    EXPECT_EQ(rs, nullptr);
    EXPECT_THROW(OpenReportQuery(QStringLiteral("SELECT * FROM missing_table"), &f.form, f.button), std::runtime_error);
    EXPECT_TRUE(log.boxes().isEmpty());
    // The connection is still fine for the next statement.
    EXPECT_TRUE(ExecSql(QStringLiteral("INSERT INTO items (id, name) VALUES (9, 'x')")));
}

TEST_P(SqlExecTest, QueriesStartOnTheirFirstRow)
{
    db->connection().execute(QStringLiteral("INSERT INTO items (id, name) VALUES (1, 'a'), (2, 'b')"));
    std::unique_ptr<sql::ResultSet> rs;
    // OpenSql leaves the result on its first row, so value(0) can be read without calling next()
    // first. next() then moves to row two and reports false past the end.
    ASSERT_TRUE(OpenSql(QStringLiteral("SELECT name FROM items ORDER BY id"), nullptr, nullptr, rs));
    ASSERT_TRUE(rs->onRow());
    EXPECT_EQ(rs->value(0).toString(), QStringLiteral("a"));
    EXPECT_TRUE(rs->next());
    EXPECT_FALSE(rs->next());

    ASSERT_TRUE(OpenSql(QStringLiteral("SELECT name FROM items WHERE id > 5"), nullptr, nullptr, rs));
    // An empty result opens successfully but is not on a row.
    EXPECT_FALSE(rs->onRow());

    ASSERT_TRUE(OpenReportQuery(QStringLiteral("SELECT name FROM items ORDER BY id DESC"), &f.form, f.button));
    // OpenReportQuery fills only the global for the current dialect, also positioned on its first
    // row: the descending order gives "b".
    const auto& report = db->isMySQL() ? ReportQueryMySQL : ReportDataSetSQLite;
    const auto& other = db->isMySQL() ? ReportDataSetSQLite : ReportQueryMySQL;
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(other, nullptr);
    EXPECT_EQ(report->value(0).toString(), QStringLiteral("b"));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_P(SqlExecTest, LostConnectionWordsDoNotReconnectWithoutTheCode)
{
    // The words alone (here in a table name) are an ordinary error on both databases.
    const QString q = currentDialect().identifierQuote();
    // Quoted with the dialect's identifier quote so the statement is valid and fails only on the
    // missing table. The box ending with the debugging question shows that the ordinary error path
    // was taken.
    const QString bad = QStringLiteral("SELECT * FROM ") + q + QStringLiteral("Lost connection to MySQL server during query") + q;
    BoxLog log({QStringLiteral("no")});
    std::unique_ptr<sql::ResultSet> rs;
    EXPECT_FALSE(OpenSql(bad, nullptr, nullptr, rs));
    const QList<QJsonObject> boxes = log.boxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0][u"text"].toString().endsWith(Lang.Display_the_SQL_query_for_debugging));
}

TEST_P(SqlExecTest, NoConnectionIsAnErrorNotACrash)
{
    // With both connection globals cleared, the routine returns a fixed "not connected" message
    // rather than failing on a null connection.
    SQLConnection = nullptr;
    MySQLConnection = nullptr;
    QString error;
    EXPECT_FALSE(ExecSql(QStringLiteral("SELECT 1"), nullptr, nullptr, error));
    EXPECT_EQ(error, QStringLiteral("The database is not connected.   SQL: SELECT 1"));
}

TEST_P(SqlExecTest, EscapedTextComesBackUnchanged)
{
    // The values mix quotes, backslashes, comment markers, LIKE wildcards, control characters,
    // non-Latin text and a null string. Each is inlined with QuotedSqlString rather than bound, so
    // the escaping must suit the active dialect.
    const QString values[] = {
        QStringLiteral("O'Neil"), QStringLiteral("back\\slash"), QStringLiteral("say \"hi\""),
        QStringLiteral("\\'; DROP TABLE items; --"), QStringLiteral("\\\""), QStringLiteral("''"),
        QStringLiteral("line\nbreak\ttab"), QStringLiteral("50% _off_"), QString::fromUtf16(u"Ошибка ✓"),
        QStringLiteral("\\"), QString(),
    };
    int id = 100;
    for (const QString& v : values) {
        ++id;
        ASSERT_TRUE(ExecSql(QStringLiteral("INSERT INTO items (id, name) VALUES (%1, %2)").arg(id).arg(QuotedSqlString(v))))
            << qPrintable(v);
        EXPECT_EQ(GetSQLValueStr(QStringLiteral("SELECT name FROM items WHERE id = %1").arg(id)), v);
        // RecordExists puts the same literal into an equality test, so the value also matches as a
        // comparison, with % and _ taken literally.
        EXPECT_TRUE(RecordExists(QStringLiteral("items"), QStringLiteral("name = ") + QuotedSqlString(v)));
    }
    // Exactly one row per value shows that no literal ended early and let further SQL run.
    EXPECT_EQ(GetSQLValue(QStringLiteral("SELECT COUNT(*) FROM items")).toInt(), int(std::size(values)));
}

TEST_P(SqlExecTest, QuotedNamesRoundTrip)
{
    // The table and column names hold both the double quote and the backtick. Only quoting that
    // doubles the dialect's own quote character works on both databases.
    const QString table = QStringLiteral("odd \"name` table");
    ASSERT_TRUE(ExecSql(QStringLiteral("CREATE TABLE ") + QuoteIdentifier(table) + QStringLiteral(" (id INTEGER, ") +
                        QuoteIdentifier(QStringLiteral("we`ird\"col")) + QStringLiteral(" TEXT)")));
    ASSERT_TRUE(ExecSql(QStringLiteral("INSERT INTO ") + QuoteIdentifier(table) + QStringLiteral(" VALUES (1, 'x')")));
    // QuoteFieldName splits the qualified name at the first dot and quotes each part.
    EXPECT_EQ(GetSQLValueStr(QStringLiteral("SELECT ") + QuoteFieldName(table + QStringLiteral(".we`ird\"col")) +
                             QStringLiteral(" FROM ") + QuoteIdentifier(table)),
              QStringLiteral("x"));
}

TEST_P(SqlExecTest, SingleValues)
{
    // Three answers are queued, but only the two failing calls below show a box.
    BoxLog log({QStringLiteral("no"), QStringLiteral("no"), QStringLiteral("no")});
    // No row gives an Empty variant, which differs from the Null variant given by a row holding
    // NULL.
    EXPECT_EQ(GetSQLValue(QStringLiteral("SELECT name FROM items")).type(), Variant::Type::Empty);
    EXPECT_TRUE(GetSQLValueStr(QStringLiteral("SELECT name FROM items")).isEmpty());
    EXPECT_FALSE(RecordExists(QStringLiteral("items"), QStringLiteral("id = 1")));
    db->connection().execute(QStringLiteral("INSERT INTO items (id, name) VALUES (1, NULL)"));
    EXPECT_TRUE(GetSQLValue(QStringLiteral("SELECT name FROM items")).isNull());
    EXPECT_TRUE(RecordExists(QStringLiteral("items"), QStringLiteral("id = 1")));
    // Failures are reported by OpenSql and give the defaults.
    EXPECT_TRUE(GetSQLValue(QStringLiteral("SELECT nope FROM items")).isEmpty());
    EXPECT_FALSE(RecordExists(QStringLiteral("nowhere"), QStringLiteral("1 = 1")));
    EXPECT_EQ(log.boxes().size(), 2);
}

TEST_P(SqlExecTest, CounterValues)
{
    db->connection().execute(QStringLiteral("CREATE TABLE numbered (id INTEGER, record_count INTEGER)"));
    // Worked cases. An empty table returns the start value (1000, 0). With record_count 1005,
    // start 1000 gives 1006 and start 2000 gives 2000. With record_count -2, start 5 gives -1.
    EXPECT_EQ(GetNextCounterValue(QStringLiteral("numbered"), 1000, f.button), 1000);
    EXPECT_EQ(GetNextCounterValue(QStringLiteral("numbered"), 0, f.button), 0);
    db->connection().execute(QStringLiteral("INSERT INTO numbered VALUES (1, 1005)"));
    EXPECT_EQ(GetNextCounterValue(QStringLiteral("numbered"), 1000, f.button), 1006);
    EXPECT_EQ(GetNextCounterValue(QStringLiteral("numbered"), 2000, f.button), 2000);
    db->connection().execute(QStringLiteral("UPDATE numbered SET record_count = -2"));
    EXPECT_EQ(GetNextCounterValue(QStringLiteral("numbered"), 5, f.button), -1);

    BoxLog log({QStringLiteral("no")});
    // A missing table returns the start value, 7, and the box names the given control as
    // form.control.
    EXPECT_EQ(GetNextCounterValue(QStringLiteral("nowhere"), 7, f.button), 7);
    const QList<QJsonObject> boxes = log.boxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0][u"text"].toString().contains(QStringLiteral("frmOrders.bSave")));
}

TEST_P(SqlExecTest, LastInsertId)
{
    // Only MySQL needs AUTO_INCREMENT; in SQLite an INTEGER PRIMARY KEY column takes the next id
    // by itself.
    db->connection().execute(QStringLiteral("CREATE TABLE auto (id INTEGER PRIMARY KEY %1, v TEXT)")
                                 .arg(db->isMySQL() ? QStringLiteral("AUTO_INCREMENT") : QString()));
    if (db->isMySQL())
        EXPECT_EQ(Last_Insert_id(), -1);   // nothing inserted in this session yet
    ASSERT_TRUE(ExecSql(QStringLiteral("INSERT INTO auto (v) VALUES ('a')")));
    ASSERT_TRUE(ExecSql(QStringLiteral("INSERT INTO auto (v) VALUES ('b')")));
    // Two inserts into the new table give id 2 on both dialects.
    EXPECT_EQ(Last_Insert_id(), 2);
    if (!db->isMySQL()) {
        ASSERT_TRUE(ExecSql(QStringLiteral("UPDATE auto SET v = 'c'")));
        // Total_changes counts every row changed on this SQLite connection: two inserts plus the
        // update of both rows make 4.
        EXPECT_EQ(Total_changes(db->connection()), 4);
    }
}

TEST(SqlExec, RetryableStatements)
{
    struct Case { const char* sql; bool retry; };
    const Case cases[] = {
        {"SELECT 1", true}, {"  select * from t", true}, {"(SELECT 1) UNION (SELECT 2)", true},
        {"SHOW GRANTS FOR CURRENT_USER;", true}, {"SET foreign_key_checks = 0;", true},
        {"-- note\nSELECT 1", true}, {"/* x */ SELECT 1", true}, {"# note\nshow tables", true},
        {"INSERT INTO t VALUES (1)", false}, {"UPDATE t SET a = 1", false}, {"DELETE FROM t", false},
        {"CREATE TABLE t (a INT)", false}, {"SELECTED", false}, {"/* SELECT */ DELETE FROM t", false},
        {"", false}, {"REPLACE INTO t VALUES (1)", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsRetryableStatement(QString::fromLatin1(c.sql)), c.retry) << c.sql;
}
