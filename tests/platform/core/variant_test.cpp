/*
 * Checks Variant conversions: halves round to even, and text is trimmed and accepts $-hex but
 * throws ConversionError on junk. It also checks that null differs from zero yet reads as 0, that
 * integers wrap at 32 bits, that arrays are copy-on-write, and that currency is scaled by 10000.
 */
#include "platform/core/Variant.h"

#include <gtest/gtest.h>

using kestro::Variant;

TEST(Variant, FloatToIntegerRoundsHalfToEven)
{
    const struct { double in; int out; } cases[] = {
        {2.5, 2}, {3.5, 4}, {-2.5, -2}, {-3.5, -4}, {2.4999, 2}, {0.5, 0}, {1.5, 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Variant(c.in).toInt(), c.out) << c.in;
}

TEST(Variant, NonNumericTextRaisesConversionError)
{
    EXPECT_THROW(Variant(QStringLiteral("abc")).toInt(), kestro::ConversionError);
    EXPECT_THROW(Variant(QStringLiteral("1x")).toDouble(), kestro::ConversionError);
    EXPECT_EQ(Variant(QStringLiteral(" 42 ")).toInt(), 42);
    EXPECT_EQ(Variant(QStringLiteral("$FF")).toInt(), 255);
}

TEST(Variant, NullEqualsOnlyNullAndReadsAsZero)
{
    EXPECT_EQ(Variant::null(), Variant::null());
    EXPECT_NE(Variant::null(), Variant(0));
    EXPECT_EQ(Variant::null().toInt(), 0);
    EXPECT_EQ(Variant::null().toString(), QString());
}

TEST(Variant, IntegerWrapsAt32Bits)
{
    // 2147483648 is one past INT_MAX and wraps to INT_MIN, written this way because that literal
    // alone does not fit an int.
    EXPECT_EQ(Variant(std::int64_t(2147483648LL)).toInt(), -2147483647 - 1);
}

TEST(Variant, ArraysAreCopiedOnWrite)
{
    Variant a(kestro::VariantArray{Variant(1), Variant(2)});
    Variant b = a;
    b.array()[0] = Variant(9);
    EXPECT_EQ(a.toArray()[0].toInt(), 1);
    EXPECT_EQ(b.toArray()[0].toInt(), 9);
}

TEST(Variant, CurrencyKeepsFourDecimals)
{
    // 1.23456 × 10000 = 12345.6, rounded to 12346.
    EXPECT_EQ(Variant::currency(1.23456).toCurrencyScaled(), 12346);
    EXPECT_DOUBLE_EQ(Variant::currency(0.1).toDouble(), 0.1);
}
