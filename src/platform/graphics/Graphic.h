#pragma once
// Pictures as scripts hold them: a graphic of one kind (bitmap, JPEG, PNG,
// animated GIF, metafile) that loads and saves its own format and draws
// itself. Decoding stays within bounds: a damaged or hostile file raises
// GraphicError, never a crash.

#include "platform/pascal/Engine.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRectF>

#include <memory>

class QPainter;

namespace kestro::graphics {

class TCanvas;

// EInvalidGraphic unless said otherwise; reaches scripts as their error.
struct GraphicError : pascal::ScriptError {
    explicit GraphicError(const QString& message, const QString& cls = QStringLiteral("EInvalidGraphic"))
        : pascal::ScriptError(cls, message) {}
};

class TGraphic : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool Transparent READ Transparent WRITE setTransparent)
public:
    using QObject::QObject;

    virtual bool isEmpty() const = 0;
    virtual QSize size() const = 0;
    // A bitmap keeps what fits; other kinds start blank at the new size.
    virtual void setSize(QSize s) = 0;
    virtual void draw(QPainter& p, const QRectF& target) const;
    // The picture as pixels (the first frame of an animation).
    virtual QImage toImage() const = 0;
    virtual void load(const QByteArray& data) = 0;
    virtual QByteArray save() const = 0;
    // Takes the other's picture, converted to this kind.
    virtual void assign(const TGraphic& other);
    // The file extension this kind saves, without the dot.
    virtual QString extension() const = 0;
    // The bytes it was loaded from while it still shows them; empty after a change.
    virtual QByteArray original() const { return {}; }

    bool Transparent() const { return transparent_; }
    void setTransparent(bool v);

    void loadFromFile(const QString& fileName);
    void saveToFile(const QString& fileName) const;

signals:
    void changed();

protected:
    void touch() { emit changed(); }

private:
    bool transparent_ = false;
};

// A graphic held as one image; what it was loaded from is written back
// unchanged until the pixels change.
class RasterGraphic : public TGraphic {
    Q_OBJECT
public:
    using TGraphic::TGraphic;
    bool isEmpty() const override { return image_.isNull(); }
    QSize size() const override { return image_.size(); }
    void setSize(QSize s) override;
    QImage toImage() const override { return image_; }
    void load(const QByteArray& data) override;
    QByteArray save() const override;
    void assign(const TGraphic& other) override;
    QByteArray original() const override { return loaded_; }

    // The pixels to draw into; the loaded bytes are forgotten.
    QImage& pixels();
    // `loadedFrom`: the bytes the image was decoded from, written back unchanged.
    void setImage(const QImage& image, const QByteArray& loadedFrom = {});
    void markChanged() { touch(); }

protected:
    virtual const char* format() const = 0;
    QImage image_;
    QByteArray loaded_;
};

class TBitmap : public RasterGraphic {
    Q_OBJECT
public:
    explicit TBitmap(QObject* parent = nullptr) : RasterGraphic(parent) {}
    ~TBitmap() override;
    void setSize(QSize s) override;
    void load(const QByteArray& data) override;
    QString extension() const override { return QStringLiteral("bmp"); }
    // Made on first use; lives with the bitmap.
    TCanvas* canvas();

protected:
    const char* format() const override { return "BMP"; }

private:
    QPointer<TCanvas> canvas_;
};

class TJpegImage : public RasterGraphic {
    Q_OBJECT
    Q_PROPERTY(int CompressionQuality MEMBER quality_)
    Q_PROPERTY(bool Grayscale MEMBER grayscale_)
public:
    using RasterGraphic::RasterGraphic;
    QByteArray save() const override;
    QString extension() const override { return QStringLiteral("jpg"); }

protected:
    const char* format() const override { return "JPEG"; }

private:
    int quality_ = 90;
    bool grayscale_ = false;
};

class TPngImage : public RasterGraphic {
    Q_OBJECT
public:
    using RasterGraphic::RasterGraphic;
    QString extension() const override { return QStringLiteral("png"); }

protected:
    const char* format() const override { return "PNG"; }
};

// A WMF or EMF picture, kept as its bytes and played when drawn.
class TMetafile : public TGraphic {
    Q_OBJECT
public:
    explicit TMetafile(QObject* parent = nullptr);
    ~TMetafile() override;
    bool isEmpty() const override;
    QSize size() const override;
    void setSize(QSize s) override;
    void draw(QPainter& p, const QRectF& target) const override;
    QImage toImage() const override;
    void load(const QByteArray& data) override;
    QByteArray save() const override;
    QString extension() const override;
    QByteArray original() const override { return save(); }

private:
    struct Data;
    std::unique_ptr<Data> d;
};

// The graphic kind for a file extension (bmp, jpg, jpeg, png, gif, wmf, emf,
// ico, tif, tiff) or, without one, for the data's first bytes; null when
// neither is known.
std::unique_ptr<TGraphic> graphicForExtension(const QString& fileName);
std::unique_ptr<TGraphic> graphicForData(const QByteArray& data);
// Reads a file within the size bound; GraphicError when it cannot.
QByteArray readPictureFile(const QString& fileName);
// Decodes `data` as `format` within the allocation bound.
QImage decodeImage(const QByteArray& data, const char* format);

} // namespace kestro::graphics
