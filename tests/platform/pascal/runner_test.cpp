// The command-line runner: output, exit codes and the error lines.

#include <QCoreApplication>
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

Finished runner(const QByteArray& source)
{
    const QString exe = QCoreApplication::applicationDirPath() + QStringLiteral("/../tools/kestro-pascal");
    if (!QFileInfo::exists(exe)) return {};
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("prog.pas"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(source);
    f.close();
    QProcess p;
    // as a person starts it: boxes are not logged
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("KESTRO_UI_LOG"));
    p.setProcessEnvironment(env);
    p.start(exe, {path});
    p.waitForFinished(10000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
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

} // namespace
