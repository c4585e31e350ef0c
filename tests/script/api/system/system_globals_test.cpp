// The system global functions against the machine they run on: user and
// machine names, the volume serial, the tick count, the environment and the
// command line, processes, waiting, sounds and the clipboard.

#include "../../HostFixture.h"

#include "controls/Hints.h"
#include "platform/text/Languages.h"
#include "platform/desktop/Processes.h"
#include "script/api/system/Sounds.h"
#include "script/api/system/SystemGlobals.h"

#include <gtest/gtest.h>

#include <QClipboard>
#include <QCursor>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLocale>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>

using namespace kestro;
using namespace kestro::test;

namespace {

// The edit sits on the second tab, so a hint on it has to bring that page forward.
const char* kForms = R"(<?xml version="1.0" encoding="utf-8"?>
<main>
  <frmMain Caption="Main" Width="400" Height="300" ScriptEnabled="True">
    <TdbPageControl Name="pages" Left="10" Top="10" Width="300" Height="200">
      <TdbTabSheet Name="tabA" Caption="A" PageIndex="0"/>
      <TdbTabSheet Name="tabB" Caption="B" PageIndex="1">
        <TdbEdit Name="edtB" Left="10" Top="10" Width="100" Height="21"/>
      </TdbTabSheet>
    </TdbPageControl>
  </frmMain>
</main>
)";

// Each wrapper exposes one system global to the test by name. Cursor takes var parameters so its
// results come back through the argument array.
const char* kScript = R"(
function UserName: string; begin Result := GetUserName; end;
function ComputerName: string; begin Result := GetComputerName; end;
function Serial(Drive: string): string; begin Result := GetHardDiskSerial(Drive); end;
function Ticks: Variant; begin Result := GetTickCount; end;
function LangID: Integer; begin Result := GetUserDefaultLangID; end;
function Env(Name: string): string; begin Result := GetEnvironmentVariable(Name); end;
function Param(I: Integer): string; begin Result := ParamStr(I); end;
function Params: Integer; begin Result := ParamCount; end;
function Kill(Name: string): Integer; begin Result := KillTask(Name); end;
procedure Wait(Ms: Integer); begin Sleep(Ms); end;
procedure Tone(F, Ms: Integer); begin Beep(F, Ms); end;
procedure Event(T: Integer); begin MessageBeep(T); end;
function Play(F: string): Boolean; begin Result := PlaySound(F); end;
procedure Copy(S: string); begin ClipboardSet(S); end;
function Paste: string; begin Result := ClipboardGet; end;
procedure Cursor(var X, Y: Integer); begin GetCursorPos(X, Y); end;
procedure HintOnEdit; begin ShowHint(frmMain.edtB, 'Fill this in'); end;
procedure HintOnScreen; begin ShowHint(nil, 'Anywhere', 20, 30, 500); end;

begin
end.
)";

class SystemGlobals : public ScriptApiTest {
protected:
    SystemGlobals() : ScriptApiTest(kForms, kScript) {}

    // This runs a script function and returns its result as a string.
    QString text(const char* function, const VariantArray& args = {})
    {
        return run(QString::fromLatin1(function), args).toString();
    }
};

// This runs a program, waits at most 10 s, and returns its standard output trimmed. If the program
// fails or has no output, the result is an empty string.
QString command(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(10000);
    return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
}

TEST_F(SystemGlobals, UserAndMachineAsTheSystemTellsThem)
{
    // The user name must match what id -un prints for the same process.
    EXPECT_EQ(text("UserName"), command("id", {"-un"}));
    const QString host = command("hostname", {});
    // Only the first dot-separated label of the host name is used, upper-cased and cut to 15
    // characters: "build-box.example.org" gives "BUILD-BOX".
    EXPECT_EQ(text("ComputerName"), host.section(u'.', 0, 0).toUpper().left(15));
    EXPECT_EQ(run(QStringLiteral("LangID")).toInt(), LanguageIdOf(QLocale::system()));

    // the drive C is the file system holding "/"
    const QString uuid = command("findmnt", {"-no", "UUID", "/"});
    // The expected serial is derived the same way from the UUID findmnt reports for "/".
    const QString expected = api::volumeSerialFromUuid(uuid);
    EXPECT_EQ(text("Serial", {Variant(QStringLiteral("C"))}), expected) << uuid.toStdString();
    // A drive letter with a colon and backslash, in either case, names the same drive as "C".
    EXPECT_EQ(text("Serial", {Variant(QStringLiteral("c:\\"))}), expected);
    // Any other drive, an empty name, or a digit has no serial and gives the empty string.
    for (const char* other : {"D", "", "1"})
        EXPECT_EQ(text("Serial", {Variant(QString::fromLatin1(other))}), QString()) << other;
}

