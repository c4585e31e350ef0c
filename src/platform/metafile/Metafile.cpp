#include "platform/metafile/Metafile.h"

#include <QPainter>

namespace kestro::metafile {

bool Metafile::looksLikeMetafile(const QByteArray&)
{
    return false;
}

std::optional<Metafile> Metafile::read(const QByteArray&, QString* error)
{
    if (error) *error = QStringLiteral("Metafile pictures cannot be read yet.");
    return std::nullopt;
}

void Metafile::play(QPainter&, const QRectF&) const {}

} // namespace kestro::metafile
