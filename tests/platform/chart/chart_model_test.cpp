// The chart model without a window: what each Add member answers and
// stores, colours, null points, dates, axis ranges and the thinning of
// long lines.

#include "platform/chart/ChartModel.h"
#include "platform/chart/Decimate.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace kestro::chart;

// The lambdas capture s by reference, so all five Add calls go into one series in order, and each
// must answer the next index, 0 to 4.
TEST(ChartModel, AddMembersAnswerIndexesAndStoreTheirPoints)
{
    Series s(Kind::Line);
    struct Case {
        const char* what;
        std::function<int()> add;
        double x, y;
        bool null;
        QString label;
    };
    // The derived coordinates follow the call order: addY is the second call, so its X is 1; addX
    // is the third, so its Y is 2; addNull is the fourth, so its X is 3. Null points still store
    // both values.
    const Case cases[] = {
        {"AddXY", [&] { return s.addXY(2.5, 7, QStringLiteral("a")); }, 2.5, 7, false, QStringLiteral("a")},
        {"AddY takes the index as X", [&] { return s.addY(9); }, 1, 9, false, {}},
        {"AddX takes the index as Y", [&] { return s.addX(4, QStringLiteral("b")); }, 4, 2, false, QStringLiteral("b")},
        {"AddNull", [&] { return s.addNull(5); }, 3, 5, true, {}},
        {"AddNullXY", [&] { return s.addNullXY(8, 1, QStringLiteral("n")); }, 8, 1, true, QStringLiteral("n")},
    };
    int expected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.add(), expected);
        EXPECT_EQ(s.x.value(expected), c.x);
        EXPECT_EQ(s.y.value(expected), c.y);
        EXPECT_EQ(s.isNull(expected), c.null);
        EXPECT_EQ(s.label(expected), c.label);
        ++expected;
    }
    // The point count and both value lists must agree at five, nulls included.
    EXPECT_EQ(s.count(), 5);
    EXPECT_EQ(s.x.count(), 5);
    EXPECT_EQ(s.y.count(), 5);
}

TEST(ChartModel, AutomaticColourIsTheSeriesOrThePalettes)
{
    ChartModel chart;
    Series firstSeries(Kind::Bar), secondSeries(Kind::Bar), ownSeries(Kind::Bar), pieSeries(Kind::Pie);
    Series *first = &firstSeries, *second = &secondSeries, *own = &ownSeries, *pie = &pieSeries;
    // A colour set before joining is kept; only series still at kAutoColor take a palette entry,
    // by their order among the chart's series.
    own->color = 0x123456;
    EXPECT_EQ(first->color, kAutoColor); // chosen when it joins a chart
    for (Series* s : {first, second, own, pie}) chart.addSeries(s);
    EXPECT_EQ(first->color, paletteColor(0));
    EXPECT_EQ(second->color, paletteColor(1));
    EXPECT_EQ(own->color, 0x123456);
    EXPECT_NE(paletteColor(0), paletteColor(1));

    first->addY(1);
    // The third argument of addY is a colour for that point alone; point 0 has none, so it shows
    // the series colour.
    first->addY(2, {}, 0x00FF00);
    EXPECT_EQ(first->pointColor(0), paletteColor(0));
    EXPECT_EQ(first->pointColor(1), 0x00FF00);
    // Pie points without their own colour take palette colours by point index, not the series
    // colour, so point 2 is paletteColor(2).
    for (int i = 0; i < 3; ++i) pie->addY(i + 1);
    pie->addY(4, {}, 0x0000FF);
    EXPECT_EQ(pie->pointColor(0), paletteColor(0));
    EXPECT_EQ(pie->pointColor(2), paletteColor(2));
    EXPECT_EQ(pie->pointColor(3), 0x0000FF);
}

