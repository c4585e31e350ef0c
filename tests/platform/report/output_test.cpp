// Outputs: PDF with real text, protected PDF, images, HTML, printing in test mode.

#include "report_fixtures.h"

#include "platform/ui/Ui.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <tiffio.h>

using namespace kestro;
using namespace kestro::report;
using namespace kestro::report::test;

namespace {

// Declaration order matters: ds is built from orders, so orders must come first, and members are
// destroyed in reverse, so report goes away before ds, out and orders.
struct Output : ::testing::Test {
    Orders orders;
    std::unique_ptr<TfrxDBDataset> ds = orders.dataSet();
    // A fresh temporary directory per test, removed with the fixture, so file counts and directory
    // listings below see only what that test wrote.
    QTemporaryDir out;
    TfrxReport report;
    // The group condition compares the customer with 'Clark', so its value is false for Adams and
    // Baker and true for the three Clark rows; it changes once, which with StartNewPage gives
    // exactly two pages. The &#34; and &#39; entities put the quotes into the XML attribute.
    void SetUp() override
    {
        // two pages: every group starts one
        ASSERT_TRUE(report.LoadFromText(reportXml(
            band(QStringLiteral("TfrxPageHeader"), QStringLiteral("PH"), 0, 24,
                 memo(QStringLiteral("H"), QStringLiteral("Orders by customer"), 0, 0, 300, 22, QStringLiteral("Font.Name=\"Liberation Sans\" Font.Height=\"-16\" Font.Style=\"1\""))
                     + QStringLiteral("<TfrxLineView Name=\"L\" Left=\"0\" Top=\"23\" Width=\"700\" Height=\"0\" Frame.Typ=\"4\"/>"))
            + band(QStringLiteral("TfrxGroupHeader"), QStringLiteral("GH"), 30, 20, memo(QStringLiteral("G"), QStringLiteral("Customer [Orders.\"customer\"]")),
                   QStringLiteral("Condition=\"Orders.&#34;customer&#34; = &#39;Clark&#39;\" StartNewPage=\"True\""))
            + band(QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), 60, 20,
                   memo(QStringLiteral("A"), QStringLiteral("[Orders.\"customer\"] [Orders.\"amount\"]"), 0, 0, 300, 18, QStringLiteral("Frame.Typ=\"15\" Fill.BackColor=\"15790320\""))
                       + QStringLiteral("<TfrxShapeView Name=\"S\" Left=\"320\" Top=\"2\" Width=\"14\" Height=\"14\" Shape=\"skEllipse\"/>"),
                   QStringLiteral("DataSetName=\"Orders\""))
            + band(QStringLiteral("TfrxPageFooter"), QStringLiteral("PF"), 120, 20, memo(QStringLiteral("P"), QStringLiteral("Page [Page#] of [TotalPages#]"))))));
        report.addDataSet(ds.get());
        ASSERT_TRUE(report.PrepareReport()) << report.errorText().toStdString();
        // Every test starts from this same two-page result, so the page counts below can be
        // checked against 2.
        ASSERT_EQ(report.preparedPages().size(), 2);
    }
};

TEST_F(Output, PdfHasSearchableTextInOrder)
{
    const QString pdf = out.filePath(QStringLiteral("r.pdf"));
    QList<int> progress;
    // The callback gets a page number per written page; the expected {1, 2} means one call for
    // each of the two pages, in order.
    report.onProgress = [&](int n) { progress << n; };
    ASSERT_TRUE(report.exportPdf(pdf));
    EXPECT_EQ(progress, (QList<int>{1, 2}));
    EXPECT_EQ(pdfPages(pdf), 2);
    const QString text = pdfText(pdf);
    const QStringList want{QStringLiteral("Orders by customer"), QStringLiteral("Adams 10.5"), QStringLiteral("Baker 7"), QStringLiteral("Page 1 of 2"),
                           QStringLiteral("Orders by customer"), QStringLiteral("Clark 1"), QStringLiteral("Clark 3"), QStringLiteral("Page 2 of 2")};
    // at moves past the end of each match, so each wanted text must appear after the previous one,
    // which checks reading order and not only presence; a missing text leaves at unchanged so the
    // remaining texts are still checked.
    qsizetype at = 0;
    for (const QString& w : want) {
        const qsizetype found = text.indexOf(w, at);
        EXPECT_GE(found, 0) << w.toStdString() << " after " << at << " in\n" << text.toStdString();
        if (found >= 0) at = found + w.size();
    }
    // pdffonts lists the fonts in the file; the header memo asks for Liberation Sans, so its name
    // must appear there.
    const QString fonts = run(QStringLiteral("pdffonts"), {pdf});
    EXPECT_TRUE(fonts.contains(QLatin1String("LiberationSans"))) << fonts.toStdString();
}

