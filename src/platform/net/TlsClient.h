#pragma once
// TLS as the client on a connected socket of our own (an FTP data
// connection), on OpenSSL's libssl opened on first use. The peer is trusted
// as TlsOptions say. The session of an earlier connection to the same server
// (the FTP control connection's, which curl made) is offered for resumption:
// servers that accept a data connection only from the client that logged in
// ask for exactly that.

#include "platform/net/TlsOptions.h"

#include <QByteArray>
#include <QString>

struct ssl_st;

namespace kestro::net {

class TlsClient {
public:
    // Shakes hands on `fd`, a blocking socket whose timeouts are set;
    // `resumeFrom` (may be null) is the connection whose session is offered.
    // NetError when the handshake or the peer's certificate fails.
    TlsClient(int fd, const QString& host, const TlsOptions& trust, ssl_st* resumeFrom);
    ~TlsClient(); // the socket stays open
    TlsClient(const TlsClient&) = delete;
    TlsClient& operator=(const TlsClient&) = delete;

    // Bytes read, 0 at the end of the data (also when the peer closed
    // without saying so: the reply on the control connection tells whether
    // all came). NetError on a failure or a time-out.
    qint64 read(char* buffer, qint64 size);
    void write(const char* data, qint64 size); // all of it, or NetError
    void close();                              // tells the peer the data ends
    bool resumed() const;

private:
    ssl_st* ssl_ = nullptr;
};

// While it lives, notes the TLS connection on which a curl handle completes
// a handshake (curl's own connection, whose session a data connection
// resumes). Has no effect where libcurl does not use OpenSSL.
class CurlTlsWatch {
public:
    explicit CurlTlsWatch(void* curlHandle);
    ~CurlTlsWatch();
    CurlTlsWatch(const CurlTlsWatch&) = delete;
    CurlTlsWatch& operator=(const CurlTlsWatch&) = delete;
    ssl_st* connection() const { return connection_; }

private:
    ssl_st* connection_ = nullptr;
    ssl_st** outer_;
};

} // namespace kestro::net
