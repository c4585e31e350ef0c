/*
 * Checks that Metafile recognises WMF starts (with and without a placeable header) and EMF starts,
 * works out a natural size, and plays records onto a QPainter where they belong. Each fixture is
 * built record by record with the Wmf or Emf builder. render reads it and plays it onto a white
 * 100 by 100 image, and the tests then probe single pixels. DrawCase and expectDrawn pair each
 * record list with one point that must take an exact colour and one that must stay white.
 * darkPixels counts pixels for text, whose exact glyph shapes vary with the fonts on the machine.
 */
#include "metafile_builders.h"

#include "platform/metafile/Metafile.h"

#include <gtest/gtest.h>
#include <QImage>
#include <QPainter>

using namespace kestro::metafile;
using namespace metafile_builders;

namespace {

// WMF functions and EMF record types the fixtures use.
enum : quint16 {
    wSetBkMode = 0x0102, wSetWindowOrg = 0x020B, wSetWindowExt = 0x020C, wSaveDc = 0x001E, wRestoreDc = 0x0127,
    wMoveTo = 0x0214, wLineTo = 0x0213, wRectangle = 0x041B, wEllipse = 0x0418, wPolygon = 0x0324, wPie = 0x081A,
    wTextOut = 0x0521, wCreatePen = 0x02FA, wCreateBrush = 0x02FC, wCreateFont = 0x02FB, wSelectObject = 0x012D,
    wDeleteObject = 0x01F0, wIntersectClip = 0x0416, wStretchDib = 0x0F43, wSetTextColor = 0x0209,
};
enum : quint32 {
    ePolygon16 = 86, eSetWindowExt = 9, eSetViewportExt = 11, eSetMapMode = 17, eMoveTo = 27, eIntersectClip = 30,
    eSaveDc = 33, eRestoreDc = 34, eSetWorldTransform = 35, eSelectObject = 37, eCreatePen = 38,
    eCreateBrush = 39, eDeleteObject = 40, eEllipse = 42, eRectangle = 43, eLineTo = 54, eBeginPath = 59,
    eEndPath = 60, eFillPath = 62, eStretchDibits = 81, eCreateFont = 82, eTextOutW = 84, eSetTextColor = 24,
    eSetBkMode = 18,
};
// An index with the high bit set names a stock object rather than a table slot; kStock | 4 selects
// the black brush below.
constexpr qint32 kStock = qint32(0x80000000);

// Pixels are compared with these colours exactly, so every probe point sits well away from a
// shape's edge.
const QColor red(255, 0, 0), green(0, 255, 0), blue(0, 0, 255), white(255, 255, 255), black(0, 0, 0);

// Filled white first, so outside points can be compared with white; a failed read is reported but
// the blank image is still returned, so the test carries on.
QImage render(const QByteArray& bytes, QSize size = QSize(100, 100))
{
    QString error;
    const auto m = Metafile::read(bytes, &error);
    EXPECT_TRUE(m) << error.toStdString();
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::white);
    if (m) {
        QPainter p(&img);
        m->play(p, QRectF(QPointF(0, 0), QSizeF(size)));
    }
    return img;
}

int darkPixels(const QImage& img, const QRect& area)
{
    int n = 0;
    // QRect's bottom and right are inclusive, so QRect(0, 70, 100, 30) covers rows 70 to 99 and
    // columns 0 to 99.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += qGray(img.pixel(x, y)) < 128;
    return n;
}

// A red brush selected as object 0 (the first free slot).
Wmf& redBrush(Wmf& w)
{
    return w.rec(wCreateBrush, {0, lo(red), hi(red), 0}).rec(wSelectObject, {0});
}

QByteArray fontFace(const char* face)
{
    QByteArray b(face);
    // Pads the face name with zeros to the 32-byte field that the WMF font record holds.
    b.resize(32, '\0');
    return b;
}

QByteArray utf16(const QString& s)
{
    QByteArray b;
    // QString iterates over UTF-16 code units, so a character outside the basic plane is written
    // as two units.
    for (QChar c : s)
        put16(b, c.unicode());
    return b;
}

