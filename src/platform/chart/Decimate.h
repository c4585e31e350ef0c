#pragma once
// Long lines reach the view thinned to what a pixel column can show: per
// column the lowest and the highest point, and the first and last that join
// it to its neighbours, in their order along the line; the drawn envelope
// is the same as with every point.

#include <QPointF>
#include <QVector>

namespace kestro::chart {

// The run as drawn across `columns` pixel columns. Unchanged when it has at
// most twice as many points as columns, or when its X values go back.
QVector<QPointF> decimate(const QVector<QPointF>& run, int columns);

} // namespace kestro::chart
