#pragma once
// The printing seam: every print path of the runtime goes through it.
// An empty printer or "Default" is the default printer; on a machine with
// no printer at all the pages go to a PDF file the user names. In test mode
// (KESTRO_PRINT_DIR or setTestDirectory) each job is written there as a PDF
// and logged as a line {"printer","copies","pages","file"} in print.log.

#include <QSizeF>
#include <QString>
#include <QVector>

#include <functional>

class QPainter;
class QWidget;

namespace kestro {

// A print job's printer, copies and pages, as given or as the print dialog chose them.
struct PrintSetup {
    QString printer;
    int copies = 1;
    int fromPage = 0; // from 1; 0 prints from the first page
    int toPage = 0;   // 0 prints to the last page
    QString title;    // the document's name in the printer's queue
    // Not empty: a PDF file takes the pages instead of a printer ("Print to
    // file" in the dialog; a logged print dialog takes "file=PATH").
    QString outputFile;
};

class Printing {
public:
    // `page` counts from 0; `scale` is device pixels per 96 dpi pixel.
    using PagePainter = std::function<void(QPainter& p, int page, double scale)>;
    // Pages are given in 96 dpi pixels.
    static bool print(const PrintSetup& setup, const QVector<QSizeF>& pageSizes, const PagePainter& paint,
                      QString* error = nullptr);
    // The pages go to a PDF file the user names: the default printer asked
    // for where there is none (never in test mode).
    static bool printsToFile(const PrintSetup& setup);
    // The file proposed then, by the print dialog and a print without it
    // alike: beside the last one this run wrote, else in the user's
    // documents folder (or home), named by the title.
    static QString proposedFile(const QString& title);
    // The print dialog (Ui::printDialog) over `setup`; without a printer it
    // offers the file a print without the dialog would write. Here, not in
    // the Ui service, so that a program that prints nothing loads no
    // printing library.
    static bool printDialog(const QString& caption, PrintSetup& setup, int pageCount, QWidget* owner = nullptr);
    static void setTestDirectory(const QString& dir); // empty: the environment again
    static QString testDirectory();
};

} // namespace kestro
