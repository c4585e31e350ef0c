/*
 * Checks the CREATE TABLE text that BuildCreateTableSql makes from a tables.ini model for SQLite
 * and for MySQL, and the parsing of MySQL GRANT rows into a privilege set. It then runs the create
 * routines on real databases: the tables take rows, keep NOT NULL and foreign keys, and a failing
 * statement stops the series. The text tests write one ini per test and switch the global IsMySQL
 * dialect, which TearDown sets back to false. The run tests load the model with LoadTablesIni
 * before creating, and FreeSchema drops it afterwards.
 */
#include "database/CreateTable.h"
#include "database/Globals.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kestro;

namespace {

// As the expected statements show, "-" marks a NOT NULL column, "_" an optional one and "@" its
// default. "~" makes a foreign key with ON DELETE CASCADE and ">" one without it. "*" makes an
// INTEGER column, "%" a calculated field with no column, and IMAGE adds a companion _filename
// column. The two roles sections differ only in letter case and yield one statement between them.
// The [bad] defaults hold a quote and a statement break.
const char* const kIni =
    "[customers]\n"
    "-name=TEXT\n"
    "@name=nobody\n"
    "_born=DATE\n"
    "@born=2000-01-01\n"
    "_discount=REAL\n"
    "@discount=0.5\n"
    "_photo=IMAGE\n"
    "@photo=none\n"
    "isdictionary=1\n"
    "[orders]\n"
    "-number=INTEGER\n"
    "_note=TEXT\n"
    "@note=none\n"
    "~id_customers=customers\n"
    ">id_customers2=customers\n"
    "@id_customers2=1\n"
    "*record_count=1000\n"
    "%total=price*qty\n"
    "_odd=MONEY\n"
    "[_PXN_ROLES]\n"
    "admin=1\n"
    "[_pxn_roles]\n"
    "clerk=1\n"
    "[bad]\n"
    "_qty=INTEGER\n"
    "@qty=1); DROP TABLE customers; --\n"
    "_memo=TEXT\n"
    "@memo=it's\n";

// Gives each test its own temporary folder holding kIni as tables.ini.
struct CreateTableTest : ::testing::Test {
    QTemporaryDir dir;
    QString ini;
    void SetUp() override
    {
        ini = dir.filePath(QStringLiteral("tables.ini"));
        QFile f(ini);
        // An ASSERT in SetUp ends the test before BuildCreateTableSql reads a missing or empty
        // file.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kIni);
    }
    void TearDown() override
    {
        // IsMySQL is a global that BuildCreateTableSql reads, so the MySQL test must not leave it
        // set for later tests.
        IsMySQL = false;
    }
    void useMySQL(bool on)
    {
        IsMySQL = on;
    }
};

} // namespace

// SQLite: names in double quotes, and statements in section order. DATE becomes TEXT and IMAGE
// becomes BLOB, and photo_filename takes photo's default. Text defaults are quoted but REAL 0.5 is
// not. Foreign keys follow the columns, and isdictionary and the calculated total add nothing.
TEST_F(CreateTableTest, SQLiteStatements)
{
    useMySQL(false);
    const QStringList sql = BuildCreateTableSql(ini);
    // ASSERT keeps the indexing below within the list.
    ASSERT_EQ(sql.size(), 4);
    EXPECT_EQ(sql[0], QStringLiteral(
        "CREATE TABLE IF NOT EXISTS \"customers\" (id INTEGER PRIMARY KEY ASC AUTOINCREMENT, "
        "\"name\" TEXT NOT NULL DEFAULT 'nobody', \"born\" TEXT DEFAULT '2000-01-01', \"discount\" REAL DEFAULT 0.5, "
        "\"photo\" BLOB DEFAULT 'none', \"photo_filename\" TEXT DEFAULT 'none');"));
    EXPECT_EQ(sql[1], QStringLiteral(
        "CREATE TABLE IF NOT EXISTS \"orders\" (id INTEGER PRIMARY KEY ASC AUTOINCREMENT, "
        "\"number\" INTEGER NOT NULL, \"note\" TEXT DEFAULT 'none', \"id_customers\" INTEGER NOT NULL, "
        "\"id_customers2\" INTEGER DEFAULT '1', \"record_count\" INTEGER, \"odd\" MONEY, "
        "FOREIGN KEY(\"id_customers\") REFERENCES \"customers\"(id) ON DELETE CASCADE, "
        "FOREIGN KEY(\"id_customers2\") REFERENCES \"customers\"(id));"));
    // The roles section in other letter case is built like a table.
    EXPECT_EQ(sql[2], QStringLiteral(
        "CREATE TABLE IF NOT EXISTS \"_PXN_ROLES\" (id INTEGER PRIMARY KEY ASC AUTOINCREMENT);"));
    // Defaults from the file cannot break out of the statement.
    EXPECT_EQ(sql[3], QStringLiteral(
        "CREATE TABLE IF NOT EXISTS \"bad\" (id INTEGER PRIMARY KEY ASC AUTOINCREMENT, "
        "\"qty\" INTEGER DEFAULT '1); DROP TABLE customers; --', \"memo\" TEXT DEFAULT 'it''s');"));
}

