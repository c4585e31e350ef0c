// The FTP client from a project script against a loopback FTP server:
// each operation's effect on the server's folder and on local files, the
// working folder, refused names, and TLS before any login.

#include "script/HostFixture.h"

#include "net/LoopbackServer.h"

#include <QDir>
#include <QJsonObject>

namespace kestro::test {
namespace {

// Creates a TIdFTP in the script with Make and drives it with Step, which maps an operation name
// to one client call and notes "ok" or the raised message. Each test starts its own LoopbackServer
// and checks the notes, the files in the server's data folder and in the project folder, and the
// server's log of commands. That log records the connection and TLS state of each command. step
// reduces raised messages to "raised" but keeps their text, so a test can check that the password
// never appears in them.
const char* kForms = R"(<?xml version="1.0" encoding="utf-8"?>
<main>
  <frmMain Caption="Test" Width="400" Height="300" ScriptEnabled="True"/>
</main>
)";

// Make always sets the password 'secret', which the tests then look for in error messages. An
// empty CaFile leaves the handler with no root certificate. Step notes "ok" only when the call
// returned. crlf builds a file name that holds CR LF followed by a second DELE command.
const char* kScript = R"(
var Ftp: TIdFTP;

procedure Make(Port: Integer; User, CaFile: string; UseTls: TIdUseTLS; Passive: Boolean);
var H: TIdSSLIOHandlerSocketOpenSSL;
begin
  Ftp := TIdFTP.Create(frmMain);
  Ftp.Host := '127.0.0.1';
  Ftp.Port := Port;
  Ftp.Username := User;
  Ftp.Password := 'secret';
  Ftp.UseTLS := UseTls;
  Ftp.Passive := Passive;
  H := TIdSSLIOHandlerSocketOpenSSL.Create(Ftp);
  H.SSLOptions.RootCertFile := CaFile;
  Ftp.IOHandler := H;
end;

procedure Step(Op, A, B: string);
begin
  try
    if Op = 'connect' then Ftp.Connect
    else if Op = 'connected' then Note(BoolToStr(Ftp.Connected, True))
    else if Op = 'put' then Ftp.Put(A)
    else if Op = 'putas' then Ftp.Put(A, B)
    else if Op = 'get' then Ftp.Get(A, B)
    else if Op = 'getover' then Ftp.Get(A, B, True)
    else if Op = 'size' then Note(IntToStr(Ftp.Size(A)))
    else if Op = 'cd' then Ftp.ChangeDir(A)
    else if Op = 'mkdir' then Ftp.MakeDir(A)
    else if Op = 'rmdir' then Ftp.RemoveDir(A)
    else if Op = 'delete' then Ftp.Delete(A)
    else if Op = 'crlf' then Ftp.Delete(A + #13#10 + 'DELE ' + B)
    else if Op = 'rename' then Ftp.Rename(A, B)
    else if Op = 'noop' then Ftp.Noop
    else if Op = 'disconnect' then Ftp.Disconnect;
    Note('ok');
  except on E: Exception do Note('raised: ' + E.Message); end;
end;

begin
end.
)";

// Numbered 0 to 3 in this order, and passed to Make as its UseTls value.
enum { utNoTLSSupport, utUseImplicitTLS, utUseRequireTLS, utUseExplicitTLS };

class NetFtp : public ScriptApiTest {
protected:
    // up.txt holds the 17 bytes "uploaded contents" and short.txt the 5 bytes "short", so an
    // upload that replaced a file can be told from one that appended.
    NetFtp() : ScriptApiTest(kForms, kScript)
    {
        p.write("up.txt", "uploaded contents");
        p.write("short.txt", "short");
    }
    // A failed ASSERT returns from make only, not from the test. The CA file goes to the script
    // only when trust is wanted and the server has one.
    void make(const LoopbackServer& s, const char* user, int useTls, bool trust = true, bool passive = true)
    {
        ASSERT_TRUE(s.running()) << s.error().toStdString();
        run(QStringLiteral("Make"), {Variant(s.port()), Variant(QString::fromUtf8(user)),
                                     Variant(trust && QFile::exists(s.caFile()) ? s.caFile() : QString()), Variant(useTls), Variant(passive)});
    }
    // What the step noted; an error as "raised" (its text is the server's).
    QString step(const char* op, const QString& a = {}, const QString& b = {})
    {
        // "raised: " is 8 characters long, so the EXPECT_GT asks for some message after the
        // prefix.
        const QString got = call(QStringLiteral("Step"), {Variant(QString::fromLatin1(op)), Variant(a), Variant(b)});
        if (!got.startsWith(QStringLiteral("raised: "))) return got;
        EXPECT_GT(got.size(), 8);
        messages << got;
        return QStringLiteral("raised");
    }
    // Every raised message, checked at the end of a test for the password.
    QStringList messages;
    QString local(const char* name) const { return p.dir + QString::fromLatin1(name); }
    // "<missing>" for a file that cannot be opened is the marker the case tables use for a file
    // that must not exist.
    static QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
};

TEST_F(NetFtp, OperationsChangeTheServersFolder)
{
    LoopbackServer ftp(LoopbackServer::Ftp);
    make(ftp, "user", utNoTLSSupport);
    const QString root = ftp.dataFolder() + u'/';
    struct Case {
        const char* op;
        QString a, b;
        const char* note;
        QString path;        // checked after the step
        QByteArray contents; // "<missing>": must not exist
    };
    const QString missing = QStringLiteral("<missing>");
    // The rows run in order over one connection, and later rows rely on earlier ones. After cd
    // sub, rel.txt lands in sub, and get without overwrite fails on the down.txt made two rows
    // before.
    const Case cases[] = {
        {"connect", {}, {}, "ok", {}, {}},
        {"connected", {}, {}, "True\nok", {}, {}},
        {"put", local("up.txt"), {}, "ok", root + "up.txt", "uploaded contents"},
        {"putas", local("up.txt"), "named.txt", "ok", root + "named.txt", "uploaded contents"},
        // replaced from the start, never appended
        {"putas", local("short.txt"), "named.txt", "ok", root + "named.txt", "short"},
        {"size", "named.txt", {}, "5\nok", {}, {}},
        {"size", "none.txt", {}, "raised", {}, {}},
        {"mkdir", "sub", {}, "ok", root + "sub", {}},
        {"cd", "sub", {}, "ok", {}, {}},
        {"putas", local("up.txt"), "rel.txt", "ok", root + "sub/rel.txt", "uploaded contents"},
        {"get", "rel.txt", local("down.txt"), "ok", local("down.txt"), "uploaded contents"},
        {"get", "/named.txt", local("down.txt"), "raised", local("down.txt"), "uploaded contents"},
        {"getover", "/named.txt", local("down.txt"), "ok", local("down.txt"), "short"},
        // a failed download leaves the file it was to replace as it was
        {"getover", "none.txt", local("down.txt"), "raised", local("down.txt"), "short"},
        {"get", "none.txt", local("never.txt"), "raised", local("never.txt"), "<missing>"},
        {"rename", "rel.txt", "moved.txt", "ok", root + "sub/moved.txt", "uploaded contents"},
        {"delete", "moved.txt", {}, "ok", root + "sub/moved.txt", "<missing>"},
        {"cd", "..", {}, "ok", {}, {}},
        {"rmdir", "sub", {}, "ok", root + "sub", "<missing>"},
        // a line break would smuggle in a second command
        {"crlf", "x", "up.txt", "raised", root + "up.txt", "uploaded contents"},
        {"cd", "a\nb", {}, "raised", {}, {}},
        {"noop", {}, {}, "ok", {}, {}},
        {"disconnect", {}, {}, "ok", {}, {}},
        {"connected", {}, {}, "False\nok", {}, {}},
        {"noop", {}, {}, "raised", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.op) + " " + c.a.toStdString() + " " + c.b.toStdString());
        EXPECT_EQ(step(c.op, c.a, c.b), QString::fromLatin1(c.note));
        if (c.path.isEmpty()) continue;
        // Paths ending in sub are folders. "<missing>" there means the folder must be gone; any
        // other value means it must exist.
        if (c.path.endsWith(QStringLiteral("sub"))) EXPECT_EQ(QFileInfo(c.path).isDir(), c.contents != "<missing>");
        else EXPECT_EQ(read(c.path), c.contents);
    }
    // Only down.txt itself may be there, with no partial or temporary file left beside it by the
    // failed downloads.
    EXPECT_EQ(QDir(p.dir).entryList({QStringLiteral("down.txt*")}, QDir::Files | QDir::Hidden), QStringList{QStringLiteral("down.txt")});
    // one connection until the first refusal (after which the library starts afresh)
    QSet<int> connections;
    // Every command up to the first refused one, SIZE of the missing file, came over one
    // connection. No logged command may hold DELE up.txt, which only the smuggled line would have
    // sent.
    for (const QJsonObject& e : ftp.ftpCommands()) {
        const QString command = e.value(QStringLiteral("command")).toString();
        EXPECT_FALSE(command.contains(QStringLiteral("DELE up.txt")));
        if (command == QStringLiteral("SIZE /none.txt")) break;
        connections << e.value(QStringLiteral("conn")).toInt();
    }
    EXPECT_EQ(connections.size(), 1);
    for (const QString& m : messages) EXPECT_FALSE(m.contains(QStringLiteral("secret")));
}

