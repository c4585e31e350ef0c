#pragma once
// The drawing surface of a panel or grid as scripts hold it: one canvas per
// control, made on the first read of Canvas and freed with the control. It
// draws on a layer of the control's size that the control shows over its
// own painting; the layer keeps what was drawn over a resize as far as it fits.
// A combo box's canvas draws the items of its open list, in its draw-item event.

#include "platform/graphics/Canvas.h"

class QWidget;

namespace kestro {

using graphics::TCanvas;

// The control's canvas, made when it has none yet.
TCanvas* canvasOf(QWidget* control);

namespace api {
struct ApiCall;
// Reads Canvas of a panel or grid.
void canvas(ApiCall& c);
} // namespace api

} // namespace kestro
