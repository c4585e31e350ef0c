// The chart view on Qt Charts. Lines, areas, points and pies are Qt Charts
// series; the kinds it lacks (bars at numeric positions, horizontal lines
// and areas, gantt bars, bubbles, arrows, shapes) are one item of ours in
// the chart's scene, placed with QChart::mapToPosition. Each paint builds
// the scene afresh: the description it gets is already small.

#include "platform/chart/ChartModule.h"

#include <QAreaSeries>
#include <QBuffer>
#include <QChart>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QPieSeries>
#include <QScatterSeries>
#include <QSvgGenerator>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace kestro::chart {

namespace {

constexpr double kUnixEpochDays = 25569; // 1970-01-01 in days since 1899-12-30

// Date axes work in milliseconds since 1970-01-01 UTC, so a day count is shifted by the epoch and
// scaled: 25570.5 becomes 1.5 × 86400000 = 129600000. Other axes keep the value. Series points and
// mapToPosition both go through this, so the two always agree.
double axisValue(const DrawAxis& a, double v) { return a.dateTime ? (v - kUnixEpochDays) * 86400000.0 : v; }

// Only these five kinds get Qt Charts series; paint sends every other kind to OwnSeriesItem.
bool qtKind(Kind k) { return k == Kind::Line || k == Kind::FastLine || k == Kind::Area || k == Kind::Point || k == Kind::Pie; }

// Builds the axis for one position from its description; the chart takes it over when paint adds
// it. A date axis gets its range in UTC, so no local time offset moves its ends, and it has no
// minor ticks.
QAbstractAxis* makeAxis(const DrawAxis& a)
{
    QAbstractAxis* axis;
    if (a.dateTime) {
        auto* t = new QDateTimeAxis;
        t->setRange(QDateTime::fromMSecsSinceEpoch(qint64(axisValue(a, a.minimum)), Qt::UTC),
                    QDateTime::fromMSecsSinceEpoch(qint64(axisValue(a, a.maximum)), Qt::UTC));
        t->setFormat(QStringLiteral("yyyy-MM-dd"));
        axis = t;
    } else {
        auto* v = new QValueAxis;
        v->setRange(a.minimum, a.maximum);
        // One minor tick between major ticks when asked, else none.
        v->setMinorTickCount(a.minorTicks ? 1 : 0);
        axis = v;
    }
    axis->setVisible(a.visible);
    axis->setTitleText(a.title);
    axis->setGridLineVisible(a.grid);
    axis->setGridLineColor(a.gridColor);
    axis->setMinorGridLineVisible(a.minorGrid);
    axis->setLabelsFont(a.labelsFont);
    // The ticks flag shows or hides the axis line itself.
    axis->setLineVisible(a.ticks);
    return axis;
}

// The kinds Qt Charts lacks, drawn in the plot area over the Qt series.
class OwnSeriesItem : public QGraphicsItem {
public:
    // One own-drawn series: its description, the empty Qt series whose axes place it, those axes'
    // descriptions, and its slot among the bar series (0 of 1 for every non-bar).
    struct Entry {
        const DrawSeries* series;
        QAbstractSeries* anchor; // an empty series on the same axes, also the legend's entry
        const DrawAxis* x;
        const DrawAxis* y;
        int place, places;         // side by side among the bar series
    };
    // Parented to the chart, so it sits in the chart's scene and goes with it; Z 100 puts it above
    // the Qt series.
    OwnSeriesItem(QChart* chart, QVector<Entry> entries) : QGraphicsItem(chart), chart_(chart), entries_(std::move(entries))
    {
        setZValue(100);
    }
    // The plot area is only right once the chart's layout has run, which paint does before making
    // this item.
    QRectF boundingRect() const override { return chart_->plotArea(); }
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        p->save();
        // Clipped so bars and shapes past the axis ranges stay inside the plot.
        p->setClipRect(chart_->plotArea());
        for (const Entry& e : entries_) draw(*p, e);
        p->restore();
    }

private:
    // Maps a data point to scene pixels through the anchor's axes, converting date values first.
    QPointF at(const Entry& e, double x, double y) const
    {
        return chart_->mapToPosition(QPointF(axisValue(*e.x, x), axisValue(*e.y, y)), e.anchor);
    }
    // Pixels between neighbouring positions along X (or Y), for bar widths.
    double step(const Entry& e, bool alongY) const
    {
        // Sorts the coordinates and keeps the smallest positive gap, then measures it in pixels
        // from 0. Example: X values 4, 1, 2 give a gap of 1; if that spans 40 px, the step is 40.
        // With fewer than two distinct values, or a gap of no pixels, the plot size is shared out
        // instead: one point on a 300 px plot gives 300 / max(2, 2) = 150.
        QVector<double> v;
        for (const QPointF& pt : e.series->points) v.append(alongY ? pt.y() : pt.x());
        std::sort(v.begin(), v.end());
        double best = 0;
        for (int i = 1; i < v.size(); ++i)
            if (v[i] > v[i - 1] && (best == 0 || v[i] - v[i - 1] < best)) best = v[i] - v[i - 1];
        const QPointF a = at(e, 0, 0), b = alongY ? at(e, 0, best) : at(e, best, 0);
        const double px = alongY ? std::abs(b.y() - a.y()) : std::abs(b.x() - a.x());
        const double whole = alongY ? chart_->plotArea().height() : chart_->plotArea().width();
        return best > 0 && px > 0 ? px : whole / std::max<qsizetype>(2, v.size() + 1);
    }
    void draw(QPainter& p, const Entry& e) const
    {
        const DrawSeries& s = *e.series;
        p.setPen(QPen(Qt::black, 0));
        switch (s.kind) {
        case Kind::Bar: case Kind::HorizBar: {
            const bool horiz = s.kind == Kind::HorizBar;
            // Bars take 70% of the step, split among all bar series. The offset centres the group:
            // with 3 series and width 10, places 0, 1 and 2 shift by -10, 0 and +10 px.
            const double width = step(e, horiz) * 0.7 / e.places;
            for (int i = 0; i < s.points.size(); ++i) {
                const QPointF pt = s.points[i];
                const QPointF top = at(e, pt.x(), pt.y());
                // The bar's base is the value axis at 0.
                const QPointF base = horiz ? at(e, 0, pt.y()) : at(e, pt.x(), 0);
                const double offset = (e.place - (e.places - 1) / 2.0) * width;
                QRectF r = horiz ? QRectF(QPointF(base.x(), top.y() + offset - width / 2), QPointF(top.x(), top.y() + offset + width / 2))
                                 : QRectF(QPointF(top.x() + offset - width / 2, top.y()), QPointF(top.x() + offset + width / 2, base.y()));
                // colors, and labels in mark, are indexed per point, so they need an entry for
                // each point.
                p.setBrush(s.colors[i]);
                p.drawRect(r.normalized());
                mark(p, s, i, horiz ? QPointF(r.normalized().right() + 2, r.center().y()) : QPointF(r.center().x(), r.normalized().top() - 2));
            }
            break;
        }
        case Kind::Gantt: {
            // Gantt points hold the start X and the row Y, extra holds the end X; each bar is 60%
            // of the row spacing high.
            const double height = step(e, true) * 0.6;
            for (int i = 0; i < s.points.size(); ++i) {
                const QPointF a = at(e, s.points[i].x(), s.points[i].y()), b = at(e, s.extra[i], s.points[i].y());
                p.setBrush(s.colors[i]);
                p.drawRect(QRectF(QPointF(a.x(), a.y() - height / 2), QPointF(b.x(), b.y() + height / 2)).normalized());
            }
            break;
        }
        case Kind::Bubble:
            for (int i = 0; i < s.points.size(); ++i) {
                const QPointF c = at(e, s.points[i].x(), s.points[i].y());
                // The radius is extra in Y-axis units turned into pixels, so bubbles scale with
                // the vertical axis only.
                const double r = std::abs(at(e, s.points[i].x(), s.points[i].y() + s.extra[i]).y() - c.y());
                p.setBrush(s.colors[i]);
                p.drawEllipse(c, r, r);
                mark(p, s, i, c);
            }
            break;
        case Kind::Arrow: // point pairs: start, end
            // Points go in pairs; an odd last point is skipped, and each arrow takes its start
            // point's colour.
            for (int i = 0; i + 1 < s.points.size(); i += 2) {
                const QPointF a = at(e, s.points[i].x(), s.points[i].y()), b = at(e, s.points[i + 1].x(), s.points[i + 1].y());
                p.setPen(QPen(s.colors[i], 2));
                p.drawLine(a, b);
                const double angle = std::atan2(b.y() - a.y(), b.x() - a.x());
                // The head's sides are 10 px long, 0.4 rad either side of the line, drawn back
                // from the tip.
                const QPointF h1 = b - QPointF(10 * std::cos(angle - 0.4), 10 * std::sin(angle - 0.4));
                const QPointF h2 = b - QPointF(10 * std::cos(angle + 0.4), 10 * std::sin(angle + 0.4));
                p.setBrush(s.colors[i]);
                p.drawPolygon(QPolygonF{b, h1, h2});
            }
            break;
        case Kind::Shape: // the first two points are opposite corners
            if (s.points.size() >= 2) {
                // A shape uses the series colour, not per-point colours.
                p.setBrush(s.color);
                p.drawRect(QRectF(at(e, s.points[0].x(), s.points[0].y()), at(e, s.points[1].x(), s.points[1].y())).normalized());
            }
            break;
        case Kind::HorizLine: case Kind::HorizArea:
            // Each run is drawn apart, so the gap between two runs stays open.
            for (const QVector<QPointF>& run : s.runs) {
                QPolygonF line;
                for (const QPointF& pt : run) line.append(at(e, pt.x(), pt.y()));
                if (s.kind == Kind::HorizArea && !run.isEmpty()) {
                    QPolygonF area = line;
                    // The area closes at X = 0: a point level with the run's last point is
                    // appended and one level with its first is prepended.
                    area.append(at(e, 0, run.back().y()));
                    area.prepend(at(e, 0, run.front().y()));
                    p.setPen(Qt::NoPen);
                    p.setBrush(s.color);
                    p.drawPolygon(area);
                }
                // The line over an area is drawn darker than its fill.
                p.setPen(QPen(s.kind == Kind::HorizArea ? s.color.darker() : s.color, 2));
                p.setBrush(Qt::NoBrush);
                p.drawPolyline(line);
            }
            break;
        default:
            break;
        }
    }
    static void mark(QPainter& p, const DrawSeries& s, int i, const QPointF& where)
    {
        // No label when marks are off or the point's label is empty; the text is centred on where,
        // with where.y as its baseline.
        if (!s.marks || s.labels[i].isEmpty()) return;
        p.save();
        p.setPen(Qt::black);
        const QFontMetricsF fm(p.font());
        const double w = fm.horizontalAdvance(s.labels[i]);
        p.drawText(QPointF(where.x() - w / 2, where.y()), s.labels[i]);
        p.restore();
    }

