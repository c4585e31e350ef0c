#pragma once
// TDateTime: a double counting days since 1899-12-30; the fraction is the
// time of day. Before that day the value is negative and the fraction still
// counts forward from midnight (-1.25 is 1899-12-29 06:00).

#include <QDateTime>
#include <cstdint>

namespace kestro {

using TDateTime = double;

constexpr double MSecsPerDay = 86400000.0;

bool IsLeapYear(int year);
int DaysInAMonth(int year, int month);   // 0 for a month outside 1..12
int DaysInMonth(TDateTime dt);

// Encoding raises ConversionError ("Invalid argument to date encode" /
// "... time encode") for values outside the calendar (years 1..9999).
bool TryEncodeDate(int year, int month, int day, TDateTime& out);
bool TryEncodeTime(int hour, int min, int sec, int msec, TDateTime& out);
bool TryEncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec,
                       TDateTime& out);
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int min, int sec, int msec = 0);
TDateTime EncodeDateTime(int year, int month, int day, int hour, int min, int sec, int msec = 0);

// Decoding rounds to the millisecond; a value outside the calendar decodes
// to zeros.
void DecodeDate(TDateTime dt, int& year, int& month, int& day);
void DecodeTime(TDateTime dt, int& hour, int& min, int& sec, int& msec);
void DecodeDateTime(TDateTime dt, int& year, int& month, int& day, int& hour, int& min, int& sec,
                    int& msec);

TDateTime Now();
TDateTime Date();
TDateTime Time();
int DayOfWeek(TDateTime dt); // 1 = Sunday .. 7 = Saturday
// Adds months, keeping the time and clamping the day to the target month.
TDateTime IncMonth(TDateTime dt, int months = 1);
// Keeps the date of `dt` and sets the time of `time`.
TDateTime ReplaceTime(TDateTime dt, TDateTime time);

// Whole milliseconds since 1899-12-30 00:00, rounded; days before it count
// back while their fraction still counts forward (-1.25 is -18 hours).
std::int64_t DateTimeToMilliseconds(TDateTime dt);

// Local date and time fields, both ways; an invalid QDateTime gives 0.
QDateTime DateTimeToQDateTime(TDateTime dt);
TDateTime QDateTimeToDateTime(const QDateTime& qdt);
QDate DateTimeToQDate(TDateTime dt);
TDateTime QDateToDateTime(const QDate& date);

} // namespace kestro
