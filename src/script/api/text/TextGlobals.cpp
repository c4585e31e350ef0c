// The global functions on text, numbers and dates.

#include "script/api/GlobalFunctions.h"

#include "platform/core/Format.h"
#include "platform/ui/AppTitle.h"
#include "platform/ui/Ui.h"
#include "platform/pascal/stdlib/LibraryUtil.h"
#include "platform/text/CurrencyWords.h"
#include "platform/text/DecimalRounding.h"

#include <cstdlib>
#include <limits>

namespace kestro::api {

namespace {

using pascal::lib::boolean;
using pascal::lib::int32;
using pascal::lib::integer;
using pascal::lib::real;
using pascal::lib::text;
namespace words = kestro::text;

// --- dates

Variant weekOfTheYear(VariantArray& a)
{
    // QDate::weekNumber gives the ISO 8601 week, 1 to 53, of the date part; the time of day plays
    // no part.
    return Variant(DateTimeToQDate(real(a, 0)).weekNumber());
}

Variant weekOfTheYear2(VariantArray& a)
{
    int year = 0;
    // weekNumber also reports the ISO year that owns the week, which can differ from the calendar
    // year in the first or last days of a year, because those days can belong to a week of the
    // neighbouring year.
    const int week = DateTimeToQDate(real(a, 0)).weekNumber(&year);
    // The year goes back into the var argument only when the caller passed one.
    if (a.size() > 1) a[1] = Variant(year);
    return Variant(week);
}

// Both values as whole milliseconds, the distance in whole units; the rest
// is dropped. A year is 365.25 days and a month 30.4375.
std::int64_t unitsBetween(const VariantArray& a, std::int64_t unit)
{
    // The absolute value makes the order of ANow and AThen irrelevant, and integer division drops
    // the rest, so 36 hours gives DaysBetween 1.
    const std::int64_t span = DateTimeToMilliseconds(real(a, 0)) - DateTimeToMilliseconds(real(a, 1));
    return std::llabs(span) / unit;
}

// Each unit becomes its own instantiation, so every table row gets a plain function pointer; the
// 32-bit form narrows the count to int for rows that return Integer.
template <std::int64_t Unit>
Variant between32(VariantArray& a) { return Variant(int(unitsBetween(a, Unit))); }
template <std::int64_t Unit>
Variant between64(VariantArray& a) { return Variant(unitsBetween(a, Unit)); }

// One day in milliseconds, 24 * 3600 * 1000; the week row multiplies it by 7.
constexpr std::int64_t kDay = 86400000;

Variant sqlDateTimeToDateTime(VariantArray& a)
{
    const QString s = text(a, 0);
    // A copy of the global settings, so forcing SQL separators never changes the user's own
    // formats.
    FormatSettings fs = FormatSettings::global();
    fs.dateSeparator = u'-';
    fs.shortDateFormat = QStringLiteral("yyyy-mm-dd");
    fs.longDateFormat = QStringLiteral("yyyy-mm-dd hh:nn:ss.000");
    fs.shortTimeFormat = QStringLiteral("hh:nn:ss.000");
    // milliseconds in SQL text follow a ".", whatever the user's separator
    fs.decimalSeparator = u'.';
    TDateTime out = 0;
    // SQL text such as yyyy-mm-dd hh:nn:ss is tried with ':' between time fields first, then with
    // '.'; the first separator that parses wins.
    for (QChar timeSeparator : {u':', u'.'}) {
        fs.timeSeparator = timeSeparator;
        if (TryStrToDateTime(s, out, fs)) return Variant::dateTime(out);
    }
    // Reached only when both tries failed: StrToDateTime runs again only for its exception text,
    // and its result is discarded.
    try {
        StrToDateTime(s, fs);
    } catch (const ConversionError& e) {
        // The message is shown to the user instead of being raised to the script, and the function
        // then goes on to return 0.
        Ui::message(applicationTitle(), QStringLiteral("EConvertError") + u'\r' + e.message());
    }
    return Variant::dateTime(0);
}

// --- text

Variant replaceStr(VariantArray& a)
{
    QString s = text(a, 0);
    const QString from = text(a, 1);
    // The guard leaves the text unchanged when the search text is empty; every match is replaced,
    // case-sensitively.
    if (!from.isEmpty()) s.replace(from, text(a, 2), Qt::CaseSensitive);
    return Variant(s);
}

// Every character of Delimiters separates on its own, and adjacent delimiters give empty parts:
// "a,,b" with "," gives "a", "", "b", and a trailing delimiter adds a final empty part. Empty
// input gives an empty array, and empty Delimiters gives the whole text as one part.
Variant splitString(VariantArray& a)
{
    const QString s = text(a, 0), delimiters = text(a, 1);
    VariantArray parts;
    if (s.isEmpty()) return Variant(parts);
    qsizetype from = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (!delimiters.contains(s[i])) continue;
        parts.append(Variant(s.mid(from, i - from)));
        from = i + 1;
    }
    parts.append(Variant(s.mid(from)));
    return Variant(parts);
}

// --- numbers

[[noreturn]] void notAFloat(const QString& s)
{
    throw ConversionError(QStringLiteral("'%1' is not a valid floating point value").arg(s));
}

// A money amount read from its digits, never through a double: rounded to
// four decimals, halves to even.
Variant strToCurrency(VariantArray& a)
{
    const QString s = text(a, 0);
    const QString decArg = a.size() > 1 ? text(a, 1) : QStringLiteral(".");
    const QString thouArg = a.size() > 2 ? text(a, 2) : QStringLiteral(",");
    const QChar dec = decArg.isEmpty() ? QChar() : decArg[0];
    const QChar thou = thouArg.isEmpty() ? QChar() : thouArg[0];
    // A thousand separator anywhere rejects the text, so "1,000" fails with the defaults, because
    // the separator is never skipped as a digit group.
    if (!thou.isNull() && s.contains(thou)) notAFloat(s);

    const QString t = s.trimmed();
    qsizetype i = 0;
    const bool negative = i < t.size() && t[i] == u'-';
    // One optional sign. Once a decimal point has been read, a second one ends the scan, and the
    // check for trailing text then rejects it.
    if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) ++i;
    QString digits; // without the point; `scale` of them are decimals
    int scale = 0;
    bool any = false, point = false;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c >= u'0' && c <= u'9') {
            any = true;
            digits += c;
            if (point) ++scale;
        } else if (!point && !dec.isNull() && c == dec) {
            point = true;
        } else {
            break;
        }
    }
    // At least one digit before the exponent is needed; ".5" passes but "." and "" fail.
    if (!any) notAFloat(s);
    std::int64_t exponent = 0;
    if (i < t.size() && (t[i] == u'e' || t[i] == u'E')) {
        ++i;
        const bool expNegative = i < t.size() && t[i] == u'-';
        if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) ++i;
        bool expDigits = false;
        for (; i < t.size() && t[i] >= u'0' && t[i] <= u'9'; ++i) {
            expDigits = true;
            // The exponent stops at 100000 so that typed digits cannot overflow; any exponent that
            // large already rejects or zeroes the amount below.
            exponent = std::min<std::int64_t>(exponent * 10 + t[i].digitValue(), 100000);
        }
        // An 'e' with no digits after it is not a number.
        if (!expDigits) notAFloat(s);
        if (expNegative) exponent = -exponent;
    }
    // Anything left over, such as spaces between the digits or a unit, rejects the text.
    if (i < t.size()) notAFloat(s);

    // value = digits * 10^shift ten-thousandths
    while (digits.size() > 1 && digits[0] == u'0') digits.remove(0, 1);
    // Counted in ten-thousandths: "12.345" gives digits 12345, scale 3 and shift 1, so whole is
    // "123450", which is 12.3450. "1.23456" gives shift -1, so the dropped digit is "6" and whole
    // is "12345".
    const std::int64_t shift = exponent - scale + 4;
    QString whole = digits, dropped;
    if (shift >= 0) {
        // Zero takes no padding zeros. The padding stops at 40, which is enough to push a nonzero
        // value past the 19-digit check.
        if (digits != QLatin1String("0")) whole += QString(qsizetype(std::min<std::int64_t>(shift, 40)), u'0');
    } else {
        const qsizetype k = qsizetype(std::min<std::int64_t>(-shift, 100000));
        // Left zeros are padded so that whole keeps at least one digit: "0.00005" has digits "5",
        // shift -1 and k 1, becomes "05", and splits into whole "0" and dropped "5".
        if (k >= whole.size()) whole = QString(k - whole.size() + 1, u'0') + whole;
        dropped = whole.right(k);
        whole.chop(k);
    }
    if (whole.size() > 19) notAFloat(s);
    bool ok = false;
    std::uint64_t magnitude = whole.toULongLong(&ok);
    if (!ok) notAFloat(s);
    if (!dropped.isEmpty()) {
        // The dropped digits are compared with one half: a first digit below or above 5 decides,
        // and a 5 followed by any nonzero digit is above one half.
        int cmpHalf = dropped[0] < u'5' ? -1 : dropped[0] > u'5' ? 1 : 0;
        for (qsizetype k = 1; cmpHalf == 0 && k < dropped.size(); ++k)
            if (dropped[k] != u'0') cmpHalf = 1;
        // Exactly one half rounds to even: "0.00005" stays 0 and "0.00015" rounds from 1 to 2,
        // giving 0.0002.
        if (cmpHalf > 0 || (cmpHalf == 0 && magnitude % 2 != 0)) ++magnitude;
    }
    // A negative amount may reach one more than the positive maximum, so the smallest int64 is
    // reachable.
    const std::uint64_t limit = std::uint64_t(std::numeric_limits<std::int64_t>::max()) + (negative ? 1 : 0);
    if (magnitude > limit) notAFloat(s);
    // Negating in unsigned arithmetic and then converting yields the two's-complement negative,
    // including the smallest int64 itself.
    const std::int64_t scaled = negative ? std::int64_t(0 - magnitude) : std::int64_t(magnitude);
    return Variant::currencyFromScaled(scaled);
}

