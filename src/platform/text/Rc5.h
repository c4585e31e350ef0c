#pragma once
// The RC5 block cipher (32-bit words, 12 rounds) as the program's files,
// streams and texts are enciphered with: each whole 8-byte block on its
// own, in place, the bytes after the last whole block left plain. It keeps
// the form existing projects wrote, weak as that is (no chaining, no
// integrity); nothing of a key outlives the call that used it.

#include <QByteArray>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

class QIODevice;

namespace kestro::text {

enum class Rc5Direction { Encrypt, Decrypt };

class Rc5 {
public:
    static constexpr int Rounds = 12;
    static constexpr std::size_t BlockSize = 8;

    // The published key expansion over any number of little-endian key words.
    explicit Rc5(std::span<const std::uint32_t> keyWords);
    // A key text folded into 16 words (rc5FoldKey).
    Rc5(const QString& key, const QByteArray& codePage);
    ~Rc5();
    Rc5(const Rc5&) = delete;
    Rc5& operator=(const Rc5&) = delete;

    void encryptBlock(std::uint8_t* block) const;
    void decryptBlock(std::uint8_t* block) const;
    // Every whole block of the range in place; the size % 8 bytes after them stay.
    void apply(Rc5Direction direction, std::uint8_t* data, std::size_t size) const;

private:
    std::array<std::uint32_t, 2 * Rounds + 2> s_{};
};

// The key text in the legacy code page (a character the page lacks becomes
// "?"), repeated up to the next multiple of 64 bytes and folded into 16
// words: for each 4-byte piece v, word := rotl(word, v mod 32) xor v, the
// words taken in turn.
std::array<std::uint32_t, 16> rc5FoldKey(const QString& key, const QByteArray& codePage);

// From the device's position to its end, in place, in large steps; the
// position ends at the end. An empty key changes nothing. False when a
// read or write fails; what was done before stays done.
bool rc5Device(QIODevice& device, const QString& key, const QByteArray& codePage, Rc5Direction direction);

enum class Rc5FileResult { Done, Failed, NotOpened };
// A whole existing file in place; it keeps its size. NotOpened (with the
// reason in `error`) when it cannot be opened for reading and writing.
Rc5FileResult rc5File(const QString& path, const QString& key, const QByteArray& codePage, Rc5Direction direction,
                      QString* error = nullptr);

// The text and six U+0000 as UTF-16LE, enciphered, in upper-case hex:
// 4 × (length + 6) digits.
QString rc5EncryptText(const QString& text, const QString& key, const QByteArray& codePage);
// The inverse, cut before the first U+0000. Empty for a length that is no
// multiple of 4; a group of four that is no hex raises ConversionError.
QString rc5DecryptText(const QString& hex, const QString& key, const QByteArray& codePage);

} // namespace kestro::text
