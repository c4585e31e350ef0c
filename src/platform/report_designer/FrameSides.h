#pragma once
// The sides of an object's frame: bit 1 left, 2 right, 4 top, 8 bottom.

#include <QPainter>

namespace kestro::report::design {

// Draws the chosen sides of `r` as lines of `color` and `width`. An opaque
// one-pixel frame on the pixel grid is filled as strips instead, which draws
// the same pixels at a fraction of the cost; the painter's pen is then left
// as it was.
void drawFrameSides(QPainter& p, int sides, const QColor& color, double width, const QRectF& r);

} // namespace kestro::report::design
