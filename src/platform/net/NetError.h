#pragma once
// The one failure of the network layer: what the peer or the connection did
// wrong (refused, timed out, TLS, an error status, a bad answer), as a text a
// person can read. Local faults (an unwritable file) are not NetErrors.

#include <QString>

namespace kestro::net {

struct NetError {
    QString message;
    int status = 0; // the HTTP status of an error answer, else 0
};

// A failure on this machine's side (an unreadable attachment, a full disk
// under a download), or an answer larger than this machine takes in
// (ExchangeLimits.h): nothing a retry or a time-out setting would mend.
struct LocalIoError {
    QString message;
};

// The URL as it may appear in a message: without user name and password.
QString redactedUrl(const QString& url);

} // namespace kestro::net
