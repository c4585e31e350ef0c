#pragma once
// Windows metafile pictures (WMF, with or without the placeable header, and
// EMF) played onto a QPainter: drawing, text, bitmap and clipping records;
// records we do not know are skipped. Reading stays within the file's bounds:
// a damaged or hostile file is an error, never a crash.

#include <QByteArray>
#include <QRectF>
#include <QSize>
#include <QString>

#include <optional>

class QPainter;

namespace kestro::metafile {

class Metafile {
public:
    enum class Kind { Wmf, Emf };

    // nullopt with *error set when `data` is no metafile or is damaged.
    static std::optional<Metafile> read(const QByteArray& data, QString* error = nullptr);
    // True when the bytes start like a WMF or EMF file.
    static bool looksLikeMetafile(const QByteArray& data);

    Kind kind() const { return kind_; }
    // The picture's natural size in pixels at 96 dpi.
    QSize size() const { return size_; }
    // Plays the records scaled into `target`.
    void play(QPainter& painter, const QRectF& target) const;
    const QByteArray& data() const { return data_; }

private:
    QByteArray data_;
    Kind kind_ = Kind::Wmf;
    QSize size_;
    QRectF frame_; // the records' own coordinate frame
    qsizetype recordsAt_ = 0; // WMF: where the records start
    int objects_ = 0;         // size of the object table
    double pixelsPerMm_ = 96.0 / 25.4; // EMF: of the device it was made on
};

} // namespace kestro::metafile
