#pragma once
// The HTTP client as a component scripts reach by its published settings:
// TIdHTTP with its request headers (TIdHTTPRequest) and the TLS handler it
// may use (TIdSSLIOHandlerSocketOpenSSL with TIdSSLOptions). A handler
// verifies its peer unless a script sets SSLOptions.VerifyMode to 0.

#include "platform/net/HttpClient.h"

#include "platform/handles/HandleRef.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

namespace kestro {

class TIdSSLOptions : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Method MEMBER Method)         // TIdSSLVersion: TLS 1.2 or later is used whatever it says
    Q_PROPERTY(int Mode MEMBER Mode)             // TIdSSLMode
    Q_PROPERTY(int VerifyMode MEMBER VerifyMode) // 0 turns verification off
    Q_PROPERTY(int VerifyDepth MEMBER VerifyDepth)
    Q_PROPERTY(QString RootCertFile MEMBER RootCertFile)
    Q_PROPERTY(QString CertFile MEMBER CertFile)
    Q_PROPERTY(QString KeyFile MEMBER KeyFile)
public:
    explicit TIdSSLOptions(QObject* parent = nullptr) : QObject(parent) {}
    int Method = 5; // sslvTLSv1_2
    int Mode = 1;   // sslmClient
    int VerifyMode = 1;
    int VerifyDepth = 9;
    QString RootCertFile, CertFile, KeyFile;
};

class TIdSSLIOHandlerSocketOpenSSL : public QObject {
    Q_OBJECT
    Q_PROPERTY(kestro::TIdSSLOptions* SSLOptions READ sslOptions)
    Q_PROPERTY(QString Host MEMBER Host)
    Q_PROPERTY(int Port MEMBER Port)
    Q_PROPERTY(QString Destination MEMBER Destination)
public:
    explicit TIdSSLIOHandlerSocketOpenSSL(QObject* parent = nullptr);
    TIdSSLOptions* sslOptions() const { return options_; }
    net::TlsOptions tlsOptions() const;

    QString Host, Destination;
    int Port = 0;

    // The PEM file every handler trusts besides the system store (a setting).
    static void setConfiguredCaFile(const QString& path);
    static QString configuredCaFile();

private:
    TIdSSLOptions* options_;
};

class TIdAuthentication : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Username MEMBER Username)
    Q_PROPERTY(QString Password MEMBER Password)
public:
    explicit TIdAuthentication(QObject* parent = nullptr) : QObject(parent) {}
    QString Username, Password;
};

class TIdHTTPRequest : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Accept MEMBER Accept)
    Q_PROPERTY(QString AcceptCharSet MEMBER AcceptCharSet)
    Q_PROPERTY(QString UserAgent MEMBER UserAgent)
    Q_PROPERTY(QString ContentType MEMBER ContentType)
    Q_PROPERTY(QString Username MEMBER Username)
    Q_PROPERTY(QString Password MEMBER Password)
    Q_PROPERTY(kestro::HandleRef CustomHeaders READ customHeaders)
public:
    explicit TIdHTTPRequest(QObject* parent = nullptr);
    QString Accept, AcceptCharSet, UserAgent, ContentType, Username, Password;
    QString URL, Method = QStringLiteral("GET");

    HandleRef customHeaders() { return customHeaders_.ref(); }
    QStringList customHeaderLines() const { return customHeaders_.lines(); }

    // The request's own authentication object to begin with; another one
    // given replaces the reference only (the own one stays, freed with the
    // request), and when the script frees it there is none.
    TIdAuthentication* authentication() const { return authentication_; }
    void setAuthentication(TIdAuthentication* a) { authentication_ = a; }

    // Basic credentials sent: the authentication object's user name when it
    // has one, else the request's own.
    QString sentUsername() const;
    QString sentPassword() const;

private:
    OwnedStringList customHeaders_{"TIdHeaderList", u':'};
    QPointer<TIdAuthentication> authentication_;
};

class TIdHTTPResponse : public QObject {
    Q_OBJECT
    Q_PROPERTY(int ResponseCode MEMBER ResponseCode)
    Q_PROPERTY(QString ResponseText MEMBER ResponseText)
    Q_PROPERTY(QString ContentType MEMBER ContentType)
    Q_PROPERTY(QString RawHeaders READ rawHeaders)
public:
    explicit TIdHTTPResponse(QObject* parent = nullptr) : QObject(parent) {}
    int ResponseCode = 0;
    QString ResponseText, ContentType;
    QStringList headers;
    QString rawHeaders() const { return headers.join(QStringLiteral("\r\n")); }
};

class TIdHTTP : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* IOHandler READ ioHandler WRITE setIOHandler)
    Q_PROPERTY(kestro::TIdHTTPRequest* Request READ request)
    Q_PROPERTY(kestro::TIdHTTPResponse* Response READ response)
    Q_PROPERTY(int HTTPOptions MEMBER HTTPOptions) // TIdHTTPOptions
    Q_PROPERTY(bool AllowCookies MEMBER AllowCookies)
    Q_PROPERTY(bool HandleRedirects MEMBER HandleRedirects)
    Q_PROPERTY(int RedirectMaximum MEMBER RedirectMaximum)
    Q_PROPERTY(int ConnectTimeout MEMBER ConnectTimeout)
    Q_PROPERTY(int ReadTimeout MEMBER ReadTimeout)
    Q_PROPERTY(int ResponseCode READ responseCode)
public:
    explicit TIdHTTP(QObject* parent = nullptr);

    QObject* ioHandler() const { return ioHandler_; }
    void setIOHandler(QObject* handler);
    TIdHTTPRequest* request() const { return request_; }
    TIdHTTPResponse* response() const { return response_; }
    int responseCode() const { return response_->ResponseCode; }

    int HTTPOptions = 1 << 2; // hoForceEncodeParams
    bool AllowCookies = true;
    bool HandleRedirects = false;
    int RedirectMaximum = 15;
    int ConnectTimeout = 0;
    int ReadTimeout = 0;

    // Requests with the published settings, the request's custom headers
    // and credentials (basic); NetError on failure. An empty content type
    // posts the request's.
    net::HttpResponse get(const QString& url, QIODevice* sink = nullptr);
    net::HttpResponse post(const QString& url, const QByteArray& body, const QByteArray& contentType);

private:
    net::HttpClient& prepared();
    template <class F> net::HttpResponse track(F&& request);

    QList<QByteArray> requestHeaders(const QByteArray& contentType) const;

    TIdHTTPRequest* request_;
    TIdHTTPResponse* response_;
    QPointer<QObject> ioHandler_;
    net::HttpClient client_;
};

} // namespace kestro
