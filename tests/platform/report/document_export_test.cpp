// The document and spreadsheet outputs read back by other programs: RTF by
// pandoc, ODT and ODS unzipped and their content.xml read, XLSX by
// xlsx2csv; pictures go in as PNG. Through an export filter the file is
// written without a prompt and opened only when the filter says so.

#include "report_fixtures.h"

#include "platform/report/Export.h"
#include "platform/lazy/LazyLibrary.h"
#include "platform/rtf/RtfReader.h"

#include <QDir>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

using namespace kestro::report;
using namespace kestro::report::test;

namespace {

// Runs an external tool and waits up to 60 s. It expects exit code 0, putting the tool's stderr in
// the failure message, and returns stdout decoded as UTF-8. Standard error is read only after the
// wait.
QString readOut(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(60000);
    EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << ": " << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Members are destroyed in reverse order, so the report r goes before ds, whose pointer it holds.
// out removes everything written when the fixture ends. SetUp builds a title whose text contains
// '&', to check escaping, and a QR code, the picture each format must embed. It also adds a data
// band with customer at x=0 and amount at x=300, giving two columns. An ASSERT failing in SetUp
// stops the test before any export.
struct DocumentExport : ::testing::Test {
    Orders orders;
    std::unique_ptr<TfrxDBDataset> ds = orders.dataSet();
    TfrxReport r;
    QTemporaryDir out;
    void SetUp() override
    {
        r.addDataSet(ds.get());
        const QString title = band(QStringLiteral("TfrxReportTitle"), QStringLiteral("T"), 0, 70,
                                   memo(QStringLiteral("Head"), QStringLiteral("Orders & more")) +
                                       QStringLiteral("<TfrxQRcode Name=\"Code\" Left=\"400\" Top=\"0\" Width=\"40\" Height=\"40\" Text=\"Q\"/>"));
        const QString data = band(QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), 80, 20,
                                  memo(QStringLiteral("C"), QStringLiteral("[Orders.\"customer\"]"), 0, 0, 200) +
                                      memo(QStringLiteral("A"), QStringLiteral("[Orders.\"amount\"]"), 300, 0, 100),
                                  QStringLiteral("DataSetName=\"Orders\""));
        ASSERT_TRUE(r.LoadFromText(reportXml(title + data)));
        ASSERT_TRUE(r.PrepareReport()) << r.errorText().toStdString();
    }
    // First checks the whole archive with "unzip -t", then extracts the single entry to stdout
    // with -p.
    QString unzipped(const QString& file, const char* entry)
    {
        EXPECT_TRUE(readOut(QStringLiteral("unzip"), {QStringLiteral("-t"), file}).contains(QStringLiteral("No errors")));
        return readOut(QStringLiteral("unzip"), {QStringLiteral("-p"), file, QLatin1String(entry)});
    }
};

} // namespace

TEST_F(DocumentExport, RtfReadsAsTheReportsText)
{
    TfrxRTFExport f;
    // ShowDialog off writes straight to FileName without a prompt.
    f.ShowDialog = false;
    f.FileName = out.filePath("r.rtf");
    ASSERT_TRUE(r.Export(&f)) << r.errorText().toStdString();
    const QString text = readOut("pandoc", {"-f", "rtf", "-t", "plain", f.FileName});
    EXPECT_TRUE(text.contains("Orders & more")) << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression("Adams\\s+10.5"))) << text.toStdString();
    EXPECT_TRUE(text.contains("Clark"));
    QFile raw(f.FileName);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    // The raw RTF must carry the QR code as a \pngblip picture, which the plain-text reading
    // cannot show.
    EXPECT_TRUE(raw.readAll().contains("\\pngblip"));
}

