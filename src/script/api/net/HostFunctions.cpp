// The local address and the ICMP echo functions.

#include "script/api/net/NetFunctions.h"

#include "platform/net/NetAdapters.h"
#include "platform/net/IcmpPing.h"
#include "platform/net/NetError.h"
#include "platform/pascal/stdlib/LibraryUtil.h"

#include <QCoreApplication>

namespace kestro::api {

namespace {

using pascal::lib::boolean;
using pascal::lib::int32;
using pascal::lib::text;

// Between echoes other work may run, script code included.
void handlePendingEvents() { QCoreApplication::processEvents(); }

} // namespace

// The same result as GetIPAddress, wrapped for the script.
Variant getIPAddress(VariantArray&) { return Variant(GetIPAddress()); }

Variant ping(VariantArray& a)
{
    // The third argument is the reply time-out in ms, 1000 when absent.
    const int timeout = a.size() > 2 ? int32(a, 2) : 1000;
    try {
        net::IcmpPing icmp(text(a, 0));
        const net::EchoResult r = icmp.echo(timeout);
        handlePendingEvents();
        // A timeout or any other non-reply is false, not an error.
        return Variant(r.kind == net::EchoResult::Reply);
    } catch (const net::NetError& e) {
        // Resolution and socket failures raise EIdSocketError only when the second argument is
        // true; otherwise Ping answers false.
        if (boolean(a, 1)) throw pascal::ScriptError(QStringLiteral("EIdSocketError"), e.message);
        return Variant(false);
    }
}

Variant pingEx(VariantArray& a)
{
    const int times = int32(a, 1);
    // With no echoes requested the result is true and the third argument is left as it was.
    if (times <= 0) return Variant(true);
    bool allReplied = true;
    double sum = 0;
    int replies = 0;
    try {
        net::IcmpPing icmp(text(a, 0));
        for (int i = 0; i < times; ++i) {
            // Each echo waits 999 ms. Replies of 10 and 20 ms and one timeout give a mean of 15
            // and the result false.
            const net::EchoResult r = icmp.echo(999);
            handlePendingEvents();
            if (r.kind != net::EchoResult::Reply) {
                allReplied = false;
                continue;
            }
            sum += r.roundTripMs;
            ++replies;
        }
    } catch (const net::NetError&) {
        // A failure to open or send returns false before the mean is written.
        return Variant(false);
    }
    // the mean of the answered echoes, starting from 0
    if (a.size() > 2) a[2] = Variant(replies ? sum / replies : 0.0);
    return Variant(allReplied);
}

} // namespace kestro::api
