// The functions that need a real desktop, on a private X server: keyboard
// layouts (XKB groups), and the clipboard and command line of the real
// program. Without Xvfb they are skipped.

#include "../../HostFixture.h"
#include "../../XServer.h"

#include "platform/text/Languages.h"
#include "script/api/system/KeyboardLayouts.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QInputMethod>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

using namespace kestro;
using namespace kestro::test;

namespace {

const char* kForms = kMainWindowOnly;

// The script only wraps ChangeKeyboardLayout and GetKeyboardLayout, so that the fixture can call
// them by name through run().
const char* kScript = R"(
function Change(Lang: Integer): Boolean; begin Result := ChangeKeyboardLayout(Lang); end;
function Layout: Integer; begin Result := GetKeyboardLayout; end;

begin
end.
)";

// DISPLAY for the length of a test.
class DisplayScope {
public:
    // Both whether DISPLAY was set and its old value are taken before anything changes, so the
    // destructor can put back exactly what was there. An empty display unsets the variable rather
    // than setting it to an empty string.
    explicit DisplayScope(const QString& display) : had_(qEnvironmentVariableIsSet("DISPLAY")), old_(qgetenv("DISPLAY"))
    {
        if (display.isEmpty())
            qunsetenv("DISPLAY");
        else
            qputenv("DISPLAY", display.toLocal8Bit());
    }
    // If DISPLAY was unset before the scope, it is unset again, so a test never leaves behind a
    // variable it created.
    ~DisplayScope()
    {
        if (had_)
            qputenv("DISPLAY", old_);
        else
            qunsetenv("DISPLAY");
    }

private:
    // This is kept apart from old_ because an empty old value alone cannot tell an unset variable
    // from one set to nothing.
    bool had_;
    QByteArray old_;
};

class KeyboardLayouts : public ScriptApiTest {
protected:
    KeyboardLayouts() : ScriptApiTest(kForms, kScript) {}
    // The script function answers a Boolean, read back with toBool.
    bool change(int lang) { return run(QStringLiteral("Change"), {Variant(lang)}).toBool(); }
    int layout() { return run(QStringLiteral("Layout")).toInt(); }
};

TEST_F(KeyboardLayouts, GroupsOfTheXServerAreSwitchedByLanguage)
{
    XServer x;
    if (!x.running())
        GTEST_SKIP() << "no X server could be started";
    // Two groups, us then ru, so the first group and the starting layout are us.
    ASSERT_TRUE(x.client(QStringLiteral("setxkbmap"), {QStringLiteral("-layout"), QStringLiteral("us,ru")}));
    QByteArray query;
    // Some X servers ignore setxkbmap. The query shows whether the layouts really took, and the
    // test skips rather than fails if they did not.
    x.client(QStringLiteral("setxkbmap"), {QStringLiteral("-query")}, {}, &query);
    if (!query.contains("us,ru"))
        GTEST_SKIP() << "this X server keeps its own keymap: " << query.toStdString();
    // DISPLAY points at the private server only after both skip checks, and only until the test
    // returns.
    DisplayScope display(x.display());
    // The starting group is us, which the table in LanguageOfEachLayout maps to 9. The switch to
    // ru gives 25.
    EXPECT_EQ(layout(), 9);
    EXPECT_TRUE(change(25));
    EXPECT_EQ(layout(), 25);
    // no German layout installed: nothing changes
    EXPECT_FALSE(change(7));
    // The failed switch to 7 left the ru group in place.
    EXPECT_EQ(layout(), 25);
    EXPECT_TRUE(change(9));
    EXPECT_EQ(layout(), 9);
}

TEST_F(KeyboardLayouts, WithoutADesktopNothingSwitches)
{
    // With DISPLAY unset there is no X connection, so no switch can succeed.
    DisplayScope none{QString()};
    EXPECT_FALSE(change(9));
    // With no desktop the layout falls back to the language of the input method's locale; only the
    // low eight bits of that id are compared.
    EXPECT_EQ(layout(), LanguageIdOf(QGuiApplication::inputMethod()->locale()) & 0xFF);
}

