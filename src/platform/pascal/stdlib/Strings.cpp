// Text functions. Numbers and dates as text go through the foundation's
// conversions with the process-wide FormatSettings.

#include "FormatFunction.h"
#include "LibraryUtil.h"

#include "platform/core/Format.h"

namespace kestro::pascal::lib {

namespace {

// The index is 1-based and raised to 1 when lower, so Copy('hello', 0, 2) gives 'he' and
// Copy('hello', 2, 3) gives 'ell'. An index past the end, or a count of 0 or less, gives an empty
// string. A count past the end stops at the end.
QString copy(const QString& s, std::int64_t index, std::int64_t count)
{
    if (index < 1) index = 1;
    if (index > s.size() || count <= 0) return {};
    return s.mid(qsizetype(index - 1), qsizetype(std::min<std::int64_t>(count, s.size())));
}

// Blanks and control characters, as Trim removes them.
bool trimmed(QChar c) { return c.unicode() <= 32; }

// Compares UTF-16 code units; callers should use only the sign of the result.
int compareOrdinal(const QString& a, const QString& b)
{
    const int c = QString::compare(a, b, Qt::CaseSensitive);
    return c;
}

// UpperCase, CompareText and SameText change only the ASCII letters; the
// Ansi forms every letter.
QChar asciiUpper(QChar c) { return c >= u'a' && c <= u'z' ? QChar(c.unicode() - 32) : c; }

QString asciiUpper(QString s)
{
    for (QChar& c : s) c = asciiUpper(c);
    return s;
}

// The answer is a 1-based position, or 0 when the substring is not found, is empty, or the offset
// lies outside 1..size. Pos('lo', 'hello') finds index 3 and answers 4.
int pos(const QString& sub, const QString& s, std::int64_t offset)
{
    if (sub.isEmpty() || offset < 1 || offset > s.size()) return 0;
    return int(s.indexOf(sub, qsizetype(offset - 1)) + 1);
}

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// ORing with 0x20 folds 'A'..'F' onto 'a'..'f'; any other character gives -1.
int hexDigit(QChar c)
{
    if (isDigit(c)) return c.unicode() - '0';
    const char16_t l = c.unicode() | 0x20;
    return l >= 'a' && l <= 'f' ? l - 'a' + 10 : -1;
}

// Val of a whole number in lo..hi: leading blanks, a sign, decimal digits or
// hexadecimal after "$" or "0x". Answers the 1-based position of the first
// character that does not fit (past the end when a digit is missing), or 0.
int valInteger(const QString& s, std::int64_t lo, std::int64_t hi, std::int64_t& out)
{
    // Only spaces are skipped, not tabs. The sign comes before the "$" or "0x" prefix.
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n && s[i] == u' ') ++i;
    const bool negative = i < n && s[i] == u'-';
    if (i < n && (s[i] == u'-' || s[i] == u'+')) ++i;
    int base = 10;
    if (i < n && s[i] == u'$') { base = 16; ++i; }
    else if (i + 1 < n && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) { base = 16; i += 2; }
    // Nothing after the sign or prefix gives the position just past the end, so "-" answers 2.
    if (i >= n) return int(n + 1);
    // the magnitude may reach one past hi for the lowest negative value
    const std::uint64_t limit = negative ? std::uint64_t(-(lo + 1)) + 1 : std::uint64_t(hi);
    std::uint64_t v = 0;
    for (; i < n; ++i) {
        const int d = base == 16 ? hexDigit(s[i]) : (isDigit(s[i]) ? s[i].unicode() - '0' : -1);
        if (d < 0) return int(i + 1);
        // Checked before multiplying, so v never overflows. For "3000000000" read as Int32, v is
        // 300000000 at the last digit and the bound is 214748364, so the answer is position 10.
        if (v > (limit - std::uint64_t(d)) / std::uint64_t(base)) return int(i + 1);
        v = v * std::uint64_t(base) + std::uint64_t(d);
    }
    // The negation is done in unsigned arithmetic, so a magnitude one past hi lands on lo.
    out = negative ? std::int64_t(0 - v) : std::int64_t(v);
    return 0;
}

// Val of a real number with "." as the decimal point and an optional exponent.
int valFloat(const QString& s, double& out)
{
    const qsizetype n = s.size();
    qsizetype i = 0;
    while (i < n && s[i] == u' ') ++i;
    const qsizetype start = i;
    if (i < n && (s[i] == u'-' || s[i] == u'+')) ++i;
    qsizetype digits = 0;
    while (i < n && isDigit(s[i])) { ++i; ++digits; }
    if (i < n && s[i] == u'.') {
        ++i;
        while (i < n && isDigit(s[i])) { ++i; ++digits; }
    }
    if (digits == 0) return int(i + 1);
    if (i < n && (s[i] == u'e' || s[i] == u'E')) {
        ++i;
        if (i < n && (s[i] == u'-' || s[i] == u'+')) ++i;
        if (i >= n || !isDigit(s[i])) return int(i + 1);
        while (i < n && isDigit(s[i])) ++i;
    }
    if (i < n) return int(i + 1);
    // Converts from the sign onward, with the leading spaces already skipped.
    out = s.mid(start).toDouble();
    return 0;
}

// Built once on first use, as pairs of a script signature and its function, which addFunctions
// registers together.
const std::vector<Fn>& table()
{
    static const std::vector<Fn> t = {
        {"function Copy(const S: string; Index, Count: Integer): string", [](VariantArray& a) {
             return Variant(copy(text(a, 0), integer(a, 1), integer(a, 2)));
         }},
        {"function Pos(const SubStr, S: string; Offset: Integer = 1): Integer", [](VariantArray& a) {
             return Variant(pos(text(a, 0), text(a, 1), integer(a, 2)));
         }},
        {"function PosEx(const SubStr, S: string; Offset: Integer = 1): Integer", [](VariantArray& a) {
             return Variant(pos(text(a, 0), text(a, 1), integer(a, 2)));
         }},
        {"function LastDelimiter(const Delimiters, S: string): Integer", [](VariantArray& a) {
             // Scans from the end for the last character found in Delimiters and answers its
             // 1-based position, or 0. For "." in "a.b.c" it answers 4.
             const QString delimiters = text(a, 0), s = text(a, 1);
             qsizetype i = s.size();
             while (i > 0 && !delimiters.contains(s[i - 1])) --i;
             return Variant(int(i));
         }},
        {"procedure Delete(var S: string; Index, Count: Integer)", [](VariantArray& a) {
             QString s = text(a, 0);
             const std::int64_t i = integer(a, 1), n = integer(a, 2);
             // An index outside 1..size or a count of 0 or less leaves S as it was. The result
             // goes back through the var argument a[0].
             if (i >= 1 && i <= s.size() && n > 0) s.remove(qsizetype(i - 1), qsizetype(std::min<std::int64_t>(n, s.size())));
             a[0] = Variant(s);
             return Variant();
         }},
        {"procedure Insert(const Source: string; var S: string; Index: Integer)", [](VariantArray& a) {
             QString s = text(a, 1);
             // The index is clamped to 1..size+1, so 0 prepends Source and 99 appends it.
             const std::int64_t i = std::clamp<std::int64_t>(integer(a, 2), 1, s.size() + 1);
             s.insert(qsizetype(i - 1), text(a, 0));
             a[1] = Variant(s);
             return Variant();
         }},
        {"function UpperCase(const S: string): string", [](VariantArray& a) { return Variant(asciiUpper(text(a, 0))); }},
        {"function UpCase(C: Char): Char", [](VariantArray& a) {
             const QString c = text(a, 0);
             // An empty argument comes back empty; otherwise only the first character is kept and
             // upper-cased if ASCII.
             return Variant(c.isEmpty() ? c : QString(asciiUpper(c[0])));
         }},
        {"function LowerCase(const S: string): string", [](VariantArray& a) {
             QString s = text(a, 0);
             // Folds only 'A'..'Z', mirroring UpperCase; the Ansi forms below use Qt's full case
             // mapping.
             for (QChar& c : s) if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + 32);
             return Variant(s);
         }},
        {"function AnsiUpperCase(const S: string): string", [](VariantArray& a) { return Variant(text(a, 0).toUpper()); }},
        {"function AnsiLowerCase(const S: string): string", [](VariantArray& a) { return Variant(text(a, 0).toLower()); }},
        {"function Trim(const S: string): string", [](VariantArray& a) {
             // Strips characters with codes up to 32 from both ends, tabs and line breaks
             // included.
             const QString s = text(a, 0);
             qsizetype b = 0, e = s.size();
             while (b < e && trimmed(s[b])) ++b;
             while (e > b && trimmed(s[e - 1])) --e;
             return Variant(s.mid(b, e - b));
         }},
        {"function TrimLeft(const S: string): string", [](VariantArray& a) {
             const QString s = text(a, 0);
             qsizetype b = 0;
             while (b < s.size() && trimmed(s[b])) ++b;
             return Variant(s.mid(b));
         }},
        {"function TrimRight(const S: string): string", [](VariantArray& a) {
             const QString s = text(a, 0);
             qsizetype e = s.size();
             while (e > 0 && trimmed(s[e - 1])) --e;
             return Variant(s.left(e));
         }},
        {"function TryStrToInt(const S: string; var Value: Integer): Boolean", [](VariantArray& a) {
             std::int32_t v = 0;
             const bool ok = TryStrToInt(text(a, 0), v);
             // Value is written only on success, so the caller's old value survives a failure.
             if (ok) a[1] = Variant(int(v));
             return Variant(ok);
         }},
        {"function TryStrToInt64(const S: string; var Value: Int64): Boolean", [](VariantArray& a) {
             std::int64_t v = 0;
             const bool ok = TryStrToInt64(text(a, 0), v);
             if (ok) a[1] = Variant(v);
             return Variant(ok);
         }},
        {"function TryStrToFloat(const S: string; var Value: Extended): Boolean", [](VariantArray& a) {
             double v = 0;
             const bool ok = TryStrToFloat(text(a, 0), v);
             if (ok) a[1] = Variant(v);
             return Variant(ok);
         }},
        // the kind of V decides how the text is read; V is 0 when it is no number
        {"procedure Val(const S: string; var V: Variant; var Code: Integer)", [](VariantArray& a) {
             // Int32 and Int64 variants are read as whole numbers in their range. Currency gets a
             // currency value, and any other kind, a string included, is read as a real number.
             const Variant::Type kind = arg(a, 1).type();
             int code = 0;
             if (kind == Variant::Type::Int32 || kind == Variant::Type::Int64) {
                 std::int64_t v = 0;
                 const bool wide = kind == Variant::Type::Int64;
                 code = valInteger(text(a, 0), wide ? INT64_MIN : INT32_MIN, wide ? INT64_MAX : INT32_MAX, v);
                 a[1] = wide ? Variant(v) : Variant(int(v));
             } else {
                 double v = 0;
                 code = valFloat(text(a, 0), v);
                 a[1] = kind == Variant::Type::Currency ? Variant::currency(v) : Variant(v);
             }
             a[2] = Variant(code);
             return Variant();
         }},
        {"function IntToStr(Value: Int64): string", [](VariantArray& a) { return Variant(QString::number(integer(a, 0))); }},
        // a negative value is no hexadecimal number to the runtime: a conversion error
        {"function IntToHex(Value: Int64; Digits: Integer): string", [](VariantArray& a) {
             const std::int64_t v = integer(a, 0);
             if (v < 0) fail(QStringLiteral("EConvertError"), QStringLiteral("'%1' is not a valid unsigned value").arg(v));
             return Variant(QString::number(std::uint64_t(v), 16).toUpper().rightJustified(std::clamp(int32(a, 1), 0, 64), u'0'));
         }},
        {"function StrToInt(const S: string): Integer", [](VariantArray& a) { return Variant(int(StrToInt(text(a, 0)))); }},
        {"function StrToIntDef(const S: string; Default: Integer): Integer", [](VariantArray& a) {
             return Variant(int(StrToIntDef(text(a, 0), int32(a, 1))));
         }},
        {"function StrToInt64(const S: string): Int64", [](VariantArray& a) { return Variant(std::int64_t(StrToInt64(text(a, 0)))); }},
        {"function StrToInt64Def(const S: string; Default: Int64): Int64", [](VariantArray& a) {
             return Variant(std::int64_t(StrToInt64Def(text(a, 0), integer(a, 1))));
         }},
        {"function FloatToStr(Value: Extended): string", [](VariantArray& a) { return Variant(FloatToStr(real(a, 0))); }},
        {"function StrToFloat(const S: string): Extended", [](VariantArray& a) { return Variant(StrToFloat(text(a, 0))); }},
        {"function StrToFloatDef(const S: string; Default: Extended): Extended", [](VariantArray& a) {
             return Variant(StrToFloatDef(text(a, 0), real(a, 1)));
         }},
        {"function FloatToStrF(Value: Extended; Format: TFloatFormat; Precision, Digits: Integer): string", [](VariantArray& a) {
             return Variant(floatToStrF(real(a, 0), int32(a, 1), int32(a, 2), int32(a, 3)));
         }},
        {"function FormatFloat(const Format: string; Value: Extended): string", [](VariantArray& a) {
             return Variant(FormatFloat(text(a, 0), real(a, 1)));
         }},
        {"function CurrToStr(Value: Currency): string", [](VariantArray& a) {
             return Variant(CurrToStr(arg(a, 0).toCurrencyScaled()));
         }},
        {"function Format(const Format: string; const Args: array of const): string", [](VariantArray& a) {
             return Variant(format(text(a, 0), arg(a, 1).toArray()));
         }},
        {"function StringReplace(const S, OldPattern, NewPattern: string; Flags: TReplaceFlags): string", [](VariantArray& a) {
             QString s = text(a, 0);
             const QString oldP = text(a, 1), newP = text(a, 2);
             const std::int64_t flags = integer(a, 3);
             if (oldP.isEmpty()) return Variant(s);
             const Qt::CaseSensitivity cs = (flags & 2) ? Qt::CaseInsensitive : Qt::CaseSensitive;
             if (flags & 1) return Variant(s.replace(oldP, newP, cs));
             const qsizetype at = s.indexOf(oldP, 0, cs);
             if (at >= 0) s.replace(at, oldP.size(), newP);
             return Variant(s);
         }},
        {"function CompareText(const S1, S2: string): Integer", [](VariantArray& a) {
             // Only ASCII letters are folded before the ordinal comparison, so 'é' and 'É' still
             // differ.
             return Variant(compareOrdinal(asciiUpper(text(a, 0)), asciiUpper(text(a, 1))));
         }},
        {"function CompareStr(const S1, S2: string): Integer", [](VariantArray& a) {
             return Variant(compareOrdinal(text(a, 0), text(a, 1)));
         }},
        {"function SameText(const S1, S2: string): Boolean", [](VariantArray& a) {
             return Variant(asciiUpper(text(a, 0)) == asciiUpper(text(a, 1)));
         }},
        {"function AnsiCompareText(const S1, S2: string): Integer", [](VariantArray& a) {
             // Lower-cases every letter, then compares with the platform locale's rules.
             return Variant(QString::localeAwareCompare(text(a, 0).toLower(), text(a, 1).toLower()));
         }},
        {"function AnsiCompareStr(const S1, S2: string): Integer", [](VariantArray& a) {
             return Variant(QString::localeAwareCompare(text(a, 0), text(a, 1)));
         }},
        {"function QuotedStr(const S: string): string", [](VariantArray& a) {
             // Doubles each single quote and wraps the result, so it's becomes 'it''s'.
             QString s = text(a, 0);
             s.replace(u'\'', QStringLiteral("''"));
             return Variant(u'\'' + s + u'\'');
         }},
        {"function StringOfChar(C: Char; Count: Integer): string", [](VariantArray& a) {
             const QString c = text(a, 0);
             // A negative count gives an empty string, and an empty C gives an empty string too. A
             // count above the engine's maximum string length raises ERangeError before any memory
             // is taken.
             const std::int64_t n = std::max<std::int64_t>(integer(a, 1), 0);
             if (n > Engine::kMaxStringLength) fail(QStringLiteral("ERangeError"), QStringLiteral("Invalid length"));
             return Variant(c.isEmpty() ? QString() : QString(qsizetype(n), c[0]));
         }},
        {"function BoolToStr(B: Boolean; UseBoolStrs: Boolean = False): string", [](VariantArray& a) {
             const bool b = boolean(a, 0);
             // Without UseBoolStrs the answer is "-1" for true and "0" for false.
             if (boolean(a, 1)) return Variant(b ? QStringLiteral("True") : QStringLiteral("False"));
             return Variant(b ? QStringLiteral("-1") : QStringLiteral("0"));
         }},
    };
    return t;
}

} // namespace

void registerStrings(Engine& e) { addFunctions(e, table()); }

} // namespace kestro::pascal::lib
