// The internet and security global functions from a project script, against
// fixture servers on 127.0.0.1: results, boxes, raised errors and files.

#include "script/HostFixture.h"

#include "net/LoopbackServer.h"
#include "platform/lazy/LazyLibrary.h"
#include "shell/ExceptionHandler.h"
#include "script/ScriptWatch.h"
#include "platform/net/ExchangeLimits.h"
#include "platform/ui/Ui.h"

#include <QCryptographicHash>
#include <QThread>
#include <QElapsedTimer>
#include <QCoreApplication>
#include <QCloseEvent>
#include <QDir>
#include <QJsonArray>
#include <QStringEncoder>
#include <QDeadlineTimer>
#include <QTest>

#include <thread>

namespace kestro::test {
namespace {

// Calls the script's web, digest, encoding and OpenURL globals through small procedures that note
// the result, or "raised: " with the message. They run against a loopback HTTP server shared by
// the suite and, for TLS, an HTTPS server per test. The project starts with the ANSI code page
// windows-1251, which shows in EncodeString and HTTPEncode. Tests compare notes, the message boxes
// recorded in p, files written by HTTPGetFile, headers the server logged, and, for OpenURL, lines
// a shell script on PATH wrote. NetBounds at the end reuses this fixture with settings.ini limits
// and the script's stop offer.
const char* kForms = R"(<?xml version="1.0" encoding="utf-8"?>
<main>
  <frmMain Caption="Test" Width="400" Height="300" ScriptEnabled="True"/>
</main>
)";

// Post sends its lines as a TStringList, one form field per line. TrustEveryone sets VerifyMode 0
// on the main window's SSL handler, which the HTTPS test uses to accept a certificate it does not
// trust. GetLength notes only the length, so large answers make short notes.
const char* kScript = R"(
procedure Get(Url: string; Strict: boolean);
begin
  try
    Note('got: ' + HTTPGet(Url, Strict));
  except on E: Exception do Note('raised: ' + E.Message); end;
end;

procedure GetLength(Url: string);
begin
  try
    Note('got ' + IntToStr(Length(HTTPGet(Url, True))));
  except on E: Exception do Note('raised: ' + E.Message); end;
end;

procedure GetFile(Url, Path: string; Strict: boolean);
begin
  try
    Note('file: ' + BoolToStr(HTTPGetFile(Url, Path, Strict), True));
  except on E: Exception do Note('raised: ' + E.Message); end;
end;

procedure Post(Url, Lines: string);
var S: TStringList;
begin
  S := TStringList.Create;
  S.Text := Lines;
  try
    Note('posted: ' + HTTPPost(Url, S));
  except on E: Exception do Note('raised: ' + E.Message); end;
  S.Free;
end;

procedure TrustEveryone;
begin
  frmMain.IdSSLIOHandlerSocketOpenSSL.SSLOptions.VerifyMode := 0;
end;

procedure Timeouts;
begin
  Note(IntToStr(frmMain.IdHTTP.ConnectTimeout) + ' ' + IntToStr(frmMain.IdHTTP.ReadTimeout));
end;

procedure Digests(S: string);
begin
  try
    Note(StrToMD5(S));
  except on E: Exception do Note('raised: ' + E.Message); end;
  try
    Note(StrToSHA1(S));
  except on E: Exception do Note('raised: ' + E.Message); end;
end;

// line breaks made visible, so that a note stays one line
function Shown(S: string): string;
begin
  Result := StringReplace(StringReplace(S, #13, '\r', [rfReplaceAll]), #10, '\n', [rfReplaceAll]);
end;

procedure Encodings(S: string);
begin
  Note(StrToBase64(S) + '|' + Base64ToStr(StrToBase64(S)));
  Note(Shown(EncodeString(S)) + '|' + DecodeString(EncodeString(S)));
  Note(HTTPEncode(S));
end;

procedure Open(Url: string);
begin
  try
    OpenURL(Url);
    Note('opened');
  except on E: Exception do Note('raised'); end;
end;

begin
end.
)";

class NetGlobals : public ScriptApiTest {
protected:
    NetGlobals() : ScriptApiTest(kForms, kScript)
    {
        // windows-1251 is the code page EncodeString and HTTPEncode use below: Привет becomes
        // z/Do4uXy and %CF%F0%E8%E2%E5%F2.
        p.write("settings.ini", "[Options]\nAnsiCodePage=windows-1251\n");
    }
    // One server serves the whole suite. started fails each test at once if the server did not
    // come up.
    static void SetUpTestSuite() { web = new LoopbackServer(LoopbackServer::Http); }
    static void TearDownTestSuite() { delete web; web = nullptr; }
    void started() override { ASSERT_TRUE(web->running()) << web->error().toStdString(); }

    // A path starting with / becomes a URL on the shared server. Anything else, such as the
    // refused address or a file: URL, is passed as it stands.
    QString url(const char* path) const
    {
        return QString::fromUtf8(path).startsWith(u'/') ? web->url(QString::fromUtf8(path)) : QString::fromUtf8(path);
    }
    // Reads the file as UTF-8, or returns "<missing>" when it cannot be opened.
    QString fileText(const QString& path) const
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<missing>");
    }

    // Created in SetUpTestSuite and deleted in TearDownTestSuite.
    static LoopbackServer* web;
};
LoopbackServer* NetGlobals::web = nullptr;

TEST_F(NetGlobals, WebFunctionsAnswersBoxesAndFiles)
{
    // closedPort names a port nothing listens on, so the connection is refused.
    const QString refused = QStringLiteral("http://127.0.0.1:%1/").arg(LoopbackServer::closedPort());
    // The bytes live in refusedUrl, so the table's const char* for this row stays valid for the
    // whole loop.
    const QByteArray refusedUrl = refused.toUtf8();
    // Every URL goes through all the web functions. A success must produce body, and a failure
    // must produce the client's error text, which starts with body.
    const struct {
        const char* url;
        const char* body;   // the answer, or the start of the client's error message
        bool ok;
    } cases[] = {
        {"/redirect/2", "arrived", true},
        {"/text/none/utf-8", "Привет, мир", true},
        {"/status/404", "HTTP/1.1 404 Not Found", false},
        {"/status/500", "HTTP/1.1 500 Internal Server Error", false},
        {refusedUrl.constData(), "Failed to connect to 127.0.0.1", false},
        {"file:///etc/hostname", "Unsupported protocol", false},
    };
    const QString target = p.dir + QStringLiteral("download.txt");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const QString body = QString::fromUtf8(c.body);
        // Boxes are counted from here, and only the non-strict HTTPGet may add one, on failure.
        const qsizetype boxesBefore = p.boxes().size();

        // HTTPGet: a box on failure, the empty answer
        const QString got = call(QStringLiteral("Get"), {Variant(url(c.url)), Variant(false)});
        if (c.ok) EXPECT_TRUE(got.startsWith(QStringLiteral("got: ") + body)) << got.toStdString();
        const QList<Box> boxes = p.boxes();
        ASSERT_EQ(boxes.size(), boxesBefore + (c.ok ? 0 : 1));
        if (!c.ok) {
            // On failure the non-strict HTTPGet returns an empty answer, so the note is the prefix
            // alone.
            EXPECT_EQ(got, QStringLiteral("got:"));
            EXPECT_EQ(boxes.last().caption, QStringLiteral("Error"));
            EXPECT_EQ(boxes.last().icon, QStringLiteral("error"));
            EXPECT_TRUE(boxes.last().text.startsWith(body)) << boxes.last().text.toStdString();
        }

        // ... raising instead of the box
        const QString raised = call(QStringLiteral("Get"), {Variant(url(c.url)), Variant(true)});
        // With Strict, the same text is raised instead of shown in a box.
        EXPECT_TRUE(raised.startsWith((c.ok ? QStringLiteral("got: ") : QStringLiteral("raised: ")) + body)) << raised.toStdString();

        // HTTPGetFile: never a box; the old file stays on failure
        p.write("download.txt", "old");
        // The file starts as "old", so a failed download must leave those contents in place.
        EXPECT_EQ(call(QStringLiteral("GetFile"), {Variant(url(c.url)), Variant(target), Variant(false)}),
                  c.ok ? QStringLiteral("file: True") : QStringLiteral("file: False"));
        EXPECT_EQ(fileText(target).startsWith(c.ok ? body : QStringLiteral("old")), true);
        // The file is written as "old" again, so the strict call's effect is checked on its own.
        p.write("download.txt", "old");
        const QString fileRaised = call(QStringLiteral("GetFile"), {Variant(url(c.url)), Variant(target), Variant(true)});
        EXPECT_TRUE(fileRaised.startsWith(c.ok ? QStringLiteral("file: True") : QStringLiteral("raised: ") + body)) << fileRaised.toStdString();
        EXPECT_EQ(fileText(target).startsWith(c.ok ? body : QStringLiteral("old")), true);

        // HTTPPost: never a box, never raises
        const QString posted = call(QStringLiteral("Post"), {Variant(url(c.url)), Variant(QStringLiteral("a=1"))});
        EXPECT_TRUE(posted.startsWith(QStringLiteral("posted:") + (c.ok ? u' ' + body : QString()))) << posted.toStdString();
        // Still at most the one box from the non-strict HTTPGet, because GetFile and Post add
        // none.
        EXPECT_EQ(p.boxes().size(), boxesBefore + (c.ok ? 0 : 1));
    }
    // every web function left both time-outs at 5000 ms
    EXPECT_EQ(call(QStringLiteral("Timeouts")), QStringLiteral("5000 5000"));
}

