/*
 * Checks FillLookupItems, which turns one field of every row of a table into a list of texts with
 * row ids. It formats each value by its model type under the global FormatSettings, on SQLite and
 * on a fresh MySQL database. The fixture loads a model, points the global connection and IsMySQL
 * at the chosen database, and inserts four rows with ordinary, NULL, extreme and invalid values.
 * It puts the settings and globals back afterwards. LookupTableName and LookupFieldName are
 * checked on their own at the end.
 */
#include "database/Globals.h"
#include "database/Lang.h"
#include "database/Lookup.h"
#include "database/Schema.h"
#include "platform/core/Format.h"
#include "platform/sql/SqliteConnection.h"

#include "mysql/MySqlTestServer.h"
#include "test_helpers.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace kestro;

namespace {

QString q(const char* s) { return QString::fromUtf8(s); }

// The numbered @ keys on price give the CURRENCY format that the expected texts show with their
// "EUR " prefix; double_rate is a calculated field built from goods.rate.
const char* TablesIni = R"ini([goods]
-title=TEXT
_price=CURRENCY
@3price=2
@4price=1
@1price="(EUR )"
_in_stock=BOOLEAN
_since=DATE
_at=TIME
_created=DATETIME
_rate=REAL
%double_rate=goods.rate * 2

[empty]
-title=TEXT
)ini";

enum class Db { SQLite, MySQL };

// One schema and the same rows on either database, with the user's
// settings fixed: "." decimal, "," thousands, dd/mm/yyyy, hh:nn:ss.
class LookupTest : public ::testing::TestWithParam<Db> {
protected:
    void SetUp() override
    {
        // The global settings are shared with every other test, so a copy is kept for TearDown to
        // restore.
        saved_ = FormatSettings::global();
        FormatSettings& fs = FormatSettings::global();
        // Starting from the invariant settings means only the separators and formats set here can
        // vary.
        fs = FormatSettings::invariant();
        fs.decimalSeparator = u'.';
        fs.thousandSeparator = u',';
        fs.dateSeparator = u'/';
        fs.shortDateFormat = q("dd/mm/yyyy");
        fs.longTimeFormat = q("hh:nn:ss");
        LoadLanguage(false);

        const QString ini = dir_.filePath(q("tables.ini"));
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(TablesIni);
        f.close();
        LoadTablesIni(ini);

        if (GetParam() == Db::SQLite) {
            IsMySQL = false;
            sqlite_.open(dir_.filePath(q("lookup.db")));
            // The global connection points at the member sqlite_, and TearDown clears it before
            // the fixture destroys sqlite_.
            SQLConnection = &sqlite_;
            exec("CREATE TABLE goods (id INTEGER PRIMARY KEY, title TEXT, price REAL, in_stock INTEGER, since TEXT, "
                 "at TEXT, created TEXT, rate REAL)");
            exec("CREATE TABLE empty (id INTEGER PRIMARY KEY, title TEXT)");
        } else {
            IsMySQL = true;
            mysqlDb_ = std::make_unique<test::FreshMySqlDatabase>();
            mysql_ = mysqlDb_->connect();
            MySQLConnection = mysql_.get();
            // An empty sql_mode lets MySQL store the zero dates of row 4 instead of rejecting
            // them.
            exec("SET SESSION sql_mode = ''");
            exec("CREATE TABLE goods (id INT PRIMARY KEY, title VARCHAR(50), price DECIMAL(15,4), in_stock TINYINT(1), "
                 "since DATE, at TIME, created DATETIME, rate DOUBLE)");
            exec("CREATE TABLE empty (id INT PRIMARY KEY, title VARCHAR(50))");
        }
        // Row 1 has ordinary values, row 2 NULLs, row 3 extremes (midnight, -1e20), and row 4 zero
        // or unreadable dates and, on SQLite, the text 'x' as rate.
        exec("INSERT INTO goods VALUES (1, 'b', 1234.5, 1, '2024-03-05', '00:00:00', '2024-03-05 13:45:10', 2.5)");
        exec("INSERT INTO goods VALUES (2, 'a', NULL, NULL, NULL, NULL, NULL, NULL)");
        exec("INSERT INTO goods VALUES (3, 'c', 0.5, 0, '2000-12-31', '13:45:10', '2000-12-31 00:00:00', -1e20)");
        exec(GetParam() == Db::MySQL
                 ? "INSERT INTO goods VALUES (4, 'd', 7, 1, '0000-00-00', '00:00:00', '0000-00-00 00:00:00', 0)"
                 : "INSERT INTO goods VALUES (4, 'd', 7, 1, '', '00:00:00', 'not a date', 'x')");
    }
    void TearDown() override
    {
        SQLConnection = nullptr;
        MySQLConnection = nullptr;
        IsMySQL = false;
        FreeSchema();
        FormatSettings::global() = saved_;
    }
    void exec(const char* sql) { currentConnection()->execute(q(sql)); }

    // Runs FillLookupItems on a fresh list and returns it.
    LookupItems fill(const char* field, const char* type, bool sorted = false, const char* table = "goods")
    {
        LookupItems items;
        FillLookupItems(q(table), q(field), items, q(type), sorted);
        return items;
    }
    static QStringList texts(const LookupItems& items)
    {
        QStringList out;
        for (const LookupItem& i : items)
            out << i.text;
        return out;
    }

