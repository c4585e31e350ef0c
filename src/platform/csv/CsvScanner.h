#pragma once
// How the CSV document reads a text and writes a field: the scanners that
// find the fields of a line (a byte text sixty-four bytes at a time), the
// check that a whole text is well-formed, the rules for enclosing a field
// and UTF-16 to UTF-8 with the ASCII and UTF-8 checks. Private to the
// document and the writer.

#include "platform/csv/Csv.h"

#include <QByteArrayView>
#include <QString>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kestro::csv {

struct MalformedText {};

constexpr char16_t CR = 13, LF = 10, Blank = 32, Tab = 9;

[[noreturn]] inline void fail(const char* message)
{
    throw ECsvError(QString::fromLatin1(message));
}

// Line and column just after the character at pos (0-based), counted as the
// error message promises: CR, or LF not after CR, starts a line; tabs stop
// at columns 8k + 1.
template <class Ch>
[[noreturn]] void failAt(const Ch* s, qsizetype pos, const QString& text)
{
    qint64 line = 1, column = 1;
    for (qsizetype i = 0; i <= pos; ++i) {
        const char16_t c = s[i];
        if (c == CR || (c == LF && !(i > 0 && s[i - 1] == CR))) {
            ++line;
            column = 1;
        } else if (c == LF) {
            column = 1;
        } else if (c == Tab) {
            column += 8 - ((column - 1) % 8);
        } else {
            ++column;
        }
    }
    throw ECsvError::at(line, column, text);
}

// Character classes for the scanners: the table covers the first 256 code
// units; a separator or enclosing character beyond that is compared directly.
enum : std::uint8_t { Term = 1, Enc = 2, Soft = 4 }; // Soft: blank or tab

template <class Ch>
struct Classes {
    std::uint8_t t[256] = {};
    Ch sep, enc;

    Classes(char16_t separator, char16_t enclosing)
        : sep(static_cast<Ch>(separator)), enc(static_cast<Ch>(enclosing))
    {
        t[CR] |= Term;
        t[LF] |= Term;
        t[Blank] |= Soft;
        t[Tab] |= Soft;
        const auto s = static_cast<char16_t>(sep), e = static_cast<char16_t>(enc);
        if constexpr (sizeof(Ch) == 1) {
            t[static_cast<unsigned char>(sep)] |= Term;
            t[static_cast<unsigned char>(enc)] |= Enc;
        } else {
            if (s < 256)
                t[s] |= Term;
            if (e < 256)
                t[e] |= Enc;
        }
    }
    std::uint8_t of(Ch c) const
    {
        if constexpr (sizeof(Ch) == 1) {
            return t[static_cast<unsigned char>(c)];
        } else {
            if (c < 256)
                return t[c];
            return (c == sep ? Term : 0) | (c == enc ? Enc : 0);
        }
    }
};

// The classes of a byte text with the positions of the bytes that matter
// (separator, enclosing character, line ends, blanks) found 64 at a time:
// the scanners then jump from one such byte to the next instead of looking
// at every byte. Positions asked for only grow, so one block is kept.
struct ByteScanner : Classes<char> {
    const char* s;
    qsizetype n;
    mutable qsizetype base = -1;
    mutable std::uint64_t any = 0, encs = 0;

    ByteScanner(char16_t separator, char16_t enclosing, const char* text, qsizetype size)
        : Classes<char>(separator, enclosing), s(text), n(size)
    {
    }

    void load(qsizetype b) const
    {
        base = b;
        const char* p = s + b;
        char tail[64];
        if (n - b < 64) {
            std::memset(tail, 0, sizeof tail);
            std::memcpy(tail, p, static_cast<std::size_t>(n - b));
            p = tail;
        }
#if defined(__SSE2__)
        const __m128i vs = _mm_set1_epi8(sep), ve = _mm_set1_epi8(enc), vcr = _mm_set1_epi8(char(CR)),
                      vlf = _mm_set1_epi8(char(LF)), vbl = _mm_set1_epi8(char(Blank)), vtab = _mm_set1_epi8(char(Tab));
        std::uint64_t a = 0, e = 0;
        for (int k = 0; k < 4; ++k) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
            const __m128i isEnc = _mm_cmpeq_epi8(v, ve);
            const __m128i hit = _mm_or_si128(
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, vs), isEnc), _mm_or_si128(_mm_cmpeq_epi8(v, vcr), _mm_cmpeq_epi8(v, vlf))),
                _mm_or_si128(_mm_cmpeq_epi8(v, vbl), _mm_cmpeq_epi8(v, vtab)));
            a |= std::uint64_t(static_cast<std::uint16_t>(_mm_movemask_epi8(hit))) << (16 * k);
            e |= std::uint64_t(static_cast<std::uint16_t>(_mm_movemask_epi8(isEnc))) << (16 * k);
        }
        any = a;
        encs = e;
#else
        any = encs = 0;
        for (int k = 0; k < 64; ++k) {
            if (of(p[k]))
                any |= std::uint64_t(1) << k;
            if (p[k] == enc)
                encs |= std::uint64_t(1) << k;
        }
#endif
    }

    // The first position from i whose byte is in the chosen set; n if none.
    template <bool EncOnly>
    qsizetype next(qsizetype i) const
    {
        while (i < n) {
            const qsizetype b = i & ~qsizetype(63);
            if (b != base)
                load(b);
            const std::uint64_t bits = (EncOnly ? encs : any) & (~std::uint64_t(0) << (i - b));
            if (bits)
                return std::min(n, b + std::countr_zero(bits));
            i = b + 64;
        }
        return n;
    }
};

