// Every exchange ends: a server that drips its answer meets the whole
// exchange's time, endless or over-announced bodies meet the bounds of
// memory and of a file, and the host's check reaches a transfer that waits.
// The healthy answers still arrive.

#include "platform/net/CurlSession.h"
#include "platform/net/ExchangeLimits.h"
#include "platform/net/FtpClient.h"
#include "platform/net/HttpClient.h"
#include "platform/net/NetError.h"
#include "platform/net/Pop3Client.h"

#include "net/LoopbackServer.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

using kestro::test::LoopbackServer;
using namespace kestro::net;

namespace {

// A type of the test's own, so EXPECT_THROW can tell a stop thrown by the check from any NetError.
struct Stopped {};

// The process's bounds and check for one test, put back after it.
struct Bounds {
    // Memory and file bounds default to those of a default ExchangeLimits; the three names appear
    // in brackets in the error messages, as the expected strings show.
    explicit Bounds(qint64 seconds, qint64 memory = ExchangeLimits{}.memoryBytes, qint64 file = ExchangeLimits{}.fileBytes)
    {
        setExchangeLimits({seconds, memory, file, QStringLiteral("NetTimeLimit"), QStringLiteral("NetMemoryLimit"),
                           QStringLiteral("NetFileLimit")});
    }
    ~Bounds()
    {
        // Limits and check are process-wide, so both go back to their defaults before the next
        // test.
        setExchangeLimits({});
        setTransferCheck({});
    }
};

// A plain session with a loopback server.
ServerOptions loopback(int port)
{
    // Plain connection with no TLS to the local host.
    ServerOptions o;
    o.host = QStringLiteral("127.0.0.1");
    o.port = port;
    o.tlsMode = TlsUse::None;
    return o;
}

class ExchangeLimitsTest : public ::testing::Test {
protected:
    // One server serves the whole suite; SetUp asserts it runs, so every test fails with the
    // server's own error if it does not.
    static void SetUpTestSuite() { web = new LoopbackServer(LoopbackServer::Http); }
    static void TearDownTestSuite()
    {
        delete web;
        web = nullptr;
    }
    void SetUp() override { ASSERT_TRUE(web->running()) << web->error().toStdString(); }

    // "body of N bytes", or "net: <message>" / "local: <message>".
    static QString fetch(const QString& path, QIODevice* sink = nullptr)
    {
        // Five-second connect and read time-outs, so a stalled request ends within the ten-second
        // margins the tests check.
        HttpClient client;
        client.options.connectTimeoutMs = 5000;
        client.options.readTimeoutMs = 5000;
        try {
            const HttpResponse r = client.get(web->url(path), sink);
            // With a sink the body goes there and r.body stays empty, so the size is taken from
            // the sink.
            return QStringLiteral("body of %1 bytes").arg(sink ? sink->size() : r.body.size());
        } catch (const NetError& e) {
            return QStringLiteral("net: ") + e.message;
        } catch (const LocalIoError& e) {
            return QStringLiteral("local: ") + e.message;
        }
    }

