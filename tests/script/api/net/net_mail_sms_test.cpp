// SendMail, Ping and the SMS gateway clients from a project script, against
// fixture servers on 127.0.0.1.

#include "script/HostFixture.h"

#include "net/LoopbackServer.h"
#include "platform/net/IcmpPing.h"

#include <QJsonArray>

namespace kestro::test {
namespace {

// Minimal form markup; the script here only needs a project with scripting enabled.
const char* kForms = R"(<?xml version="1.0" encoding="utf-8"?>
<main>
  <frmMain Caption="Test" Width="400" Height="300" ScriptEnabled="True"/>
</main>
)";

// Mail, PingOnce and HttpSms catch exceptions and note the message, while MailWithoutFiles and
// PingSeries let them propagate. MailWithoutFiles calls SendMail with the file list left out.
// PingSeries seeds Avg with 42 so the notes show whether PingEx wrote it: "unchanged" if it is
// still 42, "average" if it is between 0 and 999. Soap runs a fixed sequence of gateway calls, so
// one call records every answer, and it skips Auth when DoAuth is false.
const char* kScript = R"(
procedure Mail(Host, User, Pass: string; Port: integer; From, Rcpt, Subj, Msg, Files: string);
begin
  try
    Note('sent: ' + BoolToStr(SendMail(Host, User, Pass, Port, From, Rcpt, Subj, Msg, Files), True));
  except on E: Exception do Note('raised: ' + E.Message); end;
end;

procedure MailWithoutFiles(Port: integer);
begin
  Note('sent: ' + BoolToStr(SendMail('127.0.0.1', '', '', Port, 'shop@example.org', 'a@example.org', 'Hi', 'Text'), True));
end;

procedure PingOnce(Host: string; Strict: boolean);
begin
  try
    Note(BoolToStr(Ping(Host, Strict, 500), True));
  except on E: Exception do Note('raised: ' + E.Message); end;
end;

procedure PingSeries(Host: string; Times: integer);
var Avg: Double;
begin
  Avg := 42;
  Note(BoolToStr(PingEx(Host, Times, Avg), True));
  if Avg = 42 then Note('unchanged') else if (Avg >= 0) and (Avg < 999) then Note('average');
end;

procedure Soap(Login, Text: string; DoAuth: boolean);
var G: TSoapSmsGateway;
begin
  G := TSoapSmsGateway.Create;
  if DoAuth then Note('auth: ' + G.Auth(Login, 'pw'));
  Note('connected: ' + BoolToStr(G.Connected, True));
  Note('send: ' + G.SendSMS('Shop', '+100', Text));
  Note('balance: ' + G.GetBalance);
  Note('status: ' + G.GetMessageStatus('id<1>'));
  G.Free;
end;

procedure HttpSms(Sender: string; WithSender: boolean);
var G: THttpSmsGateway;
begin
  G := THttpSmsGateway.Create;
  try
    if WithSender then Note(G.SendSMS('u', 'p w', '7', '+100', 'Привет', Sender))
    else Note(G.SendSMS('u', 'p w', '7', '+100', 'Привет'));
    Note(G.GetBalance('u', 'p', '7'));
    Note(G.GetMessageStatus('u', 'p', '7', 'm1'));
  except on E: Exception do Note('raised: ' + E.Message); end;
  G.Free;
end;

begin
end.
)";

// Base fixture that loads this script; the mail and SMS fixtures add their own servers and
// settings.
class NetScriptTest : public ScriptApiTest {
protected:
    NetScriptTest() : ScriptApiTest(kForms, kScript) {}
};

// ---------------------------------------------------------------- mail

class SendMailTest : public NetScriptTest {
protected:
    // Writes the project's settings.ini with [Net] CAFile naming the SMTP fixture's CA file; the
    // tests then check that mail and AUTH travel over TLS.
    SendMailTest() { p.write("settings.ini", QStringLiteral("[Net]\nCAFile=%1\n").arg(smtp.caFile()).toUtf8()); }
    void started() override { ASSERT_TRUE(smtp.running()) << smtp.error().toStdString(); }

