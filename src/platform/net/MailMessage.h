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
};

class MailMessage {
public:
    QString from;
    QStringList to;
    QString subject;
    QString body;
    // With none the message is "text/plain", else "multipart/mixed".
    QList<MailAttachment> attachments;
    bool mixed = false; // "multipart/mixed" even without attachments
    QDateTime date = QDateTime::currentDateTime();

    // The message with CR LF line ends; throws LocalIoError when an
    // attachment cannot be read.
    QByteArray build() const;

    // The bare address of "Name <a@b>" or "a@b", on one line.
    static QString address(const QString& mailbox);
};

// A header value as encoded words when it is not plain ASCII.
QByteArray encodeHeaderText(const QString& text);
QByteArray quotedPrintable(const QByteArray& bytes);

} // namespace kestro::net
