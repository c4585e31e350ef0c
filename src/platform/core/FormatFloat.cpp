#include "platform/core/Format.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace kestro {

namespace {

// A double that can be shown faithfully has 15 significant decimal digits;
// formatting works on these so that 1.005 rounds as written, not as stored.
constexpr int kMaxPrecision = 15;
constexpr int kNoDecimalLimit = 9999;

// Value = 0.<digits> * 10^exponent; digits hold no trailing zeros and are
// empty for zero.
struct Decimal {
    QByteArray digits;
    int exponent = 0;
    bool negative = false;
    bool isZero() const { return digits.isEmpty(); }
};

// Drops digits from `keep` on, rounding half away from zero.
void roundDigits(Decimal& d, int keep)
{
    if (keep >= d.digits.size())
        return;
    if (keep < 0) {
        d.digits.clear();
        return;
    }
    const bool up = d.digits[keep] >= '5';
    d.digits.truncate(keep);
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[i] == '9') {
            d.digits[i] = '0';
            --i;
        }
        if (i >= 0) {
            ++d.digits[i];
        } else {
            d.digits.prepend('1');
            ++d.exponent;
        }
    }
    while (!d.digits.isEmpty() && d.digits.endsWith('0'))
        d.digits.chop(1);
}

// `precision` significant digits at most, and at most `decimals` digits
// after the decimal point.
Decimal toDecimal(double v, int precision, int decimals)
{
    Decimal d;
    d.negative = std::signbit(v);
    const double a = std::fabs(v);
    if (a != 0.0) {
        // d.dddddddddddddde+XX, independent of the C locale.
        char buf[40];
        const auto res = std::to_chars(buf, buf + sizeof buf - 1, a, std::chars_format::scientific,
                                       kMaxPrecision - 1);
        *res.ptr = '\0';
        d.digits.append(buf[0]);
        d.digits.append(buf + 2, kMaxPrecision - 1);
        d.exponent = std::atoi(std::strchr(buf, 'e') + 1) + 1;
        while (d.digits.endsWith('0'))
            d.digits.chop(1);
        roundDigits(d, qBound(1, precision, kMaxPrecision));
        if (decimals != kNoDecimalLimit)
            roundDigits(d, d.exponent + decimals);
    }
    if (d.isZero()) {
        d.exponent = 0;
        d.negative = false;
    }
    return d;
}

QString specialValue(double v)
{
    if (std::isnan(v))
        return QStringLiteral("NAN");
    return v < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

// --- picture formats

// The sections of a picture split at ";" outside quotes.
QStringList splitSections(const QString& format)
{
    QStringList sections;
    QString cur;
    QChar quote;
    for (QChar c : format) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u';') {
            sections << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    sections << cur;
    return sections;
}

// What a section asks for, with positions counted from the decimal point.
struct Picture {
    int digitCount = 0;
    int decimalIndex = -1;  // placeholders before the decimal point
    int firstDigit = 0;     // integer places that always show (from the first "0")
    int lastDigit = 0;      // minus the fraction places that always show
    bool thousands = false;
    bool scientific = false;
};

Picture scan(const QString& s)
{
    Picture p;
    int first = 32767, last = 0;
    const int n = s.size();
    for (int i = 0; i < n;) {
        const QChar c = s[i];
        switch (c.unicode()) {
        case ',':
            p.thousands = true;
            ++i;
            break;
        case '.':
            if (p.decimalIndex == -1)
                p.decimalIndex = p.digitCount;
            ++i;
            break;
        case '"': case '\'': {
            const int end = s.indexOf(c, i + 1);
            i = end < 0 ? n : end + 1;
            break;
        }
        case 'e': case 'E':
            ++i;
            if (i < n && (s[i] == u'+' || s[i] == u'-')) {
                p.scientific = true;
                ++i;
                while (i < n && s[i] == u'0')
                    ++i;
            }
            break;
        case '#':
            ++p.digitCount;
            ++i;
            break;
        case '0':
            if (p.digitCount < first)
                first = p.digitCount;
            ++p.digitCount;
            last = p.digitCount;
            ++i;
            break;
        default:
            ++i;
        }
    }
    if (p.decimalIndex == -1)
        p.decimalIndex = p.digitCount;
    p.lastDigit = qMin(0, p.decimalIndex - last);
    p.firstDigit = qMax(0, p.decimalIndex - first);
    return p;
}

// Writes the digits of `d` into the picture: each placeholder takes one
// digit, the first one also every integer digit it has no place for.
class PictureWriter {
public:
    PictureWriter(const Picture& p, Decimal d, const FormatSettings& fs)
        : p_(p), d_(std::move(d)), fs_(fs)
    {
        if (p_.scientific) {
            place_ = p_.decimalIndex;
            delta_ = 0;
            if (!d_.isZero())
                d_.exponent -= p_.decimalIndex;
        } else {
            delta_ = d_.exponent - p_.decimalIndex;
            place_ = delta_ > 0 ? d_.exponent : p_.decimalIndex;
        }
    }

    QString write(const QString& s, bool minus)
    {
        if (minus)
            out_ += u'-';
        const int n = s.size();
        for (int i = 0; i < n;) {
            const QChar c = s[i];
            switch (c.unicode()) {
            case '#': case '0':
                putPlaceholder();
                ++i;
                break;
            case '.': case ',':
                ++i;
                break;
            case '"': case '\'': {
                const int end = s.indexOf(c, i + 1);
                out_ += QStringView(s).mid(i + 1, (end < 0 ? n : end) - i - 1);
                i = end < 0 ? n : end + 1;
                break;
            }
            case 'e': case 'E':
                if (i + 1 < n && (s[i + 1] == u'+' || s[i + 1] == u'-')) {
                    i = putExponent(s, i);
                } else {
                    out_ += c;
                    ++i;
                }
                break;
            default:
                out_ += c;
                ++i;
            }
        }
        return out_;
    }

private:
    void writeDigit(char digit)
    {
        if (place_ == 0) {
            out_ += fs_.decimalSeparator;
            out_ += QLatin1Char(digit);
            --place_;
            return;
        }
        out_ += QLatin1Char(digit);
        --place_;
        if (p_.thousands && place_ > 0 && place_ % 3 == 0 && !fs_.thousandSeparator.isNull())
            out_ += fs_.thousandSeparator;
    }

    void addDigit()
    {
        if (next_ < d_.digits.size())
            writeDigit(d_.digits[next_++]);
        else if (place_ <= p_.lastDigit)
            --place_;
        else
            writeDigit('0');
    }

    void putPlaceholder()
    {
        if (delta_ < 0) {
            ++delta_;
            if (place_ <= p_.firstDigit)
                writeDigit('0');
            else
                --place_;
        } else {
            for (; delta_ > 0; --delta_)
                addDigit();
            addDigit();
        }
    }

    int putExponent(const QString& s, int i)
    {
        out_ += s[i];
        const bool alwaysSign = s[i + 1] == u'+';
        i += 2;
        int zeros = 0;
        while (i < s.size() && s[i] == u'0') {
            ++zeros;
            ++i;
        }
        const int e = d_.isZero() ? 0 : d_.exponent;
        if (e < 0)
            out_ += u'-';
        else if (alwaysSign)
            out_ += u'+';
        out_ += QString::number(std::abs(e)).rightJustified(qMin(zeros, 4), u'0');
        return i;
    }

    const Picture& p_;
    Decimal d_;
    const FormatSettings& fs_;
    int place_ = 0, delta_ = 0, next_ = 0;
    QString out_;
};

} // namespace

