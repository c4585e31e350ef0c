/*
 * Checks the day-count date helpers, where a value is whole days from 1899-12-30 plus a fraction
 * of a day. It covers encoding and decoding across years 1 to 9999, rejection of bad fields,
 * negative values, millisecond conversion and rounding, calendar helpers, month stepping,
 * QDateTime conversion and the clock functions.
 */
#include "platform/core/DateTime.h"
#include "platform/core/Variant.h"

#include "support/QtPrinting.h"

#include <gtest/gtest.h>

using namespace kestro;

TEST(DateTime, EncodeDateCountsDaysFrom1899_12_30)
{
    // Worked example: day 0 is 1899-12-30, so 1900-01-01 is 2, and adding 31 days of January and
    // 28 of February gives 61 for 1900-03-01; the last case shows that the day before day 0 is -1.
    const struct { int y, m, d; double days; } cases[] = {
        {1899, 12, 30, 0}, {1900, 1, 1, 2}, {1900, 3, 1, 61}, {2000, 1, 1, 36526},
        {2024, 2, 29, 45351}, {9999, 12, 31, 2958465}, {1, 1, 1, -693593}, {1899, 12, 29, -1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncodeDate(c.y, c.m, c.d), c.days) << c.y << "-" << c.m << "-" << c.d;
        int y, m, d;
        DecodeDate(c.days, y, m, d);
        // The date is packed as one yyyymmdd number so that a mismatch shows as a single readable
        // value next to the day count.
        EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d) << c.days;
    }
}

TEST(DateTime, DecodeInvertsEncodeOverTheWholeCalendar)
{
    // Stepping by 97 days covers the whole range, from 0001-01-01 to 9999-12-31; ASSERT stops at
    // the first day that fails to round-trip.
    for (double day = -693593; day <= 2958465; day += 97) {
        int y, m, d;
        DecodeDate(day, y, m, d);
        ASSERT_EQ(EncodeDate(y, m, d), day);
    }
}

TEST(DateTime, InvalidFieldsRaiseOrFail)
{
    double out = 0;
    EXPECT_FALSE(TryEncodeDate(2023, 2, 29, out));
    EXPECT_FALSE(TryEncodeDate(0, 1, 1, out));
    EXPECT_FALSE(TryEncodeDate(10000, 1, 1, out));
    EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0, out));
    EXPECT_FALSE(TryEncodeTime(0, 60, 0, 0, out));
    EXPECT_FALSE(TryEncodeTime(0, 0, 0, 1000, out));
    try {
        EncodeDate(2023, 13, 1);
        FAIL();
    } catch (const ConversionError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Invalid argument to date encode"));
    }
    try {
        EncodeTime(25, 0, 0);
        FAIL();
    } catch (const ConversionError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Invalid argument to time encode"));
    }
}

TEST(DateTime, NegativeValuesCountTheTimeForwardFromMidnight)
{
    // The whole part holds the date and the fraction's size holds the time: 1899-12-29 is -1, and
    // 06:00 is 0.25 counted forward, so the value is -1.25; -0.25 is 06:00 on day 0.
    EXPECT_EQ(EncodeDateTime(1899, 12, 29, 6, 0, 0), -1.25);
    int y, m, d, h, n, s, ms;
    DecodeDateTime(-1.25, y, m, d, h, n, s, ms);
    EXPECT_EQ(QDate(y, m, d), QDate(1899, 12, 29));
    EXPECT_EQ(h, 6);
    DecodeDateTime(-0.25, y, m, d, h, n, s, ms);
    EXPECT_EQ(QDate(y, m, d), QDate(1899, 12, 30));
    EXPECT_EQ(h, 6);
}

TEST(DateTime, MillisecondsFollowTheCalendarOnBothSidesOfDayZero)
{
    // Worked numbers: -1.25 is -86400000 for the day plus 21600000 for 06:00, giving -64800000;
    // -0.25 gives the same as 0.25. Parts of a millisecond round to the nearest, so 0.4 ms gives 0
    // and 0.6 ms gives 1.
    const struct { double dt; std::int64_t ms; } cases[] = {
        {0, 0}, {0.25, 21600000}, {1.5, 129600000},
        // 1899-12-29 06:00 and 1899-12-30 06:00
        {-1.25, -64800000}, {-0.25, 21600000},
        {-2.0, -172800000}, {1.0 / 86400000 * 0.4, 0}, {1.0 / 86400000 * 0.6, 1},
    };
    for (const auto& c : cases) EXPECT_EQ(DateTimeToMilliseconds(c.dt), c.ms) << c.dt;
}

