#pragma once
// Picture helpers: the format test every picture loader uses, the one
// decoder and the picture held with its original bytes, and resizing a
// picture into a JPEG file.

#include <QByteArray>
#include <QImage>
#include <QString>
#include <exception>

namespace kestro {

// Index into the 12-entry signature table (0 bitmap, 1 icon, 2 cursor,
// 3 RIFF, 4 MIDI, 5 HUC, 6 JPEG, 7 GIF, 8 little-endian TIFF, 9 MO3, 10 PNG,
// 11 PCX 5); 12 when nothing matches.
int DetectFileFormat(const char* data, qsizetype count);
inline int DetectFileFormat(const QByteArray& data) { return DetectFileFormat(data.constData(), data.size()); }

// A picture as it was read: its bytes and format kept so that a save or an
// export writes what was loaded, not a re-encoding of the decoded image.
struct HeldPicture {
    QByteArray bytes;
    QByteArray format; // "BMP", "JPEG", "GIF", "TIFF", "PNG"; empty: none
    QImage image;

    bool isNull() const { return image.isNull(); }
};

// The Qt format of a file by its lower-cased extension (bmp, png, gif, jpg,
// jpeg, tif, tiff); null for any other.
const char* PictureFormatOfExtension(const QString& fileName);
// The Qt format of data by its signature (bitmap, JPEG, GIF, TIFF, PNG);
// null for any other.
const char* PictureFormatOfData(const QByteArray& data);

// Decodes `data` as `format` only (the format is never guessed from the
// data), within Qt's allocation limit. Throws EPictureError when it does not
// decode.
HeldPicture DecodePicture(const QByteArray& data, const char* format);
// The picture by its signature; a null picture for a format not loaded.
// Throws EPictureError for data that has a known signature but does not
// decode.
HeldPicture LoadHeldPicture(const QByteArray& data);
inline QImage LoadPictureData(const QByteArray& data) { return LoadHeldPicture(data).image; }
// The file by its extension; a null picture for a missing file or another
// extension. Throws EPictureError when it does not decode.
HeldPicture LoadPictureFile(const QString& fileName);

class EPictureError : public std::exception {
public:
    explicit EPictureError(QString message) : message_(std::move(message)), utf8_(message_.toUtf8()) {}
    const QString& message() const noexcept { return message_; }
    const char* what() const noexcept override { return utf8_.constData(); }

private:
    QString message_;
    QByteArray utf8_;
};

// The common size rule: -1/-1 keeps the size, one -1 keeps the proportions
// (rounded half to even), two given sizes are used as they are.
void ResizeTarget(int width, int height, int& newWidth, int& newHeight);

// False (and no output) for a readable file of a format it does not load;
// an unreadable input, a damaged picture or an unwritable output throws.
bool PictureResizeToJpg(const QString& inFile, const QString& outFile, int newWidth = -1, int newHeight = -1,
                        int quality = 80);
// For JPEG input only; throws when the input is not a readable JPEG.
bool JpegResize(const QString& inJpgFile, const QString& outJpgFile, int newWidth = -1, int newHeight = -1,
                int quality = 80);

} // namespace kestro
