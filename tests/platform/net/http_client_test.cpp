/*
 * Tests HttpClient against a local loopback HTTP server, covering redirects, error statuses,
 * schemes refused before anything is sent, cookies kept per client, request headers, the read
 * time-out, writing to a sink, POST and TLS trust. It also covers decodeBody's choice of charset
 * and the form encoders. One server is shared by the whole fixture, and fetch turns a NetError
 * into an "error: " string so each case compares text only. The HTTPS, DecodeBody and FormEncoding
 * tests stand on their own, and the HTTPS test starts its own server.
 */
#include "platform/net/FormEncoding.h"
#include "platform/net/HttpClient.h"
#include "platform/net/NetError.h"

#include "net/LoopbackServer.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QStringDecoder>

using kestro::test::LoopbackServer;
using namespace kestro::net;

namespace {

class HttpClientTest : public ::testing::Test {
protected:
    // A single server for the suite; SetUp asserts it runs before each test.
    static void SetUpTestSuite() { web = new LoopbackServer(LoopbackServer::Http); }
    static void TearDownTestSuite() { delete web; web = nullptr; }
    void SetUp() override { ASSERT_TRUE(web->running()) << web->error().toStdString(); }

    // The body, or "error: <message>".
    static QString fetch(HttpClient& client, const QString& url)
    {
        try {
            // The body is taken as UTF-8; a NetError becomes "error: " plus its message.
            return QString::fromUtf8(client.get(url).body);
        } catch (const NetError& e) {
            return QStringLiteral("error: ") + e.message;
        }
    }

