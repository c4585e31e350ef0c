/*
 * Builds a report chart object's ChartModel from its stored report node and draws it. readObject
 * takes the series kinds from the order their class names appear in the stored chart data, and
 * each series' values from an item node's fixed lists. The Series objects are owned by series_ and
 * only lent to the model. Draw paints the model through paintChart and otherwise falls back to a
 * framed box with the object's name.
 */
#include "platform/chart/ReportChart.h"

#include "platform/chart/ChartOutput.h"

#include <QPainter>

namespace kestro::chart {

namespace {

// The series kinds a stored chart names, in the order it names them.
QVector<Kind> storedKinds(const QString& hex)
{
    static const std::pair<const char*, Kind> kKinds[] = {
        {"TLineSeries", Kind::Line},        {"TFastLineSeries", Kind::FastLine},   {"TAreaSeries", Kind::Area},
        {"THorizBarSeries", Kind::HorizBar}, {"TBarSeries", Kind::Bar},             {"TPointSeries", Kind::Point},
        {"TPieSeries", Kind::Pie},          {"THorizLineSeries", Kind::HorizLine}, {"THorizAreaSeries", Kind::HorizArea},
        {"TGanttSeries", Kind::Gantt},      {"TBubbleSeries", Kind::Bubble},       {"TArrowSeries", Kind::Arrow}};
    const QByteArray data = QByteArray::fromHex(hex.toLatin1());
    QList<std::pair<qsizetype, Kind>> found;
    // The same letter check drops "TLineSeries" inside "TFastLineSeries" or "THorizLineSeries",
    // and "TAreaSeries" inside "THorizAreaSeries".
    for (const auto& [name, kind] : kKinds)
        for (qsizetype at = data.indexOf(name); at >= 0; at = data.indexOf(name, at + 1)) {
            // "TBarSeries" inside "THorizBarSeries" is not a bar series of its own
            const bool inside = at > 0 && std::isalpha(static_cast<unsigned char>(data[at - 1]));
            if (!inside) found.append({at, kind});
        }
    // Sorting by offset gives the kinds in stored order, whatever the table's order.
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QVector<Kind> kinds;
    for (const auto& f : found) kinds.append(f.second);
    return kinds;
}

QStringList fixedList(const QString& text)
{
    // Items are trimmed and trailing empties dropped, so "1; 2;" gives "1" and "2"; an empty item
    // between two others stays.
    QStringList items = text.split(u';');
    for (QString& s : items) s = s.trimmed();
    while (!items.isEmpty() && items.last().isEmpty()) items.removeLast();
    return items;
}

void collectItems(const report::Node& n, QVector<const report::Node*>& out)
{
    // Items are gathered depth first at any nesting, under either class name.
    for (const auto& c : n.children) {
        if (c->className == u"TfrxSeriesItem" || c->className == u"item") out.append(c.get());
        collectItems(*c, out);
    }
}

} // namespace

TfrxChartView::TfrxChartView(QObject* parent) : report::TfrxView(parent) {}

void TfrxChartView::readObject(const report::Node& o)
{
    const QVector<Kind> kinds = storedKinds(o.attr(QStringLiteral("Chart")));
    QVector<const report::Node*> items;
    collectItems(o, items);
    // The i-th item takes the i-th stored kind, or Bar when there are fewer kinds; an item skipped
    // for an empty YSource still uses up its kind.
    for (int i = 0; i < items.size(); ++i) {
        const QStringList ys = fixedList(items[i]->attr(QStringLiteral("YSource")));
        if (ys.isEmpty()) continue;
        const QStringList xs = fixedList(items[i]->attr(QStringLiteral("XSource")));
        // series_ owns the series and, declared after model_, is destroyed first, so each series
        // leaves model_ while model_ still exists.
        Series* s = series_.emplace_back(std::make_unique<Series>(kinds.value(i, Kind::Bar))).get();
        for (int j = 0; j < ys.size(); ++j) {
            double y = 0, x = 0;
            report::parseNumber(ys[j], y);
            // numeric X values place the point; any other text labels it
            if (j < xs.size() && report::parseNumber(xs[j], x)) s->addXY(x, y);
            else s->addY(y, xs.value(j));
        }
        model_.addSeries(s);
    }
    // Without a stored flag, the legend shows only with two or more series.
    model_.legendVisible = o.flag(QStringLiteral("Chart.Legend.Visible"), model_.seriesCount() > 1);
}

void TfrxChartView::Draw(QPainter& painter, double sx, double sy, double ox, double oy)
{
    TfrxView::Draw(painter, sx, sy, ox, oy);
    const QRectF r = pixelRect(sx, sy, ox, oy);
    bool drawn = false;
    // Without series or with an empty design size nothing goes through the module, and the box
    // below is drawn instead.
    if (model_.seriesCount() > 0 && Width > 0 && Height > 0) {
        // drawn at design size and scaled, so text keeps its size on every device
        painter.save();
        painter.translate(r.topLeft());
        painter.scale(sx, sy);
        drawn = paintChart(model_, painter, QRectF(0, 0, Width, Height));
        painter.restore();
    }
    if (drawn) return;
    painter.save();
    painter.setPen(Qt::gray);
    painter.drawRect(r.adjusted(0, 0, -1, -1));
    QFont f(QStringLiteral("Arial"));
    // The caption scales with sy and stays at least 1 pixel high.
    f.setPixelSize(std::max(1, int(13 * sy)));
    painter.setFont(f);
    painter.drawText(r, Qt::AlignCenter, objectName());
    painter.restore();
}

void installReportChart()
{
    // The static initialiser runs the registration once per process, which makes repeated calls
    // harmless.
    static const bool once = [] {
        report::ObjectClass c;
        c.className = QStringLiteral("TfrxChartView");
        c.parentName = QStringLiteral("TfrxView");
        c.description = QStringLiteral("Chart");
        c.create = [] { return new TfrxChartView; };
        report::registerObjectClass(c);
        return true;
    }();
    Q_UNUSED(once);
}

} // namespace kestro::chart
