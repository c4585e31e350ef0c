#pragma once
// Pascal-style number and date formatting and parsing with one
// process-wide FormatSettings. SQL text never uses these settings: numbers
// there use ".", times ":".
// Failed conversions raise ConversionError (Variant.h) with the runtime's
// message texts: "'abc' is not a valid floating point value", ...

#include "platform/core/DateTime.h"
#include "platform/core/FormatSettings.h"

#include <QString>
#include <cstdint>

namespace kestro {

// --- numbers to text
// General format: 15 significant digits, trailing zeros dropped, exponent
// form ("1E20", "1.5E-10") below 0.00001 or beyond 15 integer digits.
QString FloatToStr(double v, const FormatSettings& fs = FormatSettings::global());
// Currency held as value * 10000: up to four decimals, trailing zeros dropped.
QString CurrToStr(std::int64_t scaled, const FormatSettings& fs = FormatSettings::global());
// Picture format: "0" digit, "#" optional digit, "." decimal separator,
// "," thousands, "E+0"/"E-0" exponent, "..." and '...' literals, up to three
// sections positive;negative;zero. Rounds half away from zero.
QString FormatFloat(const QString& format, double v, const FormatSettings& fs = FormatSettings::global());

// --- text to numbers
// Blanks around the number are allowed; the decimal separator is the
// settings' one; an exponent "E+2" may follow.
bool TryStrToFloat(const QString& s, double& out, const FormatSettings& fs = FormatSettings::global());
double StrToFloat(const QString& s, const FormatSettings& fs = FormatSettings::global());
double StrToFloatDef(const QString& s, double def, const FormatSettings& fs = FormatSettings::global());
// Leading blanks, a sign, decimal digits or hex after "$", "0x" or "x";
// nothing may follow. Hex may use all 32 (64) bits; decimal must fit.
bool TryStrToInt(const QString& s, std::int32_t& out);
std::int32_t StrToInt(const QString& s);
std::int32_t StrToIntDef(const QString& s, std::int32_t def);
bool TryStrToInt64(const QString& s, std::int64_t& out);
std::int64_t StrToInt64(const QString& s);
std::int64_t StrToInt64Def(const QString& s, std::int64_t def);

// --- dates to text
// Specifiers: c d dd ddd dddd ddddd dddddd e ee g gg m mm mmm mmmm h hh n nn
// s ss z zzz t tt am/pm a/p ampm / : and quoted literals; "m" right after an
// "h" means minutes. An empty format means "c".
QString FormatDateTime(const QString& format, TDateTime dt, const FormatSettings& fs = FormatSettings::global());
QString DateToStr(TDateTime dt, const FormatSettings& fs = FormatSettings::global());
QString TimeToStr(TDateTime dt, const FormatSettings& fs = FormatSettings::global());
QString DateTimeToStr(TDateTime dt, const FormatSettings& fs = FormatSettings::global());

// --- text to dates
// Numbers in the order of the short date format, separated by the date
// separator; a missing year is the current one; two-digit years fall in the
// settings' century window. Times: h[:n[:s[.z]]] with AM/PM before or after.
bool TryStrToDate(const QString& s, TDateTime& out, const FormatSettings& fs = FormatSettings::global());
bool TryStrToTime(const QString& s, TDateTime& out, const FormatSettings& fs = FormatSettings::global());
bool TryStrToDateTime(const QString& s, TDateTime& out, const FormatSettings& fs = FormatSettings::global());
TDateTime StrToDate(const QString& s, const FormatSettings& fs = FormatSettings::global());
TDateTime StrToTime(const QString& s, const FormatSettings& fs = FormatSettings::global());
TDateTime StrToDateTime(const QString& s, const FormatSettings& fs = FormatSettings::global());
TDateTime StrToDateDef(const QString& s, TDateTime def, const FormatSettings& fs = FormatSettings::global());
TDateTime StrToDateTimeDef(const QString& s, TDateTime def, const FormatSettings& fs = FormatSettings::global());

} // namespace kestro
