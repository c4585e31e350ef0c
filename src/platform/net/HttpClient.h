#pragma once
// An HTTP and HTTPS client: one connection handle per object, kept between
// requests with its cookies (in memory only) and open connections.
// Redirects are followed (at most 15 by default); only http and https are
// spoken, also after a redirect. An answer with a status of 400 or more is a
// NetError whose message is the status line ("HTTP/1.1 404 Not Found"). A
// body larger than the bounds of ExchangeLimits.h lets in (memory, or a
// file for a sink), or announced so, ends the request with a LocalIoError.

#include "platform/net/TlsOptions.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

class QIODevice;

namespace kestro::net {

struct HttpOptions {
    int connectTimeoutMs = 0;   // 0: the library's own
    int readTimeoutMs = 0;      // longest silence between bytes; 0: none
    bool followRedirects = true;
    int maxRedirects = 15;
    bool keepCookies = true;
    QByteArray userAgent;       // empty: none sent
    QByteArray accept;
    QByteArray acceptCharset;
    // An answer of 400 or more is returned with its body instead of raised
    // (for protocols that put their error in the body).
    bool keepErrorAnswers = false;
    TlsOptions tls;
};

struct HttpResponse {
    int status = 0;
    QByteArray statusLine;      // of the last answer, without CR LF
    QList<QPair<QByteArray, QByteArray>> headers; // of the last answer
    QByteArray body;            // empty when a sink took it
    QString url;                // where the redirects ended

    QByteArray header(const QByteArray& name) const; // first by name, any case
    QByteArray contentType() const { return header("Content-Type"); }
};

class HttpClient {
public:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    HttpOptions options;

    // With a sink the body of a successful answer is written there instead
    // of into the response.
    HttpResponse get(const QString& url, QIODevice* sink = nullptr);
    HttpResponse post(const QString& url, const QByteArray& body, const QByteArray& contentType,
                      QIODevice* sink = nullptr);
    HttpResponse send(const QByteArray& method, const QString& url, const QByteArray& body,
                      const QList<QByteArray>& extraHeaders, QIODevice* sink = nullptr);

    // True for the schemes this client speaks (http, https; any case).
    static bool supportsScheme(const QString& url);

private:
    CURL* handle_ = nullptr;
};

// The body as text: by the charset of the Content-Type, for HTML also of its
// <meta> tag; else UTF-8 when the bytes are valid UTF-8; else the legacy
// code page (a name QStringDecoder knows, e.g. "windows-1251").
QString decodeBody(const QByteArray& body, const QByteArray& contentType, const QByteArray& legacyCodePage);

} // namespace kestro::net
