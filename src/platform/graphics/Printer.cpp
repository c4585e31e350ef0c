/*
 * Records a print job as one QPicture per page, drawn through a canvas whose target paints only
 * while a page is open, and hands all the pages to Printing::print at endDoc. The page size is A4
 * in the printer's resolution. That resolution is read lazily and cached until the printer index
 * changes or refresh is called. beginDoc and the setters throw during a job; newPage and endDoc
 * throw outside one, and abort then does nothing.
 */
#include "platform/graphics/Printer.h"

#include "platform/ui/Printing.h"
#include "platform/graphics/Graphic.h"

#include <QFontDatabase>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>

namespace kestro::graphics {

// Draws on the page being recorded; nothing outside a job.
class TPrinter::PageTarget : public CanvasTarget {
public:
    explicit PageTarget(TPrinter* printer) : CanvasTarget(printer), printer_(printer) {}
    // Between pages and outside a job the painter is inactive, so the canvas gets null and draws
    // nothing.
    QPainter* begin() override { return painter.isActive() ? &painter : nullptr; }
    void end() override {}
    int dpi() const override { return printer_->dpi(); }
    QSize size() const override { return {printer_->pageWidth(), printer_->pageHeight()}; }
    QPainter painter;

private:
    TPrinter* printer_;
};

TPrinter::TPrinter(QObject* parent) : QObject(parent), title_(QStringLiteral("Kestro")) {}

TPrinter::~TPrinter()
{
    if (target_) target_->painter.end();
}

TCanvas* TPrinter::canvas()
{
    if (!canvas_) {
        target_ = new PageTarget(this);
        canvas_ = new TCanvas(target_, this);
    }
    return canvas_;
}

QStringList TPrinter::printers() const { return QPrinterInfo::availablePrinterNames(); }

QStringList TPrinter::fonts() const { return QFontDatabase::families(); }

void TPrinter::setPrinterIndex(int i)
{
    if (printing_) throw GraphicError(QStringLiteral("Printing in progress"), QStringLiteral("EPrinter"));
    if (i < -1 || i >= printers().size()) throw GraphicError(QStringLiteral("Printer index out of range"), QStringLiteral("EPrinter"));
    index_ = i;
    // Clearing the cached resolution makes the next dpi() call ask the newly chosen printer.
    dpi_ = 0;
}

void TPrinter::setOrientation(int o)
{
    if (printing_) throw GraphicError(QStringLiteral("Printing in progress"), QStringLiteral("EPrinter"));
    orientation_ = o == poLandscape ? poLandscape : poPortrait;
}

int TPrinter::dpi() const
{
    if (dpi_ > 0) return dpi_;
    if (!Printing::testDirectory().isEmpty()) {
        dpi_ = 300; // the seam's test output
    } else {
        QPrinter p(QPrinter::HighResolution);
        if (index_ >= 0) p.setPrinterName(printers().value(index_));
        // A reported resolution below 72 is raised to 72. The canvas font is then given the new
        // resolution so that text measures match the page.
        dpi_ = std::max(72, p.resolution());
    }
    if (canvas_) canvas_->font()->setPixelsPerInch(dpi_);
    return dpi_;
}

int TPrinter::pageWidth() const
{
    const QSize mm = QPageSize(QPageSize::A4).size(QPageSize::Millimeter).toSize();
    // A4 is 210 x 297 mm. At 300 dpi the portrait width is 210 / 25.4 * 300 = 2480.3, truncated to
    // 2480, and the height is 3507.
    return int((orientation_ == poLandscape ? mm.height() : mm.width()) / 25.4 * dpi());
}

int TPrinter::pageHeight() const
{
    const QSize mm = QPageSize(QPageSize::A4).size(QPageSize::Millimeter).toSize();
    return int((orientation_ == poLandscape ? mm.width() : mm.height()) / 25.4 * dpi());
}

void TPrinter::startPage()
{
    pages_.emplace_back();
    canvas();
    // canvas() makes sure target_ exists before its painter starts recording into the new last
    // page.
    target_->painter.begin(&pages_.back());
}

void TPrinter::finishPage()
{
    if (target_ && target_->painter.isActive()) target_->painter.end();
}

void TPrinter::beginDoc()
{
    if (printing_) throw GraphicError(QStringLiteral("Printing in progress"), QStringLiteral("EPrinter"));
    canvas()->font()->setPixelsPerInch(dpi());
    pages_.clear();
    aborted_ = false;
    printing_ = true;
    startPage();
}

void TPrinter::newPage()
{
    if (!printing_) throw GraphicError(QStringLiteral("Printer is not currently printing"), QStringLiteral("EPrinter"));
    finishPage();
    startPage();
    // Each new page starts the pen at the top left.
    canvas_->moveTo(0, 0);
}

bool TPrinter::endDoc(QString* error)
{
    if (!printing_) throw GraphicError(QStringLiteral("Printer is not currently printing"), QStringLiteral("EPrinter"));
    finishPage();
    printing_ = false;
    // Pages are recorded in device pixels and handed over in units of 96 per inch. At 300 dpi the
    // factor is 0.32, so an A4 width of 2480 becomes 793.6.
    const double toPixels96 = 96.0 / dpi();
    const QSizeF page(pageWidth() * toPixels96, pageHeight() * toPixels96);
    PrintSetup setup;
    setup.printer = index_ >= 0 ? printers().value(index_) : QString();
    setup.copies = copies_;
    setup.title = title_;
    // Moving the pages out leaves the printer with no pages, whether or not printing succeeds.
    std::vector<QPicture> pages = std::move(pages_);
    pages_.clear();
    return Printing::print(setup, QVector<QSizeF>(qsizetype(pages.size()), page),
                           [&](QPainter& p, int i, double scale) {
                               const QPicture& page = pages[size_t(i)];
                               // a picture plays scaled by its device's resolution over its own
                               const double played = double(p.device()->logicalDpiX()) / page.logicalDpiX();
                               p.save();
                               p.scale(scale * toPixels96 / played, scale * toPixels96 / played);
                               p.drawPicture(0, 0, page);
                               p.restore();
                           },
                           error);
}

void TPrinter::abort()
{
    // Outside a job this returns at once and leaves aborted() unchanged.
    if (!printing_) return;
    finishPage();
    pages_.clear();
    printing_ = false;
    aborted_ = true;
}

} // namespace kestro::graphics
