#pragma once
// The process's printer as scripts drive it: a job between BeginDoc and
// EndDoc whose pages are drawn on one canvas in the printer's pixels, then
// handed to the printing seam as a whole (so a test run writes a PDF).
// Pen, brush and font set before BeginDoc hold in the job; outside a job the
// canvas measures text at the printer's resolution and draws nothing.

#include "platform/graphics/Canvas.h"

#include <QPicture>
#include <QStringList>

#include <memory>
#include <vector>

namespace kestro::graphics {

class TPrinter : public QObject {
    Q_OBJECT
public:
    enum Orientation { poPortrait, poLandscape };

    explicit TPrinter(QObject* parent = nullptr);
    ~TPrinter() override;

    // The canvas, one for the printer's life.
    TCanvas* canvas();
    QStringList printers() const;
    QStringList fonts() const;
    // -1: the default printer.
    int printerIndex() const { return index_; }
    void setPrinterIndex(int i);
    int copies() const { return copies_; }
    void setCopies(int c) { copies_ = std::max(1, c); }
    int orientation() const { return orientation_; }
    void setOrientation(int o);
    QString title() const { return title_; }
    void setTitle(const QString& t) { title_ = t; }
    bool printing() const { return printing_; }
    bool aborted() const { return aborted_; }
    // The page in device pixels.
    int pageWidth() const;
    int pageHeight() const;
    int dpi() const;

    void beginDoc();
    void newPage();
    // False (with the reason) when the printer refused the job.
    bool endDoc(QString* error = nullptr);
    void abort();
    // Forgets the printer's measures, read again when next needed.
    void refresh() { dpi_ = 0; }

private:
    class PageTarget;
    void startPage();
    void finishPage();

    int index_ = -1;
    int copies_ = 1;
    int orientation_ = poPortrait;
    QString title_;
    bool printing_ = false;
    bool aborted_ = false;
    mutable int dpi_ = 0;
    std::vector<QPicture> pages_;
    PageTarget* target_ = nullptr;
    TCanvas* canvas_ = nullptr;
};

} // namespace kestro::graphics
