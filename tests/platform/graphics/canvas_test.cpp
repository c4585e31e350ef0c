// Drawing rules checked by the pixels they leave on a white bitmap.

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Graphic.h"

#include <gtest/gtest.h>

#include <functional>

using namespace kestro::graphics;

namespace {

// Colours are in script order 0xBBGGRR, so clRed is 0x0000FF and clBlue 0xFF0000. rgb turns them
// into QImage's 0xRRGGBB; for example, 0x0000FF becomes 0xFF0000.
constexpr int clBlack = 0x000000, clWhite = 0xFFFFFF, clRed = 0x0000FF, clBlue = 0xFF0000, clLime = 0x00FF00;

// A fresh side × side bitmap, 40 pixels by default, with the canvas taken from it. Each test
// builds its own so drawings never mix, and untouched pixels are expected to read white.
struct Surface {
    TBitmap bitmap;
    TCanvas* canvas;
    explicit Surface(int side = 40)
    {
        bitmap.setSize(QSize(side, side));
        canvas = bitmap.canvas();
    }
    // Masks off the alpha byte so the result compares directly with 0xRRGGBB values.
    int at(int x, int y) const { return bitmap.toImage().pixel(x, y) & 0xFFFFFF; }
    // Whether something not white lies within one pixel of (x, y): stroked
    // curves may land a pixel either way.
    bool inkNear(double x, double y) const
    {
        // Rounds to the nearest pixel and checks it and its eight neighbours, skipping any outside
        // the image.
        const QImage img = bitmap.toImage();
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const int px = int(std::lround(x)) + dx, py = int(std::lround(y)) + dy;
                if (img.valid(px, py) && (img.pixel(px, py) & 0xFFFFFF) != 0xFFFFFF) return true;
            }
        return false;
    }
};

// QImage pixels are 0xRRGGBB; script colours 0xBBGGRR.
int rgb(int color) { return ((color & 0xFF) << 16) | (color & 0xFF00) | ((color >> 16) & 0xFF); }

// One row of the pixel table: a name that becomes the test name, the drawing, and the pixels
// expected afterwards.
struct PixelCase {
    const char* name;
    std::function<void(TCanvas&)> draw;
    std::vector<std::tuple<int, int, int>> expect; // x, y, script colour
};

class CanvasPixels : public ::testing::TestWithParam<PixelCase> {};

TEST_P(CanvasPixels, LeavesTheExpectedPixels)
{
    Surface s;
    // The pen is black for every case, so outlines can be told apart from the brush fill.
    s.canvas->pen()->setColor(clBlack);
    GetParam().draw(*s.canvas);
    for (const auto& [x, y, color] : GetParam().expect)
        EXPECT_EQ(s.at(x, y), rgb(color)) << GetParam().name << " at " << x << "," << y;
}

// edges(5, 5, 15, 15) covers pixels 5 to 14: the outline lies on 5 and 14, and nothing is drawn on
// 15. The pie from ray (40, 20) to ray (20, 0) runs counter-clockwise over the upper right quarter
// only. The off-bitmap setPixel(99, 99) must be ignored.
INSTANTIATE_TEST_SUITE_P(
    Table, CanvasPixels,
    ::testing::Values(
        PixelCase{"RectangleExcludesRightAndBottom",
                  [](TCanvas& c) { c.brush()->setColor(clRed); c.rectangle(TCanvas::edges(5, 5, 15, 15)); },
                  {{5, 5, clBlack}, {14, 14, clBlack}, {14, 5, clBlack}, {10, 10, clRed}, {15, 15, clWhite}, {15, 10, clWhite}}},
        PixelCase{"FillRectUsesTheBrushOnly",
                  [](TCanvas& c) { c.brush()->setColor(clBlue); c.fillRect(TCanvas::edges(2, 2, 6, 6)); },
                  {{2, 2, clBlue}, {5, 5, clBlue}, {6, 6, clWhite}, {1, 1, clWhite}}},
        PixelCase{"FrameRectIsOnePixelOfBrush",
                  [](TCanvas& c) { c.brush()->setColor(clLime); c.frameRect(TCanvas::edges(2, 2, 10, 10)); },
                  {{2, 2, clLime}, {9, 9, clLime}, {9, 2, clLime}, {5, 5, clWhite}, {10, 10, clWhite}}},
        PixelCase{"ClearBrushLeavesTheInside",
                  [](TCanvas& c) { c.brush()->setStyle(TBrush::bsClear); c.rectangle(TCanvas::edges(5, 5, 15, 15)); },
                  {{5, 5, clBlack}, {10, 10, clWhite}}},
        PixelCase{"EllipseFillsItsMiddleNotItsCorners",
                  [](TCanvas& c) { c.brush()->setColor(clRed); c.ellipse(TCanvas::edges(0, 0, 40, 40)); },
                  {{20, 20, clRed}, {1, 1, clWhite}, {38, 38, clWhite}}},
        PixelCase{"PieFillsOnlyItsSector",
                  [](TCanvas& c) { c.brush()->setColor(clRed); c.pie(TCanvas::edges(0, 0, 40, 40), {40, 20}, {20, 0}); },
                  {{28, 12, clRed}, {12, 28, clWhite}, {12, 12, clWhite}, {28, 28, clWhite}}},
        PixelCase{"LineToStopsBeforeItsEnd",
                  [](TCanvas& c) { c.moveTo(0, 10); c.lineTo(20, 10); },
                  {{0, 10, clBlack}, {10, 10, clBlack}, {10, 11, clWhite}, {21, 10, clWhite}}},
        PixelCase{"PixelsWriteOnePixel",
                  [](TCanvas& c) { c.setPixel(3, 3, clRed); c.setPixel(99, 99, clRed); },
                  {{3, 3, clRed}, {4, 3, clWhite}}}),
    [](const auto& info) { return std::string(info.param.name); });