// The server's certificate is not trusted by default, so the strict call raises an SSL certificate
// problem. With VerifyMode 0 the same redirect arrives.
TEST_F(NetGlobals, HttpsIsVerifiedUntilTheScriptTurnsItOff)
{
    LoopbackServer tls(LoopbackServer::Https);
    ASSERT_TRUE(tls.running()) << tls.error().toStdString();
    const Variant url(tls.url(QStringLiteral("/redirect/1")));
    EXPECT_TRUE(call(QStringLiteral("Get"), {url, Variant(true)}).startsWith(QStringLiteral("raised: SSL certificate problem")));
    call(QStringLiteral("TrustEveryone"));
    EXPECT_EQ(call(QStringLiteral("Get"), {url, Variant(true)}), QStringLiteral("got: arrived"));
}

// CAFile in [Net] names the server's CA. The project is started again so that it reads the new
// settings, and host is taken afresh from the restarted project.
TEST_F(NetGlobals, HttpsTrustsTheConfiguredCa)
{
    LoopbackServer tls(LoopbackServer::Https);
    ASSERT_TRUE(tls.running()) << tls.error().toStdString();
    p.write("settings.ini", QStringLiteral("[Net]\nCAFile=%1\n").arg(tls.caFile()).toUtf8());
    // the settings are read as the project starts
    ASSERT_EQ(p.start().end(), InitEnd::Completed) << p.boxDump();
    host = scriptHost();
    EXPECT_EQ(call(QStringLiteral("Get"), {Variant(tls.url(QStringLiteral("/redirect/1"))), Variant(true)}), QStringLiteral("got: arrived"));
}

