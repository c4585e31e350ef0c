// Pictures with Proportional set keep their shape: a picture larger than
// its control is shrunk to fit, never cropped; with Stretch a small one
// grows to fit as well.

#include "controls/PicturePaint.h"
#include "controls/TdbImage.h"
#include "controls/TdbImageDataBase.h"
#include "platform/graphics/HeldPicture.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QLabel>

TEST(PicturePaint, ProportionalPlace)
{
    struct Case { QSize picture; bool stretch, center; QRect expected; };
    const Case cases[] = {
        {{400, 200}, false, true, {0, 27, 110, 55}},  // wider: shrunk to the width, centred
        {{200, 400}, false, false, {0, 0, 55, 110}}, // taller: shrunk to the height, top left
        {{50, 20}, false, true, {30, 45, 50, 20}},    // smaller: its own size
        {{50, 20}, true, true, {0, 33, 110, 44}},     // smaller with Stretch: grows to fit
    };
    for (const Case& c : cases)
        EXPECT_EQ(kestro::proportionalRect(c.picture, {110, 110}, c.stretch, c.center), c.expected)
            << c.picture.width() << "x" << c.picture.height();
}

namespace {

// A wide picture, blue above and red below its middle line.
kestro::HeldPicture widePicture()
{
    QImage img(400, 200, QImage::Format_RGB32);
    img.fill(Qt::blue);
    for (int y = 100; y < 200; ++y)
        for (int x = 0; x < 400; ++x)
            img.setPixel(x, y, qRgb(255, 0, 0));
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return kestro::LoadHeldPicture(bytes);
}

template <class Control>
QImage shown(bool proportional)
{
    Control c;
    c.setCenter(true);
    c.setProperty("Proportional", proportional);
    c.resize(110, 110);
    c.setPicture(widePicture());
    return c.grab().toImage();
}

} // namespace

TEST(PicturePaint, BothPictureControlsShrinkAndDoNotCrop)
{
    for (const QImage& img : {shown<TdbImage>(true), shown<TdbImageDataBase>(true)}) {
        // the whole picture: both colours, and the bands above and below it empty
        EXPECT_EQ(img.pixelColor(55, 40), QColor(Qt::blue));
        EXPECT_EQ(img.pixelColor(55, 70), QColor(Qt::red));
        EXPECT_NE(img.pixelColor(55, 5), QColor(Qt::blue));
        EXPECT_NE(img.pixelColor(55, 105), QColor(Qt::red));
    }
    // without it the middle of the picture fills the control
    const QImage cropped = shown<TdbImage>(false);
    EXPECT_EQ(cropped.pixelColor(55, 5), QColor(Qt::blue));
    EXPECT_EQ(cropped.pixelColor(55, 105), QColor(Qt::red));
}
