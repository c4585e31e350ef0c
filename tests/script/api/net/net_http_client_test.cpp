// The HTTP client classes from a project script against the loopback web
// fixture: what the server saw, what the script read back, raised errors.

#include "script/HostFixture.h"

#include "net/LoopbackServer.h"

#include <QJsonObject>

namespace kestro::test {
namespace {

// Form markup loaded by the fixture; the script uses frmMain as the owner of its first client and
// compares it against Http.Owner in Settings.
const char* kForms = R"(<?xml version="1.0" encoding="utf-8"?>
<main>
  <frmMain Caption="Test" Width="400" Height="300" ScriptEnabled="True"/>
</main>
)";

// Http and Other are script globals that keep their values between procedure calls within one
// test, and they stay nil until Make runs, which started does. Post catches any exception and
// still notes Response.ResponseCode afterwards, so an error status yields both the message and the
// code. Authentications and FreeOther hand Http a request authentication object that belongs to
// Other and then free Other.
const char* kScript = R"(
var Http, Other: TIdHTTP;

procedure Make;
begin
  Http := TIdHTTP.Create(frmMain);
  Other := TIdHTTP.Create(nil);
end;

procedure Post(Url, Lines: string);
var S: TStringList;
begin
  S := TStringList.Create;
  S.Text := Lines;
  try
    try
      Note('posted: ' + Http.Post(Url, S));
    except on E: Exception do Note('raised: ' + E.Message); end;
    Note('code: ' + IntToStr(Http.Response.ResponseCode));
  finally
    S.Free;
  end;
end;

procedure Headers;
begin
  Http.Request.CustomHeaders.AddValue('X-Token', 'abc');
  Http.Request.CustomHeaders.Add('X-Plain: 1');
  Http.Request.CustomHeaders.Add('X-Split: 1' + #13#10 + 'X-Injected: 2');
  Note(IntToStr(Http.Request.CustomHeaders.Count) + ' ' + Http.Request.CustomHeaders[0]);
end;

procedure Credentials(User, Pass: string);
begin
  Http.Request.Username := User;
  Http.Request.Password := Pass;
end;

procedure Authentications;
var Own, Given: TIdAuthentication;
begin
  Own := Http.Request.Authentication;
  Note(BoolToStr(Own = Http.Request.Authentication, True));
  Given := Other.Request.Authentication;
  Given.Username := 'given';
  Given.Password := 'pw';
  Http.Request.Authentication := Given;
  Own.Username := 'own still alive';
  Note(Own.Username + ' | ' + Http.Request.Authentication.Username);
end;

procedure FreeOther;
begin
  Other.Free;
  Note(BoolToStr(Http.Request.Authentication = nil, True));
end;

procedure Handler(CaFile: string; Verify: Integer);
var H: TIdSSLIOHandlerSocketOpenSSL;
begin
  H := TIdSSLIOHandlerSocketOpenSSL.Create(Http);
  H.SSLOptions.RootCertFile := CaFile;
  H.SSLOptions.VerifyMode := Verify;
  Http.IOHandler := H;
end;

procedure Settings;
begin
  Http.Name := 'Client';
  Note(Http.ClassName + ' ' + Http.Name + ' ' + BoolToStr(Http.Owner = frmMain, True) + ' ' +
       BoolToStr(Http is TComponent, True));
  Http.ConnectTimeout := 1500;
  Http.ReadTimeout := 2500;
  Http.Request.URL := 'http://127.0.0.1/x';
  Http.Request.METHOD := 'PUT';
  Note(IntToStr(Http.ConnectTimeout) + ' ' + IntToStr(Http.ReadTimeout) + ' ' + Http.Request.URL + ' ' + Http.Request.METHOD);
end;

begin
end.
)";

// Every test gets freshly made script clients. All tests talk to one HTTP loopback server, created
// once for the whole suite.
class NetHttpClient : public ScriptApiTest {
protected:
    NetHttpClient() : ScriptApiTest(kForms, kScript) {}
    // The server lives for the whole suite. Each test clears its log in started, so requests()
    // holds only that test's traffic.
    static void SetUpTestSuite() { web = new LoopbackServer(LoopbackServer::Http); }
    static void TearDownTestSuite() { delete web; web = nullptr; }
    // Stops the test if the shared server failed to start, showing its error. Otherwise it clears
    // the log and runs Make, so each test begins with new Http and Other clients.
    void started() override
    {
        ASSERT_TRUE(web->running()) << web->error().toStdString();
        web->clearLog();
        run(QStringLiteral("Make"));
    }
    // Returns the notes the script wrote, one per line, for example "posted: ...\ncode: 200" for a
    // successful post to the given path on the shared server.
    QString post(const char* path, const char* lines)
    {
        return call(QStringLiteral("Post"), {Variant(web->url(QString::fromUtf8(path))), Variant(QString::fromUtf8(lines))});
    }
    // When nothing was logged this returns an empty object, so lookups on it yield empty values
    // instead of failing.
    QJsonObject lastHeaders() const
    {
        const QList<QJsonObject> r = web->requests();
        return r.isEmpty() ? QJsonObject() : r.last().value(QStringLiteral("headers")).toObject();
    }

