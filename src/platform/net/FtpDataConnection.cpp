/*
 * Handles one FTP data connection as a raw socket. connect dials the server's passive port, listen
 * binds a port for active mode, and accept turns that listener into the connection once the server
 * dials in. After secure, reads, writes and finish go through a TlsClient on the same socket;
 * without it they go straight through recv and send. Connected sockets end up blocking with send
 * and receive time-outs, so a stall turns into a timed-out NetError. SocketAddress wraps a
 * sockaddr_storage to read and change the host and port for IPv4 and IPv6.
 */
#include "platform/net/FtpDataConnection.h"

#include "platform/net/NetError.h"
#include "platform/net/TlsClient.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kestro::net {

namespace {

[[noreturn]] void failSystem(const QString& what)
{
    // Reads errno, so it has to run right after the failing call.
    throw NetError{QStringLiteral("%1: %2").arg(what, QString::fromLocal8Bit(std::strerror(errno)))};
}

void setBlocking(int s, bool blocking)
{
    const int flags = fcntl(s, F_GETFL, 0);
    // The flags are read first, so only O_NONBLOCK changes.
    fcntl(s, F_SETFL, blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK);
}

// Reads and writes give up after this long without progress (0: never).
void setTimeouts(int s, int ms)
{
    // Example: 2500 ms is 2 s and 500000 µs. A zero timeval means no time-out.
    timeval t{ms / 1000, (ms % 1000) * 1000};
    setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, &t, sizeof t);
    setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, &t, sizeof t);
}

// Waits for `events` on `s`; false on time-out.
bool waitFor(int s, short events, int timeoutMs)
{
    pollfd p{s, events, 0};
    for (;;) {
        // 0 or less waits without end; an interrupted poll is retried.
        const int n = ::poll(&p, 1, timeoutMs > 0 ? timeoutMs : -1);
        if (n > 0) return true;
        if (n == 0) return false;
        if (errno != EINTR) failSystem(QStringLiteral("Waiting for the data connection failed"));
    }
}

} // namespace

SocketAddress SocketAddress::peerOf(int socket)
{
    SocketAddress a;
    // The length goes in as the storage size and comes back as the address's real size.
    a.length = sizeof a.address;
    if (getpeername(socket, reinterpret_cast<sockaddr*>(&a.address), &a.length) != 0) failSystem(QStringLiteral("The server's address is not known"));
    return a;
}

SocketAddress SocketAddress::localOf(int socket)
{
    SocketAddress a;
    a.length = sizeof a.address;
    if (getsockname(socket, reinterpret_cast<sockaddr*>(&a.address), &a.length) != 0) failSystem(QStringLiteral("The local address is not known"));
    return a;
}

QByteArray SocketAddress::host() const
{
    char text[INET6_ADDRSTRLEN] = {};
    if (family() == AF_INET6) inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(&address)->sin6_addr, text, sizeof text);
    else inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(&address)->sin_addr, text, sizeof text);
    return QByteArray(text);
}

int SocketAddress::port() const
{
    return ntohs(family() == AF_INET6 ? reinterpret_cast<const sockaddr_in6*>(&address)->sin6_port
                                      : reinterpret_cast<const sockaddr_in*>(&address)->sin_port);
}

void SocketAddress::setPort(int port)
{
    // The family picks the layout that holds the port, which is stored in network byte order.
    if (family() == AF_INET6) reinterpret_cast<sockaddr_in6*>(&address)->sin6_port = htons(uint16_t(port));
    else reinterpret_cast<sockaddr_in*>(&address)->sin_port = htons(uint16_t(port));
}

bool SocketAddress::sameHost(const SocketAddress& other) const
{
    // Only the addresses are compared: control and data connections always use different ports.
    if (family() != other.family()) return false;
    if (family() == AF_INET6)
        return std::memcmp(&reinterpret_cast<const sockaddr_in6*>(&address)->sin6_addr,
                           &reinterpret_cast<const sockaddr_in6*>(&other.address)->sin6_addr, sizeof(in6_addr)) == 0;
    return reinterpret_cast<const sockaddr_in*>(&address)->sin_addr.s_addr
        == reinterpret_cast<const sockaddr_in*>(&other.address)->sin_addr.s_addr;
}

FtpDataConnection::FtpDataConnection(int socket, bool listening, int ioTimeoutMs)
    : socket_(socket), listening_(listening), ioTimeoutMs_(ioTimeoutMs)
{
}

FtpDataConnection::~FtpDataConnection()
{
    // TLS goes first, while its socket is still open.
    tls_.reset();
    if (socket_ >= 0) ::close(socket_);
}

