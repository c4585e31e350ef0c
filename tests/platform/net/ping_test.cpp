#include "platform/net/IcmpPing.h"
#include "platform/net/NetError.h"

#include <gtest/gtest.h>

using namespace kestro::net;

namespace {

// Whether echoes can be sent depends on the machine's ping group and this
// process's capabilities: the answers follow what it may do.
TEST(IcmpPing, LoopbackAnswersWhenThisProcessMayPing)
{
    if (!IcmpPing::available()) {
        EXPECT_THROW(IcmpPing(QStringLiteral("127.0.0.1")), NetError);
        return;
    }
    IcmpPing icmp(QStringLiteral("127.0.0.1"));
    for (int i = 0; i < 3; ++i) {
        const EchoResult r = icmp.echo(1000);
        EXPECT_EQ(r.kind, EchoResult::Reply);
        EXPECT_GE(r.roundTripMs, 0);
        EXPECT_LT(r.roundTripMs, 1000);
    }
}

TEST(IcmpPing, EmptyNameFailsWithoutALookup)
{
    for (const char* host : {"", "   "})
        EXPECT_THROW(IcmpPing(QString::fromLatin1(host)), NetError) << host;
}

} // namespace
