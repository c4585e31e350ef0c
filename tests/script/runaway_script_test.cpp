// A project script that never returns, met as a user meets it: an endless
// loop in the main block ends when the user takes the offer to stop it; one
// in the main window's show procedure ends when the window is asked to
// close, in-process and in the real program on an X server (where a lost
// display ends the program too).

#include "script/HostFixture.h"
#include "script/XServer.h"

#include "shell/ExceptionHandler.h"
#include "shell/TfrmMainKestro.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <optional>
#include <thread>

namespace kestro::test {
namespace {

const char* kShowLoops = R"(<?xml version="1.0" encoding="utf-8"?>
<main>
  <frmMain Caption="Loops" Width="400" Height="300" ScriptEnabled="True" dbOnShow="MainShow"/>
</main>
)";

QString boxesText(const ScriptProject& p)
{
    QString out;
    for (const Box& b : p.boxes()) out += b.caption + u'|' + b.text + u'\n';
    return out;
}

TEST(RunawayScript, AnEndlessMainBlockEndsWhenTheUserTakesTheOfferToStopIt)
{
    ScriptProject p;
    p.write("forms.xml", kMainWindowOnly);
    p.write("settings.ini", "[Options]\n[Script]\nStopOfferAfter=1\n");
    p.script(QStringLiteral("var n: Integer;\nbegin\n  while True do n := n + 1;\nend.\n"));
    // the first offer is declined, the second taken
    Startup& s = p.start({QStringLiteral("no"), QStringLiteral("yes")});
    EXPECT_EQ(s.end(), InitEnd::Completed);
    const QList<Box> boxes = p.boxes();
    ASSERT_EQ(boxes.size(), 3) << boxesText(p).toStdString();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(boxes[i].caption, QStringLiteral("Script"));
        EXPECT_TRUE(boxes[i].text.contains(QStringLiteral("without letting the program answer.\rStop the script?")))
            << boxes[i].text.toStdString();
    }
    EXPECT_TRUE(boxes[2].text.startsWith(QStringLiteral("Initialization section\rEScriptStopped error raised, with message : "
                                                        "The script was stopped after running ")))
        << boxes[2].text.toStdString();
    // the host goes on: the script's procedures can be called
    EXPECT_TRUE(scriptHost()->CallFunction(QStringLiteral("NoSuchProcedure"), {}).isNull());
}

// The offer shown as a box: the user's click on Yes reaches it, though the
// pause keeps the user's input from the script's own windows.
TEST(RunawayScript, TheOfferToStopIsAnsweredWithTheMouse)
{
    ScriptProject p;
    p.write("forms.xml", kMainWindowOnly);
    p.write("settings.ini", "[Options]\n[Script]\nStopOfferAfter=1\n");
    p.script(QStringLiteral("procedure Loop;\nvar n: Integer;\nbegin\n  while True do n := n + 1;\nend;\n\nbegin\nend.\n"));
    Startup& s = p.start();
    ASSERT_EQ(s.end(), InitEnd::Completed) << boxesText(p).toStdString();
    s.mainWindow()->show();
    // boxes shown, not logged, until the end of the test
    struct ShownBoxes {
        QByteArray log = qgetenv("KESTRO_UI_LOG");
        ShownBoxes()
        {
            qunsetenv("KESTRO_UI_LOG");
            Ui::setLogForTests(QString(), {});
        }
        ~ShownBoxes()
        {
            qputenv("KESTRO_UI_LOG", log);
            Ui::setLogForTests(QString(), {});
        }
    } shown;
    ASSERT_FALSE(Ui::isLogged());
    // Yes is clicked once the offer shows; should the click not reach it,
    // Yes is pressed and the box hidden without input after a while, so the
    // loop ends anyway.
    int clicks = 0;
    bool pressedWithoutInput = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box->windowTitle() != QStringLiteral("Script")) return;
        QAbstractButton* yes = box->button(QMessageBox::Yes);
        if (clicks++ < 20) {
            QTest::mouseClick(yes, Qt::LeftButton);
        } else if (!pressedWithoutInput) {
            pressedWithoutInput = true;
            yes->click();
            box->hide();
        }
    });
    poll.start(100);
    QString stopped;
    try {
        scriptHost()->CallFunction(QStringLiteral("Loop"), {});
    } catch (const std::exception& e) {
        stopped = QString::fromUtf8(e.what());
    }
    poll.stop();
    EXPECT_FALSE(pressedWithoutInput) << "the click on Yes did not reach the box";
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(stopped.contains(QStringLiteral("The script was stopped after running "))) << stopped.toStdString();
}

// A recursion whose frames grow ends at the memory settings.ini allows the calls.
TEST(RunawayScript, ARecursionOfGrowingFramesEndsAtTheCallMemoryOfTheSettings)
{
    ScriptProject p;
    p.write("forms.xml", kMainWindowOnly);
    p.write("settings.ini", "[Options]\n[Script]\nCallMemory=32\n");
    p.script(QStringLiteral("procedure R(S: string);\nbegin\n  R(S + 'x');\nend;\n\nbegin\n  R('');\nend.\n"));
    Startup& s = p.start();
    EXPECT_EQ(s.end(), InitEnd::Completed);
    const QList<Box> boxes = p.boxes();
    ASSERT_EQ(boxes.size(), 1) << boxesText(p).toStdString();
    EXPECT_EQ(boxes[0].text, QStringLiteral("Initialization section\rEStackOverflow error raised, with message : "
                                            "Stack overflow: the calls under way hold more than 32 MB"));
}

