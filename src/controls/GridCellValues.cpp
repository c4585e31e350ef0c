#include "controls/GridCellValues.h"

#include "database/PictureUtils.h"

namespace kestro {

int booleanCellState(const Variant& v)
{
    const QString t = v.isNumeric() ? QString::number(v.toInt64()) : v.toString();
    if (t == u"1" || t == u"True")
        return 1;
    if (t == u"0" || t == u"False")
        return 2;
    return 0;
}

QImage pictureCell(const Variant& v)
{
    if (v.type() != Variant::Type::Bytes)
        return {};
    const QByteArray bytes = v.toBytes();
    static const char* formats[] = {"BMP", nullptr, nullptr, nullptr, nullptr, nullptr,
                                    "JPEG", "GIF", "TIFF", nullptr, "PNG"};
    const int f = DetectFileFormat(bytes);
    QImage img;
    if (f < 0 || f > 10 || !formats[f] || !img.loadFromData(bytes, formats[f]))
        return {};
    return img;
}

} // namespace kestro