// A file of a few records, and a point it paints and one it leaves white.
template <class Builder> struct DrawCase {
    const char* name;
    std::function<void(Builder&)> records;
    QPoint inside, outside;
    QColor colour;
};

template <class Builder> void expectDrawn(const std::vector<DrawCase<Builder>>& cases)
{
    for (const DrawCase<Builder>& c : cases) {
        Builder b;
        c.records(b);
        const QImage img = render(b.bytes());
        EXPECT_EQ(QColor(img.pixel(c.inside)), c.colour) << c.name;
        EXPECT_EQ(QColor(img.pixel(c.outside)), white) << c.name;
    }
}

} // namespace

TEST(Metafile, RecognisesTheThreeStarts)
{
    // A default Wmf carries the placeable header; bare drops it.
    Wmf placeable;
    Wmf bare;
    bare.placeable = false;
    Emf emf;
    EXPECT_TRUE(Metafile::looksLikeMetafile(placeable.bytes()));
    EXPECT_TRUE(Metafile::looksLikeMetafile(bare.bytes()));
    EXPECT_TRUE(Metafile::looksLikeMetafile(emf.bytes()));
    // A PNG signature is refused, and so is an empty array.
    EXPECT_FALSE(Metafile::looksLikeMetafile(QByteArray("\x89PNG\r\n\x1a\n", 8)));
    EXPECT_FALSE(Metafile::looksLikeMetafile(QByteArray()));
    EXPECT_EQ(Metafile::read(placeable.bytes())->kind(), Metafile::Kind::Wmf);
    EXPECT_EQ(Metafile::read(emf.bytes())->kind(), Metafile::Kind::Emf);
}

TEST(Metafile, NaturalSizeFromHeaderWindowOrFrame)
{
    // 2880 by 1440 units at 1440 per inch is 2 by 1 inches, which at 96 pixels per inch gives 192
    // by 96.
    Wmf inches; // 1440 units per inch: 2 by 1 inches
    inches.box = QRect(0, 0, 2880, 1440);
    inches.inch = 1440;
    EXPECT_EQ(Metafile::read(inches.bytes())->size(), QSize(192, 96));

    Wmf window; // as RTF keeps them: no placeable header, the window gives the frame
    window.placeable = false;
    // The window extent {60, 120} gives a size of 120 by 60, since the WMF words run height first,
    // then width.
    window.rec(wSetWindowOrg, {0, 0}).rec(wSetWindowExt, {60, 120});
    EXPECT_EQ(Metafile::read(window.bytes())->size(), QSize(120, 60));

    Wmf drawn; // neither: what it draws
    drawn.placeable = false;
    // The words run bottom, right, top, left, so the drawing spans 20 to 80 across and 10 to 50
    // down: 60 by 40, within 2 pixels.
    drawn.rec(wRectangle, {50, 80, 10, 20});
    const auto m = Metafile::read(drawn.bytes());
    ASSERT_TRUE(m);
    EXPECT_NEAR(m->size().width(), 60, 2);
    EXPECT_NEAR(m->size().height(), 40, 2);

    // An empty Emf has only the builder's header, whose frame gives 100 by 100.
    EXPECT_EQ(Metafile::read(Emf().bytes())->size(), QSize(100, 100));
}

