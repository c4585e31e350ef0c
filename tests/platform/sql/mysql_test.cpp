// What only the MySQL connection does: reconnecting, choosing databases, logins.

#include "FailureCode.h"
#include "mysql/MySqlTestServer.h"
#include "platform/lazy/LazyLibrary.h"
#include "platform/sql/MariaDbConnection.h"

#include <QTemporaryDir>
#include <QFile>
#include <gtest/gtest.h>

namespace kestro::sql {
namespace {

// The server-side id of the session. KILL takes it to end that session.
std::int64_t connectionId(Connection& c)
{
    ResultSet rs = c.query(QStringLiteral("SELECT CONNECTION_ID()"));
    // EXPECT rather than ASSERT, since gtest's ASSERT cannot be used in a function that returns a
    // value.
    EXPECT_TRUE(rs.next());
    return rs.value(0).toInt64();
}

// Ends the server side of `victim` the way an administrator or a timeout would.
void killFromOutside(Connection& victim, const test::FreshMySqlDatabase& db)
{
    const std::int64_t id = connectionId(victim);
    // A separate connection issues the KILL, because the victim's own session is the one being
    // ended.
    auto admin = db.connect();
    admin->execute(QStringLiteral("KILL %1").arg(id));
}

TEST(MySql, LostConnectionIsReportedByCodeAndReconnectStartsAFreshSession)
{
    test::FreshMySqlDatabase fresh;
    auto c = fresh.connect();
    c->execute(QStringLiteral("CREATE TABLE t (id INT AUTO_INCREMENT PRIMARY KEY, v INT)"));
    c->execute(QStringLiteral("INSERT INTO t (v) VALUES (1)"));
    ASSERT_EQ(c->lastInsertId(), 1);
    // This result is taken before the kill to show that its rows stay readable afterwards.
    ResultSet before = c->query(QStringLiteral("SELECT v FROM t"));

    killFromOutside(*c, fresh);
    // The first statement after the kill fails. failureCode captures the code, which must be one
    // of the connection-lost codes.
    const int code = failureCode([&] { c->query(QStringLiteral("SELECT v FROM t")); });
    EXPECT_TRUE(Error::isConnectionLostCode(code)) << code << ": " << c->lastError().what();
    EXPECT_EQ(c->lastError().code(), code);
    // The loss is not repaired automatically: ping fails until reconnect is called.
    EXPECT_FALSE(c->ping());
    // Rows read before the loss stay readable.
    ASSERT_TRUE(before.next());
    EXPECT_EQ(before.value(0).toInt(), 1);

    // reconnect starts a new session on the same database. The previous lastInsertId is forgotten
    // rather than reported as 0.
    c->reconnect();
    EXPECT_TRUE(c->ping());
    EXPECT_FALSE(c->lastInsertId().has_value()) << "an id read after a reconnect is unknown, not 0";
    EXPECT_EQ(c->database(), fresh.name());
    ResultSet rs = c->query(QStringLiteral("SELECT COUNT(*) FROM t"));
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.value(0).toInt(), 1);
    // The table's own counter continues, so the next key is 2.
    c->execute(QStringLiteral("INSERT INTO t (v) VALUES (2)"));
    EXPECT_EQ(c->lastInsertId(), 2);
}

// A connection lost inside a transaction ends it, and says so by its code.
TEST(MySql, LostConnectionEndsTheTransactionAndIsAStorageFailure)
{
    test::FreshMySqlDatabase fresh;
    auto c = fresh.connect();
    // InnoDB makes the insert transactional, so ending the session discards the uncommitted row.
    c->execute(QStringLiteral("CREATE TABLE t (v INT) ENGINE=InnoDB"));
    c->begin();
    c->execute(QStringLiteral("INSERT INTO t (v) VALUES (1)"));
    EXPECT_TRUE(c->inTransaction());
    killFromOutside(*c, fresh);
    const int code = failureCode([&] { c->execute(QStringLiteral("INSERT INTO t (v) VALUES (2)")); });
    EXPECT_TRUE(c->isStorageFailure(code)) << code;
    c->reconnect();
    // After reconnect the connection no longer reports an open transaction.
    EXPECT_FALSE(c->inTransaction());
    ResultSet rs = c->query(QStringLiteral("SELECT COUNT(*) FROM t"));
    ASSERT_TRUE(rs.next());
    // A count of 0 shows the insert of 1 was rolled back with the lost session.
    EXPECT_EQ(rs.value(0).toInt(), 0);
}

// An INSERT issued after the loss is not replayed on the new session: the count stays 0 after
// reconnect.
TEST(MySql, ChangingStatementAfterLossFailsAndIsNotRunAgain)
{
    test::FreshMySqlDatabase fresh;
    auto c = fresh.connect();
    c->execute(QStringLiteral("CREATE TABLE t (v INT)"));
    killFromOutside(*c, fresh);
    const int code = failureCode(
        [&] { c->execute(QStringLiteral("INSERT INTO t (v) VALUES (:v)"), Params{{QStringLiteral("v"), Variant(1)}}); });
    EXPECT_TRUE(Error::isConnectionLostCode(code)) << code << ": " << c->lastError().what();
    c->reconnect();
    ResultSet rs = c->query(QStringLiteral("SELECT COUNT(*) FROM t"));
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.value(0).toInt(), 0);
}

