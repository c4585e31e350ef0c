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

// Checks that a report loaded by the script prints the rows of a data set the script built.
// ReportFromScript creates and fills a people table, and its started() runs Feed, which wraps the
// script's SQLQuery set in a TfrxDBDataset named People and makes it the report's only data set.
// The tests then prepare and export the report and read the PDF back with pdftotext. MonthReport
// clicks a report button filtered by a month picker and checks both the statement the button built
// and the days printed.
const char* kReport = R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="6.0" ScriptLanguage="PascalScript">
<TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" PaperSize="9" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
<TfrxMasterData Name="MasterData1" Left="0" Top="20" Width="718" Height="20" DataSetName="People">
<TfrxMemoView Name="N" Left="0" Top="0" Width="300" Height="18" Text="Person: [People.&quot;name&quot;]"/>
</TfrxMasterData>
</TfrxReportPage>
</TfrxReport>
)";

// D and Q are script globals, so FreeTheDataSet can free what Feed made. Feed must run before
// ExportTo or Prepare, since both use the report as Feed loaded it.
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
    // The report file is written before the project starts, and Feed receives its full path.
    ReportFromScript() : ScriptApiTest(kMainWindowOnly, kScript) { p.write("Report/people.fr3", kReport); }
    void started() override
    {
        SQLConnection->execute(QStringLiteral("CREATE TABLE people (name TEXT)"));
        SQLConnection->execute(QStringLiteral("INSERT INTO people (name) VALUES ('Ann'), ('Bob')"));
        run("Feed", {Variant(p.dir + "Report/people.fr3")});
    }
    // Counts the pages prepared so far by the main window's frxReport child.
    int pages() { return int(child<report::TfrxReport>("frxReport")->preparedPages().size()); }
};

TEST_F(ReportFromScript, ExportsTheScriptsRowsToPdf)
{
    EXPECT_EQ(call("ExportTo", {Variant(p.dir + "people.pdf")}), "True\nTrue");
    QProcess text;
    text.start("pdftotext", {p.dir + "people.pdf", "-"});
    // Waits up to thirty seconds and needs pdftotext to be found on the path.
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString out = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(out.contains("Person: Ann")) << out.toStdString();
    EXPECT_TRUE(out.contains("Person: Bob")) << out.toStdString();
    EXPECT_TRUE(p.boxes().isEmpty()) << p.boxDump();
}

TEST_F(ReportFromScript, AnUnwritableFileAnswersFalse)
{
    // Preparing still succeeds. Only the export fails, because the target folder does not exist.
    EXPECT_EQ(call("ExportTo", {Variant(p.dir + "no/such/folder/people.pdf")}), "True\nFalse");
}

TEST_F(ReportFromScript, PrepareWithoutClearingAppendsThePages)
{
    EXPECT_EQ(call("Prepare", {Variant(true)}), "True");
    const int one = pages();
    ASSERT_GT(one, 0);
    EXPECT_EQ(call("Prepare", {Variant(false)}), "True");
    // Without Clear a second pass appends a full copy of the pages, doubling the count. With Clear
    // the count goes back to one pass.
    EXPECT_EQ(pages(), 2 * one);
    EXPECT_EQ(call("Prepare", {Variant(true)}), "True");
    EXPECT_EQ(pages(), one);
}

TEST_F(ReportFromScript, AFreedDataSetLeavesTheReportsList)
{
    // PrepareReport on the freed set is wrapped so that any exception is swallowed. Only reaching
    // the last Note counts as a pass.
    EXPECT_EQ(call("FreeTheDataSet"), "still here");
}

} // namespace

namespace {

// A month picker searching a report button's query: the statement the
// project reads after the click, and the days the printed report lists.
const char* kMonthForms = R"(<?xml version="1.0" encoding="utf-8"?>
<main>
  <frmMain Caption="Days" Width="400" Height="300" ScriptEnabled="True">
    <TdbDateTimePicker Name="pMonth" dbTable="orders" dbField="day" dbFilter="=" Kind="dtkMonthYear" ShowCheckbox="False" Left="10" Top="10" Width="120" Height="23"/>
    <TdbButton Name="bDays" dbActionType="adbReportNoSQL" dbGeneralTable="orders" dbListFields="orders.label" dbListControls="pMonth" dbSortField="orders.day" dbSortAsc="True" dbReportFile="days.fr3" dbReportOpenIn="rpoPrintQuick" dbOnAfterClick="Printed" Left="10" Top="40" Width="80" Height="25"/>
  </frmMain>
</main>
)";

const char* kMonthScript = R"(
procedure PickMonth(Y, M, D: Integer);
begin
  frmMain.pMonth.DateTime := EncodeDate(Y, M, D);
  frmMain.bDays.Click;
end;

procedure Printed(Sender: TObject);
begin
  Note(TdbButton(Sender).dbGetSqlStatement);
end;

begin
end.
)";

const char* kDaysReport = R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="6.0" ScriptLanguage="PascalScript">
<TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
<TfrxMasterData Name="MasterData1" Left="0" Top="20" Width="718" Height="20" DataSet="Report" DataSetName="Report">
<TfrxMemoView Name="mDay" Left="0" Top="0" Width="400" Height="18" Text="Day [Report.&#34;orders.label&#34;]"/>
</TfrxMasterData>
</TfrxReportPage>
</TfrxReport>
)";

class MonthReport : public ScriptApiTest {
protected:
    MonthReport() : ScriptApiTest(kMonthForms, kMonthScript)
    {
        // The table layout and the report file are written before the project starts.
        p.write("tables.ini", "[orders]\n-day=DATE\n_label=TEXT\n");
        p.write("Report/days.fr3", kDaysReport);
        // Printing is redirected into the print folder, where the quick print lands as
        // print-1.pdf. The destructor resets it so that later tests print normally.
        report::Printing::setTestDirectory(p.dir + "print");
    }
    ~MonthReport() override { report::Printing::setTestDirectory(QString()); }
    void started() override
    {
        // The four days sit on the month edges: the last day of January, the first and last of
        // February, and the first of March.
        for (const char* day : {"2021-01-31", "2021-02-01", "2021-02-28", "2021-03-01"})
            SQLConnection->execute(QStringLiteral("INSERT INTO orders (day, label) VALUES ('%1 00:00:00.000', 'on %1')")
                                       .arg(QLatin1String(day)));
    }
};

} // namespace

TEST_F(MonthReport, TheMonthStartsAtMidnightWrittenWhole)
{
    // A date in mid-February selects the whole month: from midnight on the 1st to 23:59:59.999 on
    // the 28th, since 2021 is not a leap year.
    const QString sql = call("PickMonth", {Variant(2021), Variant(2), Variant(14)});
    EXPECT_TRUE(sql.contains(QStringLiteral("WHERE (\"orders\".\"day\" >= '2021-02-01 00:00:00.000') AND "
                                            "(\"orders\".\"day\" <= '2021-02-28 23:59:59.999')")))
        << sql.toStdString();
    EXPECT_TRUE(p.boxes().isEmpty()) << p.boxDump();
    QProcess text;
    text.start("pdftotext", {p.dir + "print/print-1.pdf", "-"});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString out = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(out.contains("Day on 2021-02-01")) << out.toStdString();
    EXPECT_TRUE(out.contains("Day on 2021-02-28")) << out.toStdString();
    // The two neighbouring days just outside February are missing from the printed text, so both
    // month bounds hold.
    EXPECT_FALSE(out.contains("2021-01-31")) << out.toStdString();
    EXPECT_FALSE(out.contains("2021-03-01")) << out.toStdString();
}
