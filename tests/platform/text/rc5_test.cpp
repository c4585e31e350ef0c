// The RC5 cipher: the block core against the published vectors and a
// reference of the published algorithm, the key fold, and the file, stream
// and text forms with their edge cases.

#include "platform/core/Variant.h"
#include "platform/text/Rc5.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <bit>
#include <cstring>
#include <vector>

using namespace kestro;
using namespace kestro::text;

namespace {

// Code page used to turn text keys into bytes in most tests here.
const QByteArray kAnsi = "windows-1251";

// Turns a hex string into bytes, as the published vectors are written.
std::vector<std::uint8_t> hexBytes(const char* hex)
{
    const QByteArray b = QByteArray::fromHex(hex);
    return {b.begin(), b.end()};
}

// Packs bytes into 32-bit words, least significant byte first, with zeros padding the last word:
// bytes 01 02 03 04 05 give 0x04030201 and 0x00000005.
std::vector<std::uint32_t> words(const std::vector<std::uint8_t>& bytes)
{
    std::vector<std::uint32_t> w((bytes.size() + 3) / 4, 0);
    for (std::size_t i = 0; i < bytes.size(); ++i) w[i / 4] |= std::uint32_t(bytes[i]) << (8 * (i % 4));
    return w;
}

// RC5-32/12/b as published, written out on its own.
void referenceEncrypt(const std::uint8_t* key, std::size_t b, std::uint8_t* block)
{
    // c is the key length in words, at least one for an empty key; t of 26 is two subkeys for each
    // of 12 rounds plus two.
    const std::size_t c = std::max<std::size_t>(1, (b + 3) / 4), t = 26;
    std::vector<std::uint32_t> L(c, 0), S(t);
    // Walking from the last key byte down and shifting left by 8 each time loads the key into L
    // least significant byte first.
    for (std::size_t i = b; i-- > 0;) L[i / 4] = (L[i / 4] << 8) + key[i];
    // The published constants seed S, each entry being the one before plus a fixed step.
    S[0] = 0xB7E15163;
    for (std::size_t i = 1; i < t; ++i) S[i] = S[i - 1] + 0x9E3779B9;
    std::uint32_t A = 0, B = 0;
    // The key schedule mixes S and L over 3 × max(t, c) steps, with the indices i and j wrapping
    // on their own lengths.
    for (std::size_t k = 0, i = 0, j = 0; k < 3 * std::max(t, c); ++k, i = (i + 1) % t, j = (j + 1) % c) {
        A = S[i] = std::rotl(S[i] + A + B, 3);
        B = L[j] = std::rotl(L[j] + A + B, int((A + B) % 32));
    }
    std::uint32_t pt[2];
    // memcpy reads the eight bytes as two words in the machine's byte order.
    std::memcpy(pt, block, 8);
    // Encryption adds the first two subkeys, then each of the 12 rounds uses data-dependent
    // rotations and two further subkeys.
    A = pt[0] + S[0];
    B = pt[1] + S[1];
    for (int r = 1; r <= 12; ++r) {
        A = std::rotl(A ^ B, int(B % 32)) + S[2 * r];
        B = std::rotl(B ^ A, int(A % 32)) + S[2 * r + 1];
    }
    pt[0] = A;
    pt[1] = B;
    std::memcpy(block, pt, 8);
}

// Enciphers a copy in place, with the key read through kAnsi as in most tests here.
QByteArray enciphered(const QByteArray& plain, const QString& key)
{
    QByteArray data = plain;
    Rc5(key, kAnsi).apply(Rc5Direction::Encrypt, reinterpret_cast<std::uint8_t*>(data.data()), std::size_t(data.size()));
    return data;
}

} // namespace