Variant decimalSeparator(VariantArray&) { return Variant(QString(FormatSettings::global().decimalSeparator)); }

Variant rgb(VariantArray& a)
{
    // Only the low byte of each channel is kept, with red in bits 0 to 7, green in 8 to 15 and
    // blue in 16 to 23, so RGB(255, 128, 0) is 255 + 128 * 256 = 33023, and 256 counts as 0.
    return Variant(int((integer(a, 0) & 0xFF) | (integer(a, 1) & 0xFF) << 8 | (integer(a, 2) & 0xFF) << 16));
}

Variant decimalRoundExt(VariantArray& a)
{
    const int rule = a.size() > 2 ? int32(a, 2) : int(words::DecimalRounding::HalfEven);
    // A rounding rule outside 0 through RndUp returns the value as it came, unrounded.
    if (rule < 0 || rule > int(words::DecimalRounding::RndUp)) return Variant(real(a, 0));
    return Variant(words::DecimalRoundExt(real(a, 0), int32(a, 1), words::DecimalRounding(rule)));
}

Variant amountToWords(VariantArray& a, words::WordsLanguage language, const char* defaultCurrency)
{
    // The defaults match the declared signature: the language's own currency and 2 decimals.
    const QString currency = a.size() > 1 ? text(a, 1) : QString::fromLatin1(defaultCurrency);
    const int decimals = a.size() > 2 ? int32(a, 2) : 2;
    return Variant(words::AmountToWords(real(a, 0), currency, language, decimals, boolean(a, 3)));
}

