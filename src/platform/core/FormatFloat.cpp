#include "platform/core/Format.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <limits>

#include <QVarLengthArray>
#include <QVector>

namespace kestro {

namespace {

// A double that can be shown faithfully has 15 significant decimal digits;
// formatting works on these so that 1.005 rounds as written, not as stored.
constexpr int kMaxPrecision = 15;
constexpr int kNoDecimalLimit = 9999;

// Value = 0.<digits> * 10^exponent; digits hold no trailing zeros and are
// none for zero.
struct Decimal {
    char digits[20];   // room for the 17 digits of a shortest form
    int count = 0;
    int exponent = 0;
    bool negative = false;
    bool isZero() const { return count == 0; }
    char operator[](int i) const { return digits[i]; }
};

void dropTrailingZeros(Decimal& d)
{
    while (d.count > 0 && d.digits[d.count - 1] == '0')
        --d.count;
}

// Drops digits from `keep` on, rounding half away from zero.
void roundDigits(Decimal& d, int keep)
{
    if (keep >= d.count)
        return;
    if (keep < 0) {
        d.count = 0;
        return;
    }
    const bool up = d.digits[keep] >= '5';
    d.count = keep;
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[i] == '9')
            --i;
        if (i >= 0) {
            ++d.digits[i];
            d.count = i + 1;
        } else {
            // every kept digit was 9
            d.digits[0] = '1';
            d.count = 1;
            ++d.exponent;
        }
    }
    dropTrailingZeros(d);
}

// Reads "d.ddde+XX" (std::to_chars scientific) into digits and exponent.
// The exponent has two or three digits, so the "e" is found from the end.
void readScientific(Decimal& d, const char* buf, const char* end)
{
    const char* e = end[-4] == 'e' ? end - 4 : end - 5;
    d.digits[0] = buf[0];
    d.count = 1;
    if (e - buf > 2) {
        d.count = int(e - buf) - 1;
        std::memcpy(d.digits + 1, buf + 2, std::size_t(d.count - 1));
    }
    int x = 0;
    for (const char* p = e + 2; p < end; ++p)
        x = x * 10 + (*p - '0');
    d.exponent = (e[1] == '-' ? -x : x) + 1;
}

// Amounts and halves: a value with up to four decimals is an integer N
// below 10^15 once scaled by 10^4 (or as it is, when larger). The scaled
// product is off from the exact one by at most N * 2^-53, well below half
// a unit of the 15th digit, so N's digits are the value's 15 correctly
// rounded ones, got without the general conversion.
bool fewDecimals(Decimal& d, double a)
{
    constexpr double kLimit = 1e15;
    int scale = 4;
    double t = a * 1e4;
    if (t >= kLimit) {
        scale = 0;
        t = a;
        if (t >= kLimit)
            return false;
    }
    const auto n = static_cast<std::uint64_t>(t);
    if (n == 0 || static_cast<double>(n) != t)
        return false;
    const auto res = std::to_chars(d.digits, d.digits + sizeof d.digits, n);
    d.count = int(res.ptr - d.digits);
    d.exponent = d.count - scale;
    dropTrailingZeros(d);
    return true;
}

// The value's 15 significant digits, correctly rounded. The shortest form
// that reads back as the value is much cheaper to get and gives the same
// digits, except where its 16th digit is a lone 5 (the exact value may lie
// on either side of the half) and for subnormal values (too few bits for 15
// digits to be what reads back).
void fifteenDigits(Decimal& d, double a)
{
    if (fewDecimals(d, a))
        return;
    char buf[40];
    if (a >= std::numeric_limits<double>::min()) {
        const auto res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific);
        readScientific(d, buf, res.ptr);
        if (d.count <= kMaxPrecision)
            return;
        if (d.count > kMaxPrecision + 1 || d.digits[kMaxPrecision] != '5') {
            roundDigits(d, kMaxPrecision);
            return;
        }
    }
    const auto res = std::to_chars(buf, buf + sizeof buf, a, std::chars_format::scientific, kMaxPrecision - 1);
    readScientific(d, buf, res.ptr);
    dropTrailingZeros(d);
}