QString FloatToStr(double v, const FormatSettings& fs)
{
    if (!std::isfinite(v))
        return specialValue(v);
    const Decimal d = toDecimal(v, kMaxPrecision, kNoDecimalLimit);
    if (d.isZero())
        return QStringLiteral("0");
    QString out;
    if (d.negative)
        out += u'-';
    const QString digits = QString::fromLatin1(d.digits);
    if (d.exponent > kMaxPrecision || d.exponent < -4) {
        out += digits[0];
        if (digits.size() > 1)
            out += fs.decimalSeparator + digits.mid(1);
        out += u'E' + QString::number(d.exponent - 1);
    } else if (d.exponent <= 0) {
        out += u'0' + QString(fs.decimalSeparator) + QString(-d.exponent, u'0') + digits;
    } else if (digits.size() <= d.exponent) {
        out += digits + QString(d.exponent - digits.size(), u'0');
    } else {
        out += digits.left(d.exponent) + fs.decimalSeparator + digits.mid(d.exponent);
    }
    return out;
}

QString CurrToStr(std::int64_t scaled, const FormatSettings& fs)
{
    const bool negative = scaled < 0;
    const std::uint64_t a = negative ? 0 - static_cast<std::uint64_t>(scaled) : static_cast<std::uint64_t>(scaled);
    QString out = QString::number(a / 10000);
    if (negative)
        out.prepend(u'-');
    std::uint64_t frac = a % 10000;
    if (frac != 0) {
        QString f = QString::number(frac).rightJustified(4, u'0');
        while (f.endsWith(u'0'))
            f.chop(1);
        out += fs.decimalSeparator + f;
    }
    return out;
}

QString FormatFloat(const QString& format, double v, const FormatSettings& fs)
{
    if (format.isEmpty() || !std::isfinite(v))
        return FloatToStr(v, fs);

    // Grids format column after column with one picture: split it once.
    thread_local QString lastFormat;
    thread_local QStringList lastSections;
    if (format != lastFormat) {
        lastSections = splitSections(format);
        lastFormat = format;
    }
    const QStringList& sections = lastSections;
    auto section = [&](int index) {
        // A missing or empty section falls back to the first one.
        return (index < sections.size() && !sections[index].isEmpty()) ? index : 0;
    };

    const Decimal rough = toDecimal(v, kMaxPrecision, kNoDecimalLimit);
    int index = section(rough.isZero() ? 2 : rough.negative ? 1 : 0);
    Picture p = scan(sections[index]);
    auto round = [&](const Picture& pic) {
        return pic.scientific ? toDecimal(v, pic.digitCount, kNoDecimalLimit)
                              : toDecimal(v, kMaxPrecision, pic.digitCount - pic.decimalIndex);
    };
    Decimal d = round(p);
    if (d.isZero() && index != 2) {
        // Rounded to zero: shown by the zero section, or else as a positive value.
        const int zeroIndex = section(2);
        if (zeroIndex != index) {
            index = zeroIndex;
            p = scan(sections[index]);
            d = round(p);
        }
    }
    // Too large for a picture without exponent: general format.
    if (!p.scientific && d.exponent > 18)
        return FloatToStr(v, fs);
    const bool minus = d.negative && index != 1;
    return PictureWriter(p, std::move(d), fs).write(sections[index], minus);
}

} // namespace kestro
