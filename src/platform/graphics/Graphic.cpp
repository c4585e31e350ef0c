/*
 * Implements the picture kinds behind TGraphic. Shared helpers read files within a byte bound,
 * decode through Qt's image reader within a pixel bound, and choose a kind from a file's leading
 * bytes or its suffix. RasterGraphic keeps a decoded image plus the bytes it came from; save()
 * returns those bytes unchanged until pixels() or setImage() drops them. TBitmap keeps its drawing
 * when resized and gives a canvas that draws into its pixels. TMetafile keeps a parsed metafile
 * with its own display size and plays it into a painter when drawn.
 */
#include "platform/graphics/Graphic.h"

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Gif.h"
#include "platform/metafile/Metafile.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <optional>

namespace kestro::graphics {

namespace {

// Larger files are no pictures a script means to load.
constexpr qint64 kMaxFileBytes = 512LL << 20;
// Decoded pixels at most (a 16384 x 16384 picture).
constexpr qint64 kMaxPixels = 16384LL * 16384;

// Lower-cased, so "PNG" and "png" choose the same kind.
QString lowerSuffix(const QString& fileName) { return QFileInfo(fileName).suffix().toLower(); }

} // namespace

// ---------------------------------------------------------------- helpers

QByteArray readPictureFile(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw GraphicError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, f.errorString()), QStringLiteral("EFOpenError"));
    // The size is checked before readAll, so an oversized file is never held in memory.
    if (f.size() > kMaxFileBytes) throw GraphicError(QStringLiteral("The picture file %1 is too large").arg(fileName));
    return f.readAll();
}

// With a null format, Qt detects the format from the data.
QImage decodeImage(const QByteArray& data, const char* format)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    // reader.size() reads only the header. A 20000 x 20000 picture (400,000,000 pixels, above
    // kMaxPixels of 268,435,456) is refused before any pixel memory is allocated. When the size is
    // unknown, the check is skipped.
    const QSize s = reader.size();
    if (s.isValid() && qint64(s.width()) * s.height() > kMaxPixels)
        throw GraphicError(QStringLiteral("The picture is too large (%1 x %2)").arg(s.width()).arg(s.height()));
    QImage img = reader.read();
    if (img.isNull())
        throw GraphicError(QStringLiteral("The picture is damaged or not of its kind (%1)").arg(reader.errorString()));
    return img;
}

std::unique_ptr<TGraphic> graphicForData(const QByteArray& d)
{
    // Well-known file signatures for BMP, JPEG, PNG and GIF; anything else is passed to the
    // metafile check, and null means no kind matched.
    if (d.startsWith("BM")) return std::make_unique<TBitmap>();
    if (d.startsWith("\xFF\xD8")) return std::make_unique<TJpegImage>();
    if (d.startsWith("\x89PNG")) return std::make_unique<TPngImage>();
    if (d.startsWith("GIF8")) return std::make_unique<TGIFImage>();
    if (metafile::Metafile::looksLikeMetafile(d)) return std::make_unique<TMetafile>();
    return nullptr;
}

std::unique_ptr<TGraphic> graphicForExtension(const QString& fileName)
{
    const QString ext = lowerSuffix(fileName);
    // ico and tif files go to TBitmap because its load decodes any raster format Qt can read.
    if (ext == u"bmp" || ext == u"ico" || ext == u"tif" || ext == u"tiff") return std::make_unique<TBitmap>();
    if (ext == u"jpg" || ext == u"jpeg" || ext == u"jpe" || ext == u"jfif") return std::make_unique<TJpegImage>();
    if (ext == u"png") return std::make_unique<TPngImage>();
    if (ext == u"gif") return std::make_unique<TGIFImage>();
    if (ext == u"wmf" || ext == u"emf") return std::make_unique<TMetafile>();
    return nullptr;
}

// ---------------------------------------------------------------- TGraphic

void TGraphic::setTransparent(bool v)
{
    if (transparent_ == v) return;
    transparent_ = v;
    touch();
}

void TGraphic::draw(QPainter& p, const QRectF& target) const
{
    QImage img = toImage();
    if (img.isNull()) return;
    // The colour key applies only to images without alpha. Pixels matching the bottom-left pixel's
    // RGB, with alpha ignored, become fully transparent.
    if (transparent_ && !img.hasAlphaChannel()) {
        // the colour of the bottom-left pixel stands for "transparent"
        const QRgb key = img.pixel(0, img.height() - 1);
        img = img.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < img.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x)
                if ((line[x] & 0xFFFFFF) == (key & 0xFFFFFF)) line[x] = 0;
        }
    }
    p.drawImage(target, img);
}

void TGraphic::assign(const TGraphic& other)
{
    // A round trip through the other's saved bytes, so this kind's load must be able to decode the
    // other's format; otherwise it throws.
    load(other.save());
    transparent_ = other.transparent_;
}

void TGraphic::loadFromFile(const QString& fileName) { load(readPictureFile(fileName)); }

void TGraphic::saveToFile(const QString& fileName) const
{
    QFile f(fileName);
    if (!f.open(QIODevice::WriteOnly))
        throw GraphicError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, f.errorString()), QStringLiteral("EFCreateError"));
    const QByteArray data = save();
    // A short write is reported as EWriteError.
    if (f.write(data) != data.size())
        throw GraphicError(QStringLiteral("Cannot write file \"%1\". %2").arg(fileName, f.errorString()), QStringLiteral("EWriteError"));
}

