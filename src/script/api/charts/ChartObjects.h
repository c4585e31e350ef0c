/*
 * Declares the Qt objects scripts hold for chart parts. Most faces keep a reference to a field of
 * the model, not a copy, plus the Touch to call after writing. The axis face keeps only the chart
 * and its place, and resolves its Axis on each access. The series face is different: it embeds its
 * chart::Series by value and keeps a guarded pointer to the chart object it was put in. The many
 * empty subclasses exist only so that scripts see distinct class names, and newSeries maps those
 * names to constructors.
 */
#pragma once
// The chart's parts as scripts hold them: each object a thin face over its
// part of a chart::ChartModel (or of a series' own chart::Series), its
// published properties the Q_PROPERTYs. A face changes its part and tells
// the chart the part is drawn in. A series face owns its series, which
// lives on its own until a script gives it a ParentChart.

#include "platform/chart/ChartModel.h"
#include "platform/graphics/Canvas.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace kestro::api {

// Tells the chart a part is drawn in that the part changed.
using Touch = std::function<void()>;

// Face over one of a series' value lists; Count is read-only and comes straight from the list.
class TChartValueList : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool DateTime READ DateTime WRITE setDateTime)
    Q_PROPERTY(int Count READ Count)
public:
    TChartValueList(chart::ValueList& list, Touch touch, QObject* parent)
        : QObject(parent), list_(list), touch_(std::move(touch)) {}
    // The referenced list itself, which TChartSeries::setXValues and setYValues copy from.
    const chart::ValueList& list() const { return list_; }
    bool DateTime() const { return list_.dateTime; }
    void setDateTime(bool on);
    int Count() const { return list_.count(); }

private:
    chart::ValueList& list_;
    Touch touch_;
};

// Face over a pen of the model; the setters write through pen_ and call touch_.
class TChartPen : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Color READ Color WRITE setColor)
    Q_PROPERTY(bool Visible READ Visible WRITE setVisible)
    Q_PROPERTY(int Width READ Width WRITE setWidth)
public:
    TChartPen(chart::Pen& pen, Touch touch, QObject* parent) : QObject(parent), pen_(pen), touch_(std::move(touch)) {}
    int Color() const { return pen_.color; }
    void setColor(int c);
    bool Visible() const { return pen_.visible; }
    void setVisible(bool v);
    int Width() const { return pen_.width; }
    void setWidth(int w);
    void assign(const TChartPen& o);

private:
    chart::Pen& pen_;
    Touch touch_;
};

// The pen kinds an axis holds, told apart by scripts through their class names.
class TDottedGrayPen : public TChartPen {
    Q_OBJECT
public:
    using TChartPen::TChartPen;
};
// Derives from TDottedGrayPen, so qobject_cast to TDottedGrayPen also succeeds on a grid pen.
class TAxisGridPen : public TDottedGrayPen {
    Q_OBJECT
public:
    using TDottedGrayPen::TDottedGrayPen;
};
class TTicks : public TChartPen {
    Q_OBJECT
public:
    using TChartPen::TChartPen;
};
class TChartHiddenPen : public TChartPen {
    Q_OBJECT
public:
    using TChartPen::TChartPen;
};

// The axis labels' font; the chart control hands it to the model before it
// draws.
class TTeeFont : public graphics::TFont {
    Q_OBJECT
public:
    // Builds an Arial 8 font, which is the starting value each axis's LabelsFont has.
    explicit TTeeFont(QObject* parent = nullptr);
};

// Face over a series' point marker; Frame is a child pen face over the pointer's frame.
class TSeriesPointer : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Size READ Size WRITE setSize)
    Q_PROPERTY(int Color READ Color WRITE setColor)
    Q_PROPERTY(bool Visible READ Visible WRITE setVisible)
    Q_PROPERTY(kestro::api::TChartPen* Frame READ Frame)
public:
    TSeriesPointer(chart::Pointer& pointer, const Touch& touch, QObject* parent);
    int Size() const { return pointer_.size; }
    void setSize(int s);
    int Color() const { return pointer_.color; }
    void setColor(int c);
    bool Visible() const { return pointer_.visible; }
    void setVisible(bool v);
    TChartPen* Frame() const { return frame_; }

private:
    chart::Pointer& pointer_;
    Touch touch_;
    // Created in the constructor as a child of this face and never replaced.
    TChartPen* frame_;
};

// A part of a chart shown or not: marks, title, legend.
class TChartElement : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool Visible READ Visible WRITE setVisible)
public:
    // visible_ refers to a flag in the model; it and touch_ are protected so that TChartTitle's
    // setText can call the same Touch.
    TChartElement(bool& visible, Touch touch, QObject* parent) : QObject(parent), visible_(visible), touch_(std::move(touch)) {}
    bool Visible() const { return visible_; }
    void setVisible(bool v);

protected:
    bool& visible_;
    Touch touch_;
};

class TSeriesMarks : public TChartElement {
    Q_OBJECT
public:
    using TChartElement::TChartElement;
};

