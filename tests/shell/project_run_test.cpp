// The real program started on small project folders, as a user or a desktop
// launcher starts it: its exit status, standard streams and boxes.

#include "RealProgram.h"
#include "script/XServer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {

struct RunResult {
    int exitCode = -1;
    bool finished = false;
    QString out, err, boxes;
};

class ProjectRun : public testing::Test {
protected:
    void write(const QString& name, const QByteArray& content)
    {
        QDir().mkpath(QFileInfo(tmp.filePath(name)).absolutePath());
        QFile f(tmp.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }
    void writeProject(const QByteArray& forms, const QByteArray& script = {})
    {
        write("project/forms.xml", forms);
        write("project/tables.ini", "[customers]\n-name=TEXT\n");
        write("project/settings.ini", "[Options]\n");
        if (!script.isEmpty())
            write("project/Script/script.pas", script);
    }
    // Boxes are logged and answered with their default button; a program
    // that does not end is killed after a generous wait.
    RunResult run(const QStringList& args)
    {
        QProcess p;
        p.setProcessEnvironment(kestro::test::programEnvironment(tmp.path()));
        QFile::remove(tmp.filePath("boxes.jsonl"));
        p.start(QStringLiteral(KESTRO_BINARY), args);
        RunResult r;
        r.finished = p.waitForStarted(30000) && p.waitForFinished(30000);
        if (!r.finished) {
            p.kill();
            p.waitForFinished();
        }
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.out = QString::fromUtf8(p.readAllStandardOutput());
        r.err = QString::fromUtf8(p.readAllStandardError());
        QFile log(tmp.filePath("boxes.jsonl"));
        if (log.open(QIODevice::ReadOnly))
            r.boxes = QString::fromUtf8(log.readAll());
        return r;
    }
    QString project() const { return tmp.filePath("project"); }
    // A form's show procedure that notes in `marker` that the form is shown.
    static QByteArray notesShown(const char* procedure, const QString& marker)
    {
        return QByteArray("procedure ") + procedure + "(Sender: TObject; Action: string);\nvar S: TStringList;\nbegin\n"
               "  S := TStringList.Create;\n  S.Add('shown');\n  S.SaveToFile('" + marker.toUtf8() + "');\n  S.Free;\n"
               "end;\n\n";
    }
    // Starts the real program on the project on `platform` and waits until
    // `marker` is written (or the program ended); true when it is.
    bool startUntil(QProcess& p, const QString& marker, const QString& platform, const QString& display = {})
    {
        QProcessEnvironment env = kestro::test::programEnvironment(tmp.path());
        env.insert("QT_QPA_PLATFORM", platform);
        if (!display.isEmpty())
            env.insert("DISPLAY", display);
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(KESTRO_BINARY), {"--project", project()});
        if (!p.waitForStarted(30000))
            return false;
        for (int i = 0; i < 600 && !QFile::exists(marker) && p.state() == QProcess::Running; ++i)
            p.waitForFinished(50);
        return QFile::exists(marker);
    }

    QTemporaryDir tmp;
};

// The main window closed by its own show procedure, before the event loop
// runs: the program still ends, with status 0.
TEST_F(ProjectRun, ClosingTheMainWindowFromItsShowProcedureEndsTheProgram)
{
    const struct {
        const char* name;
        const char* body;
    } cases[] = {
        {"close-form button", "  frmMain.btnClose.Click;\n"},
        {"Close", "  frmMain.Close;\n"},
        {"Hide then Close", "  frmMain.Hide;\n  frmMain.Close;\n"},
    };
    for (const auto& c : cases) {
        writeProject("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<main>\n"
                     "  <frmMain Caption=\"Closes\" Width=\"300\" Height=\"200\" ScriptEnabled=\"True\" "
                     "dbOnShow=\"MainShow\">\n"
                     "    <TdbButton Name=\"btnClose\" Caption=\"Close\" Left=\"10\" Top=\"10\" Width=\"80\" "
                     "Height=\"25\" dbActionType=\"adbCloseForm\"/>\n"
                     "  </frmMain>\n</main>\n",
                     QByteArray("procedure MainShow(Sender: TObject; Action: string);\nbegin\n") + c.body +
                         "end;\n\nbegin\nend.\n");
        const RunResult r = run({"--project", project()});
        EXPECT_TRUE(r.finished) << c.name;
        EXPECT_EQ(r.exitCode, 0) << c.name << ": " << r.err.toStdString();
        EXPECT_TRUE(r.boxes.isEmpty()) << c.name << ": " << r.boxes.toStdString();
    }
}

