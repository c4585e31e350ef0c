// The SMTP client and message classes from a project script against the
// loopback mail server: what it received, TLS and login, and the part list.

#include "script/HostFixture.h"

#include "net/LoopbackServer.h"

#include <QJsonArray>
#include <QJsonObject>

namespace kestro::test {
namespace {

const char* kForms = R"(<?xml version="1.0" encoding="utf-8"?>
<main>
  <frmMain Caption="Test" Width="400" Height="300" ScriptEnabled="True"/>
</main>
)";

// Send's WithConnect lets a row send without connecting first. A successful Send is always
// followed by Disconnect, so the client ends closed.
const char* kScript = R"(
var Smtp: TIdSMTP; Msg: TIdMessage;

procedure Make(Port: Integer; User, CaFile: string; UseTls: TIdUseTLS);
var H: TIdSSLIOHandlerSocketOpenSSL;
begin
  Smtp := TIdSMTP.Create(frmMain);
  Smtp.Host := '127.0.0.1';
  Smtp.Port := Port;
  Smtp.Username := User;
  Smtp.Password := 'secret';
  Smtp.UseTLS := UseTls;
  H := TIdSSLIOHandlerSocketOpenSSL.Create(Smtp);
  H.SSLOptions.RootCertFile := CaFile;
  Smtp.IOHandler := H;
  Msg := TIdMessage.Create(nil);
  Msg.From.Text := 'Sender <from@example.test>';
  Msg.Recipients.EMailAddresses := 'Ann <ann@example.test>, bob@example.test';
  Msg.CCList.Add.Address := 'carol@example.test';
  Msg.BCCList.Add.Address := 'hidden@example.test';
  Msg.Subject := 'Report';
  Msg.Body.Text := 'First line' + #13#10 + 'Second line';
end;

procedure Attach(Path: string);
begin
  TIdAttachmentFile.Create(Msg.MessageParts, Path);
end;

procedure Send(WithConnect: Boolean);
begin
  try
    if WithConnect then Smtp.Connect;
    Smtp.Send(Msg);
    Smtp.Disconnect;
    Note('sent');
  except on E: Exception do Note('raised: ' + E.Message); end;
end;

procedure SendTwice(CharSet: string);
begin
  Msg.CharSet := CharSet;
  Msg.Subject := 'Отчёт';
  Msg.Body.Text := 'Привет';
  Smtp.Connect;
  Smtp.Send(Msg);
  Msg.Subject := 'Second';
  Smtp.Send(Msg);
  Smtp.Disconnect;
  Note(BoolToStr(Smtp.Connected, True));
end;

procedure Parts(A, B, Target: string);
var First, Second: TIdAttachmentFile; P: TIdMessagePart;
begin
  First := TIdAttachmentFile.Create(Msg.MessageParts, A);
  Second := TIdAttachmentFile.Create(Msg.MessageParts, B);
  P := Msg.MessageParts.Items[0];
  Note(BoolToStr(P = Msg.MessageParts.Items[0], True) + ' ' + IntToStr(Msg.MessageParts.Count));
  Msg.MessageParts.Items[0] := Second;
  Note(BoolToStr(P = Msg.MessageParts.Items[0], True) + ' ' + TIdAttachment(Msg.MessageParts.Items[0]).FileName);
  TIdAttachment(Msg.MessageParts.Items[0]).SaveToFile(Target);
  Second.Free;
  Note(IntToStr(Msg.MessageParts.Count) + ' ' + First.FileName);
  Msg.UID := 'u1';
  Msg.Clear;
  Note(IntToStr(Msg.MessageParts.Count) + ' [' + Msg.UID + '] [' + Msg.Subject + ']');
end;

begin
end.
)";

