#include "platform/chart/ChartModel.h"

#include "platform/chart/Decimate.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestro::chart {

namespace {

// Distinct on white, in the order new series take them.
const int kPalette[] = {0x0000FF, 0x008000, 0x00C0FF, 0xFF0000, 0x0080FF, 0x808080, 0xFF00FF, 0x808000,
                        0x800000, 0x000080, 0x00FF00, 0x008080, 0x800080, 0xC0C0C0, 0xFFFF00, 0x000000};

bool lineKind(Kind k)
{
    return k == Kind::Line || k == Kind::FastLine || k == Kind::Area || k == Kind::HorizLine || k == Kind::HorizArea;
}

AxisPlace vertPlace(int a) { return a == TChartSeries::aRightAxis ? RightAxis : LeftAxis; }
AxisPlace horizPlace(int a) { return a == TChartSeries::aTopAxis ? TopAxis : BottomAxis; }

bool drawnAgainst(const TChartSeries& s, AxisPlace p)
{
    if (s.kind() == Kind::Pie) return false;
    switch (p) {
    case LeftAxis: return s.vertAxis() != TChartSeries::aRightAxis;
    case RightAxis: return s.vertAxis() == TChartSeries::aRightAxis || s.vertAxis() == TChartSeries::aBothVertAxis;
    case TopAxis: return s.horizAxis() == TChartSeries::aTopAxis || s.horizAxis() == TChartSeries::aBothHorizAxis;
    case BottomAxis: return s.horizAxis() != TChartSeries::aTopAxis;
    default: return false;
    }
}

} // namespace

