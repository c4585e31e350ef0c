/*
 * Implements the cipher declared in the header. A key text is turned into legacy code-page bytes,
 * folded into sixteen words and expanded into the 26-word round table s_. That table then
 * enciphers whole 8-byte blocks in place, four at a time where the range allows. rc5Device and
 * rc5File walk a stream or a file in 1 MiB steps through inSteps, each step read, its whole blocks
 * enciphered and written back at the same offset. The text forms turn UTF-16 code units into bytes
 * and the enciphered bytes into hex digits.
 */
#include "platform/text/Rc5.h"

#include "platform/core/Variant.h"

#include <QFile>
#include <QIODevice>
#include <QStringEncoder>

#include <algorithm>
#include <bit>
#include <vector>

#include <unistd.h>

namespace kestro::text {

namespace {

constexpr std::uint32_t P32 = 0xB7E15163;
constexpr std::uint32_t Q32 = 0x9E3779B9;
constexpr std::size_t kKeyBytes = 64;
// File and stream forms read, encipher and write back this much at a time.
constexpr qint64 kStep = 1 << 20;

// Overwrites memory the optimiser may think unused (the C library's
// form is kept by the compiler and runs at memset's pace, not a byte a step).
void wipe(void* p, std::size_t n) { explicit_bzero(p, n); }

// Little-endian word from four bytes. The top byte is widened to 32 bits before the shift by 24,
// so the shift never reaches int's sign bit.
std::uint32_t load(const std::uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | std::uint32_t(p[3]) << 24; }

void store(std::uint8_t* p, std::uint32_t w)
{
    // The inverse of load: lowest byte first.
    p[0] = std::uint8_t(w);
    p[1] = std::uint8_t(w >> 8);
    p[2] = std::uint8_t(w >> 16);
    p[3] = std::uint8_t(w >> 24);
}

// The text in the page, "?" for a character it lacks. Each character gets
// an encoder of its own: an encoder's error state outlives the character
// that set it.
QByteArray legacyBytes(const QString& text, const QByteArray& codePage)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        // A valid surrogate pair is passed on as one character, so the page sees a whole code
        // point; a lone surrogate is encoded on its own.
        const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2 : 1;
        const QStringView c = QStringView(text).mid(i, n);
        i += n;
        QStringEncoder encoder(codePage.constData(), QStringConverter::Flag::Stateless);
        if (!encoder.isValid()) {
            // For an unknown page name, a single unit below 256 is kept as its Latin-1 byte and
            // anything else becomes '?', so exactly one byte comes out per character.
            out += n == 1 && c[0].unicode() < 256 ? char(c[0].unicode()) : '?';
            continue;
        }
        QByteArray bytes = encoder.encode(c);
        // An empty result counts as a failure too, so each character yields at least one byte, and
        // a non-empty key never folds from empty bytes.
        out += encoder.hasError() || bytes.isEmpty() ? QByteArray("?") : bytes;
        wipe(bytes.data(), std::size_t(bytes.size()));
    }
    return out;
}

bool readFully(QIODevice& d, char* p, qint64 n)
{
    while (n > 0) {
        const qint64 got = d.read(p, n);
        // A read of 0 or -1 ends the attempt, and the caller counts the whole step as failed.
        if (got <= 0) return false;
        p += got;
        n -= got;
    }
    return true;
}

} // namespace

Rc5::Rc5(std::span<const std::uint32_t> keyWords)
{
    // There is at least one key word, so an empty span still gives l one zero word, and the modulo
    // by c is never by zero.
    const std::size_t c = std::max<std::size_t>(keyWords.size(), 1);
    std::vector<std::uint32_t> l(c, 0);
    std::copy(keyWords.begin(), keyWords.end(), l.begin());
    s_[0] = P32;
    for (std::size_t i = 1; i < s_.size(); ++i) s_[i] = s_[i - 1] + Q32;
    std::uint32_t a = 0, b = 0;
    std::size_t i = 0, j = 0;
    // Three passes over the longer of s_ (26 words) and l; with the 16 folded words that is 78
    // steps.
    for (std::size_t k = 0; k < 3 * std::max(s_.size(), c); ++k) {
        a = s_[i] = std::rotl(s_[i] + a + b, 3);
        b = l[j] = std::rotl(l[j] + a + b, int((a + b) & 31));
        i = (i + 1) % s_.size();
        j = (j + 1) % c;
    }
    // l held key material, so it is wiped before the vector frees it.
    wipe(l.data(), l.size() * sizeof(std::uint32_t));
    a = b = 0;
}

