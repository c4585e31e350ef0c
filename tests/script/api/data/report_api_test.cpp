// Reports fed by a script: a data set of the script's own handed to the
// report, the prepared pages exported through the main window's filter.

#include "../../HostFixture.h"

#include "database/Globals.h"
#include "platform/report/Report.h"

#include <gtest/gtest.h>

#include <QProcess>

using namespace kestro;
using namespace kestro::test;

namespace {

const char* kReport = R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="6.0" ScriptLanguage="PascalScript">
<TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" PaperSize="9" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
<TfrxMasterData Name="MasterData1" Left="0" Top="20" Width="718" Height="20" DataSetName="People">
<TfrxMemoView Name="N" Left="0" Top="0" Width="300" Height="18" Text="Person: [People.&quot;name&quot;]"/>
</TfrxMasterData>
</TfrxReportPage>
</TfrxReport>
)";

const char* kScript = R"(
var D: TfrxDBDataset;
    Q: TDataSet;

procedure Feed(FileName: string);
begin
  SQLQuery('SELECT name FROM people ORDER BY name', Q);
  D := TfrxDBDataset.Create(nil);
  D.UserName := 'People';
  D.DataSet := Q;
  frmMain.frxReport.LoadFromFile(FileName);
  frmMain.frxReport.DataSets.Clear;
  frmMain.frxReport.DataSets.Add(D);
end;

procedure ExportTo(Pdf: string);
var F: TfrxPDFExport;
begin
  Note(BoolToStr(frmMain.frxReport.PrepareReport, True));
  F := frmMain.frxPDFExport1;
  F.ShowDialog := False;
  F.OpenAfterExport := False;
  F.FileName := Pdf;
  Note(BoolToStr(frmMain.frxReport.Export(F), True));
end;

procedure Prepare(Clear: Boolean);
begin
  Note(BoolToStr(frmMain.frxReport.PrepareReport(Clear), True));
end;

procedure FreeTheDataSet;
begin
  D.Free;
  Q.Free;
  try frmMain.frxReport.PrepareReport; except on E: Exception do ; end;
  Note('still here');
end;

begin
end.
)";

class ReportFromScript : public ScriptApiTest {
protected:
    ReportFromScript() : ScriptApiTest(kMainWindowOnly, kScript) { p.write("Report/people.fr3", kReport); }
    void started() override
    {
        SQLConnection->execute(QStringLiteral("CREATE TABLE people (name TEXT)"));
        SQLConnection->execute(QStringLiteral("INSERT INTO people (name) VALUES ('Ann'), ('Bob')"));
        run("Feed", {Variant(p.dir + "Report/people.fr3")});
    }
    int pages() { return int(child<report::TfrxReport>("frxReport")->preparedPages().size()); }
};

TEST_F(ReportFromScript, ExportsTheScriptsRowsToPdf)
{
    EXPECT_EQ(call("ExportTo", {Variant(p.dir + "people.pdf")}), "True\nTrue");
    QProcess text;
    text.start("pdftotext", {p.dir + "people.pdf", "-"});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString out = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(out.contains("Person: Ann")) << out.toStdString();
    EXPECT_TRUE(out.contains("Person: Bob")) << out.toStdString();
    EXPECT_TRUE(p.boxes().isEmpty()) << p.boxDump();
}

TEST_F(ReportFromScript, AnUnwritableFileAnswersFalse)
{
    EXPECT_EQ(call("ExportTo", {Variant(p.dir + "no/such/folder/people.pdf")}), "True\nFalse");
}

TEST_F(ReportFromScript, PrepareWithoutClearingAppendsThePages)
{
    EXPECT_EQ(call("Prepare", {Variant(true)}), "True");
    const int one = pages();
    ASSERT_GT(one, 0);
    EXPECT_EQ(call("Prepare", {Variant(false)}), "True");
    EXPECT_EQ(pages(), 2 * one);
    EXPECT_EQ(call("Prepare", {Variant(true)}), "True");
    EXPECT_EQ(pages(), one);
}

TEST_F(ReportFromScript, AFreedDataSetLeavesTheReportsList)
{
    EXPECT_EQ(call("FreeTheDataSet"), "still here");
}

} // namespace
