// The chart model without a window: what each Add member answers and
// stores, colours, null points, dates, axis ranges and the thinning of
// long lines.

#include "platform/chart/ChartModel.h"
#include "platform/chart/Decimate.h"

#include <gtest/gtest.h>

#include <QPointer>

#include <cmath>

using namespace kestro::chart;

TEST(ChartModel, AddMembersAnswerIndexesAndStoreTheirPoints)
{
    TLineSeries s;
    struct Case {
        const char* what;
        std::function<int()> add;
        double x, y;
        bool null;
        QString label;
    };
    const Case cases[] = {
        {"AddXY", [&] { return s.AddXY(2.5, 7, QStringLiteral("a")); }, 2.5, 7, false, QStringLiteral("a")},
        {"AddY takes the index as X", [&] { return s.AddY(9); }, 1, 9, false, {}},
        {"AddX takes the index as Y", [&] { return s.AddX(4, QStringLiteral("b")); }, 4, 2, false, QStringLiteral("b")},
        {"AddNull", [&] { return s.AddNull(5); }, 3, 5, true, {}},
        {"AddNullXY", [&] { return s.AddNullXY(8, 1, QStringLiteral("n")); }, 8, 1, true, QStringLiteral("n")},
    };
    int expected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.add(), expected);
        EXPECT_EQ(s.XValues()->value(expected), c.x);
        EXPECT_EQ(s.YValues()->value(expected), c.y);
        EXPECT_EQ(s.isNull(expected), c.null);
        EXPECT_EQ(s.label(expected), c.label);
        ++expected;
    }
    EXPECT_EQ(s.count(), 5);
    EXPECT_EQ(s.XValues()->Count(), 5);
    EXPECT_EQ(s.YValues()->Count(), 5);
}

TEST(ChartModel, AutomaticColourIsTheSeriesOrThePalettes)
{
    ChartModel chart;
    auto* first = new TBarSeries(&chart);
    auto* second = new TBarSeries(&chart);
    auto* own = new TBarSeries(&chart);
    own->setSeriesColor(0x123456);
    auto* pie = new TPieSeries(&chart);
    EXPECT_EQ(first->SeriesColor(), kAutoColor); // chosen when it joins a chart
    for (TChartSeries* s : std::initializer_list<TChartSeries*>{first, second, own, pie}) chart.addSeries(s);
    EXPECT_EQ(first->SeriesColor(), paletteColor(0));
    EXPECT_EQ(second->SeriesColor(), paletteColor(1));
    EXPECT_EQ(own->SeriesColor(), 0x123456);
    EXPECT_NE(paletteColor(0), paletteColor(1));

    first->AddY(1);
    first->AddY(2, {}, 0x00FF00);
    EXPECT_EQ(first->pointColor(0), paletteColor(0));
    EXPECT_EQ(first->pointColor(1), 0x00FF00);
    for (int i = 0; i < 3; ++i) pie->AddY(i + 1);
    pie->AddY(4, {}, 0x0000FF);
    EXPECT_EQ(pie->pointColor(0), paletteColor(0));
    EXPECT_EQ(pie->pointColor(2), paletteColor(2));
    EXPECT_EQ(pie->pointColor(3), 0x0000FF);
}

TEST(ChartModel, SeriesListFollowsAddsMovesAndFrees)
{
    ChartModel a, b;
    QPointer<TLineSeries> s = new TLineSeries;
    EXPECT_EQ(a.seriesCount(), 0);
    a.addSeries(s);
    EXPECT_EQ(a.seriesCount(), 1);
    EXPECT_EQ(a.series(0), s);
    EXPECT_EQ(a.series(1), nullptr);
    EXPECT_EQ(a.series(-1), nullptr);
    s->setParentChart(&b); // a series is in one chart at a time
    EXPECT_EQ(a.seriesCount(), 0);
    EXPECT_EQ(b.seriesCount(), 1);
    delete s.data();
    EXPECT_EQ(b.seriesCount(), 0);
    auto* kept = new TLineSeries(&b);
    b.addSeries(kept);
    b.seriesList()->Clear();
    EXPECT_EQ(b.seriesCount(), 0);
    EXPECT_EQ(kept->ParentChart(), nullptr);
}