TEST(Metafile, WmfRecordsDrawWhereTheySay)
{
    const std::vector<DrawCase<Wmf>> cases = {
        {"rectangle", [](Wmf& w) { redBrush(w).rec(wRectangle, {50, 50, 10, 10}); }, {30, 30}, {70, 70}, red},
        {"ellipse", [](Wmf& w) { redBrush(w).rec(wEllipse, {90, 90, 10, 10}); }, {50, 50}, {12, 12}, red},
        {"polygon", [](Wmf& w) { redBrush(w).rec(wPolygon, {3, 10, 10, 90, 10, 10, 90}); }, {20, 20}, {80, 80}, red},
        {"pie, first quadrant", [](Wmf& w) { redBrush(w).rec(wPie, {10, 50, 50, 90, 90, 90, 10, 10}); },
         {65, 35}, {35, 65}, red},
        {"pen line", [](Wmf& w) {
             // MoveTo {50, 0} and LineTo {50, 100} are y then x, so the 5-pixel blue line runs
             // across at y 50: (50, 50) lies on it and (50, 20) does not.
             w.rec(wCreatePen, {0, 5, 0, lo(blue), hi(blue)}).rec(wSelectObject, {0})
                 .rec(wMoveTo, {50, 0}).rec(wLineTo, {50, 100});
         }, {50, 50}, {50, 20}, blue},
        {"unknown record skipped", [](Wmf& w) { redBrush(w).rec(0x0999, {1, 2, 3}).rec(wRectangle, {50, 50, 10, 10}); },
         {30, 30}, {70, 70}, red},
        {"clip rectangle", [](Wmf& w) {
             // The clip words {100, 50, 0, 0} give left 0, top 0, right 50, bottom 100, so the
             // full-size rectangle stays red only on the left half.
             redBrush(w).rec(wIntersectClip, {100, 50, 0, 0}).rec(wRectangle, {100, 100, 0, 0});
         }, {25, 50}, {75, 50}, red},
        {"restored brush", [](Wmf& w) {
             // The blue brush goes into slot 1 and is selected after the save; restoring by -1
             // brings back the red brush for the rectangle.
             redBrush(w).rec(wSaveDc, {}).rec(wCreateBrush, {0, lo(blue), hi(blue), 0}).rec(wSelectObject, {1})
                 .rec(wRestoreDc, {-1}).rec(wRectangle, {50, 50, 10, 10});
         }, {30, 30}, {70, 70}, red},
        {"deleted object keeps the selection", [](Wmf& w) {
             // Deleting the brush that is still selected must leave it in use for the next shape.
             redBrush(w).rec(wDeleteObject, {0}).rec(wRectangle, {50, 50, 10, 10});
         }, {30, 30}, {70, 70}, red},
        {"window maps onto the picture", [](Wmf& w) {
             // A 1000-unit window mapped onto the 100-pixel picture scales by 0.1, so the
             // rectangle up to 500 ends at pixel 50.
             redBrush(w).rec(wSetWindowOrg, {0, 0}).rec(wSetWindowExt, {1000, 1000}).rec(wRectangle, {500, 500, 0, 0});
         }, {40, 40}, {60, 60}, red},
        {"stretched bitmap", [](Wmf& w) {
             // The two words hold the raster operation 0x00CC0020 (SRCCOPY), then usage, the 2 by
             // 2 source, and the destination as height 80, width 80, y 10, x 10, so the bitmap
             // covers 10 to 90.
             w.rec(wStretchDib, {0x0020, 0x00CC, 0, 2, 2, 0, 0, 80, 80, 10, 10}, dibHeader() + dibBits());
         }, {30, 30}, {5, 5}, red},
    };
    expectDrawn(cases);
}

TEST(Metafile, WmfBitmapKeepsItsRowsAndColumns)
{
    Wmf w;
    // A 100 by 100 destination at 0, 0 gives each DIB pixel one quadrant; the four expected
    // colours fail if rows or columns come out flipped.
    w.rec(wStretchDib, {0x0020, 0x00CC, 0, 2, 2, 0, 0, 100, 100, 0, 0}, dibHeader() + dibBits());
    const QImage img = render(w.bytes());
    EXPECT_EQ(QColor(img.pixel(25, 25)), red);
    EXPECT_EQ(QColor(img.pixel(75, 25)), green);
    EXPECT_EQ(QColor(img.pixel(25, 75)), blue);
    EXPECT_EQ(QColor(img.pixel(75, 75)), white);
}

