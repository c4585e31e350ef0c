// Report buttons on a fixture project: the file looked for, the query and
// its placeholders, the variables a report starts from, saving the shown
// record first, the result grid's boxes, printing at the printing seam and
// export files read back and handed to the desktop.
#include "ShellFixture.h"

#include "controls/TAForm.h"
#include "controls/TdbButton.h"
#include "controls/TdbEdit.h"
#include "controls/grid/TdbStringGridEx.h"
#include "database/Globals.h"
#include "database/Lang.h"
#include "controls/FormComponents.h"
#include "platform/report/Report.h"
#include "shell/ExceptionHandler.h"
#include "shell/ReportComponents.h"
#include "shell/ShellGlobals.h"
#include "shell/TfrmMainKestro.h"
#include "shell/actions/Actions.h"

#include <QProcess>
#include <QCursor>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPrinterInfo>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace kestro;
using namespace kestro::test;

namespace {

// Drives the report buttons of a fixture project inside the test process. SetUp writes the tables,
// the forms and one report, puts a fake desktop opener first on PATH, points TMPDIR and the
// printing seam into the project folder, starts the program and inserts three customers. Each test
// clicks buttons and then reads back what came out: the boxes the fixture logged, PDF text through
// pdftotext, the lines the fake opener wrote, or the printing seam's print.log. TearDown puts PATH
// and TMPDIR back and clears the printing seam, so each test starts from the same folder layout.
const char* kTables = R"([customers]
-name=TEXT
_credit=REAL
)";

// One data band listing the query's names and a line with the variable eName.
const char* kReport = R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="6.0" ScriptLanguage="PascalScript">
<Variables><item Name="FromFile" Value="'file'"/></Variables>
<TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
<TfrxReportTitle Name="Title1" Left="0" Top="0" Width="718" Height="20">
<TfrxMemoView Name="mTitle" Left="0" Top="0" Width="400" Height="18" Text="Searched: [eName]"/>
</TfrxReportTitle>
<TfrxMasterData Name="MasterData1" Left="0" Top="40" Width="718" Height="20" DataSet="Report" DataSetName="Report">
<TfrxMemoView Name="mName" Left="0" Top="0" Width="400" Height="18" Text="Customer [Report.&#34;customers.name&#34;]"/>
</TfrxMasterData>
</TfrxReportPage>
</TfrxReport>
)";

// Reports that would never end preparing: a child band naming itself, and
// a band without data printed two billion times.
const char* kLoopReport = R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="6.0" ScriptLanguage="PascalScript">
<TfrxReportPage Name="Page1">
<TfrxMasterData Name="MasterData1" Left="0" Top="0" Width="718" Height="20" RowCount="2" Child="Child1"/>
<TfrxChild Name="Child1" Left="0" Top="40" Width="718" Height="20" Child="Child1"/>
</TfrxReportPage>
</TfrxReport>
)";
// With ReportObjectLimit set to 500 in the test, preparing this report is expected to stop after
// 500 bands and objects rather than run through every row.
const char* kEndlessReport = R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="6.0" ScriptLanguage="PascalScript">
<TfrxReportPage Name="Page1">
<TfrxMasterData Name="MasterData1" Left="0" Top="0" Width="718" Height="20" RowCount="2147483647">
<TfrxMemoView Name="mRow" Left="0" Top="0" Width="400" Height="18" Text="row [Line#]"/>
</TfrxMasterData>
</TfrxReportPage>
</TfrxReport>
)";

