/*
 * Reads the text forms of forms.xml attribute values: integers, booleans, escaped line breaks,
 * filter operators, anchors and comma text. Both parseInteger overloads share one template, and
 * the boolean and default-taking readers build on it.
 */
#include "loader/AttrText.h"

#include <QStringList>

namespace kestro::loader {

namespace {

// The unitAt pair lets one template read UTF-16 text or raw bytes; a byte is taken unsigned, so
// bytes above 127 never match a digit or sign.
char16_t unitAt(QStringView text, qsizetype i) { return text[i].unicode(); }
char16_t unitAt(QByteArrayView text, qsizetype i) { return uchar(text[i]); }

// Traces: "-$10" is negative hex 16, giving -16; "$FFFFFFFF" keeps its 32-bit pattern and gives
// -1; "2147483648" exceeds the int range and gives nothing; "+ 5" stops at the blank and gives
// nothing.
template <class Text> std::optional<int> parseIntegerIn(Text text)
{
    qsizetype i = 0;
    bool negative = false;
    // The sign must come before "$", so "-$1" is read and "$-1" is not.
    if (i < text.size() && (unitAt(text, i) == u'+' || unitAt(text, i) == u'-')) {
        negative = unitAt(text, i) == u'-';
        ++i;
    }
    int base = 10;
    if (i < text.size() && unitAt(text, i) == u'$') {
        base = 16;
        ++i;
    }
    // Empty text, a lone sign or a lone "$" has no digits and gives nothing.
    if (i >= text.size())
        return std::nullopt;
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = unitAt(text, i);
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return std::nullopt;
        value = value * base + digit;
        // Checked after every digit, so the qint64 never overflows; both bases are capped at 32
        // unsigned bits here, and decimal is narrowed further below.
        if (value > 0xFFFFFFFFLL)
            return std::nullopt;
    }
    if (base == 16) {
        // Hexadecimal numbers are 32-bit patterns: $FF00000F is a system colour.
        const int bits = int(quint32(value));
        return negative ? -bits : bits;
    }
    // The sign is applied before the range test, so "-2147483648" is accepted while "2147483648"
    // is not.
    if (negative)
        value = -value;
    if (value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return int(value);
}

} // namespace

std::optional<int> parseInteger(QStringView text)
{
    return parseIntegerIn(text);
}

std::optional<int> parseInteger(QByteArrayView utf8)
{
    return parseIntegerIn(utf8);
}

int integerOr(QStringView text, int defaultValue)
{
    return parseInteger(text).value_or(defaultValue);
}

// The words are tried before numbers: "1" and "-5" are true, "0" is false, "yes" gives nothing.
std::optional<bool> parseBoolean(QStringView text)
{
    if (text.compare(u"True", Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(u"False", Qt::CaseInsensitive) == 0)
        return false;
    if (auto n = parseInteger(text))
        return *n != 0;
    return std::nullopt;
}

bool booleanOr(QStringView text, bool defaultValue)
{
    return parseBoolean(text).value_or(defaultValue);
}

QString unescapeLineBreaks(const QString& text)
{
    QString s = text;
    // Only the four-character sequence is replaced; a lone "\n" escape stays as written.
    s.replace(QStringLiteral("\\r\\n"), QStringLiteral("\r\n"));
    return s;
}

QString lfToCrLf(const QString& text)
{
    QString s = text;
    s.replace(u'\n', QStringLiteral("\r\n"));
    return s;
}

QString operatorFilter(const QString& text, bool wide)
{
    QString s = text;
    // Parentheses are mapped before the allowed-list test, so "(=" becomes "<=" and "()" becomes
    // "<>", which only the wide list accepts.
    s.replace(u'(', u'<');
    s.replace(u')', u'>');
    static const QStringList narrowOps{"=", ">", ">=", "<", "<="};
    static const QStringList wideOps{"=", ">", ">=", "<", "<=", "%s%", "s%", "<>"};
    // Anything outside the list, the empty text included, becomes "=".
    return (wide ? wideOps : narrowOps).contains(s) ? s : QStringLiteral("=");
}

std::optional<Anchors> parseAnchors(QStringView text)
{
    if (text.size() != 4)
        return std::nullopt;
    // Any character other than '2' leaves its side off: "2202" sets left, top and bottom.
    return Anchors{text[0] == u'2', text[1] == u'2', text[2] == u'2', text[3] == u'2'};
}

// Trace: ` a, "b,c" ,` gives "a", "b,c" and a final empty item; "a b" gives "a" and "b", since a
// blank also ends an unquoted item.
QStringList parseCommaText(const QString& text)
{
    QStringList items;
    const qsizetype n = text.size();
    auto blank = [&](qsizetype i) { return i < n && text[i].unicode() >= 1 && text[i].unicode() <= ' '; };
    qsizetype i = 0;
    while (blank(i))
        ++i;
    while (i < n) {
        QString item;
        if (text[i] == u'"') {
            ++i;
            while (i < n) {
                if (text[i] == u'"') {
                    // Inside quotes, a doubled quote adds one quote and stays in the item.
                    if (i + 1 < n && text[i + 1] == u'"') {
                        item += u'"';
                        i += 2;
                        continue;
                    }
                    // The closing quote ends the item; an unclosed quote takes the rest of the
                    // text.
                    ++i;
                    break;
                }
                item += text[i++];
            }
        } else {
            const qsizetype start = i;
            while (i < n && text[i].unicode() > ' ' && text[i] != u',')
                ++i;
            item = text.mid(start, i - start);
        }
        items.append(item);
        while (blank(i))
            ++i;
        if (i < n && text[i] == u',') {
            // A comma at the very end still opens one more item, which is empty.
            if (i + 1 == n)
                items.append(QString());
            ++i;
            while (blank(i))
                ++i;
        }
    }
    return items;
}

} // namespace kestro::loader
