// The command-line runner: output, exit codes and the error lines.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Finished {
    int code = -1;
    QString out, err;
};

QString runnerPath()
{
    const QString exe = QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/kestro-pascal");
    return QFileInfo::exists(exe) ? exe : QString();
}

void writeFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(content);
}

// The runner on FILE as given, started in the folder WORKDIR; boxes are
// logged to UILOG when one is named.
Finished runIn(const QString& workDir, const QString& file, const QString& uiLog = {})
{
    QProcess p;
    // as a person starts it: boxes are not logged
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("KESTRO_UI_LOG"));
    if (!uiLog.isEmpty()) env.insert(QStringLiteral("KESTRO_UI_LOG"), uiLog);
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(workDir);
    p.start(runnerPath(), {file});
    p.waitForFinished(10000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

Finished runner(const QByteArray& source)
{
    if (runnerPath().isEmpty()) return {};
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("prog.pas"));
    writeFile(path, source);
    return runIn(dir.path(), path);
}

TEST(Runner, ExitCodesAndMessages)
{
    const Finished ok = runner("begin Write('a', 1); WriteLn(2.5); WriteLn end.");
    if (ok.code == -1) GTEST_SKIP() << "kestro-pascal is not built";
    EXPECT_EQ(ok.code, 0);
    EXPECT_EQ(ok.out, QStringLiteral("a12.5\n\n"));

    const Finished bad = runner("begin\n  x := 1;\nend.");
    EXPECT_EQ(bad.code, 1);
    EXPECT_EQ(bad.err, QStringLiteral("2:3: Undeclared identifier: 'x'\n"));

    const Finished fails = runner("var a: array[0..1] of Integer;\nbegin\n  WriteLn('before');\n  a[2] := 1;\nend.");
    EXPECT_EQ(fails.code, 2);
    EXPECT_EQ(fails.out, QStringLiteral("before\n"));
    EXPECT_TRUE(fails.err.startsWith(QStringLiteral("ERangeError: Index out of bounds (2)\n"))) << fails.err.toStdString();
    EXPECT_TRUE(fails.err.contains(QStringLiteral("4:3"))) << fails.err.toStdString();
}

// The runner has the library every project script sees: its classes and constants too.
TEST(Runner, HasTheWholeLibrary)
{
    const Finished r = runner("var sl: TStringList;\n"
                              "begin sl := TStringList.Create;\n"
                              "  try sl.Add('b'); sl.Add('a'); sl.Sort; WriteLn(sl.CommaText) finally sl.Free end;\n"
                              "  WriteLn(StringReplace('a-b-c', '-', '+', [rfReplaceAll]), ' ', mrOk > 0);\n"
                              "  WriteLn(1, 2, 3, 4, 5, 6, 7, 8, 9, 10)\n"
                              "end.");
    if (r.code == -1) GTEST_SKIP() << "kestro-pascal is not built";
    EXPECT_EQ(r.err, QString());
    EXPECT_EQ(r.out, QStringLiteral("a,b\na+b+c TRUE\n12345678910\n"));
    EXPECT_EQ(r.code, 0);
}

// The runner shows no windows: a box answers its default button and says so.
TEST(Runner, BoxesAnswerTheirDefaultWithAWarning)
{
    const Finished r = runner("begin ShowMessage('hello'); WriteLn(MessageDlg('Go on?', mtConfirmation, mbYesNo, 0) = mrYes) end.");
    if (r.code == -1) GTEST_SKIP() << "kestro-pascal is not built";
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, QStringLiteral("TRUE\n"));
    EXPECT_EQ(r.err.count(QStringLiteral("dialog not shown")), 2) << r.err.toStdString();
}

// A box's caption is the program's name, as an application's would be.
TEST(Runner, BoxesCarryTheProgramsName)
{
    if (runnerPath().isEmpty()) GTEST_SKIP() << "kestro-pascal is not built";
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("box.pas")), "begin ShowMessage('hello') end.");
    const QString log = dir.filePath(QStringLiteral("ui.log"));
    const Finished r = runIn(dir.path(), QStringLiteral("box.pas"), log);
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("\"caption\":\"kestro-pascal\",\"text\":\"hello\"")) << log.toStdString();
}

