#pragma once
// A mail message as MIME text: headers in RFC 2047 words when not ASCII,
// attachment names by RFC 2231, the body in quoted-printable when it needs
// it, attachments in Base64. No CR or LF from a value reaches a header.

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace kestro::net {

struct MailAttachment {
    QString path;        // the file read when the message is built
    QString name;        // as shown to the reader; the path's base name when empty
    QByteArray data;     // the contents when there is no path
    QByteArray contentType; // empty: by the name
};

// A text part of its own type ("text/html"); "text/plain" when empty.
struct MailText {
    QByteArray contentType;
    QString body;
};

class MailMessage {
public:
    QString from;
    QStringList to;
    QStringList cc;      // bcc recipients are the sender's to add, never a header
    QString subject;
    QString body;
    // With none of both the message is "text/plain", else "multipart/mixed"
    // (or the multipart kind given), a non-empty body going first.
    QList<MailText> texts;
    QList<MailAttachment> attachments;
    bool mixed = false; // "multipart/mixed" even without attachments
    QByteArray multipartKind = "mixed";
    QDateTime date = QDateTime::currentDateTime();
    // Texts and header words in this charset when it holds them all, else
    // in UTF-8 (empty: UTF-8).
    QByteArray charset;

    // The message with CR LF line ends; throws LocalIoError when an
    // attachment cannot be read.
    QByteArray build() const;

    // The bare address of "Name <a@b>" or "a@b", on one line.
    static QString address(const QString& mailbox);
};

// A header value as encoded words when it is not plain ASCII.
QByteArray encodeHeaderText(const QString& text, const QByteArray& charset = {});
QByteArray quotedPrintable(const QByteArray& bytes);

} // namespace kestro::net
