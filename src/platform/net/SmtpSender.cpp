/*
 * Sends mail and NOOP probes through CurlSession, feeding the message to curl from memory through
 * a read callback.
 */
#include "platform/net/SmtpSender.h"

#include "platform/net/Curl.h"
#include "platform/net/MailMessage.h"

#include <cstring>

namespace kestro::net {

namespace {

struct Upload {
    const QByteArray* data;
    qsizetype offset = 0;
};

size_t readUpload(char* buffer, size_t size, size_t count, void* p)
{
    auto* u = static_cast<Upload*>(p);
    // Each call hands out at most the bytes left after `offset`; once all are given it returns 0,
    // which ends the upload.
    const size_t n = std::min(size * count, size_t(u->data->size() - u->offset));
    std::memcpy(buffer, u->data->constData() + u->offset, n);
    u->offset += qsizetype(n);
    return n;
}

} // namespace

void SmtpConnection::check()
{
    CURL* h = session_.request();
    curl().setopt(h, CURLOPT_CUSTOMREQUEST, "NOOP");
    session_.perform();
}

void SmtpConnection::send(const QString& from, const QStringList& recipients, const QByteArray& message)
{
    const Curl& c = curl();
    CURL* h = session_.request();
    const QByteArray sender = '<' + MailMessage::address(from).toUtf8() + '>';
    c.setopt(h, CURLOPT_MAIL_FROM, sender.constData());
    // Every address, the sender's and the recipients', goes in as <address> from
    // MailMessage::address; rcpt and upload stay in scope through perform, which reads them.
    CurlList rcpt;
    for (const QString& r : recipients) rcpt.append(('<' + MailMessage::address(r).toUtf8() + '>').constData());
    c.setopt(h, CURLOPT_MAIL_RCPT, rcpt.get());
    Upload upload{&message};
    c.setopt(h, CURLOPT_UPLOAD, 1L);
    c.setopt(h, CURLOPT_READFUNCTION, &readUpload);
    c.setopt(h, CURLOPT_READDATA, &upload);
    c.setopt(h, CURLOPT_INFILESIZE_LARGE, curl_off_t(message.size()));
    session_.perform();
}

// The temporary connection lives only for this statement.
void checkSmtpServer(const SmtpOptions& o) { SmtpConnection(o).check(); }

void sendMail(const SmtpOptions& o, const QString& from, const QStringList& recipients, const QByteArray& message)
{
    SmtpConnection(o).send(from, recipients, message);
}

} // namespace kestro::net
