#pragma once
// Animated GIF pictures on giflib (opened on first use): every frame kept as
// the whole picture it shows, with its delay in hundredths of a second, and
// the loop count of the looping extension. Writing gives each frame its own
// palette and a graphic control extension.

#include "platform/graphics/Graphic.h"

#include <vector>

namespace kestro::graphics {

class TGIFImage;

// A frame as scripts hold it (what Add returns).
class TGIFFrame : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Delay READ Delay WRITE setDelay)
public:
    TGIFFrame(TGIFImage* gif, int index);
    int index() const { return index_; }
    int Delay() const;
    void setDelay(int d);

private:
    TGIFImage* gif_;
    int index_;
};

class TGIFImage : public TGraphic {
    Q_OBJECT
    Q_PROPERTY(bool Animate READ Animate WRITE setAnimate)
    Q_PROPERTY(int AnimationSpeed READ AnimationSpeed WRITE setAnimationSpeed)
public:
    struct Frame {
        QImage image;   // the whole picture as this frame shows it
        int delay = 0;  // hundredths of a second
    };
    // No loop extension: the animation plays once.
    static constexpr int kNoLoop = -1;

    explicit TGIFImage(QObject* parent = nullptr) : TGraphic(parent) {}

    bool isEmpty() const override { return frames_.empty(); }
    QSize size() const override;
    void setSize(QSize s) override;
    QImage toImage() const override;
    void load(const QByteArray& data) override;
    QByteArray save() const override;
    void assign(const TGraphic& other) override;
    QString extension() const override { return QStringLiteral("gif"); }
    QByteArray original() const override { return loaded_; }

    const std::vector<Frame>& frames() const { return frames_; }
    // Adds the picture of `source` as a frame; its index.
    int add(const TGraphic& source, int delay = 0);
    int add(const QImage& image, int delay = 0);
    void setDelay(int frame, int delay);
    // 0 repeats for ever; nothing happens without frames.
    void setLoops(quint16 loops);
    int loops() const { return loops_; }

    bool Animate() const { return animate_; }
    void setAnimate(bool v);
    int AnimationSpeed() const { return speed_; }
    void setAnimationSpeed(int v);

    // Whether giflib can be opened, and why not.
    static bool available(QString* error = nullptr);

private:
    void edited();
    std::vector<Frame> frames_;
    QByteArray loaded_;
    int loops_ = kNoLoop;
    bool animate_ = false;
    int speed_ = 100;
};

} // namespace kestro::graphics
