#pragma once
// The chart's model, testable without a window: series with their value
// lists, labels, colours and null points; the four axes; the palette. The
// script classes are these objects, their published properties the
// Q_PROPERTYs. Colours are TColor values (0x00BBGGRR); kAutoColor lets the
// series choose.

#include "platform/chart/ChartModule.h"
#include "platform/graphics/Canvas.h"

#include <QObject>
#include <QPointer>
#include <QVector>

namespace kestro::chart {

inline constexpr int kAutoColor = 536870912;

class ChartModel;

QColor toQColor(int tcolor);
int toTColor(const QColor& c);
// The palette colour of a new series or of a pie slice at `index`.
int paletteColor(int index);

class TChartValueList : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool DateTime READ DateTime WRITE setDateTime)
    Q_PROPERTY(int Count READ Count)
public:
    using QObject::QObject;
    bool DateTime() const { return dateTime_; }
    void setDateTime(bool on);
    int Count() const { return int(values.size()); }
    double value(int i) const { return values.value(i); }
    void assign(const TChartValueList& o);
    QVector<double> values;

private:
    bool dateTime_ = false;
};

class TChartPen : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Color READ Color WRITE setColor)
    Q_PROPERTY(bool Visible READ Visible WRITE setVisible)
    Q_PROPERTY(int Width READ Width WRITE setWidth)
public:
    explicit TChartPen(QObject* parent = nullptr, int color = 0, bool visible = true)
        : QObject(parent), color_(color), visible_(visible) {}
    int Color() const { return color_; }
    void setColor(int c);
    bool Visible() const { return visible_; }
    void setVisible(bool v);
    int Width() const { return width_; }
    void setWidth(int w);
    void assign(const TChartPen& o);

private:
    int color_;
    bool visible_;
    int width_ = 1;
};

// The pen kinds an axis holds, told apart by scripts through their class names.
class TDottedGrayPen : public TChartPen {
    Q_OBJECT
public:
    explicit TDottedGrayPen(QObject* parent = nullptr) : TChartPen(parent, 0x808080) {}
};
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
    explicit TChartHiddenPen(QObject* parent = nullptr) : TChartPen(parent, 0xC0C0C0, false) {}
};

class TTeeFont : public graphics::TFont {
    Q_OBJECT
public:
    explicit TTeeFont(QObject* parent = nullptr);
};

class TSeriesPointer : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Size READ Size WRITE setSize)
    Q_PROPERTY(int Color READ Color WRITE setColor)
    Q_PROPERTY(bool Visible READ Visible WRITE setVisible)
    Q_PROPERTY(kestro::chart::TChartPen* Frame READ Frame)
public:
    explicit TSeriesPointer(QObject* parent = nullptr);
    int Size() const { return size_; }
    void setSize(int s);
    int Color() const { return color_; }
    void setColor(int c);
    bool Visible() const { return visible_; }
    void setVisible(bool v);
    TChartPen* Frame() const { return frame_; }
    void setFrame(const TChartPen& pen) { frame_->assign(pen); }

private:
    int size_ = 4;
    int color_ = kAutoColor;
    bool visible_ = false;
    TChartPen* frame_;
};

// A part of a chart shown or not: marks, title, legend.
class TChartElement : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool Visible READ Visible WRITE setVisible)
public:
    explicit TChartElement(QObject* parent, bool visible) : QObject(parent), visible_(visible) {}
    bool Visible() const { return visible_; }
    void setVisible(bool v);

private:
    bool visible_;
};

class TSeriesMarks : public TChartElement {
    Q_OBJECT
public:
    explicit TSeriesMarks(QObject* parent = nullptr) : TChartElement(parent, false) {}
};

class TChartAxisTitle : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE setCaption)
public:
    using QObject::QObject;
    QString Caption() const { return caption_; }
    void setCaption(const QString& c);

private:
    QString caption_;
};

class TChartAxis : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool Automatic READ Automatic WRITE setAutomatic)
    Q_PROPERTY(double Minimum READ Minimum WRITE setMinimum)
    Q_PROPERTY(double Maximum READ Maximum WRITE setMaximum)
    Q_PROPERTY(bool Visible READ Visible WRITE setVisible)
    Q_PROPERTY(kestro::chart::TChartAxisTitle* Title READ Title)
    Q_PROPERTY(kestro::chart::TAxisGridPen* Grid READ Grid)
    Q_PROPERTY(kestro::chart::TChartHiddenPen* MinorGrid READ MinorGrid)
    Q_PROPERTY(kestro::chart::TTicks* Ticks READ Ticks)
    Q_PROPERTY(kestro::chart::TTicks* MinorTicks READ MinorTicks)
    Q_PROPERTY(kestro::chart::TTeeFont* LabelsFont READ LabelsFont)
