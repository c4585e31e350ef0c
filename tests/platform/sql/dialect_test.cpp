// Behaviour both databases share, one table of cases run on each.

#include "DialectFixture.h"
#include "FailureCode.h"

#include <limits>

namespace kestro::sql::testing {
namespace {

using T = Variant::Type;

// Same type and the very same value (no numeric or text coercion).
void expectSame(const Variant& got, const Variant& want, const std::string& what)
{
    // SCOPED_TRACE adds the case label to every failure below, so a failing row of the roundTrips
    // table names itself.
    SCOPED_TRACE(what);
    // ASSERT returns from the helper on a mismatch, so a wrong type stops the check before any raw
    // accessor is read. Comparing typeName strings makes the failure print readable type names
    // rather than enum numbers.
    ASSERT_EQ(Variant::typeName(got.type()), std::string(Variant::typeName(want.type())));
    // Int32 and Int64 both compare through rawInt. The typeName check above is therefore the only
    // thing that tells an int 42 from an int64 42.
    switch (want.type()) {
    case T::Int32:
    case T::Int64:
        EXPECT_EQ(got.rawInt(), want.rawInt());
        break;
    case T::Double:
        // Exact equality rather than EXPECT_DOUBLE_EQ: a double that lost its last digit on the
        // way through the database must fail.
        EXPECT_EQ(got.rawDouble(), want.rawDouble());
        break;
    case T::String:
        EXPECT_EQ(got.rawString(), want.rawString());
        break;
    case T::Bytes:
        EXPECT_EQ(got.rawBytes(), want.rawBytes());
        break;
    // Null and any other type carry no payload compared here, so the matching type name is the
    // whole check for them.
    default:
        break;
    }
}

// Picks the column of vals a case is stored in. Each enumerator's value indexes the names array in
// columnName, so the two orders must stay aligned.
enum Col { Integer, BigInt, Real, Text, Blob };

// One round-trip case: a label for traces, the column that receives the value, and the value that
// must come back unchanged.
struct RoundTrip {
    const char* name;
    Col column;
    Variant value;
};

// Builds a blob of 3 * 1024 * 1024 + 7 = 3145735 bytes. Each byte is derived from its index, so a
// truncated, shifted or reordered read compares unequal. The length is odd, so it is not a
// multiple of any power of two above 1.
QByteArray picture()
{
    // The array starts zero-filled, and the loop below overwrites every byte.
    QByteArray b(3 * 1024 * 1024 + 7, '\0');
    for (qsizetype i = 0; i < b.size(); ++i)
        b[i] = char((i * 7919) >> 3);
    return b;
}

// Function-local static: the table is built once on first use, including the 3 MiB picture, and
// then shared by both database instantiations of the test.
const std::vector<RoundTrip>& roundTrips()
{
    // Covers each column at its edges. The int32 bounds go in the Integer column. The int64 bounds
    // and 2^31, one past int32 max, go in BigInt. Also included: the largest double and the
    // negative smallest normal double, text with quotes, NUL, line breaks and non-ASCII
    // characters, blobs with NUL and empty blobs, and null in three different columns.
    static const std::vector<RoundTrip> cases = {
        {"int", Integer, Variant(42)},
        {"negative int", Integer, Variant(-7)},
        {"int32 max", Integer, Variant(std::numeric_limits<int>::max())},
        {"int32 min", Integer, Variant(std::numeric_limits<int>::min())},
        {"int64 max", BigInt, Variant(std::numeric_limits<std::int64_t>::max())},
        {"int64 min", BigInt, Variant(std::numeric_limits<std::int64_t>::min())},
        {"just over int32", BigInt, Variant(std::int64_t(1) << 31)},
        {"double", Real, Variant(0.1)},
        {"pi", Real, Variant(3.141592653589793)},
        {"huge double", Real, Variant(1.7976931348623157e308)},
        {"tiny double", Real, Variant(-2.2250738585072014e-308)},
        {"quotes and backslashes", Text, Variant(QStringLiteral("O'Neil \\ \"q\" \\' '' %_ ;--"))},
        {"unicode", Text, Variant(QString::fromUtf8("Grüße, Привет, 日本, 😀 \u00a0end"))},
        {"empty text", Text, Variant(QStringLiteral(""))},
        {"text with NUL", Text, Variant(QString::fromUtf16(u"a\0b", 3))},
        {"line breaks", Text, Variant(QStringLiteral("one\r\ntwo\rthree\n"))},
        {"blob with NUL", Blob, Variant(QByteArray("\x00\x01\xff\x00'\\\"", 7))},
        {"empty blob", Blob, Variant(QByteArray(""))},
        {"picture-sized blob", Blob, Variant(picture())},
        {"null text", Text, Variant::null()},
        {"null int", Integer, Variant::null()},
        {"null blob", Blob, Variant::null()},
    };
    // The static lives for the whole program, so the returned reference stays valid across calls.
    return cases;
}

// Precondition: c is one of the five Col enumerators. For example, Integer maps to "i" and Blob
// maps to "x".
const char* columnName(Col c)
{
    static const char* names[] = {"i", "b", "r", "t", "x"};
    return names[c];
}

// For each case, the value is inserted through a named parameter and read back twice. One read
// inlines the id into the SQL; the other binds it. Both reads must return the identical type and
// value.
TEST_P(DialectTest, ValuesRoundTripThroughParametersAndBothReadPaths)
{
    // types() supplies each database's spelling of the column types, so one CREATE statement
    // serves both.
    const Types ty = types();
    // The id column uses ty.id. lastInsertId below reads back the key it generates for each
    // inserted row.
    db().execute(QStringLiteral("CREATE TABLE vals (id %1, i %2, b %3, r %4, t %5, x %6)")
                     .arg(ty.id, ty.integer, ty.bigint, ty.real, ty.text, ty.blob));
    for (const RoundTrip& c : roundTrips()) {
        const QString col = QString::fromLatin1(columnName(c.column));
        // Only the case's own column is named, so every case gets a fresh row and the other
        // columns stay unset.
        db().execute(QStringLiteral("INSERT INTO vals (%1) VALUES (:v)").arg(col), Params{{QStringLiteral("v"), c.value}});
        // lastInsertId returns an optional. value() throws if no id is known, which fails the test
        // instead of querying with a bogus id.
        const std::int64_t id = db().lastInsertId().value();
        // Without parameters (MySQL: text protocol) and with them (MySQL: prepared statement).
        ResultSet plain = db().query(QStringLiteral("SELECT %1 FROM vals WHERE id = %2").arg(col).arg(id));
        // ASSERT ends the test on a missing row, because every read after it assumes a current
        // row.
        ASSERT_TRUE(plain.next()) << c.name;
        expectSame(plain.value(0), c.value, std::string(c.name) + " (plain)");
        // isNull must agree with the value's nullness independently of value(), including the
        // three null cases.
        EXPECT_EQ(plain.isNull(0), c.value.isNull()) << c.name;
        // The id is bound as an int64 Variant. The parameter only filters the rows, so the
        // selected cell still comes from the stored column.
        ResultSet bound = db().query(QStringLiteral("SELECT %1 FROM vals WHERE id = :id").arg(col),
                                     Params{{QStringLiteral("id"), Variant(id)}});
        ASSERT_TRUE(bound.next()) << c.name;
        expectSame(bound.value(0), c.value, std::string(c.name) + " (bound)");
        // Ids are unique, so exactly one row matches.
        EXPECT_FALSE(bound.next());
    }
}

// Literals with no table behind them. 5000000000 exceeds the int32 max of 2147483647, so it must
// come back as Int64 while 1 stays Int32.
TEST_P(DialectTest, LiteralSelectsGiveTypedValues)
{
    ResultSet rs = db().query(QStringLiteral("SELECT 1, 5000000000, 2.5, 'x', NULL"));
    ASSERT_TRUE(rs.next());
    expectSame(rs.value(0), Variant(1), "int");
    expectSame(rs.value(1), Variant(std::int64_t(5000000000)), "int64");
    expectSame(rs.value(2), Variant(2.5), "real");
    expectSame(rs.value(3), Variant(QStringLiteral("x")), "text");
    expectSame(rs.value(4), Variant::null(), "null");
    EXPECT_TRUE(rs.isNull(4));
    EXPECT_FALSE(rs.isNull(0));
}

// Checks that text(), integer() and raw() agree with value() on one row, read once through inlined
// SQL and once with a bound parameter.
TEST_P(DialectTest, TypedGettersAgreeWithValue)
{
    // Both read paths on MySQL: the text protocol and a prepared statement.
    const QString sql = QStringLiteral("SELECT 7, -5000000000, 2.5, 'x', '', 'caf\u00e9 \u20ac', NULL, 12 + :z");
    // First pass uses empty Params; the second binds z to 0. Both passes must produce the same
    // eight columns.
    for (const Params& params : {Params{}, Params{{QStringLiteral("z"), Variant(0)}}}) {
        // For the empty pass, ":z" is replaced by the literal 0. The two SQL texts then differ
        // only in where the 0 comes from, and both give 12 in column 7.
        ResultSet rs = params.isEmpty() ? db().query(QString(sql).replace(QStringLiteral(":z"), QStringLiteral("0")))
                                        : db().query(sql, params);
        ASSERT_TRUE(rs.next());
        // Per column: whether integer() accepts the cell, and the number it yields. 2.5, the three
        // texts and NULL are refused.
        const struct {
            bool isInteger;
            std::int64_t integer;
        } expected[] = {{true, 7}, {true, -5000000000}, {false, 0}, {false, 0},
                        {false, 0}, {false, 0},           {false, 0}, {true, 12}};
        ASSERT_EQ(rs.columnCount(), int(std::size(expected)));
        for (int i = 0; i < rs.columnCount(); ++i) {
            // text() must equal value().toString() for every column, including the empty text and
            // the NULL in column 6.
            EXPECT_EQ(rs.text(i), rs.value(i).toString()) << "column " << i;
            // 99 is a sentinel. When integer() returns false it must leave out untouched, which
            // the next line checks.
            std::int64_t out = 99;
            EXPECT_EQ(rs.integer(i, out), expected[i].isInteger) << "column " << i;
            EXPECT_EQ(out, expected[i].isInteger ? expected[i].integer : 99) << "column " << i;
        }
        // The raw cell is the value unconverted: the same number, or the
        // UTF-8 of the same text.
        using Kind = RawCell::Kind;
        // The NULL column is Kind::Null. 12 + :z must stay Integer on both the inlined and the
        // bound path.
        const Kind kinds[] = {Kind::Integer, Kind::Integer, Kind::Real, Kind::Text,
                              Kind::Text,    Kind::Text,    Kind::Null, Kind::Integer};
        for (int i = 0; i < rs.columnCount(); ++i) {
            const RawCell raw = rs.raw(i);
            const Variant v = rs.value(i);
            ASSERT_EQ(raw.kind, kinds[i]) << "column " << i;
            // Only the number and text kinds carry a payload to compare. The Null cell is checked
            // by its kind alone.
            if (raw.kind == Kind::Integer)
                EXPECT_EQ(raw.integer, v.toInt64()) << "column " << i;
            else if (raw.kind == Kind::Real)
                EXPECT_EQ(raw.real, v.toDouble()) << "column " << i;
            else if (raw.kind == Kind::Text)
                EXPECT_EQ(QString::fromUtf8(raw.utf8, raw.bytes), v.toString()) << "column " << i;
        }
        // Column 5 holds the two-byte é and the three-byte €, so text() must decode UTF-8 exactly.
        EXPECT_EQ(rs.text(5), QStringLiteral("caf\u00e9 \u20ac"));
        // There are 8 columns, so index 8 is one past the end and must throw rather than read.
        EXPECT_THROW(rs.text(8), Error);
        EXPECT_THROW(rs.raw(8), Error);
        std::int64_t out = 0;
        // A negative index also throws, even though integer() reports failure through its return
        // value.
        EXPECT_THROW(rs.integer(-1, out), Error);
        // The result has a single row. Once next() returns false there is no current row, so
        // text(0) throws.
        EXPECT_FALSE(rs.next());
        EXPECT_THROW(rs.text(0), Error);
    }
}

// Shows three binding rules. A name given with its colon (":a") binds like one without. :B binds
// to "b", so the test expects names to match regardless of case. Placeholders inside string
// literals and comments are left alone.
TEST_P(DialectTest, NamedParametersBindByNameAndSkipLiteralsAndComments)
{
    ResultSet rs = db().query(
        QStringLiteral("SELECT ':a' AS lit, :a AS p, :a + :B AS twice /* :c */, 'it''s :b' AS esc -- :d\n"),
        Params{{QStringLiteral(":a"), Variant(2)}, {QStringLiteral("b"), Variant(40)}});
    ASSERT_TRUE(rs.next());
    // The literal ':a' comes back as the two characters, proving quoted text was not treated as a
    // placeholder.
    expectSame(rs.value(QStringLiteral("lit")), Variant(QStringLiteral(":a")), "literal kept");
    EXPECT_EQ(rs.value(QStringLiteral("p")).toInt(), 2);
    // 2 + 40 = 42 holds only if :B took the value given under "b".
    EXPECT_EQ(rs.value(QStringLiteral("twice")).toInt(), 42);
    // The doubled '' is an escaped quote. The :b after it is still inside the string, so it stays
    // text.
    expectSame(rs.value(QStringLiteral("esc")), Variant(QStringLiteral("it's :b")), "escaped quote");
}

// ? placeholders take values in the order add() was called. add() returns the Params, which allows
// the chaining below.
TEST_P(DialectTest, PositionalParametersBindInOrder)
{
    Params p;
    p.add(Variant(QStringLiteral("first"))).add(Variant(2));
    ResultSet rs = db().query(QStringLiteral("SELECT ?, ?"), p);
    ASSERT_TRUE(rs.next());
    expectSame(rs.value(0), Variant(QStringLiteral("first")), "first");
    EXPECT_EQ(rs.value(1).toInt(), 2);
}

// A placeholder with no value raises an error instead of binding null. The extra unused name
// "other" does not satisfy it.
TEST_P(DialectTest, MissingParameterIsAnErrorNotNull)
{
    db().execute(QStringLiteral("CREATE TABLE t (v %1)").arg(types().text));
    try {
        db().execute(QStringLiteral("INSERT INTO t (v) VALUES (:v)"), Params{{QStringLiteral("other"), Variant(1)}});
        FAIL() << "no error";
    } catch (const Error& e) {
        // The code is Error::LayerError rather than a native database code.
        EXPECT_EQ(e.code(), Error::LayerError);
        // The message names the missing placeholder, colon included.
        EXPECT_TRUE(e.message().contains(QStringLiteral(":v"))) << e.what();
    }
    // A count of 0 shows that no row with a null v was written.
    ResultSet rs = db().query(QStringLiteral("SELECT COUNT(*) FROM t"));
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.value(0).toInt(), 0);
}

// execute returns the affected-row count. changes() repeats it for the last statement, and
// lastInsertId keeps the last generated key.
TEST_P(DialectTest, LastInsertIdAndChanges)
{
    db().execute(QStringLiteral("CREATE TABLE t (id %1, v %2)").arg(types().id, types().integer));
    // Right after the CREATE, no rows have been affected yet.
    EXPECT_EQ(db().changes(), 0);
    EXPECT_EQ(db().execute(QStringLiteral("INSERT INTO t (v) VALUES (1)")), 1);
    EXPECT_EQ(db().lastInsertId(), 1);
    EXPECT_EQ(db().execute(QStringLiteral("INSERT INTO t (v) VALUES (:v)"), Params{{QStringLiteral("v"), Variant(1)}}), 1);
    EXPECT_EQ(db().lastInsertId(), 2);
    // Rows matched count, even when the new value equals the old one.
    EXPECT_EQ(db().execute(QStringLiteral("UPDATE t SET v = 1")), 2);
    EXPECT_EQ(db().changes(), 2);
    EXPECT_EQ(db().execute(QStringLiteral("UPDATE t SET v = 5 WHERE id = :id"), Params{{QStringLiteral("id"), Variant(2)}}), 1);
    // Statements that change nothing report 0, not the previous count.
    EXPECT_EQ(db().execute(QStringLiteral("SELECT * FROM t")), 0);
    EXPECT_EQ(db().execute(QStringLiteral("DELETE FROM t WHERE id = 99")), 0);
    EXPECT_EQ(db().execute(QStringLiteral("CREATE TABLE u (a %1)").arg(types().integer)), 0);
    EXPECT_EQ(db().execute(QStringLiteral("DELETE FROM t")), 2);
    // The DELETE generates no key, so lastInsertId still reports 2 from the second insert.
    EXPECT_EQ(db().lastInsertId(), 2);
}

// One failure per case, with the native code and a message fragment expected from each database.
struct ErrorCase {
    const char* name;
    const char* sql;
    int sqliteCode;
    const char* sqliteText;
    int mysqlCode;
    const char* mysqlText;
};

// Each case runs four ways: through execute or query, each with and without an unused parameter.
// All four must raise the native code and leave lastError equal to the thrown error.
TEST_P(DialectTest, FailuresRaiseNativeCodeAndText)
{
    // v is UNIQUE and gets 1 on the next line, so the "unique" case's insert of 1 is refused.
    db().execute(QStringLiteral("CREATE TABLE t (id %1, v %2 UNIQUE)").arg(types().id, QStringLiteral("INT")));
    db().execute(QStringLiteral("INSERT INTO t (v) VALUES (1)"));
    // Only a fragment of each message is matched with contains, because the full native texts
    // carry more than the fragment.
    const ErrorCase cases[] = {
        {"syntax", "SELEKT 1", 1, "near \"SELEKT\": syntax error", 1064, "You have an error in your SQL syntax"},
        {"no table", "SELECT * FROM nope", 1, "no such table: nope", 1146, "nope' doesn't exist"},
        {"no column", "SELECT nope FROM t", 1, "no such column: nope", 1054, "Unknown column 'nope'"},
        {"unique", "INSERT INTO t (v) VALUES (1)", 2067, "UNIQUE constraint failed: t.v", 1062, "Duplicate entry '1'"},
    };
    for (const ErrorCase& c : cases) {
        for (bool withParams : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (withParams ? " with parameters" : ""));
            Params p;
            // An extra unused name is not an error. The statement still reaches the database and
            // fails with the database's own code.
            if (withParams)
                p.set(QStringLiteral("unused"), Variant(1));
            const int code = isMySql() ? c.mysqlCode : c.sqliteCode;
            const QString text = QString::fromUtf8(isMySql() ? c.mysqlText : c.sqliteText);
            for (bool asQuery : {false, true}) {
                try {
                    if (asQuery)
                        db().query(QString::fromUtf8(c.sql), p);
                    else
                        db().execute(QString::fromUtf8(c.sql), p);
                    // Runs only if nothing was thrown. ADD_FAILURE, unlike FAIL, lets the
                    // remaining cases run.
                    ADD_FAILURE() << "no error";
                } catch (const Error& e) {
                    EXPECT_EQ(e.code(), code);
                    EXPECT_TRUE(e.message().contains(text)) << e.what();
                    // After a failure, lastError mirrors the exception's code and message.
                    EXPECT_EQ(db().lastError().code(), code);
                    EXPECT_EQ(db().lastError().message(), e.message());
                }
            }
        }
    }
    // A successful statement clears lastError to code 0 with an empty message.
    db().query(QStringLiteral("SELECT 1"));
    EXPECT_EQ(db().lastError().code(), 0);
    EXPECT_TRUE(db().lastError().message().isEmpty());
}