TEST(DateTime, DecodeRoundsToTheMillisecond)
{
    int h, n, s, ms;
    DecodeTime(EncodeTime(23, 59, 59, 999), h, n, s, ms);
    EXPECT_EQ(QTime(h, n, s, ms), QTime(23, 59, 59, 999));
    // A hair before midnight is midnight of the next day.
    int y, m, d;
    // Day 45351 is 2024-02-29; this value lies within rounding of the next midnight, so both the
    // date and the time come out as the start of 2024-03-01.
    DecodeDate(45351.9999999999, y, m, d);
    EXPECT_EQ(QDate(y, m, d), QDate(2024, 3, 1));
    DecodeTime(45351.9999999999, h, n, s, ms);
    EXPECT_EQ(h + n + s + ms, 0);
}

TEST(DateTime, CalendarHelpers)
{
    // Days run from 1 for Sunday to 7 for Saturday; -1.5 falls on day -1, 1899-12-29, a Friday, so
    // a negative fraction does not move the date back.
    EXPECT_EQ(DayOfWeek(0), 7);                         // a Saturday
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 5)), 3);    // a Tuesday
    EXPECT_EQ(DayOfWeek(EncodeDate(2024, 3, 3) + 0.9), 1);
    EXPECT_EQ(DayOfWeek(-1.5), 6);
    EXPECT_FALSE(IsLeapYear(1900));
    EXPECT_TRUE(IsLeapYear(2000));
    EXPECT_TRUE(IsLeapYear(2024));
    EXPECT_EQ(DaysInAMonth(2024, 2), 29);
    EXPECT_EQ(DaysInAMonth(2023, 2), 28);
    EXPECT_EQ(DaysInMonth(EncodeDate(2024, 4, 10)), 30);
}

TEST(DateTime, IncMonthClampsTheDayAndKeepsTheTime)
{
    const struct { QDate from; int months; QDate to; } cases[] = {
        {{2024, 1, 31}, 1, {2024, 2, 29}}, {{2023, 1, 31}, 1, {2023, 2, 28}},
        {{2024, 3, 31}, -1, {2024, 2, 29}}, {{2024, 1, 15}, -13, {2022, 12, 15}},
        {{2024, 11, 30}, 3, {2025, 2, 28}}, {{2024, 5, 5}, 0, {2024, 5, 5}},
    };
    for (const auto& c : cases) {
        // Adding 0.75 (18:00) to each start shows that IncMonth changes only the date and keeps
        // the time of day.
        const double from = QDateToDateTime(c.from) + 0.75;
        const double to = IncMonth(from, c.months);
        EXPECT_EQ(DateTimeToQDate(to), c.to) << c.from.toString().toStdString();
        EXPECT_DOUBLE_EQ(to - QDateToDateTime(c.to), 0.75);
    }
    // A step that would pass the year 9999 throws instead of clamping.
    EXPECT_THROW(IncMonth(EncodeDate(9999, 12, 1), 1), ConversionError);
}

TEST(DateTime, QDateTimeRoundTrip)
{
    const QDateTime qdt(QDate(2024, 3, 5), QTime(14, 7, 9, 45));
    const double dt = QDateTimeToDateTime(qdt);
    EXPECT_DOUBLE_EQ(dt, EncodeDateTime(2024, 3, 5, 14, 7, 9, 45));
    EXPECT_EQ(DateTimeToQDateTime(dt), qdt);
    // An invalid QDateTime maps to 0, and a day count far past 9999-12-31 maps back to an invalid
    // QDateTime.
    EXPECT_EQ(QDateTimeToDateTime(QDateTime()), 0);
    EXPECT_FALSE(DateTimeToQDateTime(1e9).isValid());
}

TEST(DateTime, NowDateAndTimeAgree)
{
    const double before = Now();
    const double date = Date();
    const double time = Time();
    const double after = Now();
    EXPECT_LE(before, after);
    // The date is compared only when both Now() readings fall on the same day, so the check cannot
    // fail when the test runs across midnight.
    EXPECT_EQ(date, std::trunc(before) == std::trunc(after) ? std::trunc(before) : date);
    EXPECT_GE(time, 0.0);
    EXPECT_LT(time, 1.0);
    EXPECT_EQ(DateTimeToQDate(date), QDate::currentDate());
}