TEST(ChartModel, NullPointsSplitLinesAndAreLeftOutElsewhere)
{
    ChartModel chart;
    auto* line = new TLineSeries(&chart);
    auto* bar = new TBarSeries(&chart);
    for (TChartSeries* s : std::initializer_list<TChartSeries*>{line, bar}) {
        chart.addSeries(s);
        s->AddY(1);
        s->AddY(2);
        s->AddNull(0);
        s->AddY(3);
        s->AddNull(0);
    }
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
    auto* s = new TLineSeries(&chart);
    chart.addSeries(s);
    s->AddXY(45000, 1);
    EXPECT_FALSE(chart.axis(BottomAxis)->IsDateTime());
    s->XValues()->setDateTime(true);
    EXPECT_TRUE(chart.axis(BottomAxis)->IsDateTime());
    EXPECT_FALSE(chart.axis(LeftAxis)->IsDateTime());
    EXPECT_FALSE(chart.axis(TopAxis)->IsDateTime()); // the series is not drawn against it
    EXPECT_TRUE(chart.plan(QSizeF(100, 100)).axes[BottomAxis].dateTime);
    s->setHorizAxis(TChartSeries::aTopAxis);
    EXPECT_TRUE(chart.axis(TopAxis)->IsDateTime());
    EXPECT_FALSE(chart.axis(BottomAxis)->IsDateTime());
}

TEST(ChartModel, AdjustMaxMinTakesTheActiveSeriesOnTheAxis)
{
    ChartModel chart;
    auto* left = new TPointSeries(&chart);
    auto* right = new TPointSeries(&chart);
    right->setVertAxis(TChartSeries::aRightAxis);
    chart.addSeries(left);
    chart.addSeries(right);
    left->AddXY(1, -4);
    left->AddXY(2, 6);
    left->AddNullXY(3, 100); // nulls are not values
    right->AddXY(-10, 50);
    struct Case {
        AxisPlace axis;
        double min, max;
    };
    for (const Case& c : {Case{LeftAxis, -4, 6}, Case{RightAxis, 50, 50}, Case{BottomAxis, -10, 2}}) {
        SCOPED_TRACE(int(c.axis));
        chart.axis(c.axis)->AdjustMaxMin();
        EXPECT_EQ(chart.axis(c.axis)->Minimum(), c.min);
        EXPECT_EQ(chart.axis(c.axis)->Maximum(), c.max);
    }
    right->setActive(false);
    chart.axis(BottomAxis)->AdjustMaxMin();
    EXPECT_EQ(chart.axis(BottomAxis)->Minimum(), 1);
    // a fixed range is drawn as set
    chart.axis(LeftAxis)->setMinimum(-100);
    chart.axis(LeftAxis)->setMaximum(100);
    EXPECT_FALSE(chart.axis(LeftAxis)->Automatic());
    const DrawChart d = chart.plan(QSizeF(100, 100));
    EXPECT_EQ(d.axes[LeftAxis].minimum, -100);
    EXPECT_EQ(d.axes[LeftAxis].maximum, 100);
}

TEST(ChartModel, LongLinesAreThinnedPerPixelColumnKeepingTheEnvelope)
{
    QVector<QPointF> run;
    const int n = 100000, columns = 200;
    for (int i = 0; i < n; ++i) run.append(QPointF(i, std::sin(i * 0.01) * 100 + (i % 7 == 0 ? 30 : 0)));
    const QVector<QPointF> thin = decimate(run, columns);
    EXPECT_LE(thin.size(), 4 * columns);
    EXPECT_EQ(thin.front(), run.front());
    EXPECT_EQ(thin.back(), run.back());
    // every column keeps its lowest and highest value
    const double perColumn = double(columns) / (n - 1);
    QVector<double> lo(columns, 1e9), hi(columns, -1e9), thinLo(columns, 1e9), thinHi(columns, -1e9);
    auto col = [&](double x) { return std::min(columns - 1, int(x * perColumn)); };
    for (const QPointF& p : run) lo[col(p.x())] = std::min(lo[col(p.x())], p.y()), hi[col(p.x())] = std::max(hi[col(p.x())], p.y());
    for (int i = 0; i < thin.size(); ++i) {
        if (i > 0) ASSERT_GE(thin[i].x(), thin[i - 1].x());
        thinLo[col(thin[i].x())] = std::min(thinLo[col(thin[i].x())], thin[i].y());
        thinHi[col(thin[i].x())] = std::max(thinHi[col(thin[i].x())], thin[i].y());
    }
    EXPECT_EQ(lo, thinLo);
    EXPECT_EQ(hi, thinHi);

    const QVector<QPointF> shortRun{{0, 1}, {1, 2}, {2, 0}};
    EXPECT_EQ(decimate(shortRun, 1), shortRun);
    QVector<QPointF> back = run;
    back[500].setX(-1); // X going back: not thinned
    EXPECT_EQ(decimate(back, columns).size(), back.size());
}

TEST(ChartModel, PlanThinsOnlyLinesLongerThanTwiceThePlotWidth)
{
    ChartModel chart;
    auto* s = new TFastLineSeries(&chart);
    chart.addSeries(s);
    for (int i = 0; i < 1000; ++i) s->AddY(i % 10);
    EXPECT_EQ(chart.plan(QSizeF(500, 100)).series[0].runs[0].size(), 1000);
    EXPECT_LE(chart.plan(QSizeF(100, 100)).series[0].runs[0].size(), 400);
}
