/*
 * Converts text to 32- and 64-bit integers and to doubles. parseInteger handles both integer
 * widths: a sign, then decimal or hex digits, with overflow checks done before each digit is
 * added. TryStrToFloat rebuilds the number in C syntax, using the settings' decimal separator, and
 * hands it to std::from_chars. The Try functions return false and leave `out` unchanged on
 * failure; the plain ones throw ConversionError and the Def ones return the default.
 */
#include "platform/core/Format.h"
#include "platform/core/Variant.h"

#include <QVarLengthArray>
#include <charconv>
#include <cmath>
#include <limits>

namespace kestro {

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

int hexValue(QChar c)
{
    if (isDigit(c))
        return c.unicode() - '0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - 'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - 'A' + 10;
    return -1;
}

// Reads an integer the way the runtime's Val does: leading blanks, a sign,
// then decimal digits or hex digits after "$", "0x" or "x"; nothing may
// follow. Hex may fill all `bits` (and wraps to negative); decimal must fit.
bool parseInteger(const QString& s, int bits, std::int64_t& out)
{
    const int n = s.size();
    int i = 0;
    // Only leading spaces are skipped; a trailing space counts as a non-digit, so "12 " fails.
    while (i < n && s[i] == u' ')
        ++i;
    bool negative = false;
    if (i < n && (s[i] == u'+' || s[i] == u'-')) {
        negative = s[i] == u'-';
        ++i;
    }
    bool hex = false;
    if (i < n && s[i] == u'$') {
        hex = true;
        ++i;
    } else if (i + 1 < n && s[i] == u'0' && (s[i + 1] == u'x' || s[i + 1] == u'X')) {
        hex = true;
        i += 2;
    } else if (i < n && (s[i] == u'x' || s[i] == u'X')) {
        hex = true;
        ++i;
    }
    // A sign or prefix with nothing after it ("-", "$", "0x") fails, and so does an empty or
    // all-blank string.
    if (i >= n)
        return false;

    std::uint64_t value = 0;
    if (hex) {
        const std::uint64_t limit = bits == 64 ? std::numeric_limits<std::uint64_t>::max()
                                               : std::numeric_limits<std::uint32_t>::max();
        for (; i < n; ++i) {
            const int h = hexValue(s[i]);
            // Rejects the digit whenever shifting would pass the limit. For 32 bits, "$FFFFFFFF"
            // fits and "$100000000" fails.
            if (h < 0 || value > (limit >> 4))
                return false;
            value = value * 16 + static_cast<unsigned>(h);
        }
        // Negation happens in unsigned arithmetic and is then narrowed. For 32 bits, "$FFFFFFFF"
        // gives -1 and "-$1" also gives -1.
        const std::uint64_t r = negative ? 0 - value : value;
        out = bits == 64 ? static_cast<std::int64_t>(r)
                         : static_cast<std::int32_t>(static_cast<std::uint32_t>(r));
        return true;
    }

    // The most negative value has one more unit than the most positive.
    const std::uint64_t limit = (bits == 64 ? std::uint64_t(std::numeric_limits<std::int64_t>::max())
                                            : std::uint64_t(std::numeric_limits<std::int32_t>::max()))
                                + (negative ? 1 : 0);
    for (; i < n; ++i) {
        if (!isDigit(s[i]))
            return false;
        const unsigned digit = s[i].unicode() - '0';
        // Equals checking value*10+digit > limit without overflowing. For 32 bits the limit is
        // 2147483647, or 2147483648 with a minus sign, so "-2147483648" parses and "2147483648"
        // fails.
        if (value > (limit - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    // Negating in unsigned arithmetic lets a value of 2^63 become the most negative int64 without
    // signed overflow.
    out = negative ? static_cast<std::int64_t>(0 - value) : static_cast<std::int64_t>(value);
    return true;
}

[[noreturn]] void invalid(const QString& s, const char* what)
{
    throw ConversionError(QStringLiteral("'%1' is not a valid %2").arg(s, QLatin1String(what)));
}

} // namespace

bool TryStrToFloat(const QString& s, double& out, const FormatSettings& fs)
{
    const int n = s.size();
    int i = 0;
    // Blanks are trimmed at both ends here, unlike for integers.
    while (i < n && s[i] == u' ')
        ++i;
    int end = n;
    while (end > i && s[end - 1] == u' ')
        --end;

    QVarLengthArray<char, 64> text; // in C syntax for from_chars; on the stack for most numbers
    int at = i;
    if (at < end && (s[at] == u'+' || s[at] == u'-'))
        text.append(static_cast<char>(s[at++].unicode()));

    const QStringView rest = QStringView(s).mid(at, end - at);
    // "INF" takes a sign, as in "-inf". "NAN" is accepted only without a sign.
    if (rest.compare(QLatin1String("INF"), Qt::CaseInsensitive) == 0) {
        out = !text.isEmpty() && text[0] == '-' ? -HUGE_VAL : HUGE_VAL;
        return true;
    }
    if (rest.compare(QLatin1String("NAN"), Qt::CaseInsensitive) == 0 && text.isEmpty()) {
        out = std::numeric_limits<double>::quiet_NaN();
        return true;
    }

    int digits = 0;
    for (; at < end && isDigit(s[at]); ++at, ++digits)
        text.append(static_cast<char>(s[at].unicode()));
    // Digits on either side of the separator count together, so ".5" and "5." both parse while a
    // lone separator fails.
    if (at < end && s[at] == fs.decimalSeparator) {
        text.append('.');
        for (++at; at < end && isDigit(s[at]); ++at, ++digits)
            text.append(static_cast<char>(s[at].unicode()));
    }
    if (digits == 0)
        return false;
    // An exponent needs at least one digit: "1e" and "1e+" fail.
    if (at < end && (s[at] == u'e' || s[at] == u'E')) {
        text.append('e');
        ++at;
        if (at < end && (s[at] == u'+' || s[at] == u'-'))
            text.append(static_cast<char>(s[at++].unicode()));
        int expDigits = 0;
        for (; at < end && isDigit(s[at]); ++at, ++expDigits)
            text.append(static_cast<char>(s[at].unicode()));
        if (expDigits == 0)
            return false;
    }
    // Any character left over, such as a thousands separator or a second sign, makes the whole
    // string fail.
    if (at != end)
        return false;
    // from_chars ignores the C locale, which the application sets from the user's.
    double v = 0;
    const char* first = text.constData();
    // from_chars does not accept a leading '+', so it is stepped over; the '-' stays.
    if (*first == '+')
        ++first;
    const auto [ptr, ec] = std::from_chars(first, text.constData() + text.size(), v);
    if (ec != std::errc() || !std::isfinite(v))
        return false; // beyond the range of a double
    out = v;
    return true;
}

double StrToFloat(const QString& s, const FormatSettings& fs)
{
    double v = 0;
    if (!TryStrToFloat(s, v, fs))
        invalid(s, "floating point value");
    return v;
}

double StrToFloatDef(const QString& s, double def, const FormatSettings& fs)
{
    double v = 0;
    return TryStrToFloat(s, v, fs) ? v : def;
}

bool TryStrToInt(const QString& s, std::int32_t& out)
{
    std::int64_t v = 0;
    if (!parseInteger(s, 32, v))
        return false;
    // The narrowing cast is exact, because parseInteger at 32 bits only produces values in int32
    // range.
    out = static_cast<std::int32_t>(v);
    return true;
}

std::int32_t StrToInt(const QString& s)
{
    std::int32_t v = 0;
    if (!TryStrToInt(s, v))
        invalid(s, "integer value");
    return v;
}

std::int32_t StrToIntDef(const QString& s, std::int32_t def)
{
    std::int32_t v = 0;
    return TryStrToInt(s, v) ? v : def;
}

bool TryStrToInt64(const QString& s, std::int64_t& out)
{
    return parseInteger(s, 64, out);
}

std::int64_t StrToInt64(const QString& s)
{
    std::int64_t v = 0;
    if (!TryStrToInt64(s, v))
        invalid(s, "integer value");
    return v;
}

std::int64_t StrToInt64Def(const QString& s, std::int64_t def)
{
    std::int64_t v = 0;
    return TryStrToInt64(s, v) ? v : def;
}

} // namespace kestro
