// Text functions. Numbers and dates as text go through the foundation's
// conversions with the process-wide FormatSettings.

#include "FormatFunction.h"
#include "LibraryUtil.h"

#include "platform/core/Format.h"

namespace kestro::pascal::lib {

namespace {

QString copy(const QString& s, std::int64_t index, std::int64_t count)
{
    if (index < 1) index = 1;
    if (index > s.size() || count <= 0) return {};
    return s.mid(qsizetype(index - 1), qsizetype(std::min<std::int64_t>(count, s.size())));
}

// Blanks and control characters, as Trim removes them.
bool trimmed(QChar c) { return c.unicode() <= 32; }

int compareOrdinal(const QString& a, const QString& b)
{
    const int c = QString::compare(a, b, Qt::CaseSensitive);
    return c;
}

const std::vector<Fn>& table()
{
    static const std::vector<Fn> t = {
        {"function Copy(const S: string; Index, Count: Integer): string", [](VariantArray& a) {
             return Variant(copy(text(a, 0), integer(a, 1), integer(a, 2)));
         }},
        {"function Pos(const SubStr, S: string): Integer", [](VariantArray& a) {
             const QString sub = text(a, 0);
             return Variant(sub.isEmpty() ? 0 : int(text(a, 1).indexOf(sub) + 1));
         }},
        {"function PosEx(const SubStr, S: string; Offset: Integer = 1): Integer", [](VariantArray& a) {
             const QString sub = text(a, 0), s = text(a, 1);
             const std::int64_t offset = integer(a, 2);
             if (sub.isEmpty() || offset < 1 || offset > s.size()) return Variant(0);
             return Variant(int(s.indexOf(sub, qsizetype(offset - 1)) + 1));
         }},
        {"procedure Delete(var S: string; Index, Count: Integer)", [](VariantArray& a) {
             QString s = text(a, 0);
             const std::int64_t i = integer(a, 1), n = integer(a, 2);
             if (i >= 1 && i <= s.size() && n > 0) s.remove(qsizetype(i - 1), qsizetype(std::min<std::int64_t>(n, s.size())));
             a[0] = Variant(s);
             return Variant();
         }},
        {"procedure Insert(const Source: string; var S: string; Index: Integer)", [](VariantArray& a) {
             QString s = text(a, 1);
             const std::int64_t i = std::clamp<std::int64_t>(integer(a, 2), 1, s.size() + 1);
             s.insert(qsizetype(i - 1), text(a, 0));
             a[1] = Variant(s);
             return Variant();
         }},
        // UpperCase and LowerCase change only the ASCII letters; the Ansi forms every letter
        {"function UpperCase(const S: string): string", [](VariantArray& a) {
             QString s = text(a, 0);
             for (QChar& c : s) if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - 32);
             return Variant(s);
         }},
        {"function LowerCase(const S: string): string", [](VariantArray& a) {
             QString s = text(a, 0);
             for (QChar& c : s) if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + 32);
             return Variant(s);
         }},
        {"function AnsiUpperCase(const S: string): string", [](VariantArray& a) { return Variant(text(a, 0).toUpper()); }},
        {"function AnsiLowerCase(const S: string): string", [](VariantArray& a) { return Variant(text(a, 0).toLower()); }},
        {"function Trim(const S: string): string", [](VariantArray& a) {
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
             // ASCII letters compare without case, as upper case
             QString x = text(a, 0), y = text(a, 1);
             for (QChar& c : x) if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - 32);
             for (QChar& c : y) if (c >= u'a' && c <= u'z') c = QChar(c.unicode() - 32);
             return Variant(compareOrdinal(x, y));
         }},
        {"function CompareStr(const S1, S2: string): Integer", [](VariantArray& a) {
             return Variant(compareOrdinal(text(a, 0), text(a, 1)));
         }},
        {"function SameText(const S1, S2: string): Boolean", [](VariantArray& a) {
             return Variant(QString::compare(text(a, 0), text(a, 1), Qt::CaseInsensitive) == 0);
         }},
        {"function AnsiCompareText(const S1, S2: string): Integer", [](VariantArray& a) {
             return Variant(QString::localeAwareCompare(text(a, 0).toLower(), text(a, 1).toLower()));
         }},
        {"function AnsiCompareStr(const S1, S2: string): Integer", [](VariantArray& a) {
             return Variant(QString::localeAwareCompare(text(a, 0), text(a, 1)));
         }},
        {"function QuotedStr(const S: string): string", [](VariantArray& a) {
             QString s = text(a, 0);
             s.replace(u'\'', QStringLiteral("''"));
             return Variant(u'\'' + s + u'\'');
         }},
        {"function StringOfChar(C: Char; Count: Integer): string", [](VariantArray& a) {
             const QString c = text(a, 0);
             const std::int64_t n = std::clamp<std::int64_t>(integer(a, 1), 0, 1 << 28);
             return Variant(c.isEmpty() ? QString() : QString(qsizetype(n), c[0]));
         }},
        {"function BoolToStr(B: Boolean; UseBoolStrs: Boolean = False): string", [](VariantArray& a) {
             const bool b = boolean(a, 0);
             if (boolean(a, 1)) return Variant(b ? QStringLiteral("True") : QStringLiteral("False"));
             return Variant(b ? QStringLiteral("-1") : QStringLiteral("0"));
         }},
    };
    return t;
}

} // namespace

void registerStrings(Engine& e) { addFunctions(e, table()); }

} // namespace kestro::pascal::lib
