/*
 * Recognises a picture by its leading bytes or by its file extension, decodes it with Qt in
 * exactly the chosen format, and resizes pictures into JPEG files. Detection and decoding meet in
 * LoadHeldPicture, which decodes only signatures that carry a Qt format name, while
 * LoadPictureFile goes by the extension. The resize functions read the whole input into memory,
 * let ResizeTarget fill in any -1 size, and pass the result to saveResized.
 */
#include "platform/graphics/HeldPicture.h"

#include "platform/files/FileUtils.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace kestro {

namespace {

// One known file start: the first `count` entries of `bytes` must open the data, and any bytes
// past `count` are unused.
struct Signature {
    unsigned char bytes[6];
    int count;
    const char* qtFormat; // nullptr: not loaded
};

const Signature Signatures[12] = {
    {{0x42, 0x4D}, 2, "BMP"},
    {{0x00, 0x00, 0x01, 0x00}, 4, nullptr},
    {{0x00, 0x00, 0x02, 0x00}, 4, nullptr},
    {{0x52, 0x49, 0x46, 0x46}, 4, nullptr},
    {{0x4D, 0x54, 0x68, 0x64}, 4, nullptr},
    {{0x48, 0x55, 0x43}, 3, nullptr},
    {{0xFF, 0xD8, 0xFF}, 3, "JPEG"},
    {{0x47, 0x49, 0x46, 0x38}, 4, "GIF"},
    {{0x49, 0x49, 0x2A, 0x00}, 4, "TIFF"},
    {{0x4D, 0x4F, 0x33, 0x04}, 4, nullptr},
    {{0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A}, 6, "PNG"},
    {{0x0A, 0x05}, 2, nullptr},
};

QByteArray readInput(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw EFileError::cannotOpen(fileName, f.errorString());
    return f.readAll();
}

QImage decode(const QByteArray& data, const char* format) { return DecodePicture(data, format).image; }

// Resizes smoothly into a 24-bit picture and writes it as a JPEG.
void saveResized(const QImage& source, int newWidth, int newHeight, int quality, const QString& outFile)
{
    if (newWidth <= 0 || newHeight <= 0)
        throw EPictureError(QStringLiteral("Invalid picture size %1 x %2").arg(newWidth).arg(newHeight));
    // Converting to 24-bit drops any alpha before scaling. The aspect ratio is ignored because
    // ResizeTarget has already fixed both sizes.
    const QImage target = source.convertToFormat(QImage::Format_RGB888)
                              .scaled(newWidth, newHeight, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImageWriter writer(outFile, "JPEG");
    // Out-of-range qualities are pulled into 1..100, so 0 writes at 1 and 150 writes at 100.
    writer.setQuality(std::clamp(quality, 1, 100));
    if (!writer.write(target))
        throw EFileError::cannotCreate(outFile, writer.errorString());
}

// Rounds in the default floating-point mode, where halves go to the even neighbour: 2.5 becomes 2
// and 3.5 becomes 4.
int roundHalfEven(double v) { return static_cast<int>(std::nearbyint(v)); }

} // namespace

int DetectFileFormat(const char* data, qsizetype count)
{
    // Entries are tried in table order and the first match wins. Data shorter than an entry's byte
    // count cannot match that entry, so empty data falls through to 12.
    for (int i = 0; i < 12; ++i) {
        const Signature& s = Signatures[i];
        if (count >= s.count && std::memcmp(data, s.bytes, s.count) == 0)
            return i;
    }
    return 12;
}

const char* PictureFormatOfExtension(const QString& fileName)
{
    static const struct { const char* ext; const char* format; } kinds[] = {
        {"bmp", "BMP"}, {"png", "PNG"}, {"gif", "GIF"}, {"jpg", "JPEG"}, {"jpeg", "JPEG"}, {"tif", "TIFF"}, {"tiff", "TIFF"},
    };
    const qsizetype dot = fileName.lastIndexOf(u'.');
    // The dot must come after the last '/'. So "pics.old/readme" has no extension, while "a/b.PNG"
    // yields "png" and so "PNG".
    if (dot < 0 || fileName.indexOf(u'/', dot) >= 0)
        return nullptr;
    const QString ext = fileName.mid(dot + 1).toLower();
    for (const auto& k : kinds)
        if (ext == QLatin1String(k.ext))
            return k.format;
    return nullptr;
}

const char* PictureFormatOfData(const QByteArray& data)
{
    const int index = DetectFileFormat(data);
    // A recognised signature without a Qt format also gives null, so callers treat it like unknown
    // data.
    return index < 12 ? Signatures[index].qtFormat : nullptr;
}

HeldPicture DecodePicture(const QByteArray& data, const char* format)
{
    QBuffer buf;
    buf.setData(data);
    buf.open(QIODevice::ReadOnly);
    QImageReader reader(&buf, format);
    // Only the named format is tried, and Qt applies no stored orientation, so the image keeps the
    // pixel layout found in the data.
    reader.setDecideFormatFromContent(false);
    reader.setAutoTransform(false);
    HeldPicture held;
    held.image = reader.read();
    if (held.image.isNull())
        throw EPictureError(QStringLiteral("Invalid %1 picture: %2").arg(QString::fromLatin1(format), reader.errorString()));
    held.bytes = data;
    held.format = format;
    return held;
}

HeldPicture LoadHeldPicture(const QByteArray& data)
{
    const char* format = PictureFormatOfData(data);
    // An unknown or unloaded signature gives an empty HeldPicture, not an exception; only a known
    // format that fails to decode throws.
    return format ? DecodePicture(data, format) : HeldPicture{};
}

HeldPicture LoadPictureFile(const QString& fileName)
{
    const char* format = PictureFormatOfExtension(fileName);
    if (!format)
        return {};
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return DecodePicture(f.readAll(), format);
}

void ResizeTarget(int width, int height, int& newWidth, int& newHeight)
{
    if (newWidth == -1 && newHeight == -1) {
        newWidth = width;
        newHeight = height;
        return;
    }
    // Example: for 800 x 600 with newWidth 400 and newHeight -1, the ratio is 1.333 and newHeight
    // becomes 300. With newHeight 100 alone, newWidth is 133.33, rounded to 133.
    const double ratio = static_cast<double>(width) / static_cast<double>(height);
    if (newHeight == -1)
        newHeight = roundHalfEven(newWidth / ratio);
    if (newWidth == -1)
        newWidth = roundHalfEven(newHeight * ratio);
}

bool PictureResizeToJpg(const QString& inFile, const QString& outFile, int newWidth, int newHeight, int quality)
{
    // The input format is chosen from the content, not the extension. An unopenable file throws
    // from readInput, while an unloaded format gives a null image and false.
    const QImage source = LoadPictureData(readInput(inFile));
    if (source.isNull())
        return false;
    ResizeTarget(source.width(), source.height(), newWidth, newHeight);
    saveResized(source, newWidth, newHeight, quality, outFile);
    return true;
}

bool JpegResize(const QString& inJpgFile, const QString& outJpgFile, int newWidth, int newHeight, int quality)
{
    // The data is decoded as JPEG whatever it holds, so any failure throws and this function can
    // only return true.
    const QImage source = decode(readInput(inJpgFile), "JPEG");
    ResizeTarget(source.width(), source.height(), newWidth, newHeight);
    saveResized(source, newWidth, newHeight, quality, outJpgFile);
    return true;
}

} // namespace kestro
