/*
 * Sends ICMP echo requests to one IPv4 host and waits for the matching answer. The constructor
 * resolves the name once, opens the socket and picks a random id; each echo builds a 40-byte
 * packet with the next sequence number and reads until a matching reply, an error message quoting
 * the request, or the timeout. Whether the socket is datagram or raw decides if received packets
 * start with an IP header and if the id can be checked.
 */
#include "platform/net/IcmpPing.h"

#include "platform/net/NetError.h"

#include <QElapsedTimer>
#include <QRandomGenerator>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kestro::net {

namespace {

// Datagram first: it needs no privilege where the system's ping group allows it.
int openIcmpSocket(bool& raw)
{
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    raw = false;
    if (fd >= 0) return fd;
    fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
    raw = fd >= 0;
    return fd;
}

unsigned short checksum(const unsigned char* data, size_t len)
{
    unsigned long sum = 0;
    // Ones' complement sum of big-endian 16-bit words, an odd last byte padded with zero; carries
    // are folded back, so 0x1FFFE becomes 0xFFFF.
    for (size_t i = 0; i + 1 < len; i += 2) sum += (data[i] << 8) | data[i + 1];
    if (len & 1) sum += data[len - 1] << 8;
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    // In network order so the memcpy into the packet stores it big-endian.
    return htons(static_cast<unsigned short>(~sum));
}

} // namespace

bool IcmpPing::available()
{
    bool raw = false;
    const int fd = openIcmpSocket(raw);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

IcmpPing::IcmpPing(const QString& host)
{
    const QString name = host.trimmed();
    if (name.isEmpty()) throw NetError{QStringLiteral("No host name given")};
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_RAW;
    addrinfo* found = nullptr;
    const int rc = ::getaddrinfo(name.toUtf8().constData(), nullptr, &hints, &found);
    if (rc != 0 || !found) throw NetError{QStringLiteral("Host not found: %1").arg(name)};
    // Only the first IPv4 address found is used.
    address_ = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    ::freeaddrinfo(found);
    fd_ = openIcmpSocket(raw_);
    if (fd_ < 0) throw NetError{QStringLiteral("No permission to open an ICMP socket: %1").arg(QString::fromLocal8Bit(std::strerror(errno)))};
    // bounded's upper end is exclusive, so the id is 1 to 0xFFFE; it is copied into the packet and
    // compared in the same byte order.
    id_ = static_cast<unsigned short>(QRandomGenerator::global()->bounded(1, 0xFFFF));
}

IcmpPing::~IcmpPing()
{
    if (fd_ >= 0) ::close(fd_);
}

EchoResult IcmpPing::echo(int timeoutMs)
{
    const unsigned short seq = ++sequence_;
    unsigned char packet[8 + 32] = {};
    packet[0] = ICMP_ECHO;
    std::memcpy(packet + 4, &id_, 2);
    const unsigned short seqNet = htons(seq);
    std::memcpy(packet + 6, &seqNet, 2);
    // A 32-byte payload cycling through the letters a to w.
    for (size_t i = 8; i < sizeof packet; ++i) packet[i] = static_cast<unsigned char>('a' + (i - 8) % 23);
    // Computed while the checksum field is still zero, as the packet is zero-initialized.
    const unsigned short sum = checksum(packet, sizeof packet);
    std::memcpy(packet + 2, &sum, 2);

    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = address_;
    QElapsedTimer clock;
    clock.start();
    if (::sendto(fd_, packet, sizeof packet, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) < 0)
        throw NetError{QStringLiteral("Cannot send the echo request: %1").arg(QString::fromLocal8Bit(std::strerror(errno)))};

    for (;;) {
        // Recomputed each round, so unrelated packets do not stretch the wait beyond timeoutMs.
        const qint64 left = qint64(timeoutMs) - clock.elapsed();
        if (left <= 0) return {EchoResult::TimedOut, int(clock.elapsed())};
        pollfd p{fd_, POLLIN, 0};
        const int ready = ::poll(&p, 1, int(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return {EchoResult::TimedOut, int(clock.elapsed())};
        unsigned char in[1500];
        sockaddr_in from{};
        socklen_t fromLen = sizeof from;
        const ssize_t n = ::recvfrom(fd_, in, sizeof in, 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
        // A failed or empty read is skipped; the loop still ends at the timeout.
        if (n <= 0) continue;
        const unsigned char* icmp = in;
        size_t len = size_t(n);
        if (raw_) {
            // a raw socket sees the IP header and every ICMP message of the host
            const size_t ipLen = size_t(in[0] & 0x0F) * 4;
            if (len < ipLen + 8) continue;
            icmp += ipLen;
            len -= ipLen;
        }
        if (len < 8) continue;
        unsigned short replySeq = 0, replyId = 0;
        std::memcpy(&replyId, icmp + 4, 2);
        std::memcpy(&replySeq, icmp + 6, 2);
        if (icmp[0] == ICMP_ECHOREPLY) {
            // The reply must come from the target and carry this call's sequence, so a late reply
            // to an earlier call is ignored.
            if (from.sin_addr.s_addr != address_ || ntohs(replySeq) != seq) continue;
            // the datagram socket rewrites the id to its own; only raw replies carry ours
            if (raw_ && replyId != id_) continue;
            return {EchoResult::Reply, int(clock.elapsed())};
        }
        // The minimum length holds the error's own ICMP header, a 20-byte quoted IP header and the
        // quoted ICMP header; such an answer, for instance an unreachable message, ends the wait
        // as Other.
        if (raw_ && icmp[0] != ICMP_ECHO && len >= 8 + 20 + 8) {
            // an error message quotes our request: IP header, then its ICMP header
            const unsigned char* quoted = icmp + 8;
            const unsigned char* original = quoted + size_t(quoted[0] & 0x0F) * 4;
            // Bounds are checked with the quoted header's real length before its id and sequence
            // are compared.
            if (original + 8 <= icmp + len && std::memcmp(original + 4, &id_, 2) == 0 && std::memcmp(original + 6, &seqNet, 2) == 0)
                return {EchoResult::Other, int(clock.elapsed())};
        }
    }
}

} // namespace kestro::net
