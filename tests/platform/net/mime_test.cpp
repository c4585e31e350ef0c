// Received mail read back: encodings, charsets, names, the part tree
// flattened, and hostile or cut-off messages.

#include "platform/net/MailMessage.h"
#include "platform/net/MimeParser.h"
#include "platform/net/NetError.h"

#include <gtest/gtest.h>

using namespace kestro::net;

namespace {

// Lets fixtures be written with plain LF. Every LF becomes CRLF, so text that already holds CRLF
// would gain a second CR.
QByteArray crlf(const char* text) { return QByteArray(text).replace("\n", "\r\n"); }

TEST(MimeParser, HeaderWordsDecode)
{
    const struct {
        const char* raw;
        const char* expected;
    } cases[] = {
        {"plain text", "plain text"},
        {"=?UTF-8?B?0J/RgNC40LLQtdGC?=", "Привет"},
        {"=?koi8-r?Q?=F0=D2=C9=D7=C5=D4?= world", "Привет world"},
        {"=?windows-1251?B?z/Do4uXy?=", "Привет"},
        {"=?iso-8859-1?q?caf=E9_cr=E8me?=", "café crème"},
        // blanks between two words vanish; a character split between them survives
        {"=?UTF-8?B?0J/R?= =?UTF-8?B?gNC4?=", "При"},
        {"a =?UTF-8?Q?=C3=A9?= b", "a é b"},
        {"=?UTF-8*ru?B?0J/RgNC40LLQtdGC?=", "Привет"},
        {"=?UTF-8?X?nonsense?=", "=?UTF-8?X?nonsense?="},
        {"=?broken", "=?broken"},
    };
    // The cases cover the B and Q encodings in several charsets. Blanks between adjacent encoded
    // words are dropped, and their bytes are joined before charset decoding, so a UTF-8 character
    // split across two words survives. A language suffix after "*" is ignored. An unknown encoding
    // letter or an unterminated word comes back unchanged.
    for (const auto& c : cases) EXPECT_EQ(decodeHeaderValue(c.raw), QString::fromUtf8(c.expected)) << c.raw;
}

TEST(MimeParser, QuotedPrintableDecodes)
{
    // Both "=\r\n" and a bare "=\n" are soft breaks and vanish. The blank before the second one is
    // kept.
    EXPECT_EQ(decodeQuotedPrintable("a=3Db=\r\nc=C3=A9 =\nend"), QByteArray("a=bcé end"));
    // a stray "=" is kept, never read past the end
    EXPECT_EQ(decodeQuotedPrintable("100%=ZZ and ="), QByteArray("100%=ZZ and ="));
    // Only one hex digit remains before the end, so the pair must not be read past the buffer.
    EXPECT_EQ(decodeQuotedPrintable("=4"), QByteArray("=4"));
}

TEST(MimeParser, SingleTextMessage)
{
    const ParsedMail m = parseMail(crlf("From: =?UTF-8?B?0JDQvdC90LA=?= <ann@example.test>\n"
                                        "To: bob@example.test, \"Doe, Carol\" <carol@example.test>\n"
                                        "Subject: =?windows-1251?B?z/Do4uXy?=\n"
                                        "Date: Tue, 01 Dec 2026 10:20:30 +0100\n"
                                        "Content-Type: text/plain; charset=windows-1251\n"
                                        "Content-Transfer-Encoding: quoted-printable\n"
                                        "\n"
                                        "=CF=F0=E8=E2=E5=F2, =\n"
                                        "world\n"));
    EXPECT_EQ(m.from, QStringLiteral("Анна <ann@example.test>"));
    // The comma inside the quoted display name does not split the address list.
    EXPECT_EQ(m.to, QStringList({"bob@example.test", "\"Doe, Carol\" <carol@example.test>"}));
    EXPECT_EQ(m.subject, QStringLiteral("Привет"));
    // 10:20:30 at +0100 is 09:20:30 UTC, so the offset has to be applied.
    EXPECT_EQ(m.date.toUTC(), QDateTime(QDate(2026, 12, 1), QTime(9, 20, 30), Qt::UTC));
    ASSERT_EQ(m.leaves.size(), 1);
    EXPECT_FALSE(m.leaves[0].attachment);
    // The soft break joins the two lines. The text is decoded with the declared charset, and the
    // body's final CRLF stays.
    EXPECT_EQ(m.leaves[0].text(), QStringLiteral("Привет, world\r\n"));
}

TEST(MimeParser, NestedPartsFlattenInOrderWithNamesAndBytes)
{
    // The length is passed explicitly because the data holds a NUL byte, which would end a plain C
    // string.
    const QByteArray binary("\x00\x01\xFF\xFE binary", 11);
    // The outer mixed part has a preamble and an epilogue and holds a nested alternative part. The
    // base64 attachment has its name split into RFC 2231 continuations, and a text part is marked
    // as an attachment with a path-climbing name.
    const QByteArray raw = crlf("Content-Type: multipart/mixed; boundary=\"outer\"\n"
                                "\n"
                                "preamble\n"
                                "--outer\n"
                                "Content-Type: multipart/alternative; boundary=inner\n"
                                "\n"
                                "--inner\n"
                                "Content-Type: text/plain; charset=utf-8\n"
                                "\n"
                                "plain text\n"
                                "--inner\n"
                                "Content-Type: text/html\n"
                                "\n"
                                "<p>html</p>\n"
                                "--inner--\n"
                                "--outer\n"
                                "Content-Type: application/octet-stream\n"
                                "Content-Transfer-Encoding: base64\n"
                                "Content-Disposition: attachment;\n"
                                " filename*0*=UTF-8''%D0%BE%D1%82;\n"
                                " filename*1*=%D1%87%D1%91%D1%82.bin\n"
                                "\n") +
                          binary.toBase64() +
                          crlf("\n--outer\n"
                               "Content-Type: text/plain; name=\"notes.txt\"\n"
                               "Content-Disposition: attachment; filename=\"../../x\"\n"
                               "\n"
                               "kept as text\n"
                               "--outer--\n"
                               "epilogue\n");
    const ParsedMail m = parseMail(raw);
    EXPECT_EQ(m.contentType, QByteArray("multipart/mixed"));
    // Only leaves are listed, in document order: the inner alternative's two parts come first,
    // then the two outer parts. The preamble, the epilogue and the multipart containers themselves
    // yield no leaf.
    ASSERT_EQ(m.leaves.size(), 4);
    EXPECT_EQ(m.leaves[0].contentType, QByteArray("text/plain"));
    // In a multipart body the CRLF before a boundary belongs to the delimiter, so no line end
    // remains here.
    EXPECT_EQ(m.leaves[0].text(), QStringLiteral("plain text"));
    EXPECT_FALSE(m.leaves[0].attachment);
    EXPECT_EQ(m.leaves[1].contentType, QByteArray("text/html"));
    EXPECT_EQ(m.leaves[1].data, QByteArray("<p>html</p>"));
    EXPECT_TRUE(m.leaves[2].attachment);
    // The continuations filename*0* and filename*1* are joined before percent-decoding.
    EXPECT_EQ(m.leaves[2].fileName, QStringLiteral("отчёт.bin"));
    EXPECT_EQ(m.leaves[2].data, binary);
    EXPECT_TRUE(m.leaves[3].attachment); // a text with an attachment disposition
    // The parser keeps the received name as it is. Turning it into a usable base name is left to
    // safeFileName.
    EXPECT_EQ(m.leaves[3].fileName, QStringLiteral("../../x"));
}

TEST(MimeParser, ReceivedNamesBecomeSafeBaseNames)
{
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"report.pdf", "report.pdf"}, {"../../x", "x"}, {"..\\..\\win.ini", "win.ini"}, {"..", "attachment-1"},
        {"", "attachment-1"}, {"a\r\nb\x01.txt", "ab.txt"}, {"/etc/passwd", "passwd"}, {".hidden", "hidden"},
    };
    // Directory parts after "/" or "\", control characters including CR and LF, and leading dots
    // are removed. A name that ends up empty, such as "" or "..", takes the given fallback.
    for (const auto& c : cases) EXPECT_EQ(safeFileName(QString::fromUtf8(c.name), QStringLiteral("attachment-1")), QString::fromUtf8(c.expected)) << c.name;
}

