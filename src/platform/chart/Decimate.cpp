/*
 * Thins a run whose X never goes back to at most four points per pixel column, keeping each
 * column's lowest, highest, first and last point in line order.
 */
#include "platform/chart/Decimate.h"

#include <algorithm>

namespace kestro::chart {

QVector<QPointF> decimate(const QVector<QPointF>& run, int columns)
{
    // Runs of at most two points per column already fit and come back as they are.
    if (columns <= 0 || run.size() <= 2 * qsizetype(columns)) return run;
    for (qsizetype i = 1; i < run.size(); ++i)
        if (run[i].x() < run[i - 1].x()) return run; // not a function of X: columns would reorder it
    const double lo = run.front().x(), hi = run.back().x();
    if (!(hi > lo)) return run;
    const double perColumn = columns / (hi - lo);
    QVector<QPointF> out;
    out.reserve(2 * columns + 2);
    qsizetype i = 0;
    while (i < run.size()) {
        // Clamped so the last point, at x equal to hi, falls in the last column rather than one
        // past it.
        const int column = std::min(columns - 1, int((run[i].x() - lo) * perColumn));
        qsizetype low = i, high = i, j = i + 1;
        for (; j < run.size() && std::min(columns - 1, int((run[j].x() - lo) * perColumn)) == column; ++j) {
            if (run[j].y() < run[low].y()) low = j;
            if (run[j].y() > run[high].y()) high = j;
        }
        // the column's first and last points keep the joins to its neighbours
        qsizetype keep[4] = {i, low, high, j - 1};
        // Sorting restores line order, and equal indices are appended once.
        std::sort(keep, keep + 4);
        for (int k = 0; k < 4; ++k)
            if (k == 0 || keep[k] != keep[k - 1]) out.append(run[keep[k]]);
        i = j;
    }
    return out;
}

} // namespace kestro::chart