// Without a chosen database, the table "here" is not found. After selectDatabase it is, and
// reconnect keeps the choice. An unknown name fails with code 1049.
TEST(MySql, DatabasesAreListedAndSelected)
{
    test::FreshMySqlDatabase fresh;
    fresh.connect()->execute(QStringLiteral("CREATE TABLE here (v INT)"));
    MariaDbConnection c;
    c.open(test::mysqlParams());
    EXPECT_TRUE(c.databaseNames().contains(fresh.name()));
    EXPECT_NE(failureCode([&] { c.query(QStringLiteral("SELECT * FROM here")); }), 0);
    c.selectDatabase(fresh.name());
    EXPECT_EQ(c.database(), fresh.name());
    c.query(QStringLiteral("SELECT * FROM here"));
    c.reconnect(); // keeps the chosen database
    c.query(QStringLiteral("SELECT * FROM here"));
    // The database does not exist, so selecting it raises MySQL's unknown-database code.
    EXPECT_EQ(failureCode([&] { c.selectDatabase(QStringLiteral("kt_no_such_database")); }), 1049);
}

// A refused login raises code 1045. The message includes the user name but never the password.
TEST(MySql, RefusedLoginNamesTheUserButNotThePassword)
{
    MySqlConnectParams p = test::mysqlParams();
    p.password = QStringLiteral("wrong-secret-xyz");
    MariaDbConnection c;
    try {
        c.open(p);
        FAIL() << "login accepted";
    } catch (const Error& e) {
        EXPECT_EQ(e.code(), 1045);
        EXPECT_TRUE(e.message().contains(p.user)) << e.what();
        EXPECT_FALSE(e.message().contains(p.password)) << e.what();
    }
    EXPECT_FALSE(c.isOpen());
    EXPECT_EQ(c.lastError().code(), 1045);
    // After the failed open, statements fail with 2006, the client's "server gone" code.
    EXPECT_EQ(failureCode([&] { c.execute(QStringLiteral("SELECT 1")); }), 2006);
}

// Nothing listens on port 1. The two-second connect timeout bounds the wait, and either client
// connect code is accepted.
TEST(MySql, UnreachableServerFailsWithAClientCode)
{
    MySqlConnectParams p = test::mysqlParams();
    p.host = QStringLiteral("127.0.0.1");
    p.port = 1; // nothing listens there
    p.connectTimeoutSeconds = 2;
    MariaDbConnection c;
    const int code = failureCode([&] { c.open(p); });
    EXPECT_TRUE(code == 2002 || code == 2003) << code << ": " << c.lastError().what();
}

// The client library is opened by the first connection. Without it a
// connection fails with the reason, as one to an absent server does, and
// the next try after it is back connects.
TEST(MySql, WithoutTheClientLibraryConnectingFailsWithTheReason)
{
    // no session of this test is open while the library's functions are gone
    const MySqlConnectParams p = test::mysqlParams();
    // one is not there at all, the other is a real library without the functions
    for (const char* soname : {"libkestro-missing.so.0", "libc.so.6"}) {
        // Each library name runs in its own trace.
        SCOPED_TRACE(soname);
        // Redirects the "mariadb" library to the given file name. Connections made after this call
        // use that name.
        LazyLibrary::setSonameForTests("mariadb", soname);
        MariaDbConnection c;
        const int code = failureCode([&] { c.open(p); });
        EXPECT_NE(code, 0);
        // The code must not count as connection lost, or a caller would retry at once.
        EXPECT_FALSE(Error::isConnectionLostCode(code)) << "a caller would try again at once";
        // The message starts with a fixed sentence followed by the library name that failed.
        EXPECT_TRUE(c.lastError().message().startsWith(QStringLiteral("MySQL needs the MariaDB client library: ")
                                                        + QString::fromLatin1(soname)))
            << c.lastError().what();
        EXPECT_FALSE(c.isOpen());
    }
    // An empty name restores the default. The open after it must succeed, showing that loading is
    // retried rather than remembered as failed.
    LazyLibrary::setSonameForTests("mariadb", {});
    MariaDbConnection c;
    c.open(p);
    ResultSet rs = c.query(QStringLiteral("SELECT 1 + 1"));
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.value(0).toInt64(), 2);
}