TEST_F(Output, ProtectedPdfNeedsItsPassword)
{
    const QString pdf = out.filePath(QStringLiteral("p.pdf"));
    // The second and third arguments are the owner and user passwords.
    ASSERT_TRUE(report.exportPdf(pdf, QStringLiteral("owner"), QStringLiteral("user"))) << report.errorText().toStdString();
    // -upw hands pdfinfo the user password so it can open the file and report its encryption.
    const QString info = run(QStringLiteral("pdfinfo"), {QStringLiteral("-upw"), QStringLiteral("user"), pdf});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Encrypted:\\s+yes")))) << info.toStdString();
    // The test expects pdfPages to give -1 when the file can't be opened without a password.
    EXPECT_EQ(pdfPages(pdf), -1) << "no pages without the password";
    EXPECT_EQ(pdfPages(pdf, {QStringLiteral("-upw"), QStringLiteral("user")}), 2);
    // QDir::Hidden is included so a dot-named temporary file would also be caught; only the
    // protected file may remain.
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("p.pdf")}) << "no plain copy is left";
}

TEST_F(Output, ImagesPerPageAtTheResolution)
{
    const QString jpg = out.filePath(QStringLiteral("r.jpg"));
    // With the last argument true each page gets its own file, the page number put before the
    // extension: r.1.jpg and r.2.jpg. At 96 dpi a page is 794 by 1123 px.
    ASSERT_TRUE(report.exportImages(jpg, "JPEG", 96, true));
    for (int i = 1; i <= 2; ++i) {
        QImageReader reader(out.filePath(QStringLiteral("r.%1.jpg").arg(i)));
        EXPECT_EQ(reader.size(), QSize(794, 1123)) << i;
    }
    const QString tif = out.filePath(QStringLiteral("all.tif"));
    // With false the TIFF is one file with one directory per page. Its width scales with the
    // resolution: 794 * 50 / 96 = 413.5, which the test expects as 414.
    ASSERT_TRUE(report.exportImages(tif, "TIFF", 50, false));
    TIFF* t = TIFFOpen(QFile::encodeName(tif).constData(), "r");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(TIFFNumberOfDirectories(t), 2);
    // Starting at 0 makes a failed TIFFGetField show up as a wrong width instead of an
    // uninitialised value.
    uint32_t w = 0;
    TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &w);
    EXPECT_EQ(w, 414u);
    TIFFClose(t);
    const QString one = out.filePath(QStringLiteral("one.png"));
    // A PNG can't hold pages, so with false one picture stacks them: 794 * 48 / 96 = 397 wide,
    // 1123 * 48 / 96 = 561.5, taken as 562 per page, twice.
    ASSERT_TRUE(report.exportImages(one, "PNG", 48, false));
    EXPECT_EQ(QImageReader(one).size(), QSize(397, 2 * 562)) << "one picture holds the pages one below the other";
}

