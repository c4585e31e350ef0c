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

// Every rejected specifier raises the same EConvertError carrying the whole format string, not
// just the offending specifier.
[[noreturn]] void badFormat(const QString& fmt)
{
    throw ScriptError(QStringLiteral("EConvertError"), QStringLiteral("Format '%1' invalid or incompatible with argument").arg(fmt));
}

// Only Int32 and Int64 count as integers, so d, u, x, p and a "*" width or precision refuse any
// other type.
bool isIntegral(const Variant& v) { return v.type() == Variant::Type::Int32 || v.type() == Variant::Type::Int64; }
// Integers pass here too, so the float specifiers add their own isIntegral test to turn integers
// away.
bool isFloat(const Variant& v)
{
    return v.type() == Variant::Type::Double || v.type() == Variant::Type::Currency || v.type() == Variant::Type::DateTime
        || isIntegral(v);
}

// Inserts the separator before each group of three digits counted from the right: "1234567" (n =
// 7) gets one before i = 1 and one before i = 4, giving "1,234,567".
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
    // The sign is handled separately: only the magnitude is formatted and split at the dot into
    // integer and fraction parts.
    QString s = QString::number(std::fabs(v), 'f', std::clamp(decimals, 0, 18));
    QString intPart = s, frac;
    if (const qsizetype dot = s.indexOf(u'.'); dot >= 0) { intPart = s.left(dot); frac = s.mid(dot + 1); }
    if (thousands) intPart = groupThousands(intPart, fs.thousandSeparator);
    QString r = intPart;
    if (!frac.isEmpty()) r += fs.decimalSeparator + frac;
    // The minus is kept only when a nonzero digit remains, so -0.001 at 2 decimals prints "0.00",
    // not "-0.00".
    const bool negative = v < 0 && r.contains(QRegularExpression(QStringLiteral("[1-9]")));
    return negative ? u'-' + r : r;
}

// The digits of |v| rounded to `precision` significant ones, and the power
// of ten of the first: 1234.5 at 3 gives "123" and 3.
struct Decimal {
    QString digits;
    int exponent = 0;
};

Decimal decimal(double v, int precision)
{
    // Exponent notation with precision-1 decimals yields exactly `precision` significant digits;
    // 0.00456 at 2 gives "4.6e-03", so digits "46" and exponent -3.
    const QString s = QString::number(std::fabs(v), 'e', precision - 1);   // "1.2345e+03"
    const qsizetype e = s.indexOf(u'e');
    return Decimal{s.left(e).remove(u'.'), s.mid(e + 1).toInt()};
}

// The exponent part: "E", the sign (a plus only when asked) and at least `width` digits.
QString exponentText(int exponent, int width, bool plus)
{
    const QString sign = exponent < 0 ? QStringLiteral("-") : plus ? QStringLiteral("+") : QString();
    // The exponent is zero-padded to `width` digits: exponent 5 at width 3 gives "E+005".
    return u'E' + sign + QString::number(std::abs(exponent)).rightJustified(width, u'0');
}

// "1.23450000000000E+003": precision significant digits, an exponent of at least `width` digits.
QString scientific(double v, int precision, const FormatSettings& fs, int width = 3)
{
    // The mantissa is the first digit, then the decimal separator and the remaining digits; the
    // exponent always carries a sign here.
    const Decimal d = decimal(v, std::clamp(precision, 1, 18));
    QString mant = d.digits.left(1);
    if (d.digits.size() > 1) mant += fs.decimalSeparator + d.digits.mid(1);
    return (v < 0 ? QStringLiteral("-") : QString()) + mant + exponentText(d.exponent, width, true);
}

QString currency(double v, int decimals, const FormatSettings& fs)
{
    // The amount has no sign of its own; the sign is placed by the currency formats below.
    const QString amount = fixed(std::fabs(v), decimals, true, fs);
    const QString& c = fs.currencyString;
    // An amount made only of zeros and separators counts as non-negative, so a value that rounds
    // to zero never takes a negative pattern.
    if (v >= 0 || amount.count(u'0') + amount.count(fs.decimalSeparator) + amount.count(fs.thousandSeparator) == amount.size()) {
        // currencyFormat picks where the symbol goes; any value outside 1..3 puts the symbol
        // straight before the amount.
        switch (fs.currencyFormat) {
        case 1: return amount + c;
        case 2: return c + u' ' + amount;
        case 3: return amount + u' ' + c;
        default: return c + amount;
        }
    }
    // negCurrFormat picks the negative pattern; any value outside 1..9 gives the parenthesised
    // "(symbol amount)" form.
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

// The shortest of the fixed and the exponent form, without trailing zeros.
QString general(double v, int precision, int width, const FormatSettings& fs)
{
    if (v == 0) return QStringLiteral("0");
    const Decimal d = decimal(v, precision);
    QString digits = d.digits;
    while (digits.size() > 1 && digits.endsWith(u'0')) digits.chop(1);
    QString out = v < 0 ? QStringLiteral("-") : QString();
    // The exponent form is used when the integer digits exceed `precision` or the value is below
    // 1e-5.
    if (d.exponent >= precision || d.exponent < -5) {
        out += digits.left(1);
        if (digits.size() > 1) out += fs.decimalSeparator + digits.mid(1);
        return out + exponentText(d.exponent, width, false);
    }
    // A small value gets -exponent-1 leading zeros after "0.": 0.001 (exponent -3) gives "0" +
    // separator + "00" + "1".
    if (d.exponent < 0) return out + u'0' + fs.decimalSeparator + QString(-d.exponent - 1, u'0') + digits;
    const int whole = d.exponent + 1;
    // When the digits do not reach the separator they are padded with zeros: digits "12" with
    // exponent 3 gives "1200".
    if (digits.size() <= whole) return out + digits + QString(whole - digits.size(), u'0');
    return out + digits.left(whole) + fs.decimalSeparator + digits.mid(whole);
}

} // namespace

