/*
 * Sends a print job's pages to one of four places, tried in this order by print: the PDF file
 * named in outputFile, the test folder as a numbered PDF with a JSON line in print.log, a PDF file
 * the user names when the default printer is asked for and none exists, or a QPrinter. Page sizes
 * arrive in 96 dpi pixels; pageSize turns them into millimetres, and paintPages gives each page
 * its own size before the caller's painter draws it at the device's scale. lastPdfFolder keeps
 * where the user's last PDF went, so proposedFile offers that folder next.
 */
#include "platform/ui/Printing.h"
#include "platform/ui/SaveDialog.h"
#include "platform/ui/Ui.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStandardPaths>

#include <algorithm>

namespace kestro {

namespace {

QString& testDir()
{
    // Empty leaves the choice to the KESTRO_PRINT_DIR environment variable.
    static QString dir;
    return dir;
}

// Converts 96 dpi pixels to millimetres: 794 x 1123 pixels give about 210 x 297 mm.
QPageSize pageSize(QSizeF pixels) { return QPageSize(pixels * (25.4 / 96), QPageSize::Millimeter); }

bool isDefault(const QString& printer)
{
    return printer.isEmpty() || printer.compare(QLatin1String("Default"), Qt::CaseInsensitive) == 0;
}

// Pages [first, last) of the document that the setup asks for.
std::pair<int, int> pageRange(const PrintSetup& s, int count)
{
    // Turns the 1-based fromPage and toPage into a clipped half-open range. Example: fromPage 3,
    // toPage 10 and 5 pages give [2, 5); fromPage 9 gives the empty [5, 5); a toPage below
    // fromPage also ends empty, since last is never below first.
    const int first = s.fromPage > 0 ? s.fromPage - 1 : 0;
    const int last = s.toPage > 0 ? std::min(s.toPage, count) : count;
    return {std::min(first, count), std::max(std::min(first, count), last)};
}

template <class Device>
void paintPages(Device& device, QPainter& p, const QVector<QSizeF>& sizes, int first, int last, double scale,
                const Printing::PagePainter& paint)
{
    for (int i = first; i < last; ++i) {
        // The first page's size is set before painting begins; each later page sets its size
        // before newPage so the new page takes it.
        if (i > first) {
            device.setPageSize(pageSize(sizes[i]));
            device.newPage();
        }
        paint(p, i, scale);
    }
}

// The folder a printout last went to as a PDF file in this run.
QString& lastPdfFolder()
{
    static QString folder;
    return folder;
}

// The pages as one PDF file; a file that cannot be written says so.
bool writePdf(const QString& file, const QString& title, const QVector<QSizeF>& sizes, int first, int last,
              const Printing::PagePainter& paint, QString* error)
{
    {
        QPdfWriter w(file);
        // At 300 dpi the pages are painted at 300/96 = 3.125 device pixels per page pixel.
        w.setResolution(300);
        w.setPageMargins(QMarginsF(0, 0, 0, 0));
        w.setTitle(title);
        if (first < last) w.setPageSize(pageSize(sizes[first]));
        QPainter p;
        if (!p.begin(&w)) {
            if (error) *error = QStringLiteral("Cannot write the PDF file %1").arg(file);
            return false;
        }
        paintPages(w, p, sizes, first, last, 300 / 96.0, paint);
    }
    // Checked after the painter and writer have ended with their block, so a file that was begun
    // but came out missing or empty counts as a failure.
    if (!QFileInfo(file).isFile() || QFileInfo(file).size() == 0) {
        if (error) *error = QStringLiteral("Cannot write the PDF file %1").arg(file);
        return false;
    }
    return true;
}

// A printout the user names as a file: the next one is proposed beside it.
bool writeUsersPdf(const QString& file, const QString& title, const QVector<QSizeF>& sizes, int first, int last,
                   const Printing::PagePainter& paint, QString* error)
{
    if (!writePdf(file, title, sizes, first, last, paint, error))
        return false;
    // Set only after a successful write, so a failed one does not move the next proposal.
    lastPdfFolder() = QFileInfo(file).absolutePath();
    return true;
}

} // namespace

bool Printing::printsToFile(const PrintSetup& setup)
{
    // Requires no test folder, the default printer asked for, and no printer name known to the
    // system.
    return testDirectory().isEmpty() && isDefault(setup.printer) && QPrinterInfo::availablePrinterNames().isEmpty();
}

bool Printing::printDialog(const QString& caption, PrintSetup& setup, int pageCount, QWidget* owner)
{
    // Only an empty outputFile is filled, so a file already chosen stays.
    if (setup.outputFile.isEmpty() && printsToFile(setup))
        setup.outputFile = proposedFile(setup.title);
    return Ui::printDialog(caption, setup, pageCount, owner);
}

QString Printing::proposedFile(const QString& title)
{
    QString folder = lastPdfFolder();
    // Falls back from the last PDF folder to the documents folder, then home; an empty title gives
    // Printout.pdf.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    return QDir(folder).filePath((title.isEmpty() ? QStringLiteral("Printout") : title) + QStringLiteral(".pdf"));
}

void Printing::setTestDirectory(const QString& dir) { testDir() = dir; }

QString Printing::testDirectory()
{
    // A folder set in code wins over the environment variable.
    return testDir().isEmpty() ? qEnvironmentVariable("KESTRO_PRINT_DIR") : testDir();
}

bool Printing::print(const PrintSetup& setup, const QVector<QSizeF>& pageSizes, const PagePainter& paint,
                     QString* error)
{
    // Copies below 1 count as 1; the count reaches only the printer and the log.
    const int copies = std::max(1, setup.copies);
    const auto [first, last] = pageRange(setup, int(pageSizes.size()));
    // A file chosen in the print dialog is no printer, in tests too.
    if (!setup.outputFile.isEmpty())
        return writeUsersPdf(setup.outputFile, setup.title, pageSizes, first, last, paint, error);
    const QString test = testDirectory();
    if (!test.isEmpty()) {
        QDir().mkpath(test);
        // Numbered within the folder, so a folder's first job is print-1
        // whatever printed before in this process.
        int job = 0;
        QString file;
        // Example: with print-1.pdf and print-2.pdf present, the job goes to print-3.pdf.
        do file = QDir(test).filePath(QStringLiteral("print-%1.pdf").arg(++job));
        while (QFile::exists(file));
        if (!writePdf(file, setup.title, pageSizes, first, last, paint, error))
            return false;
        QFile log(QDir(test).filePath(QStringLiteral("print.log")));
        // The PDF is already written, so a log that cannot be opened does not fail the job.
        if (log.open(QIODevice::Append)) {
            // pages is the length of the range, 0 when the range is empty.
            const QJsonObject o{{QStringLiteral("printer"), isDefault(setup.printer) ? QStringLiteral("Default") : setup.printer},
                                {QStringLiteral("copies"), copies},
                                {QStringLiteral("pages"), last - first},
                                {QStringLiteral("file"), QFileInfo(file).fileName()}};
            log.write(QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n');
        }
        return true;
    }
    if (printsToFile(setup)) {
        // No printer on this machine: the pages still go to a PDF file the
        // user names; cancelling that prints nothing and is no error.
        const QString file = saveFileNameWithExtension(QStringLiteral("No printer is installed: print to a PDF file"),
                                                     proposedFile(setup.title), QStringLiteral("PDF files|*.pdf"));
        return !file.isEmpty() && writeUsersPdf(file, setup.title, pageSizes, first, last, paint, error);
    }
    // With this resolution the scale passed to the painter is the printer's dpi over 96; 600 dpi
    // gives 6.25.
    QPrinter qp(QPrinter::HighResolution);
    if (!isDefault(setup.printer)) {
        // An unknown printer name fails before any job is started.
        if (QPrinterInfo::printerInfo(setup.printer).isNull()) {
            if (error) *error = QStringLiteral("Printer not found: %1").arg(setup.printer);
            return false;
        }
        qp.setPrinterName(setup.printer);
    }
    qp.setCopyCount(copies);
    qp.setDocName(setup.title);
    // Full-page mode puts the painter's origin at the paper's corner rather than inside the
    // margins.
    qp.setFullPage(true);
    if (first < last) qp.setPageSize(pageSize(pageSizes[first]));
    QPainter p;
    if (!p.begin(&qp)) {
        if (error)
            *error = isDefault(setup.printer) ? QStringLiteral("Cannot print on the default printer %1: the printing system refused the job")
                                                    .arg(qp.printerName())
                                              : QStringLiteral("Cannot print on %1: the printing system refused the job")
                                                    .arg(setup.printer);
        return false;
    }
    paintPages(qp, p, pageSizes, first, last, qp.resolution() / 96.0, paint);
    // end() reports a job that failed after painting began, apart from one refused at begin.
    if (!p.end()) {
        if (error) *error = QStringLiteral("Printing on %1 failed").arg(qp.printerName());
        return false;
    }
    return true;
}

} // namespace kestro