class TChartTitle : public TChartElement {
    Q_OBJECT
    Q_PROPERTY(QString Text READ Text WRITE setText)
public:
    explicit TChartTitle(chart::ChartModel& chart, QObject* parent);
    QString Text() const { return text_; }
    void setText(const QString& t);

private:
    // Refers to the chart model's title text, alongside the inherited reference to its
    // titleVisible flag.
    QString& text_;
};

class TChartLegend : public TChartElement {
    Q_OBJECT
public:
    using TChartElement::TChartElement;
};

class TChartAxisTitle : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
public:
    // caption_ refers to the Axis title text inside the model.
    TChartAxisTitle(QString& caption, Touch touch, QObject* parent) : QObject(parent), caption_(caption), touch_(std::move(touch)) {}
    QString Caption() const { return caption_; }
    void setCaption(const QString& c);

private:
    QString& caption_;
    Touch touch_;
};

// Face over one axis of a chart, chosen by its place; the title, pen and tick faces are its
// children and are built once in the constructor.
class TChartAxis : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool Automatic READ Automatic WRITE setAutomatic)
    Q_PROPERTY(double Minimum READ Minimum WRITE setMinimum)
    Q_PROPERTY(double Maximum READ Maximum WRITE setMaximum)
    Q_PROPERTY(bool Visible READ Visible WRITE setVisible)
    Q_PROPERTY(kestro::api::TChartAxisTitle* Title READ Title)
    Q_PROPERTY(kestro::api::TAxisGridPen* Grid READ Grid)
    Q_PROPERTY(kestro::api::TChartHiddenPen* MinorGrid READ MinorGrid)
    Q_PROPERTY(kestro::api::TTicks* Ticks READ Ticks)
    Q_PROPERTY(kestro::api::TTicks* MinorTicks READ MinorTicks)
    Q_PROPERTY(kestro::api::TTeeFont* LabelsFont READ LabelsFont)
public:
    TChartAxis(chart::ChartModel& chart, chart::AxisPlace place, QObject* parent);
    chart::AxisPlace place() const { return place_; }
    bool Automatic() const { return axis().automatic; }
    void setAutomatic(bool a);
    double Minimum() const { return axis().minimum; }
    void setMinimum(double v);
    double Maximum() const { return axis().maximum; }
    void setMaximum(double v);
    bool Visible() const { return axis().visible; }
    void setVisible(bool v);
    TChartAxisTitle* Title() const { return title_; }
    TAxisGridPen* Grid() const { return grid_; }
    TChartHiddenPen* MinorGrid() const { return minorGrid_; }
    TTicks* Ticks() const { return ticks_; }
    TTicks* MinorTicks() const { return minorTicks_; }
    TTeeFont* LabelsFont() const { return labelsFont_; }
    // Both delegate to the chart model with this axis's place and do not call notify.
    void AdjustMaxMin() { chart_.adjustMaxMin(place_); }
    bool IsDateTime() const { return chart_.isDateTime(place_); }

private:
    // Resolved on every call, so the face depends on the place rather than holding an Axis
    // reference.
    chart::Axis& axis() const { return chart_.axis(place_); }

    chart::ChartModel& chart_;
    chart::AxisPlace place_;
    TChartAxisTitle* title_;
    TAxisGridPen* grid_;
    TChartHiddenPen* minorGrid_;
    TTicks* ticks_;
    TTicks* minorTicks_;
    TTeeFont* labelsFont_;
};

// The four standard axes as scripts reach them (Chart.Axes.Left ...).
class TChartAxes : public QObject {
    Q_OBJECT
public:
    // Takes an array of exactly AxisCount axis pointers, so a wrong-sized array does not compile.
    TChartAxes(TChartAxis* const (&axes)[chart::AxisCount], QObject* parent);
    // Indexes without a check, so p must be a valid place below AxisCount.
    TChartAxis* axis(chart::AxisPlace p) const { return axes_[p]; }

private:
    TChartAxis* axes_[chart::AxisCount];
};

class TChartSeriesList : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Count READ Count)
public:
    // Clear empties the chart's list while the series faces live on; ParentChart handles that case
    // by checking series_.chart() again.
    TChartSeriesList(chart::ChartModel& chart, QObject* parent) : QObject(parent), chart_(chart) {}
    int Count() const { return chart_.seriesCount(); }
    void Clear() { chart_.clearSeries(); }

private:
    chart::ChartModel& chart_;
};

// Face that owns its series by value; the marks, pointer and value-list faces are its children and
// report changes through series_.changed.
class TChartSeries : public QObject {
    Q_OBJECT
    Q_PROPERTY(int SeriesColor READ SeriesColor WRITE setSeriesColor)
    Q_PROPERTY(QObject* ParentChart READ ParentChart WRITE setParentChart)
    Q_PROPERTY(bool Active READ Active WRITE setActive)
    Q_PROPERTY(kestro::api::TSeriesMarks* Marks READ Marks)
    Q_PROPERTY(kestro::api::TSeriesPointer* Pointer READ Pointer)
public:
    // The owner becomes the QObject parent, so the face is freed with it; a null owner leaves
    // freeing to whoever holds the face.
    explicit TChartSeries(chart::Kind kind, QObject* owner = nullptr);
    ~TChartSeries() override;
    // The face of a series a chart holds; null for one no script made.
    static TChartSeries* faceOf(const chart::Series* series);
    chart::Series& model() { return series_; }
    const chart::Series& model() const { return series_; }