std::unique_ptr<FtpDataConnection> FtpDataConnection::connect(const SocketAddress& server, int port, int connectTimeoutMs, int ioTimeoutMs)
{
    SocketAddress to = server;
    to.setPort(port);
    const int s = ::socket(to.family(), SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) failSystem(QStringLiteral("No data connection"));
    // Owned from here, so every later failure closes the socket.
    std::unique_ptr<FtpDataConnection> c(new FtpDataConnection(s, false, ioTimeoutMs));
    // Non-blocking only for the connect, so the connect time-out can bound it.
    setBlocking(s, false);
    if (::connect(s, reinterpret_cast<const sockaddr*>(&to.address), to.length) != 0) {
        // EINPROGRESS means the connect goes on in the background; once the socket is writable,
        // SO_ERROR tells whether it worked.
        if (errno != EINPROGRESS) failSystem(QStringLiteral("The data connection was refused"));
        if (!waitFor(s, POLLOUT, connectTimeoutMs)) throw NetError{QStringLiteral("The data connection timed out")};
        int error = 0;
        socklen_t length = sizeof error;
        getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &length);
        if (error) {
            errno = error;
            failSystem(QStringLiteral("The data connection was refused"));
        }
    }
    // Back to blocking, with the read time-out bounding each later read and write.
    setBlocking(s, true);
    setTimeouts(s, ioTimeoutMs);
    return c;
}

std::unique_ptr<FtpDataConnection> FtpDataConnection::listen(const SocketAddress& local, int ioTimeoutMs)
{
    SocketAddress at = local;
    // Port 0 lets the system pick a free port, which listening() reads back.
    at.setPort(0);
    const int s = ::socket(at.family(), SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) failSystem(QStringLiteral("No data connection"));
    std::unique_ptr<FtpDataConnection> c(new FtpDataConnection(s, true, ioTimeoutMs));
    // A backlog of 1, since only one connection is awaited.
    if (::bind(s, reinterpret_cast<const sockaddr*>(&at.address), at.length) != 0 || ::listen(s, 1) != 0)
        failSystem(QStringLiteral("Cannot wait for the data connection"));
    return c;
}

SocketAddress FtpDataConnection::listening() const { return SocketAddress::localOf(socket_); }

void FtpDataConnection::accept(const SocketAddress& server, int timeoutMs)
{
    // A passive connection is already connected.
    if (!listening_) return;
    if (!waitFor(socket_, POLLIN, timeoutMs)) throw NetError{QStringLiteral("The server did not open the data connection")};
    SocketAddress from;
    from.length = sizeof from.address;
    const int s = ::accept4(socket_, reinterpret_cast<sockaddr*>(&from.address), &from.length, SOCK_CLOEXEC);
    if (s < 0) failSystem(QStringLiteral("The data connection failed"));
    ::close(socket_);
    socket_ = s;
    listening_ = false;
    // only the server may send or take the data
    if (!from.sameHost(server)) throw NetError{QStringLiteral("A data connection came from another host than the server")};
    setBlocking(s, true);
    setTimeouts(s, ioTimeoutMs_);
}

void FtpDataConnection::secure(const QString& host, const TlsOptions& trust, ssl_st* resumeFrom)
{
    // The control connection's TLS session is passed for resuming.
    tls_ = std::make_unique<TlsClient>(socket_, host, trust, resumeFrom);
}

qint64 FtpDataConnection::read(char* buffer, qint64 size)
{
    if (tls_) return tls_->read(buffer, size);
    for (;;) {
        const ssize_t n = ::recv(socket_, buffer, size_t(size), 0);
        // 0 is the end of the data.
        if (n >= 0) return n;
        if (errno == EINTR) continue;
        // With SO_RCVTIMEO set, a stalled read fails with EAGAIN, which is reported as a time-out.
        if (errno == EAGAIN || errno == EWOULDBLOCK) throw NetError{QStringLiteral("Read timed out.")};
        failSystem(QStringLiteral("The data connection failed"));
    }
}

void FtpDataConnection::write(const char* data, qint64 size)
{
    if (tls_) {
        tls_->write(data, size);
        return;
    }
    while (size > 0) {
        // MSG_NOSIGNAL: a closed peer gives an EPIPE error instead of a SIGPIPE.
        const ssize_t n = ::send(socket_, data, size_t(size), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) throw NetError{QStringLiteral("Write timed out.")};
            failSystem(QStringLiteral("The data connection failed"));
        }
        data += n;
        // After a partial send, the pointer moves on and the rest is sent.
        size -= n;
    }
}

void FtpDataConnection::finish()
{
    // Shutting down only the write side tells the server the data has ended, while the socket can
    // still be read.
    if (tls_) tls_->close();
    ::shutdown(socket_, SHUT_WR);
}

} // namespace kestro::net
