/*
 * Tests FormatFloat's picture formats, FloatToStr's 15-digit general format and CurrToStr's
 * four-decimal scaled integers, mostly under both a dot and a comma decimal setting. The picture
 * cases cover digit placeholders, grouping, exponents, quoted literals, up to three ';'-separated
 * sections, rounding, and values that are not finite. FloatToStr is checked at exact and inexact
 * 16th-digit halves and against the C library's printf rounding on 200000 values.
 */
#include "platform/core/Format.h"

#include "support/QtPrinting.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <limits>

using namespace kestro;

namespace {

// Invariant settings: '.' is the decimal separator and ',' the thousands separator, as the
// expected texts show.
FormatSettings dot()
{
    return FormatSettings::invariant();
}

// Swaps the two separators. The pictures keep '.' and ',', so the matching outputs show that the
// settings, not the picture characters, decide what is written.
FormatSettings comma()
{
    FormatSettings fs = FormatSettings::invariant();
    fs.decimalSeparator = u',';
    fs.thousandSeparator = u'.';
    return fs;
}

} // namespace

// The documented table of picture formats for 1234, -1234, 0.5 and 0.
TEST(FormatFloat, DocumentedPictures)
{
    // '0' always writes a digit, while '#' writes one only if it is significant, so "#.##" gives
    // ".5" for 0.5 and nothing at all for 0. A ',' in the integer part turns on grouping. Sections
    // are positive;negative;zero, and an empty negative section falls back to the first one with a
    // minus. "E+" always writes the exponent's sign, but "E-" writes only a minus.
    const struct { const char* format; const char* out[4]; } cases[] = {
        {"", {"1234", "-1234", "0.5", "0"}},
        {"0", {"1234", "-1234", "1", "0"}},
        {"0.00", {"1234.00", "-1234.00", "0.50", "0.00"}},
        {"#.##", {"1234", "-1234", ".5", ""}},
        {"#,##0.00", {"1,234.00", "-1,234.00", "0.50", "0.00"}},
        {"#,##0.00;(#,##0.00)", {"1,234.00", "(1,234.00)", "0.50", "0.00"}},
        {"#,##0.00;;Zero", {"1,234.00", "-1,234.00", "0.50", "Zero"}},
        {"0.000E+00", {"1.234E+03", "-1.234E+03", "5.000E-01", "0.000E+00"}},
        {"#.###E-0", {"1.234E3", "-1.234E3", "5E-1", "0E0"}},
    };
    const double values[4] = {1234, -1234, 0.5, 0};
    for (const auto& c : cases)
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(FormatFloat(QString::fromUtf8(c.format), values[i], dot()), QString::fromUtf8(c.out[i]))
                << c.format << " with " << values[i];
}

TEST(FormatFloat, MorePictures)
{
    // "0,000" pads 5 to four forced digits and groups them: 0,005. "00" still writes every digit
    // of 12345. "0." has no decimal places, so 1.5 rounds to 2 and no separator is written. Two
    // integer digits in "00.0E+0" put 12345 as 12.3E+3. The exponent widens past its zeros, so
    // 5e300 gives E300. A value too wide for the picture, 1e20 with "0.0", falls back to the
    // general format.
    const struct { const char* format; double v; const char* dotOut; const char* commaOut; } cases[] = {
        {"#,##0.00", 1234567.891, "1,234,567.89", "1.234.567,89"},
        {"#,##0", 999, "999", "999"},
        {"#,##0", -1000, "-1,000", "-1.000"},
        {"0,000", 5, "0,005", "0.005"},
        {"00000", 42, "00042", "00042"},
        {"00", 12345, "12345", "12345"},
        {"0.###", 1.23456, "1.235", "1,235"},
        {"0.0##", 1.2, "1.2", "1,2"},
        {"0.0##", 1, "1.0", "1,0"},
        {"#0.0#", 0.05, "0.05", "0,05"},
        {"##0.00", 0.05, "0.05", "0,05"},
        {"\"$\"#,##0.00", 5, "$5.00", "$5,00"},
        {"'#'0", 7, "#7", "#7"},
        {"0 'pcs'", 3, "3 pcs", "3 pcs"},
        {"x#", 123, "x123", "x123"},
        {"0.", 1.5, "2", "2"},
        {"0.00e-00", 0.00123, "1.23e-03", "1,23e-03"},
        {"00.0E+0", 12345, "12.3E+3", "12,3E+3"},
        {"0E+0", 0.5, "5E-1", "5E-1"},
        {"0.0", 1e20, "1E20", "1E20"},       // too wide for the picture: general format
        {"0.000", 123456789.1234, "123456789.123", "123456789,123"},
        {"0.0E+000", 1e-100, "1.0E-100", "1,0E-100"},   // three exponent digits
        {"0E-0", 5e300, "5E300", "5E300"},
        // longer than the room kept on the stack
        {"\"The total of all the invoices of this customer this year is \"#,##0.00\" euros\"", 1234567.891,
         "The total of all the invoices of this customer this year is 1,234,567.89 euros",
         "The total of all the invoices of this customer this year is 1.234.567,89 euros"},
        {"000000000000000000000000000000000000000000000000000000000000000000000.0", 1.5,
         "000000000000000000000000000000000000000000000000000000000000000000001.5",
         "000000000000000000000000000000000000000000000000000000000000000000001,5"},
    };
    // Every picture runs under both settings, so no case can pass because a separator happens to
    // coincide.
    for (const auto& c : cases) {
        EXPECT_EQ(FormatFloat(QString::fromUtf8(c.format), c.v, dot()), QString::fromUtf8(c.dotOut)) << c.format;
        EXPECT_EQ(FormatFloat(QString::fromUtf8(c.format), c.v, comma()), QString::fromUtf8(c.commaOut)) << c.format;
    }
}