TEST(KeyboardLayoutNames, LanguageOfEachLayout)
{
    const struct {
        const char* layout;
        int language;
    } cases[] = {
        {"us", 9}, {"gb", 9}, {"ru", 25}, {"ua", 34}, {"by", 35}, {"de", 7}, {"fr(azerty)", 12},
        {"es", 10}, {"il", 13}, {"ara", 1}, {"latam", 0}, {"", 0},
    };
    // A variant in parentheses, as in fr(azerty), still gives its base layout's language. Unknown
    // names and the empty name give 0.
    for (const auto& c : cases)
        EXPECT_EQ(api::languageOfLayout(QString::fromLatin1(c.layout)), c.language) << c.layout;
}

// The real program, started with --project under the X server: its script
// reads what another program put on the clipboard, leaves its own text there
// and notes its command line.
TEST(SystemDesktop, ClipboardAndCommandLineOfTheRunningProgram)
{
    XServer x;
    if (!x.running())
        GTEST_SKIP() << "no X server could be started";
    ScriptProject p;
    p.write("forms.xml", kForms);
    // The script writes six lines: the clipboard, ParamStr 0 to 2, ParamCount, and ParamStr(3) in
    // brackets, so that an empty value still shows up as "[]".
    p.script(QStringLiteral(R"(
var L: TStringList;
begin
  L := TStringList.Create;
  L.Add(ClipboardGet);
  L.Add(ParamStr(0));
  L.Add(IntToStr(ParamCount));
  L.Add(ParamStr(1));
  L.Add(ParamStr(2));
  L.Add('[' + ParamStr(3) + ']');
  ClipboardSet('set by the script');
  L.SaveToFile(%1);
end.
)")
                 .arg(p.outPath()));
    // The other program's text must be on the clipboard before the real program starts, because
    // its script reads it at once.
    ASSERT_TRUE(x.client(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                                   QStringLiteral("-i")},
                         QByteArray("from another program")));

    QProcess program;
    // The xcb platform and DISPLAY send the program to the private server. The config and UI log
    // paths sit inside the project directory, so the run writes nothing outside it.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("DISPLAY"), x.display());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), p.dir + QStringLiteral("config"));
    env.insert(QStringLiteral("KESTRO_UI_LOG"), p.dir + QStringLiteral("boxes.jsonl"));
    program.setProcessEnvironment(env);
    // This is an absolute path, because the program reports its arguments back as given and
    // notes[4] is compared with it.
    const QString dir = QDir(p.dir).absolutePath();
    program.start(QStringLiteral(KESTRO_BINARY), {QStringLiteral("--project"), dir});
    ASSERT_TRUE(program.waitForStarted(10000));
    // The loop polls every 100 ms for at most 300 rounds, about 30 s. It stops early once the
    // script's output exists or the program has exited.
    for (int i = 0; i < 300 && p.output().isEmpty() && program.state() == QProcess::Running; ++i)
        QThread::msleep(100);
    const QStringList notes = p.output().split(u'\n');

    // the program holds the clipboard while it runs
    QByteArray pasted;
    // The clipboard is read before terminate, while the program that set it is still running to
    // serve it.
    const bool read = x.client(QStringLiteral("xclip"), {QStringLiteral("-selection"), QStringLiteral("clipboard"),
                                                         QStringLiteral("-o")},
                               {}, &pasted);
    // The program gets 10 s to stop after terminate before it is killed, so a hung program does
    // not outlive the test.
    program.terminate();
    if (!program.waitForFinished(10000))
        program.kill();

    // On a wrong line count, the failure prints both the script's output and the program's stderr.
    ASSERT_EQ(notes.size(), 6) << p.output().toStdString() << program.readAllStandardError().toStdString();
    EXPECT_EQ(notes[0], QStringLiteral("from another program"));
    // The paths are compared canonically, so a symlink or a relative path to the same binary still
    // matches.
    EXPECT_EQ(QFileInfo(notes[1]).canonicalFilePath(), QFileInfo(QStringLiteral(KESTRO_BINARY)).canonicalFilePath());
    // The two arguments are --project and the directory; ParamStr(0) is not counted.
    EXPECT_EQ(notes[2], QStringLiteral("2"));
    EXPECT_EQ(notes[3], QStringLiteral("--project"));
    EXPECT_EQ(notes[4], dir);
    EXPECT_EQ(notes[5], QStringLiteral("[]"));
    EXPECT_TRUE(read);
    EXPECT_EQ(pasted, QByteArray("set by the script"));
}

} // namespace
