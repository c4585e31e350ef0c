/*
 * Checks outgoing mail: the output of MailMessage::build and quotedPrintable is searched for exact
 * header, encoding and line-length fragments, then sendMail delivers to a LoopbackServer running
 * as an SMTP server. The server logs each AUTH and each delivery as a JSON object, and the seen
 * helper splits that log into auths and mails. Each SMTP test owns a fresh server, and clearLog
 * between steps keeps one send's events out of the next count.
 */
#include "platform/net/MailMessage.h"
#include "platform/net/NetError.h"
#include "platform/net/SmtpSender.h"

#include "net/LoopbackServer.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

using kestro::test::LoopbackServer;
using namespace kestro::net;

namespace {

TEST(MailMessage, HeadersStayOneLineAndEncodeWhatIsNotAscii)
{
    MailMessage m;
    m.from = QStringLiteral("Отдел <sales@example.org>");
    // The second recipient carries a CR LF and then a header line. Neither it nor the one in the
    // subject may start a line of its own in the built mail.
    m.to = {QStringLiteral("a@example.org"), QStringLiteral("b@example.org\r\nBcc: evil@example.org")};
    m.subject = QStringLiteral("Счёт №5\r\nX-Injected: yes");
    m.body = QStringLiteral("Line one\nLine two é");
    const QByteArray mail = m.build();
    EXPECT_FALSE(mail.contains("\nX-Injected")) << mail.constData();
    EXPECT_FALSE(mail.contains("\nBcc:"));
    EXPECT_TRUE(mail.contains("Subject: =?UTF-8?B?"));
    // Only the display name becomes an encoded word. The address in angle brackets stays literal.
    EXPECT_TRUE(mail.contains("From: =?UTF-8?B?0J7RgtC00LXQuw==?= <sales@example.org>\r\n"));
    EXPECT_TRUE(mail.contains("Content-Type: text/plain; charset=UTF-8\r\n"));
    // The body goes out quoted-printable: its bare LF becomes CRLF, and é is written as its two
    // UTF-8 bytes in =XX form.
    EXPECT_TRUE(mail.contains("Line one\r\nLine two =C3=A9"));
    EXPECT_TRUE(mail.contains("\r\nDate: "));
    EXPECT_TRUE(mail.contains("\r\nMessage-ID: <"));
    EXPECT_TRUE(mail.contains("@example.org>\r\n"));
    // Splitting on LF leaves each CR on its line, so the 998 bound counts that CR as well.
    for (const QByteArray& line : mail.split('\n')) EXPECT_LE(line.size(), 998);
}

TEST(MailMessage, AttachmentsTravelByTheirBaseName)
{
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("report.txt"));
    const QString russian = dir.filePath(QStringLiteral("счёт 1.pdf"));
    for (const QString& path : {plain, russian}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(200, 'x'));
    }
    MailMessage m;
    m.from = QStringLiteral("a@example.org");
    m.to = {QStringLiteral("b@example.org")};
    m.attachments = {{plain, {}}, {russian, {}}};
    const QByteArray mail = m.build();
    EXPECT_TRUE(mail.contains("Content-Type: multipart/mixed; boundary="));
    EXPECT_TRUE(mail.contains("filename=\"report.txt\"\r\n"));
    // A non-ASCII name uses the RFC 2231 extended form, percent-encoded UTF-8, instead of a quoted
    // string.
    EXPECT_TRUE(mail.contains("filename*=UTF-8''%D1%81%D1%87%D1%91%D1%82%201.pdf\r\n"));
    EXPECT_FALSE(mail.contains(dir.path().toUtf8()));
    // 200 bytes make 268 base64 characters, so at least one full 76-character wrapped line
    // followed by CRLF must appear.
    EXPECT_TRUE(mail.contains(QByteArray(200, 'x').toBase64().left(76) + "\r\n"));

    m.attachments = {{dir.filePath(QStringLiteral("missing")), {}}};
    // A missing attachment file makes build throw LocalIoError rather than produce an empty part.
    EXPECT_THROW(m.build(), LocalIoError);
}

TEST(MailMessage, QuotedPrintableKeepsLinesShortAndTrailingBlanks)
{
    const QByteArray long100(100, 'a');
    const QByteArray qp = quotedPrintable(long100 + " \r\nx=y");
    for (const QByteArray& line : qp.split('\n')) EXPECT_LE(line.size(), 77);
    // The blank before CRLF is written as =20 so it is not lost as trailing whitespace, and a
    // literal = becomes =3D.
    EXPECT_TRUE(qp.contains("=20\r\nx=3Dy")) << qp.constData();
}