TEST(SystemNames, SerialAndComputerNameFromTheirSources)
{
    const struct {
        const char* uuid;
        const char* serial;
    } serials[] = {
        // a FAT volume's UUID is its serial
        {"ABCD-1234", "2882343476"}, {"1b4e28ba-2fa1-11d2-883f-0016d3cca427", "458107066"},
        {"ffffffff-0000", "4294967295"}, {"", ""}, {"12AB", ""}, {"zz00-0000", ""},
    };
    // The first eight hex digits, with the dash skipped, are read as an unsigned decimal:
    // "ABCD-1234" is 0xABCD1234 = 2882343476, and "ffffffff-0000" gives the 32-bit maximum
    // 4294967295. Fewer than eight hex digits, as in "12AB", or a non-hex digit gives the empty
    // string.
    for (const auto& c : serials)
        EXPECT_EQ(api::volumeSerialFromUuid(QString::fromLatin1(c.uuid)), QLatin1String(c.serial)) << c.uuid;
    EXPECT_EQ(api::computerNameFrom(QStringLiteral("build-box.example.org")), QStringLiteral("BUILD-BOX"));
    // Names longer than 15 characters are cut: "a-very-long-machine-name" keeps "A-VERY-LONG-MAC".
    EXPECT_EQ(api::computerNameFrom(QStringLiteral("a-very-long-machine-name")), QStringLiteral("A-VERY-LONG-MAC"));
    // no udev links: no serial
    QTemporaryDir empty;
    // A directory with no entries yields no serial rather than an error.
    EXPECT_EQ(api::rootVolumeSerial(empty.path()), QString());
}

TEST_F(SystemGlobals, TickCountIsTheTimeSinceBootUnsigned)
{
    QFile uptime(QStringLiteral("/proc/uptime"));
    ASSERT_TRUE(uptime.open(QIODevice::ReadOnly));
    // The first field of /proc/uptime is the number of seconds since boot.
    const double seconds = QString::fromLatin1(uptime.readAll()).section(u' ', 0, 0).toDouble();
    const Variant ticks = run(QStringLiteral("Ticks"));
    EXPECT_GE(ticks.toInt64(), 0);
    // Ticks are an unsigned 32-bit count, so the value is kept in [0, 2^32) even though it is read
    // as int64.
    EXPECT_LT(ticks.toInt64(), std::int64_t(1) << 32);
    // Milliseconds since boot wrap at 2^32. At 50 days of uptime, 4,320,000,000 ms becomes
    // 25,032,704.
    const std::int64_t expected = std::int64_t(seconds * 1000) % (std::int64_t(1) << 32);
    // The 2 s tolerance covers the time between reading /proc/uptime and running the script.
    EXPECT_NEAR(double(ticks.toInt64()), double(expected), 2000);
}

TEST_F(SystemGlobals, EnvironmentAndCommandLine)
{
    // A value that itself contains '=' must come back whole.
    qputenv("KESTRO_SYSTEM_TEST", "value=1");
    EXPECT_EQ(text("Env", {Variant(QStringLiteral("KESTRO_SYSTEM_TEST"))}), QStringLiteral("value=1"));
    EXPECT_EQ(text("Env", {Variant(QStringLiteral("KESTRO_NOT_SET_ANYWHERE"))}), QString());
    EXPECT_EQ(text("Param", {Variant(0)}), QCoreApplication::applicationFilePath());
    const QStringList args = QCoreApplication::arguments();
    // ParamCount does not count the program path at index 0.
    EXPECT_EQ(run(QStringLiteral("Params")).toInt(), args.size() - 1);
    // An index equal to the count is one past the last argument, and -1 is before the first; both
    // give the empty string.
    EXPECT_EQ(text("Param", {Variant(int(args.size()))}), QString());
    EXPECT_EQ(text("Param", {Variant(-1)}), QString());
}

