// The POP3 client from a project script against the loopback POP3 server:
// received messages into TIdMessage (bodies, parts, decoded bytes, names),
// deletion at QUIT on one connection, and TLS before any login.

#include "script/HostFixture.h"

#include "net/LoopbackServer.h"

#include <QDir>
#include <QJsonObject>

namespace kestro::test {
namespace {

// Drives a script's TIdPOP3 client against a loopback POP3 server seeded with six messages,
// checking both the notes the script returns and the command log the server keeps. Each test
// starts its own server, writes the maildrop with fill, builds the client with make, and only then
// calls script procedures. All of them share the one global Pop, so they run on the connection
// Open made. Open must succeed first, because Show, Header, DeleteFirst and DeleteThenLose expect
// a connected client. The log, read through commands, tags every command with its connection
// number, which is how reuse and TLS are judged.
const char* kForms = R"(<?xml version="1.0" encoding="utf-8"?>
<main>
  <frmMain Caption="Test" Width="400" Height="300" ScriptEnabled="True"/>
</main>
)";

// Each procedure reports through Note, and where it catches, it turns an exception into a 'raised'
// note so the test compares one string. Header and DeleteFirst catch nothing, so a failure there
// surfaces as a script error instead.
const char* kScript = R"(
var Pop: TIdPOP3;

procedure Make(Port: Integer; User, CaFile: string; UseTls: TIdUseTLS; Verify: Integer);
var H: TIdSSLIOHandlerSocketOpenSSL;
begin
  Pop := TIdPOP3.Create(frmMain);
  Pop.Host := '127.0.0.1';
  Pop.Port := Port;
  Pop.Username := User;
  Pop.Password := 'secret';
  Pop.UseTLS := UseTls;
  H := TIdSSLIOHandlerSocketOpenSSL.Create(Pop);
  H.SSLOptions.RootCertFile := CaFile;
  H.SSLOptions.VerifyMode := Verify;
  Pop.IOHandler := H;
end;

procedure Open;
begin
  try
    Pop.Connect;
    Note(BoolToStr(Pop.Connected, True) + ' ' + IntToStr(Pop.CheckMessages));
  except on E: Exception do Note('raised: ' + E.Message); end;
end;

procedure Show(N: Integer; Folder: string);
var Msg: TIdMessage; I: Integer; P: TIdMessagePart;
begin
  Msg := TIdMessage.Create(nil);
  try
    Pop.Retrieve(N, Msg);
    Note(Msg.Subject + '|' + Msg.From.Text + '|' + Msg.UID + '|' + IntToStr(Msg.MessageParts.Count));
    if Msg.Body.Count > 0 then Note('body: ' + Msg.Body.Text);
    for I := 0 to Msg.MessageParts.Count - 1 do
    begin
      P := Msg.MessageParts.Items[I];
      if P is TIdText then
        Note('text ' + P.ContentType + ': ' + TIdText(P).Body.Text)
      else
      begin
        Note('file ' + TIdAttachment(P).FileName);
        TIdAttachment(P).SaveToFile(Folder + IntToStr(N) + '-' + IntToStr(I) + '.bin');
      end;
    end;
  except on E: Exception do Note('raised: ' + E.Message); end;
  Msg.Free;
end;

procedure Header(N: Integer);
var Msg: TIdMessage;
begin
  Msg := TIdMessage.Create(nil);
  Pop.RetrieveHeader(N, Msg);
  Note(Msg.Subject + '|' + IntToStr(Msg.Body.Count) + '|' + IntToStr(Msg.MessageParts.Count) + '|' + IntToStr(Pop.RetrieveMsgSize(N)));
  Msg.Free;
end;

procedure DeleteFirst;
begin
  Note(BoolToStr(Pop.Delete(1), True));
  Pop.Disconnect;
  Note(BoolToStr(Pop.Connected, True));
end;

procedure DeleteThenLose;
begin
  Pop.Delete(1);
  Fail(9);
  try
    Note(IntToStr(Pop.CheckMessages));
  except on E: Exception do Note('raised: ' + E.Message); end;
end;

procedure Fail(N: Integer);
var Msg: TIdMessage;
begin
  Msg := TIdMessage.Create(nil);
  try
    Pop.Retrieve(N, Msg);
    Note('retrieved');
  except on E: Exception do Note('raised'); end;
  Msg.Free;
end;

begin
end.
)";

