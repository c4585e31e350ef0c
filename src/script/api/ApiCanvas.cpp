/*
 * Gives each control at most one TCanvas, found among its direct children or made on first use,
 * and hands its handle to a script reading Canvas; as a QObject child the canvas is freed with its
 * control.
 */
#include "script/api/ApiCanvas.h"

#include "platform/core/HandleTable.h"
#include "script/api/Members.h"

#include <QWidget>

namespace kestro {

TCanvas::TCanvas(QWidget* control) : QObject(control) {}

QWidget* TCanvas::control() const { return static_cast<QWidget*>(parent()); }

TCanvas* canvasOf(QWidget* control)
{
    if (!control) return nullptr;
    if (auto* c = control->findChild<TCanvas*>(QString(), Qt::FindDirectChildrenOnly)) return c;
    return new TCanvas(control);
}

namespace api {
void canvas(ApiCall& c)
{
    auto* w = qobject_cast<QWidget*>(c.object);
    if (w) c.result = Variant(int(HandleTable::instance().add(canvasOf(w))));
}
} // namespace api

} // namespace kestro
