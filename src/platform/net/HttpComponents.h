#pragma once
// The HTTP client as a component scripts reach by its published settings:
// TIdHTTP with its request headers (TIdHTTPRequest) and the TLS handler it
// may use (TIdSSLIOHandlerSocketOpenSSL with TIdSSLOptions). A handler
// verifies its peer unless a script sets SSLOptions.VerifyMode to 0.

#include "platform/net/HttpClient.h"

#include <QObject>
#include <QPointer>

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

class TIdHTTPRequest : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Accept MEMBER Accept)
    Q_PROPERTY(QString AcceptCharSet MEMBER AcceptCharSet)
    Q_PROPERTY(QString UserAgent MEMBER UserAgent)
    Q_PROPERTY(QString ContentType MEMBER ContentType)
public:
    explicit TIdHTTPRequest(QObject* parent = nullptr) : QObject(parent) {}
    QString Accept, AcceptCharSet, UserAgent, ContentType;
};

class TIdHTTP : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject* IOHandler READ ioHandler WRITE setIOHandler)
    Q_PROPERTY(kestro::TIdHTTPRequest* Request READ request)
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
    int responseCode() const { return responseCode_; }

    bool AllowCookies = true;
    bool HandleRedirects = false;
    int RedirectMaximum = 15;
    int ConnectTimeout = 0;
    int ReadTimeout = 0;

    // Requests with the published settings; NetError on failure.
    net::HttpResponse get(const QString& url, QIODevice* sink = nullptr);
    net::HttpResponse post(const QString& url, const QByteArray& body, const QByteArray& contentType);

private:
    net::HttpClient& prepared();
    template <class F> net::HttpResponse track(F&& request);

    TIdHTTPRequest* request_;
    QPointer<QObject> ioHandler_;
    net::HttpClient client_;
    int responseCode_ = 0;
};

} // namespace kestro