// While a TraceScope is alive, its hook sees each statement's SQL exactly as passed in, failed
// ones included.
TEST_P(DialectTest, TraceHookSeesEveryStatementAsWritten)
{
    QStringList seen;
    const Connection* from = nullptr;
    {
        // The hook captures by reference, so seen and from must outlive the scope, which they do
        // here.
        TraceScope trace([&](const Connection& c, const QString& sql) {
            from = &c;
            seen << sql;
        });
        db().execute(QStringLiteral("CREATE TABLE t (v %1)").arg(types().integer));
        db().execute(QStringLiteral("INSERT INTO t (v) VALUES (:v)"), Params{{QStringLiteral("v"), Variant(1)}});
        // The failing SELECT is still recorded, as the expected list below shows.
        EXPECT_THROW(db().query(QStringLiteral("SELECT bad FROM t")), Error);
        db().query(QStringLiteral("SELECT v FROM t"));
    }
    // The scope has ended, so this statement must not reach the hook and is absent from the
    // expected list.
    db().query(QStringLiteral("SELECT 2"));
    // The INSERT appears with ":v" as written, not with 1 substituted.
    EXPECT_EQ(seen, QStringList({QStringLiteral("CREATE TABLE t (v %1)").arg(types().integer),
                                 QStringLiteral("INSERT INTO t (v) VALUES (:v)"), QStringLiteral("SELECT bad FROM t"),
                                 QStringLiteral("SELECT v FROM t")}));
    // The hook is given the very connection that ran the statement.
    EXPECT_EQ(from, &db());
}

