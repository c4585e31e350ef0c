// Metafile pictures in rich text: shown in the editor, written back as read.

#include "platform/metafile/metafile_builders.h"

#include "platform/rtf/RtfDocument.h"
#include "platform/rtf/TframeRichView.h"

#include <gtest/gtest.h>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

using namespace metafile_builders;
using kestro::rtf::PictureData;

namespace {

// A red rectangle over the left half of a 100 x 100 picture.
QByteArray redLeftHalfWmf()
{
    // The builder's records are chained in drawing order, and bytes() turns them into the data
    // that is embedded as hex and later expected back unchanged.
    Wmf w;
    w.placeable = false; // RTF keeps metafiles without it
    w.rec(0x020B, {0, 0}).rec(0x020C, {100, 100})
        .rec(0x02FC, {0, 0xFF, 0, 0}).rec(0x012D, {0})
        .rec(0x02FA, {5, 0, 0, 0xFF, 0}).rec(0x012D, {1}) // no outline
        .rec(0x041B, {100, 50, 0, 0});
    return w.bytes();
}

QByteArray redLeftHalfEmf()
{
    Emf e;
    e.rec(39, {1, 0, 0xFF, 0}).rec(37, {1}).rec(37, {qint32(0x80000008)}).rec(43, {0, 0, 50, 100});
    return e.bytes();
}

// Counts strongly red pixels with both edges included, since the loops run to bottom() and
// right(); a 30 x 80 area holds 2400 pixels.
int redPixels(const QImage& img, const QRect& area)
{
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = img.pixelColor(x, y);
            n += c.red() > 200 && c.green() < 60 && c.blue() < 60;
        }
    return n;
}

} // namespace

TEST(RtfMetafile, EditorShowsThePictureAndWritesItsBytesBack)
{
    struct Case {
        const char* kind;
        QByteArray bytes;
    };
    for (const Case& c : {Case{"wmetafile8", redLeftHalfWmf()}, Case{"emfblip", redLeftHalfEmf()}}) {
        // Goal sizes of 1500 twips give a shown size of 100 x 100 pixels at 15 twips per pixel.
        const QString rtf = QStringLiteral("{\\rtf1 {\\pict\\%1\\picw2646\\pich2646\\picwgoal1500\\pichgoal1500 %2}\\par}")
                                .arg(QLatin1String(c.kind), QString::fromLatin1(c.bytes.toHex()));
        TframeRichView frame;
        frame.resize(400, 300);
        frame.show();
        frame.setTextRtf(rtf);
        QTextEdit* editor = frame.editor();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
        // The picture is 100 x 100 at the top left of the text: red on its
        // left half only.
        const QImage shown = editor->viewport()->grab().toImage();
        QTextCursor cursor(editor->document());
        const QRect box = editor->cursorRect(cursor);
        // The left probe covers x+10 to x+39 and the right one x+60 to x+89, both 10 to 89 down,
        // where x is the caret's left edge; both keep clear of the middle at 50.
        const QRect left(box.left() + 10, 10, 30, 80), right(box.left() + 60, 10, 30, 80);
        // More than 2160, nine tenths of the 2400 left-probe pixels, must be red.
        EXPECT_GT(redPixels(shown, left), 30 * 80 * 9 / 10) << c.kind;
        EXPECT_EQ(redPixels(shown, right), 0) << c.kind;

        // At position 1 the character before the cursor is the picture, so charFormat() returns
        // its format.
        cursor.setPosition(1);
        EXPECT_EQ(cursor.charFormat().property(PictureData).toByteArray(), c.bytes) << c.kind;
        QString written = frame.textRtf();
        // Line breaks are dropped so that the hex still matches as one run if the writer splits it
        // across lines.
        written.remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
        EXPECT_TRUE(written.contains(QString::fromLatin1(c.bytes.toHex()))) << c.kind;
        EXPECT_TRUE(written.contains(QStringLiteral("\\%1").arg(QLatin1String(c.kind)))) << c.kind;
    }
}