TEST(Metafile, WmfTextInTheSelectedFontAndColour)
{
    Wmf w;
    // Height -40 asks for 40-pixel characters and weight 700 for bold; background mode 1 is
    // transparent, so only the glyphs are painted.
    w.rec(wCreateFont, {-40, 0, 0, 0, 700, 0, 0, 0, 0}, fontFace("Sans"))
        .rec(wSelectObject, {0})
        .rec(wSetTextColor, {lo(blue), hi(blue)})
        .rec(wSetBkMode, {1})
        .rec(wTextOut, {4}, QByteArray("MMMM") + QByteArray::fromHex("14000a00")); // top at y 20, x 10
    const QImage img = render(w.bytes());
    int bluePixels = 0;
    // Counts strongly blue pixels in the band from y 20 to 61 and x 10 to 99, where 40-pixel
    // glyphs whose top is at y 20 must land.
    for (int y = 20; y < 62; ++y)
        for (int x = 10; x < 100; ++x)
            bluePixels += qBlue(img.pixel(x, y)) > 200 && qRed(img.pixel(x, y)) < 100;
    EXPECT_GT(bluePixels, 200);
    EXPECT_EQ(darkPixels(img, QRect(0, 70, 100, 30)), 0); // aligned by its top
}

TEST(Metafile, EmfRecordsDrawWhereTheySay)
{
    auto redBrushE = [](Emf& e) -> Emf& {
        // Brush handle 1 with style 0 and the red colour, then that handle selected.
        return e.rec(eCreateBrush, {1, 0, qint32(colorRef(red)), 0}).rec(eSelectObject, {1});
    };
    const std::vector<DrawCase<Emf>> cases = {
        {"rectangle", [&](Emf& e) { redBrushE(e).rec(eRectangle, {10, 10, 50, 50}); }, {30, 30}, {70, 70}, red},
        {"stock black brush", [](Emf& e) { e.rec(eSelectObject, {kStock | 4}).rec(eEllipse, {10, 10, 90, 90}); },
         {50, 50}, {12, 12}, black},
        {"16-bit polygon", [&](Emf& e) {
             // Unlike WMF, EMF coordinates run x then y; the packed points are (10,10), (90,10)
             // and (10,90).
             redBrushE(e).rec(ePolygon16, {0, 0, 0, 0, 3, 10 | 10 << 16, 90 | 10 << 16, 10 | 90 << 16});
         }, {20, 20}, {80, 80}, red},
        {"pen line", [](Emf& e) {
             // Pen handle 2, width 5; the line runs down at x 50, so (50, 50) lies on it and (20,
             // 50) does not.
             e.rec(eCreatePen, {2, 0, 5, 0, qint32(colorRef(blue))}).rec(eSelectObject, {2})
                 .rec(eMoveTo, {50, 0}).rec(eLineTo, {50, 100});
         }, {50, 50}, {20, 50}, blue},
        {"unknown record skipped", [&](Emf& e) { redBrushE(e).rec(200, {1, 2}).rec(eRectangle, {10, 10, 50, 50}); },
         {30, 30}, {70, 70}, red},
        {"clip rectangle", [&](Emf& e) {
             // Clipping to 0..50 across by 0..100 down keeps the full-size rectangle red only on
             // the left half.
             redBrushE(e).rec(eIntersectClip, {0, 0, 50, 100}).rec(eRectangle, {0, 0, 100, 100});
         }, {25, 50}, {75, 50}, red},
        {"restored clip", [&](Emf& e) {
             // The 10 by 10 clip is dropped by the restore, so the rectangle reaches (30, 30)
             // unclipped.
             redBrushE(e).rec(eSaveDc, {}).rec(eIntersectClip, {0, 0, 10, 10}).rec(eRestoreDc, {-1})
                 .rec(eRectangle, {0, 0, 50, 50});
         }, {30, 30}, {70, 70}, red},
        {"anisotropic mapping", [&](Emf& e) {
             // Map mode 8 is anisotropic; window 1000 onto viewport 100 scales by 0.1, so the
             // rectangle up to 500 ends at pixel 50.
             redBrushE(e).rec(eSetMapMode, {8}).rec(eSetWindowExt, {1000, 1000}).rec(eSetViewportExt, {100, 100})
                 .rec(eRectangle, {0, 0, 500, 500});
         }, {40, 40}, {60, 60}, red},
        {"world transform", [&](Emf& e) {
             // floatBits carries a float's bit pattern in a 32-bit field; the transform shifts by
             // 50, 50, so the 0..40 rectangle lands at 50..90.
             redBrushE(e).rec(eSetWorldTransform, {floatBits(1), 0, 0, floatBits(1), floatBits(50), floatBits(50)})
                 .rec(eRectangle, {0, 0, 40, 40});
         }, {70, 70}, {30, 30}, red},
        {"filled path", [&](Emf& e) {
             // The path is the triangle (10,10), (90,10), (10,90); (20, 20) is inside it, and (80,
             // 80) lies beyond its long side.
             redBrushE(e).rec(eBeginPath, {}).rec(eMoveTo, {10, 10}).rec(eLineTo, {90, 10}).rec(eLineTo, {10, 90})
                 .rec(eEndPath, {}).rec(eFillPath, {0, 0, 0, 0});
         }, {20, 20}, {80, 80}, red},
        {"deleted handle", [&](Emf& e) {
             // Deleting handle 1 while it is selected must leave the red brush in use.
             redBrushE(e).rec(eDeleteObject, {1}).rec(eRectangle, {10, 10, 50, 50});
         }, {30, 30}, {70, 70}, red},
    };
    expectDrawn(cases);
}