// Column lookup by name ignores case ("NAME", "name", "photo"). A missing name gives -1 from
// columnIndex but throws from value.
TEST_P(DialectTest, ColumnsByNameAndDeclaredType)
{
    db().execute(QStringLiteral("CREATE TABLE t (Id %1, Name %2, Photo %3)").arg(types().id, types().text, types().blob));
    db().execute(QStringLiteral("INSERT INTO t (Name) VALUES ('Ann')"));
    ResultSet rs = db().query(QStringLiteral("SELECT Id, Name, Photo FROM t"));
    ASSERT_EQ(rs.columnCount(), 3);
    EXPECT_EQ(rs.columnName(1), QStringLiteral("Name"));
    EXPECT_EQ(rs.columnIndex(u"NAME"), 1);
    EXPECT_EQ(rs.columnIndex(u"missing"), -1);
    // declaredType reports the type written in the CREATE, so the id column differs between the
    // two databases.
    EXPECT_EQ(rs.declaredType(0), isMySql() ? QStringLiteral("INT") : QStringLiteral("INTEGER"));
    EXPECT_EQ(rs.declaredType(1), isMySql() ? QStringLiteral("TEXT") : QStringLiteral("TEXT"));
    EXPECT_EQ(rs.declaredType(2), QStringLiteral("BLOB"));
    // Before the first next() there is no current row.
    EXPECT_THROW(rs.value(0), Error) << "no current row yet";
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.value(u"name").toString(), QStringLiteral("Ann"));
    EXPECT_TRUE(rs.value(u"photo").isNull());
    EXPECT_THROW(rs.value(u"missing"), Error);
    // Index 3 is past the three columns.
    EXPECT_THROW(rs.value(3), Error);
    EXPECT_FALSE(rs.next());
    // next() keeps returning false once the end is reached.
    EXPECT_FALSE(rs.next());
}