// The maildrop, served in name order.
const struct {
    // The two-digit prefixes make name order match message numbers 1 to 6, and the expected UIDs
    // below are these names without the .eml ending.
    const char* file;
    const char* text;
} kMessages[] = {
    {"01-plain.eml", "From: Ann <ann@example.test>\nTo: bob@example.test\nSubject: Plain\n\nFirst line\nSecond line\n"},
    {"02-alternative.eml", "From: ann@example.test\nSubject: =?UTF-8?B?0JDQu9GM0YLQtdGA0L3QsNGC0LjQstCw?=\n"
                           "Content-Type: multipart/alternative; boundary=alt\n\n"
                           "--alt\nContent-Type: text/plain; charset=koi8-r\nContent-Transfer-Encoding: base64\n\n8NLJ18XU\n"
                           "--alt\nContent-Type: text/html\n\n<b>hi</b>\n--alt--\n"},
    {"03-attachment.eml", "From: ann@example.test\nSubject: Files\nContent-Type: multipart/mixed; boundary=m\n\n"
                          "--m\nContent-Type: text/plain\n\nSee attached\n"
                          "--m\nContent-Type: application/octet-stream\nContent-Transfer-Encoding: base64\n"
                          "Content-Disposition: attachment; filename*=UTF-8''%D0%BE%D1%82%D1%87%D1%91%D1%82.bin\n\nAAH/"
                          "\n--m\nContent-Type: application/octet-stream\nContent-Disposition: attachment; filename=\"../../x\"\n\nescape\n"
                          "--m--\n"},
    {"04-nested.eml", "From: ann@example.test\nSubject: Nested\nContent-Type: multipart/mixed; boundary=o\n\n"
                      "--o\nContent-Type: multipart/alternative; boundary=i\n\n"
                      "--i\nContent-Type: text/plain\nContent-Transfer-Encoding: quoted-printable\n\ncaf=C3=A9 =\nau lait\n"
                      "--i\nContent-Type: text/html\n\n<p>x</p>\n--i--\n"
                      "--o\nContent-Type: image/png\n\npng\n--o--\n"},
    {"05-truncated.eml", "From: ann@example.test\nSubject: Cut\nContent-Type: multipart/mixed; boundary=t\n\n"
                         "--t\nContent-Type: text/plain\n\nbefore the cut\n--t\nContent-Type: application/pdf\n"
                         "Content-Transfer-Encoding: base64\n\nJVBE"},
    {"06-dotted.eml", "From: ann@example.test\nSubject: Dots\n\n.leading dot\n..two\n.\nend\n"},
};

// These go as plain integers into Make's TIdUseTLS parameter, so their order has to follow that
// enumeration's order.
enum { utNoTLSSupport, utUseImplicitTLS, utUseRequireTLS, utUseExplicitTLS };

class NetPop3 : public ScriptApiTest {
protected:
    NetPop3() : ScriptApiTest(kForms, kScript) {}

    // Writes every message into the server's data folder before the client connects. An ASSERT
    // here only returns from fill, so a failed open leaves the test running with a partial
    // maildrop and later expectations fail instead.
    void fill(const LoopbackServer& s)
    {
        ASSERT_TRUE(s.running()) << s.error().toStdString();
        QDir().mkpath(s.dataFolder());
        for (const auto& m : kMessages) {
            QFile f(s.dataFolder() + u'/' + QString::fromLatin1(m.file));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(m.text);
        }
    }
    // The defaults are the usual case: explicit TLS, the server's CA trusted and verification on.
    void make(const LoopbackServer& s, const char* user, int useTls = utUseExplicitTLS, bool trust = true, int verify = 1)
    {
        // The CA path is passed only when trust is set and the server actually has one. Otherwise
        // RootCertFile is empty, so with verify 1 there is no root to accept the server's
        // certificate.
        run(QStringLiteral("Make"), {Variant(s.port()), Variant(QString::fromUtf8(user)), Variant(trust && QFile::exists(s.caFile()) ? s.caFile() : QString()),
                                     Variant(useTls), Variant(verify)});
    }
    // Flattens the server log to 'connection command' strings, for example '1 DELE 1' for DELE 1
    // on the first connection, the form that indexOf and contains match below.
    static QStringList commands(const LoopbackServer& s)
    {
        QStringList out;
        for (const QJsonObject& e : s.pop3Commands())
            out << QStringLiteral("%1 %2").arg(e.value(QStringLiteral("conn")).toInt()).arg(e.value(QStringLiteral("command")).toString());
        return out;
    }
};