// Rows by index: 0, trusted TLS with login under TLS; 1, untrusted certificate, no login; 2, plain
// server, so the user's password is never sent; 3, anonymous on the plain server, without TLS; 4,
// RequireTLS refuses even anonymous; 5, anonymous uses TLS when the server offers it.
TEST_F(NetFtp, TlsBeforeAnyLoginAndAnonymousWithout)
{
    LoopbackServer withTls(LoopbackServer::FtpWithTls);
    LoopbackServer plain(LoopbackServer::Ftp);
    const struct {
        const LoopbackServer* server;
        const char* user;
        int useTls;
        bool trust;
        bool ok;
        bool loginUnderTls;
    } cases[] = {
        {&withTls, "user", utUseExplicitTLS, true, true, true},
        {&withTls, "user", utUseExplicitTLS, false, false, false}, // untrusted certificate
        {&plain, "user", utUseExplicitTLS, true, false, false},    // credentials never in clear
        {&plain, "anonymous", utUseExplicitTLS, true, true, false}, // public servers keep working
        {&plain, "anonymous", utUseRequireTLS, true, false, false},
        {&withTls, "anonymous", utUseExplicitTLS, true, true, true}, // used when offered
    };
    for (const auto& c : cases) {
        // The row's index names it in failure output and in its folder name d<index>.
        SCOPED_TRACE(std::to_string(&c - cases));
        // Clearing the log leaves only this row's commands in ftpCommands.
        c.server->clearLog();
        // Only row 3 runs in active mode, so active mode is also covered without TLS.
        make(*c.server, c.user, c.useTls, c.trust, /*passive*/ &c - cases != 3);
        EXPECT_EQ(step("connect"), QLatin1String(c.ok ? "ok" : "raised"));
        if (c.ok) EXPECT_EQ(step("mkdir", QStringLiteral("d") + QString::number(&c - cases)), QStringLiteral("ok"));
        // a transfer goes as the login went: under TLS when it did
        if (c.ok) EXPECT_EQ(step("put", local("short.txt")), QStringLiteral("ok"));
        // PASS must appear exactly when the connection succeeded, and be under TLS exactly when
        // the row says so.
        bool sawPass = false;
        for (const QJsonObject& e : c.server->ftpCommands())
            if (e.value(QStringLiteral("command")).toString() == QStringLiteral("PASS")) {
                sawPass = true;
                EXPECT_EQ(e.value(QStringLiteral("tls")).toBool(), c.loginUnderTls);
            }
        EXPECT_EQ(sawPass, c.ok);
        step("disconnect");
    }
}