// Rounding is half away from zero on the decimal digits, not on the binary value. 1.005 becomes
// 1.01 even though its double lies slightly below 1.005, and -2.5 becomes -3. A carry can add a
// digit: 9.995 becomes 10.00, and with grouping 999.5 becomes 1,000.
TEST(FormatFloat, RoundsHalfAwayFromZeroOnTheWrittenDigits)
{
    const struct { const char* format; double v; const char* out; } cases[] = {
        {"0", 0.5, "1"}, {"0", 1.5, "2"}, {"0", 2.5, "3"}, {"0", -2.5, "-3"},
        {"0.00", 1.005, "1.01"}, {"0.00", 2.675, "2.68"}, {"0.0", 0.25, "0.3"},
        {"0.00", 9.995, "10.00"}, {"#,##0", 999.5, "1,000"}, {"0.0", 0.95, "1.0"},
        {"0.00", 0.1 + 0.2, "0.30"}, {"0.00", -0.125, "-0.13"}, {"0.000", 1.0005, "1.001"},
        {"#,##0.0000", 99999999999.99995, "100,000,000,000.0000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFloat(QString::fromUtf8(c.format), c.v, dot()), QString::fromUtf8(c.out))
            << c.format << " with " << c.v;
}

// A value that rounds to zero counts as zero: it gets no minus sign and takes the zero section if
// there is one. "0;(0)" has no zero section, so -0.4 uses the first section without parentheses.
TEST(FormatFloat, ValueRoundedToZeroHasNoMinusAndUsesTheZeroSection)
{
    EXPECT_EQ(FormatFloat(QStringLiteral("0.0"), -0.04, dot()), QStringLiteral("0.0"));
    EXPECT_EQ(FormatFloat(QStringLiteral("0"), -0.0, dot()), QStringLiteral("0"));
    EXPECT_EQ(FormatFloat(QStringLiteral("0;(0)"), -0.4, dot()), QStringLiteral("0"));
    EXPECT_EQ(FormatFloat(QStringLiteral("0;(0);nil"), -0.4, dot()), QStringLiteral("nil"));
    EXPECT_EQ(FormatFloat(QStringLiteral("0.0;(0.0);nil"), 0.04, dot()), QStringLiteral("nil"));
    EXPECT_EQ(FormatFloat(QStringLiteral("0;(0);nil"), -1, dot()), QStringLiteral("(1)"));
    // A semicolon inside quotes does not start a section.
    EXPECT_EQ(FormatFloat(QStringLiteral("\"a;b\"0;-"), 5, dot()), QStringLiteral("a;b5"));
}

// NaN and negative infinity ignore the picture and give NAN and -INF.
TEST(FormatFloat, NonFiniteValues)
{
    EXPECT_EQ(FormatFloat(QStringLiteral("0.00"), std::numeric_limits<double>::quiet_NaN(), dot()), QStringLiteral("NAN"));
    EXPECT_EQ(FormatFloat(QStringLiteral("0.00"), -HUGE_VAL, dot()), QStringLiteral("-INF"));
}

// Fifteen significant digits with trailing zeros dropped. Exponent form starts at 1e15 and below
// 0.00001 (0.00001 stays plain, 0.000001 is 1E-6). The exponent has no '+' and no leading zeros.
// The settings' separator appears in the mantissa too.
TEST(FloatToStr, GeneralFormatWithFifteenDigits)
{
    const struct { double v; const char* dotOut; const char* commaOut; } cases[] = {
        {0, "0", "0"}, {1, "1", "1"}, {-1.5, "-1.5", "-1,5"}, {100, "100", "100"},
        {0.1, "0.1", "0,1"}, {0.1 + 0.2, "0.3", "0,3"}, {1.0 / 3, "0.333333333333333", "0,333333333333333"},
        {2.0 / 3, "0.666666666666667", "0,666666666666667"},
        {123456789012345.0, "123456789012345", "123456789012345"},
        {999999999999999.0, "999999999999999", "999999999999999"},
        {1e15, "1E15", "1E15"}, {1234567890123456789.0, "1.23456789012346E18", "1,23456789012346E18"},
        {0.0001, "0.0001", "0,0001"}, {0.00001, "0.00001", "0,00001"}, {0.000001, "1E-6", "1E-6"},
        {1.5e-10, "1.5E-10", "1,5E-10"}, {-2.5e-7, "-2.5E-7", "-2,5E-7"}, {1e100, "1E100", "1E100"},
        {1.7976931348623157e308, "1.79769313486232E308", "1,79769313486232E308"},
        {3.14159265358979, "3.14159265358979", "3,14159265358979"},
        {12.5, "12.5", "12,5"},
        {std::numeric_limits<double>::quiet_NaN(), "NAN", "NAN"}, {HUGE_VAL, "INF", "INF"},
        {-HUGE_VAL, "-INF", "-INF"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FloatToStr(c.v, dot()), QString::fromUtf8(c.dotOut)) << c.v;
        EXPECT_EQ(FloatToStr(c.v, comma()), QString::fromUtf8(c.commaOut)) << c.v;
    }
}

// Fifteen digits are rounded from the exact value: a 16th digit 5 that is
// exactly half rounds to even, one just above or below the half follows it;
// the shortest form that reads back can differ in those places.
TEST(FloatToStr, FifteenDigitsAtTheHalves)
{
    // For 1000000000000015 the 15th digit is the odd 1, so the exact half lifts it to 2.
    // 999999999999999.5 carries all the way up to 1E15, while .4 stays at fifteen nines.
    const struct { double v; const char* out; } cases[] = {
        {1000000000000005.0, "1E15"},                  // exactly half: even
        {1000000000000015.0, "1.00000000000002E15"},   // exactly half: even
        {1000000000000006.0, "1.00000000000001E15"},
        {999999999999999.5, "1E15"},
        {999999999999999.4, "999999999999999"},
        {0.1234567890123455, "0.123456789012345"},     // stored just below the half
        {9.999999999999995, "9.99999999999999"},       // stored just below the half
        {9.999999999999996, "10"},
        {0.30000000000000004, "0.3"},
        {4.9406564584124654e-324, "4.94065645841247E-324"},
        {2.2250738585072014e-308, "2.2250738585072E-308"},
        {0.00009999999999999999, "0.0001"},
        {123456.7890123455, "123456.789012345"},
        {123456.7890123457, "123456.789012346"},
        // up to four decimals below 10^15 when scaled, and just past either edge
        {99999999999.9999, "99999999999.9999"}, {123456789012.5, "123456789012.5"},
        {99999999999999.9, "99999999999999.9"}, {999999999999999.0, "999999999999999"},
        {0.0001, "0.0001"}, {0.00015, "0.00015"}, {-1234.5678, "-1234.5678"}, {1e11, "100000000000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FloatToStr(c.v, dot()), QString::fromUtf8(c.out)) << c.out;
}

// Any double: the digits are the C library's correctly rounded ones.
TEST(FloatToStr, AgreesWithTheCLibraryOnManyValues)
{
    // A fixed seed makes the same 200000 values come up on every run, so a failure can be
    // reproduced.
    std::uint64_t x = 0x9E3779B97F4A7C15ULL;
    for (int i = 0; i < 200000; ++i) {
        // xorshift steps: each pass turns x into a new 64-bit pattern.
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        double v;
        // every bit pattern, and integers with 16 digits (where halves are exact)
        if (i % 2) {
            std::memcpy(&v, &x, sizeof v);
            if (!std::isfinite(v))
                continue;
        } else {
            // Even passes take integers from 10^15 to just under 10^16. These have 16 digits, so
            // whenever the last digit is 5, rounding to 15 digits lands on an exact half.
            v = double(1000000000000000 + x % 9000000000000000);
        }
        char buf[40];
        // "%.14e" writes one digit before the point and fourteen after it, the same 15 significant
        // digits rounded by the C library.
        std::snprintf(buf, sizeof buf, "%.14e", v);
        // two 15-digit texts that differ are different doubles
        const QString shown = FloatToStr(v, dot());
        // The two texts are laid out differently (1E15 against 1.00000000000000e+15), so the
        // doubles they parse to are compared instead.
        ASSERT_EQ(std::strtod(shown.toLatin1().constData(), nullptr), std::strtod(buf, nullptr))
            << buf << " shown " << shown.toStdString();
    }
}

// The argument is an int64 scaled by 10000: 12345 is 1.2345 and 5 is 0.0005. Trailing zero
// decimals are dropped, and both int64 extremes print every digit without overflow.
TEST(CurrToStr, UpToFourDecimals)
{
    const struct { std::int64_t scaled; const char* out; } cases[] = {
        {0, "0"}, {10000, "1"}, {12345, "1.2345"}, {-15000, "-1.5"}, {5, "0.0005"},
        {std::numeric_limits<std::int64_t>::min(), "-922337203685477.5808"},
        {std::numeric_limits<std::int64_t>::max(), "922337203685477.5807"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CurrToStr(c.scaled, dot()), QString::fromUtf8(c.out)) << c.scaled;
    EXPECT_EQ(CurrToStr(12345, comma()), QStringLiteral("1,2345"));
}
