#include "loader/LoadContext.h"

#include <gtest/gtest.h>

using kestro::loader::isIdentifier;

namespace {

TEST(ComponentNames, LettersOfAnyScriptDigitsAndUnderscores)
{
    const struct {
        const char16_t* name;
        bool valid;
    } cases[] = {
        {u"edtName", true}, {u"_a1", true}, {u"a_", true}, {u"Ärger", true}, {u"名前", true},
        {u"x\u00B2", true},          // a number that is not a decimal digit
        {u"\U0001D49Cb", true},      // a letter beyond the first plane
        {u"a\u0661", true},          // an Arabic-Indic digit
        {u"1a", false}, {u"\U0001D7CEa", false}, {u"a\U0001D7CE", true}, {u"\u0661a", false}, {u"", false}, {u"a-b", false}, {u"a b", false},
        {u" a", false}, {u"a.b", false}, {u"\U0001F600", false},
        {u"\xD835", false},          // half of a pair
        // the end of the name may be followed by one line feed, as it always could
        {u"a\n", true}, {u"a\n\n", false}, {u"\n", false}, {u"a\r", false}, {u"a\r\n", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isIdentifier(QString::fromUtf16(c.name)), c.valid) << QString::fromUtf16(c.name).toStdString();
}

} // namespace
