// The canvas's kept text layouts draw what drawText draws, pixel for pixel,
// the first time and when taken from what was kept.

#include "platform/report_designer/LaidOutText.h"

#include <QImage>
#include <gtest/gtest.h>

using namespace kestro::report::design;

namespace {

struct Case {
    const char* text;
    int flags;
    QRectF rect;
    int pixelSize;
    bool bold;
    bool italic = false;
};

// Drawn as the canvas draws a memo: kept within its frame, two pixels
// around the text's box, when `framed`.
QImage drawn(const Case& c, bool kept, bool framed = false)
{
    QImage image(120, 90, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(c.pixelSize);
    f.setBold(c.bold);
    f.setItalic(c.italic);
    p.setFont(f);
    p.setPen(Qt::black);
    const QRectF frame = c.rect.adjusted(-2, -1, 2, 1);
    if (kept) {
        drawLaidOutText(p, c.rect, c.flags, QString::fromUtf8(c.text), framed ? frame : QRectF());
    } else {
        if (framed) p.setClipRect(frame);
        p.drawText(c.rect, c.flags, QString::fromUtf8(c.text));
    }
    return image;
}

TEST(LaidOutText, DrawsWhatDrawTextDraws)
{
    const int wrap = Qt::TextWordWrap;
    const Case cases[] = {
        {"[Report.\"f3\"] 12", Qt::AlignRight | Qt::AlignTop | wrap, QRectF(2, 1, 64, 16), 13, false},
        {"[Report.\"f3\"] 12", Qt::AlignRight | Qt::AlignTop | wrap, QRectF(2.5, 1.25, 64, 16), 13, true},
        // the second line's top a pixel or a few inside the box's bottom
        {"[Report.\"f3\"] 12", Qt::AlignRight | Qt::AlignTop | wrap, QRectF(2, 1, 64, 17), 13, false},
        {"[Report.\"f3\"] 12", Qt::AlignRight | Qt::AlignTop | wrap, QRectF(2, 1, 64, 18), 13, false},
        {"[Report.\"f3\"] 12", Qt::AlignRight | Qt::AlignTop | wrap, QRectF(2, 1.5, 64, 19), 13, false},
        {"[Report.\"f3\"] 12", Qt::AlignRight | Qt::AlignBottom | wrap, QRectF(2, 1, 64, 17), 13, false},
        {"Total", Qt::AlignLeft | Qt::AlignTop | wrap, QRectF(4, 4, 100, 20), 13, false},
        {"Total  ", Qt::AlignRight | Qt::AlignVCenter, QRectF(4, 4, 100, 20), 13, false},
        {"centred text that wraps over lines", Qt::AlignHCenter | Qt::AlignVCenter | wrap, QRectF(3, 3, 80, 80), 11, false},
        {"first line\nsecond line\r\nthird", Qt::AlignLeft | Qt::AlignBottom | wrap, QRectF(0, 0, 110, 70), 12, false},
        {"first line\nsecond line", Qt::AlignRight | Qt::AlignTop, QRectF(0, 0, 110, 70), 12, true},
        {"too long to fit the box at all", Qt::AlignLeft | Qt::AlignTop, QRectF(5, 5, 40, 12), 13, false},
        {"many words in a low box that cuts lines", Qt::AlignLeft | Qt::AlignTop | wrap, QRectF(5, 5, 60, 20), 13, false},
        {"many words in a low box that cuts lines", Qt::AlignLeft | Qt::AlignBottom | wrap, QRectF(5, 5, 60, 20), 13, false},
        {"Straße ÄÖÜ €", Qt::AlignLeft | Qt::AlignTop | wrap, QRectF(1, 1, 110, 30), 14, false},
        // glyphs reaching past their advance, out of the frame and well inside it
        {"elf", Qt::AlignRight | Qt::AlignTop, QRectF(2, 1, 60, 40), 30, false, true},
        {"jelf", Qt::AlignLeft | Qt::AlignBottom, QRectF(2, 1, 60, 40), 30, true, true},
        {"elf", Qt::AlignHCenter | Qt::AlignVCenter, QRectF(2, 1, 100, 40), 30, false, true},
    };
    for (const Case& c : cases) {
        const QImage expected = drawn(c, false);
        QImage blank(expected.size(), expected.format());
        blank.fill(Qt::white);
        ASSERT_NE(expected, blank) << c.text << " drew nothing";
        EXPECT_EQ(drawn(c, true), expected) << c.text << " (laid out)";
        EXPECT_EQ(drawn(c, true), expected) << c.text << " (kept)";
        EXPECT_EQ(drawn(c, true, true), drawn(c, false, true)) << c.text << " (framed)";
    }
}

// What the layout does not reproduce goes to drawText itself.
TEST(LaidOutText, HandsOtherTextsToDrawText)
{
    const Case cases[] = {
        {"a\tb", Qt::AlignLeft | Qt::AlignTop, QRectF(2, 2, 100, 20), 13, false},
        {"&File", Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic, QRectF(2, 2, 100, 20), 13, false},
        {"שלום עולם", Qt::AlignLeft | Qt::AlignTop, QRectF(2, 2, 100, 20), 13, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(drawn(c, true), drawn(c, false)) << c.text;
        EXPECT_EQ(drawn(c, true, true), drawn(c, false, true)) << c.text << " (framed)";
    }
}

} // namespace