TEST_F(Output, HtmlWithPicturesAsPng)
{
    const QString html = out.filePath(QStringLiteral("r.html"));
    ASSERT_TRUE(report.exportHtml(html));
    QFile f(html);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains(QLatin1String(">Adams 10.5</div>")));
    // Each prepared page is one element of class page.
    EXPECT_EQ(text.count(QLatin1String("class=\"page\"")), 2);
    const QStringList pngs = QDir(out.path()).entryList({QStringLiteral("*.png")});
    EXPECT_FALSE(pngs.isEmpty());
    // Every PNG written beside the HTML must be referenced by its bare file name, so the links
    // stay valid when the directory is moved.
    for (const QString& p : pngs) EXPECT_TRUE(text.contains(QStringLiteral("src=\"%1\"").arg(p)));
}

TEST_F(Output, PrintingInTestModeWritesAndLogsTheJob)
{
    // In test mode jobs go to this directory and each is logged as one JSON line in print.log
    // instead of reaching a printer.
    Printing::setTestDirectory(out.path());
    ASSERT_TRUE(report.Print(QStringLiteral("Office laser"), 3));
    ASSERT_TRUE(report.Print(QStringLiteral("Default"), 1));
    // Test mode is switched off before the checks, so a failed expectation below leaves no test
    // directory set for later tests.
    Printing::setTestDirectory({});
    QFile log(out.filePath(QStringLiteral("print.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // trimmed() drops the final newline, so split gives exactly one entry per job.
    const QList<QByteArray> lines = log.readAll().trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains("\"printer\":\"Office laser\"")) << lines[0].constData();
    EXPECT_TRUE(lines[0].contains("\"copies\":3")) << lines[0].constData();
    EXPECT_TRUE(lines[1].contains("\"printer\":\"Default\"")) << lines[1].constData();
    // The job's file field is a name relative to the test directory.
    const QString first = out.filePath(QString::fromUtf8(QJsonDocument::fromJson(lines[0]).object().value(QStringLiteral("file")).toString().toUtf8()));
    EXPECT_EQ(pdfPages(first), 2);
    // Clark 2 is on the second page, so the whole report went into the job.
    EXPECT_TRUE(pdfText(first).contains(QLatin1String("Clark 2")));
}

// The print dialog's printer, copies and pages are the job's; cancelled, nothing prints.
TEST_F(Output, PrintDialogChoosesThePrinterCopiesAndPages)
{
    Printing::setTestDirectory(out.path());
    // The scripted answers are taken in order by the dialogs: the first print dialog picks a
    // printer, two copies and page 2, the second is cancelled.
    Ui::setLogForTests(out.filePath(QStringLiteral("ui.jsonl")),
                       {QStringLiteral("printer=Office laser;copies=2;pages=2"), QStringLiteral("cancel")});
    // The third argument shows the print dialog, whose answers override the printer and copies
    // passed here.
    const bool printed = report.Print(QStringLiteral("Default"), 1, true);
    // A cancelled dialog makes Print return false.
    const bool cancelled = !report.Print(QStringLiteral("Default"), 1, true);
    Ui::setLogForTests(QString(), {});
    Printing::setTestDirectory({});
    EXPECT_TRUE(printed);
    EXPECT_TRUE(cancelled);
    QFile log(out.filePath(QStringLiteral("print.log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().trimmed().split('\n');
    // A single line: the cancelled call logged no job.
    ASSERT_EQ(lines.size(), 1);
    const QJsonObject job = QJsonDocument::fromJson(lines[0]).object();
    EXPECT_EQ(job.value(QStringLiteral("printer")).toString(), QStringLiteral("Office laser"));
    EXPECT_EQ(job.value(QStringLiteral("copies")).toInt(), 2);
    EXPECT_EQ(job.value(QStringLiteral("pages")).toInt(), 1);
    // only the second page went to the printer
    const QString pdf = out.filePath(job.value(QStringLiteral("file")).toString());
    EXPECT_EQ(pdfPages(pdf), 1);
    EXPECT_TRUE(pdfText(pdf).contains(QLatin1String("Page 2 of 2")));
    EXPECT_FALSE(pdfText(pdf).contains(QLatin1String("Adams")));
}

// "Print to file" in the print dialog writes that PDF file, also where the
// machine has no printer at all.
TEST_F(Output, PrintToFileChosenInTheDialogWritesThePdf)
{
    const QString file = out.filePath(QStringLiteral("printed.pdf"));
    // A file= answer picks printing to that file instead of a printer.
    Ui::setLogForTests(out.filePath(QStringLiteral("ui.jsonl")), {QStringLiteral("file=") + file});
    const bool printed = report.Print(QStringLiteral("Default"), 1, true);
    Ui::setLogForTests(QString(), {});
    EXPECT_TRUE(printed) << report.errorText().toStdString();
    // No page range was chosen, so both pages are in the file.
    EXPECT_EQ(pdfPages(file), 2);
    EXPECT_TRUE(pdfText(file).contains(QLatin1String("Clark 2")));
}

// Without any printer a print without a dialog asks for a PDF file and
// writes it there (the extension added); cancelling prints nothing and is
// no error.
TEST_F(Output, WithoutPrintersAPrintGoesToAPdfFileTheUserNames)
{
    // With a real printer the job below would be sent to it, so the test only runs on machines
    // without one.
    if (!QPrinterInfo::availablePrinterNames().isEmpty())
        GTEST_SKIP() << "this machine has printers: a job would really print";
    const QString log = out.filePath(QStringLiteral("ui.jsonl"));
    // The first save prompt gets a path without extension, the second is cancelled.
    Ui::setLogForTests(log, {out.filePath(QStringLiteral("invoice")), QStringLiteral("cancel")});
    const bool printed = report.Print(QStringLiteral("Default"), 1, false);
    // An empty printer name takes the same no-printer path.
    const bool cancelled = !report.Print(QString(), 1, false);
    // Read right after the cancelled call, before anything else can set a new error.
    const QString cancelError = report.errorText();
    Ui::setLogForTests(QString(), {});
    EXPECT_TRUE(printed) << report.errorText().toStdString();
    // The .pdf extension was appended to the answered name.
    EXPECT_EQ(pdfPages(out.filePath(QStringLiteral("invoice.pdf"))), 2);
    EXPECT_TRUE(cancelled);
    EXPECT_TRUE(cancelError.isEmpty()) << cancelError.toStdString();
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Both calls showed a save prompt, logged with kind save.
    EXPECT_EQ(f.readAll().count("\"kind\":\"save\""), 2);
}

// The HTML page is titled by the report, not by the file's generated name.
TEST_F(Output, HtmlTitleIsTheReportsName)
{
    // The output name looks generated on purpose: it is what the title falls back to when nothing
    // else names the report.
    const QString html = out.filePath(QStringLiteral("tmpA1b2C3.html"));
    struct Case { const char* reportName; const char* fileName; const char* title; };
    // Order of choice: the report name if set; else the report file's base name without folder or
    // .fr3; else the output file's base name.
    for (const Case c : {Case{"Orders by customer", "", "Orders by customer"}, Case{"", "/x/Report/Invoice.fr3", "Invoice"},
                         Case{"", "", "tmpA1b2C3"}}) {
        // Both name and file name are set on every pass, the empty ones included, so a value from
        // an earlier case can't leak into a later one.
        report.model().set(QStringLiteral("ReportOptions.Name"), QString::fromUtf8(c.reportName));
        report.setFileName(QString::fromUtf8(c.fileName));
        // The same path is rewritten each time; the title check reads the newest export.
        ASSERT_TRUE(report.exportHtml(html));
        QFile f(html);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll().contains(QStringLiteral("<title>%1</title>").arg(QString::fromUtf8(c.title)).toUtf8())) << c.title;
    }
}

TEST_F(Output, PreviewOpensAndClosesUnattended)
{
    report.ShowPreparedReport(); // boxes are logged in tests: the window closes at once
    // Passing means ShowPreparedReport returned instead of waiting for a user.
    SUCCEED();
}

} // namespace