public:
    TChartAxis(ChartModel* chart, AxisPlace place);
    AxisPlace place() const { return place_; }
    bool horizontal() const { return place_ == TopAxis || place_ == BottomAxis; }
    bool Automatic() const { return automatic_; }
    void setAutomatic(bool a);
    double Minimum() const { return minimum_; }
    void setMinimum(double v);
    double Maximum() const { return maximum_; }
    void setMaximum(double v);
    bool Visible() const { return visible_; }
    void setVisible(bool v);
    TChartAxisTitle* Title() const { return title_; }
    TAxisGridPen* Grid() const { return grid_; }
    TChartHiddenPen* MinorGrid() const { return minorGrid_; }
    TTicks* Ticks() const { return ticks_; }
    void setTicks(const TChartPen& pen) { ticks_->assign(pen); }
    TTicks* MinorTicks() const { return minorTicks_; }
    TTeeFont* LabelsFont() const { return labelsFont_; }

    // The smallest and largest value of the active series drawn against the
    // axis; false when they have none.
    bool dataRange(double& lo, double& hi) const;
    // Minimum and Maximum from the series.
    void AdjustMaxMin();
    // Whether a series drawn against the axis holds dates and times here.
    bool IsDateTime() const;

private:
    ChartModel* chart_;
    AxisPlace place_;
    bool automatic_ = true;
    double minimum_ = 0, maximum_ = 0;
    bool visible_ = true;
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
    explicit TChartAxes(ChartModel* chart);
    TChartAxis* axis(AxisPlace p) const;

private:
    ChartModel* chart_;
};

class TChartSeries : public QObject {
    Q_OBJECT
    Q_PROPERTY(int SeriesColor READ SeriesColor WRITE setSeriesColor)
    Q_PROPERTY(QObject* ParentChart READ ParentChart WRITE setParentChart)
    Q_PROPERTY(bool Active READ Active WRITE setActive)
    Q_PROPERTY(kestro::chart::TSeriesMarks* Marks READ Marks)
    Q_PROPERTY(kestro::chart::TSeriesPointer* Pointer READ Pointer)
public:
    // The TVertAxis and THorizAxis ordinals.
    enum VertAxis { aLeftAxis, aRightAxis, aBothVertAxis, aCustomVertAxis };
    enum HorizAxis { aTopAxis, aBottomAxis, aBothHorizAxis, aCustomHorizAxis };

    explicit TChartSeries(Kind kind, QObject* owner = nullptr);
    ~TChartSeries() override;
    Kind kind() const { return kind_; }

    QString title() const { return title_; }
    void setTitle(const QString& t);
    int SeriesColor() const { return color_; }
    void setSeriesColor(int c);
    QObject* ParentChart() const;
    void setParentChart(QObject* chartOrModel);
    bool Active() const { return active_; }
    void setActive(bool a);
    TSeriesMarks* Marks() const { return marks_; }
    TSeriesPointer* Pointer() const { return pointer_; }
    TChartValueList* XValues() const { return x_; }
    TChartValueList* YValues() const { return y_; }
    void setXValues(const TChartValueList& l);
    void setYValues(const TChartValueList& l);
    int vertAxis() const { return vertAxis_; }
    void setVertAxis(int a);
    int horizAxis() const { return horizAxis_; }
    void setHorizAxis(int a);
    ChartModel* chart() const { return chart_; }

    // Each answers the new point's index.
    int AddXY(double x, double y, const QString& label = {}, int color = kAutoColor);
    int AddX(double x, const QString& label = {}, int color = kAutoColor);
    int AddY(double y, const QString& label = {}, int color = kAutoColor);
    int AddNull(double value);
    int AddNullXY(double x, double y, const QString& label = {});
    int AddGantt(double start, double end, double y, const QString& label = {});
    int AddBubble(double x, double y, double radius, const QString& label = {}, int color = kAutoColor);
    void Clear();

    int count() const { return int(y_->values.size()); }
    bool isNull(int i) const { return nulls_.value(i); }
    QString label(int i) const { return labels_.value(i); }
    // The point's own colour, else the series' (a pie slice: the palette's).
    int pointColor(int i) const;
    // The gantt bar's end, or the bubble's radius.
    double extraValue(int i) const { return extra_.value(i); }
    // Whether the series' points lie along the vertical value axis.
    bool horizontalKind() const;

private:
    friend class ChartModel;
    int add(double x, double y, const QString& label, int color, bool null, double extra = 0);
    void changed();

    Kind kind_;
    QString title_;
    int color_ = kAutoColor;
    bool active_ = true;
    ChartModel* chart_ = nullptr;
    TSeriesMarks* marks_;
    TSeriesPointer* pointer_;
    TChartValueList* x_;
    TChartValueList* y_;
    QStringList labels_;
    QVector<int> colors_;
    QVector<bool> nulls_;
    QVector<double> extra_;
    int vertAxis_ = aLeftAxis;
    int horizAxis_ = aBottomAxis;
};

class TChartSeriesList : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Count READ Count)
public:
    explicit TChartSeriesList(ChartModel* chart);
    int Count() const;
    void Clear();

private:
    ChartModel* chart_;
};