// Two rows a page over three pages: a page break before each page's first
// row alone, and texts RTF reserves or cannot hold in 7 bits read back as written.
TEST(DocumentExportPages, RtfBreaksOnlyBetweenPages)
{
    Orders orders;
    auto ds = orders.dataSet();
    TfrxReport r;
    r.addDataSet(ds.get());
    // The 480-high band leaves room for two rows a page, so the six rows give three pages. The
    // second memo mixes RTF's reserved '{', '}' and '\' with 'ü', which does not fit in 7 bits.
    const QString data = band(QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), 0, 480,
                              memo(QStringLiteral("C"), QStringLiteral("[Orders.\"customer\"]"), 0, 0, 200) +
                                  memo(QStringLiteral("S"), QStringLiteral("{x}\\y Zürich"), 300, 0, 200),
                              QStringLiteral("DataSetName=\"Orders\""));
    ASSERT_TRUE(r.LoadFromText(reportXml(data)));
    ASSERT_TRUE(r.PrepareReport()) << r.errorText().toStdString();
    ASSERT_EQ(r.preparedPages().size(), 3);
    QTemporaryDir out;
    TfrxRTFExport f;
    f.ShowDialog = false;
    f.FileName = out.filePath("r.rtf");
    ASSERT_TRUE(r.Export(&f)) << r.errorText().toStdString();

    QFile raw(f.FileName);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    QTextDocument doc;
    QTextCursor c(&doc);
    ASSERT_TRUE(kestro::rtf::insertRtf(c, raw.readAll()).ok);
    QStringList rows;
    QList<int> breaks;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        // Empty blocks are skipped, so break positions count only the rows.
        if (b.text().isEmpty()) continue;
        // rows.size() is taken before appending, giving the index of the row that starts a new
        // page. So {2, 4} means breaks before the third and fifth rows and none before the first.
        if (b.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore) breaks << rows.size();
        rows << b.text();
    }
    const QString s = QStringLiteral("\t{x}\\y Zürich");
    EXPECT_EQ(rows, QStringList({"Adams" + s, "Adams" + s, "Baker" + s, "Clark" + s, "Clark" + s, "Clark" + s}));
    EXPECT_EQ(breaks, QList<int>({2, 4}));
    EXPECT_TRUE(readOut("pandoc", {"-f", "rtf", "-t", "plain", f.FileName}).contains("{x}\\y Zürich"));
}

TEST_F(DocumentExport, OdtHoldsTextAndPicture)
{
    TfrxODTExport f;
    f.ShowDialog = false;
    f.FileName = out.filePath("r.odt");
    ASSERT_TRUE(r.Export(&f)) << r.errorText().toStdString();
    const QString content = unzipped(f.FileName, "content.xml");
    EXPECT_TRUE(content.contains("Orders &amp; more")) << content.toStdString();
    EXPECT_TRUE(content.contains("Adams<text:tab/>10.5")) << content.toStdString();
    EXPECT_TRUE(content.contains("xlink:href=\"Pictures/1.png\""));
    // The mimetype entry must hold exactly the ODF text type, with no trailing newline.
    EXPECT_EQ(unzipped(f.FileName, "mimetype"), QString("application/vnd.oasis.opendocument.text"));
    const QString list = readOut("unzip", {"-l", f.FileName});
    EXPECT_TRUE(list.contains("Pictures/1.png"));
}

TEST_F(DocumentExport, OdsCellsKeepNumbersAsNumbers)
{
    TfrxODSExport f;
    f.ShowDialog = false;
    f.FileName = out.filePath("r.ods");
    ASSERT_TRUE(r.Export(&f)) << r.errorText().toStdString();
    const QString content = unzipped(f.FileName, "content.xml");
    EXPECT_TRUE(content.contains("<text:p>Adams</text:p>")) << content.toStdString();
    // Amounts are stored as typed float cells with their value, not only as text, so a spreadsheet
    // can calculate with them.
    EXPECT_TRUE(content.contains("office:value-type=\"float\" office:value=\"10.5\"")) << content.toStdString();
    EXPECT_EQ(unzipped(f.FileName, "mimetype"), QString("application/vnd.oasis.opendocument.spreadsheet"));
}

TEST_F(DocumentExport, XlsxReadsBackAsRows)
{
    TfrxXLSExport f;
    f.ShowDialog = false;
    f.FileName = out.filePath("r.xlsx");
    ASSERT_TRUE(r.Export(&f)) << r.errorText().toStdString();
    const QString csv = readOut("xlsx2csv", {f.FileName});
    EXPECT_TRUE(csv.contains("Orders & more")) << csv.toStdString();
    EXPECT_TRUE(csv.contains("Adams,10.5")) << csv.toStdString();
    EXPECT_TRUE(csv.contains("Clark,3")) << csv.toStdString();
    EXPECT_TRUE(readOut("unzip", {"-l", f.FileName}).contains("xl/media/image1.png"));
    // no half-written file is left beside it
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), QStringList{"r.xlsx"});
}

TEST_F(DocumentExport, UnwritableFileFailsWithItsName)
{
    // Each filter gets a path under a directory that does not exist. DefaultExt supplies the
    // matching extension. The error text must begin with that path.
    for (TfrxCustomExportFilter* f : std::initializer_list<TfrxCustomExportFilter*>{
             new TfrxRTFExport(&r), new TfrxODTExport(&r), new TfrxODSExport(&r), new TfrxXLSExport(&r)}) {
        f->ShowDialog = false;
        f->FileName = out.filePath("missing/dir/r") + f->DefaultExt();
        EXPECT_FALSE(r.Export(f));
        EXPECT_TRUE(r.errorText().startsWith(f->FileName)) << r.errorText().toStdString();
    }
}