class NetSmtpMessage : public ScriptApiTest {
protected:
    NetSmtpMessage() : ScriptApiTest(kForms, kScript)
    {
        p.write("a.txt", "contents of a");
        p.write("b.bin", "bytes of b");
    }
    // Unlike the POP3 helper, this passes the CA file whenever the server has one, so rows differ
    // only in user and UseTLS.
    void make(const LoopbackServer& s, const char* user, int useTls)
    {
        ASSERT_TRUE(s.running()) << s.error().toStdString();
        const QString ca = QFile::exists(s.caFile()) ? s.caFile() : QString();
        run(QStringLiteral("Make"), {Variant(s.port()), Variant(QString::fromUtf8(user)), Variant(ca), Variant(useTls)});
    }
    // Keeps events in recorded order, so index 0 of the 'mail' list is the first message
    // delivered.
    static QList<QJsonObject> of(const LoopbackServer& s, const char* kind)
    {
        QList<QJsonObject> out;
        for (const QJsonObject& e : s.mailEvents())
            if (e.value(QStringLiteral("kind")).toString() == QString::fromUtf8(kind)) out << e;
        return out;
    }
};

// Integers for Make's TIdUseTLS argument, in that enumeration's order.
enum { utNoTLSSupport, utUseImplicitTLS, utUseRequireTLS, utUseExplicitTLS };

TEST_F(NetSmtpMessage, SendsToEveryRecipientOverTlsWithTheLogin)
{
    LoopbackServer smtp(LoopbackServer::Smtp);
    make(smtp, "user", utUseExplicitTLS);
    run(QStringLiteral("Attach"), {Variant(p.dir + QStringLiteral("a.txt"))});
    EXPECT_EQ(call(QStringLiteral("Send"), {Variant(true)}), QStringLiteral("sent"));

    const QList<QJsonObject> auth = of(smtp, "auth");
    ASSERT_FALSE(auth.isEmpty());
    // Every login must have happened inside TLS.
    for (const QJsonObject& a : auth) EXPECT_TRUE(a.value(QStringLiteral("tls")).toBool());
    const QList<QJsonObject> mail = of(smtp, "mail");
    ASSERT_EQ(mail.size(), 1);
    QStringList to;
    for (const QJsonValue& v : mail[0].value(QStringLiteral("to")).toArray()) to << v.toString();
    // The envelope carries the To, Cc and Bcc addresses alike, in that order, with display names
    // dropped.
    EXPECT_EQ(to, QStringList({"ann@example.test", "bob@example.test", "carol@example.test", "hidden@example.test"}));
    const QString data = mail[0].value(QStringLiteral("data")).toString();
    // Headers, the CRLF-joined body, the attachment's name and its encoded contents must all
    // appear in the raw data. The attachment is what makes the message multipart/mixed.
    for (const char* expected : {"From: Sender <from@example.test>", "To: Ann <ann@example.test>, bob@example.test",
                                 "Cc: carol@example.test", "Subject: Report", "multipart/mixed", "First line\r\nSecond line",
                                 "filename=\"a.txt\"", "Y29udGVudHMgb2YgYQ=="})
        EXPECT_TRUE(data.contains(QString::fromUtf8(expected))) << expected << "\n" << data.toStdString();
    // The Bcc address goes only into the envelope, never into the headers or body.
    EXPECT_FALSE(data.contains(QStringLiteral("hidden@example.test")));
}