// A file stream the program never frees still has all it was given when the
// runner has ended: the program's objects are finished before the process is.
TEST(Runner, ObjectsLeftOpenAreFinishedAtExit)
{
    if (runnerPath().isEmpty()) GTEST_SKIP() << "kestro-pascal is not built";
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("out.txt"));
    for (const char* ending : {"end.", "raise Exception.Create('late') end."}) {
        SCOPED_TRACE(ending);
        const QByteArray source = "var f: TFileStream; sl: TStringList;\n"
                                  "begin f := TFileStream.Create('" + out.toUtf8() + "', fmCreate);\n"
                                  "  sl := TStringList.Create; sl.Add('kept'); sl.SaveToStream(f);\n  " + ending;
        const Finished r = runner(source);
        EXPECT_EQ(r.code, QByteArray(ending) == "end." ? 0 : 2) << r.err.toStdString();
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll().trimmed(), QByteArray("kept"));
    }
}

// Includes are found beside the program however its path was given, and its
// errors name the file.
TEST(Runner, IncludesBesideTheProgramFromAnyFolder)
{
    if (runnerPath().isEmpty()) GTEST_SKIP() << "kestro-pascal is not built";
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    const QString sub = dir.filePath(QStringLiteral("sub"));
    writeFile(sub + QStringLiteral("/part.inc"), "procedure Hello; begin WriteLn('included') end;\n");
    writeFile(sub + QStringLiteral("/prog.pas"), "{$I part.inc}\nbegin Hello; raise Exception.Create('stop') end.\n");
    const struct {
        QString workDir, file;
    } starts[] = {
        {dir.path(), QStringLiteral("sub/prog.pas")},
        {sub, QStringLiteral("prog.pas")},
        {sub, QStringLiteral("./prog.pas")},
        {QStringLiteral("/"), sub + QStringLiteral("/prog.pas")},
    };
    for (const auto& s : starts) {
        SCOPED_TRACE((s.workDir + QStringLiteral(" ") + s.file).toStdString());
        const Finished r = runIn(s.workDir, s.file);
        EXPECT_EQ(r.code, 2) << r.err.toStdString();
        EXPECT_EQ(r.out, QStringLiteral("included\n"));
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("Exception: stop\n  at prog.pas "))) << r.err.toStdString();
    }
}

// What the program cannot be given says so, with the exit codes scripts test.
TEST(Runner, RefusesWhatItCannotRead)
{
    if (runnerPath().isEmpty()) GTEST_SKIP() << "kestro-pascal is not built";
    QTemporaryDir dir;
    const Finished missing = runIn(dir.path(), QStringLiteral("none.pas"));
    EXPECT_EQ(missing.code, 66);
    EXPECT_EQ(missing.err, QStringLiteral("none.pas: cannot read the file\n"));
    const Finished folder = runIn(dir.path(), dir.path());
    EXPECT_EQ(folder.code, 66);
    QProcess p;
    p.start(runnerPath(), {});
    p.waitForFinished(10000);
    EXPECT_EQ(p.exitCode(), 64);
}

} // namespace

// The runner shows no windows: it loads Qt Core and none of the window,
// drawing or printing libraries (they are most of a start).
TEST(Runner, LoadsNoWindowLibrary)
{
    if (runnerPath().isEmpty()) GTEST_SKIP() << "kestro-pascal is not built";
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LD_TRACE_LOADED_OBJECTS"), QStringLiteral("1")); // the loader lists, runs nothing
    p.setProcessEnvironment(env);
    p.start(runnerPath(), {});
    ASSERT_TRUE(p.waitForFinished(10000));
    const QString loaded = QString::fromUtf8(p.readAllStandardOutput());
    ASSERT_TRUE(loaded.contains(QStringLiteral("libQt6Core"))) << loaded.toStdString();
    for (const char* lib : {"libQt6Gui", "libQt6Widgets", "libQt6PrintSupport", "libQt6DBus"})
        EXPECT_FALSE(loaded.contains(QLatin1String(lib))) << lib;
}