namespace {

// The folded key words, wiped when the cipher has taken them.
struct FoldedKey {
    std::array<std::uint32_t, 16> words;
    ~FoldedKey() { wipe(words.data(), sizeof words); }
};

} // namespace

// The FoldedKey temporary lives until the delegated constructor returns, so the span stays valid
// while the schedule reads it; its destructor then wipes the folded words.
Rc5::Rc5(const QString& key, const QByteArray& codePage)
    : Rc5(std::span<const std::uint32_t>(FoldedKey{rc5FoldKey(key, codePage)}.words))
{
}

Rc5::~Rc5() { wipe(s_.data(), sizeof s_); }

namespace {

// Each block's rounds are one chain of steps that wait on each other: over
// a range, a few blocks side by side keep the processor's units busy.
constexpr std::size_t kLanes = 4;

// N consecutive 8-byte blocks at p: in each block, a is the low word and b the high word, both
// little-endian.
template <std::size_t N>
void encryptLanes(const std::uint32_t* s, std::uint8_t* p)
{
    std::uint32_t a[N], b[N];
#pragma GCC unroll 4
    for (std::size_t k = 0; k < N; ++k) {
        a[k] = load(p + 8 * k) + s[0];
        b[k] = load(p + 8 * k + 4) + s[1];
    }
    // Round r uses s[2r] and s[2r+1]; with 12 rounds the last index is 25, the end of the table.
    for (int r = 1; r <= Rc5::Rounds; ++r) {
#pragma GCC unroll 4
        for (std::size_t k = 0; k < N; ++k) a[k] = std::rotl(a[k] ^ b[k], int(b[k] & 31)) + s[2 * r];
#pragma GCC unroll 4
        for (std::size_t k = 0; k < N; ++k) b[k] = std::rotl(b[k] ^ a[k], int(a[k] & 31)) + s[2 * r + 1];
    }
#pragma GCC unroll 4
    for (std::size_t k = 0; k < N; ++k) {
        store(p + 8 * k, a[k]);
        store(p + 8 * k + 4, b[k]);
    }
}

template <std::size_t N>
void decryptLanes(const std::uint32_t* s, std::uint8_t* p)
{
    std::uint32_t a[N], b[N];
#pragma GCC unroll 4
    for (std::size_t k = 0; k < N; ++k) {
        a[k] = load(p + 8 * k);
        b[k] = load(p + 8 * k + 4);
    }
    // Undoes the rounds in reverse order, b before a, subtracting where encryption added and
    // rotating right where it rotated left; the whitening with s[0] and s[1] is removed last.
    for (int r = Rc5::Rounds; r >= 1; --r) {
#pragma GCC unroll 4
        for (std::size_t k = 0; k < N; ++k) b[k] = std::rotr(b[k] - s[2 * r + 1], int(a[k] & 31)) ^ a[k];
#pragma GCC unroll 4
        for (std::size_t k = 0; k < N; ++k) a[k] = std::rotr(a[k] - s[2 * r], int(b[k] & 31)) ^ b[k];
    }
#pragma GCC unroll 4
    for (std::size_t k = 0; k < N; ++k) {
        store(p + 8 * k, a[k] - s[0]);
        store(p + 8 * k + 4, b[k] - s[1]);
    }
}

} // namespace

void Rc5::encryptBlock(std::uint8_t* block) const { encryptLanes<1>(s_.data(), block); }

void Rc5::decryptBlock(std::uint8_t* block) const { decryptLanes<1>(s_.data(), block); }

void Rc5::apply(Rc5Direction direction, std::uint8_t* data, std::size_t size) const
{
    // Example: size 45 gives end 40 and laneEnd 32, so bytes 0–31 go through one four-lane pass,
    // bytes 32–39 as a single block, and bytes 40–44 stay as they were.
    const std::size_t end = size - size % BlockSize;
    const std::size_t laneEnd = end - end % (kLanes * BlockSize);
    std::size_t i = 0;
    if (direction == Rc5Direction::Encrypt) {
        for (; i < laneEnd; i += kLanes * BlockSize) encryptLanes<kLanes>(s_.data(), data + i);
        for (; i < end; i += BlockSize) encryptBlock(data + i);
    } else {
        for (; i < laneEnd; i += kLanes * BlockSize) decryptLanes<kLanes>(s_.data(), data + i);
        for (; i < end; i += BlockSize) decryptBlock(data + i);
    }
}

