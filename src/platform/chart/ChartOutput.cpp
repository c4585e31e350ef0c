/*
 * Turns a ChartModel into output through the view module's ChartPainter: each route plans the
 * model at the target size and hands the DrawChart to paint or svg. The painter is loaded on first
 * use and kept for the process, and a failed load is remembered with its reason. Bitmap, clipboard
 * and preview build on chartImage, printing paints straight onto the page, and file writes go
 * through writeWhole. Every route answers a failure as text.
 */
#include "platform/chart/ChartOutput.h"

#include "platform/chart/ChartModel.h"
#include "platform/lazy/Module.h"
#include "platform/ui/Printing.h"
#include "platform/ui/Ui.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

#include <memory>

namespace kestro::chart {

namespace {

ChartPainter* viewPainter(QString* error)
{
    static std::unique_ptr<ChartPainter> painter;
    static QString why;
    // Loading is tried once: a failure leaves a non-empty reason, which stops later calls from
    // trying again.
    if (!painter && why.isEmpty()) {
        if (auto* create = moduleFunction<CreatePainter>(kModule, kCreatePainter, &why)) painter.reset(create());
        else why = QStringLiteral("Charts cannot be drawn: ") + why;
    }
    // error is written only on failure and may be null.
    if (!painter && error) *error = why;
    return painter.get();
}

// A zero or negative side becomes 1 pixel, so 0 by 200 is drawn as 1 by 200.
QSize usable(const QSize& s) { return QSize(std::max(1, s.width()), std::max(1, s.height())); }

QByteArray svgBytes(const ChartModel& chart, const QSize& size, QString* error)
{
    ChartPainter* view = viewPainter(error);
    if (!view) return {};
    // the generator writes the title as given: unescaped it breaks the file
    return view->svg(size, chart.title.toHtmlEscaped(), chart.plan(size));
}

QString writeWhole(const QString& path, const QByteArray& data)
{
    // QSaveFile writes beside the target and replaces it only on commit, so a failed or short
    // write leaves an existing file as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit())
        return QStringLiteral("Cannot write \"%1\": %2").arg(path, f.errorString());
    // An empty text means success, as every caller here reads it.
    return {};
}

} // namespace

bool paintChart(const ChartModel& chart, QPainter& painter, const QRectF& rect, QString* error)
{
    ChartPainter* view = viewPainter(error);
    if (!view) return false;
    // The plan is made at the rect's size so decimation matches the pixels painted.
    view->paint(painter, rect, chart.plan(rect.size()));
    return true;
}

QImage chartImage(const ChartModel& chart, const QSize& size, QString* error)
{
    QImage img(usable(size), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    // On failure the caller gets a null image, which the callers below test.
    if (!paintChart(chart, p, QRectF(QPointF(0, 0), img.size()), error)) return {};
    return img;
}

QString saveBitmap(const ChartModel& chart, const QSize& size, const QString& path)
{
    QString error;
    const QImage img = chartImage(chart, size, &error);
    if (img.isNull()) return error;
    QByteArray bmp;
    QBuffer buffer(&bmp);
    // Encoding into memory first means a failed encode never touches the file.
    buffer.open(QIODevice::WriteOnly);
    if (!img.save(&buffer, "BMP")) return QStringLiteral("Cannot encode the chart as a bitmap");
    return writeWhole(path, bmp);
}

QString saveSvg(const ChartModel& chart, const QSize& size, const QString& path)
{
    QString error;
    const QByteArray svg = svgBytes(chart, usable(size), &error);
    if (svg.isEmpty()) return error;
    return writeWhole(path, svg);
}

QString copyToClipboard(const ChartModel& chart, const QSize& size, bool vector)
{
    QString error;
    const QImage img = chartImage(chart, size, &error);
    if (img.isNull()) return error;
    // The clipboard takes ownership of the mime data once it is set.
    auto* data = new QMimeData;
    data->setImageData(img);
    if (vector) data->setData(QStringLiteral("image/svg+xml"), svgBytes(chart, usable(size), &error));
    QApplication::clipboard()->setMimeData(data);
    return {};
}

QString printChart(const ChartModel& chart, const QSize& size, const QString& title)
{
    // A4 landscape at 96 dpi, the chart fitted into its printable middle
    const QSizeF page(1123, 794);
    // The printable area is the page less 48 pixels on each side: an 800 by 400 chart scales to
    // 1027 by 513.5, keeping its 2:1 shape.
    const QSizeF chartSize = QSizeF(usable(size)).scaled(page - QSizeF(96, 96), Qt::KeepAspectRatio);
    PrintSetup setup;
    setup.title = title;
    QString error;
    bool drawn = true;
    const bool ok = Printing::print(setup, {page}, [&](QPainter& p, int, double scale) {
        // Centred on the page, for the chart above at 48, 140.25; the painter is scaled by the
        // factor Printing hands in, so page pixels map onto the device.
        const QRectF r(QPointF((page.width() - chartSize.width()) / 2, (page.height() - chartSize.height()) / 2), chartSize);
        p.save();
        p.scale(scale, scale);
        drawn = paintChart(chart, p, r, &error);
        p.restore();
    }, &error);
    // A paint failure sets drawn false even when printing itself succeeded; without a reason, a
    // general text is returned.
    if (!ok || !drawn) return error.isEmpty() ? QStringLiteral("The chart could not be printed") : error;
    return {};
}

void previewChart(const ChartModel& chart, const QSize& size, QWidget* owner)
{
    QDialog dlg(owner);
    dlg.setObjectName(QStringLiteral("ChartPreview"));
    dlg.setWindowTitle(QStringLiteral("Print preview"));
    auto* layout = new QVBoxLayout(&dlg);
    auto* bar = new QHBoxLayout;
    layout->addLayout(bar);
    auto* page = new QLabel(&dlg);
    page->setObjectName(QStringLiteral("page"));
    QString error;
    const QImage img = chartImage(chart, size, &error);
    if (img.isNull()) page->setText(error);
    else page->setPixmap(QPixmap::fromImage(img));
    layout->addWidget(page);
    auto* print = new QPushButton(QStringLiteral("Print"), &dlg);
    print->setObjectName(QStringLiteral("print"));
    auto* close = new QPushButton(QStringLiteral("Close"), &dlg);
    close->setObjectName(QStringLiteral("close"));
    bar->addWidget(print);
    bar->addWidget(close);
    bar->addStretch();
    // The lambda refers to chart, size and dlg by reference, which live until Ui::exec returns.
    QObject::connect(print, &QPushButton::clicked, &dlg, [&] {
        const QString why = printChart(chart, size, chart.title);
        if (!why.isEmpty()) Ui::message(QStringLiteral("Print"), why, MsgIcon::Error, MsgOk, &dlg);
    });
    QObject::connect(close, &QPushButton::clicked, &dlg, &QDialog::accept);
    Ui::exec(dlg);
}

} // namespace kestro::chart
