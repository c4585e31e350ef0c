// Decimal rounding by the ten rules: ties judged on the value as typed (15
// significant digits), the result exact in decimal.

#include "platform/text/DecimalRounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace kestro::text;
using R = DecimalRounding;

TEST(DecimalRounding, EveryRuleOnTiesAndNonTies)
{
    struct Case { double value; int digits; R rule; double expected; };
    const Case cases[] = {
        // 2.675 is stored just below the tie, but typed as one
        {2.675, 2, R::HalfUp, 2.68}, {2.675, 2, R::HalfEven, 2.68}, {2.665, 2, R::HalfEven, 2.66},
        {2.675, 2, R::HalfDown, 2.67}, {1.005, 2, R::HalfUp, 1.01}, {-1.005, 2, R::HalfUp, -1.01},
        {2.5, 0, R::HalfPos, 3}, {-2.5, 0, R::HalfPos, -2}, {2.5, 0, R::HalfNeg, 2}, {-2.5, 0, R::HalfNeg, -3},
        {-2.5, 0, R::HalfUp, -3}, {-2.5, 0, R::HalfDown, -2}, {-2.5, 0, R::HalfEven, -2}, {3.5, 0, R::HalfEven, 4},
        {2.51, 0, R::HalfDown, 3}, {2.49, 0, R::HalfUp, 2}, {-2.51, 0, R::HalfPos, -3},
        // directed rules: a value whose binary form sits just off the decimal is not moved
        {1.2, 1, R::RndUp, 1.2}, {0.1 + 0.2, 1, R::RndUp, 0.3}, {0.1 + 0.2, 1, R::RndPos, 0.3}, {0.3, 1, R::RndDown, 0.3},
        {1.21, 1, R::RndUp, 1.3}, {-1.21, 1, R::RndUp, -1.3}, {1.29, 1, R::RndDown, 1.2}, {-1.29, 1, R::RndDown, -1.2},
        {1.21, 1, R::RndNeg, 1.2}, {-1.21, 1, R::RndNeg, -1.3}, {1.21, 1, R::RndPos, 1.3}, {-1.21, 1, R::RndPos, -1.2},
        // digits far below the kept place, carries, tens
        {0.004, 2, R::RndUp, 0.01}, {0.004, 2, R::HalfUp, 0}, {-0.004, 2, R::RndNeg, -0.01}, {0.0004, 2, R::RndPos, 0.01},
        {9.995, 2, R::HalfUp, 10}, {1234.5, -2, R::HalfUp, 1200}, {1250, -2, R::HalfEven, 1200}, {1350, -2, R::HalfEven, 1400},
        // nothing to drop, or no rule
        {1.23456789, 10, R::HalfUp, 1.23456789}, {2.5, 0, R::None, 2.5}, {0, 3, R::RndUp, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DecimalRoundExt(c.value, c.digits, c.rule), c.expected)
            << c.value << " to " << c.digits << " by rule " << int(c.rule);
}

TEST(DecimalRounding, NonFiniteValuesAndExtremeDigitCountsStayHarmless)
{
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(DecimalRoundExt(inf, 2, R::HalfUp), inf);
    EXPECT_TRUE(std::isnan(DecimalRoundExt(std::nan(""), 2, R::HalfUp)));
    EXPECT_EQ(DecimalRoundExt(1.5, std::numeric_limits<int>::max(), R::RndUp), 1.5);
    EXPECT_EQ(DecimalRoundExt(1.5, std::numeric_limits<int>::min(), R::RndDown), 0);
}
