// EMF records: 32-bit records with a type and a size, logical coordinates
// mapped through the world transform and the mapping mode.

#include "platform/metafile/Dib.h"
#include "platform/metafile/Formats_p.h"

#include <QRegion>

namespace kestro::metafile {

namespace {

// A SELECTOBJECT index with this bit set names a stock object rather than a slot in the player's
// object table; the remaining bits pick the stock object.
constexpr quint32 kStockObject = 0x80000000;
// Above this many rectangles a region is replaced by the single rectangle stored in its header, so
// QRegion is never built from a huge list.
constexpr qint64 kMaxRegionRects = 4096;

// Reads four 32-bit values as two corners (left, top, right, bottom). The rectangle is not
// normalized, so callers that need a positive size call normalized().
QRectF rectAt(const Record& r, qsizetype at)
{
    return QRectF(QPointF(r.i32(at), r.i32(at + 4)), QPointF(r.i32(at + 8), r.i32(at + 12)));
}

QPointF pointAt(const Record& r, qsizetype at)
{
    return QPointF(r.i32(at), r.i32(at + 4));
}

// `count` points from byte `at`, 16- or 32-bit; empty when they run past the record.
QPolygonF points(const Record& r, qsizetype at, qint64 count, bool small)
{
    // Each point is two 16-bit or two 32-bit coordinates. One has() check covers all points at
    // once, and a count from 32 bits times 8 cannot overflow qint64.
    const qint64 size = small ? 4 : 8;
    QPolygonF pts;
    if (count <= 0 || !r.has(at, count * size))
        return pts;
    pts.reserve(count);
    for (qint64 i = 0; i < count; ++i) {
        const qsizetype p = at + i * size;
        pts << (small ? QPointF(r.i16(p), r.i16(p + 2)) : pointAt(r, p));
    }
    return pts;
}

// Builds a fresh pen, brush or font for the stock index; indexes not listed give a
// default-constructed GdiObject.
GdiObject stockObject(quint32 index)
{
    switch (index) {
    case 0: return makeBrush(0, 0xFFFFFF, 0);
    case 1: return makeBrush(0, 0xC0C0C0, 0);
    case 2: return makeBrush(0, 0x808080, 0);
    case 3: return makeBrush(0, 0x404040, 0);
    case 4: return makeBrush(0, 0, 0);
    case 5: return makeBrush(1, 0, 0);
    case 6: return makePen(0, 0, 0xFFFFFF);
    case 7: return makePen(0, 0, 0);
    case 8: return makePen(5, 0, 0);
    case 10: case 11: case 16: return makeFont(QStringLiteral("monospace"), -12, 0, 400, false, false, false, 0);
    case 12: case 13: case 14: case 17: return makeFont({}, -12, 0, 400, false, false, false, 0);
    case 18: return makeBrush(0, 0xFFFFFF, 0);
    case 19: return makePen(0, 0, 0);
    default: return {};
    }
}

// Null when the index is past the table, which is sized from the header's object count; store and
// select then do nothing.
GdiObject* objectAt(Player& pl, quint32 index)
{
    return index < pl.objects.size() ? &pl.objects[index] : nullptr;
}

void store(Player& pl, quint32 index, const GdiObject& o)
{
    if (GdiObject* slot = objectAt(pl, index))
        *slot = o;
}

// The four 32-bit values at offsetsAt are the header offset, header size, bits offset and bits
// size within the record. Decoded pixels are charged to the player's per-play budget, and once
// takePixels refuses, the image is dropped.
QImage dib(Player& pl, const Record& r, qsizetype offsetsAt)
{
    const QByteArray header = r.bytes(r.u32(offsetsAt), r.u32(offsetsAt + 4));
    const QByteArray bits = r.bytes(r.u32(offsetsAt + 8), r.u32(offsetsAt + 12));
    if (header.isEmpty())
        return {};
    const QImage img = dibImage(header, bits);
    return !img.isNull() && pl.takePixels(qint64(img.width()) * img.height()) ? img : QImage();
}

void poly(Player& pl, const Record& r, quint32 type)
{
    // Types 85 and up carry 16-bit points; subtracting 83 maps 85..89 onto 2..6, e.g. 87 becomes
    // 4, a polyline.
    const bool small = type >= 85;
    const quint32 kind = small ? type - 83 : type; // the 16-bit records follow the 32-bit ones' order
    // The point count is at byte 24 and the points start at byte 28. A count running past the
    // record yields no points, and the record is skipped.
    const QPolygonF pts = points(r, 28, r.u32(24), small);
    if (pts.isEmpty())
        return;
    QPainterPath p;
    switch (kind) {
    case 2: // POLYBEZIER
        p.moveTo(pts[0]);
        // After the start point each segment takes three points, and leftovers short of a segment
        // are ignored. E.g. 8 points give segments from points 1..3 and 4..6, and point 7 is
        // dropped.
        for (qsizetype i = 1; i + 2 < pts.size(); i += 3)
            p.cubicTo(pts[i], pts[i + 1], pts[i + 2]);
        pl.shape(p, false, true);
        break;
    case 3: // POLYGON
        p.addPolygon(pts);
        p.closeSubpath();
        pl.shape(p, true, true);
        break;
    case 4: // POLYLINE
        p.addPolygon(pts);
        pl.shape(p, false, true);
        break;
    // These two start at the current position and update it, through Player::polylineTo.
    case 5: pl.polylineTo(pts, true); break;  // POLYBEZIERTO
    case 6: pl.polylineTo(pts, false); break; // POLYLINETO
    default: break;
    }
}

void polyPoly(Player& pl, const Record& r, bool closed, bool small)
{
    const qint64 figures = r.u32(24), total = r.u32(28);
    // Per-figure counts take 4 bytes each from byte 32, and the points follow them. figures * 4
    // from a 32-bit count cannot overflow qint64.
    if (!r.has(32, figures * 4))
        return;
    const QPolygonF all = points(r, 32 + figures * 4, total, small);
    QPainterPath p;
    qint64 at = 0;
    for (qint64 i = 0; i < figures; ++i) {
        const qint64 count = r.u32(32 + 4 * i);
        // A figure whose count exceeds the points left ends the loop; the figures read before it
        // are still drawn.
        if (count > all.size() - at)
            break;
        p.addPolygon(all.mid(at, count));
        if (closed)
            p.closeSubpath();
        at += count;
    }
    // All figures share one path, so the fill rule set in Player::shape decides how overlapping
    // figures combine.
    pl.shape(p, closed, true);
}

void text(Player& pl, const Record& r, bool wide)
{
    // With this option bit each character has two 32-bit advances. The stride becomes 8 and only
    // the first of each pair is read.
    constexpr quint32 kPdy = 0x2000;
    // Character count at 44, string offset at 48 and options at 52, all relative to the record
    // start.
    const qint64 count = r.u32(44);
    const quint32 options = r.u32(52);
    const qsizetype at = r.u32(48);
    if (!r.has(at, count * (wide ? 2 : 1)))
        return;
    QString s;
    if (wide) {
        s.resize(count);
        for (qint64 i = 0; i < count; ++i)
            s[i] = QChar(r.u16(at + 2 * i));
    } else {
        // 8-bit text is decoded with the code page chosen by the selected font's charset.
        s = ansiText(r.bytes(at, count), pl.dc.font.charset);
    }
    std::vector<double> dx;
    const qsizetype dxAt = r.u32(72), stride = options & kPdy ? 8 : 4;
    // A zero offset, or an array too short for every character, leaves dx empty, and Player::text
    // then uses the font's own advances.
    if (dxAt && r.has(dxAt, count * stride))
        for (qint64 i = 0; i < count; ++i)
            dx.push_back(r.i32(dxAt + stride * i));
    // The reference point is at byte 36 and the options rectangle at byte 56.
    pl.text(pointAt(r, 36), s, dx, options, rectAt(r, 56));
}

QPainterPath region(const Record& r, qsizetype at, qsizetype length)
{
    // Region data starts with a 32-byte header whose third 32-bit value is the rectangle count;
    // 16-byte rectangles follow. A length under 32 or a list past the record gives an empty path.
    const qint64 count = r.u32(at + 8);
    QPainterPath p;
    if (length < 32 || !r.has(at + 32, count * 16))
        return p;
    if (count > kMaxRegionRects) {
        p.addRect(rectAt(r, at + 16).normalized());
        return p;
    }
    QRegion reg;
    for (qint64 i = 0; i < count; ++i)
        reg += rectAt(r, at + 32 + 16 * i).toAlignedRect().normalized();
    p.addRegion(reg);
    return p;
}

// Keeps a zero from ever being set as an extent, because Player::transform divides by the window
// extent.
void setExtent(QSizeF& ext, double w, double h)
{
    if (w != 0 && h != 0)
        ext = QSizeF(w, h);
}

} // namespace

// Dispatches one EMF record by type, either to a state change on dc or to a drawing call on the
// player. Each change to an extent, origin, mapping mode or world transform is followed by
// applyTransform, so the painter's matrix matches dc before the next drawing record.
void playEmfRecord(Player& pl, const Record& r, quint32 type)
{
    DcState& dc = pl.dc;
    switch (type) {
    case 2: case 3: case 4: case 5: case 6:
    case 85: case 86: case 87: case 88: case 89:
        poly(pl, r, type);
        break;
    case 7: case 8: polyPoly(pl, r, type == 8, false); break;
    case 90: case 91: polyPoly(pl, r, type == 91, true); break;
    case 9: setExtent(dc.windowExt, r.i32(8), r.i32(12)); pl.applyTransform(); break;
    case 10: dc.windowOrg = pointAt(r, 8); pl.applyTransform(); break;
    case 11: setExtent(dc.viewportExt, r.i32(8), r.i32(12)); pl.applyTransform(); break;
    case 12: dc.viewportOrg = pointAt(r, 8); pl.applyTransform(); break;
    case 31: case 32: { // SCALEVIEWPORTEXTEX, SCALEWINDOWEXTEX
        QSizeF& ext = type == 31 ? dc.viewportExt : dc.windowExt;
        // Numerators are at 8 and 16 and denominators at 12 and 20; a zero denominator skips the
        // scaling. E.g. an extent of 1000 scaled by 1/2 becomes 500.
        if (r.i32(12) && r.i32(20))
            setExtent(ext, ext.width() * r.i32(8) / r.i32(12), ext.height() * r.i32(16) / r.i32(20));
        pl.applyTransform();
        break;
    }
    case 15: { // SETPIXELV
        QPainterPath p;
        p.addRect(QRectF(pointAt(r, 8), QSizeF(1, 1)));
        // The pixel is filled by swapping a brush of its colour in and the old brush back out, so
        // the selected brush is the same afterwards.
        const QBrush brush = dc.brush;
        dc.brush = QBrush(colorRef(r.u32(16)));
        pl.shape(p, true, false);
        dc.brush = brush;
        break;
    }
    case 17: dc.mapMode = int(r.u32(8)); pl.applyTransform(); break;
    case 18: dc.opaqueBackground = r.u32(8) == 2; break;
    case 19: dc.fillRule = r.u32(8) == 2 ? Qt::WindingFill : Qt::OddEvenFill; break;
    case 22: dc.textAlign = r.u32(8); break;
    case 24: dc.textColor = colorRef(r.u32(8)); break;
    case 25: dc.bkColor = colorRef(r.u32(8)); break;
    case 57: dc.clockwiseArcs = r.u32(8) == 2; break;
    case 27: pl.moveTo(pointAt(r, 8)); break;
    case 54: pl.lineTo(pointAt(r, 8)); break;
    case 29: pl.excludeClip(rectAt(r, 8)); break;
    case 30: pl.intersectClip(rectAt(r, 8)); break;
    case 33: pl.saveDc(); break;
    case 34: pl.restoreDc(r.i32(8)); pl.applyTransform(); break;
    case 35: // SETWORLDTRANSFORM
        dc.world = QTransform(r.f32(8), r.f32(12), r.f32(16), r.f32(20), r.f32(24), r.f32(28));
        pl.applyTransform();
        break;
    case 36: { // MODIFYWORLDTRANSFORM
        const QTransform x(r.f32(8), r.f32(12), r.f32(16), r.f32(20), r.f32(24), r.f32(28));
        // Mode 1 resets to identity. Mode 2 applies x before the current world transform
        // (QTransform composes left to right), mode 3 applies it after, and mode 4 replaces it.
        // Other modes keep it but still reapply.
        switch (r.u32(32)) {
        case 1: dc.world = QTransform(); break;
        case 2: dc.world = x * dc.world; break;
        case 3: dc.world = dc.world * x; break;
        case 4: dc.world = x; break;
        default: break;
        }
        pl.applyTransform();
        break;
    }
    case 37: { // SELECTOBJECT
        const quint32 index = r.u32(8);
        // A stock object is built fresh on each select; a table index past the table changes
        // nothing.
        if (index & kStockObject)
            pl.select(stockObject(index & ~kStockObject));
        else if (GdiObject* o = objectAt(pl, index))
            pl.select(*o);
        break;
    }
    // Pen style at 12, width from the 32-bit value at 16, colour at 24.
    case 38: store(pl, r.u32(8), makePen(r.u32(12), r.i32(16), r.u32(24))); break;
    case 95: { // EXTCREATEPEN
        // Style at 28, width at 32 and colour at 40; the brush style checked below is at 36.
        GdiObject o = makePen(r.u32(28), r.u32(32), r.u32(40));
        if (r.u32(36) == 1) // a hollow brush draws nothing
            o.pen.setStyle(Qt::NoPen);
        store(pl, r.u32(8), o);
        break;
    }
    case 39: store(pl, r.u32(8), makeBrush(r.u32(12), r.u32(16), r.u32(20))); break;
    case 93: case 94: { // CREATEMONOBRUSH, CREATEDIBPATTERNBRUSHPT
        // The brush starts as solid black and takes the bitmap as its texture only when it decodes
        // within the pixel budget.
        GdiObject o = makeBrush(0, 0, 0);
        const QImage img = dib(pl, r, 16);
        if (!img.isNull())
            o.brush = QBrush(img);
        store(pl, r.u32(8), o);
        break;
    }
    case 82: { // EXTCREATEFONTINDIRECTW
        QString face;
        // The face name is at most 32 UTF-16 units from byte 40 and stops at the first zero unit.
        for (qsizetype i = 0; i < 32 && r.u16(40 + 2 * i); ++i)
            face += QChar(r.u16(40 + 2 * i));
        // Height at 12, escapement at 20, weight at 28, then italic, underline, strike-out and
        // charset as single bytes from 32.
        store(pl, r.u32(8), makeFont(face, r.i32(12), r.i32(20), r.i32(28), r.u8(32), r.u8(33), r.u8(34), r.u8(35)));
        break;
    }
    case 49: { // CREATEPALETTE
        // A palette fills its slot with an Other object so the slot is taken, and select() passes
        // it over in its default case.
        GdiObject o;
        o.type = GdiObject::Other;
        store(pl, r.u32(8), o);
        break;
    }
    // The slot stays in the table holding a default object until a later create record stores into
    // it.
    case 40: store(pl, r.u32(8), GdiObject()); break; // DELETEOBJECT
    case 41: pl.angleArc(pointAt(r, 8), r.u32(16), r.f32(20), r.f32(24)); break;
    case 42: case 43: { // ELLIPSE, RECTANGLE
        QPainterPath p;
        if (type == 42)
            p.addEllipse(rectAt(r, 8).normalized());
        else
            p.addRect(rectAt(r, 8).normalized());
        pl.shape(p, true, true);
        break;
    }
    case 44: { // ROUNDRECT
        QPainterPath p;
        // The record gives full corner-ellipse sizes, which are halved for Qt's radii.
        p.addRoundedRect(rectAt(r, 8).normalized(), qAbs(r.i32(24)) / 2.0, qAbs(r.i32(28)) / 2.0);
        pl.shape(p, true, true);
        break;
    }
    // The last argument picks what Player::arc draws: 0 an open arc, 1 a closed chord, 2 a pie, 3
    // an arc joined to the current position.
    case 45: pl.arc(rectAt(r, 8), pointAt(r, 24), pointAt(r, 32), 0); break;
    case 46: pl.arc(rectAt(r, 8), pointAt(r, 24), pointAt(r, 32), 1); break;
    case 47: pl.arc(rectAt(r, 8), pointAt(r, 24), pointAt(r, 32), 2); break;
    case 55: pl.arc(rectAt(r, 8), pointAt(r, 24), pointAt(r, 32), 3); break;
    case 59: pl.beginPath(); break;
    case 60: pl.endPath(); break;
    case 61: pl.closeFigure(); break;
    case 62: pl.drawPath(true, false); break;
    case 63: pl.drawPath(true, true); break;
    case 64: pl.drawPath(false, true); break;
    case 67: pl.clipToPath(int(r.u32(8))); break;
    case 68: pl.abortPath(); break;
    case 75: { // EXTSELECTCLIPRGN
        const qsizetype length = r.u32(8);
        const int mode = int(r.u32(12));
        // A zero-length region with mode 5 resets the clip to the whole target; any other region
        // goes through pl.toTarget before it is combined.
        if (length == 0 && mode == 5)
            pl.resetClip();
        else
            pl.combineClip(pl.toTarget(region(r, 16, length)), mode);
        break;
    }
    case 76: case 77: { // BITBLT, STRETCHBLT
        const QRectF dest(QPointF(r.i32(24), r.i32(28)), QSizeF(r.i32(32), r.i32(36)));
        // The raster operation at byte 40 decides what Player::patternFill paints.
        if (r.u32(88) == 0) { // no source bitmap: a fill with the brush
            pl.patternFill(dest, r.u32(40));
            break;
        }
        // Only STRETCHBLT stores a source size, at 100 and 104; BITBLT takes a source the size of
        // the destination.
        const QSizeF source = type == 77 ? QSizeF(r.i32(100), r.i32(104)) : dest.size();
        pl.image(dib(pl, r, 84), dest, QRectF(QPointF(r.i32(44), r.i32(48)), source), r.u32(40));
        break;
    }
    case 80: // SETDIBITSTODEVICE
        pl.image(dib(pl, r, 48), QRectF(QPointF(r.i32(24), r.i32(28)), QSizeF(r.i32(40), r.i32(44))),
                 QRectF(QPointF(r.i32(32), r.i32(36)), QSizeF(r.i32(40), r.i32(44))), 0x00CC0020);
        break;
    case 81: // STRETCHDIBITS
        // With no bitmap header the record fills the destination rectangle according to the raster
        // operation at 68.
        if (r.u32(52) == 0)
            pl.patternFill(QRectF(QPointF(r.i32(24), r.i32(28)), QSizeF(r.i32(72), r.i32(76))), r.u32(68));
        else
            pl.image(dib(pl, r, 48), QRectF(QPointF(r.i32(24), r.i32(28)), QSizeF(r.i32(72), r.i32(76))),
                     QRectF(QPointF(r.i32(32), r.i32(36)), QSizeF(r.i32(40), r.i32(44))), r.u32(68));
        break;
    case 83: text(pl, r, false); break;
    case 84: text(pl, r, true); break;
    default: break; // records that change nothing we show
    }
}

} // namespace kestro::metafile