    static LoopbackServer* web;
};
LoopbackServer* NetHttpClient::web = nullptr;

TEST_F(NetHttpClient, PostSendsTheFormAndAnswersOrRaises)
{
    // A URL on LoopbackServer::closedPort(), where no connection is accepted, so Post must raise.
    const QString refused = QStringLiteral("http://127.0.0.1:%1/").arg(LoopbackServer::closedPort());
    const QByteArray refusedUrl = refused.toUtf8();
    // Each case expects either the echoed body or the raised status line, plus the status code.
    // The echo case also shows the form encoding: lines are joined with '&', a space becomes '+',
    // and non-ASCII text becomes percent-escaped UTF-8.
    const struct {
        const char* path;
        const char* expected;
    } cases[] = {
        {"/echo", "posted: a=1&name=J%C3%BCrgen+X\ncode: 200"},
        {"/status/404", "raised: HTTP/1.1 404 Not Found\ncode: 404"},
        {"/status/500", "raised: HTTP/1.1 500 Internal Server Error\ncode: 500"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(post(c.path, "a=1\nname=Jürgen X"), QString::fromUtf8(c.expected));
    }
    // The last logged request is the /status/500 one. Its method and content type show that the
    // TStringList went out as a urlencoded POST form.
    EXPECT_EQ(web->requests().last().value(QStringLiteral("method")).toString(), QStringLiteral("POST"));
    EXPECT_EQ(lastHeaders().value(QStringLiteral("Content-Type")).toString(), QStringLiteral("application/x-www-form-urlencoded"));

    // The refused connection raises inside Post, so the note starts with the connect failure
    // rather than a posted body.
    const QString failed = call(QStringLiteral("Post"), {Variant(refused), Variant(QStringLiteral("a=1"))});
    EXPECT_TRUE(failed.startsWith(QStringLiteral("raised: Failed to connect to 127.0.0.1"))) << failed.toStdString();
    // Every failure here was caught by the script, so none reached the user as a box.
    EXPECT_TRUE(p.boxes().isEmpty()) << p.boxDump();
}

TEST_F(NetHttpClient, CustomHeadersAndCredentialsReachTheServer)
{
    // The count is 3 because the line holding CR LF is stored as a single entry. Entry 0, added by
    // AddValue, reads back in "Name: value" form.
    EXPECT_EQ(call(QStringLiteral("Headers")), QStringLiteral("3 X-Token: abc"));
    run(QStringLiteral("Credentials"), {Variant(QStringLiteral("user")), Variant(QStringLiteral("secret"))});
    ASSERT_TRUE(post("/echo", "a=1").startsWith(QStringLiteral("posted: a=1")));
    const QJsonObject h = lastHeaders();
    EXPECT_EQ(h.value(QStringLiteral("X-Token")).toString(), QStringLiteral("abc"));
    EXPECT_EQ(h.value(QStringLiteral("X-Plain")).toString(), QStringLiteral("1"));
    // a line with a line break in it is not sent at all
    EXPECT_FALSE(h.contains(QStringLiteral("X-Split")));
    EXPECT_FALSE(h.contains(QStringLiteral("X-Injected")));
    // The request's Username and Password go out as Basic authorization, built from "user:secret"
    // in base64.
    EXPECT_EQ(h.value(QStringLiteral("Authorization")).toString(), QStringLiteral("Basic ") + QByteArray("user:secret").toBase64());
}

TEST_F(NetHttpClient, AnotherAuthenticationIsReferredToAndMayBeFreed)
{
    run(QStringLiteral("Credentials"), {Variant(QStringLiteral("request")), Variant(QStringLiteral("own"))});
    // "True" shows that reading Request.Authentication twice gives the same object. After Other's
    // object is assigned, the old object can still be written to, and the request reports Given's
    // username.
    EXPECT_EQ(call(QStringLiteral("Authentications")), QStringLiteral("True\nown still alive | given"));
    ASSERT_TRUE(post("/echo", "a=1").startsWith(QStringLiteral("posted:")));
    // The assigned object's credentials win over the request's own "request:own".
    EXPECT_EQ(lastHeaders().value(QStringLiteral("Authorization")).toString(), QStringLiteral("Basic ") + QByteArray("given:pw").toBase64());

    // freed with its client: the request has no authentication object and
    // sends its own credentials
    EXPECT_EQ(call(QStringLiteral("FreeOther")), QStringLiteral("True"));
    ASSERT_TRUE(post("/echo", "a=1").startsWith(QStringLiteral("posted:")));
    // The request sends the Username and Password set earlier by Credentials.
    EXPECT_EQ(lastHeaders().value(QStringLiteral("Authorization")).toString(), QStringLiteral("Basic ") + QByteArray("request:own").toBase64());
}

TEST_F(NetHttpClient, HttpsIsVerifiedWithOrWithoutAHandler)
{
    // A separate HTTPS server made for this test only. Without any handler, the first Post already
    // fails on its certificate.
    LoopbackServer tls(LoopbackServer::Https);
    ASSERT_TRUE(tls.running()) << tls.error().toStdString();
    const Variant url(tls.url(QStringLiteral("/echo")));
    const Variant form(QStringLiteral("a=1"));
    const QString untrusted = QStringLiteral("raised: SSL certificate problem");
    EXPECT_TRUE(call(QStringLiteral("Post"), {url, form}).startsWith(untrusted));
    // Handler installs a new IOHandler on each pass. Verify 1 with no CA file fails, verify 1 with
    // the server's CA file succeeds, and verify 0 succeeds without checking.
    const struct {
        QString caFile;
        int verify;
        bool ok;
    } cases[] = {
        {QString(), 1, false},
        {tls.caFile(), 1, true},
        {QString(), 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.verify);
        run(QStringLiteral("Handler"), {Variant(c.caFile), Variant(c.verify)});
        const QString got = call(QStringLiteral("Post"), {url, form});
        EXPECT_TRUE(got.startsWith(c.ok ? QStringLiteral("posted: a=1") : untrusted)) << got.toStdString();
    }
}

TEST_F(NetHttpClient, InheritedMembersAndSettingsReachTheClient)
{
    // ClassName, Name, Owner and the TComponent check come from the component base. The timeouts,
    // URL and method read back exactly as set.
    EXPECT_EQ(call(QStringLiteral("Settings")), QStringLiteral("TIdHTTP Client True True\n1500 2500 http://127.0.0.1/x PUT"));
}

} // namespace
} // namespace kestro::test
