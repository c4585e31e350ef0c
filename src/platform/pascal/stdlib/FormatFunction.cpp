// Format with the specifiers "%[index:][-][width][.precision]type", types
// d u e f g n m p s x and "%%"; "*" takes width or precision from the
// arguments. The number formats use the process-wide FormatSettings.

#include "FormatFunction.h"

#include "platform/core/Format.h"
#include "platform/pascal/Engine.h"

#include <QRegularExpression>
#include <cmath>

namespace kestro::pascal::lib {

namespace {

[[noreturn]] void badFormat(const QString& fmt)
{
    throw ScriptError(QStringLiteral("EConvertError"), QStringLiteral("Format '%1' invalid or incompatible with argument").arg(fmt));
}

bool isIntegral(const Variant& v) { return v.type() == Variant::Type::Int32 || v.type() == Variant::Type::Int64; }
bool isFloat(const Variant& v)
{
    return v.type() == Variant::Type::Double || v.type() == Variant::Type::Currency || v.type() == Variant::Type::DateTime
        || isIntegral(v);
}

QString groupThousands(const QString& digits, QChar sep)
{
    QString out;
    const qsizetype n = digits.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += sep;
        out += digits[i];
    }
    return out;
}

// Fixed notation with `decimals` decimals, rounded half away from zero.
QString fixed(double v, int decimals, bool thousands, const FormatSettings& fs)
{
    QString s = QString::number(std::fabs(v), 'f', std::clamp(decimals, 0, 18));
    QString intPart = s, frac;
    if (const qsizetype dot = s.indexOf(u'.'); dot >= 0) { intPart = s.left(dot); frac = s.mid(dot + 1); }
    if (thousands) intPart = groupThousands(intPart, fs.thousandSeparator);
    QString r = intPart;
    if (!frac.isEmpty()) r += fs.decimalSeparator + frac;
    const bool negative = v < 0 && r.contains(QRegularExpression(QStringLiteral("[1-9]")));
    return negative ? u'-' + r : r;
}

// "1.23450000000000E+003": precision significant digits, a three-digit exponent.
QString scientific(double v, int precision, const FormatSettings& fs)
{
    precision = std::clamp(precision, 1, 18);
    QString s = QString::number(std::fabs(v), 'e', precision - 1);   // "1.2345e+03"
    const qsizetype e = s.indexOf(u'e');
    QString mant = s.left(e), exp = s.mid(e + 1);
    mant.replace(u'.', fs.decimalSeparator);
    const QChar sign = exp[0];
    exp = exp.mid(1);
    while (exp.size() < 3) exp.prepend(u'0');
    return (v < 0 ? QStringLiteral("-") : QString()) + mant + u'E' + sign + exp;
}

QString currency(double v, int decimals, const FormatSettings& fs)
{
    const QString amount = fixed(std::fabs(v), decimals, true, fs);
    const QString& c = fs.currencyString;
    if (v >= 0 || amount.count(u'0') + amount.count(fs.decimalSeparator) + amount.count(fs.thousandSeparator) == amount.size()) {
        switch (fs.currencyFormat) {
        case 1: return amount + c;
        case 2: return c + u' ' + amount;
        case 3: return amount + u' ' + c;
        default: return c + amount;
        }
    }
    switch (fs.negCurrFormat) {
    case 1: return u'-' + c + amount;
    case 2: return c + u'-' + amount;
    case 3: return c + amount + u'-';
    case 4: return u'(' + amount + c + u')';
    case 5: return u'-' + amount + c;
    case 6: return amount + u'-' + c;
    case 7: return amount + c + u'-';
    case 8: return u'-' + amount + u' ' + c;
    case 9: return u'-' + c + u' ' + amount;
    default: return u'(' + c + amount + u')';
    }
}

} // namespace

