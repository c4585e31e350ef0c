// Statements written by a connection's own dialect run on that database:
// names and values that would end their quotes, LIKE wildcards typed as
// text, LIMIT and OFFSET, a table made with the dialect's key and options.

#include "DialectFixture.h"

namespace kestro::sql::testing {
namespace {

// Adds a helper that runs a query and collects column 0 of each row through text(), in row order.
class DialectTextTest : public DialectTest {
protected:
    QStringList column(const QString& sql)
    {
        QStringList out;
        ResultSet rs = db().query(sql);
        while (rs.next())
            out << rs.text(0);
        return out;
    }
};

// The table and field names contain both double quotes and backticks. The values contain quotes,
// backslashes, a comment sequence and LIKE wildcards. All must survive quoting and read back in
// insertion order.
TEST_P(DialectTextTest, NamesAndValuesThatHoldQuotesStayWhole)
{
    const Dialect& d = db().dialect();
    // The fixture parameter decides which dialect the connection uses.
    EXPECT_EQ(d.kind(), GetParam());
    const QString table = QStringLiteral("odd \"t` name");
    const QString field = QStringLiteral("f`\"ld");
    db().execute(QStringLiteral("CREATE TABLE ") + d.quoteIdentifier(table) + QStringLiteral(" (") +
                 d.autoIncrementKey() + QStringLiteral(", ") + d.quoteIdentifier(field) + QStringLiteral(" TEXT)") +
                 d.tableOptions());
    const QStringList values{QStringLiteral("it's"), QStringLiteral("back\\slash"), QStringLiteral("a \"quote\""),
                             QStringLiteral("\\'; DROP TABLE x; --"), QStringLiteral("50% off_now!")};
    for (const QString& v : values)
        db().execute(QStringLiteral("INSERT INTO ") + d.quoteIdentifier(table) + u'(' + d.quoteIdentifier(field) +
                     QStringLiteral(") VALUES (") + d.quotedString(v) + u')');
    // A qualified reference to the key column, used to order rows by insertion.
    const QString qualified = d.quoteQualified(table + u'.' + QStringLiteral("id"));
    EXPECT_EQ(column(QStringLiteral("SELECT ") + d.quoteIdentifier(field) + QStringLiteral(" FROM ") +
                     d.quoteIdentifier(table) + QStringLiteral(" ORDER BY ") + qualified),
              values);

    // A typed % or _ matches only itself.
    const QString col = d.quoteIdentifier(field);
    const QString from = QStringLiteral(" FROM ") + d.quoteIdentifier(table) + QStringLiteral(" WHERE ");
    // The first and last arguments act as wildcards around the middle text, while the middle
    // text's own % and _ must match literally. Only "50% off_now!" contains "% off_".
    EXPECT_EQ(column(QStringLiteral("SELECT ") + col + from + d.likeCondition(col, "%", "% off_", "%")),
              QStringList{QStringLiteral("50% off_now!")});
    // If _ were a wildcard, "_t's" would match "it's". With empty outer parts it must match
    // exactly, so nothing matches.
    EXPECT_TRUE(column(QStringLiteral("SELECT ") + col + from + d.likeCondition(col, "", "_t's", "")).isEmpty());
    // A trailing backslash in the typed text must not escape the % that follows, so "back\slash"
    // is found by prefix.
    EXPECT_EQ(column(QStringLiteral("SELECT ") + col + from + d.likeCondition(col, "", "back\\", "%")),
              QStringList{QStringLiteral("back\\slash")});

    // The second and third of the five.
    EXPECT_EQ(column(QStringLiteral("SELECT ") + col + QStringLiteral(" FROM ") + d.quoteIdentifier(table) +
                     QStringLiteral(" ORDER BY id") + d.limitOffset(2, 1)),
              values.mid(1, 2));
    // A limit of 0 yields no clause at all, even with an offset of 3.
    EXPECT_EQ(d.limitOffset(0, 3), QString());
}

// exactText wraps a column so that = tells 'Anna' apart from 'anna' and from 'Anna '. MySQL's
// usual collations would match all three.
TEST_P(DialectTextTest, ExactTextTellsCaseAndTrailingBlanksApart)
{
    const Dialect& d = db().dialect();
    db().execute(QStringLiteral("CREATE TABLE u (name VARCHAR(20))"));
    db().execute(QStringLiteral("INSERT INTO u VALUES ('Anna')"));
    EXPECT_EQ(column(QStringLiteral("SELECT name FROM u WHERE ") + d.exactText("name") + QStringLiteral("='Anna'")),
              QStringList{QStringLiteral("Anna")});
    EXPECT_TRUE(column(QStringLiteral("SELECT name FROM u WHERE ") + d.exactText("name") + QStringLiteral("='anna'"))
                    .isEmpty());
    EXPECT_TRUE(column(QStringLiteral("SELECT name FROM u WHERE ") + d.exactText("name") + QStringLiteral("='Anna '"))
                    .isEmpty());
}

// Runs on both databases, the same way as the shared dialect suite.
INSTANTIATE_TEST_SUITE_P(Both, DialectTextTest, ::testing::Values(Kind::SQLite, Kind::MySQL), kindName);

} // namespace
} // namespace kestro::sql::testing