    QString mail(const QString& user, const QString& pass, const QString& rcpt, const QString& subject, const QString& files,
                 int port = 0)
    {
        return call(QStringLiteral("Mail"), {Variant(QStringLiteral(" 127.0.0.1 ")), Variant(user), Variant(pass),
                                             Variant(port ? port : smtp.port()), Variant(QStringLiteral(" shop@example.org ")),
                                             Variant(rcpt), Variant(subject), Variant(QStringLiteral("Hello\r\nSecond line")),
                                             Variant(files)});
    }
    // Keeps only events of kind "mail", leaving out events such as "auth", so one sent message
    // yields one entry.
    QList<QJsonObject> mails() const
    {
        QList<QJsonObject> out;
        for (const QJsonObject& e : smtp.mailEvents())
            if (e[QStringLiteral("kind")].toString() == u"mail") out.append(e);
        return out;
    }
    static QStringList recipients(const QJsonObject& mail)
    {
        QStringList out;
        for (const QJsonValue& v : mail[QStringLiteral("to")].toArray()) out << v.toString();
        return out;
    }

    // Unlike the suite-wide HTTP server, each SMTP test gets a fresh server.
    LoopbackServer smtp{LoopbackServer::Smtp};
};

TEST_F(SendMailTest, RecipientsAreSplitAtSemicolons)
{
    // The parts between semicolons are trimmed. A trailing ';' adds nobody, and the entry "nobody"
    // is not delivered either.
    const struct {
        const char* recipient;
        QStringList delivered;
    } cases[] = {
        {"a@example.org; b@example.org", {QStringLiteral("a@example.org"), QStringLiteral("b@example.org")}},
        {"a@example.org;nobody; b@example.org;", {QStringLiteral("a@example.org"), QStringLiteral("b@example.org")}},
        {"  one@example.org  ", {QStringLiteral("one@example.org")}},
    };
    for (const auto& c : cases) {
        smtp.clearLog();
        EXPECT_EQ(mail({}, {}, QString::fromUtf8(c.recipient), QStringLiteral("Hi"), {}), QStringLiteral("sent: True")) << c.recipient;
        const QList<QJsonObject> m = mails();
        ASSERT_EQ(m.size(), 1) << c.recipient;
        EXPECT_EQ(recipients(m[0]), c.delivered) << c.recipient;
        EXPECT_EQ(m[0][QStringLiteral("from")].toString(), QStringLiteral("shop@example.org"));
        // Every delivered message went over TLS.
        EXPECT_TRUE(m[0][QStringLiteral("tls")].toBool());
    }
}

TEST_F(SendMailTest, FileNameLeftOutSendsPlainText)
{
    // With the file parameter left out, the message goes as plain UTF-8 text.
    EXPECT_EQ(call(QStringLiteral("MailWithoutFiles"), {Variant(smtp.port())}), QStringLiteral("sent: True"));
    ASSERT_EQ(mails().size(), 1);
    EXPECT_TRUE(mails()[0][QStringLiteral("data")].toString().contains(QStringLiteral("Content-Type: text/plain; charset=UTF-8")));
}

TEST_F(SendMailTest, PlainTextOrAttachments)
{
    // The files argument joins full paths in the project directory with CR LF.
    p.write("a.txt", "first file");
    p.write("b.csv", "x;y\n1;2\n");
    const QString a = p.dir + QStringLiteral("a.txt"), b = p.dir + QStringLiteral("b.csv");
    // No files gives plain text, and two files give a multipart message with two attachments. A
    // missing file is skipped, and the mail still goes with the file that exists.
    const struct {
        QString files;
        const char* type;
        int attachments;
    } cases[] = {
        {QString(), "Content-Type: text/plain; charset=UTF-8", 0},
        {a + QStringLiteral("\r\n") + b, "Content-Type: multipart/mixed", 2},
        {p.dir + QStringLiteral("missing.txt\r\n") + b, "Content-Type: multipart/mixed", 1},
    };
    for (const auto& c : cases) {
        smtp.clearLog();
        // The subject has padding spaces and non-ASCII text, and every case must still be sent.
        EXPECT_EQ(mail({}, {}, QStringLiteral("a@example.org"), QStringLiteral("  Счёт на оплату  "), c.files), QStringLiteral("sent: True"));
        const QList<QJsonObject> m = mails();
        ASSERT_EQ(m.size(), 1);
        // Turns each character back into one byte and decodes the bytes as UTF-8, so the logged
        // data can be compared as text.
        const QString data = QString::fromUtf8(m[0][QStringLiteral("data")].toString().toLatin1());
        EXPECT_TRUE(data.contains(QLatin1String(c.type))) << data.toStdString();
        EXPECT_EQ(data.count(QStringLiteral("Content-Disposition: attachment")), c.attachments);
        // The subject travels as a UTF-8 base64 encoded word.
        EXPECT_TRUE(data.contains(QStringLiteral("Subject: =?UTF-8?B?0KHRh9GR0YIg0L3QsCDQvtC/0LvQsNGC0YM=?=")));
        EXPECT_TRUE(data.contains(QStringLiteral("Hello\r\nSecond line")));
        EXPECT_FALSE(data.contains(p.dir)) << "only base names travel";
    }
}