// The permissions are owner read and write plus group read, 0640. Replacing the file must keep
// them, and a failed download must leave no .part file behind.
TEST_F(NetGlobals, GetFileReplacesInPlaceKeepingTheModeAndLeavesNoPieces)
{
    const QString target = p.dir + QStringLiteral("kept.txt");
    p.write("kept.txt", "old");
    const QFileDevice::Permissions mode = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(target, mode));
    // /redirect/0 answers "arrived" with no redirect.
    EXPECT_EQ(call(QStringLiteral("GetFile"), {Variant(web->url(QStringLiteral("/redirect/0"))), Variant(target), Variant(false)}),
              QStringLiteral("file: True"));
    EXPECT_EQ(fileText(target), QStringLiteral("arrived"));
    // owner, group and others as before (0x0700 is the reading user's view)
    EXPECT_EQ(int(QFile::permissions(target).toInt()) & 0x7077, int(mode.toInt()));
    EXPECT_EQ(call(QStringLiteral("GetFile"), {Variant(web->url(QStringLiteral("/status/404"))), Variant(target), Variant(false)}),
              QStringLiteral("file: False"));
    EXPECT_TRUE(QDir(p.dir).entryList({QStringLiteral("*.part")}).isEmpty());
}

// Even without Strict, a target in a missing folder raises, and no box is shown.
TEST_F(NetGlobals, GetFileIntoAMissingFolderIsAScriptError)
{
    const QString target = p.dir + QStringLiteral("no/such/folder/file.txt");
    const QString got = call(QStringLiteral("GetFile"), {Variant(web->url(QStringLiteral("/redirect/0"))), Variant(target), Variant(false)});
    EXPECT_TRUE(got.startsWith(QStringLiteral("raised: Cannot create file"))) << got.toStdString();
    EXPECT_TRUE(p.boxes().isEmpty());
}

