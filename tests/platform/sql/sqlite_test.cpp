// What only the SQLite connection does: opening files, one statement a call.

#include "platform/sql/SqliteConnection.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kestro::sql {
namespace {

TEST(Sqlite, OpenCreatesOnlyWhenAsked)
{
    // QTemporaryDir removes its directory when the test ends, so each test starts with no database
    // file.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("new.db"));
    SqliteConnection c;
    try {
        // ReadWrite alone must not create the file: the open throws, the connection stays closed
        // and no file appears.
        c.open(path, SqliteConnection::OpenMode::ReadWrite);
        FAIL() << "opened a missing file";
    } catch (const Error& e) {
        // Masking with 0xff keeps the primary SQLite result code out of an extended one, so the
        // check holds for any extended variant.
        EXPECT_EQ(e.code() & 0xff, 14); // SQLITE_CANTOPEN
        EXPECT_TRUE(e.message().contains(path)) << e.what();
    }
    EXPECT_FALSE(c.isOpen());
    EXPECT_FALSE(QFileInfo::exists(path));
    // Without a mode the open creates the file; the table made here is what the read-only open
    // below reads.
    c.open(path);
    EXPECT_TRUE(c.isOpen());
    EXPECT_EQ(c.kind(), Kind::SQLite);
    EXPECT_EQ(c.fileName(), path);
    c.execute(QStringLiteral("CREATE TABLE t (v TEXT)"));
    c.close();
    EXPECT_TRUE(QFileInfo::exists(path));

    c.open(path, SqliteConnection::OpenMode::ReadOnly);
    try {
        c.execute(QStringLiteral("INSERT INTO t VALUES ('x')"));
        FAIL() << "wrote through a read-only connection";
    } catch (const Error& e) {
        EXPECT_EQ(e.code() & 0xff, 8); // SQLITE_READONLY
    }
}

TEST(Sqlite, SecondStatementInOneCallIsRefusedBeforeAnythingRuns)
{
    QTemporaryDir dir;
    SqliteConnection c;
    c.open(dir.filePath(QStringLiteral("t.db")));
    c.execute(QStringLiteral("CREATE TABLE t (v INTEGER);"));
    // One statement followed by a trailing comment still counts as a single statement.
    c.execute(QStringLiteral("INSERT INTO t VALUES (1);  -- done\n"));
    // If either half of this call had run, the count below would not be 1 or the table would be
    // gone.
    EXPECT_THROW(c.execute(QStringLiteral("INSERT INTO t VALUES (2); DROP TABLE t")), Error);
    EXPECT_THROW(c.query(QStringLiteral("SELECT 1; SELECT 2")), Error);
    ResultSet rs = c.query(QStringLiteral("SELECT COUNT(*) FROM t"));
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.value(0).toInt(), 1);
    // Text holding only a comment runs nothing and reports zero changed rows.
    EXPECT_EQ(c.execute(QStringLiteral("  -- nothing to run\n")), 0);
}

TEST(Sqlite, ANulInTheTextIsRefusedRatherThanEndingTheStatement)
{
    QTemporaryDir dir;
    SqliteConnection c;
    c.open(dir.filePath(QStringLiteral("t.db")));
    c.execute(QStringLiteral("CREATE TABLE t (v INTEGER)"));
    c.execute(QStringLiteral("INSERT INTO t VALUES (1), (2)"));
    // Cut at the NUL, this would be a DELETE with no WHERE and would empty the table; the count of
    // 2 shows nothing ran.
    const QString cut = QStringLiteral("DELETE FROM t") + QChar(0) + QStringLiteral(" WHERE v = 1");
    EXPECT_THROW(c.execute(cut), Error);
    ResultSet rs = c.query(QStringLiteral("SELECT COUNT(*) FROM t"));
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.value(0).toInt(), 2);
}

TEST(Sqlite, StatementsOnAClosedConnectionFail)
{
    SqliteConnection c;
    // The connection was never opened, so the error is recorded with the layer's own code rather
    // than an SQLite one.
    EXPECT_THROW(c.execute(QStringLiteral("SELECT 1")), Error);
    EXPECT_EQ(c.lastError().code(), Error::LayerError);
    EXPECT_FALSE(c.lastInsertId().has_value());
}