// MySQL: backticks, with TEXT as MEDIUMTEXT and IMAGE as MEDIUMBLOB. Optional columns get NULL,
// and text and blob columns lose their defaults ('nobody', 'none'). Constraints are named
// table_column, and each statement ends with the InnoDB/utf8 suffix.
TEST_F(CreateTableTest, MySQLStatements)
{
    useMySQL(true);
    const QStringList sql = BuildCreateTableSql(ini);
    ASSERT_EQ(sql.size(), 4);
    EXPECT_EQ(sql[0], QStringLiteral(
        "CREATE TABLE IF NOT EXISTS `customers` (id INTEGER NOT NULL PRIMARY KEY AUTO_INCREMENT, "
        "`name` MEDIUMTEXT NOT NULL, `born` DATE NULL DEFAULT '2000-01-01', `discount` REAL NULL DEFAULT 0.5, "
        "`photo` MEDIUMBLOB NULL, `photo_filename` TEXT NULL) ENGINE=INNODB DEFAULT CHARACTER SET=utf8;"));
    EXPECT_EQ(sql[1], QStringLiteral(
        "CREATE TABLE IF NOT EXISTS `orders` (id INTEGER NOT NULL PRIMARY KEY AUTO_INCREMENT, "
        "`number` INTEGER NOT NULL, `note` MEDIUMTEXT NULL, `id_customers` INTEGER NOT NULL, "
        "`id_customers2` INTEGER NULL DEFAULT '1', `record_count` INTEGER, `odd` MONEY NULL, "
        "CONSTRAINT `orders_id_customers` FOREIGN KEY(`id_customers`) REFERENCES `customers`(id) ON DELETE CASCADE, "
        "CONSTRAINT `orders_id_customers2` FOREIGN KEY(`id_customers2`) REFERENCES `customers`(id)) "
        "ENGINE=INNODB DEFAULT CHARACTER SET=utf8;"));
    // The injected default stays inside one quoted literal; memo, being MEDIUMTEXT, has no default
    // at all.
    EXPECT_EQ(sql[3], QStringLiteral(
        "CREATE TABLE IF NOT EXISTS `bad` (id INTEGER NOT NULL PRIMARY KEY AUTO_INCREMENT, "
        "`qty` INTEGER NULL DEFAULT '1); DROP TABLE customers; --', `memo` MEDIUMTEXT NULL) "
        "ENGINE=INNODB DEFAULT CHARACTER SET=utf8;"));
}

// The table name is matched without regard to case ("ORDERS" picks [orders]); a file that does not
// exist gives an empty list, not an error.
TEST_F(CreateTableTest, OnlyOneTableAndMissingFile)
{
    useMySQL(false);
    const QStringList one = BuildCreateTableSql(ini, QStringLiteral("ORDERS"));
    ASSERT_EQ(one.size(), 1);
    EXPECT_TRUE(one[0].startsWith(QStringLiteral("CREATE TABLE IF NOT EXISTS \"orders\"")));
    EXPECT_TRUE(BuildCreateTableSql(dir.filePath(QStringLiteral("none.ini"))).isEmpty());
}

