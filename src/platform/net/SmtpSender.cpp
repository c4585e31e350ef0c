#include "platform/net/SmtpSender.h"

#include "platform/net/Curl.h"
#include "platform/net/MailMessage.h"
#include "platform/net/NetError.h"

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
    const size_t n = std::min(size * count, size_t(u->data->size() - u->offset));
    std::memcpy(buffer, u->data->constData() + u->offset, n);
    u->offset += qsizetype(n);
    return n;
}

// The handle, freed in every case.
struct Handle {
    CURL* h = curl().init();
    ~Handle()
    {
        if (h) curl().cleanup(h);
    }
};

size_t discard(char*, size_t size, size_t count, void*) { return size * count; }

long sslUse(const SmtpOptions& o)
{
    switch (o.tlsMode) {
    case SmtpTls::None: return CURLUSESSL_NONE;
    case SmtpTls::Required: case SmtpTls::Implicit: return CURLUSESSL_ALL;
    case SmtpTls::Explicit: break;
    }
    return o.userName.isEmpty() ? CURLUSESSL_TRY : CURLUSESSL_ALL;
}

// The handle set up for the server, TLS and login; `keep` holds the texts
// curl refers to until the transfer is over.
void prepare(CURL* h, const SmtpOptions& o, QList<QByteArray>& keep)
{
    const Curl& c = curl();
    const QString host = o.host.trimmed();
    if (host.isEmpty()) throw NetError{QStringLiteral("No mail server given")};
    // an IPv6 literal needs its brackets in the URL
    const QString hostPart = host.contains(u':') && !host.startsWith(u'[') ? u'[' + host + u']' : host;
    const char* scheme = o.tlsMode == SmtpTls::Implicit ? "smtps" : "smtp";
    keep << QStringLiteral("%1://%2:%3").arg(QLatin1String(scheme), hostPart).arg(o.port).toUtf8();
    c.setopt(h, CURLOPT_URL, keep.last().constData());
    c.setopt(h, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    c.setopt(h, CURLOPT_USE_SSL, sslUse(o));
    o.tls.apply(h);
    if (!o.userName.isEmpty()) {
        keep << o.userName.toUtf8() << o.password.toUtf8();
        c.setopt(h, CURLOPT_USERNAME, keep[keep.size() - 2].constData());
        c.setopt(h, CURLOPT_PASSWORD, keep.last().constData());
    }
}

} // namespace

void checkSmtpServer(const SmtpOptions& o)
{
    Handle handle;
    if (!handle.h) throw NetError{QStringLiteral("Out of memory")};
    QList<QByteArray> keep;
    prepare(handle.h, o, keep);
    curl().setopt(handle.h, CURLOPT_CUSTOMREQUEST, "NOOP");
    // the server's answer text is not wanted (curl would print it)
    curl().setopt(handle.h, CURLOPT_WRITEFUNCTION, &discard);
    performTransfer(handle.h, o.connectTimeoutMs, o.readTimeoutMs);
}

void sendMail(const SmtpOptions& o, const QString& from, const QStringList& recipients, const QByteArray& message)
{
    const Curl& c = curl();
    Handle handle;
    if (!handle.h) throw NetError{QStringLiteral("Out of memory")};
    CURL* h = handle.h;
    QList<QByteArray> keep;
    prepare(h, o, keep);
    const QByteArray sender = '<' + MailMessage::address(from).toUtf8() + '>';
    c.setopt(h, CURLOPT_MAIL_FROM, sender.constData());
    CurlList rcpt;
    for (const QString& r : recipients) rcpt.append(('<' + MailMessage::address(r).toUtf8() + '>').constData());
    c.setopt(h, CURLOPT_MAIL_RCPT, rcpt.get());
    Upload upload{&message};
    c.setopt(h, CURLOPT_UPLOAD, 1L);
    c.setopt(h, CURLOPT_READFUNCTION, &readUpload);
    c.setopt(h, CURLOPT_READDATA, &upload);
    c.setopt(h, CURLOPT_INFILESIZE_LARGE, curl_off_t(message.size()));
    performTransfer(h, o.connectTimeoutMs, o.readTimeoutMs);
}

} // namespace kestro::net
