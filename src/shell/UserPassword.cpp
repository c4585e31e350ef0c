/*
 * Makes and checks the stored values of _user.password, using libcrypto functions that are loaded
 * on first use. SaltedPasswordHash draws a 16-byte random salt and stores PBKDF2-HMAC-SHA256 with
 * 120000 iterations. VerifyPassword reads the iterations, salt and key back from the stored text,
 * so a value with another iteration count still verifies. Legacy values are rehashed from the
 * password plus a name, taken from a $md5-name$ prefix when there is one and otherwise from the
 * row. Both kinds compare hash bytes through CRYPTO_memcmp.
 */
#include "shell/UserPassword.h"

#include "platform/lazy/CryptoLibrary.h"

#include <QByteArray>
#include <QStringList>

#include <stdexcept>

namespace kestro {

namespace {

const QString kSaltedPrefix = QStringLiteral("$pbkdf2-sha256$");
const QString kNamedPrefix = QStringLiteral("$md5-name$");
constexpr int kIterations = 120000;
constexpr int kSaltBytes = 16;
constexpr int kKeyBytes = 32;

// libcrypto, opened by the first hash rather than at start-up.
const CryptoFunctions& crypto()
{
    QString why;
    // Called on each use; if the library cannot be opened, every hash and verify function throws
    // with the reason.
    if (!openCryptoLibrary(why))
        throw std::runtime_error(QStringLiteral("Passwords need the crypto library: %1").arg(why).toStdString());
    return libcrypto();
}

QByteArray pbkdf2(const QString& password, const QByteArray& salt, int iterations)
{
    const QByteArray pw = password.toUtf8();
    // The output is 32 bytes, the key length that VerifyPassword requires of a stored key.
    QByteArray key(kKeyBytes, '\0');
    // Any result other than 1 throws instead of returning a zero-filled key.
    if (crypto().PKCS5_PBKDF2_HMAC(pw.constData(), int(pw.size()), reinterpret_cast<const unsigned char*>(salt.constData()),
                          int(salt.size()), iterations, crypto().EVP_sha256(), int(key.size()),
                          reinterpret_cast<unsigned char*>(key.data()))
        != 1)
        throw std::runtime_error("PBKDF2 failed");
    return key;
}

bool sameBytes(const QByteArray& a, const QByteArray& b)
{
    // Sizes are compared first, so memcmp never reads past the shorter array.
    return a.size() == b.size() && crypto().CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

bool isPlainLegacy(const QString& s)
{
    // Accepts exactly 32 characters, each a digit or a letter A-F in either case.
    if (s.size() != 32)
        return false;
    for (QChar c : s)
        if (!c.isDigit() && !(c.toUpper() >= u'A' && c.toUpper() <= u'F'))
            return false;
    return true;
}

} // namespace

QString LegacyPasswordHash(const QString& Password, const QString& Username)
{
    // Password comes first, then the name: password "ab" for user "cd" hashes the text "abcd".
    const QString text = Password + Username;
    QByteArray bytes;
    bytes.reserve(text.size());
    for (QChar c : text)
        bytes.append(c.unicode() < 128 ? char(c.unicode()) : '?');
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (crypto().EVP_Digest(bytes.constData(), size_t(bytes.size()), md, &len, crypto().EVP_md5(), nullptr) != 1)
        throw std::runtime_error("MD5 failed");
    // Sixteen digest bytes give 32 upper-case hex characters, the form that isPlainLegacy accepts.
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(md), int(len)).toHex().toUpper());
}

QString SaltedPasswordHash(const QString& Password)
{
    QByteArray salt(kSaltBytes, '\0');
    if (crypto().RAND_bytes(reinterpret_cast<unsigned char*>(salt.data()), int(salt.size())) != 1)
        throw std::runtime_error("no random bytes for a password salt");
    // The layout is prefix, iterations, salt, key, joined by '$'. Base64 contains no '$', so the
    // split in VerifyPassword finds exactly three parts.
    return kSaltedPrefix + QString::number(kIterations) + u'$' + QString::fromLatin1(salt.toBase64()) + u'$'
           + QString::fromLatin1(pbkdf2(Password, salt, kIterations).toBase64());
}

bool VerifyPassword(const QString& Stored, const QString& Password, const QString& Username)
{
    if (Stored.startsWith(kSaltedPrefix)) {
        const QStringList parts = Stored.mid(kSaltedPrefix.size()).split(u'$');
        bool ok = false;
        // Anything other than three parts, or a count that is not numeric or is below 1, is
        // rejected.
        const int iterations = parts.size() == 3 ? parts[0].toInt(&ok) : 0;
        if (!ok || iterations < 1)
            return false;
        const QByteArray salt = QByteArray::fromBase64(parts[1].toLatin1());
        const QByteArray key = QByteArray::fromBase64(parts[2].toLatin1());
        // A salt that decodes to nothing, or a key of any length other than 32, is rejected
        // without hashing.
        if (salt.isEmpty() || key.size() != kKeyBytes)
            return false;
        return sameBytes(pbkdf2(Password, salt, iterations), key);
    }
    // Without a prefix, the hash was made with the name the row holds now.
    QString name = Username;
    QString hash = Stored;
    if (Stored.startsWith(kNamedPrefix)) {
        const QStringList parts = Stored.mid(kNamedPrefix.size()).split(u'$');
        if (parts.size() != 2)
            return false;
        // The name stored in the value replaces the current one, so a renamed user still matches
        // the old hash.
        name = QString::fromUtf8(QByteArray::fromBase64(parts[0].toLatin1()));
        hash = parts[1];
    }
    if (!isPlainLegacy(hash))
        return false;
    // Both sides are upper-case, so a stored hash in lower-case hex still matches.
    return sameBytes(LegacyPasswordHash(Password, name).toLatin1(), hash.toUpper().toLatin1());
}

// Anything not salted counts as legacy, including values that VerifyPassword rejects.
bool IsLegacyPasswordHash(const QString& Stored) { return !Stored.startsWith(kSaltedPrefix); }

QString PasswordHashForRename(const QString& Stored, const QString& OldName)
{
    // Salted values need no name, and a $md5-name$ value keeps the name it already holds through
    // further renames, because neither passes isPlainLegacy.
    if (!isPlainLegacy(Stored))
        return Stored;
    return kNamedPrefix + QString::fromLatin1(OldName.toUtf8().toBase64()) + u'$' + Stored.toUpper();
}

} // namespace kestro
