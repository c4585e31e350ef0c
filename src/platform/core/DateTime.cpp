/*
 * Converts between TDateTime and calendar fields for years 1 to 9999. Decoding first rounds the
 * value to whole milliseconds and splits it into a day number counted from 0001-01-01 and the
 * milliseconds of that day; encoding builds the value from validated fields. The Try functions
 * return false on bad fields, the others throw ConversionError, and the Qt conversions go through
 * the fields.
 */
#include "platform/core/DateTime.h"
#include "platform/core/Variant.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace kestro {

namespace {

// Day number of 1899-12-30 when 0001-01-01 is day 1.
constexpr std::int64_t kDateDelta = 693594;
constexpr std::int64_t kMSecsPerDay = 86400000;

const int kMonthDays[2][12] = {
    {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
    {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
};

struct TimeStamp {
    std::int64_t date = 0; // days since 0001-01-01, plus one
    std::int64_t time = 0; // milliseconds since midnight
};

bool toTimeStamp(TDateTime dt, TimeStamp& ts)
{
    // Beyond year 9999 in either direction there is no calendar day.
    if (!std::isfinite(dt) || std::fabs(dt) > 3.0e6)
        return false;
    const std::int64_t ms = static_cast<std::int64_t>(std::nearbyint(dt * MSecsPerDay));
    // The division truncates toward zero while the time takes the absolute remainder, so -1.25
    // gives ms = -108000000, a day offset of -1 and a time of 21600000, 06:00 on the day before
    // 1899-12-30.
    ts.date = kDateDelta + ms / kMSecsPerDay;
    ts.time = std::llabs(ms) % kMSecsPerDay;
    return true;
}

} // namespace

bool IsLeapYear(int year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int DaysInAMonth(int year, int month)
{
    if (month < 1 || month > 12)
        return 0;
    return kMonthDays[IsLeapYear(year) ? 1 : 0][month - 1];
}

int DaysInMonth(TDateTime dt)
{
    int y, m, d;
    DecodeDate(dt, y, m, d);
    return DaysInAMonth(y, m);
}

bool TryEncodeDate(int year, int month, int day, TDateTime& out)
{
    // Rejects fields outside the calendar, including 29 February in a common year.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInAMonth(year, month))
        return false;
    const int* table = kMonthDays[IsLeapYear(year) ? 1 : 0];
    std::int64_t days = day;
    for (int m = 0; m < month - 1; ++m)
        days += table[m];
    const std::int64_t y = year - 1;
    // Days before the year by the Gregorian rule, plus the days into it, minus the offset of
    // 1899-12-30: 1900-01-01 gives 693595 + 1 - 693594 = 2.
    out = static_cast<double>(y * 365 + y / 4 - y / 100 + y / 400 + days - kDateDelta);
    return true;
}

bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& out)
{
    if (hour < 0 || hour > 23 || min < 0 || min > 59 || sec < 0 || sec > 59 || msec < 0 || msec > 999)
        return false;
    out = (hour * 3600000.0 + min * 60000.0 + sec * 1000.0 + msec) / MSecsPerDay;
    return true;
}

bool TryEncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec,
                       TDateTime& out)
{
    TDateTime d, t;
    if (!TryEncodeDate(year, month, day, d) || !TryEncodeTime(hour, min, sec, msec, t))
        return false;
    // Before 1899-12-30 the time is subtracted, so the fraction still counts forward: day -1 at
    // 06:00 is -1.25.
    out = d >= 0 ? d + t : d - t;
    return true;
}

TDateTime EncodeDate(int year, int month, int day)
{
    TDateTime d;
    if (!TryEncodeDate(year, month, day, d))
        throw ConversionError(QStringLiteral("Invalid argument to date encode"));
    return d;
}

TDateTime EncodeTime(int hour, int min, int sec, int msec)
{
    TDateTime t;
    if (!TryEncodeTime(hour, min, sec, msec, t))
        throw ConversionError(QStringLiteral("Invalid argument to time encode"));
    return t;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec)
{
    TDateTime d = EncodeDate(year, month, day);
    TDateTime t = EncodeTime(hour, min, sec, msec);
    return d >= 0 ? d + t : d - t;
}

void DecodeDate(TDateTime dt, int& year, int& month, int& day)
{
    // Cycle lengths in days of 1, 4, 100 and 400 years.
    constexpr std::int64_t d1 = 365, d4 = d1 * 4 + 1, d100 = d4 * 25 - 1, d400 = d100 * 4 + 1;
    TimeStamp ts;
    // 3652059 is 9999-12-31 in this day count; anything past it, or before day 1, decodes to
    // zeros.
    if (!toTimeStamp(dt, ts) || ts.date <= 0 || ts.date > 3652059) {
        year = month = day = 0;
        return;
    }
    // Example, dt 0: t = 693593 holds 4 whole 400-year cycles (year 1601), 2 centuries (1801), 24
    // four-year spans (1897), 2 years (1899) and day 363, which the month loop turns into December
    // 30.
    std::int64_t t = ts.date - 1;
    std::int64_t y = 1 + 400 * (t / d400);
    t %= d400;
    std::int64_t i = t / d100, d = t % d100;
    // Index 4 comes only on the last day of a 400-year cycle here, and of a four-year span below;
    // it is folded back into the previous century or year.
    if (i == 4) {
        --i;
        d += d100;
    }
    y += i * 100;
    i = d / d4;
    d %= d4;
    y += i * 4;
    i = d / d1;
    d %= d1;
    if (i == 4) {
        --i;
        d += d1;
    }
    y += i;
    const int* table = kMonthDays[IsLeapYear(static_cast<int>(y)) ? 1 : 0];
    int m = 0;
    while (d >= table[m]) {
        d -= table[m];
        ++m;
    }
    year = static_cast<int>(y);
    month = m + 1;
    day = static_cast<int>(d) + 1;
}

void DecodeTime(TDateTime dt, int& hour, int& min, int& sec, int& msec)
{
    TimeStamp ts;
    if (!toTimeStamp(dt, ts)) {
        hour = min = sec = msec = 0;
        return;
    }
    std::int64_t t = ts.time;
    hour = static_cast<int>(t / 3600000);
    t %= 3600000;
    min = static_cast<int>(t / 60000);
    t %= 60000;
    sec = static_cast<int>(t / 1000);
    msec = static_cast<int>(t % 1000);
}

void DecodeDateTime(TDateTime dt, int& year, int& month, int& day, int& hour, int& min, int& sec,
                    int& msec)
{
    DecodeDate(dt, year, month, day);
    DecodeTime(dt, hour, min, sec, msec);
}

TDateTime Now()
{
    return QDateTimeToDateTime(QDateTime::currentDateTime());
}

TDateTime Date()
{
    return std::trunc(Now());
}

TDateTime Time()
{
    const TDateTime n = Now();
    return n - std::trunc(n);
}

int DayOfWeek(TDateTime dt)
{
    TimeStamp ts;
    if (!toTimeStamp(dt, ts))
        return 0;
    // 1899-12-30 is day 693594, 6 mod 7, so it comes out 7, a Saturday; the double modulo keeps
    // negative day numbers in 1..7.
    return static_cast<int>(((ts.date % 7) + 7) % 7) + 1;
}

TDateTime ReplaceTime(TDateTime dt, TDateTime time)
{
    const double day = std::trunc(dt);
    // Only the time's fraction is kept, as a positive amount, then added or subtracted by the sign
    // of the date as TryEncodeDateTime does.
    const double frac = std::fabs(time - std::trunc(time));
    return day >= 0 ? day + frac : day - frac;
}

TDateTime IncMonth(TDateTime dt, int months)
{
    int y, m, d;
    DecodeDate(dt, y, m, d);
    if (y == 0)
        throw ConversionError(QStringLiteral("Invalid argument to date encode"));
    std::int64_t total = static_cast<std::int64_t>(y) * 12 + (m - 1) + months;
    // Floor division for negative month totals. Example: 2024-01-31 plus one month is total 24289,
    // year 2024, month 2, with the day clamped to 29.
    const std::int64_t ny = total >= 0 ? total / 12 : (total - 11) / 12;
    const int nm = static_cast<int>(total - ny * 12) + 1;
    if (ny < 1 || ny > 9999)
        throw ConversionError(QStringLiteral("Invalid argument to date encode"));
    const int nd = qMin(d, DaysInAMonth(static_cast<int>(ny), nm));
    return ReplaceTime(EncodeDate(static_cast<int>(ny), nm, nd), dt);
}

std::int64_t DateTimeToMilliseconds(TDateTime dt)
{
    TimeStamp ts;
    if (!toTimeStamp(dt, ts))
        return 0;
    // -1.25 gives -86400000 + 21600000 = -64800000, that is 18 hours back.
    return (ts.date - kDateDelta) * kMSecsPerDay + ts.time;
}

QDateTime DateTimeToQDateTime(TDateTime dt)
{
    int y, m, d, h, n, s, ms;
    DecodeDateTime(dt, y, m, d, h, n, s, ms);
    if (y == 0)
        return QDateTime();
    // The fields become a local QDateTime; a value outside the calendar gives an invalid one.
    return QDateTime(QDate(y, m, d), QTime(h, n, s, ms));
}

TDateTime QDateTimeToDateTime(const QDateTime& qdt)
{
    if (!qdt.isValid())
        return 0;
    const QDate date = qdt.date();
    const QTime time = qdt.time();
    TDateTime out = 0;
    // Years outside 1..9999 fail encoding and give 0, like an invalid input.
    if (!TryEncodeDateTime(date.year(), date.month(), date.day(), time.hour(), time.minute(),
                           time.second(), time.msec(), out))
        return 0;
    return out;
}

QDate DateTimeToQDate(TDateTime dt)
{
    int y, m, d;
    DecodeDate(dt, y, m, d);
    return y == 0 ? QDate() : QDate(y, m, d);
}

TDateTime QDateToDateTime(const QDate& date)
{
    TDateTime out = 0;
    if (!date.isValid() || !TryEncodeDate(date.year(), date.month(), date.day(), out))
        return 0;
    return out;
}

} // namespace kestro