TEST(Grants, ParsedFromTheJoinedRows)
{
    // The two GRANT rows arrive joined with no separator; the USAGE row and the privileges of the
    // database row all end up in one set.
    const TMySQLPrivileges p = ParseMySQLGrants(QStringLiteral(
        "GRANT USAGE ON *.* TO `app`@`%`"
        "GRANT SELECT, INSERT, UPDATE, DELETE, CREATE, DROP, ALTER ON `shop`.* TO `app`@`%`"));
    TMySQLPrivileges expected;
    for (TMySQLPrivilege f : {mpUsage, mpSelect, mpInsert, mpUpdate, mpDelete, mpCreate, mpDrop, mpAlter})
        expected.set(f);
    EXPECT_EQ(p, expected);

    // A multi-word privilege sets only its own flag: CREATE VIEW does not set CREATE, nor DROP
    // ROLE DROP, nor ALTER ROUTINE ALTER.
    const TMySQLPrivileges view = ParseMySQLGrants(QStringLiteral("GRANT CREATE VIEW, DROP ROLE, ALTER ROUTINE ON x.* TO y"));
    EXPECT_TRUE(view.test(mpCreateView));
    EXPECT_FALSE(view.test(mpCreate));
    EXPECT_TRUE(view.test(mpDropRole));
    EXPECT_FALSE(view.test(mpDrop));
    EXPECT_TRUE(view.test(mpAlterRoutine));
    EXPECT_FALSE(view.test(mpAlter));

    // ALL PRIVILEGES sets every flag; the lowercase row is not recognised at all, so matching is
    // case-sensitive.
    EXPECT_TRUE(ParseMySQLGrants(QStringLiteral("GRANT ALL PRIVILEGES ON *.* TO root")).all());
    EXPECT_TRUE(ParseMySQLGrants(QStringLiteral("grant select on x.* to y")).none());
}

// ---- the statements run on real databases

#include "DbFixture.h"
#include "database/Schema.h"
#include "database/SqlExec.h"
#include "database/SqlText.h"

namespace {

// The parameter picks the server: true is MySQL, false SQLite; TestDatabase opens a database of
// that kind.
class CreateTablesRun : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        // English texts, so the box text below can be compared with the English message.
        kestro::test::loadEnglish();
        db = std::make_unique<kestro::test::TestDatabase>(GetParam());
    }
    void TearDown() override
    {
        FreeSchema();
        db.reset();
    }
    // Writes the model next to the database, truncating an earlier file, and makes it the loaded
    // model; the create routines read that model, not the path.
    QString writeIni(const char* text)
    {
        const QString path = db->dir() + QStringLiteral("/tables.ini");
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        f.close();
        LoadTablesIni(path);
        return path;
    }
    bool create() { return GetParam() ? CreateDatabaseTablesMySQL() : CreateDatabaseTablesSQLite(); }

    std::unique_ptr<kestro::test::TestDatabase> db;
};

// The name generator labels each instance "SQLite" or "MySQL" instead of a number.
INSTANTIATE_TEST_SUITE_P(Dialects, CreateTablesRun, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "MySQL" : "SQLite"; });

// What the tables must hold on both servers.
const char* const kRunIni =
    "[customers]\n"
    "-name=TEXT\n"
    "_born=DATE\n"
    "@born=2000-01-01\n"
    "_discount=REAL\n"
    "@discount=0.5\n"
    "_photo=IMAGE\n"
    "@photo=none\n"
    "[orders]\n"
    "-number=INTEGER\n"
    "_note=TEXT\n"
    "@note=none\n"
    "~id_customers=customers\n"
    ">id_customers2=customers\n"
    "@id_customers2=1\n"
    "*record_count=1000\n"
    "%total=price*qty\n"
    "[notes]\n"
    "_memo=TEXT\n"
    "@memo=it's\n"
    "_qty=INTEGER\n"
    "@qty=7\n";

} // namespace