// bNoSql builds its own query from dbGeneralTable, dbListFields and eName's dbFilter, where "s"
// stands for the typed text. bSql puts eCredit's text into {eCredit}, and that text must read as a
// number. bGrid fills $ID from the selected row of gGrid. bNoGrid names an edit as its result
// control, which the report action refuses. dbReportOpenIn chooses the outlet: PDF, HTML, the
// print dialog, quick print or preview.
const char* kForms = R"(<?xml version="1.0" encoding="utf-8"?>
<main>
  <frmMain Caption="Main" Width="600" Height="400">
    <TdbEdit Name="eName" dbTable="customers" dbField="name" dbFilter="s%" Left="10" Top="10" Width="100" Height="23"/>
    <TdbEdit Name="eCredit" dbTable="customers" dbField="credit" Left="10" Top="40" Width="100" Height="23"/>
    <TdbButton Name="bNoSql" dbActionType="adbReportNoSQL" dbGeneralTable="customers" dbListFields="customers.name" dbListControls="eName" dbReportFile="list.fr3" dbReportOpenIn="rpoPDF" dbSortField="customers.name" dbSortAsc="True" Left="200" Top="10" Width="80" Height="25"/>
    <TdbButton Name="bSql" dbActionType="adbReport" dbSQL="SELECT name AS &quot;customers.name&quot; FROM customers WHERE credit &gt; {eCredit}" dbReportFile="list.fr3" dbReportOpenIn="rpoHTML" Left="200" Top="40" Width="80" Height="25"/>
    <TdbButton Name="bMissing" dbActionType="adbReport" dbReportFile="Missing.fr3" Left="200" Top="70" Width="80" Height="25"/>
    <TdbButton Name="bPrintDialog" dbActionType="adbReportNoSQL" dbGeneralTable="customers" dbListFields="customers.name" dbReportFile="list.fr3" dbReportOpenIn="rpoPrint" Left="300" Top="100" Width="80" Height="25"/>
    <TdbButton Name="bQuick" dbActionType="adbReportNoSQL" dbGeneralTable="customers" dbListFields="customers.name" dbReportFile="list.fr3" dbReportOpenIn="rpoPrintQuick" Left="200" Top="100" Width="80" Height="25"/>
    <TdbButton Name="bGrid" dbActionType="adbReport" dbSQL="SELECT name AS &quot;customers.name&quot; FROM customers WHERE id=$ID" dbResultControl="gGrid" dbReportFile="list.fr3" dbReportOpenIn="rpoPDF" Left="200" Top="130" Width="80" Height="25"/>
    <TdbButton Name="bNoGrid" dbActionType="adbReport" dbResultControl="eName" dbReportFile="list.fr3" Left="200" Top="160" Width="80" Height="25"/>
    <TdbButton Name="bLoop" dbActionType="adbReport" dbReportFile="loop.fr3" dbReportOpenIn="rpoPreview" Left="300" Top="10" Width="80" Height="25"/>
    <TdbButton Name="bEndless" dbActionType="adbReport" dbReportFile="endless.fr3" dbReportOpenIn="rpoPDF" Left="300" Top="40" Width="80" Height="25"/>
    <TdbStringGrid Name="gGrid" dbGeneralTable="customers" dbListFields="customers.name" dbListFieldsNames="Name" Left="10" Top="200" Width="500" Height="150"/>
  </frmMain>
  <frmCustomer Caption="Customer" Width="400" Height="200">
    <TdbEdit Name="eNew" dbTable="customers" dbField="name" Left="10" Top="10" Width="100" Height="23"/>
    <TdbButton Name="bSave" dbActionType="adbSaveRecord" dbGeneralTable="customers" dbListControls="eNew" Left="10" Top="40" Width="80" Height="25"/>
    <TdbButton Name="bPrint" dbActionType="adbReportNoSQL" dbGeneralTable="customers" dbListFields="customers.name" dbReportFile="list.fr3" dbReportOpenIn="rpoPDF" Left="100" Top="40" Width="80" Height="25"/>
  </frmCustomer>
</main>
)";