TEST(Metafile, EmfStretchDibitsAndText)
{
    Emf e;
    const QByteArray header = dibHeader(), bits = dibBits();
    // The EMF record header of 8 bytes plus the 18 fields of 4 bytes comes to 80, so the DIB
    // header starts right after the fields and the bits right after the header.
    const qint32 offBmi = 80, offBits = offBmi + qint32(header.size());
    e.rec(eStretchDibits, {0, 0, 0, 0, 0, 0, 0, 0, 2, 2, offBmi, qint32(header.size()), offBits, qint32(bits.size()),
                           0, 0x00CC0020, 100, 50},
          header + bits);
    QByteArray face = utf16(QStringLiteral("Sans"));
    face.resize(64, '\0');
    // Handle 3 with height -30 and weight 400; the 64-byte UTF-16 face name is padded out with
    // zeros to the record's full length.
    e.rec(eCreateFont, {3, -30, 0, 0, 0, 400, 0, 0}, face.leftJustified(64 + 92, '\0'))
        .rec(eSelectObject, {3})
        .rec(eSetTextColor, {qint32(colorRef(black))})
        .rec(eSetBkMode, {1});
    const QString text = QStringLiteral("ЖЖЖ");
    // The string offset 76 is the 8-byte header plus the 17 fields of 4 bytes, so the three
    // characters follow the fields; the reference point is x 10, y 60.
    e.rec(eTextOutW, {0, 0, 0, 0, 1, 0, 0, 10, 60, 3, 76, 0, 0, 0, 0, 0, 0}, utf16(text));
    const QImage img = render(e.bytes());
    // The bitmap is drawn 100 by 50, so its quadrants are 50 by 25 in the top half.
    EXPECT_EQ(QColor(img.pixel(25, 10)), red);
    EXPECT_EQ(QColor(img.pixel(75, 10)), green);
    EXPECT_EQ(QColor(img.pixel(25, 40)), blue);
    EXPECT_GT(darkPixels(img, QRect(10, 60, 90, 35)), 50);
    // Rows 51 to 58, between the bitmap's bottom at 50 and the text's top at 60, must stay clear,
    // which checks that the text hangs from its reference point.
    EXPECT_EQ(darkPixels(img, QRect(0, 51, 100, 8)), 0);
}

TEST(Metafile, PlaysScaledIntoTheTarget)
{
    Wmf w;
    redBrush(w).rec(wRectangle, {50, 50, 0, 0});
    const auto m = Metafile::read(w.bytes());
    QImage img(300, 200, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    // The picture is mapped onto x 100..300: the rectangle covering half of it each way lands on
    // 100..200 across by 0..100 down.
    m->play(p, QRectF(100, 0, 200, 200));
    // Ends painting so every stroke is on the image before pixels are read.
    p.end();
    EXPECT_EQ(QColor(img.pixel(150, 50)), red);
    EXPECT_EQ(QColor(img.pixel(50, 50)), white);
    EXPECT_EQ(QColor(img.pixel(250, 150)), white);
}
