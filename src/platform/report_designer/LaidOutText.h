#pragma once
// Text in a rectangle as QPainter::drawText(rect, flags, text) draws it, with
// the laid-out glyphs kept for the process: the canvas paints the same memo
// texts on every repaint and every time a report is opened again, and laying
// them out is most of what painting a page costs.

#include <QPainter>

namespace kestro::report::design {

// Draws `text` in `r` with the painter's font and pen, as drawText does,
// kept within `within` as well when that is given (a box around `r`: the
// painter is clipped once, to whichever of the two cuts the text).
// Texts the kept layout does not reproduce (mnemonics, tabs, right-to-left,
// decorated fonts) are handed to drawText itself.
void drawLaidOutText(QPainter& p, const QRectF& r, int flags, const QString& text, const QRectF& within = {});

} // namespace kestro::report::design
