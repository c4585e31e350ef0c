// The report classes as the project's scripts see them.

#include "report_fixtures.h"

#include "platform/handles/HandleTable.h"
#include "platform/pascal/Engine.h"
#include "platform/pascal/stdlib/Library.h"
#include "platform/report/ScriptModule.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

using namespace kestro;
using namespace kestro::report;
using namespace kestro::report::test;

TEST(ReportScriptModule, ScriptsLoadPrepareAndPrintReports)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("list.fr3"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The file is written in its own scope so it is closed and flushed before the script loads
        // it.
        f.write(reportXml(band(QStringLiteral("TfrxReportTitle"), QStringLiteral("T"), 0, 20, memo(QStringLiteral("M"), QStringLiteral("Hello [Who]")))));
    }
    pascal::Engine e;
    // Standard modules and then the report classes are installed before the source is set and
    // compiled.
    pascal::installStandardModules(e);
    registerReportClasses(e);
    // The second load of a missing file must return false while the first succeeds; the variable
    // value is an expression, so the tripled quotes make it the quoted text 'world', which prints
    // as world.
    e.setSource(QStringLiteral(
        "var R: TfrxReport; Ok: Boolean; Printer, Before: string;\n"
        "begin\n"
        "  R := TfrxReport.Create(nil);\n"
        "  Ok := R.LoadFromFile('%1') and not R.LoadFromFile('%1.missing');\n"
        "  R.Variables['Who'] := '''world''';\n"
        "  Before := R.Variables['Who'];\n"
        "  R.PrintOptions.Printer := 'Label printer';\n"
        "  R.PrintOptions.Copies := 2;\n"
        "  R.PrintOptions.ShowDialog := False;\n"
        "  Printer := R.PrintOptions.Printer;\n"
        "  Ok := Ok and R.PrepareReport(True) and R.Print;\n"
        "  R.Free;\n"
        "end.").arg(file));
    ASSERT_TRUE(e.compile()) << e.errorPosition().toStdString() << " " << e.errorMessage().toStdString();
    // Printing goes to the test folder only while the script runs and is reset afterwards, so
    // later tests are not affected.
    Printing::setTestDirectory(dir.path());
    e.execute();
    Printing::setTestDirectory({});
    EXPECT_TRUE(e.evaluate(QStringLiteral("Ok")).toBool());
    EXPECT_EQ(e.evaluate(QStringLiteral("Before")).toString(), QStringLiteral("'world'"));
    EXPECT_EQ(e.evaluate(QStringLiteral("Printer")).toString(), QStringLiteral("Label printer"));
    QFile log(dir.filePath(QStringLiteral("print.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray line = log.readAll();
    // The log line is JSON that must carry the printer name and the copy count set by the script.
    EXPECT_TRUE(line.contains("\"printer\":\"Label printer\"") && line.contains("\"copies\":2")) << line.constData();
    // The "file" field names the printed job inside the folder; its text shows the variable
    // expanded into "Hello world".
    const QString job = QString::fromUtf8(QJsonDocument::fromJson(line).object().value(QStringLiteral("file")).toString().toUtf8());
    EXPECT_TRUE(pdfText(dir.filePath(job)).contains(QLatin1String("Hello world")));
}

// A report's own script registers its model's classes too; whichever engine
// comes first, a report object stays a TComponent for the project's scripts
// and the handle table, and a report component a TPersistent for its script.
TEST(ReportScriptModule, ReportClassesKeepTheirParentsWhicheverEngineCameFirst)
{
    TfrxReport report;
    // The report's own script sets the text only when all three class checks hold, so "kept"
    // proves them.
    ASSERT_TRUE(report.LoadFromText(reportXml(band(QStringLiteral("TfrxReportTitle"), QStringLiteral("T"), 0, 20, memo(QStringLiteral("M"), QString())),
        QStringLiteral("ScriptText.Text=\"begin if (M is TPersistent) and (M is TfrxComponent) and not (M is TfrxBand) then M.Text := 'kept' end.\""))));
    // This report's engine runs before the project engine below, which covers one of the two
    // orders.
    ASSERT_TRUE(report.PrepareReport()) << report.errorText().toStdString();
    EXPECT_EQ(texts(report), QStringList{QStringLiteral("kept")});

    pascal::Engine e;
    pascal::installStandardModules(e);
    registerReportClasses(e);
    e.setSource(QStringLiteral(
        "var R: TfrxReport; Found: string;\n"
        "begin\n"
        "  R := TfrxReport.Create(nil);\n"
        "  if R is TComponent then Found := 'component';\n"
        "  if R is TPersistent then Found := Found + ' persistent';\n"
        "  if R is TfrxView then Found := Found + ' view';\n"
        "end."));
    ASSERT_TRUE(e.compile()) << e.errorMessage().toStdString();
    e.execute();
    // The report object is a TComponent and a TPersistent but not a TfrxView.
    EXPECT_EQ(e.evaluate(QStringLiteral("Found")).toString(), QStringLiteral("component persistent"));
    const Handle h = e.evaluate(QStringLiteral("R")).toHandle();
    EXPECT_NE(HandleTable::instance().object(h, QStringLiteral("TComponent")), nullptr);
    // Asking the handle table for the wrong class returns a message naming both classes.
    EXPECT_EQ(HandleTable::instance().lookupError(h, QStringLiteral("TfrxView")), QStringLiteral("Object of class TfrxReport is not a TfrxView"));
    // The script never frees R, so the test deletes the object through the handle table.
    delete HandleTable::instance().object(h);
}

// A caller that keeps the copy count only when it is not 1 must read 1 from
// a report that never set one, before and after a file is loaded; the file
// may still set its own.
TEST(ReportScriptModule, PrintOptionsReadTheirDefaultsUntilSet)
{
    QTemporaryDir dir;
    const QString plain = dir.filePath(QStringLiteral("plain.fr3"));
    const QString twice = dir.filePath(QStringLiteral("twice.fr3"));
    // The plain file sets no print options, while the second sets two copies and no dialog.
    for (const QString& file : {plain, twice}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reportXml(band(QStringLiteral("TfrxReportTitle"), QStringLiteral("T"), 0, 20,
                               memo(QStringLiteral("M"), QStringLiteral("x"))),
                          file == twice ? QStringLiteral("PrintOptions.Copies=\"2\" PrintOptions.ShowDialog=\"False\"")
                                        : QString()));
    }
    pascal::Engine e;
    pascal::installStandardModules(e);
    registerReportClasses(e);
    // The options are read on a new report, after loading the plain file and after loading the
    // second file.
    e.setSource(QStringLiteral(
        "var R: TfrxReport; NewCopies, LoadedCopies, FileCopies: Integer;\n"
        "  NewDialog, LoadedDialog, FileDialog: Boolean; NewPrinter: string; NewZoom: Double;\n"
        "begin\n"
        "  R := TfrxReport.Create(nil);\n"
        "  NewCopies := R.PrintOptions.Copies; NewDialog := R.PrintOptions.ShowDialog;\n"
        "  NewPrinter := R.PrintOptions.Printer; NewZoom := R.PreviewOptions.Zoom;\n"
        "  R.LoadFromFile('%1');\n"
        "  LoadedCopies := R.PrintOptions.Copies; LoadedDialog := R.PrintOptions.ShowDialog;\n"
        "  R.LoadFromFile('%2');\n"
        "  FileCopies := R.PrintOptions.Copies; FileDialog := R.PrintOptions.ShowDialog;\n"
        "  R.Free;\n"
        "end.").arg(plain, twice));
    ASSERT_TRUE(e.compile()) << e.errorPosition().toStdString() << " " << e.errorMessage().toStdString();
    e.execute();
    // A new report answers one copy, a shown dialog, the printer "Default" and zoom 1.0.
    EXPECT_EQ(e.evaluate(QStringLiteral("NewCopies")).toInt(), 1);
    EXPECT_TRUE(e.evaluate(QStringLiteral("NewDialog")).toBool());
    EXPECT_EQ(e.evaluate(QStringLiteral("NewPrinter")).toString(), QStringLiteral("Default"));
    EXPECT_EQ(e.evaluate(QStringLiteral("NewZoom")).toDouble(), 1.0);
    // Loading a file without print options leaves those defaults in place.
    EXPECT_EQ(e.evaluate(QStringLiteral("LoadedCopies")).toInt(), 1);
    EXPECT_TRUE(e.evaluate(QStringLiteral("LoadedDialog")).toBool());
    // A file that sets the options does override them.
    EXPECT_EQ(e.evaluate(QStringLiteral("FileCopies")).toInt(), 2);
    EXPECT_FALSE(e.evaluate(QStringLiteral("FileDialog")).toBool());
}
