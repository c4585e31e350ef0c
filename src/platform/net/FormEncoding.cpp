/*
 * Builds form post bodies: each name and value becomes percent-encoded UTF-8 with blanks as "+",
 * and the pairs are joined as name=value with "&".
 */
#include "platform/net/FormEncoding.h"

namespace kestro::net {

QByteArray encodeFormText(const QString& text)
{
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray bytes = text.toUtf8();
    QByteArray out;
    // Each byte grows to at most three ("%XX"), so this is the most the output needs.
    out.reserve(bytes.size() * 3);
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '*' || b == '-' || b == '.' || b == '_') {
            out += char(b);
        } else if (b == ' ') {
            out += '+';
        } else {
            out += '%';
            out += hex[b >> 4];
            // High nibble, then low: "a b/é" gives "a+b%2F%C3%A9".
            out += hex[b & 15];
        }
    }
    return out;
}

QByteArray encodeForm(const QList<QPair<QString, QString>>& fields)
{
    QByteArray out;
    for (const auto& [name, value] : fields) {
        // Every pair adds at least "=", so this puts "&" before each pair after the first, even
        // when names are empty.
        if (!out.isEmpty()) out += '&';
        out += encodeFormText(name) + '=' + encodeFormText(value);
    }
    return out;
}

QByteArray encodeFormLines(const QStringList& lines)
{
    QList<QPair<QString, QString>> fields;
    for (const QString& line : lines) {
        const qsizetype eq = line.indexOf(u'=');
        // "a=b=c" gives name "a" and value "b=c"; "flag" gives "flag=".
        fields.append(eq < 0 ? qMakePair(line, QString()) : qMakePair(line.left(eq), line.mid(eq + 1)));
    }
    return encodeForm(fields);
}

} // namespace kestro::net