TEST_F(NetSmtpMessage, TlsAndConnectionFailuresRaise)
{
    LoopbackServer plain(LoopbackServer::SmtpWithoutStartTls);
    // All rows share one server that offers no STARTTLS, and its event log keeps growing, so each
    // row compares against a login count taken just before its Send. An empty user means no login
    // is tried.
    const struct {
        const char* user;
        int useTls;
        bool connect;
        const char* expected; // the start of the note
    } cases[] = {
        {"user", utUseExplicitTLS, true, "raised: "},   // credentials never in clear
        {"", utUseRequireTLS, true, "raised: "},
        {"", utUseExplicitTLS, false, "raised: Not connected"},
        {"", utUseExplicitTLS, true, "sent"},           // none offered, none needed
        {"user", utNoTLSSupport, true, "sent"},         // the script's explicit choice
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.user) + " " + std::to_string(c.useTls));
        make(plain, c.user, c.useTls);
        // The baseline for this row, since logins from earlier rows stay in the log.
        const qsizetype logins = of(plain, "auth").size();
        const QString got = call(QStringLiteral("Send"), {Variant(c.connect)});
        EXPECT_TRUE(got.startsWith(QString::fromUtf8(c.expected))) << got.toStdString();
        if (got.startsWith(QStringLiteral("raised"))) {
            // 'raised: ' alone is 8 characters, so this demands a non-empty exception message.
            EXPECT_GT(got.size(), 8);
            EXPECT_EQ(of(plain, "auth").size(), logins); // no login was tried
        }
    }
    // only the explicit clear-text choice logged in
    EXPECT_FALSE(of(plain, "auth").isEmpty());
    for (const QJsonObject& a : of(plain, "auth")) EXPECT_FALSE(a.value(QStringLiteral("tls")).toBool());
    // Only the last two rows deliver: the one with no user, needing no TLS, and the explicit
    // clear-text one.
    EXPECT_EQ(of(plain, "mail").size(), 2);
}

TEST_F(NetSmtpMessage, SendsOverOneConnectionInTheMessagesCharset)
{
    LoopbackServer smtp(LoopbackServer::Smtp);
    make(smtp, "user", utUseExplicitTLS);
    // the server's own start-up probe counts as one
    const qsizetype before = smtp.mailConnections().size();
    EXPECT_EQ(call(QStringLiteral("SendTwice"), {Variant(QStringLiteral("windows-1251"))}), QStringLiteral("False"));
    // Both messages and the single login travel over one new connection.
    EXPECT_EQ(smtp.mailConnections().size(), before + 1);
    EXPECT_EQ(of(smtp, "auth").size(), 1);
    const QList<QJsonObject> mail = of(smtp, "mail");
    ASSERT_EQ(mail.size(), 2);
    const QString first = mail[0].value(QStringLiteral("data")).toString();
    // "Привет" in windows-1251, quoted-printable; the subject's words too
    EXPECT_TRUE(first.contains(QStringLiteral("charset=windows-1251"))) << first.toStdString();
    EXPECT_TRUE(first.contains(QStringLiteral("=CF=F0=E8=E2=E5=F2"))) << first.toStdString();
    // The subject goes out as a base64 encoded word in the message's charset.
    EXPECT_TRUE(first.contains(QStringLiteral("Subject: =?windows-1251?B?")));
    // The second Send reuses the same Msg with only the subject changed.
    EXPECT_TRUE(mail[1].value(QStringLiteral("data")).toString().contains(QStringLiteral("Subject: Second")));
}

TEST_F(NetSmtpMessage, PartListReadsTheSameObjectAndAWriteCopies)
{
    LoopbackServer smtp(LoopbackServer::Smtp);
    make(smtp, "", utUseExplicitTLS);
    const QString target = p.dir + QStringLiteral("saved.bin");
    // Reading Items[0] twice gives the same object, with two parts. Assigning Second to Items[0]
    // keeps that object but copies Second's file name into it. Freeing Second leaves one part,
    // First, which now carries b.bin. Clear then empties the parts, UID and subject.
    EXPECT_EQ(call(QStringLiteral("Parts"), {Variant(p.dir + QStringLiteral("a.txt")), Variant(p.dir + QStringLiteral("b.bin")), Variant(target)}),
              QStringLiteral("True 2\nTrue b.bin\n1 b.bin\n0 [] []"));
    QFile saved(target);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    // The part saved after the write holds b.bin's bytes, so the contents were copied too, not
    // only the name.
    EXPECT_EQ(saved.readAll(), QByteArray("bytes of b"));
}

} // namespace
} // namespace kestro::test