// From the opening enclosing character to the closing one (-1 when there
// is none); `acc` gathers the classes of the content.
template <class Ch>
qsizetype findClosing(const Ch* s, qsizetype n, qsizetype open, Ch enc);

// Once a class in `need` is seen, the rest only has to find the closing one.
template <class Ch>
qsizetype scanEnclosed(const Ch* s, qsizetype n, qsizetype open, const Classes<Ch>& k, std::uint8_t& acc,
                       std::uint8_t need)
{
    const Ch enc = k.enc;
    qsizetype i = open + 1;
    while (i < n) {
        if (acc & need)
            return findClosing(s, n, i - 1, enc);
        const Ch c = s[i];
        if (c == enc) {
            if (i + 1 < n && s[i + 1] == enc) {
                acc |= Enc;
                i += 2;
                continue;
            }
            return i;
        }
        acc |= k.of(c);
        ++i;
    }
    return -1;
}

// Closing enclosing character only, for the check pass.
template <class Ch>
qsizetype findClosing(const Ch* s, qsizetype n, qsizetype open, Ch enc)
{
    qsizetype i = open + 1;
    for (;;) {
        if constexpr (sizeof(Ch) == 1) {
            const void* hit = std::memchr(s + i, static_cast<unsigned char>(enc), static_cast<std::size_t>(n - i));
            if (!hit)
                return -1;
            i = static_cast<const Ch*>(hit) - s;
        } else {
            while (i < n && s[i] != enc)
                ++i;
            if (i >= n)
                return -1;
        }
        if (i + 1 < n && s[i + 1] == enc) {
            i += 2;
            continue;
        }
        return i;
    }
}

template <class Ch>
qsizetype scanPlain(const Ch* s, qsizetype n, qsizetype i, const Classes<Ch>& k, std::uint8_t& acc)
{
    while (i < n) {
        const std::uint8_t c = k.of(s[i]);
        if (c & Term)
            break;
        acc |= c;
        ++i;
    }
    return i;
}

inline qsizetype scanPlain(const char* s, qsizetype n, qsizetype i, const ByteScanner& k, std::uint8_t& acc)
{
    for (;;) {
        i = k.next<false>(i);
        if (i >= n)
            return n;
        const std::uint8_t c = k.of(s[i]);
        if (c & Term)
            return i;
        acc |= c;
        ++i;
    }
}

inline qsizetype findClosing(const char* s, qsizetype n, qsizetype open, const ByteScanner& k)
{
    qsizetype i = open + 1;
    for (;;) {
        i = k.next<true>(i);
        if (i >= n)
            return -1;
        if (i + 1 < n && s[i + 1] == k.enc) {
            i += 2;
            continue;
        }
        return i;
    }
}

inline qsizetype scanEnclosed(const char* s, qsizetype n, qsizetype open, const ByteScanner& k, std::uint8_t& acc,
                       std::uint8_t need)
{
    qsizetype i = open + 1;
    for (;;) {
        if (acc & need)
            return findClosing(s, n, i - 1, k);
        i = k.next<false>(i);
        if (i >= n)
            return -1;
        const char c = s[i];
        if (c == k.enc) {
            if (i + 1 < n && s[i + 1] == k.enc) {
                acc |= Enc;
                i += 2;
                continue;
            }
            return i;
        }
        acc |= k.of(c);
        ++i;
    }
}

// First pass: raises on the first malformed field, else returns the number
// of lines the text holds.
template <class Ch>
qsizetype checkText(const Ch* s, qsizetype n, const Classes<Ch>& k, QChar encChar)
{
    if (n == 0)
        return 0;
    qsizetype breaks = 0;
    qsizetype i = 0;
    std::uint8_t ignored = 0;
    for (;;) {
        if (i < n && s[i] == k.enc) {
            const qsizetype close = findClosing(s, n, i, k.enc);
            if (close < 0)
                failAt(s, i, QStringLiteral("Terminating '%1' missing").arg(encChar));
            i = close + 1;
            if (i < n && !(k.of(s[i]) & Term))
                failAt(s, i, QStringLiteral("Unexpected character after terminating '%1'").arg(encChar));
        } else {
            i = scanPlain(s, n, i, k, ignored);
        }
        if (i >= n)
            break;
        if (s[i] == k.sep) {
            ++i;
            continue;
        }
        i += (s[i] == Ch(CR) && i + 1 < n && s[i + 1] == Ch(LF)) ? 2 : 1;
        ++breaks;
        if (i >= n)
            break;
    }
    const Ch last = s[n - 1];
    return breaks + ((last == Ch(CR) || last == Ch(LF)) ? 0 : 1);
}

// Whether a field must be enclosed to be read back as written.
bool needsEnclosing(const QString& field, QChar sep, QChar enc, bool enclosing);

// UTF-16 to UTF-8 into a buffer of at least 3 * n bytes; unpaired
// surrogates become `lone` (U+FFFD, or what Qt's conversion writes).
// Returns the bytes written.
qsizetype toUtf8(const char16_t* s, qsizetype n, char* out, char16_t lone = 0xFFFD);

// The field as it stands in a line, enclosed where it must be.
void appendEncoded(QString& out, const QString& field, QChar sep, QChar enc, bool enclosing);
qsizetype encodedLength(const QString& field, QChar sep, QChar enc, bool enclosing);

qsizetype countLineFeeds(const char* s, qsizetype n);
// Nearly every CSV file is ASCII: eight bytes at a time until the first
// byte that is not, the full check from there.
// `from`: how many leading bytes are known to be ASCII already.
qsizetype asciiPrefix(const char* p, qsizetype n, qsizetype from = 0);
bool validUtf8(QByteArrayView v, qsizetype knownAscii = 0);

} // namespace kestro::csv