class TChartTitle : public TChartElement {
    Q_OBJECT
    Q_PROPERTY(QString Text READ Text WRITE setText)
public:
    explicit TChartTitle(QObject* parent = nullptr) : TChartElement(parent, true) {}
    QString Text() const { return text_; }
    void setText(const QString& t);

private:
    QString text_;
};

class TChartLegend : public TChartElement {
    Q_OBJECT
public:
    explicit TChartLegend(QObject* parent = nullptr) : TChartElement(parent, true) {}
};

// A chart's whole state. Its owner (the chart widget, the report object) is
// its QObject parent; `changed` tells it to draw again.
class ChartModel : public QObject {
    Q_OBJECT
public:
    explicit ChartModel(QObject* owner = nullptr);
    ~ChartModel() override;

    // The model of a chart widget, or the model itself; null for anything else.
    static ChartModel* of(QObject* chartOrModel);

    TChartTitle* title() const { return title_; }
    TChartLegend* legend() const { return legend_; }
    bool view3D() const { return view3D_; }
    void setView3D(bool on);
    TChartAxis* axis(AxisPlace p) const { return axes_[p]; }
    TChartAxes* axes() const { return axesList_; }
    TChartSeriesList* seriesList() const { return seriesList_; }

    // Adds the series (taken from another chart); a series without its own
    // colour takes the palette's next one.
    void addSeries(TChartSeries* s);
    void removeSeries(TChartSeries* s);
    int seriesCount() const { return int(series_.size()); }
    // Null outside 0 .. seriesCount() - 1.
    TChartSeries* series(int i) const;
    void clearSeries();

    // The chart as the view draws it into a plot of about `size` pixels.
    DrawChart plan(const QSizeF& size) const;

signals:
    void changed();

private:
    friend class TChartSeries;
    void forget(TChartSeries* s);

    TChartTitle* title_;
    TChartLegend* legend_;
    bool view3D_ = true;
    TChartAxis* axes_[AxisCount];
    TChartAxes* axesList_;
    TChartSeriesList* seriesList_;
    QVector<TChartSeries*> series_;
    int nextPalette_ = 0;
};

// The kinds; their class names are what scripts see (moc needs each written out).
class TCustomSeries : public TChartSeries {
    Q_OBJECT
public:
    explicit TCustomSeries(QObject* owner = nullptr) : TChartSeries(Kind::Line, owner) {}
};
class TLineSeries : public TChartSeries {
    Q_OBJECT
public:
    explicit TLineSeries(QObject* owner = nullptr) : TChartSeries(Kind::Line, owner) {}
};
class TFastLineSeries : public TChartSeries {
    Q_OBJECT
public:
    explicit TFastLineSeries(QObject* owner = nullptr) : TChartSeries(Kind::FastLine, owner) {}
};
class TAreaSeries : public TChartSeries {
    Q_OBJECT
public:
    explicit TAreaSeries(QObject* owner = nullptr) : TChartSeries(Kind::Area, owner) {}
};
class TBarSeries : public TChartSeries {
    Q_OBJECT
public:
    explicit TBarSeries(QObject* owner = nullptr) : TChartSeries(Kind::Bar, owner) {}
};
class THorizBarSeries : public TChartSeries {
    Q_OBJECT
public:
    explicit THorizBarSeries(QObject* owner = nullptr) : TChartSeries(Kind::HorizBar, owner) {}
};
class TPointSeries : public TChartSeries {
    Q_OBJECT
public:
    explicit TPointSeries(QObject* owner = nullptr) : TChartSeries(Kind::Point, owner) {}
};
class TPieSeries : public TChartSeries {
    Q_OBJECT
public:
    explicit TPieSeries(QObject* owner = nullptr) : TChartSeries(Kind::Pie, owner) {}
};
class THorizLineSeries : public TChartSeries {
    Q_OBJECT
public:
    explicit THorizLineSeries(QObject* owner = nullptr) : TChartSeries(Kind::HorizLine, owner) {}
};
class THorizAreaSeries : public TChartSeries {
    Q_OBJECT
public:
    explicit THorizAreaSeries(QObject* owner = nullptr) : TChartSeries(Kind::HorizArea, owner) {}
};
class TGanttSeries : public TChartSeries {
    Q_OBJECT
public:
    explicit TGanttSeries(QObject* owner = nullptr) : TChartSeries(Kind::Gantt, owner) {}
};
class TBubbleSeries : public TChartSeries {
    Q_OBJECT
public:
    explicit TBubbleSeries(QObject* owner = nullptr) : TChartSeries(Kind::Bubble, owner) {}
};
class TArrowSeries : public TChartSeries {
    Q_OBJECT
public:
    explicit TArrowSeries(QObject* owner = nullptr) : TChartSeries(Kind::Arrow, owner) {}
};
class TChartShape : public TChartSeries {
    Q_OBJECT
public:
    explicit TChartShape(QObject* owner = nullptr) : TChartSeries(Kind::Shape, owner) {}
};

// A new series of the kind a class name names (TLineSeries ...); null for
// a name that is no series kind.
TChartSeries* newSeries(const QString& className, QObject* owner);

} // namespace kestro::chart