    QChart* chart_;
    QVector<Entry> entries_;
};

class QtChartPainter : public ChartPainter {
public:
    void paint(QPainter& painter, const QRectF& rect, const DrawChart& d) override
    {
        // The scene lives for this call and deletes the chart and all on it when it ends; nothing
        // is animated since the scene is rendered once.
        QGraphicsScene scene;
        auto* chart = new QChart;
        scene.addItem(chart);
        chart->setAnimationOptions(QChart::NoAnimation);
        chart->setBackgroundBrush(d.background);
        chart->setBackgroundRoundness(0);
        chart->setMargins(QMargins(4, 4, 4, 4));
        chart->setTitle(d.title);
        chart->legend()->setVisible(d.legend);
        chart->legend()->setAlignment(Qt::AlignRight);

        // Unused positions stay null; attach skips them, so such a series has no axis there.
        QAbstractAxis* axes[AxisCount] = {};
        const Qt::Alignment sides[AxisCount] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignTop, Qt::AlignBottom};
        for (int p = 0; p < AxisCount; ++p) {
            if (!d.axes[p].used) continue;
            axes[p] = makeAxis(d.axes[p]);
            chart->addAxis(axes[p], sides[p]);
        }
        auto attach = [&](QAbstractSeries* s, const DrawSeries& ds) {
            chart->addSeries(s);
            if (axes[ds.horizAxis]) s->attachAxis(axes[ds.horizAxis]);
            if (axes[ds.vertAxis]) s->attachAxis(axes[ds.vertAxis]);
        };
        auto points = [&](const QVector<QPointF>& in, const DrawSeries& ds) {
            QList<QPointF> out;
            out.reserve(in.size());
            const DrawAxis& x = d.axes[ds.horizAxis];
            const DrawAxis& y = d.axes[ds.vertAxis];
            for (const QPointF& pt : in) out.append(QPointF(axisValue(x, pt.x()), axisValue(y, pt.y())));
            return out;
        };