    static LoopbackServer* web;
};
LoopbackServer* ExchangeLimitsTest::web = nullptr;

TEST_F(ExchangeLimitsTest, ADrippingServerMeetsTheTimeOfTheWholeExchange)
{
    // A two-second bound on the whole exchange.
    Bounds bounds(2);
    QElapsedTimer took;
    took.start();
    // a byte every 0.2 s: never silent for the 5 s read time-out
    EXPECT_EQ(fetch(QStringLiteral("/drip?n=1000&every=0.2")),
              QStringLiteral("net: The exchange with the server took longer than 2 seconds (NetTimeLimit)."));
    // 1000 bytes at 0.2 s each would take 200 s; the bound ends it near 2 s, and 6 s leaves a
    // margin.
    EXPECT_LT(took.elapsed(), 6000);
    // Three bytes at 0.1 s each end in about 0.3 s, within the bound, so short exchanges still
    // complete.
    EXPECT_EQ(fetch(QStringLiteral("/drip?n=3&every=0.1")), QStringLiteral("body of 3 bytes"));
}

TEST_F(ExchangeLimitsTest, BodiesMeetTheBoundsOfMemoryAndOfAFile)
{
    // 100000 bytes in memory and 300000 bytes to a file, with 60 s so time never decides.
    Bounds bounds(60, 100000, 300000);
    const struct {
        const char* path;
        bool toFile;
        const char* expected;
    } cases[] = {
        {"/endless", false, "local: The server's answer is larger than the 100000 bytes an answer may hold in memory (NetMemoryLimit)."},
        {"/endless", true, "local: The server's answer is larger than the 300000 bytes a download may write to a file (NetFileLimit)."},
        {"/claims?size=1099511627776", false,
         "local: The server announces an answer of 1099511627776 bytes, more than the 100000 bytes an answer may hold in memory (NetMemoryLimit)."},
        {"/claims?size=400000", true,
         "local: The server announces an answer of 400000 bytes, more than the 300000 bytes a download may write to a file (NetFileLimit)."},
        {"/large?size=100000", false, "body of 100000 bytes"},
        {"/large?size=300000", true, "body of 300000 bytes"},
        // an error answer's body is not kept, so its size is not held against it
        {"/status/404", false, "net: HTTP/1.1 404 Not Found"},
    };
    for (const auto& c : cases) {
        QElapsedTimer took;
        took.start();
        QBuffer sink;
        sink.open(QIODevice::WriteOnly);
        // toFile cases pass the buffer as the sink, so the file bound applies to them; the /large
        // cases at exactly each bound pass, so a size equal to the bound is allowed.
        EXPECT_EQ(fetch(QLatin1String(c.path), c.toFile ? &sink : nullptr), QLatin1String(c.expected)) << c.path;
        // an announced size is refused at once, not after the server's 30 s
        EXPECT_LT(took.elapsed(), 10000) << c.path;
    }
}

TEST_F(ExchangeLimitsTest, TheHostsCheckReachesATransferThatWaits)
{
    // 60 seconds, so only the check can end this exchange in time.
    Bounds bounds(60);
    QElapsedTimer took;
    took.start();
    // a stop asked for while the server is silent
    setTransferCheck([&took] {
        if (took.elapsed() > 2000) throw Stopped{};
    });
    HttpClient client;
    client.options.readTimeoutMs = 20000;
    // a server silent for 20 s after its first byte
    EXPECT_THROW(client.get(web->url(QStringLiteral("/slow?s=20"))), Stopped);
    EXPECT_GE(took.elapsed(), 2000);
    EXPECT_LT(took.elapsed(), 10000);
    // the client is whole again afterwards
    setTransferCheck({});
    EXPECT_EQ(client.get(web->url(QStringLiteral("/redirect/0"))).body, QByteArray("arrived"));
}

TEST_F(ExchangeLimitsTest, TimeInTheHostsCheckIsNeitherSilenceNorTheExchangesTime)
{
    Bounds bounds(2);
    int checks = 0;
    // one question to the user that takes 3 s, with the answer under way
    setTransferCheck([&checks] {
        if (++checks != 5) return;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 3000) {
        }
    });
    HttpClient client;
    client.options.readTimeoutMs = 1000;
    // Ten bytes at 0.1 s each, about one second of transfer.
    EXPECT_EQ(client.get(web->url(QStringLiteral("/drip?n=10&every=0.1"))).body, QByteArray(10, 'x'));
    EXPECT_GE(checks, 5);
}