// ---------------------------------------------------------------- raster kinds

void RasterGraphic::setSize(QSize s)
{
    // Negative sides are raised to 0, which gives a null image; setImage also drops the loaded
    // bytes.
    QImage img(s.expandedTo(QSize(0, 0)), QImage::Format_RGB32);
    img.fill(Qt::white);
    setImage(img);
}

void RasterGraphic::load(const QByteArray& data)
{
    image_ = decodeImage(data, format());
    // Kept so save() can write back exactly the bytes that were read.
    loaded_ = data;
    touch();
}

QByteArray RasterGraphic::save() const
{
    // Loaded bytes win; otherwise image_ is encoded in this kind's format, and a null image gives
    // empty bytes.
    if (!loaded_.isEmpty()) return loaded_;
    if (image_.isNull()) return {};
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter w(&buffer, format());
    if (!w.write(image_)) throw GraphicError(QStringLiteral("Cannot write the picture: %1").arg(w.errorString()));
    return out;
}

void RasterGraphic::assign(const TGraphic& other)
{
    // Goes through pixels, so this kind re-encodes the picture on save instead of keeping the
    // other's bytes.
    setImage(other.toImage());
    setTransparent(other.Transparent());
}

QImage& RasterGraphic::pixels()
{
    // The caller may change the pixels, so the loaded bytes cannot stand for them any longer; this
    // emits no signal, and markChanged() does that.
    loaded_.clear();
    return image_;
}

void RasterGraphic::setImage(const QImage& image, const QByteArray& loadedFrom)
{
    image_ = image;
    loaded_ = loadedFrom;
    touch();
}

TBitmap::~TBitmap() = default;

void TBitmap::setSize(QSize s)
{
    // what was drawn stays as far as it fits
    QImage img(s.expandedTo(QSize(0, 0)), QImage::Format_RGB32);
    img.fill(Qt::white);
    if (!image_.isNull()) {
        QPainter p(&img);
        p.drawImage(0, 0, image_);
    }
    setImage(img);
}

void TBitmap::load(const QByteArray& data)
{
    // a bitmap takes any raster picture and keeps it as pixels
    const char* kind = data.startsWith("BM") ? "BMP" : nullptr;
    image_ = decodeImage(data, kind);
    loaded_ = kind ? data : QByteArray();
    touch();
}

TCanvas* TBitmap::canvas()
{
    if (!canvas_) {
        // The target calls pixels() on each access, so drawing drops the loaded bytes and reports
        // changes through touch(). If the canvas is destroyed, the QPointer turns null and a new
        // one is made.
        auto* target = new ImageTarget([this] { return &pixels(); }, [this] { touch(); }, this);
        canvas_ = new TCanvas(target, this);
    }
    return canvas_;
}

QByteArray TJpegImage::save() const
{
    // Loaded bytes and null images go through the base; otherwise the image is encoded with
    // quality clamped to 1..100, in greyscale if asked.
    if (!loaded_.isEmpty() || image_.isNull()) return RasterGraphic::save();
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter w(&buffer, "JPEG");
    w.setQuality(std::clamp(quality_, 1, 100));
    const QImage img = grayscale_ ? image_.convertToFormat(QImage::Format_Grayscale8) : image_;
    if (!w.write(img)) throw GraphicError(QStringLiteral("Cannot write the JPEG picture: %1").arg(w.errorString()));
    return out;
}

// ---------------------------------------------------------------- metafile

struct TMetafile::Data {
    // Empty until a load succeeds. The size is kept apart from the file, so setSize changes the
    // display size without touching the file.
    std::optional<metafile::Metafile> file;
    QSize size;
};

TMetafile::TMetafile(QObject* parent) : TGraphic(parent), d(std::make_unique<Data>()) {}
TMetafile::~TMetafile() = default;

bool TMetafile::isEmpty() const { return !d->file; }
QSize TMetafile::size() const { return d->size; }

void TMetafile::setSize(QSize s)
{
    d->size = s;
    touch();
}

void TMetafile::draw(QPainter& p, const QRectF& target) const
{
    if (!d->file) return;
    p.save();
    // The clip and painter state are restored afterwards, so the metafile cannot draw outside
    // target or leave its settings behind.
    p.setClipRect(target, Qt::IntersectClip);
    d->file->play(p, target);
    p.restore();
}

QImage TMetafile::toImage() const
{
    // Renders onto white at the display size; with no file or an empty size the result is a null
    // image.
    if (!d->file || d->size.isEmpty()) return {};
    QImage img(d->size, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::white);
    QPainter p(&img);
    draw(p, QRectF(QPointF(0, 0), d->size));
    return img;
}

void TMetafile::load(const QByteArray& data)
{
    QString error;
    // Parsed before anything is replaced, so a failed load leaves the old file; the display size
    // resets to the file's own.
    auto file = metafile::Metafile::read(data, &error);
    if (!file) throw GraphicError(error.isEmpty() ? QStringLiteral("The metafile cannot be read") : error);
    d->size = file->size();
    d->file = std::move(file);
    touch();
}

QByteArray TMetafile::save() const { return d->file ? d->file->data() : QByteArray(); }

QString TMetafile::extension() const
{
    // WMF only when a WMF file is loaded; an empty metafile reports "emf".
    return d->file && d->file->kind() == metafile::Metafile::Kind::Wmf ? QStringLiteral("wmf") : QStringLiteral("emf");
}

} // namespace kestro::graphics