TEST(RunawayScript, AnEndlessShowProcedureEndsWhenTheWindowIsAskedToClose)
{
    ScriptProject p;
    p.write("forms.xml", kShowLoops);
    p.script(QStringLiteral("procedure MainShow(Sender: TObject; Action: string);\n"
                            "var n: Integer;\nbegin\n  while True do n := n + 1;\nend;\n\nbegin\nend.\n"));
    installActions();
    Startup& s = p.start();
    ASSERT_EQ(s.end(), InitEnd::Completed) << boxesText(p).toStdString();
    QWidget* main = s.mainWindow();
    // the request arrives while the show procedure runs, past the first pause
    std::thread closer([main] {
        QThread::msleep(1500);
        QCoreApplication::postEvent(main, new QCloseEvent);
    });
    // the program's own application hands what escapes an event to the global handler
    GuardedNotify([main] {
        main->show();
        return true;
    });
    closer.join();
    // the window closes once the stopped procedure's error box is gone
    QElapsedTimer waiting;
    waiting.start();
    while (main->isVisible() && waiting.elapsed() < 20000) {
        QCoreApplication::processEvents();
        QThread::msleep(10);
    }
    EXPECT_FALSE(main->isVisible()) << "the window stayed open";
    const QList<Box> boxes = p.boxes();
    ASSERT_EQ(boxes.size(), 1) << boxesText(p).toStdString();
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Exception"));
    EXPECT_TRUE(boxes[0].text.startsWith(QStringLiteral("The script was stopped because its window was closed\rScript position: 4:")))
        << boxes[0].text.toStdString();
}

// ---------------------------------------------------------------- the real program

// The program's top-level window of this title on the X server.
Window windowNamed(Display* d, const char* title)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n)) return 0;
    for (unsigned i = 0; i < n && !found; ++i) {
        char* name = nullptr;
        if (XFetchName(d, children[i], &name) && name) {
            if (std::strcmp(name, title) == 0) found = children[i];
            XFree(name);
        }
    }
    if (children) XFree(children);
    return found;
}

// What a window manager sends when the user clicks the window's close button.
bool askToClose(const QString& display, const char* title)
{
    Display* d = XOpenDisplay(display.toLatin1().constData());
    if (!d) return false;
    const Window w = windowNamed(d, title);
    if (w) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = w;
        e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = long(XInternAtom(d, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        XSendEvent(d, w, False, NoEventMask, &e);
        XFlush(d);
    }
    XCloseDisplay(d);
    return w != 0;
}

struct RealProgram {
    ScriptProject p;
    QProcess program;

    // Starts the program on `display` with a main window whose show
    // procedure notes that it runs and then loops; true once it loops.
    bool start(const QString& display)
    {
        p.write("forms.xml", kShowLoops);
        p.script(QStringLiteral("procedure MainShow(Sender: TObject; Action: string);\n"
                                "var L: TStringList; n: Integer;\nbegin\n"
                                "  L := TStringList.Create; L.Add('looping'); L.SaveToFile(%1); L.Free;\n"
                                "  while True do n := n + 1;\nend;\n\nbegin\nend.\n")
                         .arg(p.outPath()));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), p.dir + QStringLiteral("config"));
        env.insert(QStringLiteral("KESTRO_UI_LOG"), p.dir + QStringLiteral("boxes.jsonl"));
        env.remove(QStringLiteral("KESTRO_UI_ANSWERS"));
        program.setProcessEnvironment(env);
        program.start(QStringLiteral(KESTRO_BINARY), {QStringLiteral("--project"), QDir(p.dir).absolutePath()});
        if (!program.waitForStarted(10000)) return false;
        for (int i = 0; i < 300 && p.output().isEmpty() && program.state() == QProcess::Running; ++i) QThread::msleep(100);
        return p.output() == QStringLiteral("looping");
    }
    // Waits a generous while for the program to end; kills it when it does not.
    bool ended()
    {
        if (program.waitForFinished(30000)) return true;
        program.kill();
        program.waitForFinished(5000);
        return false;
    }
    QString boxes() const
    {
        QFile f(p.dir + QStringLiteral("boxes.jsonl"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

TEST(RunawayScript, TheRealProgramEndsWhenItsLoopingWindowIsClosed)
{
    XServer x;
    if (!x.running()) GTEST_SKIP() << "no X server could be started";
    RealProgram r;
    ASSERT_TRUE(r.start(x.display())) << r.program.readAllStandardError().toStdString();
    ASSERT_TRUE(askToClose(x.display(), "Loops"));
    ASSERT_TRUE(r.ended()) << "the program went on looping";
    EXPECT_EQ(r.program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(r.program.exitCode(), 0) << r.program.readAllStandardError().toStdString();
    EXPECT_TRUE(r.boxes().contains(QStringLiteral("The script was stopped because its window was closed"))) << r.boxes().toStdString();
}

TEST(RunawayScript, TheRealProgramEndsWhenItsDisplayIsLost)
{
    std::optional<XServer> x;
    x.emplace();
    if (!x->running()) GTEST_SKIP() << "no X server could be started";
    RealProgram r;
    ASSERT_TRUE(r.start(x->display())) << r.program.readAllStandardError().toStdString();
    x.reset();
    ASSERT_TRUE(r.ended()) << "the program went on looping without its display";
    EXPECT_NE(r.program.exitStatus() == QProcess::NormalExit ? r.program.exitCode() : -1, 0);
}

} // namespace
} // namespace kestro::test