TEST(Pop3Limits, AnEndlessMessageMeetsTheBoundOfMemory)
{
    LoopbackServer pop(LoopbackServer::Pop3WithoutStls);
    ASSERT_TRUE(pop.running()) << pop.error().toStdString();
    // Both files get the same short message; the test then expects message 2 to run past the
    // 200000-byte bound.
    for (const char* name : {"a.eml", "endless.eml"}) {
        QFile f(QDir(pop.dataFolder()).filePath(QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Subject: short\r\n\r\nbody\r\n");
    }
    Bounds bounds(60, 200000);
    ServerOptions o = loopback(pop.port());
    o.userName = QStringLiteral("user");
    o.password = QStringLiteral("secret");
    Pop3Connection c(o);
    c.connect();
    EXPECT_TRUE(c.retrieve(1).contains("body"));
    try {
        c.retrieve(2);
        // Reached only if retrieve returned instead of throwing.
        ADD_FAILURE() << "the endless message came whole";
    } catch (const LocalIoError& e) {
        EXPECT_EQ(e.message, QStringLiteral("The server's answer is larger than the 200000 bytes an answer may hold in memory "
                                            "(NetMemoryLimit)."));
    }
}

// FTP commands are the layer's own: their replies meet the same bounds.
TEST(FtpLimits, AReplyWithoutAnEndMeetsTheTimeAndTheBoundOfMemory)
{
    LoopbackServer ftp(LoopbackServer::Ftp);
    ASSERT_TRUE(ftp.running()) << ftp.error().toStdString();
    QFile f(QDir(ftp.dataFolder()).filePath(QStringLiteral("a.txt")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("hello");
    f.close();
    // Two seconds in all and 200000 bytes in memory for each reply.
    Bounds bounds(2, 200000);
    const struct {
        const char* file;
        const char* expected;
    } cases[] = {
        {"drip.txt", "net: The exchange with the server took longer than 2 seconds (NetTimeLimit)."},
        {"endless.txt", "local: The server's answer is larger than the 200000 bytes an answer may hold in memory (NetMemoryLimit)."},
        {"a.txt", "5"},
    };
    for (const auto& c : cases) {
        ServerOptions o = loopback(ftp.port());
        o.userName = QStringLiteral("anonymous");
        o.anonymous = true;
        // A fresh connection for each case, so one case's failure cannot reach the next.
        FtpConnection connection(o, true);
        connection.connect();
        QElapsedTimer took;
        took.start();
        QString said;
        try {
            // The SIZE reply for a.txt is 5, the length of "hello".
            said = QString::number(connection.size(QLatin1String(c.file)));
        } catch (const NetError& e) {
            said = QStringLiteral("net: ") + e.message;
        } catch (const LocalIoError& e) {
            said = QStringLiteral("local: ") + e.message;
        }
        EXPECT_EQ(said, QLatin1String(c.expected)) << c.file;
        EXPECT_LT(took.elapsed(), 10000) << c.file;
    }
}

TEST(FtpLimits, ADownloadMeetsTheBoundOfAFileAndLeavesNothing)
{
    LoopbackServer ftp(LoopbackServer::Ftp);
    ASSERT_TRUE(ftp.running()) << ftp.error().toStdString();
    // big.bin is 100000 bytes past the file bound, and fits.bin is exactly at it.
    for (const auto& [name, size] : {std::pair{"big.bin", 400000}, std::pair{"fits.bin", 300000}}) {
        QFile f(QDir(ftp.dataFolder()).filePath(QLatin1String(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(size, 'x'));
    }
    Bounds bounds(60, ExchangeLimits{}.memoryBytes, 300000);
    QTemporaryDir local;
    ServerOptions o = loopback(ftp.port());
    o.userName = QStringLiteral("anonymous");
    o.anonymous = true;
    FtpConnection connection(o, true);
    connection.connect();
    try {
        connection.get(QStringLiteral("big.bin"), local.filePath(QStringLiteral("big.bin")), false);
        ADD_FAILURE() << "the download went past its bound";
    } catch (const LocalIoError& e) {
        EXPECT_EQ(e.message, QStringLiteral("The server's answer is larger than the 300000 bytes a download may write to a file "
                                            "(NetFileLimit)."));
    }
    // The refused download leaves no partial file behind.
    EXPECT_TRUE(QDir(local.path()).isEmpty());
    connection.get(QStringLiteral("fits.bin"), local.filePath(QStringLiteral("fits.bin")), false);
    // A file exactly at the bound is written in full.
    EXPECT_EQ(QFileInfo(local.filePath(QStringLiteral("fits.bin"))).size(), 300000);
}

} // namespace
