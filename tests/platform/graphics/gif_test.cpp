// GIF pictures written and read back by our reader and by Pillow, and
// damaged files refused.

#include "platform/graphics/Gif.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

using namespace kestro::graphics;

namespace {

// Pillow comes from the system's packages (python3-pil).
const QString kSystemPython = QStringLiteral("/usr/bin/python3");

// An opaque RGB32 picture of one colour, 16 by 8 unless a size is given, so any pixel read back
// stands for the whole frame.
QImage filled(QColor c, QSize size = {16, 8})
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

// Three one-colour frames with delays 10, 25 and the default; the damage tests use it as a known
// good file to cut and flip.
QByteArray threeFrames()
{
    TGIFImage gif;
    gif.add(filled(Qt::red), 10);
    gif.add(filled(Qt::green), 25);
    gif.add(filled(Qt::blue));
    return gif.save();
}

TEST(Gif, RoundTripKeepsFramesDelaysAndLoops)
{
    TGIFImage gif;
    gif.add(filled(Qt::red), 10);
    gif.add(filled(Qt::green), 25);
    gif.add(filled(Qt::blue));
    gif.setLoops(3);
    TGIFImage back;
    back.load(gif.save());
    ASSERT_EQ(back.frames().size(), 3u);
    EXPECT_EQ(back.loops(), 3);
    const QRgb colours[] = {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255)};
    // The blue frame was added without a delay, so it reads back as 0.
    const int delays[] = {10, 25, 0};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(back.frames()[i].delay, delays[i]);
        EXPECT_EQ(back.frames()[i].image.size(), QSize(16, 8));
        // The alpha byte is forced to full before comparing, so only the colour channels decide.
        EXPECT_EQ(back.frames()[i].image.pixel(3, 3) | 0xFF000000, colours[i]) << i;
    }
}

TEST(Gif, LoopsNeedFramesAndZeroMeansForEver)
{
    TGIFImage empty;
    empty.setLoops(0);
    // A loop count set on an image without frames is not kept: setLoops(0) still leaves kNoLoop.
    EXPECT_EQ(empty.loops(), TGIFImage::kNoLoop);

    TGIFImage gif;
    gif.add(filled(Qt::red));
    gif.add(filled(Qt::blue));
    TGIFImage once;
    once.load(gif.save());
    // Without setLoops the written file carries no loop count and reads back as kNoLoop, while a
    // written 0 reads back as 0, meaning endless.
    EXPECT_EQ(once.loops(), TGIFImage::kNoLoop);
    gif.setLoops(0);
    TGIFImage endless;
    endless.load(gif.save());
    EXPECT_EQ(endless.loops(), 0);
}