TEST_P(DialectTest, ManyRowsReadInOrderWhileTheConnectionRunsOtherStatements)
{
    db().execute(QStringLiteral("CREATE TABLE t (id %1, v %2)").arg(types().id, types().integer));
    // The 500 inserts run inside one transaction, which is committed before reading.
    Transaction tx(db());
    for (int i = 0; i < 500; ++i)
        db().execute(QStringLiteral("INSERT INTO t (v) VALUES (:v)"), Params{{QStringLiteral("v"), Variant(i)}});
    tx.commit();
    ResultSet rs = db().query(QStringLiteral("SELECT v FROM t ORDER BY id"));
    int expected = 0;
    while (rs.next()) {
        ASSERT_EQ(rs.value(0).toInt(), expected++);
        // expected reaches 10 after the row holding 9. A second query then runs while rs is still
        // open.
        if (expected == 10) // a lookup in the middle of reading
            db().query(QStringLiteral("SELECT COUNT(*) FROM t"));
    }
    // All 500 values arrived, in order 0 through 499.
    EXPECT_EQ(expected, 500);
}

// Three paths are checked. A Transaction destroyed without commit drops 1. begin/commit keeps 2.
// begin/rollback drops 3.
TEST_P(DialectTest, TransactionRollsBackUnlessCommitted)
{
    db().execute(QStringLiteral("CREATE TABLE t (v %1)").arg(types().integer));
    {
        Transaction tx(db());
        db().execute(QStringLiteral("INSERT INTO t (v) VALUES (1)"));
    }
    db().begin();
    db().execute(QStringLiteral("INSERT INTO t (v) VALUES (2)"));
    db().commit();
    db().begin();
    db().execute(QStringLiteral("INSERT INTO t (v) VALUES (3)"));
    db().rollback();
    // second() opens another connection, so the read shows only what was committed.
    auto other = second();
    ResultSet rs = other->query(QStringLiteral("SELECT v FROM t"));
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.value(0).toInt(), 2);
    EXPECT_FALSE(rs.next());
}

