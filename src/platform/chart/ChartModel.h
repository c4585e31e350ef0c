#pragma once
// The chart's model, testable without a window: series with their value
// lists, labels, colours and null points; the four axes; title, legend and
// the palette. Plain data: whoever shows a chart (a chart control, the
// report's chart object) owns one and is told of changes through `changed`.
// Colours are TColor values (0x00BBGGRR); kAutoColor lets the series choose.

#include "platform/chart/ChartModule.h"

#include <QFont>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

namespace kestro::chart {

inline constexpr int kAutoColor = 536870912;

class ChartModel;

QColor toQColor(int tcolor);
int toTColor(const QColor& c);
// The palette colour of a new series or of a pie slice at `index`.
int paletteColor(int index);

// Which vertical and horizontal axes a series is drawn against, numbered as
// stored and as scripts number them.
enum VertPlacement { OnLeft, OnRight, OnBothVert, OnCustomVert };
enum HorizPlacement { OnTop, OnBottom, OnBothHoriz, OnCustomHoriz };

struct Pen {
    int color = 0;
    bool visible = true;
    int width = 1;
};

struct ValueList {
    QVector<double> values;
    bool dateTime = false; // values are days since 1899-12-30
    int count() const { return int(values.size()); }
    double value(int i) const { return values.value(i); }
};

struct Pointer {
    int size = 4;
    int color = kAutoColor;
    bool visible = false;
    Pen frame;
};

struct Axis {
    AxisPlace place = LeftAxis;
    bool automatic = true;
    double minimum = 0, maximum = 0;
    bool visible = true;
    QString title;
    Pen grid{0x808080};
    Pen minorGrid{0xC0C0C0, false};
    Pen ticks{0x808080};
    Pen minorTicks{0x808080};
    QFont labelsFont;
    bool horizontal() const { return place == TopAxis || place == BottomAxis; }
};

// A series lives on its own until a chart takes it; a chart holds it
// without owning it, and a series freed leaves its chart.
class Series {
public:
    explicit Series(Kind kind);
    ~Series();
    Series(const Series&) = delete;
    Series& operator=(const Series&) = delete;

    Kind kind() const { return kind_; }
    ChartModel* chart() const { return chart_; }
    // Tells the chart it is in, if any, to draw again.
    void changed() const;

    QString title;
    int color = kAutoColor;
    bool active = true;
    bool marks = false;
    Pointer pointer;
    ValueList x, y;
    int vertAxis = OnLeft;    // a VertPlacement
    int horizAxis = OnBottom; // a HorizPlacement

    // Each answers the new point's index.
    int addXY(double x, double y, const QString& label = {}, int color = kAutoColor);
    int addX(double x, const QString& label = {}, int color = kAutoColor);
    int addY(double y, const QString& label = {}, int color = kAutoColor);
    int addNull(double value);
    int addNullXY(double x, double y, const QString& label = {});
    int addGantt(double start, double end, double y, const QString& label = {});
    int addBubble(double x, double y, double radius, const QString& label = {}, int color = kAutoColor);
    void clear();

    int count() const { return int(y.values.size()); }
    bool isNull(int i) const { return nulls_.value(i); }
    QString label(int i) const { return labels_.value(i); }
    // The point's own colour, else the series' (a pie slice: the palette's).
    int pointColor(int i) const;
    // The gantt bar's end, or the bubble's radius.
    double extraValue(int i) const { return extra_.value(i); }
    // Whether the series' points lie along the vertical value axis.
    bool horizontalKind() const;
    // Whether the series is drawn against the axis at `p`.
    bool drawnAgainst(AxisPlace p) const;

private:
    friend class ChartModel;
    int add(double x, double y, const QString& label, int color, bool null, double extra = 0);

    Kind kind_;
    ChartModel* chart_ = nullptr;
    QStringList labels_;
    QVector<int> colors_;
    QVector<bool> nulls_;
    QVector<double> extra_;
};

// A chart's whole state.
class ChartModel {
public:
    ChartModel();
    ~ChartModel();
    ChartModel(const ChartModel&) = delete;
    ChartModel& operator=(const ChartModel&) = delete;

    // Called after each change, to draw again.
    std::function<void()> changed;
    void notify() const;

    QString title;
    bool titleVisible = true;
    bool legendVisible = true;
    bool view3D = true;

    Axis& axis(AxisPlace p) { return axes_[p]; }
    const Axis& axis(AxisPlace p) const { return axes_[p]; }
    // The smallest and largest value of the active series drawn against the
    // axis; false when they have none.
    bool dataRange(AxisPlace p, double& lo, double& hi) const;
    // The axis' minimum and maximum from the series.
    void adjustMaxMin(AxisPlace p);
    // Whether a series drawn against the axis holds dates and times there.
    bool isDateTime(AxisPlace p) const;

    // Adds the series (taken from another chart); a series without its own
    // colour takes the palette's next one.
    void addSeries(Series* s);
    void removeSeries(Series* s);
    int seriesCount() const { return int(series_.size()); }
    // Null outside 0 .. seriesCount() - 1.
    Series* series(int i) const;
    // Lets go of every series; their owners still free them.
    void clearSeries();

    // The chart as the view draws it into a plot of about `size` pixels.
    DrawChart plan(const QSizeF& size) const;

private:
    friend class Series;
    Axis axes_[AxisCount];
    QVector<Series*> series_;
    int nextPalette_ = 0;
};

} // namespace kestro::chart
