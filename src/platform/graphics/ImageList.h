#pragma once
// A list of equally sized pictures (tool bars, trees). At cd32Bit a picture
// keeps its alpha; at any other depth it is flattened when added.

#include <QImage>
#include <QObject>
#include <QVector>

namespace kestro::graphics {

class TImageList : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Count READ Count)
    Q_PROPERTY(int Width READ Width WRITE setWidth)
    Q_PROPERTY(int Height READ Height WRITE setHeight)
    Q_PROPERTY(int ColorDepth READ ColorDepth WRITE setColorDepth)
public:
    // cdDefault, cdDeviceDependent, cd4Bit, cd8Bit, cd16Bit, cd24Bit, cd32Bit
    enum { cdDefault, cdDeviceDependent, cd4Bit, cd8Bit, cd16Bit, cd24Bit, cd32Bit };
    using QObject::QObject;

    int Count() const { return int(images_.size()); }
    int Width() const { return width_; }
    void setWidth(int w);
    int Height() const { return height_; }
    void setHeight(int h);
    int ColorDepth() const { return depth_; }
    void setColorDepth(int d) { depth_ = std::clamp(d, 0, int(cd32Bit)); }

    // Adds one picture, scaled to the list's size; its index.
    int add(const QImage& image);
    QImage image(int index) const { return images_.value(index); }
    void clear() { images_.clear(); }

private:
    QVector<QImage> images_;
    int width_ = 16;
    int height_ = 16;
    int depth_ = cd32Bit;
};

// Decodes PNG bytes only: anything else is a GraphicError.
QImage decodePng(const QByteArray& data);

} // namespace kestro::graphics