TEST_F(NetPop3, RetrievedMessagesFillTheMessageObject)
{
    LoopbackServer pop(LoopbackServer::Pop3);
    fill(pop);
    make(pop, "user");
    // 'True 6' means Connected is true and STAT counted all six files that fill wrote.
    ASSERT_EQ(call(QStringLiteral("Open")), QStringLiteral("True 6"));
    // The script appends 'N-I.bin' straight onto this prefix, so message 3's part 1 is saved as
    // folder + '3-1.bin'.
    const QString folder = p.dir;
    // Each expected note starts with subject|from|UID|part count, followed by one line for the
    // body or for each part. Message 4's nested alternative is flattened into three parts. Its
    // unnamed image and message 5's part, cut off before any closing boundary, both come back as
    // attachment-1. Message 3's '../../x' must report only 'x', and message 6's dot-led lines,
    // lone '.' included, must arrive unchanged.
    const struct {
        int number;
        const char* expected;
    } cases[] = {
        {1, "Plain|Ann <ann@example.test>|01-plain|0\nbody: First line\nSecond line"},
        {2, "Альтернатива|ann@example.test|02-alternative|2\ntext text/plain: Привет\n\ntext text/html: <b>hi</b>"},
        {3, "Files|ann@example.test|03-attachment|3\ntext text/plain: See attached\n\nfile отчёт.bin\nfile x"},
        {4, "Nested|ann@example.test|04-nested|3\ntext text/plain: café au lait\n\ntext text/html: <p>x</p>\n\nfile attachment-1"},
        {5, "Cut|ann@example.test|05-truncated|2\ntext text/plain: before the cut\n\nfile attachment-1"},
        {6, "Dots|ann@example.test|06-dotted|0\nbody: .leading dot\n..two\n.\nend"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(call(QStringLiteral("Show"), {Variant(c.number), Variant(folder)}), QString::fromUtf8(c.expected));
    }
    // the decoded bytes, saved where the script said
    const struct {
        const char* file;
        QByteArray bytes;
    } saved[] = {{"3-1.bin", QByteArray("\x00\x01\xFF", 3)}, {"3-2.bin", "escape"}, {"5-1.bin", "%PD"}};
    // Only the parts Show saved are read back. The number after the dash is the MessageParts
    // index, so 3-2.bin is the '../../x' part, kept inside the folder because the path is built
    // from the index, not the name.
    for (const auto& s : saved) {
        QFile f(folder + QString::fromLatin1(s.file));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << s.file;
        EXPECT_EQ(f.readAll(), s.bytes);
    }
    // RetrieveMsgSize is the size on the wire, where each '\n' travels as CRLF, so the expected
    // value is the byte length plus one per line: a 4-byte 'a\nb\n' would count as 6.
    // RetrieveHeader leaves Body and MessageParts empty, hence the two zeros.
    EXPECT_EQ(call(QStringLiteral("Header"), {Variant(3)}), QStringLiteral("Files|0|0|") + QString::number(QByteArray(kMessages[2].text).count('\n') + QByteArray(kMessages[2].text).size()));
    // one connection for all of it
    QSet<int> connections;
    // Every logged command must carry the same connection number, so Retrieve and RetrieveHeader
    // reused the session instead of reconnecting.
    for (const QJsonObject& e : pop.pop3Commands()) connections << e.value(QStringLiteral("conn")).toInt();
    EXPECT_EQ(connections.size(), 1) << commands(pop).join(u'\n').toStdString();
    // no such message, number 0: script errors, and the client goes on
    EXPECT_EQ(call(QStringLiteral("Fail"), {Variant(9)}), QStringLiteral("raised"));
    EXPECT_EQ(call(QStringLiteral("Fail"), {Variant(0)}), QStringLiteral("raised"));
    // A successful retrieve after two refusals shows the session survived them.
    EXPECT_EQ(call(QStringLiteral("Fail"), {Variant(1)}), QStringLiteral("retrieved"));
}

TEST_F(NetPop3, DeleteTakesEffectAtQuitOfTheSameConnection)
{
    LoopbackServer pop(LoopbackServer::Pop3);
    fill(pop);
    make(pop, "user");
    ASSERT_EQ(call(QStringLiteral("Open")), QStringLiteral("True 6"));
    // Delete answers True at once, but the file is removed only after Disconnect sends QUIT. The
    // second note is Connected after Disconnect.
    EXPECT_EQ(call(QStringLiteral("DeleteFirst")), QStringLiteral("True\nFalse"));
    const QStringList log = commands(pop);
    // DELE must be logged on connection 1 with QUIT after it on that same connection, because a
    // POP3 deletion is committed only by the session that marked it.
    const qsizetype dele = log.indexOf(QStringLiteral("1 DELE 1"));
    ASSERT_GE(dele, 0) << log.join(u'\n').toStdString();
    EXPECT_TRUE(log.mid(dele).contains(QStringLiteral("1 QUIT"))) << log.join(u'\n').toStdString();
    // Only the marked file is gone; the neighbouring file shows QUIT did not empty the whole
    // maildrop.
    EXPECT_FALSE(QFile::exists(pop.dataFolder() + QStringLiteral("/01-plain.eml")));
    EXPECT_TRUE(QFile::exists(pop.dataFolder() + QStringLiteral("/02-alternative.eml")));
    // the password never in the log
    for (const QString& line : log) EXPECT_FALSE(line.contains(QStringLiteral("secret")));
}

TEST_F(NetPop3, ASessionRenewedAfterADeleteIsAnError)
{
    LoopbackServer pop(LoopbackServer::Pop3);
    fill(pop);
    make(pop, "user");
    ASSERT_EQ(call(QStringLiteral("Open")), QStringLiteral("True 6"));
    // a refused command ends the library's connection; the next one is new
    const QString got = call(QStringLiteral("DeleteThenLose"));
    // DeleteThenLose marks message 1, then Fail(9) provokes a refused RETR. The next CheckMessages
    // finds a new session in which the pending deletion was lost, so the client raises instead of
    // answering. The first 'raised' comes from Fail, the second from the renewed-session error.
    EXPECT_TRUE(got.startsWith(QStringLiteral("raised\nraised: The connection to the mail server was renewed"))) << got.toStdString();
    // A STAT on connection 2 shows the client really reconnected before raising.
    EXPECT_TRUE(commands(pop).contains(QStringLiteral("2 STAT"))) << commands(pop).join(u'\n').toStdString();
}

TEST_F(NetPop3, TlsBeforeAnyLogin)
{
    LoopbackServer withTls(LoopbackServer::Pop3);
    LoopbackServer plain(LoopbackServer::Pop3WithoutStls);
    fill(withTls);
    fill(plain);
    // The rows cover a server offering STLS and one that does not. ok says whether Open should log
    // in; trust false hands the client no CA, and verify 0 turns certificate checking off.
    const struct {
        const LoopbackServer* server;
        const char* user;
        int useTls;
        bool trust;
        int verify;
        bool ok;
    } cases[] = {
        {&withTls, "user", utUseExplicitTLS, true, 1, true},
        {&withTls, "user", utUseExplicitTLS, false, 1, false}, // untrusted certificate
        {&withTls, "user", utUseExplicitTLS, false, 0, true},  // the script's explicit opt-out
        {&plain, "user", utUseExplicitTLS, true, 1, false},    // credentials never in clear
        {&plain, "user", utUseRequireTLS, true, 1, false},
        {&plain, "user", utNoTLSSupport, true, 1, true},       // the script's explicit choice
    };
    for (const auto& c : cases) {
        // The trace label is the row's index, taken from its address within cases.
        SCOPED_TRACE(std::to_string(&c - cases));
        // Each server serves several rows, so its log is cleared and every row is judged by its
        // own commands only.
        c.server->clearLog();
        make(*c.server, c.user, c.useTls, c.trust, c.verify);
        const QString got = call(QStringLiteral("Open"));
        if (c.ok) {
            EXPECT_EQ(got, QStringLiteral("True 6"));
        } else {
            // A refused row must fail before credentials leave the client, so no PASS may appear
            // in this row's log.
            EXPECT_TRUE(got.startsWith(QStringLiteral("raised: "))) << got.toStdString();
            for (const QJsonObject& e : c.server->pop3Commands())
                EXPECT_NE(e.value(QStringLiteral("command")).toString(), QStringLiteral("PASS"));
        }
        // Wherever a PASS was sent, it must have gone over TLS, except on the utNoTLSSupport row,
        // where clear text is the script's own choice.
        for (const QJsonObject& e : c.server->pop3Commands())
            if (e.value(QStringLiteral("command")).toString() == QStringLiteral("PASS"))
                EXPECT_EQ(e.value(QStringLiteral("tls")).toBool(), c.useTls != utNoTLSSupport);
    }
}

} // namespace
} // namespace kestro::test
