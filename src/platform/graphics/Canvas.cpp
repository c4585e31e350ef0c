/*
 * Maps colour-coded pen, brush and font settings onto Qt painting and implements the canvas's
 * drawing calls over a CanvasTarget. Each drawing call goes through paint(), which asks the target
 * for a painter, sets the canvas's pen and brush, runs one drawing step, restores the painter and
 * calls end() so the target can show the result. Pen, brush and font are created on first use as
 * children of the canvas. The arc family turns two radial points into angles on the stroke box.
 * Pixel reads and writes use the target's image directly when it has one.
 */
#include "platform/graphics/Canvas.h"

#include "platform/graphics/Color.h"
#include "platform/graphics/Graphic.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace kestro::graphics {

namespace {

// Rounds to the nearest integer through double arithmetic, so mulDiv(9, 96, 72) gives 12.
int mulDiv(int a, int b, int c) { return int(std::lround(double(a) * b / c)); }

// The ellipse of a bounding box as the pen strokes it: the right and bottom
// edge stay outside, as for Rectangle.
QRectF strokeBox(const QRect& box) { return QRectF(box.left(), box.top(), box.width() - 1, box.height() - 1); }

// The ellipse's own angle (degrees, counter-clockwise) of the point where the
// ray from its centre towards `p` crosses it.
qreal radialAngle(const QRectF& e, QPoint p)
{
    const QPointF c = e.center();
    // Radii have a floor of 0.5, so a box one pixel wide or high (zero width after strokeBox) does
    // not divide by zero.
    const qreal rx = std::max<qreal>(e.width() / 2, 0.5), ry = std::max<qreal>(e.height() / 2, 0.5);
    // Dividing by the radii maps `p` onto a unit circle. The y difference is negated because
    // screen y grows downward while angles run counter-clockwise, so a point straight above the
    // centre gives 90.
    return std::atan2(-(p.y() - c.y()) / ry, (p.x() - c.x()) / rx) * 180 / M_PI;
}

// The sweep from `a` to `b` counter-clockwise; equal angles make a whole turn.
qreal sweepFrom(qreal a, qreal b)
{
    // fmod keeps the sign of b - a. For a = 350 and b = 10 it gives -340, which becomes a sweep of
    // 20. For a = 10 and b = 350 it gives 340.
    qreal s = std::fmod(b - a, 360.0);
    // Zero, or a float residue below 1e-9, counts as equal angles and becomes a full 360.
    if (s <= 1e-9) s += 360;
    return s;
}

QPointF pointAt(const QRectF& e, qreal degrees)
{
    const qreal t = degrees * M_PI / 180;
    // The same angle convention radialAngle uses: y is subtracted so that positive degrees run
    // counter-clockwise on screen.
    return {e.center().x() + e.width() / 2 * std::cos(t), e.center().y() - e.height() / 2 * std::sin(t)};
}

} // namespace

// ---------------------------------------------------------------- pen, brush, font

QPen TPen::pen() const
{
    // Indexed by the TPen style order. psInsideFrame, and any out-of-range style, draws solid.
    static const Qt::PenStyle styles[] = {Qt::SolidLine, Qt::DashLine, Qt::DotLine, Qt::DashDotLine,
                                          Qt::DashDotDotLine, Qt::NoPen, Qt::SolidLine};
    // Flat caps keep line ends exactly at their end points.
    QPen p(toQColor(color_), width_, style_ >= 0 && style_ < 7 ? styles[style_] : Qt::SolidLine, Qt::FlatCap,
           Qt::MiterJoin);
    return p;
}

TBitmap* TBrush::bitmap() const { return bitmap_; }

// A bitmap pattern makes the brush non-clear even when its style is bsClear.
bool TBrush::isClear() const { return style_ == bsClear && !bitmap_; }

void TBrush::setBitmap(const TBitmap* b)
{
    // Passing the brush's own bitmap returns here, so it is not deleted before being copied.
    if (b && b == bitmap_) return;
    // bitmap_ is a QPointer, so after the delete it reads as null. A null `b` then leaves the
    // brush without a pattern.
    if (bitmap_) delete bitmap_.data();
    if (!b) return;
    // The copy is parented to the brush, so it goes away with it.
    bitmap_ = new TBitmap(this);
    bitmap_->assign(*b);
}

