#include "platform/net/HttpComponents.h"

#include "platform/net/NetError.h"

namespace kestro {

namespace {

QString& caFileSetting()
{
    static QString path;
    return path;
}

} // namespace

TIdSSLIOHandlerSocketOpenSSL::TIdSSLIOHandlerSocketOpenSSL(QObject* parent)
    : QObject(parent), options_(new TIdSSLOptions(this))
{
    options_->setObjectName(QStringLiteral("SSLOptions"));
}

net::TlsOptions TIdSSLIOHandlerSocketOpenSSL::tlsOptions() const
{
    return {options_->VerifyMode != 0, caFileSetting(), options_->RootCertFile};
}

void TIdSSLIOHandlerSocketOpenSSL::setConfiguredCaFile(const QString& path) { caFileSetting() = path; }
QString TIdSSLIOHandlerSocketOpenSSL::configuredCaFile() { return caFileSetting(); }

TIdHTTP::TIdHTTP(QObject* parent) : QObject(parent), request_(new TIdHTTPRequest(this))
{
    request_->setObjectName(QStringLiteral("Request"));
}

void TIdHTTP::setIOHandler(QObject* handler) { ioHandler_ = handler; }

net::HttpClient& TIdHTTP::prepared()
{
    net::HttpOptions& o = client_.options;
    o.connectTimeoutMs = ConnectTimeout;
    o.readTimeoutMs = ReadTimeout;
    o.followRedirects = HandleRedirects;
    o.maxRedirects = RedirectMaximum;
    o.keepCookies = AllowCookies;
    o.userAgent = request_->UserAgent.toUtf8();
    o.accept = request_->Accept.toUtf8();
    o.acceptCharset = request_->AcceptCharSet.toUtf8();
    // Without a handler https is still verified, with the configured trust.
    const auto* tls = qobject_cast<TIdSSLIOHandlerSocketOpenSSL*>(ioHandler_.data());
    o.tls = tls ? tls->tlsOptions() : net::TlsOptions{true, TIdSSLIOHandlerSocketOpenSSL::configuredCaFile(), {}};
    return client_;
}

template <class F>
net::HttpResponse TIdHTTP::track(F&& request)
{
    responseCode_ = 0;
    try {
        net::HttpResponse r = request(prepared());
        responseCode_ = r.status;
        return r;
    } catch (const net::NetError& e) {
        responseCode_ = e.status;
        throw;
    }
}

net::HttpResponse TIdHTTP::get(const QString& url, QIODevice* sink)
{
    return track([&](net::HttpClient& c) { return c.get(url, sink); });
}

net::HttpResponse TIdHTTP::post(const QString& url, const QByteArray& body, const QByteArray& contentType)
{
    return track([&](net::HttpClient& c) { return c.post(url, body, contentType); });
}

} // namespace kestro