TEST_F(SystemGlobals, KillTaskEndsTheProcessesOfThatName)
{
    QTemporaryDir bin;
    // The copy of sleep gets a name that includes this test's pid, so KillTask matches only the
    // process started here.
    const QString name = QStringLiteral("kestro-sleep-%1").arg(QCoreApplication::applicationPid());
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), bin.filePath(name)));
    QFile::setPermissions(bin.filePath(name), QFile::ReadOwner | QFile::ExeOwner);
    QProcess sleeper;
    sleeper.start(bin.filePath(name), {QStringLiteral("60")});
    ASSERT_TRUE(sleeper.waitForStarted());
    // the file name ignoring case, as projects from another system write it
    EXPECT_EQ(run(QStringLiteral("Kill"), {Variant(name.toUpper())}).toInt(), 1);
    ASSERT_TRUE(sleeper.waitForFinished(5000));
    // The process ended by a signal, which QProcess reports as a crash exit.
    EXPECT_EQ(sleeper.exitStatus(), QProcess::CrashExit);
    // With the process gone, a second KillTask finds nothing and reports 0.
    EXPECT_EQ(run(QStringLiteral("Kill"), {Variant(name)}).toInt(), 0);
}

TEST_F(SystemGlobals, SleepAndBeepBlockForTheirTime)
{
    QStringList asked;
    // The hook records each sound request in asked. The previous hook is put back before the
    // checks, and because only EXPECTs come before that, the restore always runs.
    const api::SoundTrace previous = api::setSoundTraceHook([&](const QString& s) { asked << s; });
    QElapsedTimer clock;
    clock.start();
    // Sleep must block for at least the time asked.
    run(QStringLiteral("Wait"), {Variant(200)});
    EXPECT_GE(clock.elapsed(), 200);
    clock.restart();
    // Beep also blocks for its duration, not only Sleep.
    run(QStringLiteral("Tone"), {Variant(440), Variant(200)});
    EXPECT_GE(clock.elapsed(), 200);
    // Six message-beep types are sent, but the expected list holds only four traced events for
    // them.
    for (int type : {0, 1, 2, 3, 5, -1})
        run(QStringLiteral("Event"), {Variant(type)});
    api::setSoundTraceHook(previous);
    EXPECT_EQ(asked, QStringList({"tone 440 200", "event bell", "event dialog-information", "event dialog-warning",
                                  "event dialog-error"}));
}

TEST_F(SystemGlobals, PlaySoundStartsOnlyAWaveFile)
{
    // A missing file is not played.
    EXPECT_FALSE(run(QStringLiteral("Play"), {Variant(p.dir + QStringLiteral("missing.wav"))}).toBool());
    // The file has a RIFF header but no WAVE form, so it must also be refused.
    p.write("noise.wav", "RIFF\x04\0\0\0JUNK");
    EXPECT_FALSE(run(QStringLiteral("Play"), {Variant(p.dir + QStringLiteral("noise.wav"))}).toBool());
}

TEST_F(SystemGlobals, ClipboardRoundTrip)
{
    // A non-ASCII text checks that the clipboard round trip keeps the characters.
    run(QStringLiteral("Copy"), {Variant(QStringLiteral("Zürich 42"))});
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Zürich 42"));
    // Text put on the clipboard from outside the script must be what Paste reads.
    QGuiApplication::clipboard()->setText(QStringLiteral("from outside"));
    EXPECT_EQ(text("Paste"), QStringLiteral("from outside"));
}

TEST_F(SystemGlobals, HintOverAControlBringsItsPageForward)
{
    auto* pages = child<QTabWidget>("pages");
    ASSERT_NE(pages, nullptr);
    // The test starts on tab A, so the move to tab B shows that the hint caused it.
    pages->setCurrentIndex(0);
    run(QStringLiteral("HintOnEdit"));
    EXPECT_EQ(pages->currentWidget(), child<QWidget>("tabB"));
    // The hint also gives focus to the control it points at.
    EXPECT_EQ(main->focusWidget(), child<QWidget>("edtB"));
    run(QStringLiteral("HintOnScreen"));
    // A hint with no control and a screen position leaves the current page alone.
    EXPECT_EQ(pages->currentWidget(), child<QWidget>("tabB"));
}

TEST_F(SystemGlobals, CursorPositionOnTheScreen)
{
    QCursor::setPos(123, 45);
    VariantArray xy{Variant(0), Variant(0)};
    // CallFunction1 is used because it writes the var parameters back into xy, where the test
    // reads them.
    host->CallFunction1(QStringLiteral("Cursor"), xy);
    // The script's values are compared with the position Qt reports now.
    EXPECT_EQ(xy[0].toInt(), QCursor::pos().x());
    EXPECT_EQ(xy[1].toInt(), QCursor::pos().y());
    EXPECT_EQ(QCursor::pos(), QPoint(123, 45));
}

} // namespace
