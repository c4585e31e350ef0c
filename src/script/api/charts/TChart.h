#pragma once
// The chart control scripts create with an owner and place with Parent. It
// holds a chart::ChartModel with the faces scripts reach it through, and
// draws it through the chart view module, opened the first time a chart
// paints.

#include "controls/ControlProperties.h"
#include "script/api/charts/ChartObjects.h"

#include <QWidget>

namespace kestro {

class TChart : public QWidget {
    Q_OBJECT
    Q_PROPERTY(kestro::api::TChartTitle* Title READ Title)
    Q_PROPERTY(kestro::api::TChartLegend* Legend READ Legend)
    Q_PROPERTY(bool View3D READ View3D WRITE setView3D)
    Q_PROPERTY(kestro::api::TChartAxis* LeftAxis READ LeftAxis)
    Q_PROPERTY(kestro::api::TChartAxis* RightAxis READ RightAxis)
    Q_PROPERTY(kestro::api::TChartAxis* TopAxis READ TopAxis)
    Q_PROPERTY(kestro::api::TChartAxis* BottomAxis READ BottomAxis)
    Q_PROPERTY(kestro::api::TChartSeriesList* SeriesList READ SeriesList)
    Q_PROPERTY(QWidget* Parent READ Parent WRITE setParentControl)
    KESTRO_WIDGET_GEOMETRY
    Q_PROPERTY(bool Visible READ isVisible WRITE setVisible)
public:
    // Freed with `owner` (may be null); shown once it has a parent.
    explicit TChart(QObject* owner = nullptr);

    // The model as drawn: the axes' label fonts are script objects of their
    // own, taken in here.
    chart::ChartModel& model();
    QObject* owner() const;

    api::TChartTitle* Title() const { return title_; }
    api::TChartLegend* Legend() const { return legend_; }
    bool View3D() const { return model_.view3D; }
    void setView3D(bool on);
    api::TChartAxis* LeftAxis() const { return axes_[chart::LeftAxis]; }
    api::TChartAxis* RightAxis() const { return axes_[chart::RightAxis]; }
    api::TChartAxis* TopAxis() const { return axes_[chart::TopAxis]; }
    api::TChartAxis* BottomAxis() const { return axes_[chart::BottomAxis]; }
    api::TChartAxes* Axes() const { return axesList_; }
    api::TChartSeriesList* SeriesList() const { return seriesList_; }
    QWidget* Parent() const;
    void setParentControl(QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    chart::ChartModel model_;
    api::TChartTitle* title_;
    api::TChartLegend* legend_;
    api::TChartAxis* axes_[chart::AxisCount];
    api::TChartAxes* axesList_;
    api::TChartSeriesList* seriesList_;
};

} // namespace kestro
