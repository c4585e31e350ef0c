/*
 * Implements the script-facing HTTP components on top of net::HttpClient. Before each request
 * TIdHTTP copies its published properties into the client's options (prepared) and builds header
 * lines from its request object (requestHeaders); track then records the outcome, answer or
 * NetError, on its response object. The CA file setting is a single process-wide value read by
 * every handler and by requests without one.
 */
#include "platform/net/HttpComponents.h"

#include "platform/net/NetError.h"

namespace kestro {

namespace {

QString& caFileSetting()
{
    // A function-local static, so the setting is shared by all handlers in the process.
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
    // Any VerifyMode other than 0 verifies the peer; the configured file and the handler's
    // RootCertFile go along as trust.
    return {options_->VerifyMode != 0, caFileSetting(), options_->RootCertFile};
}

void TIdSSLIOHandlerSocketOpenSSL::setConfiguredCaFile(const QString& path) { caFileSetting() = path; }
QString TIdSSLIOHandlerSocketOpenSSL::configuredCaFile() { return caFileSetting(); }

TIdHTTPRequest::TIdHTTPRequest(QObject* parent) : QObject(parent), authentication_(new TIdAuthentication(this))
{
    authentication_->setObjectName(QStringLiteral("Authentication"));
}

QString TIdHTTPRequest::sentUsername() const
{
    // authentication_ is a QPointer, so once a script frees the object this falls back to the
    // request's own fields.
    return authentication_ && !authentication_->Username.isEmpty() ? authentication_->Username : Username;
}

QString TIdHTTPRequest::sentPassword() const
{
    // The choice follows the user name, so an object with a user name and an empty password sends
    // an empty password.
    return authentication_ && !authentication_->Username.isEmpty() ? authentication_->Password : Password;
}

TIdHTTP::TIdHTTP(QObject* parent)
    : QObject(parent), request_(new TIdHTTPRequest(this)), response_(new TIdHTTPResponse(this))
{
    request_->setObjectName(QStringLiteral("Request"));
    response_->setObjectName(QStringLiteral("Response"));
}

void TIdHTTP::setIOHandler(QObject* handler) { ioHandler_ = handler; }

// Copied on every request, so property changes made between requests apply to the next one.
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
    TIdHTTPResponse& out = *response_;
    // Cleared first so a failed request leaves none of the previous request's values behind.
    out.ResponseCode = 0;
    out.ResponseText.clear();
    out.ContentType.clear();
    out.headers.clear();
    try {
        net::HttpResponse r = request(prepared());
        out.ResponseCode = r.status;
        out.ResponseText = QString::fromUtf8(r.statusLine);
        out.ContentType = QString::fromUtf8(r.contentType());
        for (const auto& [name, value] : r.headers) out.headers << QString::fromUtf8(name + ": " + value);
        return r;
    } catch (const net::NetError& e) {
        // On failure only the code and message are set; ContentType and headers stay empty. A 404
        // gives ResponseCode 404 and the status line as text.
        out.ResponseCode = e.status;
        out.ResponseText = e.message;
        throw;
    }
}

QList<QByteArray> TIdHTTP::requestHeaders(const QByteArray& contentType) const
{
    QList<QByteArray> lines;
    if (!contentType.isEmpty()) lines << "Content-Type: " + contentType;
    const QString user = request_->sentUsername();
    if (!user.isEmpty())
        lines << "Authorization: Basic " + (user + u':' + request_->sentPassword()).toUtf8().toBase64();
    for (const QString& line : request_->customHeaderLines()) {
        // a line break would start a header of the line's own choosing
        if (line.contains(u'\r') || line.contains(u'\n') || !line.contains(u':')) continue;
        lines << line.toUtf8();
    }
    return lines;
}

net::HttpResponse TIdHTTP::get(const QString& url, QIODevice* sink)
{
    return track([&](net::HttpClient& c) { return c.send("GET", url, {}, requestHeaders({}), sink); });
}

net::HttpResponse TIdHTTP::post(const QString& url, const QByteArray& body, const QByteArray& contentType)
{
    // An empty argument takes the request's ContentType property.
    const QByteArray type = contentType.isEmpty() ? request_->ContentType.toUtf8() : contentType;
    return track([&](net::HttpClient& c) { return c.send("POST", url, body, requestHeaders(type)); });
}

} // namespace kestro