QBrush TBrush::brush() const
{
    // A non-empty bitmap overrides both colour and style. An empty one falls back to the style
    // table below.
    if (bitmap_ && !bitmap_->isEmpty()) return QBrush(bitmap_->toImage());
    static const Qt::BrushStyle styles[] = {Qt::SolidPattern, Qt::NoBrush, Qt::HorPattern, Qt::VerPattern,
                                            Qt::BDiagPattern, Qt::FDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
    // Out-of-range styles fill solid.
    return QBrush(toQColor(color_), style_ >= 0 && style_ < 8 ? styles[style_] : Qt::SolidPattern);
}

void TBrush::assign(const TBrush& o)
{
    color_ = o.color_;
    style_ = o.style_;
    // Goes through setBitmap, so this brush gets its own copy, or loses its pattern when `o` has
    // none.
    setBitmap(o.bitmap_);
}

// Points to pixels at ppi_: 9 points at 96 pixels per inch gives -12.
int TFont::Height() const { return -mulDiv(size_, ppi_, 72); }

// The sign of `h` is dropped, so 12 and -12 both give 9 points at 96 pixels per inch. ppi_ is
// never zero because setPixelsPerInch rejects values of 0 or less.
void TFont::setHeight(int h) { size_ = mulDiv(std::abs(h), 72, ppi_); }

QFont TFont::font() const
{
    QFont f(name_);
    // The absolute size is used, and the result is at least one pixel.
    f.setPixelSize(std::max(1, mulDiv(std::abs(size_), ppi_, 72)));
    f.setBold(style_ & fsBold);
    f.setItalic(style_ & fsItalic);
    f.setUnderline(style_ & fsUnderline);
    f.setStrikeOut(style_ & fsStrikeOut);
    return f;
}

void TFont::assign(const TFont& o)
{
    name_ = o.name_;
    size_ = o.size_;
    color_ = o.color_;
    style_ = o.style_;
    charset_ = o.charset_;
    // ppi_ is not copied, so the font keeps the resolution of its own canvas.
    orientation_ = o.orientation_;
}

// ---------------------------------------------------------------- targets

ImageTarget::~ImageTarget() { delete painter_; }

QPainter* ImageTarget::begin()
{
    QImage* img = image_();
    // A null painter makes paint() draw nothing.
    if (!img || img->isNull()) return nullptr;
    painter_ = new QPainter(img);
    return painter_;
}

void ImageTarget::end()
{
    // Deleting the painter finishes its drawing on the image before the changed callback runs.
    delete painter_;
    painter_ = nullptr;
    changed();
}

QSize ImageTarget::size() const
{
    const QImage* img = image_();
    return img ? img->size() : QSize();
}

// ---------------------------------------------------------------- canvas

TCanvas::TCanvas(CanvasTarget* target, QObject* parent) : QObject(parent), target_(target) {}

TPen* TCanvas::pen()
{
    if (!pen_) pen_ = new TPen(this);
    return pen_;
}

TBrush* TCanvas::brush()
{
    if (!brush_) brush_ = new TBrush(this);
    return brush_;
}

TFont* TCanvas::font()
{
    if (!font_) {
        font_ = new TFont(this);
        // The target's resolution is read only here, when the font is created; a later setTarget
        // leaves it unchanged.
        if (target_) font_->setPixelsPerInch(target_->dpi());
    }
    return font_;
}

template <class F> void TCanvas::paint(F&& f, bool usePen, bool useBrush)
{
    if (!target_) return;
    QPainter* p = target_->begin();
    if (!p) return;
    // save/restore keeps transforms, clips, fonts and opacity set by `f` from carrying into the
    // next operation.
    p->save();
    // Antialiasing is off, so edges land on whole pixels as the classic rules expect.
    p->setRenderHint(QPainter::Antialiasing, false);
    p->setPen(usePen ? pen()->pen() : QPen(Qt::NoPen));
    // pen() and brush() create those objects if they do not exist yet.
    p->setBrush(useBrush && !brush()->isClear() ? brush()->brush() : QBrush(Qt::NoBrush));
    f(*p);
    p->restore();
    target_->end();
}

int TCanvas::pixel(int x, int y) const
{
    QImage* img = target_ ? target_->image() : nullptr;
    // Gives -1 outside the image or when the target has no pixels. Transparent pixels read as
    // clNone.
    if (!img || !img->valid(x, y)) return -1;
    return fromQColor(img->pixelColor(x, y));
}

void TCanvas::setPixel(int x, int y, int color)
{
    if (QImage* img = target_ ? target_->image() : nullptr) {
        // Coordinates outside the image are ignored.
        if (!img->valid(x, y)) return;
        img->setPixelColor(x, y, toQColor(color));
        target_->changed();
        return;
    }
    // Without an image, one point is drawn in `color` instead of the canvas's pen.
    paint([&](QPainter& p) {
        p.setPen(toQColor(color));
        p.drawPoint(x, y);
    });
}

void TCanvas::lineTo(int x, int y)
{
    // The start point is captured first because penPos_ moves once the line is drawn. It moves
    // even when no target draws anything.
    const QPoint from = penPos_;
    paint([&](QPainter& p) { p.drawLine(from, QPoint(x, y)); }, true, false);
    penPos_ = {x, y};
}

void TCanvas::rectangle(const QRect& r)
{
    paint([&](QPainter& p) {
        // With a clear pen the fill covers r directly. Otherwise strokeBox shrinks the outline by
        // one pixel. Either way the same pixels are covered.
        if (pen()->Style() == TPen::psClear) p.fillRect(r, p.brush());
        else p.drawRect(strokeBox(r));
    });
}

void TCanvas::ellipse(const QRect& r) { paint([&](QPainter& p) { p.drawEllipse(strokeBox(r)); }); }

void TCanvas::roundRect(const QRect& r, int w, int h)
{
    // `w` and `h` are the corner ellipse's full size, halved here to radii.
    paint([&](QPainter& p) { p.drawRoundedRect(strokeBox(r), w / 2.0, h / 2.0); });
}

void TCanvas::fillRect(const QRect& r)
{
    // Ignores the pen and fills exactly `r`; a clear brush leaves it untouched.
    paint([&](QPainter& p) { p.fillRect(r, brush()->isClear() ? QBrush(Qt::NoBrush) : brush()->brush()); }, false, false);
}

void TCanvas::frameRect(const QRect& r)
{
    paint([&](QPainter& p) {
        // Uses only the brush colour, not its pattern, for one-pixel lines just inside r.
        const QBrush b(toQColor(brush()->Color()));
        p.fillRect(QRect(r.left(), r.top(), r.width(), 1), b);
        p.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), b);
        p.fillRect(QRect(r.left(), r.top(), 1, r.height()), b);
        p.fillRect(QRect(r.right(), r.top(), 1, r.height()), b);
    }, false, false);
}

