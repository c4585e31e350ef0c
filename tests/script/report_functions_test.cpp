// What reports get from the runtime: the function list in the designer's
// order and categories, report calls reaching the global functions, and the
// project's frxReportBeforePrint procedure seeing every printed object.
#include "HostFixture.h"

#include "platform/report/Report.h"
#include "script/ReportFunctions.h"
#include "script/api/GlobalFunctions.h"
#include "shell/ReportComponents.h"

#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

using namespace kestro;
using namespace kestro::test;

namespace {

// The designer's list: each category with its count.
const std::pair<const char*, int> kCategories[] = {
    {"Database", 9}, {"Files", 39}, {"Security", 9}, {"Internet", 11}, {"ctDate", 12},
    {"System", 20},  {"ctString", 3}, {"ctOther", 7}, {"ctMath", 4},  {"ctConv", 6},
};

// A single script-enabled main window, used by both fixtures so that the project script runs.
const char* kForms = R"(<?xml version="1.0" encoding="utf-8"?>
<main><frmMain Caption="Main" Width="300" Height="200" ScriptEnabled="True"/></main>
)";

// The before-print procedure notes each object's name before it acts on it. So mHidden is still
// noted, even though it is hidden afterwards. The text and visibility changes it makes have to
// show up in the exported page.
const char* kScript = R"(
procedure frxReportBeforePrint(Sender: TfrxView);
begin
  Note(Sender.Name);
  if Sender.Name = 'mTwo' then TfrxMemoView(Sender).Text := 'Changed by the project';
  if Sender.Name = 'mHidden' then Sender.Visible := False;
end;

begin
end.
)";

// The bracketed parts of mOne, mSave and mSql are expressions evaluated at print time.
// IntToHex(255, 4) gives 00FF. SaveStreamToDatabase with a nil stream gives 0. SQLExecute('SELECT
// 6*7') gives 42 through the project's database.
const char* kReport = R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="6.0" ScriptLanguage="PascalScript">
<TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
<TfrxReportTitle Name="Title1" Left="0" Top="0" Width="718" Height="100">
<TfrxMemoView Name="mOne" Left="0" Top="0" Width="400" Height="18" Text="First [IntToHex(255, 4)]"/>
<TfrxMemoView Name="mTwo" Left="0" Top="20" Width="400" Height="18" Text="Second"/>
<TfrxMemoView Name="mHidden" Left="0" Top="40" Width="400" Height="18" Text="Hidden text"/>
<TfrxMemoView Name="mSave" Left="0" Top="60" Width="400" Height="18" Text="Stored [SaveStreamToDatabase(nil, 'customers', 'name', 1)]"/>
<TfrxMemoView Name="mSql" Left="0" Top="80" Width="400" Height="18" Text="Answer [SQLExecute('SELECT 6*7')]"/>
</TfrxReportTitle>
</TfrxReportPage>
</TfrxReport>
)";

class ReportFunctions : public ScriptApiTest {
protected:
    // The report file is written into the project folder, where the test loads it from p.dir plus
    // the same relative path.
    ReportFunctions() : ScriptApiTest(kForms, kScript) { p.write("Report/r.fr3", kReport); }
};

// Every printed object, of whatever report class, answers the members of
// its report parents; a JPEG export through the main window's filter.
const char* kQrScript = R"(
procedure frxReportBeforePrint(Sender: TfrxComponent);
begin
  Note(Sender.Name);
  if Sender.Name = 'qrCode' then TfrxView(Sender).Visible := True;
end;

procedure ToJpeg(Report, Jpeg: string);
var F: TfrxJPEGExport;
begin
  frmMain.frxReport.LoadFromFile(Report);
  Note(BoolToStr(frmMain.frxReport.PrepareReport, True));
  F := frmMain.frxJPEGExport1;
  F.ShowDialog := False;
  F.SeparateFiles := False;
  F.FileName := Jpeg;
  Note(BoolToStr(frmMain.frxReport.Export(F), True));
end;

begin
end.
)";

// A memo followed by a QR code at top 20. The QR code is made visible by the before-print
// procedure, so its name is noted after mTitle.
const char* kQrReport = R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="6.0" ScriptLanguage="PascalScript">
<TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
<TfrxReportTitle Name="Title1" Left="0" Top="0" Width="718" Height="120">
<TfrxMemoView Name="mTitle" Left="0" Top="0" Width="400" Height="18" Text="Codes"/>
<TfrxQRcode Name="qrCode" Left="0" Top="20" Width="60" Height="60" Text="https://example.org/1"/>
</TfrxReportTitle>
</TfrxReportPage>
</TfrxReport>
)";

class ReportObjectsInTheProject : public ScriptApiTest {
protected:
    // Writes the QR report where ToJpeg is given its path.
    ReportObjectsInTheProject() : ScriptApiTest(kForms, kQrScript) { p.write("Report/qr.fr3", kQrReport); }
};

} // namespace