// Returns the PDF's text as pdftotext writes it to standard output ("-"). The result is empty if
// the tool or the file is missing, or if the tool does not finish within 30 seconds.
QString pdfText(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

class ReportAction : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Indices 0, 1 and 2 hold PATH, TMPDIR and KESTRO_PRINT_DIR. TearDown reads the first two
        // back.
        saved = {qgetenv("PATH"), qgetenv("TMPDIR"), qgetenv("KESTRO_PRINT_DIR")};
        p.write("tables.ini", kTables);
        p.write("forms.xml", kForms);
        p.write("Report/list.fr3", kReport);
        QDir(p.dir).mkpath("bin");
        QDir(p.dir).mkpath("tmp");
        QDir(p.dir).mkpath("print");
        opened = p.dir + "opened.log";
        // The fake opener appends its arguments as one line to opened.log, so each file handed to
        // the desktop can be counted and compared.
        p.write("bin/xdg-open", QStringLiteral("#!/bin/sh\necho \"$@\" >> '%1'\n").arg(opened).toUtf8());
        // The owner's execute bit lets the shell run the script when the program calls xdg-open
        // through PATH.
        QFile::setPermissions(p.dir + "bin/xdg-open", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", (p.dir + "bin:").toUtf8() + saved[0]);
        // Exports land under tmp/kestro-<euid>/ in the project folder, the path tempFile builds.
        qputenv("TMPDIR", (p.dir + "tmp").toUtf8());
        // Printing goes to this folder instead of a real printer;
        // QuickPrintKeepsTheScriptsPrinterAndCopies reads print/print.log from it.
        report::Printing::setTestDirectory(p.dir + "print");
        installActions();
        Startup& s = p.start();
        // An assertion failure here ends SetUp, so the test body does not run and main stays null.
        ASSERT_EQ(s.end(), InitEnd::Completed);
        main = s.mainWindow();
        // The doubled quote in 'O''Hara' is SQL escaping, so the row holds O'Hara. Ann has credit
        // 10, Bob 50 and O'Hara 70, and the credit filter tests rely on these numbers.
        SQLConnection->execute("INSERT INTO customers (name, credit) VALUES ('Ann', 10), ('Bob', 50), ('O''Hara', 70)");
        // What the project's script sets: forms.xml does not carry these.
        button(main, "bNoSql")->setdbReportResultFile("Invoice");
        auto* print = FindFormByName("frmCustomer")->findChild<TdbButton*>("bPrint");
        print->setdbReportResultFile("One");
        print->setdbParentTable("customers");
        // Report variables hold expressions, so text values are quoted.
        // VariablesOfTheFileAreDroppedAndControlVariablesKept later expects 'it''s' for it's.
        frxReport()->setVariable("eName", "''");
    }
    void TearDown() override
    {
        report::Printing::setTestDirectory(QString());
        qputenv("PATH", saved[0]);
        qputenv("TMPDIR", saved[1]);
    }
    TdbButton* button(QWidget* form, const char* name) { return form->findChild<TdbButton*>(name); }
    TdbEdit* edit(QWidget* form, const char* name) { return form->findChild<TdbEdit*>(name); }
    // The edit is cleared and then typed into key by key, so its text reaches the control the way
    // a user's keystrokes would.
    void type(TdbEdit* e, const QString& text)
    {
        e->clear();
        QTest::keyClicks(e, text);
    }
    // Each opener is a detached process: wait until the expected number has written.
    QStringList openedFiles(int expected) const
    {
        // The log is read afresh on every call, because the detached opener processes append to it
        // at their own pace.
        const auto lines = [&]() -> QStringList {
            QFile f(opened);
            if (!f.open(QIODevice::ReadOnly))
                return {};
            return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
        };
        // Polls every 20 ms for up to 20 seconds while events keep running. If the count is not
        // reached in time, it returns whatever lines exist, and the caller's comparison fails.
        for (QDeadlineTimer until(20000); lines().size() < expected && !until.hasExpired();)
            QTest::qWait(20);
        return lines();
    }
    // With an empty name the result is the export folder itself, ending in a slash, so a listed
    // file name can be appended directly.
    QString tempFile(const QString& name) const { return p.dir + "tmp/kestro-" + QString::number(geteuid()) + "/" + name; }

    ProjectFolder p;
    TfrmMainKestro* main = nullptr;
    QList<QByteArray> saved;
    QString opened;
};

} // namespace