TEST(ChartModel, SeriesListFollowsAddsMovesAndFrees)
{
    ChartModel a, b;
    auto s = std::make_unique<Series>(Kind::Line);
    EXPECT_EQ(a.seriesCount(), 0);
    a.addSeries(s.get());
    EXPECT_EQ(a.seriesCount(), 1);
    EXPECT_EQ(a.series(0), s.get());
    EXPECT_EQ(a.series(1), nullptr);
    EXPECT_EQ(a.series(-1), nullptr);
    // Adding the series to b removes it from a.
    b.addSeries(s.get()); // a series is in one chart at a time
    EXPECT_EQ(a.seriesCount(), 0);
    EXPECT_EQ(b.seriesCount(), 1);
    EXPECT_EQ(s->chart(), &b);
    // Destroying the series takes it out of the chart it is in.
    s.reset();
    EXPECT_EQ(b.seriesCount(), 0);
    Series kept(Kind::Line);
    b.addSeries(&kept);
    // clearSeries detaches the series without destroying it, so kept lives on with no chart.
    b.clearSeries();
    EXPECT_EQ(b.seriesCount(), 0);
    EXPECT_EQ(kept.chart(), nullptr);
}

TEST(ChartModel, NullPointsSplitLinesAndAreLeftOutElsewhere)
{
    ChartModel chart;
    Series line(Kind::Line), bar(Kind::Bar);
    for (Series* s : {&line, &bar}) {
        chart.addSeries(s);
        s->addY(1);
        s->addY(2);
        s->addNull(0);
        s->addY(3);
        s->addNull(0);
    }
    // The plan holds data coordinates (index, value), not pixels. On the line, the null at index 2
    // ends the first run and the trailing null opens no empty run, giving exactly two runs. Bars
    // simply leave nulls out, and index 3 keeps X 3.
    const DrawChart d = chart.plan(QSizeF(400, 300));
    ASSERT_EQ(d.series.size(), 2);
    ASSERT_EQ(d.series[0].runs.size(), 2);
    EXPECT_EQ(d.series[0].runs[0], (QVector<QPointF>{{0, 1}, {1, 2}}));
    EXPECT_EQ(d.series[0].runs[1], (QVector<QPointF>{{3, 3}}));
    EXPECT_EQ(d.series[1].points, (QVector<QPointF>{{0, 1}, {1, 2}, {3, 3}}));
}

TEST(ChartModel, DateTimeListsMakeTheirAxisADateAxis)
{
    ChartModel chart;
    auto owned = std::make_unique<Series>(Kind::Line);
    Series* s = owned.get();
    chart.addSeries(s);
    s->addXY(45000, 1);
    EXPECT_FALSE(chart.isDateTime(BottomAxis));
    // The date flag lives on the X list, so it marks whichever horizontal axis the series is drawn
    // against: bottom by default, top once horizAxis is OnTop.
    s->x.dateTime = true;
    EXPECT_TRUE(chart.isDateTime(BottomAxis));
    EXPECT_FALSE(chart.isDateTime(LeftAxis));
    EXPECT_FALSE(chart.isDateTime(TopAxis)); // the series is not drawn against it
    EXPECT_TRUE(chart.plan(QSizeF(100, 100)).axes[BottomAxis].dateTime);
    s->horizAxis = OnTop;
    EXPECT_TRUE(chart.isDateTime(TopAxis));
    EXPECT_FALSE(chart.isDateTime(BottomAxis));
}

