/*
 * Recognises and reads WMF and EMF files into a Metafile, then plays them. read checks the header
 * and walks every record once to prove each lies inside the data. From the header it works out
 * frame_, the records' coordinate frame, and size_, the natural pixel size. play walks the records
 * again and hands each to the format's player, using a Player set up from those fields. walkWmf
 * and walkEmf share the bounds and record-count limits but find a record's size and the end
 * differently.
 */
#include "platform/metafile/Metafile.h"

#include "platform/metafile/Formats_p.h"

#include <QPainter>
#include <QPicture>

namespace kestro::metafile {

namespace {

// First 32-bit value of a WMF that carries the placeable header.
constexpr quint32 kPlaceableKey = 0x9AC6CDD7;
constexpr quint32 kEmfSignature = 0x464D4520; // " EMF"
// Natural sizes are scaled down so their longer side is at most this many pixels.
constexpr int kMaxNaturalSide = 8192;
constexpr double kPixelsPerMm96 = 96.0 / 25.4;

Record whole(const QByteArray& data)
{
    return Record{reinterpret_cast<const uchar*>(data.constData()), data.size()};
}

bool isWmfHeader(const Record& r, qsizetype at)
{
    const quint16 type = r.u16(at), headerWords = r.u16(at + 2), version = r.u16(at + 4);
    return r.has(at, 18) && (type == 1 || type == 2) && headerWords == 9 && (version == 0x0100 || version == 0x0300);
}

// A natural size kept within what a picture may sensibly be.
QSize boundedSize(double w, double h)
{
    w = qAbs(w);
    h = qAbs(h);
    // Both sides are scaled by the same factor, e.g. 16384 × 4096 becomes 8192 × 2048, and each
    // side stays at least 1.
    const double scale = qMax(w, h) > kMaxNaturalSide ? kMaxNaturalSide / qMax(w, h) : 1.0;
    return QSize(qMax(1, qRound(w * scale)), qMax(1, qRound(h * scale)));
}

bool fail(QString* error, const QString& text)
{
    if (error)
        *error = text;
    return false;
}

} // namespace

QString walkWmf(const QByteArray& data, qsizetype at, const std::function<void(const Record&, quint16)>& fn)
{
    const Record all = whole(data);
    qint64 count = 0;
    while (all.has(at, 6)) {
        // WMF sizes count 16-bit words. A size under the 6 bytes of size and function could not
        // advance, so it is treated as damage.
        const qint64 bytes = qint64(all.u32(at)) * 2;
        const quint16 function = all.u16(at + 4);
        if (bytes < 6 || !all.has(at, bytes))
            return QStringLiteral("The metafile's record at byte %1 runs past its end.").arg(at);
        if (++count > kMaxRecords)
            return QStringLiteral("The metafile has too many records.");
        // Function 0 ends the walk; it is counted but not passed to fn.
        if (function == 0)
            return {};
        if (fn)
            fn(Record{all.p + at, qsizetype(bytes)}, function);
        at += bytes;
    }
    // WMF data that ends without the end record is accepted.
    return {};
}

QString walkEmf(const QByteArray& data, const std::function<void(const Record&, quint32)>& fn)
{
    const Record all = whole(data);
    qsizetype at = 0;
    qint64 count = 0;
    while (all.has(at, 8)) {
        const quint32 type = all.u32(at), bytes = all.u32(at + 4);
        // EMF sizes are in bytes and must be a multiple of 4 and at least the 8 bytes of type and
        // size.
        if (bytes < 8 || bytes % 4 || !all.has(at, bytes))
            return QStringLiteral("The metafile's record at byte %1 runs past its end.").arg(at);
        if (++count > kMaxRecords)
            return QStringLiteral("The metafile has too many records.");
        if (fn)
            fn(Record{all.p + at, qsizetype(bytes)}, type);
        // Unlike WMF, the end record reaches fn before the walk stops.
        if (type == 14) // end of file
            return {};
        at += bytes;
    }
    // An EMF that runs out before its end record is an error.
    return QStringLiteral("The metafile ends without its end record.");
}

bool Metafile::looksLikeMetafile(const QByteArray& data)
{
    const Record r = whole(data);
    // EMF is told by type 1 at byte 0 together with the signature at byte 40.
    return r.u32(0) == kPlaceableKey || isWmfHeader(r, 0) || (r.u32(0) == 1 && r.u32(40) == kEmfSignature);
}

std::optional<Metafile> Metafile::read(const QByteArray& data, QString* error)
{
    Metafile m;
    m.data_ = data;
    const Record r = whole(m.data_);
    if (r.u32(0) == 1 && r.u32(40) == kEmfSignature) {
        // The header's own size at byte 4 must cover the fields read below, which end at byte 88.
        if (r.u32(4) < 88 || !r.has(0, r.u32(4)))
            return fail(error, QStringLiteral("The metafile's header is damaged.")), std::nullopt;
        const QString walked = walkEmf(m.data_, {});
        if (!walked.isEmpty())
            return fail(error, walked), std::nullopt;
        m.kind_ = Kind::Emf;
        m.objects_ = r.u16(56);
        // The frame at 24..36 is in hundredths of a millimetre. It is converted to device pixels
        // with the reference device's size in pixels (72, 76) and in millimetres (80, 84), or 96
        // dpi when those are not positive. E.g. 1920 px over 508 mm gives about 3.78 px/mm.
        const QRectF frameMm(r.i32(24) / 100.0, r.i32(28) / 100.0, (double(r.i32(32)) - r.i32(24)) / 100.0,
                             (double(r.i32(36)) - r.i32(28)) / 100.0);
        const double devW = r.i32(72), devH = r.i32(76), mmW = r.i32(80), mmH = r.i32(84);
        const double pxX = devW > 0 && mmW > 0 ? devW / mmW : kPixelsPerMm96;
        const double pxY = devH > 0 && mmH > 0 ? devH / mmH : kPixelsPerMm96;
        m.pixelsPerMm_ = pxX;
        if (frameMm.width() > 0 && frameMm.height() > 0) {
            m.frame_ = QRectF(frameMm.x() * pxX, frameMm.y() * pxY, frameMm.width() * pxX, frameMm.height() * pxY);
            // The natural size is always at 96 dpi, whatever the reference device, e.g. a frame
            // 50.8 mm wide is 192 pixels.
            m.size_ = boundedSize(frameMm.width() * kPixelsPerMm96, frameMm.height() * kPixelsPerMm96);
        } else { // no frame: the bounds of what is drawn, in device pixels
            // The bounds at 8..20 include both edges, hence the +1.
            m.frame_ = QRectF(r.i32(8), r.i32(12), double(r.i32(16)) - r.i32(8) + 1, double(r.i32(20)) - r.i32(12) + 1);
            if (m.frame_.width() <= 0 || m.frame_.height() <= 0)
                return fail(error, QStringLiteral("The metafile's picture has no size.")), std::nullopt;
            m.size_ = boundedSize(m.frame_.width(), m.frame_.height());
        }
        return m;
    }

    qsizetype at = 0;
    bool placeable = false;
    if (r.u32(0) == kPlaceableKey) {
        if (!r.has(0, 22))
            return fail(error, QStringLiteral("The metafile's header is damaged.")), std::nullopt;
        placeable = true;
        // The placeable header holds a 16-bit box from byte 6 and units per inch at 14; the WMF
        // header follows at byte 22.
        const double left = r.i16(6), top = r.i16(8), right = r.i16(10), bottom = r.i16(12);
        const quint16 inch = r.u16(14);
        if (inch == 0 || right == left || bottom == top)
            return fail(error, QStringLiteral("The metafile's picture has no size.")), std::nullopt;
        m.frame_ = QRectF(left, top, right - left, bottom - top);
        // E.g. a box 1440 units wide at 1440 units per inch is 96 pixels.
        m.size_ = boundedSize(m.frame_.width() * 96.0 / inch, m.frame_.height() * 96.0 / inch);
        at = 22;
    }
    if (!isWmfHeader(r, at))
        return fail(error, QStringLiteral("This is no metafile.")), std::nullopt;
    m.kind_ = Kind::Wmf;
    m.objects_ = r.u16(at + 10);
    // The WMF header gives its own size in 16-bit words at offset 2.
    at += qsizetype(r.u16(at + 2)) * 2;
    m.recordsAt_ = at;
    QPointF windowOrg;
    QSizeF windowExt;
    bool haveExt = false;
    // Before the first non-zero window extent, each window-origin record updates the origin. That
    // extent then fixes the frame, and later window records are ignored. Both records store y
    // before x.
    const QString walked = walkWmf(m.data_, at, [&](const Record& rec, quint16 function) {
        if (function == 0x020B && !haveExt) {
            windowOrg = QPointF(rec.i16(8), rec.i16(6));
        } else if (function == 0x020C && !haveExt && rec.i16(8) && rec.i16(6)) {
            windowExt = QSizeF(rec.i16(8), rec.i16(6));
            haveExt = true;
        }
    });
    if (!walked.isEmpty())
        return fail(error, walked), std::nullopt;
    if (!placeable) {
        if (haveExt) {
            m.frame_ = QRectF(windowOrg, windowExt);
        } else {
            // Neither header nor window says where the picture lies: measure
            // what it draws.
            const QRectF everything(-32768, -32768, 65536, 65536);
            m.frame_ = everything;
            // Plays into a QPicture over a 65536-unit frame mapped onto itself and keeps the
            // bounds of what was recorded; an empty result falls back to 1 × 1.
            QPicture measure;
            QPainter p(&measure);
            m.play(p, everything);
            p.end();
            m.frame_ = measure.boundingRect().isEmpty() ? QRectF(0, 0, 1, 1) : QRectF(measure.boundingRect());
        }
        m.size_ = boundedSize(m.frame_.width(), m.frame_.height());
    }
    return m;
}

void Metafile::play(QPainter& painter, const QRectF& target) const
{
    // An empty target or a zero frame side is skipped, which also keeps Player's frame-to-target
    // scale from dividing by zero.
    if (target.isEmpty() || frame_.width() == 0 || frame_.height() == 0)
        return;
    // save/restore keeps the player's transform, clip, pen and brush changes from reaching the
    // caller's painter.
    painter.save();
    Player player(painter, frame_, target, kind_ == Kind::Wmf, pixelsPerMm_);
    // The table is sized once from the header, so create and select records with larger indexes do
    // nothing.
    player.objects.resize(size_t(objects_));
    // The walk's error text is ignored here, because read already walked the same data
    // successfully.
    if (kind_ == Kind::Wmf)
        walkWmf(data_, recordsAt_, [&](const Record& r, quint16 function) { playWmfRecord(player, r, function); });
    else
        walkEmf(data_, [&](const Record& r, quint32 type) { playEmfRecord(player, r, type); });
    painter.restore();
}

} // namespace kestro::metafile