TEST_P(CreateTablesRun, TablesTakeTheirRows)
{
    writeIni(kRunIni);
    // BoxLog records the message boxes shown while it lives; a successful create must show none.
    kestro::test::BoxLog log;
    ASSERT_TRUE(create());
    EXPECT_TRUE(log.boxes().isEmpty());
    // Again: IF NOT EXISTS leaves the tables alone.
    ASSERT_TRUE(create());

    // Every column of the model is there.
    for (const QString& table : {QStringLiteral("customers"), QStringLiteral("orders"), QStringLiteral("notes")}) {
        // The calculated orders.total has no column, so its quoted name is replaced by the
        // constant 1 to keep the SELECT valid.
        const QString fields = GetQuotedFieldList(table).replace(
            QuoteFieldName(QStringLiteral("orders.total")), QStringLiteral("1"));   // calculated: no column
        std::unique_ptr<kestro::sql::ResultSet> rs;
        EXPECT_TRUE(OpenSql(QStringLiteral("SELECT id, ") + fields + QStringLiteral(" FROM ") + QuoteIdentifier(table),
                            nullptr, nullptr, rs)) << qPrintable(table);
    }

    ASSERT_TRUE(ExecSql(QStringLiteral("INSERT INTO customers (name, photo) VALUES ('Ann', NULL)")));
    const std::int64_t customer = Last_Insert_id();
    ASSERT_GT(customer, 0);
    EXPECT_EQ(GetSQLValueStr(QStringLiteral("SELECT discount FROM customers")).toDouble(), 0.5);
    ASSERT_TRUE(ExecSql(QStringLiteral("INSERT INTO orders (number, id_customers) VALUES (1, %1)").arg(customer)));
    // On MySQL the MEDIUMTEXT note has no default and reads back empty; on SQLite the default
    // 'none' is stored.
    EXPECT_EQ(GetSQLValueStr(QStringLiteral("SELECT note FROM orders")), GetParam() ? QString() : QStringLiteral("none"));
    EXPECT_EQ(GetSQLValueStr(QStringLiteral("SELECT id_customers2 FROM orders")), QStringLiteral("1"));
    ASSERT_TRUE(ExecSql(QStringLiteral("INSERT INTO notes (id) VALUES (1)")));
    // The same split holds for memo; on SQLite the doubled quote in the default yields "it's".
    EXPECT_EQ(GetSQLValueStr(QStringLiteral("SELECT memo FROM notes")), GetParam() ? QString() : QStringLiteral("it's"));
    EXPECT_EQ(GetSQLValue(QStringLiteral("SELECT qty FROM notes")).toInt(), 7);

    // A required column refuses NULL; a missing parent is refused; deleting the
    // parent takes the cascading child with it.
    QString error;
    EXPECT_FALSE(ExecSql(QStringLiteral("INSERT INTO orders (number, id_customers) VALUES (NULL, %1)").arg(customer),
                         nullptr, nullptr, error));
    // Customer 999 does not exist, so foreign keys are enforced on both servers.
    EXPECT_FALSE(ExecSql(QStringLiteral("INSERT INTO orders (number, id_customers) VALUES (2, 999)"), nullptr, nullptr, error));
    // id_customers2 references customers without cascade, so it is cleared first; otherwise the
    // delete would be refused.
    ASSERT_TRUE(ExecSql(QStringLiteral("UPDATE orders SET id_customers2 = NULL")));
    ASSERT_TRUE(ExecSql(QStringLiteral("DELETE FROM customers")));
    // Deleting the customer removed its order through ON DELETE CASCADE.
    EXPECT_EQ(GetSQLValue(QStringLiteral("SELECT COUNT(*) FROM orders")).toInt(), 0);
}

TEST_P(CreateTablesRun, FirstFailureStopsTheSeries)
{
    // The type "x)" breaks the second statement, with one good table before it and one after.
    writeIni("[first]\n_a=INTEGER\n[broken]\n_b=x)\n[after]\n_c=INTEGER\n");
    kestro::test::BoxLog log;
    EXPECT_FALSE(create());
    const QList<QJsonObject> boxes = log.boxes();
    // Exactly one box, with only an OK button, reports the failure.
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0][u"text"].toString().startsWith(QStringLiteral("Exception raised with message: ")));
    EXPECT_EQ(boxes[0][u"buttons"].toVariant().toStringList(), QStringList({"ok"}));
    // This log answers "no" to any box the checks below may raise.
    kestro::test::BoxLog quiet({QStringLiteral("no")});
    std::unique_ptr<kestro::sql::ResultSet> rs;
    // MySQL cannot take back the tables made before the failure; SQLite can.
    EXPECT_EQ(OpenSql(QStringLiteral("SELECT a FROM first"), nullptr, nullptr, rs), GetParam());
    // The series stopped at the failure, so "after" was never made on either server.
    EXPECT_FALSE(OpenSql(QStringLiteral("SELECT c FROM after"), nullptr, nullptr, rs));
    if (GetParam()) {
        // foreign_key_checks is on again afterwards.
        EXPECT_EQ(GetSQLValue(QStringLiteral("SELECT @@foreign_key_checks")).toInt(), 1);
    }
}

// With no connection set, both create routines return false.
TEST(CreateTables, NothingWithoutAConnection)
{
    EXPECT_FALSE(CreateDatabaseTablesMySQL());
    EXPECT_FALSE(CreateDatabaseTablesSQLite());
}
