/*
 * Tests SoapClient in two ways. envelope is checked as text for XML escaping and the SOAP 1.1
 * envelope namespace, and call is run against a LoopbackServer over HTTP. A table pairs a path and
 * a login value with the exception class and message expected, and each row gets its own client.
 */
#include "platform/net/NetError.h"
#include "platform/net/SoapClient.h"

#include "net/LoopbackServer.h"

#include <gtest/gtest.h>

using kestro::test::LoopbackServer;
using namespace kestro::net;

namespace {

TEST(SoapClient, EnvelopeEscapesItsValues)
{
    // Port 1 is never contacted, because envelope only builds the request body.
    SoapClient client(QStringLiteral("http://127.0.0.1:1/api/soap.html"), QStringLiteral("urn:test"));
    const QByteArray body = client.envelope(QStringLiteral("SendSMS"), {{QStringLiteral("text"), QStringLiteral("a<b>&\"c\"</text>")}});
    EXPECT_TRUE(body.contains("<SendSMS xmlns=\"urn:test\"><text>a&lt;b&gt;&amp;&quot;c&quot;&lt;/text&gt;</text></SendSMS>")) << body.constData();
    EXPECT_TRUE(body.contains("http://schemas.xmlsoap.org/soap/envelope/"));
}

// Answers that are not what a SOAP call expects each fail in their own way.
TEST(SoapClient, AnswersThatAreNoResult)
{
    LoopbackServer web(LoopbackServer::Http);
    ASSERT_TRUE(web.running()) << web.error().toStdString();
    enum Kind { Answer, Fault, Net };
    const struct {
        const char* path;
        const char* firstParameter;
        Kind kind;
        const char* message;
    } cases[] = {
        {"/api/soap.html", "good", Answer, ""},
        {"/api/soap.html", "fault", Fault, "Server was unable to process request"},
        {"/api/soap.html", "http500", Net, "HTTP/1.1 500 Internal Server Error"},
        {"/status/404", "good", Net, "HTTP/1.1 404 Not Found"},
        {"/redirect/0", "good", Answer, "The answer is not a SOAP envelope"},
    };
    for (const auto& c : cases) {
        SoapClient client(web.url(QLatin1String(c.path)), QStringLiteral("urn:test"));
        QString got;
        // Answer covers both a normal return, with an empty message, and SoapAnswerError, whose
        // message is still checked.
        Kind kind = Answer;
        try {
            client.call(QStringLiteral("Auth"), {{QStringLiteral("login"), QLatin1String(c.firstParameter)}});
        } catch (const SoapFault& e) {
            kind = Fault;
            got = e.message;
        } catch (const NetError& e) {
            kind = Net;
            got = e.message;
        } catch (const SoapAnswerError& e) {
            got = e.message;
        }
        EXPECT_EQ(kind, c.kind) << c.path << " " << c.firstParameter;
        EXPECT_EQ(got, QLatin1String(c.message)) << c.path << " " << c.firstParameter;
    }
}

} // namespace
