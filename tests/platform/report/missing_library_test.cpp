// The libraries loaded on first use (PDF protection, TIFF, bar codes): when one
// cannot be loaded the output fails as a failed write does, and the rest of
// the report engine works on.

#include "report_fixtures.h"

#include "platform/report/Barcode_p.h"
#include "platform/lazy/LazyLibrary.h"

#include <QDir>
#include <tiffio.h>

using namespace kestro::report;
using namespace kestro::report::test;
using kestro::LazyLibrary;

namespace {

// Neither has the functions: one is not there at all, the other is a real
// library without them.
const char* const kBadSonames[] = {"libkestro-missing.so.0", "libc.so.6"};

// The fixture loads a title band, 60 high, holding a "title" memo and a Code128 bar code. The out
// directory starts empty, and entries() shows anything an output left behind.
struct MissingLibrary : ::testing::Test {
    QTemporaryDir out;
    TfrxReport report;
    void SetUp() override
    {
        ASSERT_TRUE(report.LoadFromText(reportXml(band(QStringLiteral("TfrxReportTitle"), QStringLiteral("T"), 0, 60,
            memo(QStringLiteral("M"), QStringLiteral("title"))
                + QStringLiteral("<TfrxBarCodeView Name=\"Bar\" Left=\"0\" Top=\"20\" Width=\"150\" Height=\"30\" BarType=\"bcCode128\" Text=\"A-42\"/>")))));
    }
    void TearDown() override
    {
        // This resets all three library names with the same empty value the tests use before their
        // final successful runs, so a test that fails midway does not leave a bad name for the
        // next.
        for (const char* key : {"qpdf", "tiff", "zint"}) LazyLibrary::setSonameForTests(key, {});
    }
    // Hidden files are listed too, so a leftover temporary file would also make the list
    // non-empty.
    QStringList entries() const { return QDir(out.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot); }
};

TEST_F(MissingLibrary, ProtectedPdfFailsWithTheReasonAndWritesNothing)
{
    ASSERT_TRUE(report.PrepareReport()) << report.errorText().toStdString();
    const QString pdf = out.filePath(QStringLiteral("p.pdf"));
    // Both names are tried in turn, because a library that cannot be found and a library without
    // the needed functions must fail the same way.
    for (const char* soname : kBadSonames) {
        SCOPED_TRACE(soname);
        LazyLibrary::setSonameForTests("qpdf", soname);
        EXPECT_FALSE(report.exportPdf(pdf, QStringLiteral("owner"), QStringLiteral("user")));
        // The message is the PDF path, ": ", and then a reason starting with the library name that
        // failed.
        EXPECT_TRUE(report.errorText().startsWith(pdf + QStringLiteral(": ") + QString::fromLatin1(soname))) << report.errorText().toStdString();
        EXPECT_EQ(entries(), QStringList()) << "neither the plain copy nor an unprotected file";
        // A plain export succeeds while the bad name is still set.
        EXPECT_TRUE(report.exportPdf(pdf)) << "a plain PDF does not need the library";
        EXPECT_EQ(pdfPages(pdf), 1);
        // The file is removed so that entries() is empty again for the next name.
        QFile::remove(pdf);
    }
    LazyLibrary::setSonameForTests("qpdf", {});
    // With the library back, the protected PDF is written, and reading it with the user password
    // shows its one page.
    ASSERT_TRUE(report.exportPdf(pdf, QStringLiteral("owner"), QStringLiteral("user"))) << report.errorText().toStdString();
    EXPECT_EQ(pdfPages(pdf, {QStringLiteral("-upw"), QStringLiteral("user")}), 1);
}

TEST_F(MissingLibrary, TiffFailsAsACannotWrite)
{
    ASSERT_TRUE(report.PrepareReport()) << report.errorText().toStdString();
    const QString tif = out.filePath(QStringLiteral("r.tif"));
    for (const char* soname : kBadSonames) {
        SCOPED_TRACE(soname);
        LazyLibrary::setSonameForTests("tiff", soname);
        // The last argument false writes a single file, and it fails with the plain cannot-write
        // message.
        EXPECT_FALSE(report.exportImages(tif, "TIFF", 50, false));
        EXPECT_EQ(report.errorText(), tif + QStringLiteral(": cannot write"));
        // With true, one file is written per page, and the failure names the first page's file,
        // r.1.tif.
        EXPECT_FALSE(report.exportImages(tif, "TIFF", 50, true));
        EXPECT_EQ(report.errorText(), out.filePath(QStringLiteral("r.1.tif")) + QStringLiteral(": cannot write"));
        EXPECT_EQ(entries(), QStringList());
        // PNG output does not use the TIFF library and still works with the bad name set.
        EXPECT_TRUE(report.exportImages(out.filePath(QStringLiteral("r.png")), "PNG", 50, false)) << "other pictures do not need it";
        QFile::remove(out.filePath(QStringLiteral("r.png")));
    }
    LazyLibrary::setSonameForTests("tiff", {});
    ASSERT_TRUE(report.exportImages(tif, "TIFF", 50, false)) << report.errorText().toStdString();
    // The TIFF is read back with libtiff, and its one directory is the one prepared page.
    TIFF* t = TIFFOpen(QFile::encodeName(tif).constData(), "r");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(TIFFNumberOfDirectories(t), 1);
    TIFFClose(t);
}

TEST_F(MissingLibrary, BarcodePrintsNothingAndTheReportGoesOn)
{
    for (const char* soname : kBadSonames) {
        SCOPED_TRACE(soname);
        LazyLibrary::setSonameForTests("zint", soname);
        QString why;
        // drawBarcode returns no image and puts a reason starting with the library name into why.
        EXPECT_EQ(drawBarcode(QStringLiteral("bcCode128"), QStringLiteral("A-42"), QSizeF(150, 30), Qt::black, &why), nullptr);
        EXPECT_TRUE(why.startsWith(QString::fromLatin1(soname))) << why.toStdString();
        // The prepare still succeeds, and the bar code item is dropped, leaving only the memo.
        ASSERT_TRUE(report.PrepareReport()) << report.errorText().toStdString();
        EXPECT_EQ(texts(report), QStringList{QStringLiteral("title")});
        EXPECT_EQ(report.preparedPages()[0].items.size(), 1) << "no bar code";
    }
    LazyLibrary::setSonameForTests("zint", {});
    ASSERT_TRUE(report.PrepareReport()) << report.errorText().toStdString();
    // With the library back, the bar code is an item again, making two.
    EXPECT_EQ(report.preparedPages()[0].items.size(), 2);
}

} // namespace
