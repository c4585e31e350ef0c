/*
 * Decodes device-independent bitmaps into QImages. parseHeader reads the info header and
 * bounds-checks it. packedDibHeaderSize uses the parsed header to find where the pixel bits start
 * in a packed block. dibImage hands embedded JPEG or PNG data to Qt's readers. For any other
 * bitmap it puts a 14-byte BMP file header in front and lets Qt's BMP reader decode the rest.
 * packedDibImage chains the size step and the decode step.
 */
#include "platform/metafile/Dib.h"

#include <QtEndian>

namespace kestro::metafile {

namespace {

// Compression values the code treats specially; any other value goes through to Qt's BMP reader
// unchanged.
constexpr quint32 kBiBitfields = 3, kBiJpeg = 4, kBiPng = 5;

struct DibHeader {
    qint64 width = 0, height = 0;
    quint32 headerSize = 0, bits = 0, compression = 0, colors = 0;
};

// Fills *out only when the header passes every check; a rejected header leaves *out untouched and
// answers false.
bool parseHeader(const QByteArray& h, DibHeader* out)
{
    const auto* d = reinterpret_cast<const uchar*>(h.constData());
    if (h.size() < 12)
        return false;
    DibHeader r;
    r.headerSize = qFromLittleEndian<quint32>(d);
    if (r.headerSize == 12) { // the old core header
        r.width = qFromLittleEndian<quint16>(d + 4);
        r.height = qFromLittleEndian<quint16>(d + 6);
        r.bits = qFromLittleEndian<quint16>(d + 10);
    } else {
        if (r.headerSize < 40 || h.size() < 40)
            return false;
        r.width = qFromLittleEndian<qint32>(d + 4);
        r.height = qFromLittleEndian<qint32>(d + 8);
        r.bits = qFromLittleEndian<quint16>(d + 14);
        r.compression = qFromLittleEndian<quint32>(d + 16);
        r.colors = qFromLittleEndian<quint32>(d + 32);
    }
    // A negative height marks rows stored top-down, so the limits are checked on its magnitude.
    // Both sides are capped before the product is taken, so width times height cannot overflow
    // qint64.
    const qint64 height = r.height < 0 ? -r.height : r.height;
    if (r.width <= 0 || height <= 0 || r.width > kMaxDibSide || height > kMaxDibSide
        || r.width * height > kMaxDibPixels)
        return false;
    if (r.compression != kBiJpeg && r.compression != kBiPng && (r.bits == 0 || r.bits > 32))
        return false;
    // A zero colour count at 8 or fewer bits means a full table, e.g. 4 bits gives 1u << 4 = 16
    // entries.
    if (r.colors == 0 && r.bits <= 8 && r.bits > 0)
        r.colors = 1u << r.bits;
    if (r.colors > 256 && r.bits <= 8)
        return false;
    *out = r;
    return true;
}

} // namespace

qsizetype packedDibHeaderSize(const QByteArray& packed)
{
    DibHeader h;
    if (!parseHeader(packed, &h))
        return 0;
    // Core headers use 3-byte table entries and later ones 4. Only a 40-byte header with bitfields
    // compression stores three 4-byte masks after it, e.g. 40 + 12 + 0 = 52 bytes for a 32-bit
    // bitfields bitmap with no table.
    const qint64 entry = h.headerSize == 12 ? 3 : 4;
    const qint64 masks = h.headerSize == 40 && h.compression == kBiBitfields ? 12 : 0;
    const qint64 size = h.headerSize + masks + qint64(h.colors) * entry;
    return size <= packed.size() ? qsizetype(size) : 0;
}

QImage dibImage(const QByteArray& header, const QByteArray& bits)
{
    DibHeader h;
    if (!parseHeader(header, &h))
        return {};
    if (h.compression == kBiJpeg || h.compression == kBiPng) {
        QImage img = QImage::fromData(bits, h.compression == kBiPng ? "PNG" : "JPEG");
        if (img.width() > kMaxDibSide || img.height() > kMaxDibSide)
            return {};
        return img;
    }
    // The bitmap with a file header in front, for Qt's BMP reader, which
    // checks the rest against the data it gets.
    QByteArray bmp("BM");
    uchar fileHeader[12] = {};
    // With "BM" in front, the total size lands in bytes 2..5 and the bits offset (14 plus the
    // header length) in bytes 10..13; the four bytes between stay zero.
    qToLittleEndian<quint32>(quint32(14 + header.size() + bits.size()), fileHeader);
    qToLittleEndian<quint32>(quint32(14 + header.size()), fileHeader + 8);
    bmp.append(reinterpret_cast<const char*>(fileHeader), 12);
    bmp.append(header);
    bmp.append(bits);
    return QImage::fromData(bmp, "BMP");
}

QImage packedDibImage(const QByteArray& packed)
{
    const qsizetype headerSize = packedDibHeaderSize(packed);
    if (headerSize == 0)
        return {};
    return dibImage(packed.left(headerSize), packed.mid(headerSize));
}

} // namespace kestro::metafile
