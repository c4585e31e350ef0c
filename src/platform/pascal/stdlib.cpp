#include "stdlib.h"
#include "Engine.h"

#include <QRandomGenerator>
#include <cmath>

namespace kestro::pascal {

namespace {

struct Fn {
    const char* signature;
    NativeFn fn;
};

QString text(const VariantArray& a, int i) { return i < a.size() ? a[i].toString() : QString(); }
std::int64_t integer(const VariantArray& a, int i) { return i < a.size() ? a[i].toInt64() : 0; }
double real(const VariantArray& a, int i) { return i < a.size() ? a[i].toDouble() : 0; }

[[noreturn]] void convertError(const QString& msg) { throw ScriptError(QStringLiteral("EConvertError"), msg); }

const std::vector<Fn>& table()
{
    static const std::vector<Fn> t = {
        {"function IntToStr(Value: Int64): string", [](VariantArray& a) { return Variant(QString::number(integer(a, 0))); }},
        {"function StrToInt(const S: string): Integer", [](VariantArray& a) {
             bool ok = false;
             const int v = text(a, 0).trimmed().toInt(&ok);
             if (!ok) convertError(QStringLiteral("'%1' is not a valid integer value").arg(text(a, 0)));
             return Variant(v);
         }},
        {"function StrToIntDef(const S: string; Default: Integer): Integer", [](VariantArray& a) {
             bool ok = false;
             const int v = text(a, 0).trimmed().toInt(&ok);
             return Variant(ok ? v : int(integer(a, 1)));
         }},
        {"function IntToHex(Value: Int64; Digits: Integer): string", [](VariantArray& a) {
             return Variant(QString::number(quint64(integer(a, 0)), 16).toUpper().rightJustified(int(integer(a, 1)), u'0'));
         }},
        {"function FloatToStr(Value: Extended): string", [](VariantArray& a) { return Variant(Variant(real(a, 0)).toString()); }},
        {"function StrToFloat(const S: string): Extended", [](VariantArray& a) {
             try { return Variant(Variant(text(a, 0)).toDouble()); }
             catch (const ConversionError& e) { convertError(e.message()); }
         }},
        {"function BoolToStr(B: Boolean; UseBoolStrs: Boolean = False): string", [](VariantArray& a) {
             const bool b = a[0].toBool();
             if (a.size() > 1 && a[1].toBool()) return Variant(b ? QStringLiteral("True") : QStringLiteral("False"));
             return Variant(b ? QStringLiteral("-1") : QStringLiteral("0"));
         }},
        {"function Copy(const S: string; Index, Count: Integer): string", [](VariantArray& a) {
             const QString s = text(a, 0);
             std::int64_t i = integer(a, 1), n = integer(a, 2);
             if (i < 1) i = 1;
             if (i > s.size() || n <= 0) return Variant(QString());
             return Variant(s.mid(qsizetype(i - 1), qsizetype(std::min<std::int64_t>(n, s.size()))));
         }},
        {"function Pos(const SubStr, S: string): Integer", [](VariantArray& a) {
             return Variant(int(text(a, 1).indexOf(text(a, 0)) + 1));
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
             std::int64_t i = integer(a, 2);
             i = std::clamp<std::int64_t>(i, 1, s.size() + 1);
             s.insert(qsizetype(i - 1), text(a, 0));
             a[1] = Variant(s);
             return Variant();
         }},
        {"function UpperCase(const S: string): string", [](VariantArray& a) { return Variant(text(a, 0).toUpper()); }},
        {"function LowerCase(const S: string): string", [](VariantArray& a) { return Variant(text(a, 0).toLower()); }},
        {"function Trim(const S: string): string", [](VariantArray& a) { return Variant(text(a, 0).trimmed()); }},
        {"function StringOfChar(C: Char; Count: Integer): string", [](VariantArray& a) {
             const QString c = text(a, 0);
             const std::int64_t n = std::clamp<std::int64_t>(integer(a, 1), 0, 1 << 28);
             return Variant(c.isEmpty() ? QString() : QString(qsizetype(n), c[0]));
         }},
        {"function QuotedStr(const S: string): string", [](VariantArray& a) {
             QString s = text(a, 0);
             s.replace(u'\'', QStringLiteral("''"));
             return Variant(u'\'' + s + u'\'');
         }},
        {"function Round(X: Extended): Int64", [](VariantArray& a) { return Variant(std::int64_t(roundHalfEven(real(a, 0)))); }},
        {"function Trunc(X: Extended): Int64", [](VariantArray& a) { return Variant(std::int64_t(std::trunc(real(a, 0)))); }},
        {"function Frac(X: Extended): Extended", [](VariantArray& a) { const double x = real(a, 0); return Variant(x - std::trunc(x)); }},
        {"function Int(X: Extended): Extended", [](VariantArray& a) { return Variant(std::trunc(real(a, 0))); }},
        {"function Abs(X: Variant): Variant", [](VariantArray& a) {
             if (a[0].isInteger()) return Variant(std::int64_t(std::llabs(a[0].toInt64())));
             return Variant(std::fabs(a[0].toDouble()));
         }},
        {"function Sqrt(X: Extended): Extended", [](VariantArray& a) { return Variant(std::sqrt(real(a, 0))); }},
        {"function Random(Range: Integer = 0): Variant", [](VariantArray& a) {
             const std::int64_t r = integer(a, 0);
             if (r <= 0) return Variant(QRandomGenerator::global()->generateDouble());
             return Variant(int(QRandomGenerator::global()->bounded(qint64(0), qint64(r))));
         }},
        {"procedure Randomize", [](VariantArray&) { return Variant(); }},
        {"function VarIsNull(const V: Variant): Boolean", [](VariantArray& a) { return Variant(a[0].isNull()); }},
        {"function VarIsEmpty(const V: Variant): Boolean", [](VariantArray& a) { return Variant(a[0].isEmpty()); }},
        {"function VarToStr(const V: Variant): string", [](VariantArray& a) { return Variant(a[0].toString()); }},
        {"function VarArrayOf(const Values: array of Variant): Variant", [](VariantArray& a) { return a[0]; }},
        {"function VarType(const V: Variant): Integer", [](VariantArray& a) {
             static const int codes[] = {0, 1, 3, 20, 5, 6, 11, 258, 7, 8209, 8204, 9};
             return Variant(codes[int(a[0].type())]);
         }},
    };
    return t;
}

} // namespace

void addStandardLibrary(Engine& engine)
{
    for (const Fn& f : table()) engine.addFunction(QString::fromLatin1(f.signature), f.fn);
}

} // namespace kestro::pascal