TEST(MimeParser, TruncatedMessageYieldsWhatArrived)
{
    const ParsedMail m = parseMail(crlf("Content-Type: multipart/mixed; boundary=b\n\n"
                                        "--b\nContent-Type: text/plain\n\nfirst\n"
                                        "--b\nContent-Type: application/pdf\nContent-Transfer-Encoding: base64\n\nJVBERi0xLj"));
    ASSERT_EQ(m.leaves.size(), 2);
    EXPECT_EQ(m.leaves[0].text(), QStringLiteral("first"));
    // The partial base64 still yields the bytes that can be decoded from what arrived.
    EXPECT_TRUE(m.leaves[1].data.startsWith("%PDF-1."));
    // no body at all, no header end
    EXPECT_TRUE(parseMail("Subject: only").leaves.size() == 1);
    EXPECT_EQ(parseMail("Subject: only").subject, QStringLiteral("only"));
}

TEST(MimeParser, HostileMessagesAreErrorsNotCrashes)
{
    QByteArray deep;
    // Each level opens a multipart with a new boundary, 200 deep, which must hit a nesting limit
    // instead of deep recursion.
    for (int i = 0; i < 200; ++i) deep += "Content-Type: multipart/mixed; boundary=b" + QByteArray::number(i) + "\r\n\r\n--b" + QByteArray::number(i) + "\r\n";
    EXPECT_THROW(parseMail(deep), NetError);

    QByteArray many = "Content-Type: multipart/mixed; boundary=b\r\n\r\n";
    // 20000 tiny parts must hit a part-count limit.
    for (int i = 0; i < 20000; ++i) many += "--b\r\n\r\nx\r\n";
    EXPECT_THROW(parseMail(many), NetError);

    // 2 << 20 is 2097152 bytes in a single header line, which must be refused as too large.
    EXPECT_THROW(parseMail("X: " + QByteArray(2 << 20, 'a') + "\r\n\r\nbody"), NetError);
    // an empty boundary or none: one leaf, not a loop
    EXPECT_EQ(parseMail("Content-Type: multipart/mixed; boundary=\"\"\r\n\r\n--\r\n").leaves.size(), 1);
}

