/*
 * Builds the chart control's title, legend, axes and series-list faces over its own model, and
 * repaints the widget when the model's changed callback fires. It paints by handing model() to
 * chart::paintChart and draws the returned error text when that fails.
 */
#include "script/api/charts/TChart.h"

#include "controls/FormComponents.h"
#include "controls/TAForm.h"
#include "platform/chart/ChartOutput.h"

#include <QPainter>

namespace kestro {

TChart::TChart(QObject* owner)
    : title_(new api::TChartTitle(model_, this)),
      legend_(new api::TChartLegend(model_.legendVisible, [this] { model_.notify(); }, this))
{
    for (int p = 0; p < chart::AxisCount; ++p) axes_[p] = new api::TChartAxis(model_, chart::AxisPlace(p), this);
    axesList_ = new api::TChartAxes(axes_, this);
    seriesList_ = new api::TChartSeriesList(model_, this);
    resize(400, 250);
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Every notify on the model is expected to end in this update, which schedules a repaint.
    model_.changed = [this] { update(); };
    setComponentOwner(this, owner);
}

chart::ChartModel& TChart::model()
{
    // Copies each axis's script-held label font into the model right before it is handed out, so
    // font edits made through LabelsFont reach drawing without any Touch.
    for (const api::TChartAxis* a : axes_) model_.axis(a->place()).labelsFont = a->LabelsFont()->font();
    return model_;
}

void TChart::setView3D(bool on)
{
    model_.view3D = on;
    model_.notify();
}

QObject* TChart::owner() const { return componentOwner(this); }

QWidget* TChart::Parent() const { return parentForScripts(this); }

void TChart::setParentControl(QWidget* parent)
{
    const QPoint at = pos();
    const QSize size = this->size();
    // QWidget::setParent hides the widget, so it is shown again only when there is a new parent;
    // position and size are saved and restored around the move.
    setParent(parent ? clientAreaOf(parent) : nullptr);
    setGeometry(QRect(at, size));
    if (parent) show();
}

void TChart::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    QString error;
    if (!chart::paintChart(model(), p, QRectF(rect()), &error)) p.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, error);
}

} // namespace kestro