// Each path must decode to the same Cyrillic greeting, whatever charset the server uses to send
// it.
TEST_F(NetGlobals, BodiesDecodeByTheirCharset)
{
    const struct {
        const char* path;
    } cases[] = {{"/text/windows-1251/cp1251"}, {"/text/KOI8-R/koi8_r"}, {"/text/none/cp1251"}, {"/meta"}};
    for (const auto& c : cases)
        EXPECT_TRUE(call(QStringLiteral("Get"), {Variant(url(c.path)), Variant(true)}).contains(QStringLiteral("Привет, мир"))) << c.path;
}

// Each line is one field, and what follows the first = is the value, encoded: b=x=y becomes
// b=x%3Dy. A line with no = gets an empty value (flag=). Non-ASCII goes as UTF-8 bytes, with a
// space sent as +.
TEST_F(NetGlobals, FormPostEncodingAndHeaders)
{
    web->clearLog();
    EXPECT_EQ(call(QStringLiteral("Post"), {Variant(web->url(QStringLiteral("/echo"))),
                                            Variant(QStringLiteral("a=1\r\nb=x=y\r\nflag\r\ntext=да нет\r\n"))}),
              QStringLiteral("posted: a=1&b=x%3Dy&flag=&text=%D0%B4%D0%B0+%D0%BD%D0%B5%D1%82"));
    // Only the post appears, since the log was cleared before it.
    ASSERT_EQ(web->requests().size(), 1);
    const QJsonObject headers = web->requests()[0][QStringLiteral("headers")].toObject();
    EXPECT_EQ(headers[QStringLiteral("Content-Type")].toString(), QStringLiteral("application/x-www-form-urlencoded"));
    EXPECT_EQ(headers[QStringLiteral("Accept-Charset")].toString(), QStringLiteral("UTF-8"));
    EXPECT_EQ(headers[QStringLiteral("Accept")].toString(),
              QStringLiteral("text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"));
    // Only the start of the User-Agent is fixed.
    EXPECT_TRUE(headers[QStringLiteral("User-Agent")].toString().startsWith(QStringLiteral("Mozilla/5.0 (compatible;")));
}

// A cookie set by the server on one call comes back on the next, so the main window's HTTP client
// keeps cookies between script calls.
TEST_F(NetGlobals, CookiesKeptByTheMainWindowsClient)
{
    call(QStringLiteral("Get"), {Variant(web->url(QStringLiteral("/setcookie"))), Variant(true)});
    EXPECT_EQ(call(QStringLiteral("Get"), {Variant(web->url(QStringLiteral("/echocookie"))), Variant(true)}),
              QStringLiteral("got: session=abc123"));
}

// Upper-case hex, the form the script's digests return.
QString hex(const QByteArray& bytes, QCryptographicHash::Algorithm a)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, a).toHex().toUpper());
}