QString format(const QString& fmt, const VariantArray& args)
{
    const FormatSettings& fs = FormatSettings::global();
    QString out;
    int next = 0;
    const qsizetype n = fmt.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = fmt[i];
        if (c != u'%') { out += c; continue; }
        if (i + 1 < n && fmt[i + 1] == u'%') { out += u'%'; ++i; continue; }
        const qsizetype start = i++;
        auto number = [&](int& value) -> bool {
            if (i < n && fmt[i] == u'*') {
                ++i;
                if (next >= args.size() || !isIntegral(args[next])) badFormat(fmt);
                value = args[next++].toInt();
                return true;
            }
            bool any = false;
            value = 0;
            while (i < n && fmt[i].isDigit()) {
                value = std::min(value * 10 + fmt[i].digitValue(), 100000);
                ++i;
                any = true;
            }
            return any;
        };
        int width = -1, precision = -1, value = 0;
        bool left = false;
        // an index "n:" comes first
        const qsizetype mark = i;
        if (i < n && fmt[i].isDigit() && number(value) && i < n && fmt[i] == u':') { next = value; ++i; }
        else i = mark;
        if (i < n && fmt[i] == u'-') { left = true; ++i; }
        if (number(value)) width = value;
        if (i < n && fmt[i] == u'.') { ++i; number(value); precision = value; }
        if (i >= n) badFormat(fmt);
        const QChar type = fmt[i].toLower();
        if (next >= args.size()) badFormat(fmt);
        const Variant& a = args[next++];
        QString piece;
        switch (type.unicode()) {
        case 'd': case 'u': {
            if (!isIntegral(a)) badFormat(fmt);
            std::int64_t v = a.toInt64();
            if (type == u'u' && v < 0) v = std::int64_t(std::uint32_t(v));
            QString digits = QString::number(v < 0 ? -v : v);
            if (precision > 0) digits = digits.rightJustified(precision, u'0');
            piece = (v < 0 ? QStringLiteral("-") : QString()) + digits;
            break;
        }
        case 'x': {
            if (!isIntegral(a)) badFormat(fmt);
            const std::int64_t v = a.toInt64();
            const std::uint64_t u = a.type() == Variant::Type::Int32 ? std::uint64_t(std::uint32_t(v)) : std::uint64_t(v);
            piece = QString::number(u, 16).toUpper();
            if (precision > 0) piece = piece.rightJustified(precision, u'0');
            break;
        }
        case 'p': {
            if (!isIntegral(a)) badFormat(fmt);
            piece = QString::number(std::uint32_t(a.toInt64()), 16).toUpper().rightJustified(8, u'0');
            break;
        }
        case 'e':
            if (!isFloat(a) || isIntegral(a)) badFormat(fmt);
            piece = scientific(a.toDouble(), precision < 0 ? 15 : precision, fs);
            break;
        case 'f': case 'n':
            if (!isFloat(a) || isIntegral(a)) badFormat(fmt);
            piece = fixed(a.toDouble(), precision < 0 ? 2 : precision, type == u'n', fs);
            break;
        case 'g': {
            if (!isFloat(a) || isIntegral(a)) badFormat(fmt);
            const double v = a.toDouble();
            if (precision < 0 || precision >= 15) piece = FloatToStr(v, fs);
            else {
                piece = QString::number(v, 'g', std::max(precision, 1));
                piece.replace(u'.', fs.decimalSeparator).replace(QStringLiteral("e+"), QStringLiteral("E+")).replace(QStringLiteral("e-"), QStringLiteral("E-"));
            }
            break;
        }
        case 'm':
            if (!isFloat(a) || isIntegral(a)) badFormat(fmt);
            piece = currency(a.toDouble(), precision < 0 ? fs.currencyDecimals : precision, fs);
            break;
        case 's':
            if (a.type() != Variant::Type::String) badFormat(fmt);
            piece = a.rawString();
            if (precision >= 0 && piece.size() > precision) piece.truncate(precision);
            break;
        default:
            badFormat(fmt);
        }
        Q_UNUSED(start);
        if (width > piece.size()) piece = left ? piece.leftJustified(width) : piece.rightJustified(width);
        out += piece;
    }
    return out;
}

} // namespace kestro::pascal::lib
