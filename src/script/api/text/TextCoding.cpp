// Digests and encodings of text: MD5 and SHA-1, Base64 of UTF-8 and of the
// ANSI code page, and the URL query encoding.

#include "script/api/text/TextCoding.h"

#include "database/Settings.h"
#include "platform/lazy/CryptoLibrary.h"
#include "platform/pascal/stdlib/LibraryUtil.h"

#include <QStringDecoder>
#include <QStringEncoder>

namespace kestro::api {

namespace {

using pascal::lib::text;

// One byte a character: what is not 7-bit becomes "?".
QByteArray sevenBit(const QString& s)
{
    // Starts as all '?' and overwrites only the positions holding 7-bit characters, so "Aé" gives
    // "A?". Each UTF-16 unit maps to one byte.
    QByteArray out(s.size(), '?');
    for (qsizetype i = 0; i < s.size(); ++i)
        if (s[i].unicode() < 128) out[i] = char(s[i].unicode());
    return out;
}

// `md` picks the digest from libcrypto, which the first digest opens.
QString digest(const QString& s, decltype(&EVP_md5) CryptoFunctions::*md)
{
    QString why;
    // Loads libcrypto on first use; when it cannot load, the reason is passed on in the script
    // error.
    if (!openCryptoLibrary(why))
        throw pascal::ScriptError(QStringLiteral("Exception"), QStringLiteral("Digests need the crypto library: %1").arg(why));
    const CryptoFunctions& crypto = libcrypto();
    const QByteArray bytes = sevenBit(s);
    unsigned char out[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    // EVP_Digest answers 1 on success and writes the digest's length to len, which sizes the hex
    // text below.
    if (crypto.EVP_Digest(bytes.constData(), size_t(bytes.size()), out, &len, (crypto.*md)(), nullptr) != 1)
        throw pascal::ScriptError(QStringLiteral("Exception"), QStringLiteral("The digest could not be computed"));
    // Upper-case hex, two characters a byte: 32 for MD5, 40 for SHA-1.
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(out), int(len)).toHex().toUpper());
}

bool isAsciiLetterOrDigit(unsigned char b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9'); }

} // namespace

QByteArray toAnsi(const QString& s)
{
    QStringEncoder encoder(AnsiCodePage().constData());
    // A code page name Qt does not know falls back to Latin-1; fromAnsi does the same when
    // decoding.
    if (!encoder.isValid()) return s.toLatin1();
    return encoder.encode(s);
}

QString fromAnsi(const QByteArray& bytes)
{
    QStringDecoder decoder(AnsiCodePage().constData());
    if (!decoder.isValid()) return QString::fromLatin1(bytes);
    return decoder.decode(bytes);
}

Variant strToMD5(VariantArray& a) { return Variant(digest(text(a, 0), &CryptoFunctions::EVP_md5)); }
Variant strToSHA1(VariantArray& a) { return Variant(digest(text(a, 0), &CryptoFunctions::EVP_sha1)); }

// Base64 of the UTF-8 bytes, whereas EncodeString encodes the ANSI bytes.
Variant strToBase64(VariantArray& a) { return Variant(QString::fromLatin1(text(a, 0).toUtf8().toBase64())); }
Variant base64ToStr(VariantArray& a) { return Variant(QString::fromUtf8(QByteArray::fromBase64(text(a, 0).toLatin1()))); }

Variant httpEncode(VariantArray& a)
{
    static const char hex[] = "0123456789ABCDEF";
    QString out;
    for (const char ch : toAnsi(text(a, 0))) {
        const auto b = static_cast<unsigned char>(ch);
        // Letters, digits and the listed marks stay and a space becomes '+'. Every other byte
        // becomes % and the hex of its high and low nibbles, so "a b&" gives "a+b%26".
        if (isAsciiLetterOrDigit(b) || QByteArrayView("!$'()*-.@_").contains(char(b))) {
            out += QChar(b);
        } else if (b == ' ') {
            out += u'+';
        } else {
            out += u'%';
            out += QChar(hex[b >> 4]);
            out += QChar(hex[b & 15]);
        }
    }
    return Variant(out);
}

Variant encodeString(VariantArray& a)
{
    const QByteArray encoded = toAnsi(text(a, 0)).toBase64();
    QString out;
    // Breaks the text into 76-character lines, with CRLF after each full line. 100 characters give
    // 76, CRLF, 24; 152 give two lines, each followed by CRLF.
    for (qsizetype i = 0; i < encoded.size(); i += 76) {
        out += QString::fromLatin1(encoded.mid(i, 76));
        if (i + 76 <= encoded.size()) out += QStringLiteral("\r\n");
    }
    return Variant(out);
}

Variant decodeString(VariantArray& a)
{
    QByteArray in = text(a, 0).toLatin1();
    // Strips the line breaks EncodeString adds, along with spaces and tabs, before decoding.
    in.replace(' ', "").replace('\r', "").replace('\n', "").replace('\t', "");
    return Variant(fromAnsi(QByteArray::fromBase64(in)));
}

} // namespace kestro::api
