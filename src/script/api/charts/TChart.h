#pragma once
// The chart control scripts create with an owner and place with Parent. It
// holds a ChartModel and draws it through the chart view module, opened
// the first time a chart paints.

#include "platform/chart/ChartModel.h"

#include <QPointer>
#include <QWidget>

namespace kestro {

class TChart : public QWidget {
    Q_OBJECT
    Q_PROPERTY(kestro::chart::TChartTitle* Title READ Title)
    Q_PROPERTY(kestro::chart::TChartLegend* Legend READ Legend)
    Q_PROPERTY(bool View3D READ View3D WRITE setView3D)
    Q_PROPERTY(kestro::chart::TChartAxis* LeftAxis READ LeftAxis)
    Q_PROPERTY(kestro::chart::TChartAxis* RightAxis READ RightAxis)
    Q_PROPERTY(kestro::chart::TChartAxis* TopAxis READ TopAxis)
    Q_PROPERTY(kestro::chart::TChartAxis* BottomAxis READ BottomAxis)
    Q_PROPERTY(kestro::chart::TChartSeriesList* SeriesList READ SeriesList)
    Q_PROPERTY(QWidget* Parent READ Parent WRITE setParentControl)
    Q_PROPERTY(int Left READ Left WRITE setLeft)
    Q_PROPERTY(int Top READ Top WRITE setTop)
    Q_PROPERTY(int Width READ Width WRITE setWidth)
    Q_PROPERTY(int Height READ Height WRITE setHeight)
    Q_PROPERTY(bool Visible READ isVisible WRITE setVisible)
public:
    // Freed with `owner` (may be null); shown once it has a parent.
    explicit TChart(QObject* owner = nullptr);

    chart::ChartModel& model() const { return *model_; }
    QObject* owner() const { return owner_.data(); }

    chart::TChartTitle* Title() const { return model_->title(); }
    chart::TChartLegend* Legend() const { return model_->legend(); }
    bool View3D() const { return model_->view3D(); }
    void setView3D(bool on) { model_->setView3D(on); }
    chart::TChartAxis* LeftAxis() const { return model_->axis(chart::LeftAxis); }
    chart::TChartAxis* RightAxis() const { return model_->axis(chart::RightAxis); }
    chart::TChartAxis* TopAxis() const { return model_->axis(chart::TopAxis); }
    chart::TChartAxis* BottomAxis() const { return model_->axis(chart::BottomAxis); }
    chart::TChartSeriesList* SeriesList() const { return model_->seriesList(); }
    QWidget* Parent() const;
    void setParentControl(QWidget* parent);
    int Left() const { return x(); }
    void setLeft(int v) { move(v, y()); }
    int Top() const { return y(); }
    void setTop(int v) { move(x(), v); }
    int Width() const { return width(); }
    void setWidth(int v) { resize(v, height()); }
    int Height() const { return height(); }
    void setHeight(int v) { resize(width(), v); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    chart::ChartModel* model_;
    QPointer<QObject> owner_;
};

} // namespace kestro