    // The chart model of a chart control or of the report's chart object;
    // null for anything else.
    static chart::ChartModel* chartOf(QObject* chart);

    QString title() const { return series_.title; }
    void setTitle(const QString& t);
    int SeriesColor() const { return series_.color; }
    void setSeriesColor(int c);
    // The chart object the series is drawn in; null while it is on its own.
    QObject* ParentChart() const;
    void setParentChart(QObject* chart);
    bool Active() const { return series_.active; }
    void setActive(bool a);
    TSeriesMarks* Marks() const { return marks_; }
    TSeriesPointer* Pointer() const { return pointer_; }
    TChartValueList* XValues() const { return x_; }
    TChartValueList* YValues() const { return y_; }
    void setXValues(const TChartValueList& l);
    void setYValues(const TChartValueList& l);
    int vertAxis() const { return series_.vertAxis; }
    void setVertAxis(int a);
    int horizAxis() const { return series_.horizAxis; }
    void setHorizAxis(int a);

private:
    // Held by value, so the address registered in faces() is fixed for the face's lifetime.
    chart::Series series_;
    // A QPointer becomes null when the chart object is destroyed, which ParentChart checks before
    // comparing models.
    QPointer<QObject> parentChart_;
    TSeriesMarks* marks_;
    TSeriesPointer* pointer_;
    TChartValueList* x_;
    TChartValueList* y_;
};

// The kinds; their class names are what scripts see (moc needs each written out).
class TCustomSeries : public TChartSeries {
    Q_OBJECT
public:
    // Builds a Line series, as TLineSeries does; only the class name differs.
    explicit TCustomSeries(QObject* owner = nullptr) : TChartSeries(chart::Kind::Line, owner) {}
};
class TLineSeries : public TChartSeries {
    Q_OBJECT
public:
    explicit TLineSeries(QObject* owner = nullptr) : TChartSeries(chart::Kind::Line, owner) {}
};
class TFastLineSeries : public TChartSeries {
    Q_OBJECT
public:
    explicit TFastLineSeries(QObject* owner = nullptr) : TChartSeries(chart::Kind::FastLine, owner) {}
};
class TAreaSeries : public TChartSeries {
    Q_OBJECT
public:
    explicit TAreaSeries(QObject* owner = nullptr) : TChartSeries(chart::Kind::Area, owner) {}
};
class TBarSeries : public TChartSeries {
    Q_OBJECT
public:
    explicit TBarSeries(QObject* owner = nullptr) : TChartSeries(chart::Kind::Bar, owner) {}
};
class THorizBarSeries : public TChartSeries {
    Q_OBJECT
public:
    explicit THorizBarSeries(QObject* owner = nullptr) : TChartSeries(chart::Kind::HorizBar, owner) {}
};
class TPointSeries : public TChartSeries {
    Q_OBJECT
public:
    explicit TPointSeries(QObject* owner = nullptr) : TChartSeries(chart::Kind::Point, owner) {}
};
class TPieSeries : public TChartSeries {
    Q_OBJECT
public:
    explicit TPieSeries(QObject* owner = nullptr) : TChartSeries(chart::Kind::Pie, owner) {}
};
class THorizLineSeries : public TChartSeries {
    Q_OBJECT
public:
    explicit THorizLineSeries(QObject* owner = nullptr) : TChartSeries(chart::Kind::HorizLine, owner) {}
};
class THorizAreaSeries : public TChartSeries {
    Q_OBJECT
public:
    explicit THorizAreaSeries(QObject* owner = nullptr) : TChartSeries(chart::Kind::HorizArea, owner) {}
};
class TGanttSeries : public TChartSeries {
    Q_OBJECT
public:
    explicit TGanttSeries(QObject* owner = nullptr) : TChartSeries(chart::Kind::Gantt, owner) {}
};
class TBubbleSeries : public TChartSeries {
    Q_OBJECT
public:
    explicit TBubbleSeries(QObject* owner = nullptr) : TChartSeries(chart::Kind::Bubble, owner) {}
};
class TArrowSeries : public TChartSeries {
    Q_OBJECT
public:
    explicit TArrowSeries(QObject* owner = nullptr) : TChartSeries(chart::Kind::Arrow, owner) {}
};
class TChartShape : public TChartSeries {
    Q_OBJECT
public:
    explicit TChartShape(QObject* owner = nullptr) : TChartSeries(chart::Kind::Shape, owner) {}
};

// A new series of the kind a class name names (TLineSeries ...); null for
// a name that is no series kind.
TChartSeries* newSeries(const QString& className, QObject* owner);

} // namespace kestro::api