// libzip and libxlsxwriter are opened by the first output that needs them,
// not at start-up: without one that output fails with the reason and writes
// nothing, and works once it is back.
TEST_F(DocumentExport, WithoutItsLibraryAnOutputFailsWithTheReason)
{
    TfrxODTExport odt;
    TfrxODSExport ods;
    TfrxXLSExport xlsx;
    const struct {
        TfrxCustomExportFilter* filter;
        const char* library;
        const char* says;
    } cases[] = {
        {&odt, "zip", ": this output needs the ZIP library: "},
        {&ods, "zip", ": this output needs the ZIP library: "},
        {&xlsx, "xlsxwriter", ": this output needs the spreadsheet library: "},
    };
    for (const auto& c : cases) {
        c.filter->ShowDialog = false;
        c.filter->FileName = out.filePath("r") + c.filter->DefaultExt();
        // one is not there at all, the other is a real library without the functions
        for (const char* soname : {"libkestro-missing.so.0", "libc.so.6"}) {
            SCOPED_TRACE(c.filter->FileName.toStdString() + " " + soname);
            kestro::LazyLibrary::setSonameForTests(c.library, soname);
            EXPECT_FALSE(r.Export(c.filter));
            EXPECT_TRUE(r.errorText().startsWith(c.filter->FileName + c.says + soname)) << r.errorText().toStdString();
            EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), QStringList());
        }
        // An empty soname restores the normal library, so the same filter must then succeed.
        kestro::LazyLibrary::setSonameForTests(c.library, {});
        EXPECT_TRUE(r.Export(c.filter)) << r.errorText().toStdString();
        EXPECT_TRUE(readOut("unzip", {"-l", c.filter->FileName}).contains(".xml"));
        // The file is removed so the next filter's empty-directory check holds.
        QFile::remove(c.filter->FileName);
    }
}

// A column squeezed by an object that starts just right of it on another row
// still shows its numbers whole (a too narrow one shows "###").
TEST(DocumentExportColumns, XlsxColumnsAreWideEnoughForTheirNumbers)
{
    Orders orders;
    auto ds = orders.dataSet();
    TfrxReport r;
    r.addDataSet(ds.get());
    // The heading starts at x=320, inside the amount column's 300..400 span on another row, which
    // squeezes that column in the sheet's grid.
    const QString title = band(QStringLiteral("TfrxReportTitle"), QStringLiteral("T"), 0, 30,
                               memo(QStringLiteral("Head"), QStringLiteral("Shop"), 320, 0, 200));
    const QString data = band(QStringLiteral("TfrxMasterData"), QStringLiteral("MasterData1"), 40, 20,
                              memo(QStringLiteral("C"), QStringLiteral("[Orders.\"customer\"]"), 0, 0, 200)
                                  + memo(QStringLiteral("A"), QStringLiteral("[Orders.\"amount\"*1000.25]"), 300, 0, 100),
                              QStringLiteral("DataSetName=\"Orders\""));
    ASSERT_TRUE(r.LoadFromText(reportXml(title + data)));
    ASSERT_TRUE(r.PrepareReport()) << r.errorText().toStdString();
    QTemporaryDir out;
    TfrxXLSExport f;
    f.ShowDialog = false;
    f.FileName = out.filePath("r.xlsx");
    ASSERT_TRUE(r.Export(&f)) << r.errorText().toStdString();
    const QString sheet = readOut("unzip", {"-p", f.FileName, "xl/worksheets/sheet1.xml"});
    // the amounts (10502.625 the longest) stand in the second column
    const QRegularExpression col(QStringLiteral("<col min=\"2\" max=\"2\" width=\"([0-9.]+)\""));
    const QRegularExpressionMatch m = col.match(sheet);
    ASSERT_TRUE(m.hasMatch()) << sheet.toStdString();
    // The width must be at least the digit count plus one: 10502.625 (10.5 × 1000.25) has 9
    // characters, so the width must be at least 10.
    EXPECT_GE(m.captured(1).toDouble(), QStringLiteral("10502.625").size() + 1.0) << sheet.toStdString();
    EXPECT_TRUE(readOut("xlsx2csv", {f.FileName}).contains("10502.625"));
}
