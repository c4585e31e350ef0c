// Picture formats by signature, the size rule and resizing into JPEG.

#include "platform/files/FileUtils.h"
#include "platform/graphics/HeldPicture.h"

#include "database/test_helpers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QTemporaryDir>

using namespace kestro;
using kestro::test::writeFile;

namespace {

QString q(const char* s) { return QString::fromUtf8(s); }

} // namespace

TEST(HeldPicture, DetectFileFormat)
{
    // Each case pairs leading bytes with the index DetectFileFormat returns; 12 is what the cases
    // give for input it does not match, such as a cut PNG signature, a lone byte or nothing at
    // all.
    const struct {
        QByteArray data;
        int index;
    } cases[] = {
        {QByteArray::fromHex("89504E470D0A1A0A"), 10},
        {QByteArray::fromHex("89504E470D"), 12}, // shorter than the PNG signature
        {QByteArray::fromHex("49492A00"), 8},
        {QByteArray::fromHex("4D4D002A"), 12},
        {QByteArray::fromHex("42"), 12},
        {QByteArray::fromHex("424D0000"), 0},
        {QByteArray::fromHex("00000100"), 1},
        {QByteArray::fromHex("00000200"), 2},
        {QByteArray("RIFF...."), 3},
        {QByteArray("MThd"), 4},
        {QByteArray("HUCx"), 5},
        {QByteArray::fromHex("FFD8FFE0"), 6},
        {QByteArray("GIF89a"), 7},
        {QByteArray::fromHex("4D4F3304"), 9},
        {QByteArray::fromHex("0A05"), 11},
        {QByteArray(), 12},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DetectFileFormat(c.data), c.index) << c.data.toHex().toStdString();
}

TEST(HeldPicture, SizeRule)
{
    // w and h are the picture's size, nw and nh the requested size with -1 for a side to derive,
    // ew and eh the expected result; 3 by 2 asked 5 wide gives 5 * 2 / 3 = 3.33, so 3 high, and
    // when both sides are given they are taken as they are.
    const struct {
        int w, h, nw, nh, ew, eh;
    } cases[] = {
        {3, 2, 5, -1, 5, 3},     // 3.333 -> 3
        {3, 2, -1, 3, 4, 3},     // 4.5 -> 4 (half to even)
        {3, 2, -1, 5, 8, 5},     // 7.5 -> 8
        {400, 300, 200, -1, 200, 150},
        {400, 300, -1, -1, 400, 300},
        {400, 300, 10, 10, 10, 10},
    };
    for (const auto& c : cases) {
        int nw = c.nw, nh = c.nh;
        // ResizeTarget writes the derived sides back into nw and nh in place.
        ResizeTarget(c.w, c.h, nw, nh);
        EXPECT_EQ(nw, c.ew) << c.w << "x" << c.h << " " << c.nw << "," << c.nh;
        EXPECT_EQ(nh, c.eh) << c.w << "x" << c.h << " " << c.nw << "," << c.nh;
    }
}

TEST(HeldPicture, ResizeWritesJpegOfTheRuledSize)
{
    QTemporaryDir dir;
    QImage img(400, 300, QImage::Format_RGB32);
    img.fill(Qt::red);
    const QString png = dir.filePath(QStringLiteral("in.png"));
    const QString tif = dir.filePath(QStringLiteral("in.tif"));
    ASSERT_TRUE(img.save(png, "PNG"));
    ASSERT_TRUE(img.save(tif, "TIFF"));
    const QString out = dir.filePath(QStringLiteral("out.jpg"));

    // 200 wide with the height left at -1 keeps the 4:3 shape: 300 * 200 / 400 = 150 high.
    ASSERT_TRUE(PictureResizeToJpg(png, out, 200, -1, 90));
    QImageReader r(out);
    EXPECT_EQ(r.format(), QByteArray("jpeg"));
    EXPECT_EQ(r.size(), QSize(200, 150));
    // With no size given the TIFF is converted at its own 400 by 300.
    ASSERT_TRUE(PictureResizeToJpg(tif, out));
    EXPECT_EQ(QImage(out).size(), QSize(400, 300));

    // The JPEG is resized onto itself to 60 high: 400 * 60 / 300 = 80 wide.
    ASSERT_TRUE(JpegResize(out, out, -1, 60));
    EXPECT_EQ(QImage(out).size(), QSize(80, 60));
    // JpegResize refuses a PNG source with EPictureError instead of converting it.
    EXPECT_THROW(JpegResize(png, out), EPictureError);
}

TEST(HeldPicture, UnloadableFormatsAndErrors)
{
    QTemporaryDir dir;
    const QString icon = dir.filePath(QStringLiteral("x.ico"));
    // Only an icon header: PictureResizeToJpg returns false for this format and leaves no output
    // file.
    writeFile(icon, QByteArray::fromHex("0000010001001010"));
    const QString out = dir.filePath(QStringLiteral("out.jpg"));
    EXPECT_FALSE(PictureResizeToJpg(icon, out));
    EXPECT_FALSE(QFile::exists(out));

    const QString damaged = dir.filePath(QStringLiteral("bad.png"));
    // A PNG signature followed by junk is taken as PNG but cannot be decoded, which throws
    // EPictureError rather than returning false.
    writeFile(damaged, QByteArray::fromHex("89504E470D0A1A0A") + QByteArray(40, 'z'));
    EXPECT_THROW(PictureResizeToJpg(damaged, out), EPictureError);
    // A missing source and, further down, a target in a folder that does not exist both throw
    // EFileError.
    EXPECT_THROW(PictureResizeToJpg(dir.filePath(QStringLiteral("none.png")), out), EFileError);

    QImage img(10, 10, QImage::Format_RGB32);
    img.fill(Qt::blue);
    const QString png = dir.filePath(QStringLiteral("ok.png"));
    ASSERT_TRUE(img.save(png));
    EXPECT_THROW(PictureResizeToJpg(png, dir.filePath(QStringLiteral("no/such/dir/o.jpg"))), EFileError);
}