QString floatToStrF(double v, int format, int precision, int digits)
{
    const FormatSettings& fs = FormatSettings::global();
    precision = std::clamp(precision, 1, 15);
    enum { General, Exponent, Fixed, Number, Currency };
    if (format == General) return general(v, precision, std::clamp(digits, 0, 4), fs);
    if (format == Exponent) return scientific(v, precision, fs, std::clamp(digits, 0, 4));
    const Decimal d = decimal(v, precision);
    // Fixed and Number forms whose integer digits exceed `precision` fall back to the general
    // form, whose exponent branch then applies.
    if (v != 0 && d.exponent >= precision && format != Currency) return general(v, precision, 0, fs);
    // Rebuilds the rounded value from the significant digits: 1234.5 at precision 3 is digits
    // "123" and exponent 3, so "123e1" gives 1230.
    const double rounded = QString(QStringLiteral("%1e%2")).arg(d.digits).arg(d.exponent - precision + 1).toDouble();
    const double value = v < 0 ? -rounded : rounded;
    digits = std::clamp(digits, 0, 18);
    if (format == Currency) return currency(value, digits, fs);
    return fixed(value, digits, format == Number, fs);
}

QString format(const QString& fmt, const VariantArray& args)
{
    const FormatSettings& fs = FormatSettings::global();
    QString out;
    // `next` is the index of the argument the next specifier takes; an "n:" index resets it and
    // later specifiers continue from there.
    int next = 0;
    const qsizetype n = fmt.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = fmt[i];
        if (c != u'%') { out += c; continue; }
        if (i + 1 < n && fmt[i + 1] == u'%') { out += u'%'; ++i; continue; }
        const qsizetype start = i++;
        // Reads either "*", which takes the next argument (it must be an integer), or a run of
        // digits capped at 100000; answers whether anything was read.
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
        // Digits count as an index only when a colon follows; otherwise the scan goes back to the
        // mark so the same digits are read again as a width.
        if (i < n && fmt[i].isDigit() && number(value) && i < n && fmt[i] == u':') { next = value; ++i; }
        else i = mark;
        if (i < n && fmt[i] == u'-') { left = true; ++i; }
        if (number(value)) width = value;
        // A dot with no digits after it sets the precision to 0.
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
            // For u a negative value is reinterpreted as its low 32 bits: -1 prints 4294967295.
            if (type == u'u' && v < 0) v = std::int64_t(std::uint32_t(v));
            // the magnitude unsigned: that of Low(Int64) has no signed form
            QString digits = QString::number(v < 0 ? 0 - std::uint64_t(v) : std::uint64_t(v));
            if (precision > 0) digits = digits.rightJustified(precision, u'0');
            piece = (v < 0 ? QStringLiteral("-") : QString()) + digits;
            break;
        }
        case 'x': {
            if (!isIntegral(a)) badFormat(fmt);
            const std::int64_t v = a.toInt64();
            // Int32 values are shown as 32-bit: -1 as Int32 gives "FFFFFFFF", as Int64 sixteen F
            // digits.
            const std::uint64_t u = a.type() == Variant::Type::Int32 ? std::uint64_t(std::uint32_t(v)) : std::uint64_t(v);
            piece = QString::number(u, 16).toUpper();
            if (precision > 0) piece = piece.rightJustified(precision, u'0');
            break;
        }
        case 'p': {
            if (!isIntegral(a)) badFormat(fmt);
            // p always prints the low 32 bits as eight uppercase hex digits.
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
            // Without a precision, or with one of 15 or more, g uses FloatToStr; otherwise Qt's
            // 'g' output gets the decimal separator and an uppercase E.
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
            // For s the precision is a maximum length: "%.3s" of "abcdef" gives "abc".
            if (precision >= 0 && piece.size() > precision) piece.truncate(precision);
            break;
        default:
            badFormat(fmt);
        }
        Q_UNUSED(start);
        // Width only pads with spaces, on the right when "-" was given; a longer piece is never
        // cut.
        if (width > piece.size()) piece = left ? piece.leftJustified(width) : piece.rightJustified(width);
        out += piece;
    }
    return out;
}

} // namespace kestro::pascal::lib