    FormatSettings saved_;
    QTemporaryDir dir_;
    sql::SqliteConnection sqlite_;
    std::unique_ptr<test::FreshMySqlDatabase> mysqlDb_;
    std::unique_ptr<sql::MariaDbConnection> mysql_;
};

} // namespace

// Each list has an empty entry with id -1, then rows 1 to 4 in id order. NULL and unreadable dates
// give empty text, while REAL gives "0" for NULL and 'x'. A zero time is empty too, and a DATETIME
// at midnight shows only its date. Large values take E notation.
TEST_P(LookupTest, EveryRecordGetsAnEntryFormattedByItsType)
{
    const struct {
        const char* field;
        const char* type;
        QStringList texts; // rows 1 to 4 after the empty entry
    } cases[] = {
        {"title", "TEXT", {"b", "a", "c", "d"}},
        {"price", "CURRENCY", {"EUR 1,234.50", "", "EUR 0.50", "EUR 7.00"}},
        {"in_stock", "BOOLEAN", {Lang.Yes, "", Lang.No, Lang.Yes}},
        {"since", "DATE", {"05/03/2024", "", "31/12/2000", ""}},
        {"at", "TIME", {"", "", "13:45:10", ""}},
        {"created", "DATETIME", {"05/03/2024 13:45:10", "", "31/12/2000", ""}},
        {"rate", "REAL", {"2.5", "0", "-1E20", "0"}},
        {"double_rate", "REAL", {"5", "0", "-2E20", "0"}},
    };
    for (const auto& c : cases) {
        const LookupItems items = fill(c.field, c.type);
        ASSERT_EQ(items.size(), 5) << c.field;
        EXPECT_EQ(items[0].id, -1) << c.field;
        EXPECT_EQ(items[0].text, QString()) << c.field;
        EXPECT_EQ(texts(items).mid(1), c.texts) << c.field;
        for (int i = 1; i <= 4; ++i)
            EXPECT_EQ(items[i].id, i) << c.field;
    }
}

TEST_P(LookupTest, SortedKeepsTheEmptyEntryFirstAndAppends)
{
    LookupItems items{{q("kept"), 99}};
    // Passing true for sorted keeps the existing entry first. The empty entry comes after it, then
    // the rows by text; "a" is row 2, hence items[2].id is 2.
    FillLookupItems(q("goods"), q("title"), items, q("TEXT"), true);
    EXPECT_EQ(texts(items), (QStringList{q("kept"), QString(), q("a"), q("b"), q("c"), q("d")}));
    EXPECT_EQ(items[2].id, 2);
}

TEST_P(LookupTest, EmptyTableAndFailingStatement)
{
    // An empty table still yields the single empty entry.
    EXPECT_EQ(fill("title", "TEXT", true, "empty").size(), 1);
    LookupItems items{{q("kept"), 1}};
    // A failing statement throws sql::Error and leaves the list as it was.
    EXPECT_THROW(FillLookupItems(q("goods"), q("no_such_field"), items, q("TEXT"), true), sql::Error);
    EXPECT_EQ(items.size(), 1);
}

// With the separators swapped, the thousands and decimal marks of the output swap too.
TEST_P(LookupTest, DecimalCommaUser)
{
    FormatSettings& fs = FormatSettings::global();
    fs.decimalSeparator = u',';
    fs.thousandSeparator = u'.';
    if (GetParam() == Db::SQLite)
        exec("UPDATE goods SET price = '12.5', rate = '3,25' WHERE id = 3");
    const LookupItems price = fill("price", "CURRENCY");
    EXPECT_EQ(price[1].text, q("EUR 1.234,50"));
    EXPECT_EQ(price[3].text, GetParam() == Db::SQLite ? q("EUR 12,50") : q("EUR 0,50"));
    const LookupItems rate = fill("rate", "REAL");
    EXPECT_EQ(rate[1].text, q("2,5"));
    if (GetParam() == Db::SQLite)
        EXPECT_EQ(rate[3].text, q("3,25"));
}

INSTANTIATE_TEST_SUITE_P(Databases, LookupTest, ::testing::Values(Db::SQLite, Db::MySQL),
                         [](const auto& info) { return info.param == Db::SQLite ? "SQLite" : "MySQL"; });

// The table and the field a tree's or lookup combo box's dbForeignKey names.
TEST(LookupTableName, FollowsItsOwnRule)
{
    // An empty key gives empty names, and a bare name gives itself for both. "table.id" in any
    // case gives the table and field. For "x.id_name" the table is the part after "id_", with at
    // most two trailing digits dropped: id_clients12 gives clients, id_clients123 gives clients1.
    const struct {
        const char* fk;
        const char* table;
        const char* field;
    } cases[] = {
        {"", "", ""},
        {"clients", "clients", "clients"},
        {"clients.id", "clients", "id"},
        {"clients.ID", "clients", "ID"},
        {"orders.id_clients", "clients", "id_clients"},
        {"orders.id_clients2", "clients", "id_clients2"},
        {"orders.id_clients12", "clients", "id_clients12"},
        {"orders.id_clients123", "clients1", "id_clients123"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LookupTableName(QString::fromLatin1(c.fk)), QString::fromLatin1(c.table)) << c.fk;
        EXPECT_EQ(LookupFieldName(QString::fromLatin1(c.fk)), QString::fromLatin1(c.field)) << c.fk;
    }
}