// Credentials are sent only once the SMTP session is under TLS. The single AUTH event must have
// happened inside TLS.
TEST_F(SendMailTest, CredentialsOnlyInsideTls)
{
    EXPECT_EQ(mail(QStringLiteral("user"), QStringLiteral("secret"), QStringLiteral("a@example.org"), QStringLiteral("Hi"), {}),
              QStringLiteral("sent: True"));
    QList<QJsonObject> auths;
    for (const QJsonObject& e : smtp.mailEvents())
        if (e[QStringLiteral("kind")].toString() == u"auth") auths.append(e);
    ASSERT_EQ(auths.size(), 1);
    EXPECT_TRUE(auths[0][QStringLiteral("tls")].toBool());

    // a server without STARTTLS never sees them: the call ends with an error
    LoopbackServer plain(LoopbackServer::SmtpWithoutStartTls);
    ASSERT_TRUE(plain.running());
    const QString got = mail(QStringLiteral("user"), QStringLiteral("secret"), QStringLiteral("a@example.org"), QStringLiteral("Hi"), {},
                             plain.port());
    EXPECT_TRUE(got.startsWith(QStringLiteral("raised: "))) << got.toStdString();
    EXPECT_TRUE(plain.mailEvents().isEmpty());
    EXPECT_TRUE(p.boxes().isEmpty());
}

TEST_F(SendMailTest, RefusedConnectionEndsTheCall)
{
    // A refused connection raises, and Mail notes the message.
    const QString got = mail({}, {}, QStringLiteral("a@example.org"), QStringLiteral("Hi"), {}, LoopbackServer::closedPort());
    EXPECT_TRUE(got.startsWith(QStringLiteral("raised: "))) << got.toStdString();
}

// ---------------------------------------------------------------- ping

TEST_F(NetScriptTest, PingFollowsWhatThisProcessMayDo)
{
    // The expected result follows IcmpPing::available(), so this test holds whether or not this
    // process can ping.
    const bool may = net::IcmpPing::available();
    EXPECT_EQ(call(QStringLiteral("PingOnce"), {Variant(QStringLiteral("127.0.0.1")), Variant(false)}),
              may ? QStringLiteral("True") : QStringLiteral("False"));
    // an empty name is an error: False, or raised when asked
    EXPECT_EQ(call(QStringLiteral("PingOnce"), {Variant(QString()), Variant(false)}), QStringLiteral("False"));
    EXPECT_TRUE(call(QStringLiteral("PingOnce"), {Variant(QString()), Variant(true)}).startsWith(QStringLiteral("raised: ")));
}

