#include "platform/report_designer/FrameSides.h"

#include <QLineF>
#include <cmath>

namespace kestro::report::design {

namespace {

// Each strip covers the pixels the aliased line does: a line at x covers
// the pixel column floor(x), from floor(top) to floor(bottom). Where that
// does not hold (wide, translucent, smoothed or turned lines, or a rectangle
// thinner than a pixel), false: the lines are drawn.
bool fillSides(QPainter& p, int sides, const QColor& color, double width, const QRectF& r)
{
    const QTransform& t = p.deviceTransform();
    if (width != 1 || color.alpha() != 255 || t.type() > QTransform::TxTranslate || r.width() < 1 || r.height() < 1
        || p.testRenderHint(QPainter::Antialiasing) || p.compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    const QRectF d = r.translated(t.dx(), t.dy());
    const int left = int(std::floor(d.left())), right = int(std::floor(d.right()));
    const int top = int(std::floor(d.top())), bottom = int(std::floor(d.bottom()));
    // whole device pixels, handed back in the painter's coordinates
    const auto strip = [&](int x, int y, int w, int h) { p.fillRect(QRectF(x - t.dx(), y - t.dy(), w, h), color); };
    if (sides & 1) strip(left, top, 1, bottom - top + 1);
    if (sides & 2) strip(right, top, 1, bottom - top + 1);
    if (sides & 4) strip(left, top, right - left + 1, 1);
    if (sides & 8) strip(left, bottom, right - left + 1, 1);
    return true;
}

} // namespace

void drawFrameSides(QPainter& p, int sides, const QColor& color, double width, const QRectF& r)
{
    if (!(sides & 15) || fillSides(p, sides, color, width, r)) return;
    p.setPen(QPen(color, width));
    // the sides in one call: the pen is set up once for all of them
    QLineF lines[4];
    int count = 0;
    if (sides & 1) lines[count++] = QLineF(r.topLeft(), r.bottomLeft());
    if (sides & 2) lines[count++] = QLineF(r.topRight(), r.bottomRight());
    if (sides & 4) lines[count++] = QLineF(r.topLeft(), r.topRight());
    if (sides & 8) lines[count++] = QLineF(r.bottomLeft(), r.bottomRight());
    p.drawLines(lines, count);
}

} // namespace kestro::report::design
