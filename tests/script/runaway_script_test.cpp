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
#include <QCloseEvent>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWindow>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <functional>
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

// The offer to stop a script that keeps the program from answering is a
// box the user answers as any other: Alt+N, Escape and the window's close
// say No and the script goes on to its end, a click on Yes stops it; the
// program answers afterwards.
TEST(RunawayScript, TheOfferToStopTakesTheUsersAnswer)
{
    ScriptProject p;
    p.write("forms.xml", R"(<?xml version="1.0" encoding="utf-8"?>
<main>
  <frmMain Caption="Main" Width="400" Height="300" ScriptEnabled="True">
    <TdbEdit Name="edtNote" Left="10" Top="10" Width="200" Height="21" TabOrder="0"/>
  </frmMain>
</main>
)");
    p.write("settings.ini", "[Options]\n[Script]\nStopOfferAfter=1\n");
    p.script(QString::fromUtf8(kNotes) + QStringLiteral(
        "procedure RunFor(Seconds: Integer);\nvar Start: TDateTime; n: Integer;\nbegin\n"
        "  Start := Now;\n  while Now - Start < Seconds / 86400 do n := n + 1;\n"
        "  Note('ran to its end');\nend;\n\nbegin\nend.\n"));
    Startup& s = p.start();
    ASSERT_EQ(s.end(), InitEnd::Completed) << p.boxDump();
    QWidget* main = s.mainWindow();
    main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
    // from here on the boxes are shown and the user answers them
    struct ShownBoxes {
        const QByteArray log = qgetenv("KESTRO_UI_LOG");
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

    struct Round {
        const char* what;
        int seconds; // how long the script runs when nobody stops it
        std::function<void(QMessageBox*)> answer;
        QMessageBox::StandardButton meant;
    };
    const Round rounds[] = {
        {"Alt+N", 3, [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_N, Qt::AltModifier); }, QMessageBox::No},
        {"Escape", 3, [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); }, QMessageBox::No},
        {"the window's close", 3, [](QMessageBox* box) { box->windowHandle()->close(); }, QMessageBox::No},
        {"a click on Yes", 8, [](QMessageBox* box) { QTest::mouseClick(box->button(QMessageBox::Yes), Qt::LeftButton); },
         QMessageBox::Yes},
    };
    for (const Round& r : rounds) {
        SCOPED_TRACE(r.what);
        int offers = 0, lost = 0;
        QStringList others;
        QPointer<QMessageBox> current;
        int tries = 0;
        QTimer user;
        QObject::connect(&user, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) return;
            if (box->windowTitle() != QStringLiteral("Script")) {
                others << box->text();
                box->button(QMessageBox::Ok)->click();
                return;
            }
            if (box != current) {
                current = box;
                tries = 0;
                ++offers;
            }
            if (tries++ < 5) {
                r.answer(box);
                return;
            }
            // the box took none of the user's answers: put it away (its
            // default, No, is taken)
            ++lost;
            box->hide();
        });
        user.start(200);
        // a stopped procedure's error reaches its caller, here the test
        QString stopped;
        try {
            scriptHost()->CallFunction(QStringLiteral("RunFor"), {Variant(r.seconds)});
        } catch (const std::exception& e) {
            stopped = QString::fromUtf8(e.what());
        }
        user.stop();
        const QString notes = scriptHost()->CallFunction(QStringLiteral("Report"), {}).toString().trimmed();
        EXPECT_GE(offers, 1);
        EXPECT_EQ(lost, 0) << "the box did not take the user's answer";
        EXPECT_TRUE(others.isEmpty()) << others.join(u'\n').toStdString();
        if (r.meant == QMessageBox::No) {
            EXPECT_EQ(notes, QStringLiteral("ran to its end"));
            EXPECT_TRUE(stopped.isEmpty()) << stopped.toStdString();
        } else {
            EXPECT_TRUE(notes.isEmpty()) << notes.toStdString();
            EXPECT_TRUE(stopped.contains(QStringLiteral("The script was stopped after running"))) << stopped.toStdString();
        }
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
    // the program answers: a key typed into its window reaches the edit
    auto* note = main->findChild<QLineEdit*>(QStringLiteral("edtNote"));
    ASSERT_NE(note, nullptr);
    main->activateWindow();
    note->setFocus();
    QTest::keyClick(main->windowHandle(), Qt::Key_K);
    EXPECT_EQ(note->text(), QStringLiteral("k"));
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