// A row the database refuses leaves the transaction and the rows before it
// alone; a lock another connection holds is a storage failure, which stops
// a long import instead of waiting on every row.
TEST_P(DialectTest, RefusedRowKeepsTheTransactionAndALockIsAStorageFailure)
{
    db().execute(QStringLiteral("CREATE TABLE t (v %1 UNIQUE)").arg(types().integer));
    EXPECT_FALSE(db().inTransaction());
    db().begin();
    EXPECT_TRUE(db().inTransaction());
    db().execute(QStringLiteral("INSERT INTO t (v) VALUES (1)"));
    // failureCode turns the duplicate insert's exception into its code.
    const int refused = failureCode([&] { db().execute(QStringLiteral("INSERT INTO t (v) VALUES (1)")); });
    EXPECT_NE(refused, 0);
    // A refused row is not a storage failure.
    EXPECT_FALSE(db().isStorageFailure(refused)) << refused;
    // The failed statement leaves the transaction open, so the next insert and commit still apply.
    EXPECT_TRUE(db().inTransaction());
    db().execute(QStringLiteral("INSERT INTO t (v) VALUES (2)"));
    db().commit();
    EXPECT_FALSE(db().inTransaction());

    // other holds the lock from an uncommitted insert of 3 on the same table.
    auto other = second();
    other->begin();
    other->execute(QStringLiteral("INSERT INTO t (v) VALUES (3)"));
    // Shortens the wait for that lock: one second for MySQL's lock wait, zero for SQLite's busy
    // timeout.
    db().execute(isMySql() ? QStringLiteral("SET SESSION innodb_lock_wait_timeout = 1")
                           : QStringLiteral("PRAGMA busy_timeout = 0"));
    const int locked = failureCode([&] { db().execute(QStringLiteral("INSERT INTO t (v) VALUES (3)")); });
    EXPECT_TRUE(db().isStorageFailure(locked)) << locked << ": " << db().lastError().what();
    // Rolling back discards other's 3. The conflicting insert from db failed, so only 1 and 2
    // remain.
    other->rollback();
    ResultSet rs = other->query(QStringLiteral("SELECT v FROM t ORDER BY v"));
    QList<int> values;
    while (rs.next())
        values << rs.value(0).toInt();
    EXPECT_EQ(values, (QList<int>{1, 2}));
}

