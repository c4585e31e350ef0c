/*
 * Implements the setters of the chart script faces, the series face's life and the class-name
 * factory. Each setter writes its value into the model part it references and then calls the Touch
 * it was built with. Parts of a ChartModel get a Touch that calls the chart's notify, while a
 * series' own parts get one that calls that series' changed. Every TChartSeries enters its series
 * in a static map from model series to face when it is built and leaves it when destroyed, so
 * faceOf can find it. A series joins or leaves a chart only through setParentChart, which moves it
 * from its old chart's list to the new chart's model.
 */
#include "script/api/charts/ChartObjects.h"

#include "platform/chart/ReportChart.h"
#include "script/api/charts/TChart.h"

#include <QHash>

#include <algorithm>

namespace kestro::api {

namespace {

// The returned Touch captures the chart by reference, so the model must outlive every face that
// was given it.
Touch chartTouch(chart::ChartModel& chart)
{
    return [&chart] { chart.notify(); };
}

// Series a chart holds back to their faces; charts run in the GUI thread.
QHash<const chart::Series*, TChartSeries*>& faces()
{
    // A function-local static, built on first use, so it exists before any face registers. Keys
    // are addresses of faces' own series_ members, so each face has exactly one entry.
    static QHash<const chart::Series*, TChartSeries*> all;
    return all;
}

} // namespace

void TChartValueList::setDateTime(bool on) { list_.dateTime = on; touch_(); }

void TChartPen::setColor(int c) { pen_.color = c; touch_(); }
void TChartPen::setVisible(bool v) { pen_.visible = v; touch_(); }
// Only the lower bound is enforced: a width of -3 is stored as 0, and large widths pass unchanged.
void TChartPen::setWidth(int w) { pen_.width = std::max(0, w); touch_(); }
// Copies the whole referenced pen value from o's part into this face's part, then calls this
// face's Touch, not o's, so only the chart this pen is drawn in is told.
void TChartPen::assign(const TChartPen& o) { pen_ = o.pen_; touch_(); }

TTeeFont::TTeeFont(QObject* parent) : graphics::TFont(parent)
{
    // These defaults only seed the script-side font; TChart::model copies it into the axis before
    // each draw.
    setName(QStringLiteral("Arial"));
    setSize(8);
}

// The frame pen face wraps pointer.frame with the same Touch and is a child of this face, so it is
// freed with it.
TSeriesPointer::TSeriesPointer(chart::Pointer& pointer, const Touch& touch, QObject* parent)
    : QObject(parent), pointer_(pointer), touch_(touch), frame_(new TChartPen(pointer.frame, touch, this))
{
}
// Size is kept within 0..1000: 1500 is stored as 1000 and -5 as 0.
void TSeriesPointer::setSize(int s) { pointer_.size = std::clamp(s, 0, 1000); touch_(); }
void TSeriesPointer::setColor(int c) { pointer_.color = c; touch_(); }
void TSeriesPointer::setVisible(bool v) { pointer_.visible = v; touch_(); }

void TChartElement::setVisible(bool v) { visible_ = v; touch_(); }

// The visible flag and the text are both references into the chart model, and the Touch notifies
// that chart.
TChartTitle::TChartTitle(chart::ChartModel& chart, QObject* parent)
    : TChartElement(chart.titleVisible, chartTouch(chart), parent), text_(chart.title)
{
}
void TChartTitle::setText(const QString& t) { text_ = t; touch_(); }

void TChartAxisTitle::setCaption(const QString& c) { caption_ = c; touch_(); }

// ------------------------------------------------------------------ axis

TChartAxis::TChartAxis(chart::ChartModel& chart, chart::AxisPlace place, QObject* parent)
    : QObject(parent), chart_(chart), place_(place)
{
    // axis() looks the axis up by place; the sub-faces built below keep references into this Axis,
    // so they stay valid only while the model keeps it at the same address.
    chart::Axis& a = axis();
    const Touch touch = chartTouch(chart);
    title_ = new TChartAxisTitle(a.title, touch, this);
    grid_ = new TAxisGridPen(a.grid, touch, this);
    minorGrid_ = new TChartHiddenPen(a.minorGrid, touch, this);
    ticks_ = new TTicks(a.ticks, touch, this);
    minorTicks_ = new TTicks(a.minorTicks, touch, this);
    // The labels font is the only sub-part not bound to the model; it is a free-standing font that
    // TChart::model copies into the axis.
    labelsFont_ = new TTeeFont(this);
}

// Axis setters call the chart's notify directly rather than a stored Touch.
void TChartAxis::setAutomatic(bool a) { axis().automatic = a; chart_.notify(); }
// Setting Minimum or Maximum also turns Automatic off, so order matters: setting Minimum and then
// Automatic := True leaves the axis automatic again.
void TChartAxis::setMinimum(double v) { axis().minimum = v; axis().automatic = false; chart_.notify(); }
void TChartAxis::setMaximum(double v) { axis().maximum = v; axis().automatic = false; chart_.notify(); }
void TChartAxis::setVisible(bool v) { axis().visible = v; chart_.notify(); }

TChartAxes::TChartAxes(TChartAxis* const (&axes)[chart::AxisCount], QObject* parent) : QObject(parent)
{
    // Copies the pointers only; the axes keep the parent they were made with.
    std::copy(std::begin(axes), std::end(axes), axes_);
}

// ---------------------------------------------------------------- series

TChartSeries::TChartSeries(chart::Kind kind, QObject* owner) : QObject(owner), series_(kind)
{
    // A series' sub-parts report to the series' own changed rather than to a chart, since the
    // series may not be in any chart yet.
    const Touch touch = [this] { series_.changed(); };
    marks_ = new TSeriesMarks(series_.marks, touch, this);
    pointer_ = new TSeriesPointer(series_.pointer, touch, this);
    x_ = new TChartValueList(series_.x, touch, this);
    y_ = new TChartValueList(series_.y, touch, this);
    // Registered under the address of its own series_, so faceOf can map a series a chart hands
    // back to this face.
    faces().insert(&series_, this);
}

// Drops the entry so faceOf stops finding this face once it is destroyed.
TChartSeries::~TChartSeries() { faces().remove(&series_); }

// QHash::value returns a null pointer for a key that is absent, which covers series no face
// registered.
TChartSeries* TChartSeries::faceOf(const chart::Series* series) { return faces().value(series); }

chart::ChartModel* TChartSeries::chartOf(QObject* chart)
{
    // qobject_cast yields null for a null pointer or a different class, so each test simply falls
    // through to the next.
    if (auto* c = qobject_cast<TChart*>(chart)) return &c->model();
    if (auto* r = qobject_cast<chart::TfrxChartView*>(chart)) return &r->model();
    return nullptr;
}

void TChartSeries::setTitle(const QString& t) { series_.title = t; series_.changed(); }
void TChartSeries::setSeriesColor(int c) { series_.color = c; series_.changed(); }
void TChartSeries::setActive(bool a) { series_.active = a; series_.changed(); }
// Out-of-range indices are clamped: -1 becomes 0, and anything above OnCustomVert becomes
// OnCustomVert.
void TChartSeries::setVertAxis(int a) { series_.vertAxis = std::clamp(a, 0, int(chart::OnCustomVert)); series_.changed(); }
void TChartSeries::setHorizAxis(int a) { series_.horizAxis = std::clamp(a, 0, int(chart::OnCustomHoriz)); series_.changed(); }
// Copies the values into the series' own list; the XValues face keeps referring to series_.x and
// so shows the new values.
void TChartSeries::setXValues(const TChartValueList& l) { series_.x = l.list(); series_.changed(); }
void TChartSeries::setYValues(const TChartValueList& l) { series_.y = l.list(); series_.changed(); }

QObject* TChartSeries::ParentChart() const
{
    // the chart may have let go of the series since (its series list cleared)
    if (!series_.chart() || !parentChart_ || chartOf(parentChart_) != series_.chart()) return nullptr;
    // Reached only when the guarded pointer is alive and that object's model is still the one
    // holding the series.
    return parentChart_;
}

void TChartSeries::setParentChart(QObject* chart)
{
    chart::ChartModel* m = chartOf(chart);
    // Equal models, including both null, mean nothing to do, so re-assigning the same chart does
    // not remove and re-add the series.
    if (m == series_.chart()) return;
    // Detaching comes first, so the series is never in two charts. For an object that is no chart,
    // for example a button, the series leaves its old chart and stays on its own.
    if (series_.chart()) series_.chart()->removeSeries(&series_);
    parentChart_ = m ? chart : nullptr;
    if (m) m->addSeries(&series_);
}

TChartSeries* newSeries(const QString& name, QObject* owner)
{
    struct Maker {
        const char* name;
        TChartSeries* (*make)(QObject*);
    };
    // Lookup is a linear, case-insensitive scan of this table. TCustomSeries and TLineSeries both
    // build a Line series and differ only in class name.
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

} // namespace kestro::api