TEST_F(ReportAction, SearchReportExportsThePdfToTheTempFolderAndOpensIt)
{
    // The text O' is escaped into the filter as LIKE 'O''%', so only O'Hara matches and Ann does
    // not.
    type(edit(main, "eName"), "O'");
    button(main, "bNoSql")->click();
    EXPECT_TRUE(p.boxes().isEmpty());
    const QString pdf = tempFile("Invoice.pdf");
    const QString text = pdfText(pdf);
    EXPECT_TRUE(text.contains("Customer O'Hara")) << text.toStdString();
    EXPECT_FALSE(text.contains("Customer Ann"));
    // the control variable reaches the report as a string expression
    EXPECT_TRUE(text.contains("Searched: O'")) << text.toStdString();
    EXPECT_EQ(openedFiles(1), QStringList{pdf});
    // DISTINCT comes from the search report's query building, and ORDER BY ... ASC from
    // dbSortField with dbSortAsc="True".
    EXPECT_EQ(button(main, "bNoSql")->dbGetSqlStatement(),
              QString("SELECT DISTINCT \"customers\".\"name\" AS \"customers.name\" FROM \"customers\" WHERE "
                      "\"customers\".\"name\" LIKE 'O''%' ORDER BY \"customers\".\"name\" ASC"));
    // A second run overwrites without asking.
    type(edit(main, "eName"), "B");
    // The same Invoice.pdf is written again, now holding Bob, and the opener is called a second
    // time.
    button(main, "bNoSql")->click();
    EXPECT_TRUE(pdfText(pdf).contains("Customer Bob"));
    EXPECT_EQ(openedFiles(2).size(), 2);
}

// The desktop's opener may search for seconds before it gives up where no
// viewer is installed: the pointer shows the program at work until then,
// and the box that follows tells where the file is.
TEST_F(ReportAction, ExportShowsTheProgramBusyWhileTheOpenerSearches)
{
    // This opener waits one second and exits with status 3. The program must show a busy pointer
    // meanwhile and then a box that names the exported file.
    p.write("bin/xdg-open", QStringLiteral("#!/bin/sh\nsleep 1\necho \"$@\" >> '%1'\nexit 3\n").arg(opened).toUtf8());
    QTest::mouseClick(button(main, "bNoSql"), Qt::LeftButton);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
    // The box list is still empty right after the click, because the opener's outcome arrives
    // later through the event loop.
    EXPECT_TRUE(p.boxes().isEmpty()) << "the click has ended; the program answers meanwhile";
    // Waits up to 10 seconds for the box that follows the failed open; once it has come, the busy
    // pointer is expected to be gone.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !p.boxes().isEmpty(); }, 10000));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_TRUE(p.boxes()[0].text.contains(tempFile("Invoice.pdf"))) << p.boxes()[0].text.toStdString();
}

// FromFile comes from kReport's own Variables section. Before is set by hand, eName comes from the
// control, and " Components", with its leading space, is expected among the names as well.
TEST_F(ReportAction, VariablesOfTheFileAreDroppedAndControlVariablesKept)
{
    report::TfrxReport* r = frxReport();
    r->setVariable("Before", "1");
    button(main, "bNoSql")->click();
    QStringList names = r->variableNames();
    EXPECT_TRUE(names.contains("Before"));
    EXPECT_TRUE(names.contains(" Components"));
    EXPECT_TRUE(names.contains("eName"));
    EXPECT_FALSE(names.contains("FromFile"));
    type(edit(main, "eName"), "it's");
    button(main, "bNoSql")->click();
    EXPECT_EQ(r->variable("eName"), QString("'it''s'"));
    // The next report of the other kind starts from them too.
    button(main, "bSql")->click();
    EXPECT_EQ(r->variable("eName"), QString("'it''s'"));
    EXPECT_FALSE(r->variableNames().contains("FromFile"));
}