// One quadrant of the circle in the box (0, 0)-(40, 40), by its middle.
struct Quadrant {
    QPoint from, to;     // the radial points that bound it, counter-clockwise
    QPointF middle;      // on the circle, in the quadrant
    QPointF opposite;    // on the circle, across the centre
};

TEST(CanvasArcs, RunCounterClockwiseFromTheStartRayInEachQuadrant)
{
    // c = 19.5 is the centre of pixels 0 to 39, and r = 19.5 × 0.7071 ≈ 13.79 is the offset to the
    // circle at 45°. The upper right middle is therefore about (33.29, 5.71).
    const double c = 19.5, r = 19.5 * 0.7071;
    const Quadrant quadrants[] = {
        {{40, 20}, {20, 0}, {c + r, c - r}, {c - r, c + r}},   // upper right
        {{20, 0}, {0, 20}, {c - r, c - r}, {c + r, c + r}},    // upper left
        {{0, 20}, {20, 40}, {c - r, c + r}, {c + r, c - r}},   // lower left
        {{20, 40}, {40, 20}, {c + r, c + r}, {c - r, c - r}},  // lower right
    };
    for (const Quadrant& q : quadrants) {
        Surface s;
        s.canvas->arc(TCanvas::edges(0, 0, 40, 40), q.from, q.to);
        EXPECT_TRUE(s.inkNear(q.middle.x(), q.middle.y())) << q.middle.x() << "," << q.middle.y();
        EXPECT_FALSE(s.inkNear(q.opposite.x(), q.opposite.y())) << q.opposite.x() << "," << q.opposite.y();

        // the same rays the other way round draw the other three quadrants
        Surface back;
        // Swapping the rays sweeps the other 270 degrees, so the quadrant's middle stays empty and
        // the opposite point is inked.
        back.canvas->arc(TCanvas::edges(0, 0, 40, 40), q.to, q.from);
        EXPECT_FALSE(back.inkNear(q.middle.x(), q.middle.y()));
        EXPECT_TRUE(back.inkNear(q.opposite.x(), q.opposite.y()));
    }
}

TEST(CanvasArcs, ArcToAndAngleArcLeaveThePenAtTheirEnd)
{
    Surface s;
    s.canvas->moveTo(0, 0);
    // The arc runs from ray (40, 20) to ray (20, 0), and the pen ends at its end, near (20, 0).
    s.canvas->arcTo(TCanvas::edges(0, 0, 40, 40), {40, 20}, {20, 0});
    EXPECT_NEAR(s.canvas->penPos().x(), 20, 1);
    EXPECT_NEAR(s.canvas->penPos().y(), 0, 1);
    // The line from (0, 0) toward (40, 20) has y = x/2, so (19.5, 9.75) lies on it.
    EXPECT_TRUE(s.inkNear(19.5, 9.75)) << "the line from the pen to the arc's start";

    Surface a;
    a.canvas->moveTo(20, 20);
    // Centre (20, 20), radius 10, from 0° sweeping 90° counter-clockwise, so it ends straight
    // above at (20, 10). Its 45° point is (20 + 7.07, 20 − 7.07) = (27.07, 12.93).
    a.canvas->angleArc(20, 20, 10, 0, 90);
    EXPECT_EQ(a.canvas->penPos(), QPoint(20, 10));
    EXPECT_TRUE(a.inkNear(27.07, 12.93));
    EXPECT_TRUE(a.inkNear(25, 20)) << "the line from the centre to the start";
    EXPECT_FALSE(a.inkNear(12.93, 27.07));
}

