#pragma once
// A client connection kept from Connect to Disconnect: one curl handle
// whose server connection curl reuses for every request. TLS as the
// options say; with a user name it is required, so credentials never
// travel in clear. Every failure is a NetError.

#include "platform/net/TlsOptions.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <exception>

namespace kestro::net {

enum class TlsUse {
    Explicit, // upgraded when offered; required with a user name
    Required, // upgrade always required
    None,     // clear text, the script's explicit choice
    Implicit, // TLS from the first byte
};

struct ServerOptions {
    QString host;
    int port = 0;
    QString userName;     // empty: no login
    QString password;
    int connectTimeoutMs = 5000;
    int readTimeoutMs = 3000;
    TlsOptions tls;
    TlsUse tlsMode = TlsUse::Explicit;
    bool anonymous = false; // a public login that needs no TLS
};

struct Scheme {
    const char* plain;    // "pop3"
    const char* implicit; // "pop3s"
};

class CurlSession {
public:
    CurlSession(Scheme scheme, const ServerOptions& options);
    ~CurlSession(); // ends the server session (curl says goodbye)
    CurlSession(const CurlSession&) = delete;
    CurlSession& operator=(const CurlSession&) = delete;

    // The handle set up for one request on `path` (URL-encoded, from "/").
    void* request(const QByteArray& path = "/");
    // Runs the request; the server's reply lines, in order.
    QList<QByteArray> perform();
    // Whether the last request had to open a new connection although an
    // earlier one was open: state the server kept for the session is gone.
    bool reconnected() const { return reconnected_; }

    const ServerOptions& options() const { return options_; }

    // The reply lines of a request, held to the bound of memory.
    struct Lines {
        QList<QByteArray> list;
        qint64 bytes = 0;
        std::exception_ptr refused;
    };

private:
    Scheme scheme_;
    ServerOptions options_;
    void* handle_ = nullptr;
    QList<QByteArray> keep_; // texts curl refers to during a request
    Lines lines_;
    bool performed_ = false, reconnected_ = false;
};

// The last reply line starting with `code` ("+OK", "257"), or empty.
QByteArray lastReply(const QList<QByteArray>& lines, const QByteArray& code);

} // namespace kestro::net