// Libraries only some features need are opened by their first use: a
// started program has not mapped them.
TEST_F(ProjectRun, StartingLoadsNoLibraryOnlySomeFeaturesNeed)
{
    const QString shown = tmp.filePath("shown.txt");
    writeProject("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<main>\n"
                 "  <frmMain Caption=\"Waits\" Width=\"300\" Height=\"200\" ScriptEnabled=\"True\" "
                 "dbOnShow=\"MainShow\"/>\n</main>\n",
                 notesShown("MainShow", shown) + "begin\nend.\n");
    QProcess p;
    const bool started = startUntil(p, shown, "offscreen");
    QFile maps(QStringLiteral("/proc/%1/maps").arg(p.processId()));
    const bool read = started && maps.open(QIODevice::ReadOnly);
    const QString mapped = read ? QString::fromUtf8(maps.readAll()) : QString();
    p.kill();
    p.waitForFinished();
    ASSERT_TRUE(read) << p.readAllStandardError().toStdString();
    ASSERT_TRUE(mapped.contains("libQt6Widgets")) << "the read shows what the program mapped";
    for (const char* library : {"libzip.so", "libxlsxwriter.so", "libcrypto.so", "libssl.so", "libcurl.so", "libmariadb.so"})
        EXPECT_FALSE(mapped.contains(QString::fromLatin1(library))) << library;
}

TEST_F(ProjectRun, HelpPrintsTheUsage)
{
    for (const char* flag : {"--help", "-h"}) {
        const RunResult r = run({flag});
        EXPECT_TRUE(r.finished) << flag;
        EXPECT_EQ(r.exitCode, 0) << flag;
        EXPECT_TRUE(r.out.startsWith("Usage: kestro")) << flag << ": " << r.out.toStdString();
        EXPECT_TRUE(r.out.contains("--project DIR")) << flag;
        EXPECT_TRUE(r.boxes.isEmpty()) << flag;
    }
}

// A launcher shows no terminal: the reason is in a box as well.
TEST_F(ProjectRun, AMissingProjectFolderIsToldInABoxAndOnStandardError)
{
    const QString missing = tmp.filePath("no-such-project");
    const RunResult r = run({"--project", missing});
    EXPECT_TRUE(r.finished);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.err.contains(missing)) << r.err.toStdString();
    EXPECT_TRUE(r.boxes.contains("\"caption\":\"Error\"")) << r.boxes.toStdString();
    EXPECT_TRUE(r.boxes.contains(missing)) << r.boxes.toStdString();
}

TEST_F(ProjectRun, AFormsFileWithoutAFormEndsWithABox)
{
    writeProject("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<main>\n</main>\n");
    const RunResult r = run({"--project", project()});
    EXPECT_TRUE(r.finished);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(r.boxes.contains("The file holds no form.")) << r.boxes.toStdString();
    EXPECT_FALSE(QFileInfo::exists(project() + "/sqlite.db"));
}

// Qt paints a window's controls recursively, sibling after sibling: a form
// of 30,000 overflowed the stack at its first paint. It is refused with a
// box naming the form and the count, before anything is built.
TEST_F(ProjectRun, AFormWithTooManyControlsIsRefusedWithABox)
{
    QByteArray labels;
    for (int i = 0; i < 30000; ++i)
        labels += "<TdbLabel Caption=\"x\" Left=\"" + QByteArray::number(i % 300) + "\" Top=\"" +
                  QByteArray::number(i / 300 % 200) + "\" Width=\"20\" Height=\"14\"/>";
    writeProject("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<main>\n<frmMain Caption=\"Many\" Width=\"300\" "
                 "Height=\"200\">\n" +
                 labels + "\n</frmMain>\n</main>\n");
    const RunResult r = run({"--project", project()});
    EXPECT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.boxes.contains("The form \\\"frmMain\\\" holds 30000 controls")) << r.boxes.toStdString();
    EXPECT_FALSE(QFileInfo::exists(project() + "/sqlite.db"));
}