TEST(Sqlite, ErrorWhileReadingRowsIsRaisedByNext)
{
    QTemporaryDir dir;
    SqliteConnection c;
    c.open(dir.filePath(QStringLiteral("t.db")));
    c.execute(QStringLiteral("CREATE TABLE t (v INTEGER)"));
    c.execute(QStringLiteral("INSERT INTO t VALUES (1), (2), (0)"));
    // abs of the smallest 64-bit integer has no positive result; ORDER BY rowid puts that row
    // third, after two rows that read fine.
    ResultSet rs = c.query(QStringLiteral("SELECT CASE WHEN v = 0 THEN abs(-9223372036854775807 - 1) ELSE v END FROM t ORDER BY rowid"));
    ASSERT_TRUE(rs.next());
    ASSERT_TRUE(rs.next());
    EXPECT_THROW(rs.next(), Error); // integer overflow in abs()
}

// A database grown to its page limit stands for a full disk: the error
// counts as a storage failure, a refused row does not.
TEST(Sqlite, FullDatabaseIsAStorageFailure)
{
    QTemporaryDir dir;
    SqliteConnection c;
    c.open(dir.filePath(QStringLiteral("t.db")));
    c.execute(QStringLiteral("CREATE TABLE t (v TEXT NOT NULL)"));
    try {
        c.execute(QStringLiteral("INSERT INTO t VALUES (NULL)"));
        FAIL() << "NULL stored in a NOT NULL column";
    } catch (const Error& e) {
        // A NOT NULL violation refuses a row and is not a storage failure.
        EXPECT_FALSE(c.isStorageFailure(e.code())) << e.what();
    }
    // Four pages fill after a few 500-character rows, so the loop of 100 must stop with
    // SQLITE_FULL.
    c.execute(QStringLiteral("PRAGMA max_page_count = 4"));
    try {
        for (int i = 0; i < 100; ++i)
            c.execute(QStringLiteral("INSERT INTO t VALUES (:v)"), Params{{QStringLiteral("v"), Variant(QString(500, u'x'))}});
        FAIL() << "no page limit";
    } catch (const Error& e) {
        EXPECT_EQ(e.code() & 0xff, 13) << e.what(); // SQLITE_FULL
        EXPECT_TRUE(c.isStorageFailure(e.code()));
    }
}

// The statement run last stays prepared for its next run: it takes the new
// values only, sees a table made anew, stays usable after its own failure
// and keeps no lock from another connection.
TEST(Sqlite, StatementRunAgainTakesNewValuesAndHoldsNoLock)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.db"));
    SqliteConnection c;
    c.open(path);
    c.execute(QStringLiteral("CREATE TABLE t (v INTEGER NOT NULL, w TEXT)"));
    const QString insert = QStringLiteral("INSERT INTO t (v, w) VALUES (?, :w)");
    // Each run binds ? by position with add and :w by name with set, using the same SQL text every
    // time.
    auto run = [&](Variant v, const QString& w) {
        Params p;
        p.add(std::move(v));
        p.set(QStringLiteral("w"), Variant(w));
        return c.execute(insert, p);
    };
    EXPECT_EQ(run(Variant(1), QStringLiteral("one")), 1);
    EXPECT_THROW(run(Variant::null(), QStringLiteral("none")), Error);
    EXPECT_EQ(run(Variant(2), QStringLiteral("two")), 1);
    // A value missing now is not taken from the run before.
    EXPECT_THROW(c.execute(insert, Params{{QStringLiteral("w"), Variant(QStringLiteral("x"))}}), Error);

    SqliteConnection other;
    other.open(path, SqliteConnection::OpenMode::ReadWrite);
    // With no busy timeout, a lock still held by c makes other's statements fail at once instead
    // of waiting.
    other.execute(QStringLiteral("PRAGMA busy_timeout = 0"));
    EXPECT_EQ(run(Variant(2), QStringLiteral("two")), 1);
    other.execute(QStringLiteral("DROP TABLE t"));
    // The new table has its columns swapped; the INSERT names its columns, so 3 must still land in
    // v and three in w.
    other.execute(QStringLiteral("CREATE TABLE t (w TEXT, v INTEGER NOT NULL)"));
    EXPECT_EQ(run(Variant(3), QStringLiteral("three")), 1);
    // A SELECT run through execute must not leave a read lock that blocks other's INSERT just
    // after.
    c.execute(QStringLiteral("SELECT * FROM t"));
    other.execute(QStringLiteral("INSERT INTO t (v) VALUES (4)"));
    // Only 3 and 4 remain, since earlier rows went with the dropped table; row 4 has no w.
    ResultSet rs = other.query(QStringLiteral("SELECT v, w FROM t ORDER BY v"));
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.value(0).toInt(), 3);
    EXPECT_EQ(rs.value(1).toString(), QStringLiteral("three"));
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.value(0).toInt(), 4);
    EXPECT_FALSE(rs.next());
}

} // namespace
} // namespace kestro::sql