// Rows of a result taken before close stay readable, while any new query on the closed connection
// throws.
TEST_P(DialectTest, ResultSetStaysReadableAfterItsConnectionCloses)
{
    ResultSet rs = db().query(QStringLiteral("SELECT 'kept'"));
    db().close();
    EXPECT_FALSE(db().isOpen());
    ASSERT_TRUE(rs.next());
    EXPECT_EQ(rs.value(0).toString(), QStringLiteral("kept"));
    EXPECT_THROW(db().query(QStringLiteral("SELECT 1")), Error);
}

// Binds the less common Variant kinds. A scaled currency comes back as a double, true comes back
// as 1, a date-time comes back as formatted text, and an empty Variant comes back as null. An
// array Variant cannot be bound and throws.
TEST_P(DialectTest, ParametersOfEveryVariantKind)
{
    Params p;
    p.set(QStringLiteral("cur"), Variant::currencyFromScaled(-123456)); // -12.3456
    p.set(QStringLiteral("flag"), Variant(true));
    p.set(QStringLiteral("when"), Variant::dateTime(45000.5)); // 2023-03-15 12:00
    p.set(QStringLiteral("empty"), Variant());
    ResultSet rs = db().query(QStringLiteral("SELECT :cur, :flag, :when, :empty"), p);
    ASSERT_TRUE(rs.next());
    // EXPECT_DOUBLE_EQ allows the few-ulp difference a scaled-to-double conversion can give.
    EXPECT_DOUBLE_EQ(rs.value(0).toDouble(), -12.3456);
    EXPECT_EQ(rs.value(1).toInt(), 1);
    // The date-time is returned as text, with milliseconds.
    EXPECT_EQ(rs.value(2).toString(), QStringLiteral("2023-03-15 12:00:00.000"));
    EXPECT_TRUE(rs.isNull(3));
    Params bad;
    bad.set(QStringLiteral("a"), Variant(VariantArray{Variant(1)}));
    EXPECT_THROW(db().query(QStringLiteral("SELECT :a"), bad), Error);
}

// Moving a ResultSet leaves the source with no columns, no rows and empty names. Moving back
// restores everything, including the current row.
TEST_P(DialectTest, MovedResultSetLeavesAnEmptyOneBehind)
{
    ResultSet a = db().query(QStringLiteral("SELECT 1 AS one"));
    ResultSet b = std::move(a);
    EXPECT_EQ(a.columnCount(), 0);
    EXPECT_FALSE(a.next());
    EXPECT_TRUE(a.columnName(0).isEmpty());
    ASSERT_TRUE(b.next());
    EXPECT_EQ(b.value(u"one").toInt(), 1);
    a = std::move(b);
    // b had already been advanced, so the row position moves with it and value(0) works without
    // another next().
    EXPECT_EQ(a.value(0).toInt(), 1);
}

// Each TEST_P runs twice, once per Kind, and kindName labels the two instances.
INSTANTIATE_TEST_SUITE_P(Both, DialectTest, ::testing::Values(Kind::SQLite, Kind::MySQL), kindName);

} // namespace
} // namespace kestro::sql::testing
