// Dates, times and arithmetic. Dates go through the foundation's calendar
// and FormatSettings; errors of the conversions become EConvertError.

#include "LibraryUtil.h"

#include "platform/core/Format.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <cmath>

namespace kestro::pascal::lib {

namespace {

// One generator, built as a function-local static on the first call, is shared by Random and
// RandomRange. The millisecond clock is cut to 32 bits to form its seed, and Randomize reseeds
// this same object.
QRandomGenerator& generator()
{
    // seeded from the clock at start-up, and again by Randomize
    static QRandomGenerator g(quint32(QDateTime::currentMSecsSinceEpoch()));
    return g;
}

// Two integers are compared in 64 bits, and the result is narrowed back to Int32 when it fits. If
// either argument is a float, both are compared as doubles, so Max(3, 2.5) gives 3.0 as a Double.
Variant minMax(const VariantArray& a, bool wantMax)
{
    const Variant x = arg(a, 0), y = arg(a, 1);
    if (x.isInteger() && y.isInteger()) {
        const std::int64_t p = x.toInt64(), q = y.toInt64();
        const std::int64_t r = wantMax ? std::max(p, q) : std::min(p, q);
        return r >= INT32_MIN && r <= INT32_MAX ? Variant(int(r)) : Variant(r);
    }
    const double p = x.toDouble(), q = y.toDouble();
    return Variant(wantMax ? std::max(p, q) : std::min(p, q));
}

// Raises EInvalidOp through fail and never returns to its caller, which is why the lambdas below
// may call it with no return statement after it.
[[noreturn]] void invalidOp() { fail(QStringLiteral("EInvalidOp"), QStringLiteral("Invalid floating point operation")); }

// A result no Double holds is an error, never an infinity passed on.
Variant finite(double r)
{
    // NaN and infinity raise different errors. Exp(1000) overflows to infinity and raises
    // EOverflow, while a NaN raises EInvalidOp.
    if (std::isnan(r)) invalidOp();
    if (std::isinf(r)) fail(QStringLiteral("EOverflow"), QStringLiteral("Floating point overflow"));
    return Variant(r);
}

// Ceil and Floor answer an Integer: a value beyond it has no answer.
Variant whole(double r)
{
    // The negated test also rejects NaN, because every comparison with NaN is false. Ceil(3e9)
    // gives 3e9, which lies outside the Integer range, so it raises EInvalidOp.
    if (!(r >= INT32_MIN && r <= INT32_MAX)) invalidOp();
    return Variant(int(r));
}

// Round and Trunc answer an Int64: a value beyond it has no answer.
Variant whole64(double r)
{
    // The range is half-open because 2^63 itself has no Int64 value while -2^63 has one. Passing
    // the check first keeps the cast to int64 defined, and a NaN fails the check.
    if (!(r >= -9223372036854775808.0 && r < 9223372036854775808.0)) invalidOp();
    return Variant(std::int64_t(r));
}

// The table is built once, on the first call. Each Fn pairs a Pascal declaration with its body,
// and a var parameter is returned to the script by assigning to the matching slot of a.
const std::vector<Fn>& table()
{
    static const std::vector<Fn> t = {
        // --- dates
        {"function Now: TDateTime", [](VariantArray&) { return Variant::dateTime(Now()); }},
        {"function Date: TDateTime", [](VariantArray&) { return Variant::dateTime(Date()); }},
        {"function Time: TDateTime", [](VariantArray&) { return Variant::dateTime(Time()); }},
        {"function EncodeDate(Year, Month, Day: Word): TDateTime", [](VariantArray& a) {
             return Variant::dateTime(EncodeDate(int32(a, 0), int32(a, 1), int32(a, 2)));
         }},
        {"function EncodeTime(Hour, Min, Sec, MSec: Word): TDateTime", [](VariantArray& a) {
             return Variant::dateTime(EncodeTime(int32(a, 0), int32(a, 1), int32(a, 2), int32(a, 3)));
         }},
        {"function TryEncodeDate(Year, Month, Day: Word; var Date: TDateTime): Boolean", [](VariantArray& a) {
             // The var Date slot a[3] is written only on success, so a failed call leaves the
             // caller's variable as it was.
             TDateTime d = 0;
             const bool ok = TryEncodeDate(int32(a, 0), int32(a, 1), int32(a, 2), d);
             if (ok) a[3] = Variant::dateTime(d);
             return Variant(ok);
         }},
        {"function TryEncodeTime(Hour, Min, Sec, MSec: Word; var Time: TDateTime): Boolean", [](VariantArray& a) {
             // As in TryEncodeDate, the var Time slot a[4] is written only on success.
             TDateTime t = 0;
             const bool ok = TryEncodeTime(int32(a, 0), int32(a, 1), int32(a, 2), int32(a, 3), t);
             if (ok) a[4] = Variant::dateTime(t);
             return Variant(ok);
         }},
        {"procedure DecodeDate(const DateTime: TDateTime; var Year, Month, Day: Word)", [](VariantArray& a) {
             // All three var parameters are overwritten after DecodeDate fills y, m and d.
             int y = 0, m = 0, d = 0;
             DecodeDate(real(a, 0), y, m, d);
             a[1] = Variant(y); a[2] = Variant(m); a[3] = Variant(d);
             return Variant();
         }},
        {"procedure DecodeTime(const DateTime: TDateTime; var Hour, Min, Sec, MSec: Word)", [](VariantArray& a) {
             // All four var parameters are overwritten after DecodeTime fills h, n, s and ms.
             int h = 0, n = 0, s = 0, ms = 0;
             DecodeTime(real(a, 0), h, n, s, ms);
             a[1] = Variant(h); a[2] = Variant(n); a[3] = Variant(s); a[4] = Variant(ms);
             return Variant();
         }},
        {"function DateToStr(const DateTime: TDateTime): string", [](VariantArray& a) { return Variant(DateToStr(real(a, 0))); }},
        {"function TimeToStr(const DateTime: TDateTime): string", [](VariantArray& a) { return Variant(TimeToStr(real(a, 0))); }},
        {"function DateTimeToStr(const DateTime: TDateTime): string", [](VariantArray& a) { return Variant(DateTimeToStr(real(a, 0))); }},
        {"function StrToDate(const S: string): TDateTime", [](VariantArray& a) { return Variant::dateTime(StrToDate(text(a, 0))); }},
        {"function StrToTime(const S: string): TDateTime", [](VariantArray& a) { return Variant::dateTime(StrToTime(text(a, 0))); }},
        {"function StrToDateTime(const S: string): TDateTime", [](VariantArray& a) { return Variant::dateTime(StrToDateTime(text(a, 0))); }},
        {"function StrToDateDef(const S: string; const Default: TDateTime): TDateTime", [](VariantArray& a) {
             return Variant::dateTime(StrToDateDef(text(a, 0), real(a, 1)));
         }},
        {"function StrToDateTimeDef(const S: string; const Default: TDateTime): TDateTime", [](VariantArray& a) {
             return Variant::dateTime(StrToDateTimeDef(text(a, 0), real(a, 1)));
         }},
        {"function FormatDateTime(const Format: string; DateTime: TDateTime): string", [](VariantArray& a) {
             return Variant(FormatDateTime(text(a, 0), real(a, 1)));
         }},
        {"function DayOfWeek(const DateTime: TDateTime): Integer", [](VariantArray& a) { return Variant(DayOfWeek(real(a, 0))); }},
        // the month count is a whole number: a fraction is rounded
        {"function IncMonth(const DateTime: TDateTime; NumberOfMonths: TDateTime = 1): TDateTime", [](VariantArray& a) {
             // The rounded count is clamped to ±120000 months, that is ±10000 years, before it is
             // narrowed, so the conversion to int cannot overflow.
             const std::int64_t months = roundHalfEven(real(a, 1));
             return Variant::dateTime(IncMonth(real(a, 0), int(std::clamp<std::int64_t>(months, -120000, 120000))));
         }},
        {"function IsLeapYear(Year: Word): Boolean", [](VariantArray& a) { return Variant(IsLeapYear(int32(a, 0))); }},
        {"function DaysInMonth(const DateTime: TDateTime): Word", [](VariantArray& a) { return Variant(DaysInMonth(real(a, 0))); }},
        {"function DaysInAMonth(const Year, Month: Word): Word", [](VariantArray& a) { return Variant(DaysInAMonth(int32(a, 0), int32(a, 1))); }},

        // --- arithmetic
        {"function Abs(X: Variant): Variant", [](VariantArray& a) {
             const Variant x = arg(a, 0);
             // An Int32 stays Int32, another integer stays Int64 and everything else becomes a
             // Double. The Int32 case computes its absolute value in 64 bits before narrowing it.
             if (x.type() == Variant::Type::Int32) return Variant(int(std::abs(std::int64_t(x.toInt()))));
             if (x.isInteger()) return Variant(std::int64_t(std::llabs(x.toInt64())));
             return Variant(std::fabs(x.toDouble()));
         }},
        {"function Round(X: Extended): Int64", [](VariantArray& a) { return whole64(std::nearbyint(real(a, 0))); }},
        {"function Trunc(X: Extended): Int64", [](VariantArray& a) { return whole64(std::trunc(real(a, 0))); }},
        {"function Int(X: Extended): Extended", [](VariantArray& a) { return Variant(std::trunc(real(a, 0))); }},
        {"function Frac(X: Extended): Extended", [](VariantArray& a) { const double x = real(a, 0); return Variant(x - std::trunc(x)); }},
        {"function Sqrt(X: Extended): Extended", [](VariantArray& a) {
             const double x = real(a, 0);
             // A negative argument raises EInvalidOp instead of returning NaN.
             if (x < 0) invalidOp();
             return Variant(std::sqrt(x));
         }},
        {"function Sqr(X: Variant): Variant", [](VariantArray& a) {
             const Variant x = arg(a, 0);
             // An integer is squared in 64 bits and always gives an Int64, even for an Int32
             // argument. A float goes through finite, so a square that overflows to infinity
             // raises EOverflow.
             if (x.isInteger()) return Variant(std::int64_t(x.toInt64() * x.toInt64()));
             return finite(x.toDouble() * x.toDouble());
         }},
        {"function Sin(X: Extended): Extended", [](VariantArray& a) { return Variant(std::sin(real(a, 0))); }},
        {"function Cos(X: Extended): Extended", [](VariantArray& a) { return Variant(std::cos(real(a, 0))); }},
        {"function Tan(X: Extended): Extended", [](VariantArray& a) { return finite(std::tan(real(a, 0))); }},
        {"function ArcTan(X: Extended): Extended", [](VariantArray& a) { return Variant(std::atan(real(a, 0))); }},
        {"function Pi: Extended", [](VariantArray&) { return Variant(M_PI); }},
        {"function Exp(X: Extended): Extended", [](VariantArray& a) { return finite(std::exp(real(a, 0))); }},
        {"function Ln(X: Extended): Extended", [](VariantArray& a) {
             const double x = real(a, 0);
             if (x < 0) invalidOp();
             // The sign is tested first, so Ln(-1) raises EInvalidOp and only an exact zero raises
             // EZeroDivide.
             if (x == 0) fail(QStringLiteral("EZeroDivide"), QStringLiteral("Floating point division by zero"));
             return Variant(std::log(x));
         }},
        {"function Log10(const X: Extended): Extended", [](VariantArray& a) {
             const double x = real(a, 0);
             if (x < 0) invalidOp();
             // Log10 applies the same checks in the same order as Ln.
             if (x == 0) fail(QStringLiteral("EZeroDivide"), QStringLiteral("Floating point division by zero"));
             return Variant(std::log10(x));
         }},
        {"function Ceil(const X: Extended): Integer", [](VariantArray& a) { return whole(std::ceil(real(a, 0))); }},
        {"function Floor(const X: Extended): Integer", [](VariantArray& a) { return whole(std::floor(real(a, 0))); }},
        {"function Sign(const AValue: Variant): Integer", [](VariantArray& a) {
             const Variant x = arg(a, 0);
             if (x.isInteger()) return Variant(int((x.toInt64() > 0) - (x.toInt64() < 0)));
             const double d = x.toDouble();
             return Variant(int((d > 0) - (d < 0)));
         }},
        {"function Power(const Base: Extended; const Exponent: Extended): Extended", [](VariantArray& a) {
             const double b = real(a, 0), x = real(a, 1);
             // A zero exponent returns 1.0 before any other check, so Power(-2, 0) = 1 and
             // Power(0, 0) = 1. A negative base works only with a whole exponent: Power(-2, 3) =
             // -8, while Power(-8, 0.5) raises EInvalidOp.
             if (x == 0) return Variant(1.0);
             if (b < 0 && x != std::trunc(x)) invalidOp();
             return finite(std::pow(b, x));
         }},
        {"function IntPower(const Base: Extended; const Exponent: Integer): Extended", [](VariantArray& a) {
             // A zero base with a negative exponent gives infinity, which finite turns into
             // EOverflow.
             return finite(std::pow(real(a, 0), double(int32(a, 1))));
         }},
        // Random without a range gives a fraction in [0, 1); a range of 0 or less gives 0
        {"function Random(Range: Integer = -2147483648): Variant", [](VariantArray& a) {
             // The default -2147483648 marks a call with no range, so an explicit
             // Random(-2147483648) also returns a fraction. Otherwise the upper bound passed to
             // bounded is excluded: Random(6) gives a value from 0 to 5.
             const std::int64_t r = integer(a, 0);
             if (r == INT32_MIN) return Variant(generator().generateDouble());
             if (r <= 0) return Variant(0);
             return Variant(int(generator().bounded(qint64(0), qint64(r))));
         }},
        {"function RandomRange(RangeFrom, RangeTo: Integer): Integer", [](VariantArray& a) {
             // Reversed bounds are swapped, and the upper bound is excluded. RandomRange(1, 6) and
             // RandomRange(6, 1) both give a value from 1 to 5, and equal bounds return that
             // bound.
             std::int64_t lo = integer(a, 0), hi = integer(a, 1);
             if (lo > hi) std::swap(lo, hi);
             if (lo == hi) return Variant(int(lo));
             return Variant(int(generator().bounded(qint64(lo), qint64(hi))));
         }},
        {"procedure Randomize", [](VariantArray&) {
             // Reseeds the same generator that Random and RandomRange use.
             generator().seed(quint32(QDateTime::currentMSecsSinceEpoch()));
             return Variant();
         }},
        {"function Odd(X: Int64): Boolean", [](VariantArray& a) { return Variant((integer(a, 0) & 1) != 0); }},
        {"procedure Abort", [](VariantArray&) -> Variant { fail(QStringLiteral("EAbort"), QStringLiteral("Operation aborted")); }},
        {"function Min(A, B: Variant): Variant", [](VariantArray& a) { return minMax(a, false); }},
        {"function Max(A, B: Variant): Variant", [](VariantArray& a) { return minMax(a, true); }},
    };
    return t;
}

} // namespace

// Registers every function in the table, then builds the MonthDays constant from DaysInAMonth, so
// the constant always agrees with that function.
void registerDatesAndMath(Engine& e)
{
    addFunctions(e, table());
    // MonthDays[IsLeapYear(Year)][Month]: indexed by a Boolean, then by the month from 1
    VariantArray years;
    // 1999 is a common year and 2000 a leap year, so the pass for leap = true gives February 29
    // days instead of 28.
    for (const bool leap : {false, true}) {
        VariantArray days;
        for (int m = 1; m <= 12; ++m) days << Variant(DaysInAMonth(leap ? 2000 : 1999, m));
        // Each inner array starts at index 1, so MonthDays[x][1] is January. The outer array
        // starts at 0, so False selects the common-year row and True the leap-year row.
        years << Variant::array(days, 1);
    }
    e.addConstant(QStringLiteral("MonthDays"), QStringLiteral("Variant"), Variant::array(years, 0));
}

} // namespace kestro::pascal::lib
