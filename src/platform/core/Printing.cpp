/*
 * Prints pages that a caller paints through a callback, given each page's size in 96-dpi pixels.
 * When a test directory is set, by setTestDirectory or by KESTRO_PRINT_DIR, each job goes to a new
 * numbered PDF there and a JSON line is appended to print.log. Otherwise the job goes to a
 * QPrinter. Both paths use the same page range and paint through paintPages, which sets each
 * page's size.
 */
#include "platform/core/Printing.h"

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

#include <algorithm>

namespace kestro {

namespace {

// A function-local static, so one directory setting holds for the whole process.
QString& testDir()
{
    static QString dir;
    return dir;
}

// Converts 96-dpi pixels to millimetres at 25.4 mm per inch: 96 px gives 25.4 mm.
QPageSize pageSize(QSizeF pixels) { return QPageSize(pixels * (25.4 / 96), QPageSize::Millimeter); }

// An empty name or "Default" in any case means the system's default printer.
bool isDefault(const QString& printer)
{
    return printer.isEmpty() || printer.compare(QLatin1String("Default"), Qt::CaseInsensitive) == 0;
}

// Pages [first, last) of the document that the setup asks for.
std::pair<int, int> pageRange(const PrintSetup& s, int count)
{
    // Turns the setup's 1-based inclusive pages into a 0-based half-open range; 0 means no bound.
    // Pages 2 to 4 of 10 give [1, 4). A start beyond the count gives an empty range.
    const int first = s.fromPage > 0 ? s.fromPage - 1 : 0;
    const int last = s.toPage > 0 ? std::min(s.toPage, count) : count;
    return {std::min(first, count), std::max(std::min(first, count), last)};
}

template <class Device>
void paintPages(Device& device, QPainter& p, const QVector<QSizeF>& sizes, int first, int last, double scale,
                const Printing::PagePainter& paint)
{
    for (int i = first; i < last; ++i) {
        // The first page's size is set before the painter starts. Each later page sets its own
        // size before newPage, so a document may mix page sizes.
        if (i > first) {
            device.setPageSize(pageSize(sizes[i]));
            device.newPage();
        }
        paint(p, i, scale);
    }
}

} // namespace

void Printing::setTestDirectory(const QString& dir) { testDir() = dir; }

QString Printing::testDirectory()
{
    // A directory set in code takes precedence over the environment variable.
    return testDir().isEmpty() ? qEnvironmentVariable("KESTRO_PRINT_DIR") : testDir();
}

bool Printing::print(const PrintSetup& setup, const QVector<QSizeF>& pageSizes, const PagePainter& paint,
                     QString* error)
{
    const int copies = std::max(1, setup.copies);
    const auto [first, last] = pageRange(setup, int(pageSizes.size()));
    const QString test = testDirectory();
    if (!test.isEmpty()) {
        QDir().mkpath(test);
        // The job number persists across calls. Existing files are skipped, so output from earlier
        // runs is not overwritten.
        static int job = 0;
        QString file;
        do file = QDir(test).filePath(QStringLiteral("print-%1.pdf").arg(++job));
        while (QFile::exists(file));
        {
            QPdfWriter w(file);
            w.setResolution(300);
            w.setPageMargins(QMarginsF(0, 0, 0, 0));
            w.setTitle(setup.title);
            if (first < last) w.setPageSize(pageSize(pageSizes[first]));
            QPainter p(&w);
            // Painting uses 96-dpi units on a 300-dpi device, hence the scale of 300/96.
            paintPages(w, p, pageSizes, first, last, 300 / 96.0, paint);
        }
        QFile log(QDir(test).filePath(QStringLiteral("print.log")));
        if (log.open(QIODevice::Append)) {
            const QJsonObject o{{QStringLiteral("printer"), isDefault(setup.printer) ? QStringLiteral("Default") : setup.printer},
                                {QStringLiteral("copies"), copies},
                                {QStringLiteral("pages"), last - first},
                                {QStringLiteral("file"), QFileInfo(file).fileName()}};
            log.write(QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n');
        }
        // The test path always reports success, even when print.log cannot be opened.
        return true;
    }
    QPrinter qp(QPrinter::HighResolution);
    if (!isDefault(setup.printer)) {
        // A named printer that is not installed fails with an error; nothing is printed.
        if (QPrinterInfo::printerInfo(setup.printer).isNull()) {
            if (error) *error = QStringLiteral("Printer not found: %1").arg(setup.printer);
            return false;
        }
        qp.setPrinterName(setup.printer);
    }
    qp.setCopyCount(copies);
    qp.setDocName(setup.title);
    qp.setFullPage(true);
    if (first < last) qp.setPageSize(pageSize(pageSizes[first]));
    QPainter p;
    if (!p.begin(&qp)) {
        if (error) *error = QStringLiteral("Cannot print on %1").arg(setup.printer);
        return false;
    }
    paintPages(qp, p, pageSizes, first, last, qp.resolution() / 96.0, paint);
    // The result of end() tells whether the job was completed.
    return p.end();
}

} // namespace kestro
