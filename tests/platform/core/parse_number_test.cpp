/*
 * Tests parsing numbers from text: StrToFloat under a dot and a comma decimal separator, infinity
 * and NaN, error messages, independence from the C numeric locale, and StrToInt and StrToInt64.
 * The integer cases cover decimal text, hex after '$', "0x" or "x", and overflow at the type's
 * bounds. Each value is checked only when the Try form reports success.
 */
#include "platform/core/Format.h"
#include "platform/core/Variant.h"

#include "support/QtPrinting.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kestro;

namespace {

// Only the decimal separator changes from the invariant settings, so that character alone decides
// which texts parse.
FormatSettings withDecimal(QChar sep)
{
    FormatSettings fs = FormatSettings::invariant();
    fs.decimalSeparator = sep;
    return fs;
}

} // namespace

TEST(StrToFloat, AcceptsTheSettingsSeparatorOnly)
{
    // Only the settings' decimal separator is accepted, and no thousands separator is. Spaces
    // around the number are trimmed, but a tab is refused. Either side of the point may be empty
    // but not both, and an exponent needs digits. 1e999 overflows and is refused rather than read
    // as infinity.
    const struct { const char* text; bool okDot; double dotValue; bool okComma; double commaValue; } cases[] = {
        {"1.5", true, 1.5, false, 0},
        {"1,5", false, 0, true, 1.5},
        {"  -2.25  ", true, -2.25, false, 0},
        {"+3", true, 3, true, 3},
        {"1e3", true, 1000, true, 1000},
        {"1.5E-2", true, 0.015, false, 0},
        {"2E+2", true, 200, true, 200},
        {".5", true, 0.5, false, 0},
        {"5.", true, 5, false, 0},
        {"-.5e1", true, -5, false, 0},
        {"0", true, 0, true, 0},
        {"", false, 0, false, 0},
        {" ", false, 0, false, 0},
        {".", false, 0, false, 0},
        {"+", false, 0, false, 0},
        {"e5", false, 0, false, 0},
        {"1e", false, 0, false, 0},
        {"1e+", false, 0, false, 0},
        {"abc", false, 0, false, 0},
        {"1x", false, 0, false, 0},
        {"1 000", false, 0, false, 0},
        {"1,000.5", false, 0, false, 0},
        {"$10", false, 0, false, 0},
        {"1e999", false, 0, false, 0},
        {"\t1", false, 0, false, 0},
        // longer than the parser's buffer on the stack
        {"-0.0000000000000000000000000000000000000000000000000000000000000000000000000000125e78", true, -12.5, false, 0},
        {"1000000000000000000000000000000000000000000000000000000000000000000000000000000000", true, 1e81, true, 1e81},
    };
    for (const auto& c : cases) {
        // -99 is not among the expected values, so a success that left v unwritten would show.
        double v = -99;
        EXPECT_EQ(TryStrToFloat(QString::fromUtf8(c.text), v, withDecimal(u'.')), c.okDot) << c.text;
        if (c.okDot) {
            EXPECT_EQ(v, c.dotValue) << c.text;
        }
        v = -99;
        EXPECT_EQ(TryStrToFloat(QString::fromUtf8(c.text), v, withDecimal(u',')), c.okComma) << c.text;
        if (c.okComma) {
            EXPECT_EQ(v, c.commaValue) << c.text;
        }
    }
}

TEST(StrToFloat, InfinityAndNanReadBack)
{
    const FormatSettings fs = withDecimal(u'.');
    // Infinity and NaN are read from their own words in any case, as FloatToStr writes them.
    EXPECT_EQ(StrToFloat(QStringLiteral("INF"), fs), HUGE_VAL);
    EXPECT_EQ(StrToFloat(QStringLiteral("-inf"), fs), -HUGE_VAL);
    EXPECT_TRUE(std::isnan(StrToFloat(QStringLiteral("NAN"), fs)));
}

TEST(StrToFloat, ErrorsNameTheText)
{
    try {
        StrToFloat(QStringLiteral("abc"), withDecimal(u'.'));
        FAIL();
    } catch (const ConversionError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("'abc' is not a valid floating point value"));
    }
    EXPECT_EQ(StrToFloatDef(QStringLiteral("1,5"), 7.5, withDecimal(u'.')), 7.5);
    EXPECT_EQ(StrToFloatDef(QStringLiteral("1,5"), 7.5, withDecimal(u',')), 1.5);
}

