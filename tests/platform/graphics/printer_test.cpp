// The printer's job written by the printing seam's test mode as a PDF, read
// back with poppler's tools.

#include "platform/ui/Printing.h"
#include "platform/graphics/Graphic.h"
#include "platform/graphics/Printer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace kestro;
using namespace kestro::graphics;

namespace {

// Runs a poppler tool for up to 30 seconds and returns its standard output; the exit status is not
// checked, so a failed run shows up as output that does not match.
QString run(const QString& tool, const QStringList& args)
{
    QProcess p;
    p.start(tool, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Points the printing seam's test mode at a fresh temporary folder for each test, so every
// finished job lands there as a PDF.
class PrinterJob : public ::testing::Test {
protected:
    void SetUp() override { Printing::setTestDirectory(dir.path()); }
    // Clears the folder setting before the fixture's folder is deleted, so later printing does not
    // aim at a folder that is gone.
    void TearDown() override { Printing::setTestDirectory({}); }
    QStringList pdfs() const { return QDir(dir.path()).entryList({QStringLiteral("*.pdf")}); }
    QTemporaryDir dir;
};

TEST_F(PrinterJob, TwoPagesWithTheFontSetBeforeTheJob)
{
    TPrinter printer;
    TCanvas* canvas = printer.canvas();
    canvas->font()->setName(QStringLiteral("DejaVu Serif"));
    canvas->font()->setSize(14);
    // Drawn before beginDoc, so it must not appear in the PDF, while the font set here still
    // applies to the job.
    canvas->textOut(100, 100, QStringLiteral("NOTPRINTED"));
    // At 300 pixels per inch a 14 point W is more than 20 pixels wide.
    EXPECT_GT(canvas->textWidth(QStringLiteral("W")), 20) << "measured at the printer's resolution";
    // 2480 pixels at 300 per inch is 8.27 inches, the width of an A4 page.
    EXPECT_EQ(printer.pageWidth(), 2480);

    printer.beginDoc();
    EXPECT_TRUE(printer.printing());
    canvas->textOut(200, 200, QStringLiteral("FIRSTPAGE"));
    canvas->rectangle(TCanvas::edges(100, 400, 1000, 800));
    printer.newPage();
    canvas->textOut(200, 200, QStringLiteral("SECONDPAGE"));
    QString error;
    // endDoc reports a failure through the optional string as well as through its result.
    ASSERT_TRUE(printer.endDoc(&error)) << error.toStdString();
    EXPECT_FALSE(printer.printing());

    ASSERT_EQ(pdfs().size(), 1);
    const QString pdf = dir.filePath(pdfs().first());
    // Exactly two pages: the one opened by beginDoc and the one from newPage.
    EXPECT_TRUE(run(QStringLiteral("pdfinfo"), {pdf}).contains(QRegularExpression(QStringLiteral("Pages:\\s+2\\n"))));
    const QString text = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("FIRSTPAGE"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("SECONDPAGE")));
    EXPECT_FALSE(text.contains(QStringLiteral("NOTPRINTED")));
    // The font is looked for in pdffonts' list under its name without the space.
    EXPECT_TRUE(run(QStringLiteral("pdffonts"), {pdf}).contains(QStringLiteral("DejaVuSerif")));

    // drawn at 200 printer pixels of 300 per inch: 48 points from the page's edge, 14 points high
    const QRegularExpression word(QStringLiteral("xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"([0-9.]+)\">FIRSTPAGE"));
    const QRegularExpressionMatch m = word.match(run(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")}));
    ASSERT_TRUE(m.hasMatch());
    // 200 pixels / 300 per inch * 72 = 48 points for both the left and the top edge; the text box
    // is about 1.2 times the 14 point size high, within 5 points.
    EXPECT_NEAR(m.captured(1).toDouble(), 48, 2);
    EXPECT_NEAR(m.captured(2).toDouble(), 48, 3);
    EXPECT_NEAR(m.captured(3).toDouble() - m.captured(2).toDouble(), 14 * 1.2, 5);
}

TEST_F(PrinterJob, AbortLeavesNoFile)
{
    TPrinter printer;
    printer.beginDoc();
    printer.canvas()->textOut(10, 10, QStringLiteral("gone"));
    // abort ends the job without writing a file, and a later endDoc throws because no job is
    // running.
    printer.abort();
    EXPECT_TRUE(printer.aborted());
    EXPECT_FALSE(printer.printing());
    EXPECT_TRUE(pdfs().isEmpty());
    EXPECT_THROW(printer.endDoc(), GraphicError);
}

TEST_F(PrinterJob, JobsAreNumberedWithinTheirFolder)
{
    // whatever printed before in this process, a fresh folder starts at 1
    auto printOne = [] {
        TPrinter printer;
        printer.beginDoc();
        printer.canvas()->textOut(10, 10, QStringLiteral("job"));
        printer.endDoc();
    };
    printOne();
    printOne();
    EXPECT_EQ(pdfs(), QStringList({QStringLiteral("print-1.pdf"), QStringLiteral("print-2.pdf")}));
    QTemporaryDir other;
    // Switching to another folder restarts the count, so the third job is print-1.pdf there.
    Printing::setTestDirectory(other.path());
    printOne();
    EXPECT_EQ(QDir(other.path()).entryList({QStringLiteral("*.pdf")}), QStringList(QStringLiteral("print-1.pdf")));
}

} // namespace
