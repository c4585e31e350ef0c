/*
 * Unit tests for WildcardMask and the script path helpers, run without a script host. The mask
 * tests pin the matching rules: case is folded, non-ASCII included. "?" takes exactly one
 * character, "*" takes any run including none, and "*.*" also matches names without a dot. A mask
 * that a file name could not hold matches nothing, and a long name against many stars must still
 * end quickly. localPath turns backslashes into slashes and gives nullopt for drive, share and
 * empty paths, while scriptPathOf turns backslashes into slashes.
 */
#include "script/api/files/ScriptPath.h"
#include "script/api/files/WildcardMask.h"

#include <gtest/gtest.h>

using namespace kestro::api;

TEST(WildcardMask, MatchesAsUsersWriteMasks)
{
    struct Case {
        const char* mask;
        const char* name;
        bool match;
    } cases[] = {
        {"*.*", "README", true},       {"*.*", "a.b.c", true},      {"*", "", true},
        {"*.TXT", "notes.txt", true},  {"*.txt", "notes.txt.bak", false},
        {"a?c", "abc", true},          {"a?c", "ac", false},        {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "aXXbYY", false},    {"*ä*", "XÄY", true},        {"data??.csv", "data01.csv", true},
        {"data??.csv", "data1.csv", false},
        // a "*" in the name is no wildcard of the mask
        {"*b", "*ab", true},           {"x*", "*x", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(WildcardMask(QString::fromUtf8(c.mask)).matches(QString::fromUtf8(c.name)), c.match)
            << c.mask << " / " << c.name;
    }
}

TEST(WildcardMask, RefusesMasksNoFileNameCouldHold)
{
    for (const char* bad : {"", "a|b", "<x>", "a\"b", "sub/x", "sub\\x", "c:*"}) {
        WildcardMask m{QString::fromUtf8(bad)};
        EXPECT_FALSE(m.isValid()) << bad;
        EXPECT_FALSE(m.matches(QStringLiteral("a"))) << bad;
    }
}

// With no "b" in the name every placement of the stars fails; the test only passes if the matcher
// gives up without trying them all.
TEST(WildcardMask, ManyStarsStayFast)
{
    // A back-tracking matcher would take exponential time here.
    const QString name(5000, u'a');
    EXPECT_FALSE(WildcardMask(QStringLiteral("*a*a*a*a*a*a*a*a*a*a*b")).matches(name));
}

TEST(ScriptPath, MapsScriptPathsToThisSystem)
{
    EXPECT_EQ(localPath(QStringLiteral("dir\\sub\\f.txt")), QStringLiteral("dir/sub/f.txt"));
    // A colon after a leading slash is no drive, so the path passes through unchanged.
    EXPECT_EQ(localPath(QStringLiteral("/tmp/a:b")), QStringLiteral("/tmp/a:b"));
    EXPECT_EQ(localPath(QStringLiteral("C:\\data")), std::nullopt);
    EXPECT_EQ(localPath(QStringLiteral("d:")), std::nullopt);
    EXPECT_EQ(localPath(QStringLiteral("\\\\server\\share\\x")), std::nullopt);
    // An empty path has no local form and gives nullopt rather than an empty string.
    EXPECT_EQ(localPath(QString()), std::nullopt);
    EXPECT_EQ(scriptPathOf(QStringLiteral("a\\b")), QStringLiteral("a/b"));
}
