#pragma once
// Reads a received mail message: headers (RFC 2047 words), bodies in
// base64 or quoted-printable, charsets, attachment names (RFC 2231).
// Nested multiparts are flattened to their leaves in order. A hostile
// message (too deep, too many parts, a huge header block) is a NetError,
// never a crash; a truncated one yields what arrived.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kestro::net {

struct MimeLeaf {
    QByteArray contentType; // lower case, without parameters ("text/plain")
    QString charset;
    QString fileName;       // as the sender wrote it, decoded; not sanitised
    bool attachment = false; // a disposition of "attachment", or not text
    QByteArray data;        // the decoded bytes
    QString text() const;   // the bytes in the part's charset
};

struct ParsedMail {
    QString from;
    QStringList to, cc, bcc; // mailboxes as written, decoded
    QString subject;
    QDateTime date;
    QString messageId;
    QByteArray contentType; // of the whole message, lower case, no parameters
    QString charset;
    QList<MimeLeaf> leaves; // every leaf, the single part of a plain message too
};

// `headersOnly`: the header block alone (what TOP n 0 brings).
ParsedMail parseMail(const QByteArray& raw, bool headersOnly = false);

// Encoded words of a header value decoded, folding removed.
QString decodeHeaderValue(const QByteArray& value);
QByteArray decodeQuotedPrintable(const QByteArray& text);
// Bytes in a named charset; UTF-8 when unnamed, Latin-1 when unknown.
QString decodeCharset(const QByteArray& bytes, const QByteArray& charset);
// Text in a named charset; nullopt when the charset is unknown or cannot
// hold every character.
std::optional<QByteArray> encodeCharset(const QString& text, const QByteArray& charset);
// A file name safe to use in a folder: no separators, "..", control
// characters; `fallback` when nothing is left.
QString safeFileName(const QString& name, const QString& fallback);

} // namespace kestro::net
