#pragma once
// How a connection trusts its peer. Verified by default: the chain against
// the system's store plus the extra PEM files named here, and the host name;
// TLS 1.2 or later. Only an explicit `verify = false` turns checking off.

#include <QString>

typedef void CURL;

namespace kestro::net {

struct TlsOptions {
    bool verify = true;
    QString caFile;       // trusted besides the system store (a setting)
    QString rootCertFile; // trusted besides the system store (a script's handler)

    // Sets the handle's TLS options; throws NetError when an extra trust
    // file cannot be read.
    void apply(CURL* handle) const;
};

} // namespace kestro::net
