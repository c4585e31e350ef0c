/*
 * Implements the field and text helpers declared with the scanners: the test for whether a field
 * must be enclosed, the writing and sizing of a field built on that test, a UTF-16 to UTF-8
 * encoder into a caller's buffer, a line-feed counter, and an ASCII fast path ahead of UTF-8
 * validation. appendEncoded and encodedLength both decide through needsEnclosing, so the length
 * computed matches what is appended.
 */
#include "platform/csv/CsvScanner.h"

namespace kestro::csv {

bool needsEnclosing(const QString& field, QChar sep, QChar enc, bool enclosing)
{
    for (QChar c : field) {
        if (c == sep || c == enc || c == QChar(CR) || c == QChar(LF))
            return true;
        // Blanks and tabs force enclosing only when enclosing is on; the separator, the enclosing
        // character, CR and LF force it in every case, and an empty field never needs it.
        if (enclosing && (c == QChar(Blank) || c == QChar(Tab)))
            return true;
    }
    return false;
}

qsizetype toUtf8(const char16_t* s, qsizetype n, char* out, char16_t lone)
{
    auto* o = reinterpret_cast<unsigned char*>(out);
    qsizetype i = 0;
    while (i < n) {
        char32_t c = s[i++];
        if (c < 0x80) {
            *o++ = static_cast<unsigned char>(c);
            continue;
        }
        if (c < 0x800) {
            *o++ = static_cast<unsigned char>(0xC0 | (c >> 6));
            *o++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
            continue;
        }
        if (c >= 0xD800 && c < 0xE000) {
            // A high surrogate followed by a low one makes one code point: D83D DE00 gives 0x10000
            // + (0x3D << 10) + 0x200 = 0x1F600, written as four bytes. A low surrogate first, or a
            // high one at the end or before anything else, falls through to `lone`.
            if (c < 0xDC00 && i < n && s[i] >= 0xDC00 && s[i] < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (s[i++] - 0xDC00);
                *o++ = static_cast<unsigned char>(0xF0 | (c >> 18));
                *o++ = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
                *o++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
                *o++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
                continue;
            }
            c = lone;
            // An ASCII `lone` such as '?' takes one byte; any other value goes on to the
            // three-byte form below.
            if (c < 0x80) {
                *o++ = static_cast<unsigned char>(c);
                continue;
            }
        }
        *o++ = static_cast<unsigned char>(0xE0 | (c >> 12));
        *o++ = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        *o++ = static_cast<unsigned char>(0x80 | (c & 0x3F));
    }
    return reinterpret_cast<char*>(o) - out;
}

void appendEncoded(QString& out, const QString& field, QChar sep, QChar enc, bool enclosing)
{
    if (!needsEnclosing(field, sep, enc, enclosing)) {
        out += field;
        return;
    }
    out += enc;
    for (QChar c : field) {
        out += c;
        if (c == enc)
            out += enc;
    }
    out += enc;
}

qsizetype encodedLength(const QString& field, QChar sep, QChar enc, bool enclosing)
{
    if (!needsEnclosing(field, sep, enc, enclosing))
        return field.size();
    // The two enclosing characters plus one extra for each doubled one: a"b with '"' is 3 + 2 + 1
    // = 6 characters, "a""b".
    return field.size() + 2 + field.count(enc);
}

qsizetype countLineFeeds(const char* s, qsizetype n)
{
    qsizetype count = 0;
    const char* end = s + n;
    // When s reaches end the length passed is zero, memchr finds nothing and the loop ends.
    while (const void* hit = std::memchr(s, LF, static_cast<std::size_t>(end - s))) {
        ++count;
        s = static_cast<const char*>(hit) + 1;
    }
    return count;
}

qsizetype asciiPrefix(const char* p, qsizetype n, qsizetype from)
{
    qsizetype i = from;
    // Copies 32 bytes per round into four words, which avoids unaligned reads, and tests all their
    // top bits at once. It stops at the first block holding a non-ASCII byte or when fewer than 32
    // bytes remain, so the result is a point at or before the first non-ASCII byte.
    for (; i + 32 <= n; i += 32) {
        std::uint64_t w[4];
        std::memcpy(w, p + i, sizeof w);
        if ((w[0] | w[1] | w[2] | w[3]) & 0x8080808080808080ULL)
            break;
    }
    return i;
}

bool validUtf8(QByteArrayView v, qsizetype knownAscii)
{
    // Only the bytes after the proven ASCII prefix go through Qt's full UTF-8 check.
    return v.sliced(asciiPrefix(v.data(), v.size(), knownAscii)).isValidUtf8();
}

} // namespace kestro::csv
