/*
 * Keeps pictures of one fixed size, scaling and converting each one as it is added, and decodes
 * PNG data only after checking its signature.
 */
#include "platform/graphics/ImageList.h"

#include "platform/graphics/Graphic.h"

namespace kestro::graphics {

void TImageList::setWidth(int w)
{
    // resizing a list empties it
    if (w == width_ || w < 1) return;
    width_ = w;
    images_.clear();
}

void TImageList::setHeight(int h)
{
    if (h == height_ || h < 1) return;
    height_ = h;
    images_.clear();
}

int TImageList::add(const QImage& image)
{
    // A picture already at the list size is taken as it is; any other is stretched to the list
    // size without keeping its proportions.
    QImage img = image.size() == QSize(width_, height_)
                     ? image
                     : image.scaled(width_, height_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    img = img.convertToFormat(depth_ == cd32Bit ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    images_.push_back(img);
    return int(images_.size()) - 1;
}

QImage decodePng(const QByteArray& data)
{
    if (!data.startsWith("\x89PNG\r\n\x1A\n")) throw GraphicError(QStringLiteral("The data is no PNG picture"));
    return decodeImage(data, "PNG");
}

} // namespace kestro::graphics