TEST(StrToFloat, DoesNotDependOnTheCLocale)
{
    // The application sets the C locale from the user's; reading must not care.
    const QByteArray old = setlocale(LC_NUMERIC, nullptr);
    // setlocale returns null when the locale is not installed; the checks then run in the current
    // locale.
    const bool switched = setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    EXPECT_EQ(StrToFloat(QStringLiteral("1.25"), withDecimal(u'.')), 1.25);
    EXPECT_EQ(FloatToStr(1.25, withDecimal(u'.')), QStringLiteral("1.25"));
    // Put the numeric locale back so later tests do not run under German separators.
    setlocale(LC_NUMERIC, old.constData());
    if (!switched)
        GTEST_LOG_(INFO) << "de_DE locale not installed; checked in the current locale only";
}

TEST(StrToInt, DecimalAndHexAsTheRuntimeReadsThem)
{
    // Decimal text must fit in 32 bits. Hex reads as a 32-bit pattern, so $FFFFFFFF is -1 and
    // $80000000 is the minimum, but 33 bits fail. Leading zeros are read as decimal, not octal.
    // Leading spaces are allowed, trailing ones are not.
    const struct { const char* text; bool ok; std::int32_t value; } cases[] = {
        {"123", true, 123}, {"  123", true, 123}, {"+7", true, 7}, {"-0", true, 0},
        {"-2147483648", true, -2147483647 - 1}, {"2147483647", true, 2147483647},
        {"2147483648", false, 0}, {"-2147483649", false, 0}, {"99999999999999999999", false, 0},
        {"$FF", true, 255}, {"$ff", true, 255}, {"0x1A", true, 26}, {"0X1a", true, 26}, {"x10", true, 16},
        {"-$10", true, -16}, {"$FFFFFFFF", true, -1}, {"$80000000", true, -2147483647 - 1},
        {"$100000000", false, 0}, {"$", false, 0}, {"0x", false, 0}, {"$G", false, 0},
        {"123 ", false, 0}, {"1.5", false, 0}, {"1e3", false, 0}, {"", false, 0}, {"-", false, 0},
        {"abc", false, 0}, {"12a", false, 0}, {"0123", true, 123},
    };
    for (const auto& c : cases) {
        std::int32_t v = -99;
        EXPECT_EQ(TryStrToInt(QString::fromUtf8(c.text), v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
        // StrToIntDef gives the default for every text that TryStrToInt refuses.
        EXPECT_EQ(StrToIntDef(QString::fromUtf8(c.text), -99), c.ok ? c.value : -99) << c.text;
    }
}

TEST(StrToInt, SixtyFourBits)
{
    // In 64 bits, $FFFFFFFF is the positive 4294967295, and it takes all sixteen F digits to make
    // -1.
    const struct { const char* text; bool ok; std::int64_t value; } cases[] = {
        {"9223372036854775807", true, INT64_MAX}, {"-9223372036854775808", true, INT64_MIN},
        {"9223372036854775808", false, 0}, {"$FFFFFFFFFFFFFFFF", true, -1}, {"$FFFFFFFF", true, 4294967295LL},
        {"$10000000000000000", false, 0}, {"2147483648", true, 2147483648LL},
    };
    for (const auto& c : cases) {
        std::int64_t v = -99;
        EXPECT_EQ(TryStrToInt64(QString::fromUtf8(c.text), v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    EXPECT_EQ(StrToInt64Def(QStringLiteral("x"), 5), 5);
}

TEST(StrToInt, ErrorsNameTheText)
{
    // The message quotes the text as given, even an empty one or one with a trailing space.
    for (const char* text : {"x", "12 ", ""}) {
        try {
            StrToInt(QString::fromUtf8(text));
            FAIL() << text;
        } catch (const ConversionError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("'%1' is not a valid integer value").arg(QString::fromUtf8(text)));
        }
    }
    EXPECT_THROW(StrToInt64(QStringLiteral("1.0")), ConversionError);
}
