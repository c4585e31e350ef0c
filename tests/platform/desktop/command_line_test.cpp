/*
 * Checks that splitCommandLine breaks a string into arguments by the Windows rules: blanks
 * separate, quotes group and vanish, and shell characters stay literal.
 */
#include "platform/desktop/CommandLine.h"

#include <gtest/gtest.h>

using namespace kestro;

TEST(CommandLine, SplitsAsAWindowsCommandLineIsSplit)
{
    // Before a quote, two backslashes give one and the quote still groups, while one or three give
    // a literal quote with none or one backslash; elsewhere backslashes are kept, and an unclosed
    // quote runs to the end.
    const std::pair<const char*, QStringList> cases[] = {
        {"", {}},
        {"   ", {}},
        {"one", {"one"}},
        {"  a   b\tc ", {"a", "b", "c"}},
        {"my file.txt", {"my", "file.txt"}},
        {"\"my file.txt\"", {"my file.txt"}},
        {"a\"b c\"d e", {"ab cd", "e"}},
        {"\"\" x", {"", "x"}},
        {"\"say \"\"hi\"\"\"", {"say \"hi\""}},
        {"C:\\dir\\x.txt", {"C:\\dir\\x.txt"}},
        {"\"C:\\dir with blanks\\\\\" next", {"C:\\dir with blanks\\", "next"}},
        {"a\\\"b", {"a\"b"}},
        {"a\\\\\\\"b", {"a\\\"b"}},
        {"a;b $(x) |c `id` &d", {"a;b", "$(x)", "|c", "`id`", "&d"}},
        {"\"open", {"open"}},
    };
    for (const auto& [text, args] : cases)
        EXPECT_EQ(splitCommandLine(QString::fromUtf8(text)), args) << text;
}