TEST(MySql, ConnectsOverTheUnixSocket)
{
    MySqlConnectParams p = test::mysqlParams();
    // With host "localhost", the MySQL client connects through the Unix socket rather than TCP.
    p.host = QStringLiteral("localhost");
    MariaDbConnection c;
    c.open(p);
    ResultSet rs = c.query(QStringLiteral("SELECT 1"));
    EXPECT_TRUE(rs.next());
}

TEST(MySql, CaFileDemandsAVerifiedServer)
{
    // The test server offers no TLS: with a CA file the connection must be
    // refused rather than silently made in the clear.
    QTemporaryDir dir;
    // An empty CA file is enough. The server offers no TLS, so the open must fail with the TLS
    // error code.
    const QString ca = dir.filePath(QStringLiteral("ca.pem"));
    QFile f(ca);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    MySqlConnectParams p = test::mysqlParams();
    p.sslCa = ca;
    MariaDbConnection c;
    EXPECT_EQ(failureCode([&] { c.open(p); }), 2026) << c.lastError().what(); // CR_SSL_CONNECTION_ERROR
    EXPECT_FALSE(c.isOpen());

    // The same server accepts a plain connection, showing the failure came from the CA setting
    // alone.
    MariaDbConnection plain;
    plain.open(test::mysqlParams());
    EXPECT_TRUE(plain.isOpen());
}

// One server column type: the SQL type, the literal inserted, the Variant expected back, and the
// base type name declaredType must report (without length or modifiers).
struct TypedColumn {
    const char* type;
    const char* literal;
    Variant expected;
    const char* declared;
};