// Files move both ways under explicit TLS, in passive and in active mode:
// every data connection goes under TLS and resumes the control
// connection's session (servers that want the data from the client that
// logged in ask for it), and the bytes arrive whole.
TEST_F(NetFtp, FilesMoveUnderTlsPassiveAndActive)
{
    LoopbackServer withTls(LoopbackServer::FtpWithTls);
    const QString root = withTls.dataFolder() + u'/';
    // 600 × 1024 = 614400 bytes. Each byte depends on its position and on its 1 KiB block, so a
    // dropped, repeated or shifted block changes the contents.
    QByteArray big(600 * 1024, Qt::Uninitialized);
    for (qsizetype i = 0; i < big.size(); ++i) big[i] = char((i * 7 + i / 1024) & 0xFF);
    p.write("big.bin", big);
    for (const bool passive : {true, false}) {
        SCOPED_TRACE(passive ? "passive" : "active");
        withTls.clearLog();
        make(withTls, "user", utUseExplicitTLS, true, passive);
        const QString name = passive ? QStringLiteral("p") : QStringLiteral("a");
        EXPECT_EQ(step("connect"), QStringLiteral("ok"));
        EXPECT_EQ(step("putas", local("up.txt"), name + ".txt"), QStringLiteral("ok"));
        EXPECT_EQ(read(root + name + ".txt"), QByteArray("uploaded contents"));
        EXPECT_EQ(step("putas", local("big.bin"), name + ".bin"), QStringLiteral("ok"));
        EXPECT_EQ(read(root + name + ".bin"), big);
        EXPECT_EQ(step("getover", name + ".bin", local("back.bin")), QStringLiteral("ok"));
        EXPECT_EQ(read(local("back.bin")), big);
        EXPECT_EQ(step("getover", name + ".txt", local("back.txt")), QStringLiteral("ok"));
        EXPECT_EQ(read(local("back.txt")), QByteArray("uploaded contents"));
        EXPECT_EQ(step("size", name + ".bin"), QStringLiteral("614400\nok"));
        EXPECT_EQ(step("get", QStringLiteral("none.txt"), local("never.txt")), QStringLiteral("raised"));
        EXPECT_EQ(step("noop"), QStringLiteral("ok"));
        EXPECT_EQ(step("disconnect"), QStringLiteral("ok"));

        QStringList commands;
        int data = 0;
        // Entries whose data is "tls" are data connections, and each must have resumed the control
        // connection's TLS session. Every other entry is a control command, each under TLS except
        // the AUTH that starts it.
        for (const QJsonObject& e : withTls.ftpCommands()) {
            if (e.value(QStringLiteral("data")).toString() == QStringLiteral("tls")) {
                ++data;
                EXPECT_TRUE(e.value(QStringLiteral("resumed")).toBool());
            } else {
                commands << e.value(QStringLiteral("command")).toString();
                if (!commands.last().startsWith(QStringLiteral("AUTH")))
                    EXPECT_TRUE(e.value(QStringLiteral("tls")).toBool()) << commands.last().toStdString();
            }
        }
        // Four transfers succeeded: two uploads and two downloads.
        EXPECT_EQ(data, 4);
        EXPECT_TRUE(commands.contains(QStringLiteral("PROT P")));
        // five data connections asked for, the last one refused (no such file)
        const QString open = passive ? QStringLiteral("EPSV") : QStringLiteral("EPRT |1|127.0.0.1|");
        // filter matches substrings, so EPRT counts whatever port follows the address.
        EXPECT_EQ(commands.filter(open).size(), 5) << commands.join(u',').toStdString();
        // disconnect sends QUIT as the last command.
        EXPECT_EQ(commands.last(), QStringLiteral("QUIT"));
    }
    for (const QString& m : messages) EXPECT_FALSE(m.contains(QStringLiteral("secret")));
}

} // namespace
} // namespace kestro::test