TEST(CanvasDraw, OpacityRunsFromNothingToAll)
{
    TBitmap black;
    black.setSize(QSize(10, 10));
    black.pixels().fill(Qt::black);
    // This is the red channel of black drawn over white. Opacity 0 leaves 255, opacity 255 gives
    // 0, and 128 gives 255 × (1 − 128/255) = 127, within 2.
    for (const auto& [opacity, red] : {std::pair{0, 255}, {128, 127}, {255, 0}}) {
        Surface s;
        // The 10×10 image placed at (5, 5) covers pixels 5 to 14, so (8, 8) is inside and (15, 15)
        // outside.
        s.canvas->draw(5, 5, black, opacity);
        EXPECT_NEAR(s.at(8, 8) >> 16, red, 2) << "opacity " << opacity;
        EXPECT_EQ(s.at(15, 15), 0xFFFFFF);
    }
}

TEST(CanvasDraw, CopyRectScalesTheSourceIntoTheDestination)
{
    Surface source(10);
    source.canvas->brush()->setColor(clRed);
    source.canvas->fillRect(TCanvas::edges(0, 0, 5, 10));
    source.canvas->brush()->setColor(clBlue);
    source.canvas->fillRect(TCanvas::edges(5, 0, 10, 10));

    Surface s;
    // Scaling 10×10 into 20×20 doubles each source pixel. Destination columns 0 to 9 come from red
    // source columns 0 to 4, and column 10 comes from blue column 5. Nothing is drawn from 20 on.
    s.canvas->copyRect(TCanvas::edges(0, 0, 20, 20), *source.canvas, TCanvas::edges(0, 0, 10, 10));
    EXPECT_EQ(s.at(9, 10), rgb(clRed));
    EXPECT_EQ(s.at(10, 10), rgb(clBlue));
    EXPECT_EQ(s.at(19, 19), rgb(clBlue));
    EXPECT_EQ(s.at(20, 20), 0xFFFFFF);
}

TEST(CanvasText, TextOutFillsBehindTheTextAndMovesThePen)
{
    Surface s(60);
    s.canvas->brush()->setColor(clLime);
    s.canvas->textOut(2, 3, QStringLiteral("Wg"));
    const int w = s.canvas->textWidth(QStringLiteral("Wg"));
    EXPECT_GT(w, 0);
    // The pen moves right by the text width and keeps its y.
    EXPECT_EQ(s.canvas->penPos(), QPoint(2 + w, 3));
    // With a solid brush the text box is filled with the brush colour from its corner at (2, 3);
    // the pixel just left of it stays white.
    EXPECT_EQ(s.at(2, 3), rgb(clLime));
    EXPECT_EQ(s.at(1, 3), 0xFFFFFF);

    Surface clear(60);
    clear.canvas->brush()->setStyle(TBrush::bsClear);
    clear.canvas->textOut(2, 3, QStringLiteral("Wg"));
    // With a clear brush the last column of the top row stays white, so nothing fills behind the
    // text.
    EXPECT_EQ(clear.at(2 + w - 1, 3), 0xFFFFFF);
}

TEST(CanvasFont, HeightFollowsTheResolution)
{
    TFont f;
    f.setSize(12);
    // At the default resolution 12 points is −16 pixels, 12 × 96 / 72. At 300 pixels per inch it
    // is 12 × 300 / 72 = 50. A height of −25 gives back 25 × 72 / 300 = 6 points.
    EXPECT_EQ(f.Height(), -16);
    f.setPixelsPerInch(300);
    EXPECT_EQ(f.Height(), -50);
    f.setHeight(-25);
    EXPECT_EQ(f.Size(), 6);
}

TEST(CanvasTargetless, MeasuresAndDrawsNothing)
{
    // A canvas with no target ignores drawing and reads −1 for any pixel, yet still measures text.
    TCanvas c;
    c.rectangle(TCanvas::edges(0, 0, 10, 10));
    c.lineTo(5, 5);
    EXPECT_EQ(c.pixel(0, 0), -1);
    EXPECT_GT(c.textWidth(QStringLiteral("abc")), 0);
}

} // namespace
