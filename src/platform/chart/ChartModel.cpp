/*
 * Keeps a chart's series and axes as plain data and turns them into the DrawChart that the view
 * module paints. Each Series stores its points in parallel lists and holds a back pointer to the
 * ChartModel it sits in. Adding, removing, clearing or destroying on either side keeps that
 * pointer and the chart's list in step, and each of these calls notify. plan reads the active
 * series, splits line kinds at null points and thins each run with decimate. It then fixes each
 * axis' range from the data when the axis is automatic.
 */
#include "platform/chart/ChartModel.h"

#include "platform/chart/Decimate.h"
#include "platform/graphics/Canvas.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestro::chart {

namespace {

// Distinct on white, in the order new series take them.
const int kPalette[] = {0x0000FF, 0x008000, 0x00C0FF, 0xFF0000, 0x0080FF, 0x808080, 0xFF00FF, 0x808000,
                        0x800000, 0x000080, 0x00FF00, 0x008080, 0x800080, 0xC0C0C0, 0xFFFF00, 0x000000};

// Line kinds reach the view as connected runs, so plan splits and thins them instead of passing
// single points.
bool lineKind(Kind k)
{
    return k == Kind::Line || k == Kind::FastLine || k == Kind::Area || k == Kind::HorizLine || k == Kind::HorizArea;
}

AxisPlace vertPlace(int a) { return a == OnRight ? RightAxis : LeftAxis; }
AxisPlace horizPlace(int a) { return a == OnTop ? TopAxis : BottomAxis; }

} // namespace