TEST(ChartModel, AdjustMaxMinTakesTheActiveSeriesOnTheAxis)
{
    ChartModel chart;
    Series leftSeries(Kind::Point), rightSeries(Kind::Point);
    Series *left = &leftSeries, *right = &rightSeries;
    right->vertAxis = OnRight;
    chart.addSeries(left);
    chart.addSeries(right);
    left->addXY(1, -4);
    left->addXY(2, 6);
    left->addNullXY(3, 100); // nulls are not values
    right->addXY(-10, 50);
    struct Case {
        AxisPlace axis;
        double min, max;
    };
    // The left axis sees only the left series, -4 to 6, with the null 100 left out. The right axis
    // sees 50 alone. The bottom axis is shared, so it spans -10 from the right series to 2, the
    // left series' last non-null X.
    for (const Case& c : {Case{LeftAxis, -4, 6}, Case{RightAxis, 50, 50}, Case{BottomAxis, -10, 2}}) {
        SCOPED_TRACE(int(c.axis));
        chart.adjustMaxMin(c.axis);
        EXPECT_EQ(chart.axis(c.axis).minimum, c.min);
        EXPECT_EQ(chart.axis(c.axis).maximum, c.max);
    }
    // An inactive series no longer counts, so the bottom minimum becomes the left series' 1.
    right->active = false;
    chart.adjustMaxMin(BottomAxis);
    EXPECT_EQ(chart.axis(BottomAxis).minimum, 1);
    // a fixed range is drawn as set
    chart.axis(LeftAxis).automatic = false;
    chart.axis(LeftAxis).minimum = -100;
    chart.axis(LeftAxis).maximum = 100;
    const DrawChart d = chart.plan(QSizeF(100, 100));
    EXPECT_EQ(d.axes[LeftAxis].minimum, -100);
    EXPECT_EQ(d.axes[LeftAxis].maximum, 100);
}

TEST(ChartModel, LongLinesAreThinnedPerPixelColumnKeepingTheEnvelope)
{
    QVector<QPointF> run;
    const int n = 100000, columns = 200;
    // Every 7th point gets an extra 30 so that columns have spikes that thinning must not lose.
    for (int i = 0; i < n; ++i) run.append(QPointF(i, std::sin(i * 0.01) * 100 + (i % 7 == 0 ? 30 : 0)));
    const QVector<QPointF> thin = decimate(run, columns);
    // Output is bounded at four points per column, and the first and last points are kept exactly.
    EXPECT_LE(thin.size(), 4 * columns);
    EXPECT_EQ(thin.front(), run.front());
    EXPECT_EQ(thin.back(), run.back());
    // every column keeps its lowest and highest value
    const double perColumn = double(columns) / (n - 1);
    QVector<double> lo(columns, 1e9), hi(columns, -1e9), thinLo(columns, 1e9), thinHi(columns, -1e9);
    auto col = [&](double x) { return std::min(columns - 1, int(x * perColumn)); };
    for (const QPointF& p : run) lo[col(p.x())] = std::min(lo[col(p.x())], p.y()), hi[col(p.x())] = std::max(hi[col(p.x())], p.y());
    for (int i = 0; i < thin.size(); ++i) {
        // Thinned points must keep the run's X order.
        if (i > 0) ASSERT_GE(thin[i].x(), thin[i - 1].x());
        thinLo[col(thin[i].x())] = std::min(thinLo[col(thin[i].x())], thin[i].y());
        thinHi[col(thin[i].x())] = std::max(thinHi[col(thin[i].x())], thin[i].y());
    }
    EXPECT_EQ(lo, thinLo);
    EXPECT_EQ(hi, thinHi);

    const QVector<QPointF> shortRun{{0, 1}, {1, 2}, {2, 0}};
    // Here three points fit within the bound for one column, so the run comes back unchanged.
    EXPECT_EQ(decimate(shortRun, 1), shortRun);
    QVector<QPointF> back = run;
    back[500].setX(-1); // X going back: not thinned
    // One X going back is enough for decimate to return every point.
    EXPECT_EQ(decimate(back, columns).size(), back.size());
}

TEST(ChartModel, PlanThinsOnlyLinesLongerThanTwiceThePlotWidth)
{
    ChartModel chart;
    Series line(Kind::FastLine);
    Series* s = &line;
    chart.addSeries(s);
    for (int i = 0; i < 1000; ++i) s->addY(i % 10);
    // With 1000 points, a 500-wide plan keeps the run whole, while a 100-wide plan thins it to at
    // most 400 points, four per column.
    EXPECT_EQ(chart.plan(QSizeF(500, 100)).series[0].runs[0].size(), 1000);
    EXPECT_LE(chart.plan(QSizeF(100, 100)).series[0].runs[0].size(), 400);
}
