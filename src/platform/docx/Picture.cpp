/*
 * Turns a picture file into what placing it needs: bytes in PNG, JPEG or GIF form (any other
 * format is re-encoded as PNG), a content type, and a size in EMU. A requested side that is
 * missing comes from the aspect ratio; when both are missing, the pixel size at the file's stated
 * dpi is used, with 96 dpi when the file states none.
 */
#include "platform/docx/Picture.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QtEndian>

#include <cmath>

namespace kestro::docx {

namespace {

// Dots per inch the file states; 0 when it states none.
double statedDpi(const QByteArray& b, const QByteArray& format)
{
    const auto u8 = [&](qsizetype i) { return quint8(b[i]); };
    if (format == "png") {
        // chunks after the 8-byte signature: length, type, data, CRC
        for (qsizetype i = 8; i + 8 <= b.size();) {
            const quint32 len = qFromBigEndian<quint32>(b.constData() + i);
            const QByteArray type = b.mid(i + 4, 4);
            if (type == "pHYs" && len >= 9 && i + 8 + 9 <= b.size()) {
                const quint32 x = qFromBigEndian<quint32>(b.constData() + i + 8);
                // unit 1: per metre, a whole number, so 96 dpi comes as 3780 (96.01)
                return u8(i + 16) == 1 ? std::round(x * 0.0254) : 0;
            }
            // A PNG's pHYs chunk precedes IDAT, so the search stops there. An oversized length
            // also ends it before i can run past the data.
            if (type == "IDAT" || len > quint32(b.size())) break;
            i += 12 + qsizetype(len);
        }
    } else if (format == "jpeg" && b.size() > 18 && b.mid(6, 5) == QByteArray("JFIF\0", 5)) {
        const int units = u8(13);
        const int x = (u8(14) << 8) | u8(15);
        if (units == 1) return x;
        if (units == 2) return x * 2.54;
    }
    return 0;
}

} // namespace

PlacedPicture placePicture(const Picture& p)
{
    QBuffer buffer;
    buffer.setData(p.bytes);
    QImageReader reader(&buffer);
    const QByteArray format = reader.format();
    QImage image = reader.read();
    if (image.isNull()) throw DocxError(QStringLiteral("\"%1\" is not a picture that can be read").arg(p.what));

    PlacedPicture out;
    if (format == "png" || format == "jpeg" || format == "gif") {
        out.bytes = p.bytes;
        out.extension = QString::fromLatin1(format);
    } else {
        QBuffer png(&out.bytes);
        png.open(QIODevice::WriteOnly);
        image.save(&png, "PNG");
        out.extension = QStringLiteral("png");
    }
    out.contentType = QStringLiteral("image/") + out.extension;

    double dpi = statedDpi(p.bytes, format);
    if (dpi < 1) dpi = 96;
    // For example, 960 px at 96 dpi gives 720 pt.
    const double naturalW = image.width() * 72.0 / dpi, naturalH = image.height() * 72.0 / dpi;
    double w = p.width, h = p.height;
    if (w < 0 && h < 0) {
        w = naturalW;
        h = naturalH;
    } else if (h < 0) {
        // A natural size of 720×480 pt with w = 300 gives h = 200.
        h = naturalW > 0 ? w * naturalH / naturalW : 0;
    } else if (w < 0) {
        w = naturalH > 0 ? h * naturalW / naturalH : 0;
    }
    // One point is 12700 EMU, so 720 pt becomes 9144000.
    out.cx = std::llround(w * 12700);
    out.cy = std::llround(h * 12700);
    return out;
}

} // namespace kestro::docx