TEST(Rc5, PublishedVectorsWithSixteenByteKeys)
{
    struct Case { const char* key; const char* plain; const char* cipher; };
    // Each vector's plaintext is the ciphertext of the one before, so an error in any step shows
    // up in every later row.
    const Case cases[] = {
        {"00000000000000000000000000000000", "0000000000000000", "21A5DBEE154B8F6D"},
        {"915F4619BE41B2516355A50110A9CE91", "21A5DBEE154B8F6D", "F7C013AC5B2B8952"},
        {"783348E75AEB0F2FD7B169BB8DC16787", "F7C013AC5B2B8952", "2F42B3B70369FC92"},
        {"DC49DB1375A5584F6485B413B5F12BAF", "2F42B3B70369FC92", "65C178B284D197CC"},
        {"5269F149D41BA0152497574D7F153125", "65C178B284D197CC", "EB44E415DA319824"},
    };
    for (const Case& c : cases) {
        // A 16-byte key packs into exactly four words, which the block core is built from
        // directly.
        const std::vector<std::uint32_t> key = words(hexBytes(c.key));
        ASSERT_EQ(key.size(), 4u);
        const Rc5 cipher(key);
        std::vector<std::uint8_t> block = hexBytes(c.plain);
        cipher.encryptBlock(block.data());
        // toUpper matches the upper-case hex of the vectors.
        EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(block.data()), 8).toHex().toUpper(), QByteArray(c.cipher)) << c.key;
        // Deciphering the same block must give back the plaintext.
        cipher.decryptBlock(block.data());
        EXPECT_EQ(block, hexBytes(c.plain)) << c.key;
    }
}

// The whole-range form takes several blocks at a time: every length, with
// the blocks that do not fill a group and the tail, matches the published
// algorithm block by block.
TEST(Rc5, RangeFormMatchesThePublishedAlgorithmAtEveryLength)
{
    const std::vector<std::uint8_t> key = hexBytes("915F4619BE41B2516355A50110A9CE91");
    const Rc5 cipher(words(key));
    // Lengths run from 0 up to ten blocks plus seven bytes. Each plain pattern also depends on the
    // size, so every length enciphers different data.
    for (std::size_t size = 0; size <= 10 * Rc5::BlockSize + 7; ++size) {
        std::vector<std::uint8_t> plain(size);
        for (std::size_t i = 0; i < size; ++i) plain[i] = std::uint8_t(i * 37 + size);
        std::vector<std::uint8_t> expected = plain;
        // The expected result enciphers only whole blocks and leaves the bytes of a short tail as
        // they are.
        for (std::size_t i = 0; i + Rc5::BlockSize <= size; i += Rc5::BlockSize)
            referenceEncrypt(key.data(), key.size(), expected.data() + i);
        std::vector<std::uint8_t> data = plain;
        cipher.apply(Rc5Direction::Encrypt, data.data(), size);
        EXPECT_EQ(data, expected) << size << " bytes";
        // Deciphering in place must give back the plaintext at every length.
        cipher.apply(Rc5Direction::Decrypt, data.data(), size);
        EXPECT_EQ(data, plain) << size << " bytes";
    }
}

TEST(Rc5, ASixtyFourCharacterAsciiKeyIsFoldedIntoItsOwnBytes)
{
    const QByteArray key = "The quick brown fox jumps over the lazy dog, twice: 0123456789AB";
    ASSERT_EQ(key.size(), 64);
    const QByteArray plain = QByteArray::fromHex("0123456789ABCDEFFEDCBA9876543210");
    QByteArray expected = plain;
    for (int i = 0; i < expected.size(); i += 8)
        referenceEncrypt(reinterpret_cast<const std::uint8_t*>(key.constData()), 64, reinterpret_cast<std::uint8_t*>(expected.data() + i));
    EXPECT_EQ(enciphered(plain, QString::fromLatin1(key)).toHex(), expected.toHex());
}

TEST(Rc5, KeysThatRepeatToTheSameSixtyFourBytesEncipherAlike)
{
    const QByteArray plain = "sixteen bytes!!!";
    const QString a = QStringLiteral("A");
    // These pairs are consistent with a key repeated to fill 64 bytes: A and 64 A's match, and a
    // 32-character key written twice is exactly 64.
    EXPECT_EQ(enciphered(plain, a), enciphered(plain, a.repeated(64)));
    const QString k32 = QStringLiteral("abcdefghijklmnopqrstuvwxyz012345");
    EXPECT_EQ(enciphered(plain, k32), enciphered(plain, k32 + k32));
    EXPECT_EQ(enciphered(plain, QStringLiteral("ab")), enciphered(plain, QStringLiteral("abab")));
    // 33 to 63 characters written twice fold over the buffer twice: another key
    const QString k40 = k32 + QStringLiteral("6789ABCD");
    // 80 characters overrun the 64 bytes and give a different key from 40 characters, and
    // character order matters, as ab and ba show.
    EXPECT_NE(enciphered(plain, k40), enciphered(plain, k40 + k40));
    EXPECT_NE(enciphered(plain, QStringLiteral("ab")), enciphered(plain, QStringLiteral("ba")));
}

