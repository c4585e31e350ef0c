#pragma once
// What WMF and EMF playback share: the bounds-checked view of a record and
// the drawing state (objects, the device context and its stack, the mapping
// of logical units onto the target, the clip and the path being built).

#include <QBrush>
#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QTransform>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <vector>

namespace kestro::metafile {

// A record's bytes; reads outside them answer 0, so a short record can never
// reach past its end.
struct Record {
    const uchar* p = nullptr;
    qsizetype n = 0;

    bool has(qsizetype off, qsizetype len) const { return off >= 0 && len >= 0 && off <= n && len <= n - off; }
    quint8 u8(qsizetype off) const { return has(off, 1) ? p[off] : 0; }
    quint16 u16(qsizetype off) const { return has(off, 2) ? qFromLittleEndian<quint16>(p + off) : 0; }
    qint16 i16(qsizetype off) const { return qint16(u16(off)); }
    quint32 u32(qsizetype off) const { return has(off, 4) ? qFromLittleEndian<quint32>(p + off) : 0; }
    qint32 i32(qsizetype off) const { return qint32(u32(off)); }
    float f32(qsizetype off) const
    {
        const quint32 v = u32(off);
        float f;
        memcpy(&f, &v, 4);
        return std::isfinite(f) ? f : 0.0f;
    }
    QByteArray bytes(qsizetype off, qsizetype len) const
    {
        return has(off, len) ? QByteArray(reinterpret_cast<const char*>(p + off), len) : QByteArray();
    }
};

QColor colorRef(quint32 c);

// Pens, brushes and fonts as the records create them; other objects
// (palettes, regions) only hold their slot.
struct GdiObject {
    enum Type { None, Pen, Brush, Font, Other } type = None;
    QPen pen;
    QBrush brush;
    QFont font;
    double fontHeight = 0; // logical units
    double escapement = 0; // tenths of a degree, counter-clockwise
    int charset = 0;
};

GdiObject makePen(quint32 style, double width, quint32 color);
GdiObject makeBrush(quint32 style, quint32 color, quint32 hatch);
GdiObject makeFont(const QString& face, double height, double escapement, int weight, bool italic,
                   bool underline, bool strikeOut, int charset);
// 8-bit text in the code page of a font's character set.
QString ansiText(const QByteArray& bytes, int charset);

// Text alignment flags of the records.
enum : quint32 { TaUpdateCp = 1, TaRight = 2, TaCenter = 6, TaBottom = 8, TaBaseline = 24 };

struct DcState {
    QPen pen = QPen(Qt::black, 0);
    QBrush brush = QBrush(Qt::white);
    GdiObject font;
    QColor textColor = Qt::black, bkColor = Qt::white;
    bool opaqueBackground = true;
    Qt::FillRule fillRule = Qt::OddEvenFill;
    quint32 textAlign = 0;
    bool clockwiseArcs = false;
    QPointF position;
    int mapMode = 1;
    QPointF windowOrg, viewportOrg;
    QSizeF windowExt{1, 1}, viewportExt{1, 1};
    QTransform world;
    QPainterPath clip; // in target coordinates
};

class Player {
public:
    // `frame` is the records' device rectangle that lands on `target`. A WMF's
    // window maps onto its frame whatever mapping mode it names.
    Player(QPainter& painter, const QRectF& frame, const QRectF& target, bool wmf, double pixelsPerMm);

    DcState dc;
    std::vector<GdiObject> objects;

    // Logical units to target coordinates, as the state stands.
    QTransform transform() const;
    void applyTransform();
    void applyClip();

    void select(const GdiObject& o);
    void saveDc();
    void restoreDc(int which);

    // Shapes in logical units: drawn, or added to the path being built.
    void shape(const QPainterPath& path, bool fill, bool stroke);
    void lineTo(const QPointF& p);
    void polylineTo(const QPolygonF& points, bool bezier);
    void moveTo(const QPointF& p);
    void angleArc(const QPointF& center, double radius, double start, double sweep);
    void arc(const QRectF& box, const QPointF& start, const QPointF& end, int kind); // 0 arc, 1 chord, 2 pie, 3 arc-to
    void text(const QPointF& at, const QString& s, const std::vector<double>& dx, quint32 options, const QRectF& rect);
    void image(const QImage& img, const QRectF& dest, const QRectF& source, quint32 rop);
    void patternFill(const QRectF& dest, quint32 rop);

    // Clipping: rectangles in logical units, regions in device units.
    void intersectClip(const QRectF& logical);
    void excludeClip(const QRectF& logical);
    void combineClip(const QPainterPath& target, int mode);
    void resetClip();
    // A figure starting at the current position (lines, arcs): drawn, or
    // continued in the path being built; the position moves to its end.
    void figure(const QPainterPath& p);
    QPainterPath toTarget(const QPainterPath& device) const { return base_.map(device); }

    // Paths.
    void beginPath();
    void endPath() { inPath_ = false; }
    void closeFigure();
    void abortPath();
    void drawPath(bool fill, bool stroke);
    void clipToPath(int mode);

    // Decoded bitmap pixels of one playback, bounded across records.
    bool takePixels(qint64 pixels);

private:
    QPainter& painter_;
    QTransform base_;
    QRectF target_;
    bool wmf_;
    double pixelsPerMm_;
    std::vector<DcState> saved_;
    QPainterPath path_; // in target coordinates
    bool inPath_ = false;
    qint64 pixels_ = 0;
};

} // namespace kestro::metafile