// `precision` significant digits at most, and at most `decimals` digits
// after the decimal point.
Decimal toDecimal(double v, int precision, int decimals)
{
    Decimal d;
    d.negative = std::signbit(v);
    const double a = std::fabs(v);
    if (a != 0.0) {
        fifteenDigits(d, a);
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

// Text built in place, made a QString once. Writes go through a bare
// pointer: every number passes here, and the array's own append checks its
// room at each character.
class Out {
public:
    Out() : buf_(kInline), p_(buf_.data()) {}
    Out(const Out&) = delete;
    Out& operator=(const Out&) = delete;

    void put(QChar c)
    {
        room(1);
        *p_++ = c.unicode();
    }
    void put(char c)
    {
        room(1);
        *p_++ = char16_t(static_cast<unsigned char>(c));
    }
    void put(QStringView s)
    {
        room(s.size());
        std::memcpy(p_, s.utf16(), std::size_t(s.size()) * sizeof(char16_t));
        p_ += s.size();
    }
    void putDigits(const char* p, int n)
    {
        room(n);
        for (int i = 0; i < n; ++i)
            *p_++ = char16_t(p[i]);
    }
    void putZeros(int n)
    {
        if (n <= 0)
            return;
        room(n);
        for (int i = 0; i < n; ++i)
            *p_++ = u'0';
    }
    // |e| with at least `width` digits
    void putNumber(int e, int width)
    {
        char tmp[12];
        int n = 0;
        unsigned u = static_cast<unsigned>(std::abs(e));
        do {
            tmp[n++] = char('0' + u % 10);
            u /= 10;
        } while (u);
        putZeros(width - n);
        room(n);
        while (n > 0)
            *p_++ = char16_t(tmp[--n]);
    }
    QString text() const { return QString(reinterpret_cast<const QChar*>(buf_.constData()), p_ - buf_.constData()); }

private:
    static constexpr qsizetype kInline = 64;

    void room(qsizetype n)
    {
        if (Q_UNLIKELY(p_ + n > buf_.data() + buf_.size()))
            grow(n);
    }
    void grow(qsizetype n)
    {
        const qsizetype used = p_ - buf_.data();
        buf_.resize(qMax(buf_.size() * 2, used + n));
        p_ = buf_.data() + used;
    }

    QVarLengthArray<char16_t, kInline> buf_;
    char16_t* p_;
};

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
    PictureWriter(const Picture& p, const Decimal& d, const FormatSettings& fs)
        : p_(p), d_(d), fs_(fs)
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
            out_.put(u'-');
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
                out_.put(QStringView(s).mid(i + 1, (end < 0 ? n : end) - i - 1));
                i = end < 0 ? n : end + 1;
                break;
            }
            case 'e': case 'E':
                if (i + 1 < n && (s[i + 1] == u'+' || s[i + 1] == u'-')) {
                    i = putExponent(s, i);
                } else {
                    out_.put(c);
                    ++i;
                }
                break;
            default:
                out_.put(c);
                ++i;
            }
        }
        return out_.text();
    }

private:
    void writeDigit(char digit)
    {
        if (place_ == 0) {
            out_.put(fs_.decimalSeparator);
            out_.put(digit);
            --place_;
            return;
        }
        out_.put(digit);
        --place_;
        if (p_.thousands && place_ > 0 && place_ % 3 == 0 && !fs_.thousandSeparator.isNull())
            out_.put(fs_.thousandSeparator);
    }

    void addDigit()
    {
        if (next_ < d_.count)
            writeDigit(d_[next_++]);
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
        out_.put(s[i]);
        const bool alwaysSign = s[i + 1] == u'+';
        i += 2;
        int zeros = 0;
        while (i < s.size() && s[i] == u'0') {
            ++zeros;
            ++i;
        }
        const int e = d_.isZero() ? 0 : d_.exponent;
        if (e < 0)
            out_.put(u'-');
        else if (alwaysSign)
            out_.put(u'+');
        out_.putNumber(e, qMin(zeros, 4));
        return i;
    }

    const Picture& p_;
    Decimal d_;
    const FormatSettings& fs_;
    int place_ = 0, delta_ = 0, next_ = 0;
    Out out_;
};

} // namespace

QString FloatToStr(double v, const FormatSettings& fs)
{
    if (!std::isfinite(v))
        return specialValue(v);
    const Decimal d = toDecimal(v, kMaxPrecision, kNoDecimalLimit);
    if (d.isZero())
        return QStringLiteral("0");
    Out out;
    if (d.negative)
        out.put(u'-');
    if (d.exponent > kMaxPrecision || d.exponent < -4) {
        out.put(d[0]);
        if (d.count > 1) {
            out.put(fs.decimalSeparator);
            out.putDigits(d.digits + 1, d.count - 1);
        }
        out.put(u'E');
        if (d.exponent - 1 < 0)
            out.put(u'-');
        out.putNumber(d.exponent - 1, 1);
    } else if (d.exponent <= 0) {
        out.put(u'0');
        out.put(fs.decimalSeparator);
        out.putZeros(-d.exponent);
        out.putDigits(d.digits, d.count);
    } else if (d.count <= d.exponent) {
        out.putDigits(d.digits, d.count);
        out.putZeros(d.exponent - d.count);
    } else {
        out.putDigits(d.digits, d.exponent);
        out.put(fs.decimalSeparator);
        out.putDigits(d.digits + d.exponent, d.count - d.exponent);
    }
    return out.text();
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

    // Grids format column after column with one picture: read it once.
    struct Parsed {
        QString format;
        QStringList sections;
        QVector<Picture> pictures;
    };
    thread_local Parsed last;
    if (format != last.format) {
        last.sections = splitSections(format);
        last.pictures.clear();
        for (const QString& section : std::as_const(last.sections))
            last.pictures.append(scan(section));
        last.format = format;
    }
    const QStringList& sections = last.sections;
    auto section = [&](int index) {
        // A missing or empty section falls back to the first one.
        return (index < sections.size() && !sections[index].isEmpty()) ? index : 0;
    };

    int index = section(v == 0 ? 2 : std::signbit(v) ? 1 : 0);
    auto round = [&](const Picture& pic) {
        return pic.scientific ? toDecimal(v, pic.digitCount, kNoDecimalLimit)
                              : toDecimal(v, kMaxPrecision, pic.digitCount - pic.decimalIndex);
    };
    Decimal d = round(last.pictures[index]);
    if (d.isZero() && index != 2) {
        // Rounded to zero: shown by the zero section, or else as a positive value.
        const int zeroIndex = section(2);
        if (zeroIndex != index) {
            index = zeroIndex;
            d = round(last.pictures[index]);
        }
    }
    const Picture& p = last.pictures[index];
    // Too large for a picture without exponent: general format.
    if (!p.scientific && d.exponent > 18)
        return FloatToStr(v, fs);
    const bool minus = d.negative && index != 1;
    return PictureWriter(p, d, fs).write(sections[index], minus);
}

} // namespace kestro
