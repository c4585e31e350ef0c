/*
 * Emulates the drawing state that both record players drive. GDI-style pens, brushes and fonts are
 * built into GdiObjects. Player keeps the current state in dc, along with a stack of saved states,
 * an open path and a running pixel count. Every change that affects coordinates ends in
 * applyTransform, which puts world transform, mapping mode and the fixed frame-to-target mapping
 * onto the painter. Drawing goes through shape and figure, which paint at once or, while inPath_
 * is set, collect into path_ in target coordinates. The clip is a path in dc.clip, reapplied after
 * each change.
 */
#include "platform/metafile/Player_p.h"

#include <QFontMetricsF>
#include <QStringDecoder>
#include <QtMath>

namespace kestro::metafile {

namespace {

// saveDc calls past this depth are dropped.
constexpr size_t kMaxSavedStates = 1024;
// Decoded bitmap pixels allowed in one play, summed through takePixels.
constexpr qint64 kMaxPixelsPerPlay = 120'000'000;
// Clip operations cost more as the clip grows: one that would make it larger
// than this is left out.
constexpr int kMaxClipElements = 2000;

// Millimetres per logical unit of the fixed mapping modes (y grows upwards).
double millimetresPerUnit(int mapMode)
{
    switch (mapMode) {
    case 2: return 0.1;           // low metric
    case 3: return 0.01;          // high metric
    case 4: return 0.254;         // low English
    case 5: return 0.0254;        // high English
    case 6: return 25.4 / 1440.0; // twips
    default: return 0;
    }
}

QPainterPath rectPath(const QRectF& r)
{
    QPainterPath p;
    p.addRect(r.normalized());
    return p;
}

Qt::PenStyle penStyle(quint32 style)
{
    // Only the low four bits pick the dash style; higher bits carry the cap, join and geometric
    // flags that makePen reads.
    switch (style & 0xF) {
    case 1: return Qt::DashLine;
    case 2: return Qt::DotLine;
    case 3: return Qt::DashDotLine;
    case 4: return Qt::DashDotDotLine;
    case 5: return Qt::NoPen;
    default: return Qt::SolidLine;
    }
}

} // namespace

GdiObject makePen(quint32 style, double width, quint32 color)
{
    GdiObject o;
    o.type = GdiObject::Pen;
    // Negative widths become 0, which Qt draws as a cosmetic pen.
    o.pen = QPen(colorRef(color), qMax(0.0, width), penStyle(style));
    const bool geometric = style & 0x00010000;
    const quint32 cap = style & 0x0F00, join = style & 0xF000;
    // Caps and joins are read only for geometric pens, and cosmetic pens or a zero field get round
    // ones. E.g. style 0x00010100 gives a square cap.
    o.pen.setCapStyle(!geometric || cap == 0 ? Qt::RoundCap : (cap == 0x100 ? Qt::SquareCap : Qt::FlatCap));
    o.pen.setJoinStyle(!geometric || join == 0 ? Qt::RoundJoin : (join == 0x1000 ? Qt::BevelJoin : Qt::MiterJoin));
    return o;
}

GdiObject makeBrush(quint32 style, quint32 color, quint32 hatch)
{
    static constexpr Qt::BrushStyle hatches[] = {Qt::HorPattern, Qt::VerPattern, Qt::FDiagPattern,
                                                 Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
    GdiObject o;
    o.type = GdiObject::Brush;
    // Style 1 draws nothing. Style 2 is hatched, with the hatch index picking the Qt pattern or
    // falling back to solid when out of range. Any other style is solid.
    if (style == 1)
        o.brush = QBrush(Qt::NoBrush);
    else if (style == 2)
        o.brush = QBrush(colorRef(color), hatch < 6 ? hatches[hatch] : Qt::SolidPattern);
    else
        o.brush = QBrush(colorRef(color));
    return o;
}

GdiObject makeFont(const QString& face, double height, double escapement, int weight, bool italic,
                   bool underline, bool strikeOut, int charset)
{
    GdiObject o;
    o.type = GdiObject::Font;
    if (!face.isEmpty())
        o.font.setFamily(face);
    // Weights are clamped into 100..900, and 0 or less means normal.
    o.font.setWeight(weight <= 0 ? QFont::Normal : QFont::Weight(qBound(100, weight, 900)));
    o.font.setItalic(italic);
    o.font.setUnderline(underline);
    o.font.setStrikeOut(strikeOut);
    // The height stays in logical units beside the QFont; Player::text scales to it when drawing.
    o.fontHeight = height;
    o.escapement = escapement;
    o.charset = charset;
    return o;
}

QString ansiText(const QByteArray& bytes, int charset)
{
    const char* name = "windows-1252";
    switch (charset) {
    case 2: return QString::fromLatin1(bytes); // symbol fonts map bytes one to one
    case 128: name = "Shift_JIS"; break;
    case 129: name = "EUC-KR"; break;
    case 134: name = "GBK"; break;
    case 136: name = "Big5"; break;
    case 161: name = "windows-1253"; break;
    case 162: name = "windows-1254"; break;
    case 163: name = "windows-1258"; break;
    case 177: name = "windows-1255"; break;
    case 178: name = "windows-1256"; break;
    case 186: name = "windows-1257"; break;
    case 204: name = "windows-1251"; break;
    case 222: name = "windows-874"; break;
    case 238: name = "windows-1250"; break;
    case 255: name = "IBM437"; break;
    default: break;
    }
    // Charsets not listed use windows-1252. If Qt offers no decoder for the name, the bytes map
    // one to one as Latin-1.
    QStringDecoder decoder(name);
    if (!decoder.isValid())
        return QString::fromLatin1(bytes);
    return decoder.decode(bytes);
}

QColor colorRef(quint32 c)
{
    // Red is the low byte, then green, then blue; the top byte is ignored. E.g. 0x00FF8000 gives
    // red 0, green 128, blue 255.
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

Player::Player(QPainter& painter, const QRectF& frame, const QRectF& target, bool wmf, double pixelsPerMm)
    : painter_(painter), target_(target), wmf_(wmf), pixelsPerMm_(pixelsPerMm)
{
    // Maps frame onto target. E.g. frame (100,100, 200×100) onto target (0,0, 400×200) scales by 2
    // and sends (100,100) to (0,0).
    base_ = QTransform::fromTranslate(-frame.x(), -frame.y())
        * QTransform::fromScale(target.width() / frame.width(), target.height() / frame.height())
        * QTransform::fromTranslate(target.x(), target.y());
    // With window and viewport both equal to the frame, mapping mode 8 starts as the identity
    // until records change them.
    if (wmf_) {
        dc.mapMode = 8;
        dc.windowOrg = dc.viewportOrg = frame.topLeft();
        dc.windowExt = dc.viewportExt = frame.size();
    }
    dc.font.type = GdiObject::Font;
    // Both starting heights give Player::text an em of 12 units.
    dc.font.fontHeight = wmf_ ? 0 : -12;
    // The clip starts as the whole target, in the painter's untransformed coordinates.
    dc.clip = rectPath(target_);
    applyClip();
}

QTransform Player::transform() const
{
    double sx = 1, sy = 1;
    const double mm = millimetresPerUnit(dc.mapMode);
    if (mm > 0) {
        // Fixed modes scale by millimetres per unit times the device's pixels per millimetre and
        // flip y. E.g. high metric at 3.78 px/mm gives 0.0378 and -0.0378.
        sx = mm * pixelsPerMm_;
        sy = -sx;
    } else if (dc.mapMode == 7 || dc.mapMode == 8) {
        sx = dc.viewportExt.width() / dc.windowExt.width();
        sy = dc.viewportExt.height() / dc.windowExt.height();
        if (dc.mapMode == 7) { // isotropic: the smaller scale both ways
            const double s = qMin(qAbs(sx), qAbs(sy));
            sx = sx < 0 ? -s : s;
            sy = sy < 0 ? -s : s;
        }
    }
    // The viewport origin applies to mode 1, the fixed modes and modes 7 and 8; any other mode
    // ignores it and keeps a scale of 1.
    const QPointF vo = dc.mapMode == 1 || mm > 0 || dc.mapMode == 7 || dc.mapMode == 8 ? dc.viewportOrg : QPointF();
    const QTransform page = QTransform::fromTranslate(-dc.windowOrg.x(), -dc.windowOrg.y())
        * QTransform::fromScale(sx, sy) * QTransform::fromTranslate(vo.x(), vo.y());
    // World first, then page, then the frame-to-target base, since QTransform composes left to
    // right.
    return dc.world * page * base_;
}

void Player::applyTransform()
{
    painter_.setTransform(transform());
}

void Player::applyClip()
{
    // dc.clip is kept in untransformed coordinates, so the transform is cleared before setClipPath
    // and set again afterwards.
    painter_.setTransform(QTransform());
    painter_.setClipPath(dc.clip);
    applyTransform();
}

void Player::select(const GdiObject& o)
{
    switch (o.type) {
    case GdiObject::Pen: dc.pen = o.pen; break;
    case GdiObject::Brush: dc.brush = o.brush; break;
    case GdiObject::Font: dc.font = o; break;
    default: break;
    }
}

void Player::saveDc()
{
    if (saved_.size() < kMaxSavedStates)
        saved_.push_back(dc);
}

void Player::restoreDc(int which)
{
    // A negative value counts back from the newest save, e.g. -1 pops one state. A positive value
    // names a save by its 1-based position, e.g. 1 with three saves pops all three and restores
    // the first.
    const qint64 count = which < 0 ? -qint64(which) : qint64(saved_.size()) - which + 1;
    if (count <= 0 || count > qint64(saved_.size()))
        return;
    dc = saved_[saved_.size() - size_t(count)];
    saved_.resize(saved_.size() - size_t(count));
    // The restored dc carries its own clip, which applyClip puts back on the painter along with
    // the transform.
    applyClip();
}

void Player::shape(const QPainterPath& path, bool fill, bool stroke)
{
    if (inPath_) {
        // While a path is open, shapes are stored already transformed, so later transform changes
        // do not move them, and nothing is painted.
        path_.addPath(transform().map(path));
        return;
    }
    QPainterPath p = path;
    p.setFillRule(dc.fillRule);
    painter_.setPen(stroke ? dc.pen : QPen(Qt::NoPen));
    painter_.setBrush(fill ? dc.brush : QBrush(Qt::NoBrush));
    painter_.drawPath(p);
}

void Player::moveTo(const QPointF& p)
{
    dc.position = p;
    if (inPath_)
        path_.moveTo(transform().map(p));
}

void Player::lineTo(const QPointF& p)
{
    polylineTo(QPolygonF{p}, false);
}

void Player::polylineTo(const QPolygonF& points, bool bezier)
{
    QPainterPath p;
    p.moveTo(dc.position);
    // Bézier points are used in whole groups of three, and leftovers are ignored.
    const qsizetype n = bezier ? points.size() / 3 * 3 : points.size();
    for (qsizetype i = 0; i < n; i += bezier ? 3 : 1) {
        if (bezier)
            p.cubicTo(points[i], points[i + 1], points[i + 2]);
        else
            p.lineTo(points[i]);
    }
    figure(p);
}

void Player::figure(const QPainterPath& p)
{
    // Fewer than 2 elements is only the move to the current position: nothing is drawn and the
    // position stays.
    if (p.elementCount() < 2)
        return;
    if (inPath_) {
        // Continues the figure being built rather than starting one per record.
        const QTransform t = transform();
        const QPointF start = t.map(dc.position);
        // A new move is needed only when the open path does not already end at the current
        // position.
        if (path_.elementCount() == 0 || path_.currentPosition() != start)
            path_.moveTo(start);
        path_.connectPath(t.map(p));
    } else {
        painter_.setPen(dc.pen);
        painter_.setBrush(Qt::NoBrush);
        painter_.drawPath(p);
    }
    // The current position becomes the figure's end point, in logical coordinates.
    dc.position = p.currentPosition();
}

void Player::arc(const QRectF& boxIn, const QPointF& start, const QPointF& end, int kind)
{
    const QRectF box = boxIn.normalized();
    const QPointF c = box.center();
    const double rx = box.width() / 2, ry = box.height() / 2;
    if (rx <= 0 || ry <= 0)
        return;
    // Angles are measured on the ellipse scaled to a circle. y is negated because Qt's arc angles
    // run counter-clockwise on a y-down device.
    auto angle = [&](const QPointF& p) { return qRadiansToDegrees(std::atan2(-(p.y() - c.y()) / ry, (p.x() - c.x()) / rx)); };
    const double a0 = angle(start);
    double sweep = angle(end) - a0;
    // The sweep is forced to the arc direction, and equal start and end make a full turn, e.g. 90
    // to 90 counter-clockwise sweeps 360.
    if (dc.clockwiseArcs) {
        if (sweep >= 0)
            sweep -= 360;
    } else if (sweep <= 0) {
        sweep += 360;
    }
    QPainterPath p;
    switch (kind) {
    case 2:
        p.moveTo(c);
        p.arcTo(box, a0, sweep);
        p.closeSubpath();
        shape(p, true, true);
        return;
    case 3:
        p.moveTo(dc.position);
        p.arcTo(box, a0, sweep);
        figure(p);
        return;
    default:
        p.arcMoveTo(box, a0);
        p.arcTo(box, a0, sweep);
        if (kind == 1) {
            p.closeSubpath();
            shape(p, true, true);
        } else {
            shape(p, false, true);
        }
    }
}

void Player::angleArc(const QPointF& c, double radius, double start, double sweep)
{
    QPainterPath p;
    p.moveTo(dc.position);
    p.arcTo(QRectF(c.x() - radius, c.y() - radius, 2 * radius, 2 * radius), start, sweep);
    figure(p);
}

void Player::text(const QPointF& atIn, const QString& s, const std::vector<double>& dx, quint32 options, const QRectF& rect)
{
    constexpr quint32 kOpaque = 2, kClipped = 4;
    if (inPath_)
        return;
    painter_.save();
    if ((options & kOpaque) && rect.isValid())
        painter_.fillRect(rect.normalized(), dc.bkColor);
    if ((options & kClipped) && rect.isValid())
        painter_.setClipRect(rect.normalized(), Qt::IntersectClip);
    // The font is laid out at 100 pixels and scaled to its logical height, so
    // a small height in fine units keeps its shape.
    const double h = dc.font.fontHeight;
    // A negative height is the em size. A positive one is a cell height whose em is taken as 0.8
    // of it, e.g. 20 gives 16. Zero means 12.
    const double em = h < 0 ? -h : (h > 0 ? h * 0.8 : 12.0);
    const double scale = em / 100.0;
    QFont font = dc.font.font;
    font.setPixelSize(100);
    const QFontMetricsF fm(font);
    double width = 0;
    for (double d : dx)
        width += d;
    // With advances given, the width is their sum in logical units, divided by scale to match the
    // 100-pixel layout.
    width = dx.empty() ? fm.horizontalAdvance(s) : width / scale;

    // With the update flag, text starts at the current position, and the position moves past the
    // text afterwards.
    const QPointF at = (dc.textAlign & TaUpdateCp) ? dc.position : atIn;
    painter_.translate(at);
    // Escapement is in tenths of a degree counter-clockwise, while Qt rotates clockwise, hence the
    // sign.
    painter_.rotate(-dc.font.escapement / 10.0);
    painter_.scale(scale, scale);
    const quint32 horizontal = dc.textAlign & TaCenter;
    // Horizontal alignment shifts the start by the width, e.g. centred text 200 wide starts at
    // -100.
    const double x = horizontal == TaCenter ? -width / 2 : (horizontal == TaRight ? -width : 0);
    const quint32 vertical = dc.textAlign & TaBaseline;
    // Top alignment puts the baseline one ascent below the reference point, and bottom alignment
    // one descent above it.
    const double y = vertical == TaBaseline ? 0 : (vertical == TaBottom ? -fm.descent() : fm.ascent());
    if (dc.opaqueBackground)
        painter_.fillRect(QRectF(x, y - fm.ascent(), width, fm.ascent() + fm.descent()), dc.bkColor);
    painter_.setFont(font);
    painter_.setPen(dc.textColor);
    if (dx.empty()) {
        painter_.drawText(QPointF(x, y), s);
    } else {
        double cx = x;
        for (qsizetype i = 0; i < s.size(); ++i) {
            painter_.drawText(QPointF(cx, y), QString(s[i]));
            // Advances are in logical units, so each is divided by scale inside the scaled
            // painter; characters past the array advance by 0.
            cx += (size_t(i) < dx.size() ? dx[size_t(i)] : 0) / scale;
        }
    }
    painter_.restore();
    // The position moves by the width in logical units, leftwards for right-aligned text.
    if (dc.textAlign & TaUpdateCp)
        dc.position = at + QPointF(horizontal == TaRight ? -width * scale : width * scale, 0);
}

void Player::image(const QImage& img, const QRectF& dest, const QRectF& source, quint32)
{
    if (img.isNull() || inPath_)
        return;
    // A negative destination width or height flips the image on that axis before the rectangle is
    // normalized.
    QImage shown = img.mirrored(dest.width() < 0, dest.height() < 0);
    QRectF src = source.isValid() ? source : QRectF(shown.rect());
    painter_.drawImage(dest.normalized(), shown, src);
}

void Player::patternFill(const QRectF& dest, quint32 rop)
{
    constexpr quint32 kPatCopy = 0x00F00021, kBlackness = 0x00000042, kWhiteness = 0x00FF0062;
    if (inPath_)
        return;
    // Only these three raster operations paint; any other leaves the rectangle untouched.
    if (rop == kPatCopy)
        painter_.fillRect(dest.normalized(), dc.brush);
    else if (rop == kBlackness)
        painter_.fillRect(dest.normalized(), Qt::black);
    else if (rop == kWhiteness)
        painter_.fillRect(dest.normalized(), Qt::white);
}

void Player::intersectClip(const QRectF& logical)
{
    combineClip(transform().map(rectPath(logical)), 1);
}

void Player::excludeClip(const QRectF& logical)
{
    combineClip(transform().map(rectPath(logical)), 4);
}

void Player::combineClip(const QPainterPath& region, int mode)
{
    // The count includes the current clip except in mode 5, which replaces it. A result over the
    // limit is dropped, and the clip stays as it was.
    if ((mode == 5 ? 0 : dc.clip.elementCount()) + region.elementCount() > kMaxClipElements)
        return;
    switch (mode) {
    case 1: dc.clip = dc.clip.intersected(region); break;
    case 2: dc.clip = dc.clip.united(region); break;
    // Mode 3 keeps what lies in exactly one of the two: the union minus the intersection.
    case 3: dc.clip = dc.clip.united(region).subtracted(dc.clip.intersected(region)); break;
    case 4: dc.clip = dc.clip.subtracted(region); break;
    // Mode 5 replaces the clip, limited to the target.
    case 5: dc.clip = region.intersected(rectPath(target_)); break;
    default: return;
    }
    applyClip();
}

void Player::resetClip()
{
    dc.clip = rectPath(target_);
    applyClip();
}

void Player::beginPath()
{
    // Any earlier open path is discarded.
    path_ = QPainterPath();
    inPath_ = true;
}

void Player::closeFigure()
{
    if (inPath_)
        path_.closeSubpath();
}

void Player::abortPath()
{
    path_ = QPainterPath();
    inPath_ = false;
}

void Player::drawPath(bool fill, bool stroke)
{
    bool invertible = false;
    // path_ holds transformed coordinates, so mapping it back through the inverse lets shape draw
    // it under the current transform. A transform that cannot be inverted drops the path.
    const QTransform back = transform().inverted(&invertible);
    if (invertible && !inPath_) {
        inPath_ = false;
        shape(back.map(path_), fill, stroke);
    }
    path_ = QPainterPath();
}

void Player::clipToPath(int mode)
{
    // path_ is in the same untransformed coordinates as dc.clip, so it combines directly; the path
    // is cleared either way.
    if (!inPath_)
        combineClip(path_, mode);
    path_ = QPainterPath();
}

bool Player::takePixels(qint64 pixels)
{
    // The total keeps growing past the limit, so every later image in the same play is refused
    // too.
    pixels_ += pixels;
    return pixels_ <= kMaxPixelsPerPlay;
}

} // namespace kestro::metafile