// Returns the arc's end point. With moveFirst false, arcTo first draws a straight line from the
// path's current point to the arc's start.
QPointF TCanvas::arcPath(QPainterPath& path, const QRect& box, QPoint start, QPoint end, bool moveFirst) const
{
    const QRectF e = strokeBox(box);
    const qreal a = radialAngle(e, start), sweep = sweepFrom(a, radialAngle(e, end));
    if (moveFirst) path.arcMoveTo(e, a);
    path.arcTo(e, a, sweep);
    return pointAt(e, a + sweep);
}

void TCanvas::arc(const QRect& box, QPoint start, QPoint end)
{
    paint([&](QPainter& p) {
        QPainterPath path;
        arcPath(path, box, start, end, true);
        p.drawPath(path);
    }, true, false);
}

void TCanvas::arcTo(const QRect& box, QPoint start, QPoint end)
{
    QPointF last;
    paint([&](QPainter& p) {
        QPainterPath path(penPos_);
        // The path starts at the pen position, so a line joins it to the arc's start.
        last = arcPath(path, box, start, end, false);
        p.drawPath(path);
    }, true, false);
    // The pen position is updated only when there is a target.
    if (target_) penPos_ = last.toPoint();
}

void TCanvas::pie(const QRect& box, QPoint start, QPoint end)
{
    paint([&](QPainter& p) {
        // Starting at the centre gives the two radii; closeSubpath draws the second one.
        QPainterPath path(strokeBox(box).center());
        arcPath(path, box, start, end, false);
        path.closeSubpath();
        p.drawPath(path);
    });
}