        int barSeries = 0;
        // The count of bar series fixes each bar's share of the step; barSlot then numbers them in
        // order.
        for (const DrawSeries& ds : d.series) barSeries += ds.kind == Kind::Bar || ds.kind == Kind::HorizBar;
        QVector<OwnSeriesItem::Entry> own;
        int barSlot = 0;
        for (const DrawSeries& ds : d.series) {
            if (!qtKind(ds.kind)) {
                auto* anchor = new QLineSeries; // the legend's entry and the mapping's axes
                anchor->setName(ds.title);
                anchor->setColor(ds.color);
                attach(anchor, ds);
                const bool bar = ds.kind == Kind::Bar || ds.kind == Kind::HorizBar;
                // Non-bar own series get place 0 of 1, so they have no offset.
                own.append({&ds, anchor, &d.axes[ds.horizAxis], &d.axes[ds.vertAxis], bar ? barSlot++ : 0, bar ? barSeries : 1});
                continue;
            }
            switch (ds.kind) {
            case Kind::Pie: {
                auto* pie = new QPieSeries;
                pie->setName(ds.title);
                for (int i = 0; i < ds.points.size(); ++i) {
                    // A slice without a label shows its value; its size is the absolute value, so
                    // a negative value still gets a slice.
                    auto* slice = pie->append(ds.labels[i].isEmpty() ? QString::number(ds.points[i].y()) : ds.labels[i], std::abs(ds.points[i].y()));
                    slice->setColor(ds.colors[i]);
                    slice->setLabelVisible(ds.marks);
                }
                chart->addSeries(pie);
                break;
            }
            case Kind::Point: {
                auto* sc = new QScatterSeries;
                sc->setName(ds.title);
                sc->setColor(ds.color);
                sc->setBorderColor(ds.pointerFrame);
                // The marker size is twice the pointer size, at least 2.
                sc->setMarkerSize(std::max(2, ds.pointerSize * 2));
                sc->replace(points(ds.points, ds));
                attach(sc, ds);
                break;
            }
            default: { // line kinds: one Qt series per run between null points
                bool first = true;
                for (const QVector<QPointF>& run : ds.runs) {
                    auto* line = new QLineSeries;
                    line->replace(points(run, ds));
                    // FastLine draws 1 px wide and without point markers; an Area's border line is
                    // darker than its fill.
                    QPen pen(ds.kind == Kind::Area ? ds.color.darker() : ds.color, ds.kind == Kind::FastLine ? 1 : 2);
                    line->setPen(pen);
                    if (ds.pointer && ds.kind != Kind::FastLine) {
                        line->setPointsVisible(true);
                        line->setMarkerSize(std::max(2, ds.pointerSize * 2));
                    }
                    QAbstractSeries* s = line;
                    if (ds.kind == Kind::Area) {
                        auto* lower = new QLineSeries;
                        // The area's lower edge lies at 0 clamped into the Y range (an axis of
                        // 5..20 gives 5) and spans the run's first to last X.
                        const double base = std::clamp(0.0, d.axes[ds.vertAxis].minimum, d.axes[ds.vertAxis].maximum);
                        if (!run.isEmpty())
                            lower->replace(points({QPointF(run.front().x(), base), QPointF(run.back().x(), base)}, ds));
                        auto* area = new QAreaSeries(line, lower);
                        // the area draws its bounds but does not own them
                        line->setParent(area);
                        lower->setParent(area);
                        area->setColor(ds.color);
                        area->setBorderColor(ds.color.darker());
                        s = area;
                    }
                    s->setName(ds.title);
                    attach(s, ds);
                    // Only the first run keeps a legend marker.
                    if (!first) // one legend entry per series
                        for (auto* m : chart->legend()->markers(s)) m->setVisible(false);
                    first = false;
                }
                break;
            }
            }
        }
        // Geometry, then layout, so plotArea and mapToPosition are final before the own item reads
        // them.
        chart->setGeometry(QRectF(QPointF(0, 0), rect.size()));
        if (chart->layout()) chart->layout()->activate();
        if (!own.isEmpty()) new OwnSeriesItem(chart, own);
        scene.setSceneRect(QRectF(QPointF(0, 0), rect.size()));
        // Scales the chart's scene rectangle into the target rectangle.
        scene.render(&painter, rect, scene.sceneRect());
    }

    QByteArray svg(const QSize& size, const QString& title, const DrawChart& chart) override
    {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setTitle(title);
        QPainter p(&svg);
        paint(p, QRectF(QPointF(0, 0), size), chart);
        // The painter must finish the SVG before the buffer is read.
        p.end();
        return buffer.data();
    }
};

} // namespace

} // namespace kestro::chart

// A plain C export with default visibility, so a loader can find it by name; each call hands the
// caller a new painter.
extern "C" __attribute__((visibility("default"))) kestro::chart::ChartPainter* kestro_chartview_create_painter()
{
    return new kestro::chart::QtChartPainter;
}
