#pragma once
// A chart's picture and where it goes: painted through the view module
// (opened on the first chart drawn), as a bitmap or SVG file, to the
// clipboard, to the printer through the printing seam, into a preview.
// Failures come back as a text, empty when it went well.

#include <QImage>
#include <QRectF>
#include <QString>

class QPainter;
class QWidget;

namespace kestro::chart {

class ChartModel;

// Paints into `rect`; false with *error when the view module is missing.
bool paintChart(const ChartModel& chart, QPainter& painter, const QRectF& rect, QString* error = nullptr);
QImage chartImage(const ChartModel& chart, const QSize& size, QString* error = nullptr);

QString saveBitmap(const ChartModel& chart, const QSize& size, const QString& path);
// SVG under the given name, whatever its extension says.
QString saveSvg(const ChartModel& chart, const QSize& size, const QString& path);
// An image; with `vector` also the SVG as image/svg+xml.
QString copyToClipboard(const ChartModel& chart, const QSize& size, bool vector);
// One page, the chart fitted to it keeping its shape.
QString printChart(const ChartModel& chart, const QSize& size, const QString& title);
// A print-preview window over `owner` with Print and Close; when the Ui
// service logs, shown and closed at once.
void previewChart(const ChartModel& chart, const QSize& size, QWidget* owner);

} // namespace kestro::chart
