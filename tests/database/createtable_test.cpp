#include "database/CreateTable.h"
#include "database/Globals.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kestro;

namespace {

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

struct CreateTableTest : ::testing::Test {
    QTemporaryDir dir;
    QString ini;
    void SetUp() override
    {
        ini = dir.filePath(QStringLiteral("tables.ini"));
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kIni);
    }
    void TearDown() override
    {
        IsMySQL = false;
        IdentifierQuote = QStringLiteral("\"");
    }
    void useMySQL(bool on)
    {
        IsMySQL = on;
        IdentifierQuote = on ? QStringLiteral("`") : QStringLiteral("\"");
    }
};

} // namespace

TEST_F(CreateTableTest, SQLiteStatements)
{
    useMySQL(false);
    const QStringList sql = BuildCreateTableSql(ini);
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
    EXPECT_EQ(sql[3], QStringLiteral(
        "CREATE TABLE IF NOT EXISTS `bad` (id INTEGER NOT NULL PRIMARY KEY AUTO_INCREMENT, "
        "`qty` INTEGER NULL DEFAULT '1); DROP TABLE customers; --', `memo` MEDIUMTEXT NULL) "
        "ENGINE=INNODB DEFAULT CHARACTER SET=utf8;"));
}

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
    const TMySQLPrivileges p = ParseMySQLGrants(QStringLiteral(
        "GRANT USAGE ON *.* TO `app`@`%`"
        "GRANT SELECT, INSERT, UPDATE, DELETE, CREATE, DROP, ALTER ON `shop`.* TO `app`@`%`"));
    TMySQLPrivileges expected;
    for (TMySQLPrivilege f : {mpUsage, mpSelect, mpInsert, mpUpdate, mpDelete, mpCreate, mpDrop, mpAlter})
        expected.set(f);
    EXPECT_EQ(p, expected);

    const TMySQLPrivileges view = ParseMySQLGrants(QStringLiteral("GRANT CREATE VIEW, DROP ROLE, ALTER ROUTINE ON x.* TO y"));
    EXPECT_TRUE(view.test(mpCreateView));
    EXPECT_FALSE(view.test(mpCreate));
    EXPECT_TRUE(view.test(mpDropRole));
    EXPECT_FALSE(view.test(mpDrop));
    EXPECT_TRUE(view.test(mpAlterRoutine));
    EXPECT_FALSE(view.test(mpAlter));

    EXPECT_TRUE(ParseMySQLGrants(QStringLiteral("GRANT ALL PRIVILEGES ON *.* TO root")).all());
    EXPECT_TRUE(ParseMySQLGrants(QStringLiteral("grant select on x.* to y")).none());
}