TEST(Rc5, TheKeyIsReadInTheLegacyCodePage)
{
    const QByteArray plain = "sixteen bytes!!!";
    const QString cyrillic = QString::fromUtf8("ключ");
    // the same bytes in either page give the same key; a missing character is "?"
    QByteArray latin = plain;
    // The test expects these four bytes, taken through windows-1252, to give the same key bytes
    // that the Cyrillic word gives through kAnsi.
    Rc5(QString::fromLatin1("\xEA\xEB\xFE\xF7"), "windows-1252").apply(Rc5Direction::Encrypt, reinterpret_cast<std::uint8_t*>(latin.data()), 16);
    EXPECT_EQ(enciphered(plain, cyrillic), latin);
    // A character the page cannot hold becomes a question mark, so it keys exactly as ? does.
    EXPECT_EQ(enciphered(plain, QString::fromUtf8("a✓b")), enciphered(plain, QStringLiteral("a?b")));
    QByteArray western = plain;
    // In windows-1252 none of the Cyrillic letters exist, so the key is four question marks.
    Rc5(cyrillic, "windows-1252").apply(Rc5Direction::Encrypt, reinterpret_cast<std::uint8_t*>(western.data()), 16);
    EXPECT_EQ(western, enciphered(plain, QStringLiteral("????")));
    // a page of several bytes a character still tells keys apart
    QByteArray wide1 = plain, wide2 = plain;
    // UTF-8 gives several bytes for each Cyrillic letter, yet two different words must still give
    // different keys.
    Rc5(cyrillic, "UTF-8").apply(Rc5Direction::Encrypt, reinterpret_cast<std::uint8_t*>(wide1.data()), 16);
    Rc5(QString::fromUtf8("замок"), "UTF-8").apply(Rc5Direction::Encrypt, reinterpret_cast<std::uint8_t*>(wide2.data()), 16);
    EXPECT_NE(wide1, wide2);
}

TEST(Rc5, TextForms)
{
    const QString key = QStringLiteral("secret");
    // The 24 hex digits are 12 bytes: the empty text plus 12 zero bytes. The first eight bytes
    // form one enciphered block and the four bytes left over stay zero, hence the eight trailing
    // zeros.
    const QString empty = rc5EncryptText(QString(), key, kAnsi);
    ASSERT_EQ(empty.size(), 24);
    EXPECT_TRUE(empty.endsWith(QStringLiteral("00000000")));
    EXPECT_NE(empty.left(16), QString(16, u'0'));
    EXPECT_EQ(rc5DecryptText(empty, key, kAnsi), QString());

    // x is 2 bytes in UTF-16LE, plus 12 zero bytes makes 14. The first eight are enciphered and
    // the last six stay zero, hence the 12 trailing zeros.
    const QString one = rc5EncryptText(QStringLiteral("x"), key, kAnsi);
    ASSERT_EQ(one.size(), 28);
    EXPECT_TRUE(one.endsWith(QString(12, u'0')));
    // The hex comes out in upper case.
    EXPECT_EQ(one, one.toUpper());

    // an empty key leaves the bytes plain: the text as UTF-16LE
    EXPECT_EQ(rc5EncryptText(QStringLiteral("AB"), QString(), kAnsi), QStringLiteral("41004200") + QString(24, u'0'));
    // The zero bytes after the text do not come back as characters.
    EXPECT_EQ(rc5DecryptText(QStringLiteral("410042000000"), QString(), kAnsi), QStringLiteral("AB"));

    for (const char* t : {"a", "Hello, world", "Привет, мир — ✓ 𝄞", "12345678901234567890"}) {
        const QString text = QString::fromUtf8(t);
        // The last key passes 64 characters, so the round trip also covers a key that folds over
        // the buffer.
        for (const char* k : {"k", "ключ", "a much longer key that runs past sixty four characters, to fold twice"})
            EXPECT_EQ(rc5DecryptText(rc5EncryptText(text, QString::fromUtf8(k), kAnsi), QString::fromUtf8(k), kAnsi), text)
                << t << " / " << k;
    }
    // the wrong key gives something else
    EXPECT_NE(rc5DecryptText(rc5EncryptText(QStringLiteral("Hello"), key, kAnsi), QStringLiteral("other"), kAnsi),
              QStringLiteral("Hello"));
}