void TCanvas::chord(const QRect& box, QPoint start, QPoint end)
{
    paint([&](QPainter& p) {
        QPainterPath path;
        arcPath(path, box, start, end, true);
        // Closing joins the arc's ends with a straight chord.
        path.closeSubpath();
        p.drawPath(path);
    });
}

void TCanvas::angleArc(int x, int y, quint32 radius, float startAngle, float sweepAngle)
{
    // A circle of `radius` around (x, y). Angles are in degrees, and a negative sweep runs
    // clockwise.
    const QRectF e(x - qreal(radius), y - qreal(radius), 2.0 * radius, 2.0 * radius);
    paint([&](QPainter& p) {
        QPainterPath path(penPos_);
        path.arcTo(e, startAngle, sweepAngle);
        p.drawPath(path);
    }, true, false);
    // The pen position moves to the arc's end.
    if (target_) penPos_ = pointAt(e, qreal(startAngle) + sweepAngle).toPoint();
}

// The const_cast lets const measuring calls create the font on first use.
QFont TCanvas::scaledFont() const { return const_cast<TCanvas*>(this)->font()->font(); }

int TCanvas::textWidth(const QString& text) const
{
    // Rounds up, so the width is never less than the text's advance.
    return int(std::ceil(QFontMetricsF(scaledFont()).horizontalAdvance(text)));
}

int TCanvas::textHeight(const QString& text) const
{
    Q_UNUSED(text);
    // The font's line height, the same for any text.
    return int(std::ceil(QFontMetricsF(scaledFont()).height()));
}

void TCanvas::textOut(int x, int y, const QString& text)
{
    const QFont f = scaledFont();
    const QFontMetricsF fm(f);
    const int w = textWidth(text);
    paint([&](QPainter& p) {
        p.translate(x, y);
        // Orientation is in tenths of a degree counter-clockwise. Qt rotates clockwise on screen,
        // so the angle is negated.
        if (const int o = font()->orientation()) p.rotate(-o / 10.0);
        if (!brush()->isClear()) p.fillRect(QRectF(0, 0, w, fm.height()), brush()->brush());
        p.setFont(f);
        p.setPen(toQColor(font()->Color()));
        // The baseline is placed at the ascent, so (x, y) is the top-left corner of the text.
        p.drawText(QPointF(0, fm.ascent()), text);
    }, false, false);
    // The pen position moves by the unrotated width even when the text is rotated.
    penPos_ = {x + w, y};
}

void TCanvas::textRect(const QRect& r, int x, int y, const QString& text)
{
    const QFont f = scaledFont();
    paint([&](QPainter& p) {
        p.setClipRect(r);
        // The background fills all of r. The clip also cuts off text that runs past r.
        if (!brush()->isClear()) p.fillRect(r, brush()->brush());
        p.setFont(f);
        p.setPen(toQColor(font()->Color()));
        p.drawText(QPointF(x, y + QFontMetricsF(f).ascent()), text);
    }, false, false);
}

void TCanvas::draw(int x, int y, const TGraphic& g, int opacity)
{
    if (g.isEmpty()) return;
    paint([&](QPainter& p) {
        // Opacity 0–255 is clamped, then mapped to the painter's 0–1 range.
        p.setOpacity(std::clamp(opacity, 0, 255) / 255.0);
        // Draws at the graphic's natural size; stretchDraw scales to a rectangle instead.
        g.draw(p, QRectF(QPointF(x, y), g.size()));
    }, false, false);
}

void TCanvas::stretchDraw(const QRect& r, const TGraphic& g)
{
    if (g.isEmpty()) return;
    paint([&](QPainter& p) { g.draw(p, r); }, false, false);
}

void TCanvas::copyRect(const QRect& dest, TCanvas& source, const QRect& src)
{
    QImage* from = source.target_ ? source.target_->image() : nullptr;
    // A source without pixels copies nothing.
    if (!from || from->isNull()) return;
    // a copy, as source and destination may be the same pixels
    const QImage part = from->copy(src.normalized());
    paint([&](QPainter& p) { p.drawImage(QRectF(dest), part); }, false, false);
}

} // namespace kestro::graphics
