#include "script/api/charts/TChart.h"

#include "controls/TAForm.h"
#include "platform/chart/ChartOutput.h"

#include <QPainter>

namespace kestro {

TChart::TChart(QObject* owner) : model_(new chart::ChartModel(this)), owner_(owner)
{
    resize(400, 250);
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(model_, &chart::ChartModel::changed, this, qOverload<>(&QWidget::update));
    if (owner) connect(owner, &QObject::destroyed, this, [self = QPointer<TChart>(this)] { delete self.data(); });
}

QWidget* TChart::Parent() const { return parentForScripts(this); }

void TChart::setParentControl(QWidget* parent)
{
    const QPoint at = pos();
    const QSize size = this->size();
    setParent(parent ? clientAreaOf(parent) : nullptr);
    setGeometry(QRect(at, size));
    if (parent) show();
}

void TChart::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    QString error;
    if (!chart::paintChart(*model_, p, QRectF(rect()), &error)) p.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, error);
}

} // namespace kestro
