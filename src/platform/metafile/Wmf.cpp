// WMF records: 16-bit coordinates, parameters after a 6-byte record header,
// rectangles and points mostly written bottom-right first.

#include "platform/metafile/Dib.h"
#include "platform/metafile/Formats_p.h"

namespace kestro::metafile {

namespace {

// Each record's parameters begin six bytes in, after the record header; Params and the byte
// offsets used below both count from the record's start.
constexpr qsizetype kParams = 6;

// Indexes 16-bit parameter words from 0; every read goes through Record, so a word past the
// record's end reads as 0. The point(i) helper takes y from word i and x from word i+1, so
// point(2) reads x from word 3. The box(i) helper reads bottom, right, top and left, so words 100,
// 200, 10, 20 give left 20, top 10, right 200, bottom 100.
struct Params {
    const Record& r;
    qint16 s(int i) const { return r.i16(kParams + 2 * i); }
    quint16 u(int i) const { return r.u16(kParams + 2 * i); }
    quint32 u32(int i) const { return r.u32(kParams + 2 * i); }
    QPointF point(int i) const { return QPointF(s(i + 1), s(i)); } // y, x
    // bottom, right, top, left from parameter i on
    QRectF box(int i) const { return QRectF(QPointF(s(i + 3), s(i + 2)), QPointF(s(i + 1), s(i))); }
};

// `count` x,y pairs from byte `at`; empty when they run past the record.
QPolygonF points(const Record& r, qsizetype at, qint64 count)
{
    // One has() call covers the whole array, so each i16 read in the loop is in range. A count
    // taken from a 16-bit word cannot overflow count * 4 as a qint64.
    QPolygonF pts;
    if (count <= 0 || !r.has(at, count * 4))
        return pts;
    pts.reserve(count);
    for (qint64 i = 0; i < count; ++i)
        pts << QPointF(r.i16(at + 4 * i), r.i16(at + 4 * i + 2));
    return pts;
}

// Fills the lowest empty slot, which is the index later SELECTOBJECT and DELETEOBJECT records
// name. Nothing here grows the table, so when every slot is taken the object is not stored.
void addObject(Player& pl, const GdiObject& o)
{
    for (auto& slot : pl.objects) {
        if (slot.type == GdiObject::None) {
            slot = o;
            return;
        }
    }
}

// The packed DIB runs from dibAt to the record's end; when dibAt lies past the end, bytes()
// returns empty. A header size of 0 means it could not be read. Decoded pixels are charged to the
// playback's budget before drawing, and an image over budget is skipped.
void bitmap(Player& pl, const Record& r, const QRectF& dest, const QRectF& source, quint32 rop, qsizetype dibAt)
{
    const QByteArray packed = r.bytes(dibAt, r.n - dibAt);
    const qsizetype headerSize = packedDibHeaderSize(packed);
    if (headerSize == 0)
        return;
    const QImage img = dibImage(packed.left(headerSize), packed.mid(headerSize));
    if (!img.isNull() && pl.takePixels(qint64(img.width()) * img.height()))
        pl.image(img, dest, source, rop);
}

// The bytes are decoded in the code page of the font currently selected.
void text(Player& pl, const QPointF& at, const QByteArray& bytes, const std::vector<double>& dx, quint32 options,
          const QRectF& rect)
{
    pl.text(at, ansiText(bytes, pl.dc.font.charset), dx, options, rect);
}

} // namespace

// Dispatches one record by its function number. Parameters the record lacks read as 0, and unknown
// functions leave the state unchanged.
void playWmfRecord(Player& pl, const Record& r, quint16 function)
{
    const Params a{r};
    DcState& dc = pl.dc;
    switch (function) {
    // Mode 2 is opaque; any other value is transparent.
    case 0x0102: dc.opaqueBackground = a.u(0) == 2; break;          // SETBKMODE
    // Polygon fill mode 2 is winding; any other value is alternate.
    case 0x0106: dc.fillRule = a.u(0) == 2 ? Qt::WindingFill : Qt::OddEvenFill; break;
    case 0x012E: dc.textAlign = a.u(0); break;                      // SETTEXTALIGN
    case 0x0201: dc.bkColor = colorRef(a.u32(0)); break;            // SETBKCOLOR
    case 0x0209: dc.textColor = colorRef(a.u32(0)); break;          // SETTEXTCOLOR
    // Each change to the origin or extents is pushed to the painter at once, so later records draw
    // with it.
    case 0x020B: dc.windowOrg = a.point(0); pl.applyTransform(); break;
    case 0x020C:                                                   // SETWINDOWEXT
        // A zero extent is ignored and the previous one stays, since a zero-sized window could not
        // be mapped onto the frame.
        if (a.s(0) && a.s(1)) {
            dc.windowExt = QSizeF(a.s(1), a.s(0));
            pl.applyTransform();
        }
        break;
    case 0x020F: dc.windowOrg += a.point(0); pl.applyTransform(); break; // OFFSETWINDOWORG
    case 0x001E: pl.saveDc(); break;
    // The restored state carries its own origins and extents, so the painter's transform is
    // rebuilt from it.
    case 0x0127: pl.restoreDc(a.s(0)); pl.applyTransform(); break;
    case 0x0214: pl.moveTo(a.point(0)); break;
    case 0x0213: pl.lineTo(a.point(0)); break;
    case 0x041B: {                                                 // RECTANGLE
        QPainterPath p;
        p.addRect(a.box(0).normalized());
        pl.shape(p, true, true);
        break;
    }
    case 0x061C: {                                                 // ROUNDRECT
        QPainterPath p;
        // The corner ellipse's height is word 0 and its width is word 1; both are halved into
        // radii. A 20 by 10 ellipse gives x radius 10 and y radius 5. The box starts at word 2.
        p.addRoundedRect(a.box(2).normalized(), qAbs(a.s(1)) / 2.0, qAbs(a.s(0)) / 2.0);
        pl.shape(p, true, true);
        break;
    }
    case 0x0418: {                                                 // ELLIPSE
        QPainterPath p;
        p.addEllipse(a.box(0).normalized());
        pl.shape(p, true, true);
        break;
    }
    // The bounding box starts at word 4, the start point at word 2 and the end point at word 0.
    case 0x0817: pl.arc(a.box(4), a.point(2), a.point(0), 0); break; // ARC
    case 0x0830: pl.arc(a.box(4), a.point(2), a.point(0), 1); break; // CHORD
    case 0x081A: pl.arc(a.box(4), a.point(2), a.point(0), 2); break; // PIE
    case 0x0324:                                                   // POLYGON
    case 0x0325: {                                                 // POLYLINE
        // The points follow the count word, at byte 8. A polygon is closed and filled; a polyline
        // is only stroked.
        const QPolygonF pts = points(r, 8, a.u(0));
        if (pts.isEmpty())
            break;
        QPainterPath p;
        p.addPolygon(pts);
        if (function == 0x0324)
            p.closeSubpath();
        pl.shape(p, function == 0x0324, true);
        break;
    }
    case 0x0538: {                                                 // POLYPOLYGON
        // The per-polygon counts follow the count word, and all the points follow all the counts.
        // For example, 2 polygons of 3 and 4 points have their counts at bytes 8 and 10, with
        // points starting at bytes 12 and 24. Reading stops at the first polygon that is empty or
        // runs past the record, and the polygons already read are still drawn.
        const qint64 polygons = a.u(0);
        if (!r.has(8, polygons * 2))
            break;
        qsizetype at = 8 + polygons * 2;
        QPainterPath p;
        for (qint64 i = 0; i < polygons; ++i) {
            const QPolygonF pts = points(r, at, r.u16(8 + 2 * i));
            if (pts.isEmpty())
                break;
            p.addPolygon(pts);
            p.closeSubpath();
            at += pts.size() * 4;
        }
        pl.shape(p, true, true);
        break;
    }
    case 0x041F: {                                                 // SETPIXEL
        QPainterPath p;
        // Fills one logical unit at the point in words 2 and 3 with the color in words 0 and 1.
        // The pen and brush are put back afterwards, so this color does not stay in the device
        // context.
        p.addRect(QRectF(a.point(2), QSizeF(1, 1)));
        const QPen pen = dc.pen;
        const QBrush brush = dc.brush;
        dc.brush = QBrush(colorRef(a.u32(0)));
        pl.shape(p, true, false);
        dc.pen = pen;
        dc.brush = brush;
        break;
    }
    case 0x0521: {                                                 // TEXTOUT
        // The string is padded to an even length, and y then x follow it. For example, a length of
        // 5 occupies 6 bytes, with the coordinates at bytes 14 and 16.
        const qsizetype length = a.u(0);
        const qsizetype after = 8 + ((length + 1) & ~qsizetype(1));
        if (!r.has(8, length) || !r.has(after, 4))
            break;
        text(pl, QPointF(r.i16(after + 2), r.i16(after)), r.bytes(8, length), {}, 0, {});
        break;
    }
    case 0x0A32: {                                                 // EXTTEXTOUT
        // Options 2 and 4 (opaque, clipped) add a rectangle at byte 14, written left, top, right,
        // bottom, and move the string to byte 22. Character advances follow the padded string and
        // are used only when a full set is present.
        const qsizetype length = a.u(2);
        const quint16 options = a.u(3);
        qsizetype at = 14;
        QRectF rect;
        if (options & 6) {
            rect = QRectF(QPointF(r.i16(14), r.i16(16)), QPointF(r.i16(18), r.i16(20)));
            at = 22;
        }
        if (!r.has(at, length))
            break;
        std::vector<double> dx;
        const qsizetype dxAt = at + ((length + 1) & ~qsizetype(1));
        if (r.has(dxAt, length * 2))
            for (qsizetype i = 0; i < length; ++i)
                dx.push_back(r.i16(dxAt + 2 * i));
        text(pl, a.point(0), r.bytes(at, length), dx, options, rect);
        break;
    }
    case 0x02FA:                                                   // CREATEPENINDIRECT
        // The x width is word 1, and the color starts at byte 12.
        addObject(pl, makePen(a.u(0), a.s(1), r.u32(12)));
        break;
    case 0x02FC:                                                   // CREATEBRUSHINDIRECT
        // The style is word 0, the color is at bytes 8 to 11, and the hatch is word 3.
        addObject(pl, makeBrush(a.u(0), r.u32(8), a.u(3)));
        break;
    case 0x02FB: {                                                 // CREATEFONTINDIRECT
        // The face name is at most 32 bytes from byte 24, cut at the first NUL; a record shorter
        // than 24 bytes gives an empty name. Italic, underline, strike-out and charset are bytes
        // 16 to 19, and height, escapement and weight are words 0, 2 and 4.
        const QByteArray face = r.bytes(24, qMin<qsizetype>(32, r.n - 24));
        const int charset = r.u8(19);
        addObject(pl, makeFont(ansiText(face.left(face.indexOf('\0') < 0 ? face.size() : face.indexOf('\0')), charset),
                               a.s(0), a.s(2), a.s(4), r.u8(16), r.u8(17), r.u8(18), charset));
        break;
    }
    case 0x0142: {                                                 // DIBCREATEPATTERNBRUSH
        // The slot is stored even when the image fails or is over budget, so later indices still
        // line up. The DIB starts at byte 10.
        GdiObject o = makeBrush(0, 0, 0);
        const QImage img = packedDibImage(r.bytes(10, r.n - 10));
        if (!img.isNull() && pl.takePixels(qint64(img.width()) * img.height()))
            o.brush = QBrush(img);
        addObject(pl, o);
        break;
    }
    // These objects are not modelled, but each takes a slot so the indices of the objects after it
    // stay right.
    case 0x00F7: case 0x01F9: case 0x06FF: {                       // palette, pattern brush, region
        GdiObject o;
        o.type = GdiObject::Other;
        addObject(pl, o);
        break;
    }
    case 0x012D:                                                   // SELECTOBJECT
        // An index outside the table is ignored.
        if (a.u(0) < pl.objects.size())
            pl.select(pl.objects[a.u(0)]);
        break;
    case 0x01F0:                                                   // DELETEOBJECT
        // An emptied slot is reused by the next object created.
        if (a.u(0) < pl.objects.size())
            pl.objects[a.u(0)] = GdiObject();
        break;
    case 0x0416: pl.intersectClip(a.box(0)); break;                // INTERSECTCLIPRECT
    case 0x0415: pl.excludeClip(a.box(0)); break;                  // EXCLUDECLIPRECT
    case 0x012C: pl.resetClip(); break;                            // SELECTCLIPREGION (regions are not kept)
    case 0x061D:                                                   // PATBLT
        // The raster operation is in words 0 and 1, followed by height, width, y and x.
        pl.patternFill(QRectF(QPointF(a.s(5), a.s(4)), QSizeF(a.s(3), a.s(2))), a.u32(0));
        break;
    case 0x0940:                                                   // DIBBITBLT
        // A record that holds only its fixed words carries no bitmap. Here the function's high
        // byte, 9, plus the 3-word header gives 24 bytes, and such a record fills with the brush.
        // Otherwise the source point is in words 3 and 2, and the DIB follows eight words, at byte
        // 22.
        if (r.n == 2 * (3 + (function >> 8)))
            pl.patternFill(QRectF(QPointF(a.s(7), a.s(6)), QSizeF(a.s(5), a.s(4))), a.u32(0));
        else
            bitmap(pl, r, QRectF(QPointF(a.s(7), a.s(6)), QSizeF(a.s(5), a.s(4))),
                   QRectF(QPointF(a.s(3), a.s(2)), QSizeF(a.s(5), a.s(4))), a.u32(0), 22);
        break;
    case 0x0B41:                                                   // DIBSTRETCHBLT
        // Same test, with the high byte 11 giving 28 bytes. With a bitmap, the source has its own
        // size in words 3 and 2, and the DIB starts at byte 26.
        if (r.n == 2 * (3 + (function >> 8)))
            pl.patternFill(QRectF(QPointF(a.s(10), a.s(9)), QSizeF(a.s(8), a.s(7))), a.u32(0));
        else
            bitmap(pl, r, QRectF(QPointF(a.s(9), a.s(8)), QSizeF(a.s(7), a.s(6))),
                   QRectF(QPointF(a.s(5), a.s(4)), QSizeF(a.s(3), a.s(2))), a.u32(0), 26);
        break;
    case 0x0F43:                                                   // STRETCHDIB
        // The DIB starts at byte 28, after eleven parameter words.
        bitmap(pl, r, QRectF(QPointF(a.s(10), a.s(9)), QSizeF(a.s(8), a.s(7))),
               QRectF(QPointF(a.s(6), a.s(5)), QSizeF(a.s(4), a.s(3))), a.u32(0), 28);
        break;
    default: break; // records that change nothing we show
    }
}

} // namespace kestro::metafile
