#pragma once
// ICMP echo to an IPv4 host: through the unprivileged datagram ICMP socket
// where the system allows it, else a raw socket (which needs CAP_NET_RAW).

#include <QString>

namespace kestro::net {

struct EchoResult {
    enum Kind { Reply, TimedOut, Other };
    Kind kind = TimedOut;
    int roundTripMs = 0;
};

class IcmpPing {
public:
    // Resolves the host; NetError when the name is empty or not found, or
    // when no ICMP socket may be opened.
    explicit IcmpPing(const QString& host);
    ~IcmpPing();
    IcmpPing(const IcmpPing&) = delete;
    IcmpPing& operator=(const IcmpPing&) = delete;

    // One echo request, waiting at most timeoutMs for its answer.
    EchoResult echo(int timeoutMs);

    // Whether this process may open an ICMP socket at all.
    static bool available();

private:
    int fd_ = -1;
    bool raw_ = false;
    unsigned address_ = 0; // network order
    unsigned short id_ = 0;
    unsigned short sequence_ = 0;
};

} // namespace kestro::net
