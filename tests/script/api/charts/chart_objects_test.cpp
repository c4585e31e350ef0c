// The chart objects scripts hold, over the chart model: a series on its own
// until it gets a ParentChart, moved between charts, leaving its chart when
// freed; a fixed axis range; changes drawn again.

#include "script/api/charts/TChart.h"

#include <gtest/gtest.h>

#include <QPointer>

using namespace kestro;
using namespace kestro::api;

TEST(ChartObjects, ASeriesLivesOnItsOwnUntilItGetsAParentChart)
{
    TChart a, b;
    QPointer<TLineSeries> s = new TLineSeries;
    EXPECT_EQ(s->ParentChart(), nullptr);
    s->model().addY(3); // points of a series on its own are kept
    s->setParentChart(&a);
    EXPECT_EQ(s->ParentChart(), &a);
    EXPECT_EQ(a.model().seriesCount(), 1);
    EXPECT_EQ(TChartSeries::faceOf(a.model().series(0)), s);
    EXPECT_EQ(a.model().series(0)->count(), 1);
    s->setParentChart(&b); // a series is in one chart at a time
    EXPECT_EQ(a.model().seriesCount(), 0);
    EXPECT_EQ(b.model().seriesCount(), 1);
    EXPECT_EQ(s->ParentChart(), &b);
    delete s.data();
    EXPECT_EQ(b.model().seriesCount(), 0);

    auto* kept = new TLineSeries(&b);
    kept->setParentChart(&b);
    b.SeriesList()->Clear();
    EXPECT_EQ(b.model().seriesCount(), 0);
    EXPECT_EQ(kept->ParentChart(), nullptr);
    kept->setParentChart(new QObject(&b)); // no chart: stays on its own
    EXPECT_EQ(kept->ParentChart(), nullptr);
}

TEST(ChartObjects, AChartFreedFirstLetsGoOfItsSeries)
{
    TLineSeries s;
    {
        TChart chart;
        s.setParentChart(&chart);
        EXPECT_EQ(s.ParentChart(), &chart);
    }
    EXPECT_EQ(s.ParentChart(), nullptr);
    EXPECT_EQ(s.model().chart(), nullptr);
}

TEST(ChartObjects, SettingAnAxisBoundFixesTheRange)
{
    TChart chart;
    TChartAxis* left = chart.LeftAxis();
    EXPECT_TRUE(left->Automatic());
    left->setMinimum(-100);
    left->setMaximum(100);
    EXPECT_FALSE(left->Automatic());
    const chart::DrawChart d = chart.model().plan(QSizeF(100, 100));
    EXPECT_EQ(d.axes[chart::LeftAxis].minimum, -100);
    EXPECT_EQ(d.axes[chart::LeftAxis].maximum, 100);
}

TEST(ChartObjects, PartsWrittenReachTheDrawnChart)
{
    TChart chart;
    auto* s = new TBarSeries(&chart);
    s->setParentChart(&chart);
    s->model().addY(1);
    int changes = 0;
    chart.model().changed = [&] { ++changes; };
    s->Marks()->setVisible(true);
    s->Pointer()->Frame()->setColor(0x0000FF);
    s->YValues()->setDateTime(true);
    chart.LeftAxis()->Grid()->setVisible(false);
    chart.BottomAxis()->LabelsFont()->setSize(20);
    chart.Title()->setText(QStringLiteral("Sales"));
    EXPECT_EQ(changes, 5);
    const chart::DrawChart d = chart.model().plan(QSizeF(200, 100));
    ASSERT_EQ(d.series.size(), 1);
    EXPECT_TRUE(d.series[0].marks);
    EXPECT_EQ(d.series[0].pointerFrame, QColor(255, 0, 0));
    EXPECT_TRUE(d.axes[chart::LeftAxis].dateTime);
    EXPECT_FALSE(d.axes[chart::LeftAxis].grid);
    EXPECT_EQ(d.axes[chart::BottomAxis].labelsFont.pixelSize(), chart.BottomAxis()->LabelsFont()->font().pixelSize());
    EXPECT_NE(d.axes[chart::BottomAxis].labelsFont.pixelSize(), d.axes[chart::LeftAxis].labelsFont.pixelSize());
    EXPECT_EQ(d.title, QStringLiteral("Sales"));
}
