#pragma once
// A picture made ready for a document: the bytes to embed and its size.

#include "platform/docx/Document.h"

namespace kestro::docx {

struct PlacedPicture {
    QByteArray bytes;
    QString extension;     // "png", "jpeg", "gif"
    QString contentType;
    qint64 cx = 0, cy = 0; // in EMU (12700 a point)
};

// PNG, JPEG and GIF are embedded as they are, other formats as PNG. A size
// not given follows the other in proportion; with neither, the natural size
// at the picture's resolution (96 dpi when it states none).
PlacedPicture placePicture(const Picture& p);

} // namespace kestro::docx