TEST(ReportFunctionList, NamesAndCategoriesInTheDesignersOrder)
{
    const std::vector<ReportFunctionEntry>& list = reportFunctionList();
    // 120 is the sum of the counts in kCategories: 9+39+9+11+12+20+3+7+4+6.
    ASSERT_EQ(list.size(), 120u);
    size_t i = 0;
    // The running index i walks the categories in order, so entries 0–8 must be Database, 9–47
    // Files, and so on up to the last six, ctConv.
    for (const auto& [category, count] : kCategories)
        for (int n = 0; n < count; ++n, ++i)
            EXPECT_STREQ(list[i].category, category) << list[i].name;
    // Each row carries the same category.
    for (const ReportFunctionEntry& e : list) {
        // Rows are found by the upper-cased name, and globalFunctionName must give back the exact
        // mixed-case spelling the list uses.
        const api::GlobalFunction* row = api::findGlobalFunction(QString::fromLatin1(e.name).toUpper());
        ASSERT_NE(row, nullptr) << e.name;
        EXPECT_EQ(api::globalFunctionName(*row), QString::fromLatin1(e.name));
        EXPECT_STREQ(row->category, e.category) << e.name;
    }
    // Spot check of one declaration text, parameter names included.
    EXPECT_STREQ(api::findGlobalFunction("SAVESTREAMTODATABASE")->text,
                 "function SaveStreamToDatabase(Stream: TStream; TableName, FieldName: string; id: integer)");
}

TEST(ReportFunctionList, RegisteredOnTheReportWithTheirTextsOddOnesToo)
{
    report::TfrxReport r;
    // Registration on a fresh report, with nothing else loaded.
    RegisterReportFunctions(r);
    QStringList names;
    for (const report::UserFunction& f : r.userFunctions()) {
        names << f.name;
        const api::GlobalFunction* row = api::findGlobalFunction(f.name.toUpper());
        ASSERT_NE(row, nullptr) << f.name.toStdString();
        EXPECT_EQ(f.declaration, QString::fromUtf8(row->text));
        // The category the report stores is the row's category passed through the report's
        // categoryText.
        EXPECT_EQ(f.category, report::TfrxReport::categoryText(QString::fromUtf8(row->category)));
    }
    // an unclosed quote in a default value still registers
    EXPECT_TRUE(names.contains("SendMail"));
    // Ordinary functions registered alongside the odd one.
    EXPECT_TRUE(names.contains("ExtractFileName"));
    EXPECT_TRUE(names.contains("IntToHex"));
}

TEST(ReportFunctionList, CallsWithoutAnInstanceReachTheRows)
{
    VariantArray hex{Variant(255), Variant(4)};
    // 255 written with four hex digits is 00FF.
    EXPECT_EQ(api::callGlobalFunction("INTTOHEX", hex).toString(), QString("00FF"));
    VariantArray none;
    // An unknown name gives back a value reading as 0 rather than throwing.
    EXPECT_EQ(api::callGlobalFunction("NOSUCHFUNCTION", none).toInt(), 0);
    // The first argument 0 takes the place of the stream; the call still answers 0.
    VariantArray stream{Variant(0), Variant(QStringLiteral("t")), Variant(QStringLiteral("f")), Variant(1)};
    EXPECT_EQ(api::callGlobalFunction("SAVESTREAMTODATABASE", stream).toInt(), 0);
}

TEST_F(ReportFunctions, BeforePrintSeesEveryObjectOnceAndMayChangeIt)
{
    report::TfrxReport* r = frxReport();
    ASSERT_NE(r, nullptr);
    // Loading and preparing the report triggers the project's frxReportBeforePrint once per memo.
    ASSERT_TRUE(r->LoadFromFile(p.dir + "Report/r.fr3"));
    ASSERT_TRUE(r->PrepareReport()) << r->errorText().toStdString();
    // The notes come back joined by CR LF, one per memo in page order, none repeated.
    EXPECT_EQ(run("Report").toString().split("\r\n"), QStringList({"mOne", "mTwo", "mHidden", "mSave", "mSql"}));
    // The prepared pages are checked as text extracted by pdftotext, which must be on the path;
    // the wait is capped at 30 seconds.
    ASSERT_TRUE(r->exportPdf(p.dir + "r.pdf"));
    QProcess t;
    t.start("pdftotext", {p.dir + "r.pdf", "-"});
    t.waitForFinished(30000);
    const QString text = QString::fromUtf8(t.readAllStandardOutput());
    EXPECT_TRUE(text.contains("First 00FF")) << text.toStdString();
    EXPECT_TRUE(text.contains("Changed by the project"));
    // An object hidden in before-print must not reach the export at all.
    EXPECT_FALSE(text.contains("Hidden text"));
    EXPECT_TRUE(text.contains("Stored 0"));
    // a database function of the project, called by the report
    EXPECT_TRUE(text.contains("Answer 42")) << text.toStdString();
}

TEST_F(ReportObjectsInTheProject, TheQrCodeAnswersItsNameAndTheJpegIsWritten)
{
    const QString jpeg = p.dir + "codes.jpg";
    // ToJpeg's notes are joined by plain LF here: the two object names, then PrepareReport's
    // result, then Export's.
    EXPECT_EQ(call("ToJpeg", {Variant(p.dir + "Report/qr.fr3"), Variant(jpeg)}),
              "mTitle\nqrCode\nTrue\nTrue");
    // Neither preparing nor exporting may raise a message box.
    EXPECT_TRUE(p.boxes().isEmpty()) << p.boxDump();
    QImage page(jpeg);
    ASSERT_FALSE(page.isNull());
    // the code's dark modules reach the page
    int dark = 0;
    // Only the top-left third of the page is scanned, which holds the 60×60 code placed at the
    // page's left edge near the top. Pixels with a grey level under 64 count as dark.
    for (int y = 0; y < page.height() / 3; ++y)
        for (int x = 0; x < page.width() / 3; ++x)
            dark += qGray(page.pixel(x, y)) < 64;
    EXPECT_GT(dark, 500);
}