// What tables.ini holds is taken as written, but a slip is told on standard
// error with the file, the line and the section.
TEST_F(ProjectRun, TablesIniSlipsAreToldWithTheirPlace)
{
    writeProject("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<main>\n"
                 "  <frmMain Caption=\"T\" Width=\"300\" Height=\"200\" ScriptEnabled=\"True\" dbOnShow=\"MainShow\"/>\n"
                 "</main>\n",
                 "procedure MainShow(Sender: TObject; Action: string);\nbegin\n  frmMain.Close;\nend;\n\nbegin\nend.\n");
    write("project/tables.ini", "[customers]\n-name=TEXT\n_note=\n_size=INTEGER(99999999999)\n\n[orders]\n_qty=integer\n"
                                "[customers]\n_city=TEXT\n");
    const RunResult r = run({"--project", project()});
    EXPECT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString file = project() + "/tables.ini";
    for (const QString& told : {file + ":3: [customers] the field \"note\" has no type",
                                file + ":4: [customers] the type \"INTEGER(99999999999)\" of the field \"size\"",
                                file + ":8: [customers] the section is opened again (first at line 1)",
                                file + ":7: [orders] the type \"integer\" of the field \"qty\""})
        EXPECT_TRUE(r.err.contains(told)) << told.toStdString() << "\n" << r.err.toStdString();

    QFile::remove(file);
    const RunResult none = run({"--project", project()});
    EXPECT_EQ(none.exitCode, 0) << none.err.toStdString();
    EXPECT_TRUE(none.err.contains(file + ": the file does not exist")) << none.err.toStdString();
}

// On an X desktop a form stays over the window it was opened from, also
// when the user brings that window forward (a click on it, a file dialog
// coming and going): the window manager is told which window each form
// belongs to, as it is for dialogs.
TEST_F(ProjectRun, AFormStaysOverTheWindowItWasOpenedFrom)
{
    kestro::test::XServer x;
    if (!x.running())
        GTEST_SKIP() << "no X server could be started";
    const QString shown = tmp.filePath("shown.txt");
    writeProject("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<main>\n"
                 "  <frmMain Caption=\"Owner\" Width=\"400\" Height=\"300\" ScriptEnabled=\"True\" "
                 "dbOnShow=\"MainShow\">\n"
                 "    <TdbButton Name=\"btnList\" Caption=\"List\" Left=\"10\" Top=\"10\" Width=\"80\" "
                 "Height=\"25\" dbActionType=\"adbShowForm\" dbFormName=\"frmList\"/>\n"
                 "  </frmMain>\n"
                 "  <frmList Caption=\"Listed\" Width=\"300\" Height=\"200\" dbOnShow=\"ListShow\"/>\n"
                 "</main>\n",
                 "procedure MainShow(Sender: TObject; Action: string);\nbegin\n  frmMain.btnList.Click;\nend;\n\n" +
                     notesShown("ListShow", shown) + "begin\nend.\n");
    QProcess p;
    const bool started = startUntil(p, shown, "xcb", x.display());
    // the windows by their titles, and what the list's window is kept over
    QByteArray tree, transient;
    const auto windowId = [&](const char* title) {
        const QRegularExpression line(QStringLiteral("(0x[0-9a-f]+) \"%1\"").arg(QLatin1String(title)));
        return line.match(QString::fromLatin1(tree)).captured(1);
    };
    const bool listed = started && x.client("xwininfo", {"-root", "-tree"}, {}, &tree);
    const QString owner = windowId("Owner"), list = windowId("Listed");
    if (listed && !list.isEmpty())
        x.client("xprop", {"-id", list, "WM_TRANSIENT_FOR"}, {}, &transient);
    p.kill();
    p.waitForFinished();
    ASSERT_TRUE(listed) << p.readAllStandardError().toStdString();
    ASSERT_FALSE(owner.isEmpty()) << tree.toStdString();
    ASSERT_FALSE(list.isEmpty()) << tree.toStdString();
    EXPECT_TRUE(QString::fromLatin1(transient).trimmed().endsWith(QStringLiteral("# ") + owner)) << transient.toStdString();
}

} // namespace