// The click's error reaches the global handler's box; the program goes on.
TEST_F(ReportAction, AReportThatWouldNeverEndIsAnErrorOfTheClick)
{
    p.write("Report/loop.fr3", kLoopReport);
    p.write("Report/endless.fr3", kEndlessReport);
    // A limit of 500 keeps the endless report's failure quick; applyReportSettings reads the file
    // again.
    p.write("settings.ini", "[Options]\nReportObjectLimit=500\n");
    applyReportSettings();
    const struct {
        const char* button;
        const char* says;
    } cases[] = {
        {"bLoop", "The report \"loop.fr3\" cannot be prepared: the band Child1 comes back to itself through its child "
                  "bands (MasterData1 -> Child1 -> Child1)."},
        {"bEndless", "The report \"endless.fr3\" prints more than 500 bands and objects; preparing stopped "
                     "(ReportObjectLimit in [Options] of settings.ini)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        const qsizetype before = p.boxes().size();
        // GuardedNotify passes the click's exception to the global handler, and the handler's box
        // carries the caption "Exception".
        GuardedNotify([&] {
            QTest::mouseClick(button(main, c.button), Qt::LeftButton);
            return true;
        });
        const QList<Box> boxes = p.boxes();
        // Exactly one box per failing report; the loop case is named by its chain of bands.
        ASSERT_EQ(boxes.size(), before + 1);
        EXPECT_EQ(boxes.last().caption, QString("Exception"));
        EXPECT_EQ(boxes.last().text, QString::fromUtf8(c.says));
    }
    // the report of the settings' default still prints
    p.write("settings.ini", "[Options]\n");
    applyReportSettings();
    button(main, "bNoSql")->click();
    // Still only the two boxes from the failing reports, so the report with the default limit
    // printed without an error.
    EXPECT_EQ(p.boxes().size(), 2);
    EXPECT_TRUE(pdfText(tempFile("Invoice.pdf")).contains("Customer Ann"));
}

TEST_F(ReportAction, MissingFileBoxNamesThePathAndTheClickGoesOn)
{
    button(main, "bMissing")->click();
    const QList<Box> boxes = p.boxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].caption, QString("Error"));
    // The box text joins the message and the full path with a carriage return.
    EXPECT_EQ(boxes[0].text, QString("Report file not found:\r") + p.dir + "Report/Missing.fr3");
}

TEST_F(ReportAction, PlaceholderNumbersAreReadStrictly)
{
    // credit > 40 selects Bob (50) and O'Hara (70) but not Ann (10).
    type(edit(main, "eCredit"), "40");
    button(main, "bSql")->click();
    // The HTML export gets a generated tmp*.html name in the export folder, not a name taken from
    // the button.
    const QString html = tempFile(QString());
    QStringList files = QDir(html).entryList({"tmp*.html"}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    QFile f(html + files[0]);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString page = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(page.contains("Customer Bob"));
    EXPECT_FALSE(page.contains("Customer Ann"));
    // no stray empty file of another ending
    EXPECT_EQ(QDir(html).entryList(QDir::Files | QDir::NoDotAndDotDot).size(), 1);

    // The whole text must read as a number before it is put into the query. Here it is refused
    // with an Error box, and no second HTML file is written.
    type(edit(main, "eCredit"), "40 OR 1=1");
    button(main, "bSql")->click();
    const QList<Box> boxes = p.boxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].caption, QString("Error"));
    EXPECT_EQ(boxes[0].text, QString("\"40 OR 1=1\" Not a number."));
    EXPECT_EQ(QDir(html).entryList({"tmp*.html"}, QDir::Files).size(), 1);
}

TEST_F(ReportAction, QuickPrintKeepsTheScriptsPrinterAndCopies)
{
    report::TfrxReport* r = frxReport();
    // The printer and copy count set through the report model, as a script would set them, must
    // reach the printing seam unchanged.
    r->model().set("PrintOptions.Printer", "Office");
    r->model().set("PrintOptions.Copies", "3");
    button(main, "bQuick")->click();
    QFile log(p.dir + "print/print.log");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray line = log.readAll();
    EXPECT_TRUE(line.contains("\"printer\":\"Office\"")) << line.toStdString();
    EXPECT_TRUE(line.contains("\"copies\":3")) << line.toStdString();
}