TEST_F(NetScriptTest, PingExAveragesTheAnsweredEchoes)
{
    const bool may = net::IcmpPing::available();
    // Times of 0 or -1 returns True and leaves Avg alone. An empty host returns False. Two echoes
    // to loopback give an average only when pinging is available; otherwise the result is False
    // and Avg is unchanged.
    const struct {
        const char* host;
        int times;
        QString expected;
    } cases[] = {
        {"127.0.0.1", 0, QStringLiteral("True\nunchanged")},
        {"127.0.0.1", -1, QStringLiteral("True\nunchanged")},
        {"", 2, QStringLiteral("False\nunchanged")},
        {"127.0.0.1", 2, may ? QStringLiteral("True\naverage") : QStringLiteral("False\nunchanged")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(call(QStringLiteral("PingSeries"), {Variant(QString::fromLatin1(c.host)), Variant(c.times)}), c.expected)
            << c.host << " " << c.times;
}

// ---------------------------------------------------------------- SMS

class SmsTest : public NetScriptTest {
protected:
    SmsTest()
    {
        // Both gateway URLs point at this test's HTTP fixture. The namespace must appear in each
        // SOAPAction header and in the body's xmlns.
        p.write("settings.ini", QStringLiteral("[SMS]\nSoapGatewayUrl=%1\nSoapNamespace=http://sms.example.test/\nHttpGatewayUrl=%1\n")
                                    .arg(web.url())
                                    .toUtf8());
    }
    void started() override { ASSERT_TRUE(web.running()) << web.error().toStdString(); }
    // Texts of every box shown so far, in the order they appeared.
    QStringList boxTexts() const
    {
        QStringList out;
        for (const Box& b : p.boxes()) out << b.text;
        return out;
    }

    LoopbackServer web{LoopbackServer::Http};
};

TEST_F(SmsTest, SoapAnswers)
{
    const QString ok = QStringLiteral("Вы успешно авторизировались");
    // The fixture's answers depend on the login and text. With "almost", the auth answer carries a
    // trailing dot; Connected then reports False, yet SendSMS still goes out. Text "3" gets an
    // empty send answer.
    const struct {
        const char* login;
        const char* text;
        QString expected;
    } cases[] = {
        {"good", "1", QStringLiteral("auth: %1\nconnected: True\nsend: id1\nbalance: 12.50\nstatus: status of id<1>").arg(ok)},
        {"almost", "2", QStringLiteral("auth: %1.\nconnected: False\nsend: id1,id2\nbalance: 12.50\nstatus: status of id<1>").arg(ok)},
        {"good", "3", QStringLiteral("auth: %1\nconnected: True\nsend: \nbalance: 12.50\nstatus: status of id<1>").arg(ok)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(call(QStringLiteral("Soap"), {Variant(QString::fromUtf8(c.login)), Variant(QString::fromUtf8(c.text)), Variant(true)}),
                  c.expected)
            << c.login << " " << c.text;
    // Successful SOAP answers never show a box.
    EXPECT_TRUE(p.boxes().isEmpty());

    // the requests: document calls in the namespace, SOAPAction per operation
    QStringList actions;
    for (const QJsonObject& r : web.requests()) {
        EXPECT_EQ(r[QStringLiteral("path")].toString(), QStringLiteral("/api/soap.html"));
        actions << r[QStringLiteral("headers")].toObject()[QStringLiteral("SOAPAction")].toString();
    }
    ASSERT_GE(actions.size(), 4);
    EXPECT_EQ(actions.mid(0, 4), (QStringList{"\"http://sms.example.test/Auth\"", "\"http://sms.example.test/SendSMS\"",
                                              "\"http://sms.example.test/GetCreditBalance\"",
                                              "\"http://sms.example.test/GetMessageStatus\""}));
    // Request 1 is the first case's SendSMS. Its body element carries the namespace and an empty
    // wappush element in either form. In request 3, the status id's angle brackets are escaped as
    // entities.
    const QString sendBody = web.requests()[1][QStringLiteral("body")].toString();
    EXPECT_TRUE(sendBody.contains(QStringLiteral("<SendSMS xmlns=\"http://sms.example.test/\">"))) << sendBody.toStdString();
    EXPECT_TRUE(sendBody.contains(QStringLiteral("<wappush></wappush>")) || sendBody.contains(QStringLiteral("<wappush/>")));
    EXPECT_TRUE(web.requests()[3][QStringLiteral("body")].toString().contains(QStringLiteral("id&lt;1&gt;")));
}

TEST_F(SmsTest, SoapFailuresShowTheOperationsMessage)
{
    // A SOAP fault and an HTTP 500 during Auth each show one box naming the exception class and
    // message. Skipping Auth gives one ESmsNotAuthorized box per operation, and their answers are
    // empty.
    const struct {
        const char* login;
        bool doAuth;
        QStringList boxes;
    } cases[] = {
        {"fault", true, {QStringLiteral("Ошибка авторизации: \"ESoapFault. Server was unable to process request\".")}},
        {"http500", true, {QStringLiteral("Ошибка авторизации: \"ESoapTransportError. HTTP/1.1 500 Internal Server Error\".")}},
        {"", false,
         {QStringLiteral("Ошибка отправки SMS. \"ESmsNotAuthorized. Auth has not been called\"."),
          QStringLiteral("Ошибка получения баланса. \"ESmsNotAuthorized. Auth has not been called\"."),
          QStringLiteral("Ошибка получения статуса сообщения. \"ESmsNotAuthorized. Auth has not been called\".")}},
    };
    for (const auto& c : cases) {
        // Boxes accumulate across cases, so only those added by this call are compared.
        const qsizetype before = p.boxes().size();
        const QString notes = call(QStringLiteral("Soap"), {Variant(QString::fromUtf8(c.login)), Variant(QStringLiteral("1")), Variant(c.doAuth)});
        EXPECT_TRUE(notes.contains(QStringLiteral("connected: False"))) << notes.toStdString();
        EXPECT_EQ(boxTexts().mid(before, c.boxes.size()), c.boxes) << c.login;
        if (!c.doAuth) EXPECT_TRUE(notes.endsWith(QStringLiteral("send: \nbalance: \nstatus:"))) << notes.toStdString();
    }
}

TEST_F(SmsTest, SoapWithoutSettingsNamesTheKey)
{
    // An [SMS] section without keys leads to a box that names the empty SoapGatewayUrl setting.
    p.write("settings.ini", "[SMS]\n");
    call(QStringLiteral("Soap"), {Variant(QStringLiteral("good")), Variant(QStringLiteral("1")), Variant(true)});
    ASSERT_FALSE(p.boxes().isEmpty());
    EXPECT_EQ(p.boxes()[0].text, QStringLiteral("Ошибка авторизации: \"ESmsSettingsError. The setting [SMS] SoapGatewayUrl is empty\"."));
}

TEST_F(SmsTest, HttpGatewayPostsItsFieldsInOrder)
{
    // Fields go in a fixed order. A space becomes '+', the leading '+' of the number becomes %2B
    // so it is not read as a space, and the Cyrillic text becomes percent-escaped UTF-8.
    const QString fields = QStringLiteral("user=u&password=p+w&api_id=7&to=%2B100&text=%D0%9F%D1%80%D0%B8%D0%B2%D0%B5%D1%82");
    // An empty sender sends the same fields as leaving the sender out; "from" is added only for a
    // non-empty sender.
    const struct {
        const char* sender;
        bool withSender;
        QString sent;
    } cases[] = {
        {"", false, fields},
        {"", true, fields},
        {"Shop 1", true, fields + QStringLiteral("&from=Shop+1")},
    };
    // Each expected note is OK, a command word and the exact fields of that request, for send,
    // balance and status in order.
    for (const auto& c : cases)
        EXPECT_EQ(call(QStringLiteral("HttpSms"), {Variant(QString::fromUtf8(c.sender)), Variant(c.withSender)}),
                  QStringLiteral("OK sendmsg ") + c.sent + QStringLiteral("\nOK getbalance user=u&password=p&api_id=7\n"
                                                                          "OK querymsg user=u&password=p&api_id=7&apimsgid=m1"));
}

// Unlike the SOAP gateway, HTTP gateway failures raise into the script, where HttpSms catches
// them, and no box appears.
TEST_F(SmsTest, HttpGatewayFailuresReachTheScript)
{
    p.write("settings.ini", "[SMS]\n");
    // Without HttpGatewayUrl, the raised message names the empty setting.
    EXPECT_EQ(call(QStringLiteral("HttpSms"), {Variant(QString()), Variant(false)}),
              QStringLiteral("raised: The setting [SMS] HttpGatewayUrl is empty"));
    // The gateway URL points at a port where nothing accepts, so the send raises a connect
    // failure.
    p.write("settings.ini", QStringLiteral("[SMS]\nHttpGatewayUrl=http://127.0.0.1:%1\n").arg(LoopbackServer::closedPort()).toUtf8());
    EXPECT_TRUE(call(QStringLiteral("HttpSms"), {Variant(QString()), Variant(false)}).startsWith(QStringLiteral("raised: Failed to connect")));
    EXPECT_TRUE(p.boxes().isEmpty());
}

} // namespace
} // namespace kestro::test