TEST(Gif, SeeThroughPixelsStaySeeThrough)
{
    QImage img(8, 8, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    img.setPixel(2, 2, qRgb(255, 0, 0));
    TGIFImage gif;
    gif.add(img);
    TGIFImage back;
    back.load(gif.save());
    ASSERT_EQ(back.frames().size(), 1u);
    // The transparent background comes back with alpha 0, while the one opaque pixel keeps its
    // exact colour.
    EXPECT_EQ(qAlpha(back.frames()[0].image.pixel(0, 0)), 0);
    EXPECT_EQ(back.frames()[0].image.pixel(2, 2), qRgb(255, 0, 0));
}

TEST(Gif, PillowReadsWhatWeWrite)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("anim.gif"));
    TGIFImage gif;
    gif.add(filled(Qt::red), 10);
    gif.add(filled(Qt::green), 25);
    gif.add(filled(Qt::blue), 7);
    gif.setLoops(0);
    gif.saveToFile(file);
    QProcess py;
    // Pillow gives durations in milliseconds, ten times our delays (10 becomes 100), reads the
    // written 0 as its loop value, and samples pixel (3, 3) of each frame as RGB.
    py.start(kSystemPython, {QStringLiteral("-c"), QStringLiteral(R"(
import sys
from PIL import Image
im = Image.open(sys.argv[1])
out = []
for i in range(im.n_frames):
    im.seek(i)
    out.append('%d:%s' % (im.info.get('duration', -1), im.convert('RGB').getpixel((3, 3))))
print(im.n_frames, im.info.get('loop', 'none'), ' '.join(out))
)"), file});
    ASSERT_TRUE(py.waitForFinished(30000));
    // When the script fails, for example because Pillow cannot be imported, its standard error is
    // shown with the failure.
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    EXPECT_EQ(QString::fromUtf8(py.readAllStandardOutput()).trimmed().toStdString(),
              "3 0 100:(255, 0, 0) 250:(0, 255, 0) 70:(0, 0, 255)");
}

TEST(Gif, WeReadWhatPillowWrites)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("pillow.gif"));
    QProcess py;
    // Pillow writes two 12 by 6 frames, red then blue, with 40 and 90 millisecond durations and 5
    // loops.
    py.start(kSystemPython, {QStringLiteral("-c"), QStringLiteral(R"(
import sys
from PIL import Image
frames = [Image.new('RGB', (12, 6), c) for c in ((255, 0, 0), (0, 0, 255))]
frames[0].save(sys.argv[1], save_all=True, append_images=frames[1:], duration=[40, 90], loop=5)
)"), file});
    ASSERT_TRUE(py.waitForFinished(30000));
    ASSERT_EQ(py.exitCode(), 0) << py.readAllStandardError().toStdString();
    TGIFImage gif;
    gif.loadFromFile(file);
    ASSERT_EQ(gif.frames().size(), 2u);
    EXPECT_EQ(gif.loops(), 5);
    // Milliseconds become our hundredths of a second: 40 gives 4 and 90 gives 9.
    EXPECT_EQ(gif.frames()[0].delay, 4);
    EXPECT_EQ(gif.frames()[1].delay, 9);
    EXPECT_EQ(gif.frames()[1].image.pixel(1, 1), qRgb(0, 0, 255));
}

TEST(Gif, DamagedFilesAreErrorsNotCrashes)
{
    const QByteArray good = threeFrames();
    // Keeps the good file but replaces the seven bytes after the six-byte signature, where the
    // screen size is held, so the screen claims 65535 by 65535.
    const QByteArray hugeScreen = QByteArray("GIF89a\xFF\xFF\xFF\xFF\x00\x00\x00", 13) + good.mid(13);
    // Half a file, the first 20 bytes, a bare signature, text that is not a GIF, and the huge
    // screen must each throw GraphicError.
    const QByteArray cases[] = {good.left(good.size() / 2), good.left(20), QByteArray("GIF89a"), QByteArray("not a gif"),
                                hugeScreen};
    for (const QByteArray& data : cases) {
        TGIFImage gif;
        // The input's size is printed on failure to tell the cases apart.
        EXPECT_THROW(gif.load(data), GraphicError) << data.size();
    }
}

TEST(Gif, EveryCutAndFlippedByteIsAnErrorOrAPicture)
{
    const QByteArray good = threeFrames();
    // A load passes if it throws GraphicError or yields at least one frame; any other exception or
    // a load that gives no frames fails the check.
    auto survives = [](const QByteArray& data) {
        TGIFImage gif;
        try {
            gif.load(data);
            return !gif.frames().empty();
        } catch (const GraphicError&) {
            return true;
        }
    };
    // Every prefix, from the empty array up to one byte short of the whole file.
    for (qsizetype n = 0; n < good.size(); ++n) EXPECT_TRUE(survives(good.left(n))) << "cut at " << n;
    // Starts at 6 so the signature stays intact and the parser goes past it; each later byte is
    // inverted on its own.
    for (qsizetype i = 6; i < good.size(); ++i) {
        QByteArray bad = good;
        bad[i] = char(bad[i] ^ 0xFF);
        EXPECT_TRUE(survives(bad)) << "flipped " << i;
    }
}

} // namespace
