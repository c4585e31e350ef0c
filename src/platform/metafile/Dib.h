#pragma once
// Device-independent bitmaps as metafiles and RTF keep them: a bitmap info
// header (with its colour table) and the pixel bits, without a file header.

#include <QByteArray>
#include <QImage>

namespace kestro::metafile {

// Largest bitmap we decode, per side and in pixels.
inline constexpr int kMaxDibSide = 16384;
inline constexpr qint64 kMaxDibPixels = 40'000'000;

// The image of a header (with colour table) and its bits; a null image when
// they are damaged or too large.
QImage dibImage(const QByteArray& header, const QByteArray& bits);
// The same for a packed DIB: header, colour table and bits in one block.
QImage packedDibImage(const QByteArray& packed);
// Bytes taken by the header and colour table of a packed DIB; 0 when the
// header is damaged.
qsizetype packedDibHeaderSize(const QByteArray& packed);

} // namespace kestro::metafile