Variant toWords(VariantArray& a) { return amountToWords(a, words::WordsLanguage::English, "usd"); }
Variant toWordsRu(VariantArray& a) { return amountToWords(a, words::WordsLanguage::Russian, "rub"); }

} // namespace

// Text, numbers and dates. The library's own functions (IncMonth, PosEx,
// IntToHex, Power, IntPower, Random, RandomRange) stay the project engine's:
// their rows serve report scripts only.
std::span<const GlobalFunction> textGlobals()
{
    // Built once, on the first call; rows with a null handler are marked GlobalLibraryServed.
    static const GlobalFunction rows[] = {
        {"function WeekOfTheYear (const AValue: TDateTime): Word", weekOfTheYear, GlobalPure, "ctDate"},
        {"function WeekOfTheYear2 (const AValue: TDateTime; var AYear: Word): Word", weekOfTheYear2, GlobalNone, "ctDate"},
        {"function YearsBetween(const ANow, AThen: TDateTime): Integer", between32<31557600000>, GlobalPure, "ctDate"},
        {"function MonthsBetween(const ANow, AThen: TDateTime): Integer", between32<2629800000>, GlobalPure, "ctDate"},
        {"function WeeksBetween(const ANow, AThen: TDateTime): Integer", between32<7 * kDay>, GlobalPure, "ctDate"},
        {"function DaysBetween(const ANow, AThen: TDateTime): Integer", between32<kDay>, GlobalPure, "ctDate"},
        {"function HoursBetween(const ANow, AThen: TDateTime): Int64", between64<3600000>, GlobalPure, "ctDate"},
        {"function MinutesBetween (const ANow, AThen: TDateTime): Int64", between64<60000>, GlobalPure, "ctDate"},
        {"function SecondsBetween(const ANow, AThen: TDateTime): Int64", between64<1000>, GlobalPure, "ctDate"},
        {"function MilliSecondsBetween(const ANow, AThen: TDateTime): Int64", between64<1>, GlobalPure, "ctDate"},
        {"function IncMonth(const DateTime: TDateTime; NumberOfMonths: TDateTime): TDateTime", nullptr, GlobalLibraryServed, "ctDate"},
        {"function SQLDateTimeToDateTime (const DateTime: string) : TDateTime", sqlDateTimeToDateTime, GlobalNone, "ctDate"},
        {"function ReplaceStr(const AText, AFromText, AToText: string): string", replaceStr, GlobalPure, "ctString"},
        {"function SplitString(const S, Delimiters: string): array of string", splitString, GlobalPure, "ctString"},
        {"function PosEx(const SubStr, S: string; Offset: Integer = 1): Integer", nullptr, GlobalLibraryServed, "ctString"},
        {"function ToWords(value: real; currencyName: string = 'usd'; qDec: integer = 2; Fraction: boolean = false): string", toWords, GlobalPure, "ctConv"},
        {"function ToWordsRu(value: real; currencyName: string = 'rub'; qDec: integer = 2; Fraction: boolean = false): string", toWordsRu, GlobalPure, "ctConv"},
        {"function StrToCurrency(s: string; DecimalSeparator: Char = '.'; ThousandSeparator: Char = ','): Currency", strToCurrency, GlobalPure, "ctConv"},
        {"function DecimalSeparator: string", decimalSeparator, GlobalPure, "ctOther"},
        {"function IntToHex(Value: Integer; Digits: Integer): string", nullptr, GlobalLibraryServed, "ctConv"},
        {"function Power(const Base: Extended; const Exponent: Extended): Extended", nullptr, GlobalLibraryServed, "ctMath"},
        {"function IntPower(const Base: Extended; const Exponent: integer): Extended", nullptr, GlobalLibraryServed, "ctMath"},
        {"function RGB(r, g, b: Byte): TColor", rgb, GlobalPure, "ctConv"},
        {"function DecimalRoundExt(Value: extended; NDFD: integer; Ctrl: tDecimalRoundingCtrl = drHalfEven): extended", decimalRoundExt, GlobalPure, "ctMath"},
        {"function Random(Range: Integer): Integer", nullptr, GlobalLibraryServed, nullptr},
        {"function RandomRange(RangeFrom, RangeTo: Integer): Integer", nullptr, GlobalLibraryServed, nullptr},
    };
    // The span points into the static array, so it stays valid for the whole run.
    return rows;
}

} // namespace kestro::api