TEST(Rc5, DecryptTextRejectsBadInput)
{
    // An odd number of hex digits, or an odd number of bytes in the UTF-16 text, gives an empty
    // result rather than an error.
    EXPECT_EQ(rc5DecryptText(QStringLiteral("4"), QStringLiteral("k"), kAnsi), QString());
    EXPECT_EQ(rc5DecryptText(QStringLiteral("410042"), QStringLiteral("k"), kAnsi), QString());
    // Characters that are not hex throw, even with an empty key, so the hex is checked before the
    // key is used.
    EXPECT_THROW(rc5DecryptText(QStringLiteral("4100ZZ00"), QStringLiteral("k"), kAnsi), ConversionError);
    EXPECT_THROW(rc5DecryptText(QStringLiteral("4100 +00"), QString(), kAnsi), ConversionError);
}

TEST(Rc5, FileFormLeavesTheTailAndRestoresTheFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("data.bin"));
    const QByteArray plain = "0123456789abcdefWXYZ"; // 20 bytes
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(plain);
    }
    auto contents = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QString key = QStringLiteral("file key");
    // Of the 20 bytes, two blocks of 8 are enciphered in place; the last 4 are left as they are
    // and the file keeps its size.
    ASSERT_EQ(rc5File(path, key, kAnsi, Rc5Direction::Encrypt), Rc5FileResult::Done);
    const QByteArray cipher = contents();
    ASSERT_EQ(cipher.size(), 20);
    EXPECT_EQ(cipher.left(16), enciphered(plain.left(16), key));
    EXPECT_EQ(cipher.right(4), "WXYZ");
    ASSERT_EQ(rc5File(path, key, kAnsi, Rc5Direction::Decrypt), Rc5FileResult::Done);
    EXPECT_EQ(contents(), plain);

    // With an empty key the file is left unchanged.
    ASSERT_EQ(rc5File(path, QString(), kAnsi, Rc5Direction::Encrypt), Rc5FileResult::Done);
    EXPECT_EQ(contents(), plain);

    QString error;
    const QString missing = dir.filePath(QStringLiteral("missing.bin"));
    // A missing file reports NotOpened, fills in the error text and is not created.
    EXPECT_EQ(rc5File(missing, key, kAnsi, Rc5Direction::Encrypt, &error), Rc5FileResult::NotOpened);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(missing));
}

TEST(Rc5, FileFormOverManySteps)
{
    // larger than one step, with a tail: every block as the core enciphers it
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.bin"));
    QByteArray plain(3 * 1024 * 1024 + 13, Qt::Uninitialized);
    // The byte pattern keeps blocks from repeating, so a misplaced step would be noticed.
    for (int i = 0; i < plain.size(); ++i) plain[i] = char(i * 7 + i / 251);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(plain);
    }
    ASSERT_EQ(rc5File(path, QStringLiteral("k"), kAnsi, Rc5Direction::Encrypt), Rc5FileResult::Done);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // EXPECT_TRUE with == keeps a failure from printing both arrays, each over three megabytes.
    EXPECT_TRUE(f.readAll() == enciphered(plain, QStringLiteral("k")));
}

TEST(Rc5, DeviceFormStartsAtThePosition)
{
    const QByteArray plain = "abcdefghijklmnopqrstuvwxyz0123"; // 30 bytes
    QByteArray data = plain;
    QBuffer buffer(&data);
    ASSERT_TRUE(buffer.open(QIODevice::ReadWrite));
    buffer.seek(5);
    // From position 5 there are 25 bytes: three blocks are enciphered, the last byte is not, and
    // the position ends at 30.
    ASSERT_TRUE(rc5Device(buffer, QStringLiteral("k"), kAnsi, Rc5Direction::Encrypt));
    EXPECT_EQ(buffer.pos(), 30);
    EXPECT_EQ(data.left(5), plain.left(5));
    EXPECT_EQ(data.mid(5, 24), enciphered(plain.mid(5, 24), QStringLiteral("k")));
    EXPECT_EQ(data.right(1), plain.right(1));

    // Seeking back to the same start lines up the same blocks, so deciphering restores the data.
    buffer.seek(5);
    ASSERT_TRUE(rc5Device(buffer, QStringLiteral("k"), kAnsi, Rc5Direction::Decrypt));
    EXPECT_EQ(data, plain);

    buffer.seek(3);
    // With an empty key the position still moves to the end, but the data stays unchanged.
    ASSERT_TRUE(rc5Device(buffer, QString(), kAnsi, Rc5Direction::Encrypt));
    EXPECT_EQ(buffer.pos(), 30);
    EXPECT_EQ(data, plain);
}
