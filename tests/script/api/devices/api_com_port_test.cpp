// The serial-port component as scripts use it, talking to the test through a
// pseudo-terminal pair that socat makes.

#include "../../HostFixture.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

using namespace kestro;
using namespace kestro::test;

namespace {

// Drives the scripted serial-port component against a pseudo-terminal pair made by socat in a
// temporary folder. The script's port opens the "theirs" end, and the test reads and writes the
// "ours" end directly through a non-blocking descriptor. The script's Act function takes an
// operation name, so each step is one run call. settings.ini sets the ANSI code page that 8-bit
// text passes through in both directions. started creates the component before each test, and
// TearDown closes the descriptor and stops socat.
const char* kForms = R"(<?xml version="1.0" encoding="utf-8"?>
<main>
  <frmMain Caption="Port" Width="300" Height="200" ScriptEnabled="True"/>
</main>
)";

const char* kScript = R"(
var C: TComPort;

procedure Received(Sender: TObject; Data: string);
begin
  Note('got ' + Data);
end;

function Act(Op, A: string; N: Integer): string;
var S: string; L: TStringList; K: Integer;
begin
  Result := '';
  if Op = 'create' then C := TComPort.Create(nil)
  else if Op = 'port' then C.Port := A
  else if Op = 'open' then Result := BoolToStr(C.Open, True)
  else if Op = 'close' then Result := BoolToStr(C.Close, True)
  else if Op = 'connected' then Result := BoolToStr(C.Connected, True)
  else if Op = 'read' then begin S := '?'; K := C.ReadString(S, N); Result := IntToStr(K) + '|' + S end
  else if Op = 'write' then Result := IntToStr(C.WriteString(A))
  else if Op = 'bytes' then Result := IntToStr(C.WriteBytes([0, 65, 255, 256]))
  else if Op = 'listen' then C.OnRecieveData := @Received
  else if Op = 'ports' then begin
    L := TStringList.Create;
    L.Add('left over');
    C.GetComPorts(L);
    Result := IntToStr(L.IndexOf('left over'));
    L.Free;
  end
  else if Op = 'free' then C.Free;
end;

begin
end.
)";

class ComPortApi : public ScriptApiTest {
protected:
    ComPortApi() : ScriptApiTest(kForms, kScript)
    {
        // The code page set here decides how bytes on the line map to script text and back.
        p.write("settings.ini", "[Options]\r\nAnsiCodePage=windows-1251\r\n");
    }
    void started() override
    {
        ours = dir.filePath(QStringLiteral("ours"));
        theirs = dir.filePath(QStringLiteral("theirs"));
        // socat links each pty end to a path in the temporary folder, so the tests can name the
        // ports by fixed paths.
        socat.start(QStringLiteral("socat"), {QStringLiteral("pty,raw,echo=0,link=") + theirs,
                                              QStringLiteral("pty,raw,echo=0,link=") + ours});
        ASSERT_TRUE(socat.waitForStarted());
        // The links appear only after socat has set up the pair, so this waits up to 100 × 20 ms =
        // 2 s for both.
        for (int i = 0; i < 100 && !(QFile::exists(ours) && QFile::exists(theirs)); ++i)
            QTest::qWait(20);
        // O_NONBLOCK lets received() drain whatever has arrived and stop when read finds nothing
        // more, instead of blocking.
        fd = ::open(QFile::encodeName(ours).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(fd, 0);
        // Every test starts with a created component in the script's variable C.
        act("create");
    }
    void TearDown() override
    {
        if (fd >= 0)
            ::close(fd);
        socat.kill();
        socat.waitForFinished();
    }
    QString act(const char* op, const QString& a = {}, int n = 0)
    {
        return run(QStringLiteral("Act"), {Variant(QString::fromLatin1(op)), Variant(a), Variant(n)}).toString();
    }
    void send(const QByteArray& bytes)
    {
        // The write must take every byte in one call, and the wait then gives socat time to pass
        // them to the other end.
        ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
        QTest::qWait(100); // through socat
    }
    QByteArray received()
    {
        QTest::qWait(100);
        QByteArray all;
        char buf[256];
        // With the non-blocking descriptor, read returns -1 once the pty is empty, which ends the
        // loop.
        for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;)
            all.append(buf, n);
        return all;
    }

    QTemporaryDir dir;
    QString ours, theirs;
    QProcess socat;
    int fd = -1;
};

} // namespace

TEST_F(ComPortApi, WritesAndReadsThroughThePort)
{
    act("port", theirs); // a path is used as given
    ASSERT_EQ(act("open"), QStringLiteral("True"));
    EXPECT_EQ(act("connected"), QStringLiteral("True"));

    struct Case {
        const char* what;
        QByteArray sent; // by the other end, before the read
        int count;
        QString read;
    };
    // The cases run in order and share one stream: "hello" is read as 3 bytes and then the
    // remaining 2, and the third case finds the line empty.
    const std::vector<Case> cases = {
        {"part of what arrived", "hello", 3, QStringLiteral("3|hel")},
        {"count above what is left", {}, 10, QStringLiteral("2|lo")},
        {"nothing arrives within the time-out", {}, 5, QStringLiteral("0|")},
        {"8-bit text in the code page", QByteArray("\xC0\xE1", 2), 5, QStringLiteral("2|Аб")},
    };
    for (const Case& c : cases) {
        if (!c.sent.isEmpty())
            send(c.sent);
        // The script seeds the out string with "?", so "0|" shows that a read with nothing to read
        // empties the string rather than leaving it as it was.
        EXPECT_EQ(act("read", {}, c.count), c.read) << c.what;
    }

    // Three characters go out as three bytes, each converted through the configured code page.
    EXPECT_EQ(act("write", QStringLiteral("Жж!")), QStringLiteral("3"));
    EXPECT_EQ(received(), QByteArray("\xC6\xE6!", 3));
    EXPECT_EQ(act("bytes"), QStringLiteral("4"));
    EXPECT_EQ(received(), QByteArray("\x00\x41\xFF\x00", 4)); // 256 goes out as 0

    EXPECT_EQ(act("close"), QStringLiteral("True"));
    // After Close, Connected reports False again.
    EXPECT_EQ(act("connected"), QStringLiteral("False"));
}

TEST_F(ComPortApi, ArrivingBytesGoToTheAttachedEventOnly)
{
    act("port", theirs);
    ASSERT_EQ(act("open"), QStringLiteral("True"));
    // Attaching OnRecieveData routes arriving bytes to the Received handler, which notes them.
    act("listen");
    send("xyz");
    QTest::qWait(100);
    // The handler got all three bytes in a single event.
    EXPECT_EQ(run(QStringLiteral("Report")).toString(), QStringLiteral("got xyz"));
    EXPECT_EQ(act("read", {}, 5), QStringLiteral("0|")); // not read again
}

TEST_F(ComPortApi, MissingPortAnswersFalse)
{
    act("port", QStringLiteral("ttyKestroNoSuchPort")); // looked up in /dev
    // A missing port makes Open answer False, and the later read and write each answer 0 rather
    // than raising.
    EXPECT_EQ(act("open"), QStringLiteral("False"));
    EXPECT_EQ(act("connected"), QStringLiteral("False"));
    EXPECT_EQ(act("read", {}, 5), QStringLiteral("0|"));
    EXPECT_EQ(act("write", QStringLiteral("x")), QStringLiteral("0"));
}

TEST_F(ComPortApi, PortListIsClearedFirst)
{
    // The list holds "left over" before GetComPorts, and its index of -1 afterwards shows the list
    // was cleared before being filled.
    EXPECT_EQ(act("ports"), QStringLiteral("-1"));
}