QColor toQColor(int c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
int toTColor(const QColor& c) { return c.red() | (c.green() << 8) | (c.blue() << 16); }
int paletteColor(int index) { return kPalette[std::size_t(index) % std::size(kPalette)]; }

// ------------------------------------------------------------ small parts

namespace {
// The chart an object of a chart belongs to, to be drawn again.
void touch(QObject* o)
{
    for (; o; o = o->parent())
        if (auto* m = qobject_cast<ChartModel*>(o)) {
            emit m->changed();
            return;
        } else if (auto* s = qobject_cast<TChartSeries*>(o)) {
            if (s->chart()) emit s->chart()->changed();
            return;
        }
}
} // namespace

void TChartValueList::setDateTime(bool on)
{
    dateTime_ = on;
    touch(this);
}

void TChartValueList::assign(const TChartValueList& o)
{
    values = o.values;
    dateTime_ = o.dateTime_;
}


void TChartPen::setColor(int c) { color_ = c; touch(this); }
void TChartPen::setVisible(bool v) { visible_ = v; touch(this); }
void TChartPen::setWidth(int w) { width_ = std::max(0, w); touch(this); }
void TChartPen::assign(const TChartPen& o)
{
    color_ = o.color_;
    visible_ = o.visible_;
    width_ = o.width_;
    touch(this);
}

TTeeFont::TTeeFont(QObject* parent) : graphics::TFont(parent)
{
    setName(QStringLiteral("Arial"));
    setSize(8);
}

TSeriesPointer::TSeriesPointer(QObject* parent) : QObject(parent), frame_(new TChartPen(this)) {}
void TSeriesPointer::setSize(int s) { size_ = std::clamp(s, 0, 1000); touch(this); }
void TSeriesPointer::setColor(int c) { color_ = c; touch(this); }
void TSeriesPointer::setVisible(bool v) { visible_ = v; touch(this); }

void TChartElement::setVisible(bool v) { visible_ = v; touch(this); }
void TChartAxisTitle::setCaption(const QString& c) { caption_ = c; touch(this); }
void TChartTitle::setText(const QString& t) { text_ = t; touch(this); }

// ------------------------------------------------------------------ axis

TChartAxis::TChartAxis(ChartModel* chart, AxisPlace place)
    : QObject(chart), chart_(chart), place_(place), title_(new TChartAxisTitle(this)), grid_(new TAxisGridPen(this)),
      minorGrid_(new TChartHiddenPen(this)), ticks_(new TTicks(this, 0x808080)), minorTicks_(new TTicks(this, 0x808080)),
      labelsFont_(new TTeeFont(this))
{
}

void TChartAxis::setAutomatic(bool a) { automatic_ = a; touch(this); }
void TChartAxis::setMinimum(double v) { minimum_ = v; automatic_ = false; touch(this); }
void TChartAxis::setMaximum(double v) { maximum_ = v; automatic_ = false; touch(this); }
void TChartAxis::setVisible(bool v) { visible_ = v; touch(this); }

bool TChartAxis::dataRange(double& lo, double& hi) const
{
    lo = std::numeric_limits<double>::infinity();
    hi = -lo;
    for (int i = 0; i < chart_->seriesCount(); ++i) {
        const TChartSeries* s = chart_->series(i);
        if (!s->Active() || !drawnAgainst(*s, place_)) continue;
        const QVector<double>& v = horizontal() ? s->XValues()->values : s->YValues()->values;
        for (int j = 0; j < s->count(); ++j) {
            if (s->isNull(j)) continue;
            lo = std::min(lo, v[j]);
            hi = std::max(hi, v[j]);
            if (s->kind() == Kind::Gantt && horizontal()) hi = std::max(hi, s->extraValue(j));
        }
    }
    return lo <= hi;
}

void TChartAxis::AdjustMaxMin()
{
    double lo, hi;
    if (!dataRange(lo, hi)) lo = hi = 0;
    minimum_ = lo;
    maximum_ = hi;
    touch(this);
}

bool TChartAxis::IsDateTime() const
{
    for (int i = 0; i < chart_->seriesCount(); ++i) {
        const TChartSeries* s = chart_->series(i);
        if (drawnAgainst(*s, place_) && (horizontal() ? s->XValues() : s->YValues())->DateTime()) return true;
    }
    return false;
}

TChartAxes::TChartAxes(ChartModel* chart) : QObject(chart), chart_(chart) {}
TChartAxis* TChartAxes::axis(AxisPlace p) const { return chart_->axis(p); }

// ---------------------------------------------------------------- series

TChartSeries::TChartSeries(Kind kind, QObject* owner)
    : QObject(owner), kind_(kind), marks_(new TSeriesMarks(this)), pointer_(new TSeriesPointer(this)),
      x_(new TChartValueList(this)), y_(new TChartValueList(this))
{
    pointer_->setVisible(kind == Kind::Point || kind == Kind::Bubble);
    if (kind == Kind::Bubble) pointer_->setSize(0);
    marks_->setVisible(kind == Kind::Pie);
}

TChartSeries::~TChartSeries()
{
    if (chart_) chart_->forget(this);
}

void TChartSeries::changed()
{
    if (chart_) emit chart_->changed();
}

void TChartSeries::setTitle(const QString& t) { title_ = t; changed(); }
void TChartSeries::setSeriesColor(int c) { color_ = c; changed(); }
void TChartSeries::setActive(bool a) { active_ = a; changed(); }
void TChartSeries::setVertAxis(int a) { vertAxis_ = std::clamp(a, 0, int(aCustomVertAxis)); changed(); }
void TChartSeries::setHorizAxis(int a) { horizAxis_ = std::clamp(a, 0, int(aCustomHorizAxis)); changed(); }
void TChartSeries::setXValues(const TChartValueList& l) { x_->assign(l); changed(); }
void TChartSeries::setYValues(const TChartValueList& l) { y_->assign(l); changed(); }

QObject* TChartSeries::ParentChart() const
{
    if (!chart_) return nullptr;
    return chart_->parent() ? chart_->parent() : chart_;
}

void TChartSeries::setParentChart(QObject* chartOrModel)
{
    ChartModel* m = ChartModel::of(chartOrModel);
    if (m == chart_) return;
    if (chart_) chart_->removeSeries(this);
    if (m) m->addSeries(this);
}

int TChartSeries::add(double x, double y, const QString& label, int color, bool null, double extra)
{
    x_->values.append(x);
    y_->values.append(y);
    labels_.append(label);
    colors_.append(color);
    nulls_.append(null);
    extra_.append(extra);
    changed();
    return count() - 1;
}

int TChartSeries::AddXY(double x, double y, const QString& label, int color) { return add(x, y, label, color, false); }
int TChartSeries::AddX(double x, const QString& label, int color) { return add(x, count(), label, color, false); }
int TChartSeries::AddY(double y, const QString& label, int color) { return add(count(), y, label, color, false); }
int TChartSeries::AddNull(double value) { return add(count(), value, {}, kAutoColor, true); }
int TChartSeries::AddNullXY(double x, double y, const QString& label) { return add(x, y, label, kAutoColor, true); }
int TChartSeries::AddGantt(double start, double end, double y, const QString& label)
{
    return add(start, y, label, kAutoColor, false, end);
}
int TChartSeries::AddBubble(double x, double y, double radius, const QString& label, int color)
{
    return add(x, y, label, color, false, radius);
}

void TChartSeries::Clear()
{
    x_->values.clear();
    y_->values.clear();
    labels_.clear();
    colors_.clear();
    nulls_.clear();
    extra_.clear();
    changed();
}

int TChartSeries::pointColor(int i) const
{
    const int own = colors_.value(i, kAutoColor);
    if (own != kAutoColor) return own;
    if (kind_ == Kind::Pie) return paletteColor(i);
    return color_ != kAutoColor ? color_ : paletteColor(0);
}

bool TChartSeries::horizontalKind() const
{
    return kind_ == Kind::HorizBar || kind_ == Kind::HorizLine || kind_ == Kind::HorizArea;
}

TChartSeriesList::TChartSeriesList(ChartModel* chart) : QObject(chart), chart_(chart) {}
int TChartSeriesList::Count() const { return chart_->seriesCount(); }
void TChartSeriesList::Clear() { chart_->clearSeries(); }

TChartSeries* newSeries(const QString& name, QObject* owner)
{
    struct Maker {
        const char* name;
        TChartSeries* (*make)(QObject*);
    };
    static const Maker kMakers[] = {
        {"TLineSeries", [](QObject* o) -> TChartSeries* { return new TLineSeries(o); }},
        {"TFastLineSeries", [](QObject* o) -> TChartSeries* { return new TFastLineSeries(o); }},
        {"TAreaSeries", [](QObject* o) -> TChartSeries* { return new TAreaSeries(o); }},
        {"TBarSeries", [](QObject* o) -> TChartSeries* { return new TBarSeries(o); }},
        {"THorizBarSeries", [](QObject* o) -> TChartSeries* { return new THorizBarSeries(o); }},
        {"TPointSeries", [](QObject* o) -> TChartSeries* { return new TPointSeries(o); }},
        {"TPieSeries", [](QObject* o) -> TChartSeries* { return new TPieSeries(o); }},
        {"THorizLineSeries", [](QObject* o) -> TChartSeries* { return new THorizLineSeries(o); }},
        {"THorizAreaSeries", [](QObject* o) -> TChartSeries* { return new THorizAreaSeries(o); }},
        {"TGanttSeries", [](QObject* o) -> TChartSeries* { return new TGanttSeries(o); }},
        {"TBubbleSeries", [](QObject* o) -> TChartSeries* { return new TBubbleSeries(o); }},
        {"TArrowSeries", [](QObject* o) -> TChartSeries* { return new TArrowSeries(o); }},
        {"TChartShape", [](QObject* o) -> TChartSeries* { return new TChartShape(o); }},
        {"TCustomSeries", [](QObject* o) -> TChartSeries* { return new TCustomSeries(o); }},
    };
    for (const Maker& m : kMakers)
        if (name.compare(QLatin1String(m.name), Qt::CaseInsensitive) == 0) return m.make(owner);
    return nullptr;
}

// ----------------------------------------------------------------- chart

ChartModel::ChartModel(QObject* owner)
    : QObject(owner), title_(new TChartTitle(this)), legend_(new TChartLegend(this)),
      axesList_(new TChartAxes(this)), seriesList_(new TChartSeriesList(this))
{
    for (int p = 0; p < AxisCount; ++p) axes_[p] = new TChartAxis(this, AxisPlace(p));
}

ChartModel::~ChartModel()
{
    for (TChartSeries* s : series_) s->chart_ = nullptr;
}

ChartModel* ChartModel::of(QObject* o)
{
    if (!o) return nullptr;
    if (auto* m = qobject_cast<ChartModel*>(o)) return m;
    return o->findChild<ChartModel*>(QString(), Qt::FindDirectChildrenOnly);
}

void ChartModel::setView3D(bool on)
{
    view3D_ = on;
    emit changed();
}

void ChartModel::addSeries(TChartSeries* s)
{
    if (!s || s->chart_ == this) return;
    if (s->chart_) s->chart_->removeSeries(s);
    if (s->color_ == kAutoColor) s->color_ = paletteColor(nextPalette_);
    ++nextPalette_;
    s->chart_ = this;
    series_.append(s);
    emit changed();
}

void ChartModel::removeSeries(TChartSeries* s)
{
    if (!s || s->chart_ != this) return;
    forget(s);
    s->chart_ = nullptr;
    emit changed();
}

void ChartModel::forget(TChartSeries* s) { series_.removeAll(s); }

TChartSeries* ChartModel::series(int i) const { return i >= 0 && i < series_.size() ? series_[i] : nullptr; }

void ChartModel::clearSeries()
{
    // the list lets go of its series; their owners still free them
    for (TChartSeries* s : series_) s->chart_ = nullptr;
    series_.clear();
    emit changed();
}

DrawChart ChartModel::plan(const QSizeF& size) const
{
    DrawChart d;
    d.title = title_->Visible() ? title_->Text() : QString();
    d.legend = legend_->Visible();
    const int columns = std::max(1, int(std::ceil(size.width())));
    const int rows = std::max(1, int(std::ceil(size.height())));
    bool valueFromZero[AxisCount] = {};
    for (const TChartSeries* s : series_) {
        if (!s->Active()) continue;
        DrawSeries ds;
        ds.kind = s->kind();
        ds.title = s->title();
        ds.color = toQColor(s->SeriesColor() == kAutoColor ? paletteColor(0) : s->SeriesColor());
        ds.vertAxis = vertPlace(s->vertAxis());
        ds.horizAxis = horizPlace(s->horizAxis());
        ds.marks = s->Marks()->Visible();
        ds.pointer = s->Pointer()->Visible();
        ds.pointerSize = s->Pointer()->Size();
        ds.pointerColor = toQColor(s->Pointer()->Color() == kAutoColor ? toTColor(ds.color) : s->Pointer()->Color());
        ds.pointerFrame = toQColor(s->Pointer()->Frame()->Color());
        const QVector<double>& xs = s->XValues()->values;
        const QVector<double>& ys = s->YValues()->values;
        if (lineKind(s->kind())) {
            QVector<QPointF> run;
            const bool alongY = s->horizontalKind();
            auto flush = [&] {
                if (run.isEmpty()) return;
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
            flush();
        } else {
            for (int i = 0; i < s->count(); ++i) {
                if (s->isNull(i)) continue;
                ds.points.append(QPointF(xs[i], ys[i]));
                ds.colors.append(toQColor(s->pointColor(i)));
                ds.labels.append(s->label(i));
                ds.extra.append(s->extraValue(i));
            }
        }
        if (s->kind() == Kind::Bar || s->kind() == Kind::Area) valueFromZero[ds.vertAxis] = true;
        if (s->kind() == Kind::HorizBar || s->kind() == Kind::HorizArea) valueFromZero[ds.horizAxis] = true;
        d.series.append(std::move(ds));
    }
    for (int p = 0; p < AxisCount; ++p) {
        const TChartAxis* a = axes_[p];
        DrawAxis& da = d.axes[p];
        da.visible = a->Visible();
        da.title = a->Title()->Caption();
        da.grid = a->Grid()->Visible();
        da.gridColor = toQColor(a->Grid()->Color());
        da.minorGrid = a->MinorGrid()->Visible();
        da.ticks = a->Ticks()->Visible();
        da.minorTicks = a->MinorTicks()->Visible();
        da.labelsFont = a->LabelsFont()->font();
        da.dateTime = a->IsDateTime();
        for (const TChartSeries* s : series_) da.used = da.used || (s->Active() && drawnAgainst(*s, AxisPlace(p)));
        double lo = a->Minimum(), hi = a->Maximum();
        if (a->Automatic()) {
            if (!a->dataRange(lo, hi)) lo = 0, hi = 1;
            if (valueFromZero[p]) lo = std::min(lo, 0.0), hi = std::max(hi, 0.0);
            // bars and bubbles need room beside the outermost value
            bool pad = false;
            for (const TChartSeries* s : series_)
                pad = pad || (s->Active() && drawnAgainst(*s, AxisPlace(p)) && !lineKind(s->kind()) && s->kind() != Kind::Point);
            const double span = hi - lo;
            if (pad) lo -= span > 0 ? span * 0.05 : 0.5, hi += span > 0 ? span * 0.05 : 0.5;
        }
        if (!(hi > lo)) hi = lo + 1;
        da.minimum = lo;
        da.maximum = hi;
    }
    return d;
}

} // namespace kestro::chart