// The digests hash one byte per character: ASCII as it is, and anything above 127 as '?'. So "café
// ü" hashes as "caf? ?" with its space kept, and the empty string hashes zero bytes.
TEST_F(NetGlobals, DigestsHashOneBytePerCharacter)
{
    const struct {
        QString text;
        QByteArray bytes; // what is hashed
    } cases[] = {
        {QStringLiteral("abc"), "abc"},
        {QString(), ""},
        {QStringLiteral("Ключ1"), "????1"},   // above 127: "?"
        {QStringLiteral("café ü"), "caf? ?"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(call(QStringLiteral("Digests"), {Variant(c.text)}),
                  hex(c.bytes, QCryptographicHash::Md5) + u'\n' + hex(c.bytes, QCryptographicHash::Sha1))
            << c.text.toStdString();
    // The MD5 of "abc" is written out, so the check does not rest on QCryptographicHash alone.
    EXPECT_EQ(call(QStringLiteral("Digests"), {Variant(QStringLiteral("abc"))}).left(32),
              QStringLiteral("900150983CD24FB0D6963F7D28E17F72"));
}

// libcrypto is opened by the first digest, not at start-up: without it a
// digest raises the reason to the script, and works once it is back.
TEST_F(NetGlobals, WithoutTheCryptoLibraryADigestRaisesTheReason)
{
    // One name that does not exist and one library that loads but is not the crypto library. Both
    // make each digest raise a message naming the library, so Digests notes two lines.
    for (const char* soname : {"libkestro-missing.so.0", "libc.so.6"}) {
        SCOPED_TRACE(soname);
        kestro::LazyLibrary::setSonameForTests("crypto", soname);
        const QStringList notes = call(QStringLiteral("Digests"), {Variant(QStringLiteral("abc"))}).split(u'\n');
        ASSERT_EQ(notes.size(), 2);
        for (const QString& note : notes)
            EXPECT_TRUE(note.startsWith(QStringLiteral("raised: Digests need the crypto library: ") + QString::fromLatin1(soname)))
                << note.toStdString();
    }
    // An empty name restores the default library, and digests then work again in the same project.
    kestro::LazyLibrary::setSonameForTests("crypto", {});
    EXPECT_EQ(call(QStringLiteral("Digests"), {Variant(QStringLiteral("abc"))}).left(32),
              QStringLiteral("900150983CD24FB0D6963F7D28E17F72"));
}

// Non-ASCII text differs between the two Base64 forms. Привет is 12 UTF-8 bytes, giving 16
// characters, but 6 windows-1251 bytes, giving 8. HTTPEncode keeps letters and !$'()*-.@_, turns a
// space into +, escapes & and ~, and writes № as its single code-page byte.
TEST_F(NetGlobals, Base64OfUtf8AndOfTheAnsiCodePage)
{
    const struct {
        QString text;
        QString expected; // StrToBase64|back, EncodeString|back, HTTPEncode
    } cases[] = {
        {QString(), QStringLiteral("|\n|")},
        {QStringLiteral("abc"), QStringLiteral("YWJj|abc\nYWJj|abc\nabc")},
        {QStringLiteral("Привет"), QStringLiteral("0J/RgNC40LLQtdGC|Привет\nz/Do4uXy|Привет\n%CF%F0%E8%E2%E5%F2")},
        {QStringLiteral("a b&c!$'()*-.@_~№"), QStringLiteral("YSBiJmMhJCcoKSotLkBffuKElg==|a b&c!$'()*-.@_~№\n"
                                                             "YSBiJmMhJCcoKSotLkBffrk=|a b&c!$'()*-.@_~№\n"
                                                             "a+b%26c!$'()*-.@_%7E%B9")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(call(QStringLiteral("Encodings"), {Variant(c.text)}), c.expected) << c.text.toStdString();
}

// EncodeString puts CR LF after every 76 Base64 characters, which is every 57 input bytes. 57
// letters give exactly 76 characters and a trailing break, 58 give 76 + break + 4, and 114 give
// two full lines and two breaks.
TEST_F(NetGlobals, EncodeStringBreaksAfterEvery76Characters)
{
    const struct {
        int letters;     // "a" times: 3 letters make 4 characters
        int breaks;      // CR LF pairs
        bool breakAtEnd;
    } cases[] = {{54, 0, false}, {57, 1, true}, {58, 1, false}, {114, 2, true}, {115, 2, false}};
    for (const auto& c : cases) {
        const QString text(c.letters, u'a');
        // The second note is EncodeString's, and it stays one line because Shown writes CR and LF
        // as \r and \n.
        const QString encoded = call(QStringLiteral("Encodings"), {Variant(text)}).split(u'\n')[1];
        const QString line = encoded.section(u'|', 0, 0);
        const QString shownBreak = QStringLiteral("\\r\\n");
        EXPECT_EQ(line.count(shownBreak), c.breaks) << c.letters;
        EXPECT_EQ(line.endsWith(shownBreak), c.breakAtEnd) << c.letters;
        for (const QString& l : line.split(shownBreak, Qt::SkipEmptyParts)) EXPECT_LE(l.size(), 76);
        // The first line holds min(76, 4·⌈n/3⌉) characters; for 54 letters that is (54 + 2) / 3 ·
        // 4 = 72.
        EXPECT_EQ(line.split(shownBreak, Qt::SkipEmptyParts).first().size(), std::min(76, (c.letters + 2) / 3 * 4));
        EXPECT_EQ(encoded.section(u'|', 1), text) << "decodes back";
    }
}

TEST_F(NetGlobals, HttpEncodeAndEncodeStringInTheWesternCodePage)
{
    p.write("settings.ini", "[Options]\nAnsiCodePage=windows-1252\n");
    // With windows-1252, é is the single byte E9, giving 6Q== and %E9. StrToBase64 still encodes
    // its two UTF-8 bytes, giving w6k=.
    EXPECT_EQ(call(QStringLiteral("Encodings"), {Variant(QStringLiteral("é"))}), QStringLiteral("w6k=|é\n6Q==|é\n%E9"));
}

// Only the https and mailto addresses reach the desktop opener. The file URL, the bare path and
// javascript: raise in the script.
TEST_F(NetGlobals, OpenUrlHandsOnlyWebAndMailAddressesToTheDesktop)
{
    // a logging stand-in for xdg-open on PATH
    const QString bin = p.dir + QStringLiteral("bin/");
    const QString log = p.dir + QStringLiteral("opened.txt");
    // The script is put first on PATH and appends each argument it receives as one line to
    // opened.txt, so the test sees exactly what was handed over.
    p.write("bin/xdg-open", QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '%1'; done\n").arg(log).toUtf8());
    QFile::setPermissions(bin + QStringLiteral("xdg-open"), QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::WriteOwner);
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", bin.toUtf8() + ':' + oldPath);
    // Restores PATH when the test ends, also after a failed assertion.
    struct Restore { QByteArray path; ~Restore() { qputenv("PATH", path); } } restore{oldPath};

    const struct {
        const char* url;
        bool opened;
    } cases[] = {
        {"https://example.org/a b?x=1&y=2", true},
        {"mailto:someone@example.org", true},
        {"file:///etc/passwd", false},
        {"/etc/passwd", false},
        {"javascript:alert(1)", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(call(QStringLiteral("Open"), {Variant(QString::fromUtf8(c.url))}),
                  c.opened ? QStringLiteral("opened") : QStringLiteral("raised")) << c.url;
    // two detached openers: wait for both, in whichever order they wrote
    const auto lines = [&] {
        QFile f(log);
        QStringList got = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts) : QStringList();
        got.sort();
        return got;
    };
    // Polls every 20 ms while events run, for up to 20 s, until both lines are there.
    for (QDeadlineTimer until(20000); lines().size() < 2 && !until.hasExpired();)
        QTest::qWait(20);
    // The address keeps its space and reaches the opener as one argument.
    EXPECT_EQ(lines(), (QStringList{QStringLiteral("https://example.org/a b?x=1&y=2"), QStringLiteral("mailto:someone@example.org")}));
}

// The bounds of settings.ini and the runaway-script watch against servers
// that never finish.
class NetBounds : public NetGlobals {
protected:
    // These are the bounds the messages below quote: 3 s per exchange, 100000 bytes in memory and
    // 200000 written to a file, with StopOfferAfter set to 1.
    NetBounds()
    {
        p.write("settings.ini", "[Options]\nNetTimeLimit=3\nNetMemoryLimit=100000\nNetFileLimit=200000\n"
                                "[Script]\nStopOfferAfter=1\n");
    }
    // Clears the exchange limits taken from settings.ini, so they do not bind tests that run
    // later.
    ~NetBounds() override { net::setExchangeLimits({}); }

    // What the download's folder holds.
    QStringList downloads() const { return QDir(p.dir + QStringLiteral("downloads")).entryList(QDir::Files | QDir::Hidden); }
};

// The expected messages must match word for word, and the numbers in them are the ones written to
// settings.ini.
const QString kTime = QStringLiteral("The exchange with the server took longer than 3 seconds (NetTimeLimit in [Options] of "
                                     "settings.ini).");
const QString kMemory = QStringLiteral("The server's answer is larger than the 100000 bytes an answer may hold in memory "
                                       "(NetMemoryLimit in [Options] of settings.ini).");
const QString kFile = QStringLiteral("The server's answer is larger than the 200000 bytes a download may write to a file "
                                     "(NetFileLimit in [Options] of settings.ini).");

TEST_F(NetBounds, ADrippingServerEndsAtTheTimeOfTheSettingsAsATimeOutDoes)
{
    // declined offers keep the script waiting: the exchange's time ends it
    Ui::setLogForTests(p.log, QStringList(10, QStringLiteral("no")));
    // 1000 bytes at one every 0.2 s would take 200 s. The 3 s limit ends the drip, and the last
    // box is the declined offer's, captioned Script.
    EXPECT_EQ(call(QStringLiteral("Get"), {Variant(url("/drip?n=1000&every=0.2")), Variant(true)}), QStringLiteral("raised: ") + kTime);
    ASSERT_FALSE(p.boxes().isEmpty());
    EXPECT_EQ(p.boxes().last().caption, QStringLiteral("Script")) << p.boxDump();
    // without EnableExeption the time-out's box, as for any time-out (no offer now)
    p.write("settings.ini", "[Options]\nNetTimeLimit=3\n[Script]\nStopOfferAfter=0\n");
    // Rereads the script settings so that the next call gets no offer.
    applyScriptSettings();
    // Without Strict, the time-out appears in an Error box, and the answer is empty.
    EXPECT_EQ(call(QStringLiteral("Get"), {Variant(url("/drip?n=1000&every=0.2")), Variant(false)}), QStringLiteral("got:"));
    EXPECT_EQ(p.boxes().last().caption, QStringLiteral("Error"));
    EXPECT_EQ(p.boxes().last().text, kTime);
    // a short drip still arrives
    EXPECT_EQ(call(QStringLiteral("Get"), {Variant(url("/drip?n=5&every=0.1")), Variant(true)}), QStringLiteral("got: xxxxx"));
}

TEST_F(NetBounds, EndlessAnswersAreRaisedAndLeaveNoFile)
{
    QDir().mkpath(p.dir + QStringLiteral("downloads"));
    const Variant target(p.dir + QStringLiteral("downloads/big.bin"));
    const qsizetype boxes = p.boxes().size();
    // Both with and without Strict, the size bounds raise instead of showing a box, so the box
    // count stays unchanged.
    for (const bool strict : {false, true}) {
        EXPECT_EQ(call(QStringLiteral("Get"), {Variant(url("/endless")), Variant(strict)}), QStringLiteral("raised: ") + kMemory);
        EXPECT_EQ(call(QStringLiteral("GetFile"), {Variant(url("/endless")), target, Variant(strict)}), QStringLiteral("raised: ") + kFile);
        // /claims announces 1099511627776 bytes, more than either bound, and the message quotes
        // that announced size.
        EXPECT_TRUE(call(QStringLiteral("Get"), {Variant(url("/claims")), Variant(strict)})
                        .startsWith(QStringLiteral("raised: The server announces an answer of 1099511627776 bytes")));
        EXPECT_TRUE(downloads().isEmpty()) << downloads().join(u' ').toStdString();
    }
    EXPECT_EQ(p.boxes().size(), boxes) << p.boxDump();
    // answers within the bounds
    EXPECT_EQ(call(QStringLiteral("GetLength"), {Variant(url("/large?size=100000"))}), QStringLiteral("got 100000"));
    EXPECT_EQ(call(QStringLiteral("GetFile"), {Variant(url("/large?size=200000")), target, Variant(true)}), QStringLiteral("file: True"));
    EXPECT_EQ(downloads(), QStringList{QStringLiteral("big.bin")});
    EXPECT_EQ(QFileInfo(target.toString()).size(), 200000);
}

TEST_F(NetBounds, TheOfferToStopReachesAScriptInATransfer)
{
    QDir().mkpath(p.dir + QStringLiteral("downloads"));
    net::setExchangeLimits({}); // nothing else would end the drip for minutes
    const Variant target(p.dir + QStringLiteral("downloads/drip.txt"));
    for (const bool toFile : {false, true}) {
        SCOPED_TRACE(toFile ? "HTTPGetFile" : "HTTPGet");
        const qsizetype before = p.boxes().size();
        // The logged "yes" accepts the first offer. The drip would last about 10000 s (100000
        // bytes at 0.1 s), yet the stop must come within 15 s and leave no partial file.
        Ui::setLogForTests(p.log, {QStringLiteral("yes")});
        QElapsedTimer took;
        took.start();
        VariantArray args{Variant(url("/drip?n=100000&every=0.1"))};
        if (toFile) args.append(target);
        args.append(Variant(true));
        // the stop is no error the script's handler can take: it leaves the
        // call for the global handler, and nothing is noted
        GuardedNotify([&] {
            run(toFile ? QStringLiteral("GetFile") : QStringLiteral("Get"), args);
            return true;
        });
        EXPECT_EQ(call(QStringLiteral("Report")), QString());
        EXPECT_LT(took.elapsed(), 15000);
        const QList<Box> boxes = p.boxes();
        ASSERT_GE(boxes.size(), before + 2) << p.boxDump();
        // The offer's box is the first after those already there, and the report of the stop is
        // the last.
        EXPECT_TRUE(boxes[before].text.endsWith(QStringLiteral("Stop the script?"))) << p.boxDump();
        EXPECT_TRUE(boxes.last().text.contains(QStringLiteral("The script was stopped after running"))) << p.boxDump();
        EXPECT_TRUE(downloads().isEmpty()) << downloads().join(u' ').toStdString();
    }
}

TEST_F(NetBounds, ACloseRequestReachesAScriptInATransfer)
{
    QDir().mkpath(p.dir + QStringLiteral("downloads"));
    net::setExchangeLimits({});
    // Another thread posts a close event to the main window 1.5 s into the download; postEvent may
    // be called from any thread.
    std::thread closer([w = main] {
        QThread::msleep(1500);
        QCoreApplication::postEvent(w, new QCloseEvent);
    });
    QElapsedTimer took;
    took.start();
    GuardedNotify([&] {
        run(QStringLiteral("GetFile"),
            {Variant(url("/drip?n=100000&every=0.1")), Variant(p.dir + QStringLiteral("downloads/drip.txt")), Variant(true)});
        return true;
    });
    // Joins only after run has returned, which the close request is expected to bring about.
    closer.join();
    EXPECT_EQ(call(QStringLiteral("Report")), QString());
    EXPECT_LT(took.elapsed(), 15000);
    EXPECT_TRUE(p.boxes().last().text.contains(QStringLiteral("The script was stopped because its window was closed")))
        << p.boxDump();
    EXPECT_TRUE(downloads().isEmpty()) << downloads().join(u' ').toStdString();
}

} // namespace
} // namespace kestro::test