std::array<std::uint32_t, 16> rc5FoldKey(const QString& key, const QByteArray& codePage)
{
    std::array<std::uint32_t, 16> words{};
    QByteArray bytes = legacyBytes(key, codePage);
    if (bytes.isEmpty()) return words;
    const qsizetype length = bytes.size();
    // Rounds the length up to a multiple of 64: 10 bytes become 64, and 70 become 128.
    bytes.resize((length + qsizetype(kKeyBytes) - 1) / qsizetype(kKeyBytes) * qsizetype(kKeyBytes));
    // Each added byte copies the byte length places back, so the key repeats cyclically; for 10
    // bytes, byte 20 copies byte 10, which copied byte 0.
    for (qsizetype i = length; i < bytes.size(); ++i) bytes[i] = bytes[i - length];
    const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    // Pieces go to words 0 to 15 in turn; 128 bytes make 32 pieces, so each word is folded twice.
    for (qsizetype i = 0, j = 0; i < bytes.size(); i += 4, j = (j + 1) % 16) {
        const std::uint32_t v = load(p + i);
        words[std::size_t(j)] = std::rotl(words[std::size_t(j)], int(v & 31)) ^ v;
    }
    wipe(bytes.data(), std::size_t(bytes.size()));
    return words;
}

namespace {

// The bytes from `start` to `end` in steps: each step read whole, its whole
// blocks enciphered and written back over it; the tail stays as it was.
template <class Read, class Write>
bool inSteps(const Rc5& cipher, Rc5Direction direction, qint64 start, qint64 end, Read read, Write write)
{
    // One buffer serves all steps, sized to the smaller of a step and the range; an empty or
    // reversed range gets a zero-size buffer, and the loop never runs.
    std::vector<std::uint8_t> buffer(std::size_t(std::min(kStep, std::max<qint64>(end - start, 0))));
    bool ok = true;
    // Having ok in the condition stops the loop at the first failed read or write; steps written
    // before it stay written.
    for (qint64 at = start; ok && at < end; at += kStep) {
        const qint64 n = std::min(kStep, end - at);
        // kStep is a multiple of 8, so only the last step can have a tail; the tail is read but
        // not written back.
        const qint64 whole = n - n % qint64(Rc5::BlockSize);
        ok = read(at, reinterpret_cast<char*>(buffer.data()), n);
        if (ok && whole > 0) {
            cipher.apply(direction, buffer.data(), std::size_t(whole));
            ok = write(at, reinterpret_cast<const char*>(buffer.data()), whole);
        }
    }
    wipe(buffer.data(), buffer.size());
    return ok;
}

} // namespace

bool rc5Device(QIODevice& device, const QString& key, const QByteArray& codePage, Rc5Direction direction)
{
    // The range begins at the current position, so bytes before it are left untouched.
    const qint64 start = device.pos();
    // max keeps a position past the end from giving a negative range.
    const qint64 end = std::max(device.size(), start);
    // An empty key only moves the position to the end, as the keyed path does.
    if (key.isEmpty()) return device.seek(end);
    const bool ok = inSteps(
        Rc5(key, codePage), direction, start, end,
        [&](qint64 at, char* p, qint64 n) { return device.seek(at) && readFully(device, p, n); },
        [&](qint64 at, const char* p, qint64 n) { return device.seek(at) && device.write(p, n) == n; });
    // The final seek runs even after a failure; the result is false if either the seek or any step
    // failed.
    return device.seek(end) && ok;
}