TEST(MySql, ServerTypesReadTheSameWithAndWithoutParameters)
{
    // Several cases check how values are mapped. INT UNSIGNED 4294967295 exceeds int32, so it
    // comes back as int64. BIGINT UNSIGNED max exceeds int64, so it comes back as text, while
    // 9223372036854775807 still fits in int64. DECIMAL reads as a double, and DATE/TIME as text.
    // BIT(12) b'101000000001' gives 2048 + 512 + 1 = 2561. DECIMAL(30,20) must report plain
    // "DECIMAL".
    const TypedColumn cols[] = {
        {"TINYINT", "-128", Variant(-128), "TINYINT"},
        {"INT", "-2147483648", Variant(int(-2147483647 - 1)), "INT"},
        {"BIGINT", "2147483648", Variant(std::int64_t(2147483648LL)), "BIGINT"},
        {"BIGINT", "-999999999999999999", Variant(std::int64_t(-999999999999999999LL)), "BIGINT"},
        {"BIGINT", "9223372036854775807", Variant(std::int64_t(9223372036854775807LL)), "BIGINT"},
        {"BIGINT", "-9223372036854775808", Variant(std::int64_t(-9223372036854775807LL - 1)), "BIGINT"},
        {"BIGINT", "1234567890123456", Variant(std::int64_t(1234567890123456LL)), "BIGINT"},
        {"BIGINT", "-123456789012", Variant(std::int64_t(-123456789012LL)), "BIGINT"},
        {"DOUBLE", "-0.1", Variant(-0.1), "DOUBLE"},
        {"DOUBLE", "123456.789012345", Variant(123456.789012345), "DOUBLE"},
        {"DOUBLE", "0.12345678901234568", Variant(0.12345678901234568), "DOUBLE"},
        {"DOUBLE", "1e300", Variant(1e300), "DOUBLE"},
        {"DOUBLE", "-2.5e-7", Variant(-2.5e-7), "DOUBLE"},
        {"DECIMAL(30,20)", "1.23456789012345678901", Variant(1.23456789012345678901), "DECIMAL"},
        {"INT UNSIGNED", "4294967295", Variant(std::int64_t(4294967295LL)), "INT"},
        {"BIGINT UNSIGNED", "18446744073709551615", Variant(QStringLiteral("18446744073709551615")), "BIGINT"},
        {"BIGINT UNSIGNED", "9223372036854775807", Variant(std::int64_t(9223372036854775807LL)), "BIGINT"},
        {"DECIMAL(12,2)", "-1234567.89", Variant(-1234567.89), "DECIMAL"},
        {"FLOAT", "0.5", Variant(0.5), "FLOAT"},
        {"DATE", "'2024-02-29'", Variant(QStringLiteral("2024-02-29")), "DATE"},
        {"DATETIME", "'2024-02-29 23:59:58'", Variant(QStringLiteral("2024-02-29 23:59:58")), "DATETIME"},
        {"TIME", "'12:34:56'", Variant(QStringLiteral("12:34:56")), "TIME"},
        {"BIT(12)", "b'101000000001'", Variant(2561), "BIT"},
        {"YEAR", "2024", Variant(2024), "YEAR"},
        {"ENUM('a','b')", "'b'", Variant(QStringLiteral("b")), "ENUM"},
        {"VARCHAR(10)", "'ü'", Variant(QStringLiteral("ü")), "VARCHAR"},
        {"VARBINARY(10)", "X'00FF'", Variant(QByteArray("\x00\xff", 2)), "VARBINARY"},
        {"TEXT", "'long'", Variant(QStringLiteral("long")), "TEXT"},
    };
    test::FreshMySqlDatabase fresh;
    auto c = fresh.connect();
    for (const TypedColumn& col : cols) {
        SCOPED_TRACE(col.type);
        // Each type gets a freshly made table t.
        c->execute(QStringLiteral("DROP TABLE IF EXISTS t"));
        c->execute(QStringLiteral("CREATE TABLE t (id INT, v %1)").arg(QString::fromUtf8(col.type)));
        c->execute(QStringLiteral("INSERT INTO t VALUES (1, %1)").arg(QString::fromUtf8(col.literal)));
        ResultSet plain = c->query(QStringLiteral("SELECT v FROM t WHERE id = 1"));
        ResultSet bound = c->query(QStringLiteral("SELECT v FROM t WHERE id = :id"), Params{{QStringLiteral("id"), Variant(1)}});
        // The inlined and the bound read must each give the same type, value and declared type.
        for (ResultSet* rs : {&plain, &bound}) {
            ASSERT_TRUE(rs->next());
            const Variant v = rs->value(0);
            EXPECT_EQ(std::string(Variant::typeName(v.type())), Variant::typeName(col.expected.type()));
            // Variant equality is checked on top of the type-name check above.
            EXPECT_TRUE(v == col.expected) << v.toString().toStdString();
            EXPECT_EQ(rs->declaredType(0), QString::fromLatin1(col.declared));
            // the bulk readers' form of the same cell
            const RawCell raw = rs->raw(0);
            // The raw cell is compared only when it is an Integer or a Real.
            if (raw.kind == RawCell::Kind::Integer)
                EXPECT_TRUE(Variant(raw.integer) == col.expected) << raw.integer;
            if (raw.kind == RawCell::Kind::Real)
                EXPECT_TRUE(Variant(raw.real) == col.expected) << raw.real;
        }
    }
}

// A trailing semicolon is accepted both without parameters and with a bound one.
TEST(MySql, TrailingSemicolonIsAccepted)
{
    MariaDbConnection c;
    c.open(test::mysqlParams());
    ResultSet grants = c.query(QStringLiteral("SHOW GRANTS FOR CURRENT_USER;"));
    ASSERT_TRUE(grants.next());
    EXPECT_TRUE(grants.value(0).toString().startsWith(QStringLiteral("GRANT "))) << grants.value(0).toString().toStdString();
    ResultSet bound = c.query(QStringLiteral("SELECT :a;"), Params{{QStringLiteral("a"), Variant(7)}});
    ASSERT_TRUE(bound.next());
    EXPECT_EQ(bound.value(0).toInt(), 7);
}

// The procedure returns two result sets. query exposes only the first, and execute reports 0. The
// connection must still run the next statement.
TEST(MySql, ProcedureResultsAreReadAndTheConnectionStaysUsable)
{
    test::FreshMySqlDatabase fresh;
    auto c = fresh.connect();
    c->execute(QStringLiteral("CREATE PROCEDURE two() BEGIN SELECT 1 AS a; SELECT 2 AS b; END"));
    ResultSet rs = c->query(QStringLiteral("CALL two()"));
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.value(u"a").toInt(), 1);
    // The second SELECT's row does not appear in rs.
    EXPECT_FALSE(rs.next());
    EXPECT_EQ(c->execute(QStringLiteral("CALL two()")), 0);
    ResultSet after = c->query(QStringLiteral("SELECT 3"));
    ASSERT_TRUE(after.next());
    EXPECT_EQ(after.value(0).toInt(), 3);
}

} // namespace
} // namespace kestro::sql