// What the mail server saw.
struct Seen {
    QList<QJsonObject> auths, mails;
};
Seen seen(const LoopbackServer& s)
{
    Seen out;
    for (const QJsonObject& e : s.mailEvents())
        (e[QStringLiteral("kind")].toString() == u"auth" ? out.auths : out.mails).append(e);
    return out;
}

TEST(SmtpSender, StartTlsAuthAndDelivery)
{
    LoopbackServer smtp(LoopbackServer::Smtp);
    ASSERT_TRUE(smtp.running()) << smtp.error().toStdString();
    SmtpOptions o;
    o.host = QStringLiteral("127.0.0.1");
    o.port = smtp.port();
    // Trusting the server's own CA file is what lets TLS verification pass. The last test leaves
    // it out.
    o.tls.caFile = smtp.caFile();
    // A lone dot line would end SMTP DATA early unless the sender doubles it. The check below
    // expects it to arrive intact.
    const QByteArray message = "Subject: hi\r\n\r\nbody\r\n.\r\nafter the dot\r\n";

    // without a user: STARTTLS because the server offers it, no AUTH
    sendMail(o, QStringLiteral("a@example.org"), {QStringLiteral("b@example.org"), QStringLiteral("c@example.org")}, message);
    Seen s = seen(smtp);
    ASSERT_EQ(s.mails.size(), 1);
    EXPECT_TRUE(s.auths.isEmpty());
    EXPECT_TRUE(s.mails[0][QStringLiteral("tls")].toBool());
    // Both recipients land in a single delivery event, not one per address.
    EXPECT_EQ(s.mails[0][QStringLiteral("to")].toArray().size(), 2);
    EXPECT_TRUE(s.mails[0][QStringLiteral("data")].toString().contains(QStringLiteral("body\r\n.\r\nafter the dot")));

    // with one: AUTH inside TLS
    smtp.clearLog();
    o.userName = QStringLiteral("user");
    o.password = QStringLiteral("secret");
    sendMail(o, QStringLiteral("a@example.org"), {QStringLiteral("b@example.org")}, message);
    s = seen(smtp);
    ASSERT_EQ(s.auths.size(), 1);
    EXPECT_TRUE(s.auths[0][QStringLiteral("tls")].toBool());
    EXPECT_EQ(s.mails.size(), 1);

    // a wrong password is an error, nothing delivered
    smtp.clearLog();
    o.password = QStringLiteral("wrong");
    EXPECT_THROW(sendMail(o, QStringLiteral("a@example.org"), {QStringLiteral("b@example.org")}, message), NetError);
    EXPECT_TRUE(seen(smtp).mails.isEmpty());
}

TEST(SmtpSender, CredentialsNeverTravelWithoutTls)
{
    LoopbackServer smtp(LoopbackServer::SmtpWithoutStartTls);
    ASSERT_TRUE(smtp.running()) << smtp.error().toStdString();
    SmtpOptions o;
    o.host = QStringLiteral("127.0.0.1");
    o.port = smtp.port();
    o.userName = QStringLiteral("user");
    o.password = QStringLiteral("secret");
    // The server offers no STARTTLS, so with credentials set the send fails before any AUTH, and
    // nothing is logged.
    EXPECT_THROW(sendMail(o, QStringLiteral("a@example.org"), {QStringLiteral("b@example.org")}, "Subject: x\r\n\r\nx\r\n"), NetError);
    const Seen s = seen(smtp);
    EXPECT_TRUE(s.auths.isEmpty());
    EXPECT_TRUE(s.mails.isEmpty());
    // without credentials the plain server is used as it is
    o.userName.clear();
    o.password.clear();
    sendMail(o, QStringLiteral("a@example.org"), {QStringLiteral("b@example.org")}, "Subject: x\r\n\r\nx\r\n");
    EXPECT_EQ(seen(smtp).mails.size(), 1);
}

TEST(SmtpSender, UnverifiedServerIsRefused)
{
    LoopbackServer smtp(LoopbackServer::Smtp);
    ASSERT_TRUE(smtp.running()) << smtp.error().toStdString();
    SmtpOptions o;
    o.host = QStringLiteral("127.0.0.1");
    o.port = smtp.port();
    // This is the same server as in the first SMTP test but without its CA file. The certificate
    // cannot be verified, so the send throws and nothing is delivered.
    EXPECT_THROW(sendMail(o, QStringLiteral("a@example.org"), {QStringLiteral("b@example.org")}, "Subject: x\r\n\r\nx\r\n"), NetError);
    EXPECT_TRUE(seen(smtp).mails.isEmpty());
}

} // namespace