Rc5FileResult rc5File(const QString& path, const QString& key, const QByteArray& codePage, Rc5Direction direction,
                      QString* error)
{
    QFile file(path);
    // ExistingOnly prevents a missing path from being created; a file that cannot be opened for
    // writing also ends as NotOpened.
    if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly | QIODevice::Unbuffered)) {
        if (error) *error = file.errorString();
        return Rc5FileResult::NotOpened;
    }
    // An empty key still requires the open to succeed, then returns Done with the file unchanged.
    if (key.isEmpty()) return Rc5FileResult::Done;
    // straight to the descriptor: a file is read and written where it lies
    const int fd = file.handle();
    const bool ok = inSteps(
        Rc5(key, codePage), direction, 0, file.size(),
        [fd](qint64 at, char* p, qint64 n) {
            // pread and pwrite take the offset themselves and leave the descriptor's position
            // alone; a short transfer loops, and a return of 0 or -1 fails the step.
            for (ssize_t got; n > 0; p += got, at += got, n -= got)
                if ((got = ::pread(fd, p, std::size_t(n), off_t(at))) <= 0) return false;
            return true;
        },
        [fd](qint64 at, const char* p, qint64 n) {
            for (ssize_t put; n > 0; p += put, at += put, n -= put)
                if ((put = ::pwrite(fd, p, std::size_t(n), off_t(at))) <= 0) return false;
            return true;
        });
    return ok ? Rc5FileResult::Done : Rc5FileResult::Failed;
}

QString rc5EncryptText(const QString& text, const QString& key, const QByteArray& codePage)
{
    // The six NUL units mark the end for rc5DecryptText. Example: a text of length 1 gives 7 units
    // and 14 bytes, so one block is enciphered and 6 bytes are left plain.
    const QString padded = text + QString(6, QChar(0));
    std::vector<std::uint8_t> bytes(std::size_t(padded.size()) * 2);
    for (qsizetype i = 0; i < padded.size(); ++i) {
        bytes[std::size_t(2 * i)] = std::uint8_t(padded[i].unicode());
        bytes[std::size_t(2 * i + 1)] = std::uint8_t(padded[i].unicode() >> 8);
    }
    if (!key.isEmpty()) Rc5(key, codePage).apply(Rc5Direction::Encrypt, bytes.data(), bytes.size());
    static const char digits[] = "0123456789ABCDEF";
    QString out(qsizetype(bytes.size()) * 2, Qt::Uninitialized);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Each byte becomes two digits, high nibble first, so a unit's low byte gives the first
        // pair of its four digits.
        out[qsizetype(2 * i)] = QLatin1Char(digits[bytes[i] >> 4]);
        out[qsizetype(2 * i + 1)] = QLatin1Char(digits[bytes[i] & 15]);
    }
    wipe(bytes.data(), bytes.size());
    return out;
}

QString rc5DecryptText(const QString& hex, const QString& key, const QByteArray& codePage)
{
    // Each code unit is four digits; any other length returns empty rather than throwing.
    if (hex.size() % 4 != 0) return {};
    auto nibble = [](QChar c) {
        const char16_t u = c.unicode();
        if (u >= '0' && u <= '9') return u - '0';
        if (u >= 'A' && u <= 'F') return u - 'A' + 10;
        if (u >= 'a' && u <= 'f') return u - 'a' + 10;
        return -1;
    };
    // a group LLHH is one code unit, its low byte first: the bytes in order
    std::vector<std::uint8_t> bytes(std::size_t(hex.size() / 2));
    for (qsizetype g = 0; g < hex.size(); g += 4) {
        for (qsizetype k = 0; k < 4; k += 2) {
            const int hi = nibble(hex[g + k]), lo = nibble(hex[g + k + 1]);
            if (hi < 0 || lo < 0) {
                wipe(bytes.data(), bytes.size());
                // The partly filled bytes are wiped before the throw; the message quotes the
                // offending group of four.
                throw ConversionError(QStringLiteral("'$%1' is not a valid integer value").arg(hex.mid(g, 4)));
            }
            bytes[std::size_t((g + k) / 2)] = std::uint8_t(hi << 4 | lo);
        }
    }
    // A tail that encryption left plain is skipped here too, since apply leaves the same size % 8
    // bytes untouched.
    if (!key.isEmpty()) Rc5(key, codePage).apply(Rc5Direction::Decrypt, bytes.data(), bytes.size());
    QString out(qsizetype(bytes.size() / 2), Qt::Uninitialized);
    for (std::size_t i = 0; i < bytes.size() / 2; ++i) out[qsizetype(i)] = QChar(char16_t(bytes[2 * i] | bytes[2 * i + 1] << 8));
    wipe(bytes.data(), bytes.size());
    const qsizetype nul = out.indexOf(QChar(0));
    // Drops the padding and everything after the first NUL, including a NUL that the original text
    // contained.
    if (nul >= 0) out.truncate(nul);
    return out;
}

} // namespace kestro::text