// Without a printer the pages go to a PDF file: print and quick print
// propose the same one, in the user's documents folder, and after a file
// was written the next one beside it.
TEST_F(ReportAction, PrintAndQuickPrintProposeTheSameFileWithoutAPrinter)
{
    // The PDF fallback is only reached on a machine that reports no printer.
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "this machine has a printer";
    report::Printing::setTestDirectory(QString());
    const QByteArray home = qgetenv("HOME"), printDir = qgetenv("KESTRO_PRINT_DIR");
    qunsetenv("KESTRO_PRINT_DIR");
    qputenv("HOME", (p.dir + "home").toUtf8());
    QDir(p.dir).mkpath("home/Documents");
    QDir(p.dir).mkpath("out");
    // Scans the UI log's JSON lines and returns the value of key from the last entry of the given
    // kind. It returns an empty string when the log or the kind is missing.
    const auto proposed = [&](const char* kind, const char* key) {
        QString last;
        QFile f(p.log);
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray& line : f.readAll().split('\n')) {
                const QJsonObject o = QJsonDocument::fromJson(line).object();
                if (o.value("kind").toString() == QLatin1String(kind))
                    last = o.value(QLatin1String(key)).toString();
            }
        return last;
    };
    // Both dialogs are answered with cancel; only what they proposed is checked.
    Ui::setLogForTests(p.log, {"cancel", "cancel"});
    QTest::mouseClick(button(main, "bPrintDialog"), Qt::LeftButton);
    QTest::mouseClick(button(main, "bQuick"), Qt::LeftButton);
    EXPECT_EQ(proposed("print", "file"), p.dir + "home/Documents/Printout.pdf");
    // The save dialog's "dir" entry holds the full proposed file path, the same one the print
    // dialog proposes.
    EXPECT_EQ(proposed("save", "dir"), p.dir + "home/Documents/Printout.pdf");

    // The first answer, a file path, makes quick print write list.pdf into out/. The following
    // print dialog then proposes Printout.pdf beside it.
    Ui::setLogForTests(p.log, {p.dir + "out/list.pdf", "cancel"});
    QTest::mouseClick(button(main, "bQuick"), Qt::LeftButton);
    EXPECT_GT(QFileInfo(p.dir + "out/list.pdf").size(), 0);
    QTest::mouseClick(button(main, "bPrintDialog"), Qt::LeftButton);
    EXPECT_EQ(proposed("print", "file"), p.dir + "out/Printout.pdf");
    qputenv("HOME", home);
    qputenv("KESTRO_PRINT_DIR", printDir);
}

TEST_F(ReportAction, ResultControlMustBeAGridWithASelectedRow)
{
    // bNoGrid gives an Error box because its result control is an edit. bGrid gives an Information
    // box because the grid has no row selected. Both boxes carry the same text.
    button(main, "bNoGrid")->click();
    button(main, "bGrid")->click(); // the grid has no rows yet
    auto* grid = main->findChild<TdbStringGridEx*>("gGrid");
    // Fills the grid and then clears the current row and the selection, so only an explicit
    // selectRow picks a record.
    grid->dbExecute(-1);
    grid->setCurrentIndex(QModelIndex());
    grid->clearSelection();
    const QList<Box> boxes = p.boxes();
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0].caption, QString("Error"));
    EXPECT_EQ(boxes[0].text, QString("Please, select record in grid."));
    EXPECT_EQ(boxes[1].caption, QString("Information"));
    EXPECT_EQ(boxes[1].text, QString("Please, select record in grid."));
    // a chosen row is the report's record
    grid->selectRow(1);
    button(main, "bGrid")->click();
    const QString text = pdfText(QDir(tempFile(QString())).filePath(
        QDir(tempFile(QString())).entryList({"tmp*.pdf"}, QDir::Files).value(0)));
    EXPECT_TRUE(text.contains("Customer Bob")) << text.toStdString();
    EXPECT_FALSE(text.contains("Customer Ann"));
}

TEST_F(ReportAction, ReportOnASecondFormSavesItsRecordFirstAndKeepsTheFormOpen)
{
    auto* form = qobject_cast<TAForm*>(FindFormByName("frmCustomer"));
    ASSERT_NE(form, nullptr);
    form->show();
    type(edit(form, "eNew"), "Zed");
    // bPrint first saves eNew as a new customer. The parent table set in SetUp then limits the
    // report to that saved record, so Zed appears and Ann does not.
    button(form, "bPrint")->click();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(firstRow(SQLConnection, "SELECT COUNT(*) FROM customers WHERE name='Zed'"), QStringList{"1"});
    const QString text = pdfText(tempFile("One.pdf"));
    EXPECT_TRUE(text.contains("Customer Zed")) << text.toStdString();
    EXPECT_FALSE(text.contains("Customer Ann"));
    // the save button closes its form again afterwards
    EXPECT_TRUE(button(form, "bSave")->dbDoCloseForm());
    form->hide();
}
