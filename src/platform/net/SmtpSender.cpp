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

} // namespace

void sendMail(const SmtpOptions& o, const QString& from, const QStringList& recipients, const QByteArray& message)
{
    const Curl& c = curl();
    Handle handle;
    if (!handle.h) throw NetError{QStringLiteral("Out of memory")};
    CURL* h = handle.h;
    const QString host = o.host.trimmed();
    if (host.isEmpty()) throw NetError{QStringLiteral("No mail server given")};
    // an IPv6 literal needs its brackets in the URL
    const QString hostPart = host.contains(u':') && !host.startsWith(u'[') ? u'[' + host + u']' : host;
    const QByteArray url = QStringLiteral("smtp://%1:%2").arg(hostPart).arg(o.port).toUtf8();
    c.setopt(h, CURLOPT_URL, url.constData());
    c.setopt(h, CURLOPT_PROTOCOLS_STR, "smtp");
    c.setopt(h, CURLOPT_USE_SSL, long(o.userName.isEmpty() ? CURLUSESSL_TRY : CURLUSESSL_ALL));
    o.tls.apply(h);
    const QByteArray user = o.userName.toUtf8(), password = o.password.toUtf8();
    if (!o.userName.isEmpty()) {
        c.setopt(h, CURLOPT_USERNAME, user.constData());
        c.setopt(h, CURLOPT_PASSWORD, password.constData());
    }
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