    static LoopbackServer* web;
};
LoopbackServer* HttpClientTest::web = nullptr;

TEST_F(HttpClientTest, AnswersAndFailures)
{
    const struct {
        const char* path;
        const char* expected; // body, or the start of "error: ..."
    } cases[] = {
        {"/redirect/3", "arrived"},
        {"/status/404", "error: HTTP/1.1 404 Not Found"},
        {"/status/500", "error: HTTP/1.1 500 Internal Server Error"},
        {"/loop", "error: Maximum (15) redirects followed"},
    };
    HttpClient client;
    // startsWith, since messages may go on after these words; /redirect/3 arrives after three
    // hops, while /loop stops at 15 redirects.
    for (const auto& c : cases)
        EXPECT_TRUE(fetch(client, web->url(QLatin1String(c.path))).startsWith(QLatin1String(c.expected))) << c.path;
}

TEST_F(HttpClientTest, RefusesOtherSchemesBeforeSending)
{
    HttpClient client;
    // With the log cleared, an empty request list afterwards shows each refusal happened before
    // anything was sent.
    web->clearLog();
    for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/x", "gopher://127.0.0.1/", "no scheme at all"})
        EXPECT_TRUE(fetch(client, QLatin1String(url)).startsWith(QLatin1String("error: Unsupported protocol"))) << url;
    EXPECT_TRUE(web->requests().isEmpty());
    // a redirect may not lead there either
    EXPECT_FALSE(HttpClient::supportsScheme(QStringLiteral("FILE:/x")));
    EXPECT_TRUE(HttpClient::supportsScheme(QStringLiteral(" HTTPS://x")));
}

TEST_F(HttpClientTest, RefusedConnectionIsAnError)
{
    HttpClient client;
    client.options.connectTimeoutMs = 2000;
    // A port nothing listens on, so the connect fails at once instead of timing out.
    const QString got = fetch(client, QStringLiteral("http://127.0.0.1:%1/").arg(LoopbackServer::closedPort()));
    EXPECT_TRUE(got.startsWith(QLatin1String("error: Failed to connect"))) << got.toStdString();
}

TEST_F(HttpClientTest, UrlInMessagesLosesItsUserInfo)
{
    // The user name and password before the host are dropped; a URL without them is unchanged.
    EXPECT_EQ(redactedUrl(QStringLiteral("ftp://bob:pw@host/x")), QStringLiteral("ftp://host/x"));
    EXPECT_EQ(redactedUrl(QStringLiteral("http://host/x")), QStringLiteral("http://host/x"));
}

TEST_F(HttpClientTest, CookiesStayWithTheirClient)
{
    // The cookie set through client is sent back only by client; other sends none, so /echocookie
    // returns an empty body.
    HttpClient client, other;
    EXPECT_EQ(fetch(client, web->url(QStringLiteral("/setcookie"))), QStringLiteral("set"));
    EXPECT_EQ(fetch(client, web->url(QStringLiteral("/echocookie"))), QStringLiteral("session=abc123"));
    EXPECT_EQ(fetch(other, web->url(QStringLiteral("/echocookie"))), QString());
}

TEST_F(HttpClientTest, SendsTheConfiguredHeaders)
{
    HttpClient client;
    client.options.userAgent = "Agent/1.0";
    client.options.accept = "text/html,*/*;q=0.8";
    client.options.acceptCharset = "UTF-8";
    // The server echoes the three configured headers, one per line, in this order.
    EXPECT_EQ(fetch(client, web->url(QStringLiteral("/headers"))),
              QStringLiteral("User-Agent: Agent/1.0\nAccept: text/html,*/*;q=0.8\nAccept-Charset: UTF-8"));
}

TEST_F(HttpClientTest, SilenceLongerThanTheReadTimeOutEndsTheRequest)
{
    HttpClient client;
    client.options.readTimeoutMs = 1000;
    // Four seconds of silence against a one-second read time-out.
    EXPECT_EQ(fetch(client, web->url(QStringLiteral("/slow?s=4"))), QStringLiteral("error: Read timed out."));
    // the client is usable afterwards
    EXPECT_EQ(fetch(client, web->url(QStringLiteral("/redirect/0"))), QStringLiteral("arrived"));
}

TEST_F(HttpClientTest, SinkTakesOnlyASuccessfulBody)
{
    HttpClient client;
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    // With a sink, a successful body goes there in full and r.body stays empty.
    const HttpResponse r = client.get(web->url(QStringLiteral("/large?size=300000")), &sink);
    EXPECT_EQ(r.status, 200);
    EXPECT_TRUE(r.body.isEmpty());
    ASSERT_EQ(sink.data().size(), 300000);
    // Checks a byte past the first 65536, so a later piece of the body written out of place would
    // show.
    EXPECT_EQ(uchar(sink.data()[65536 + 7]), 7);

    QBuffer errorSink;
    errorSink.open(QIODevice::WriteOnly);
    EXPECT_THROW(client.get(web->url(QStringLiteral("/status/404")), &errorSink), NetError);
    // An error answer throws and writes nothing into the sink.
    EXPECT_TRUE(errorSink.data().isEmpty());
}

TEST_F(HttpClientTest, PostSendsTheBodyWithItsType)
{
    HttpClient client;
    web->clearLog();
    // The body is sent unchanged; /echo returns it with the content type it received.
    const HttpResponse r = client.post(web->url(QStringLiteral("/echo")), "a=1&b=%C3%A9", "application/x-www-form-urlencoded");
    EXPECT_EQ(r.body, QByteArray("a=1&b=%C3%A9"));
    EXPECT_EQ(r.contentType(), QByteArray("application/x-www-form-urlencoded"));
    ASSERT_EQ(web->requests().size(), 1);
    EXPECT_EQ(web->requests()[0][QStringLiteral("method")].toString(), QStringLiteral("POST"));
}

TEST(HttpsClient, TrustsTheSystemStoreAndTheConfiguredCa)
{
    LoopbackServer tls(LoopbackServer::Https);
    ASSERT_TRUE(tls.running()) << tls.error().toStdString();
    const QString url = tls.url(QStringLiteral("/redirect/1"));
    // The default options fail against the loopback CA; the CA file given in either the second or
    // the third field, or false as the first field, lets the request arrive.
    auto body = [&](TlsOptions o) -> QString {
        HttpClient client;
        client.options.tls = o;
        try {
            return QString::fromUtf8(client.get(url).body);
        } catch (const NetError& e) {
            return QStringLiteral("error");
        }
    };
    EXPECT_EQ(body({}), QStringLiteral("error")); // unknown CA
    EXPECT_EQ(body({true, tls.caFile(), {}}), QStringLiteral("arrived"));
    EXPECT_EQ(body({true, {}, tls.caFile()}), QStringLiteral("arrived"));
    EXPECT_EQ(body({false, {}, {}}), QStringLiteral("arrived"));
    HttpClient client;
    // A CA file that does not exist makes the request throw.
    client.options.tls.caFile = tls.folder() + QStringLiteral("/missing.pem");
    EXPECT_THROW(client.get(url), NetError);
}

TEST(DecodeBody, CharsetFromHeaderMetaOrContent)
{
    const QString text = QStringLiteral("Привет");
    // The same word encoded as UTF-8, windows-1251 and KOI8-R.
    QStringEncoder cp1251("windows-1251");
    QStringEncoder koi8("KOI8-R");
    const QByteArray in1251 = cp1251.encode(text);
    const struct {
        QByteArray body, contentType, legacy;
    } cases[] = {
        {text.toUtf8(), "text/plain; charset=utf-8", "windows-1252"},
        {koi8.encode(text), "text/plain; charset=KOI8-R", "windows-1252"},
        {text.toUtf8(), "text/plain", "windows-1251"},           // valid UTF-8 first
        {in1251, "text/plain", "windows-1251"},                  // else the legacy page
        {"<meta charset=\"windows-1251\">" + in1251, "text/html", "windows-1252"},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(decodeBody(c.body, c.contentType, c.legacy).endsWith(text)) << c.contentType.constData();
    // 0xE9 in windows-1252 is é.
    EXPECT_EQ(decodeBody("caf\xe9", "text/plain", "windows-1252"), QStringLiteral("café"));
}

TEST(FormEncoding, LinesAndCharacters)
{
    // Letters, digits and *-._ stay as they are, a space becomes +, ~ and the other signs are
    // percent-encoded, and é becomes its UTF-8 bytes C3 A9.
    EXPECT_EQ(encodeFormText(QStringLiteral("Az09*-._ ~!+&=/é")), QByteArray("Az09*-._+%7E%21%2B%26%3D%2F%C3%A9"));
    const struct {
        QStringList lines;
        QByteArray form;
    } cases[] = {
        {{QStringLiteral("a=1"), QStringLiteral("b=x=y")}, "a=1&b=x%3Dy"},
        {{QStringLiteral("flag")}, "flag="},
        {{QStringLiteral("=v"), QStringLiteral("text=да нет")}, "=v&text=%D0%B4%D0%B0+%D0%BD%D0%B5%D1%82"},
        {{}, ""},
    };
    // Lines are joined with &; the first = splits name from value and any later = is encoded, a
    // line without = gets an empty value, and an empty list gives an empty form.
    for (const auto& c : cases) EXPECT_EQ(encodeFormLines(c.lines), c.form) << c.form.constData();
}

} // namespace
