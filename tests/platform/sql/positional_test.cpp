/*
 * Checks that toPositional turns each :name placeholder in SQL code into ? and lists the names in
 * order, with an empty name for each bare ?. Text inside quotes, backticks and comments is left as
 * typed. A -- with no space after it is not taken as a comment.
 */
#include "platform/sql/Params.h"

#include <gtest/gtest.h>

using kestro::sql::toPositional;

namespace {

struct Case {
    const char16_t* sql;
    const char* rewritten;
    QStringList names;
};

class PositionalTest : public ::testing::TestWithParam<Case> {};

TEST_P(PositionalTest, RewritesOnlyPlaceholdersInCode)
{
    const Case& c = GetParam();
    const auto out = toPositional(QString::fromUtf16(c.sql));
    EXPECT_EQ(out.sql.toStdString(), std::string(c.rewritten));
    // Copying names into a QStringList makes the check cover order and repeats as well as the
    // values, so :v used twice must be listed twice.
    EXPECT_EQ(QStringList(out.names.begin(), out.names.end()), c.names);
}

INSTANTIATE_TEST_SUITE_P(Sql, PositionalTest, ::testing::Values(
    Case{u"SELECT * FROM t WHERE a = :a AND b = :b_2", "SELECT * FROM t WHERE a = ? AND b = ?", {"a", "b_2"}},
    Case{u"UPDATE t SET x = :v WHERE y = :v", "UPDATE t SET x = ? WHERE y = ?", {"v", "v"}},
    Case{u"SELECT ':a', \":b\", `:c` FROM t WHERE d=:d", "SELECT ':a', \":b\", `:c` FROM t WHERE d=?", {"d"}},
    Case{u"SELECT 'it''s :x', 'a\\' :y' , :z", "SELECT 'it''s :x', 'a\\' :y' , ?", {"z"}},
    Case{u"SELECT `a``:b` , :c", "SELECT `a``:b` , ?", {"c"}},
    Case{u"SELECT 1 -- :a\n, :b # :c\n, /* :d */ :e", "SELECT 1 -- :a\n, ? # :c\n, /* :d */ ?", {"b", "e"}},
    Case{u"SELECT 5--:a", "SELECT 5--?", {"a"}},
    Case{u"SELECT ?, :a, ?", "SELECT ?, ?, ?", {"", "a", ""}},
    Case{u"SET @x := 1, @y = '10:30:00'", "SET @x := 1, @y = '10:30:00'", {}},
    Case{u"SELECT :имя, 'Ünï'", "SELECT ?, 'Ünï'", {"имя"}},
    Case{u"SELECT 'unterminated :a", "SELECT 'unterminated :a", {}}));

} // namespace
