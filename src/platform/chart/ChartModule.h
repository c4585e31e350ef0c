#pragma once
// What the chart view module (libkestro_chartview.so, on Qt Charts) offers
// the program: it paints a chart described as plain data, so the program
// never links Qt Charts and start-up never loads it. The description is
// final: colours resolved, ranges fixed, long lines already decimated.

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <QVector>

class QPainter;

namespace kestro::chart {

enum class Kind { Line, FastLine, Area, Bar, HorizBar, Point, Pie, HorizLine, HorizArea, Gantt, Bubble, Arrow, Shape };

// Axis places, as the axes list keeps them.
enum AxisPlace { LeftAxis, RightAxis, TopAxis, BottomAxis, AxisCount };

struct DrawAxis {
    bool visible = true;
    double minimum = 0, maximum = 1;
    QString title;
    bool grid = true, minorGrid = false, ticks = true, minorTicks = true;
    QColor gridColor = QColor(192, 192, 192);
    QFont labelsFont;
    bool dateTime = false;   // values are days since 1899-12-30
    bool used = false;       // a series is drawn against it
};

struct DrawSeries {
    Kind kind = Kind::Line;
    QString title;
    QColor color;
    int vertAxis = LeftAxis;     // LeftAxis or RightAxis
    int horizAxis = BottomAxis;  // TopAxis or BottomAxis
    bool marks = false;
    bool pointer = false;
    int pointerSize = 4;
    QColor pointerColor;
    QColor pointerFrame;
    // Line kinds: the runs between null points, in drawing order.
    QVector<QVector<QPointF>> runs;
    // Every other kind: the non-null points, with their colour and label;
    // `extra` is the gantt bar's end or the bubble's radius.
    QVector<QPointF> points;
    QVector<QColor> colors;
    QStringList labels;
    QVector<double> extra;
};

struct DrawChart {
    QString title;
    bool legend = true;
    QColor background = Qt::white;
    DrawAxis axes[AxisCount];
    QVector<DrawSeries> series;
};

class ChartPainter {
public:
    virtual ~ChartPainter() = default;
    // Paints the chart into `rect` of the painter's device.
    virtual void paint(QPainter& painter, const QRectF& rect, const DrawChart& chart) = 0;
    // The chart as an SVG document of `size` (Qt Svg lives here too, so
    // start-up does not load it).
    virtual QByteArray svg(const QSize& size, const QString& title, const DrawChart& chart) = 0;
};

inline constexpr const char* kModule = "chartview";
inline constexpr const char* kCreatePainter = "kestro_chartview_create_painter";
using CreatePainter = ChartPainter*();

} // namespace kestro::chart