TEST(MimeParser, BuiltMessageReadsBackInItsCharset)
{
    MailMessage out;
    out.from = QStringLiteral("Анна <ann@example.test>");
    out.to = {QStringLiteral("bob@example.test")};
    out.subject = QStringLiteral("Отчёт за май");
    out.body = QStringLiteral("Текст письма\nвторая строка");
    out.charset = "koi8-r";
    // The attachment has no file path. It is given by name, in-memory bytes and content type.
    out.attachments << MailAttachment{{}, QStringLiteral("данные.csv"), "a;b\r\n", "text/csv"};
    const QByteArray raw = out.build();
    EXPECT_TRUE(raw.contains("charset=koi8-r")) << raw.constData();
    EXPECT_TRUE(raw.contains("Subject: =?koi8-r?B?"));
    const ParsedMail in = parseMail(raw);
    EXPECT_EQ(in.subject, out.subject);
    EXPECT_EQ(in.from, out.from);
    ASSERT_EQ(in.leaves.size(), 2);
    EXPECT_EQ(in.leaves[0].charset, QStringLiteral("koi8-r"));
    // LF in the body comes back as CRLF after the round trip.
    EXPECT_EQ(in.leaves[0].text(), QStringLiteral("Текст письма\r\nвторая строка"));
    EXPECT_EQ(in.leaves[1].fileName, QStringLiteral("данные.csv"));
    EXPECT_EQ(in.leaves[1].data, QByteArray("a;b\r\n"));

    // a charset that cannot hold the text falls back to UTF-8, nothing lost
    out.charset = "iso-8859-1";
    const ParsedMail utf = parseMail(out.build());
    EXPECT_EQ(utf.leaves[0].charset, QStringLiteral("UTF-8"));
    EXPECT_EQ(utf.subject, out.subject);
}

} // namespace
