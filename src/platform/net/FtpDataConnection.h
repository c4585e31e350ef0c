#pragma once
// The data connection of one FTP transfer: a socket of its own, opened to
// the port the server names (passive) or accepted from the server (active),
// always with the control connection's peer, and under TLS when the control
// connection is. Its TLS handshake starts only once the server has answered
// the transfer command: some servers drop a data connection that speaks
// before then. Closed with the object.

#include "platform/net/TlsOptions.h"

#include <QByteArray>
#include <QString>

#include <sys/socket.h>

#include <memory>

struct ssl_st;

namespace kestro::net {

class TlsClient;

struct SocketAddress {
    sockaddr_storage address{};
    socklen_t length = 0;
    static SocketAddress peerOf(int socket);
    static SocketAddress localOf(int socket);
    int family() const { return address.ss_family; }
    QByteArray host() const; // numeric, without brackets
    int port() const;
    void setPort(int port);
    bool sameHost(const SocketAddress& other) const;
};

class FtpDataConnection {
public:
    // Passive: connects to `port` of `server`.
    static std::unique_ptr<FtpDataConnection> connect(const SocketAddress& server, int port, int connectTimeoutMs, int ioTimeoutMs);
    // Active: listens on `local` (a free port); accept() takes the server's connection.
    static std::unique_ptr<FtpDataConnection> listen(const SocketAddress& local, int ioTimeoutMs);
    ~FtpDataConnection();
    FtpDataConnection(const FtpDataConnection&) = delete;
    FtpDataConnection& operator=(const FtpDataConnection&) = delete;

    // The listening address, for EPRT or PORT.
    SocketAddress listening() const;
    // Takes the server's connection; one from another host is refused.
    void accept(const SocketAddress& server, int timeoutMs);
    // TLS from here on; `resumeFrom` is the control connection's.
    void secure(const QString& host, const TlsOptions& trust, ssl_st* resumeFrom);

    qint64 read(char* buffer, qint64 size); // 0 at the end
    void write(const char* data, qint64 size);
    // The data ends: the peer is told (TLS) and the sending side shut.
    void finish();

private:
    FtpDataConnection(int socket, bool listening, int ioTimeoutMs);
    int socket_ = -1;
    bool listening_ = false;
    int ioTimeoutMs_ = 0;
    std::unique_ptr<TlsClient> tls_;
};

} // namespace kestro::net