// TColor keeps red in the low byte: 0x123456 gives red 0x56, green 0x34, blue 0x12, and toTColor
// packs them back the same way.
QColor toQColor(int c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
int toTColor(const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }
// The index wraps over the 16 entries, so index 17 gives the same colour as index 1.
int paletteColor(int index) { return kPalette[std::size_t(index) % std::size(kPalette)]; }

// ---------------------------------------------------------------- series

Series::Series(Kind kind) : kind_(kind)
{
    // Only point and bubble series show their pointers at first, a bubble's with size 0, and only
    // pies start with marks.
    pointer.visible = kind == Kind::Point || kind == Kind::Bubble;
    if (kind == Kind::Bubble) pointer.size = 0;
    marks = kind == Kind::Pie;
}

Series::~Series()
{
    // Leaving the chart's list here keeps the chart from holding a pointer to a freed series.
    if (chart_) chart_->series_.removeAll(this);
}

void Series::changed() const
{
    if (chart_) chart_->notify();
}

// All six lists grow together, so index i names the same point in each; count() reads y, so the
// answer is the new point's index.
int Series::add(double xv, double yv, const QString& label, int color, bool null, double extra)
{
    x.values.append(xv);
    y.values.append(yv);
    labels_.append(label);
    colors_.append(color);
    nulls_.append(null);
    extra_.append(extra);
    changed();
    return count() - 1;
}

int Series::addXY(double xv, double yv, const QString& label, int color) { return add(xv, yv, label, color, false); }
// The point's index before adding becomes its Y, so the third addX puts its point at Y 2; addY and
// addNull use the index as X in the same way.
int Series::addX(double xv, const QString& label, int color) { return add(xv, count(), label, color, false); }
int Series::addY(double yv, const QString& label, int color) { return add(count(), yv, label, color, false); }
int Series::addNull(double value) { return add(count(), value, {}, kAutoColor, true); }
int Series::addNullXY(double xv, double yv, const QString& label) { return add(xv, yv, label, kAutoColor, true); }
int Series::addGantt(double start, double end, double yv, const QString& label)
{
    // The bar's end is kept as the extra value, which dataRange uses to widen a horizontal axis.
    return add(start, yv, label, kAutoColor, false, end);
}
int Series::addBubble(double xv, double yv, double radius, const QString& label, int color)
{
    return add(xv, yv, label, color, false, radius);
}

void Series::clear()
{
    x.values.clear();
    y.values.clear();
    labels_.clear();
    colors_.clear();
    nulls_.clear();
    extra_.clear();
    changed();
}

int Series::pointColor(int i) const
{
    // An index past the end reads as kAutoColor and falls through to the series' colour.
    const int own = colors_.value(i, kAutoColor);
    if (own != kAutoColor) return own;
    if (kind_ == Kind::Pie) return paletteColor(i);
    // A series not yet in a chart may still hold kAutoColor, and then takes the palette's first
    // colour.
    return color != kAutoColor ? color : paletteColor(0);
}

bool Series::horizontalKind() const
{
    return kind_ == Kind::HorizBar || kind_ == Kind::HorizLine || kind_ == Kind::HorizArea;
}

bool Series::drawnAgainst(AxisPlace p) const
{
    if (kind_ == Kind::Pie) return false;
    switch (p) {
    // Anything but OnRight counts as left, so OnBothVert and OnCustomVert also use the left axis;
    // likewise only OnTop keeps a series off the bottom axis.
    case LeftAxis: return vertAxis != OnRight;
    case RightAxis: return vertAxis == OnRight || vertAxis == OnBothVert;
    case TopAxis: return horizAxis == OnTop || horizAxis == OnBothHoriz;
    case BottomAxis: return horizAxis != OnTop;
    default: return false;
    }
}

// ----------------------------------------------------------------- chart

ChartModel::ChartModel()
{
    // Every axis starts with Arial 8 labels, set up through a TFont.
    graphics::TFont font; // the labels' font as a new axis shows it
    font.setName(QStringLiteral("Arial"));
    font.setSize(8);
    for (int p = 0; p < AxisCount; ++p) {
        // Each axis takes its place from its slot, which horizontal() then reads to pick x or y
        // values.
        axes_[p].place = AxisPlace(p);
        axes_[p].labelsFont = font.font();
    }
}

ChartModel::~ChartModel()
{
    // Series live on in their owners' hands; clearing their back pointers keeps their later
    // changed() calls and destructors from reaching this freed chart.
    for (Series* s : series_) s->chart_ = nullptr;
}

void ChartModel::notify() const
{
    // With no callback set, changes go unannounced.
    if (changed) changed();
}

bool ChartModel::dataRange(AxisPlace p, double& lo, double& hi) const
{
    // Starting lo at +infinity and hi at -infinity leaves lo <= hi false until a value is seen,
    // which is how an axis without data is reported.
    lo = std::numeric_limits<double>::infinity();
    hi = -lo;
    const bool horizontal = axes_[p].horizontal();
    for (const Series* s : series_) {
        if (!s->active || !s->drawnAgainst(p)) continue;
        const QVector<double>& v = horizontal ? s->x.values : s->y.values;
        for (int j = 0; j < s->count(); ++j) {
            if (s->isNull(j)) continue;
            lo = std::min(lo, v[j]);
            hi = std::max(hi, v[j]);
            // A gantt bar's end lies past its start, so on the horizontal axis it can raise hi.
            if (s->kind() == Kind::Gantt && horizontal) hi = std::max(hi, s->extraValue(j));
        }
    }
    return lo <= hi;
}

void ChartModel::adjustMaxMin(AxisPlace p)
{
    double lo, hi;
    // An axis without data gets 0 to 0.
    if (!dataRange(p, lo, hi)) lo = hi = 0;
    axes_[p].minimum = lo;
    axes_[p].maximum = hi;
    notify();
}

bool ChartModel::isDateTime(AxisPlace p) const
{
    // Any series drawn against the axis counts, active or not; the axis' direction picks its x or
    // y list.
    for (const Series* s : series_)
        if (s->drawnAgainst(p) && (axes_[p].horizontal() ? s->x : s->y).dateTime) return true;
    return false;
}

void ChartModel::addSeries(Series* s)
{
    // Adding a series twice does nothing, so the palette does not advance again.
    if (!s || s->chart_ == this) return;
    if (s->chart_) s->chart_->removeSeries(s);
    // The counter advances for every series added, coloured or not, so the third series added
    // takes palette colour 2 whatever the first two did.
    if (s->color == kAutoColor) s->color = paletteColor(nextPalette_);
    ++nextPalette_;
    s->chart_ = this;
    series_.append(s);
    notify();
}

void ChartModel::removeSeries(Series* s)
{
    // A series of another chart, or of none, is left alone.
    if (!s || s->chart_ != this) return;
    series_.removeAll(s);
    s->chart_ = nullptr;
    notify();
}

Series* ChartModel::series(int i) const { return i >= 0 && i < series_.size() ? series_[i] : nullptr; }

void ChartModel::clearSeries()
{
    // The series are only let go, not deleted.
    for (Series* s : series_) s->chart_ = nullptr;
    series_.clear();
    notify();
}

DrawChart ChartModel::plan(const QSizeF& size) const
{
    DrawChart d;
    d.title = titleVisible ? title : QString();
    d.legend = legendVisible;
    // Rounded up and at least 1, so a plot 300.2 wide gives 301 columns and an empty size still
    // gives decimate one column.
    const int columns = std::max(1, int(std::ceil(size.width())));
    const int rows = std::max(1, int(std::ceil(size.height())));
    bool valueFromZero[AxisCount] = {};
    for (const Series* s : series_) {
        if (!s->active) continue;
        DrawSeries ds;
        ds.kind = s->kind();
        ds.title = s->title;
        // A series still on kAutoColor draws in the palette's first colour, as pointColor does.
        ds.color = toQColor(s->color == kAutoColor ? paletteColor(0) : s->color);
        ds.vertAxis = vertPlace(s->vertAxis);
        ds.horizAxis = horizPlace(s->horizAxis);
        ds.marks = s->marks;
        ds.pointer = s->pointer.visible;
        ds.pointerSize = s->pointer.size;
        // A pointer without its own colour takes the series' resolved colour.
        ds.pointerColor = toQColor(s->pointer.color == kAutoColor ? toTColor(ds.color) : s->pointer.color);
        ds.pointerFrame = toQColor(s->pointer.frame.color);
        const QVector<double>& xs = s->x.values;
        const QVector<double>& ys = s->y.values;
        if (lineKind(s->kind())) {
            QVector<QPointF> run;
            const bool alongY = s->horizontalKind();
            auto flush = [&] {
                if (run.isEmpty()) return;
                // Horizontal line kinds run along Y, so their points are mirrored to let decimate
                // thin per pixel row, and mirrored back after.
                if (alongY) { // thinned along Y: swap, thin, swap back
                    for (QPointF& p : run) p = QPointF(p.y(), p.x());
                    run = decimate(run, rows);
                    for (QPointF& p : run) p = QPointF(p.y(), p.x());
                } else {
                    run = decimate(run, columns);
                }
                ds.runs.append(run);
                run.clear();
            };
            run.reserve(xs.size());
            for (int i = 0; i < s->count(); ++i) {
                if (s->isNull(i)) flush(); // a null point breaks the line
                else run.append(QPointF(xs[i], ys[i]));
            }
            // The last run has no null after it, so it is flushed here.
            flush();
        } else {
            // Other kinds keep one entry per non-null point in four parallel lists, so colours and
            // labels stay matched to points.
            for (int i = 0; i < s->count(); ++i) {
                if (s->isNull(i)) continue;
                ds.points.append(QPointF(xs[i], ys[i]));
                ds.colors.append(toQColor(s->pointColor(i)));
                ds.labels.append(s->label(i));
                ds.extra.append(s->extraValue(i));
            }
        }
        // Bars and areas grow from zero, so their value axis must include 0: the vertical one for
        // upright kinds, the horizontal one for horizontal kinds.
        if (s->kind() == Kind::Bar || s->kind() == Kind::Area) valueFromZero[ds.vertAxis] = true;
        if (s->kind() == Kind::HorizBar || s->kind() == Kind::HorizArea) valueFromZero[ds.horizAxis] = true;
        d.series.append(std::move(ds));
    }
    for (int p = 0; p < AxisCount; ++p) {
        const Axis* a = &axes_[p];
        DrawAxis& da = d.axes[p];
        da.visible = a->visible;
        da.title = a->title;
        da.grid = a->grid.visible;
        da.gridColor = toQColor(a->grid.color);
        da.minorGrid = a->minorGrid.visible;
        da.ticks = a->ticks.visible;
        da.minorTicks = a->minorTicks.visible;
        da.labelsFont = a->labelsFont;
        da.dateTime = isDateTime(AxisPlace(p));
        // An axis counts as used when any active series is drawn against it.
        for (const Series* s : series_) da.used = da.used || (s->active && s->drawnAgainst(AxisPlace(p)));
        double lo = a->minimum, hi = a->maximum;
        if (a->automatic) {
            // Automatic axes ignore the stored minimum and maximum; with no data they show 0 to 1.
            if (!dataRange(AxisPlace(p), lo, hi)) lo = 0, hi = 1;
            if (valueFromZero[p]) lo = std::min(lo, 0.0), hi = std::max(hi, 0.0);
            // bars and bubbles need room beside the outermost value
            bool pad = false;
            for (const Series* s : series_)
                pad = pad || (s->active && s->drawnAgainst(AxisPlace(p)) && !lineKind(s->kind()) && s->kind() != Kind::Point);
            const double span = hi - lo;
            // Bars from 10 to 30 first widen to 0..30 for zero, then span 30 adds 1.5 on each
            // side, giving -1.5..31.5; a span of 0 adds 0.5 on each side instead.
            if (pad) lo -= span > 0 ? span * 0.05 : 0.5, hi += span > 0 ? span * 0.05 : 0.5;
        }
        // An empty or reversed range becomes one unit wide: a single line value of 5 plots from 5
        // to 6, and a manual minimum equal to its maximum does the same.
        if (!(hi > lo)) hi = lo + 1;
        da.minimum = lo;
        da.maximum = hi;
    }
    return d;
}

} // namespace kestro::chart
