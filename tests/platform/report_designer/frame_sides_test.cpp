// Frames filled as strips cover the pixels their lines cover, wherever the
// object sits; the frames that cannot be filled are drawn as lines.

#include "platform/report_designer/FrameSides.h"

#include <QImage>
#include <QLineF>
#include <gtest/gtest.h>

using namespace kestro::report::design;

namespace {

struct Case {
    QPointF at;      // where the painter is moved to, as a canvas item is
    QRectF rect;
    int sides;
    QColor color;
    double width;
    double scale = 1;
    bool smooth = false;
};

// The frame's sides, by drawFrameSides or as lines with a pen.
QImage drawn(const Case& c, bool asLines)
{
    QImage image(120, 80, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setClipRect(QRect(3, 5, 100, 60)); // as the view clips to what it shows
    p.setRenderHint(QPainter::Antialiasing, c.smooth);
    p.translate(c.at);
    p.scale(c.scale, c.scale);
    if (!asLines) {
        drawFrameSides(p, c.sides, c.color, c.width, c.rect);
        return image;
    }
    p.setPen(QPen(c.color, c.width));
    const QRectF& r = c.rect;
    QList<QLineF> lines;
    if (c.sides & 1) lines << QLineF(r.topLeft(), r.bottomLeft());
    if (c.sides & 2) lines << QLineF(r.topRight(), r.bottomRight());
    if (c.sides & 4) lines << QLineF(r.topLeft(), r.topRight());
    if (c.sides & 8) lines << QLineF(r.bottomLeft(), r.bottomRight());
    p.drawLines(lines);
    return image;
}

TEST(FrameSides, DrawsThePixelsOfTheLines)
{
    // objects at fractional positions (a page margin of 10 mm is 37.795 px),
    // partly scrolled out and cut by the clip, and the kinds drawn as lines
    std::vector<Case> cases;
    for (int i = 0; i < 16; ++i)
        for (int j = 0; j < 16; ++j) {
            const QPointF at((i % 2 ? -30 : 10) + i / 16.0 + 0.0078125, (j % 3 ? -9 : 10) + j / 16.0);
            for (const QRectF& r : {QRectF(0, 0, 68, 18), QRectF(0.25 * (i % 4) - j % 5, 0.5 * (j % 3), 67.5, 18.3),
                                    QRectF(0.5, 0.5, 1, 1), QRectF(1.5, 2, 200, 100)})
                for (int sides : {15, 1, 2, 4, 8, 5, 10})
                    cases.push_back({at, r, sides, Qt::black, 1});
        }
    const QPointF at(37.795, 40.1);
    const QRectF r(0, 0, 40, 18);
    cases.push_back({at, r, 15, QColor(0, 0, 255, 128), 1});         // translucent
    cases.push_back({at, r, 15, Qt::red, 2});                         // wide
    cases.push_back({at, r, 15, Qt::red, 1, 1.5});                    // zoomed
    cases.push_back({at, r, 15, Qt::red, 1, 1, true});                // smoothed
    cases.push_back({at, QRectF(0, 0, 0.5, 18), 15, Qt::black, 1});   // thinner than a pixel
    cases.push_back({at, QRectF(0, 0, 30, 0), 15, Qt::black, 1});     // a line
    int drawnSomething = 0;
    for (const Case& c : cases) {
        const QImage expected = drawn(c, true);
        drawnSomething += expected != drawn({c.at, QRectF(), 0, Qt::black, 1}, true);
        ASSERT_EQ(drawn(c, false), expected) << "at " << c.at.x() << "," << c.at.y() << " rect " << c.rect.x() << ","
                                             << c.rect.y() << " " << c.rect.width() << "x" << c.rect.height() << " sides "
                                             << c.sides << " width " << c.width << " scale " << c.scale;
    }
    EXPECT_GT(drawnSomething, int(cases.size()) / 2); // most frames are in view
}

} // namespace
