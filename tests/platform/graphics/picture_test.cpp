// Pictures chosen by extension or first bytes, written back as loaded, and
// damaged or foreign files refused with an error.

#include "platform/graphics/Canvas.h"
#include "platform/graphics/Gif.h"
#include "platform/graphics/Picture.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

using namespace kestro::graphics;

namespace {

// Encodes a red 6 by 4 picture in the named Qt format into memory, giving each case the exact
// bytes to compare with what is written back.
QByteArray encoded(const char* format, QSize size = {6, 4})
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    img.save(&b, format);
    return out;
}

void write(const QString& path, const QByteArray& data)
{
    // An ASSERT in a void helper only returns from the helper, so a failed open leaves the file
    // unwritten while the test goes on.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

TEST(Picture, KindFollowsTheFile)
{
    QTemporaryDir dir;
    struct Case {
        const char* file;
        QByteArray data;
        const char* kind;
    } cases[] = {
        {"a.bmp", encoded("BMP"), "TBitmap"},
        {"a.jpg", encoded("JPEG"), "TJpegImage"},
        {"a.png", encoded("PNG"), "TPngImage"},
        {"a.dat", encoded("PNG"), "TPngImage"}, // no known extension: the first bytes decide
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(QLatin1String(c.file));
        write(path, c.data);
        TPicture p;
        p.loadFromFile(path);
        ASSERT_TRUE(p.graphic()) << c.file;
        // The class name comes from Qt's meta object with the namespace prefix cut off; sizeof
        // counts the terminating null, hence the minus one.
        EXPECT_STREQ(p.graphic()->metaObject()->className() + sizeof("kestro::graphics::") - 1, c.kind) << c.file;
        EXPECT_EQ(p.width(), 6);
        // Saving gives back the loaded bytes unchanged, not a fresh encoding.
        EXPECT_EQ(p.saveToData(), c.data) << c.file << ": written back as loaded";
    }
}

TEST(Picture, DamagedOrForeignFilesAreErrors)
{
    QTemporaryDir dir;
    const QByteArray png = encoded("PNG");
    struct Case {
        const char* file;
        QByteArray data;
    } cases[] = {
        {"cut.png", png.left(png.size() / 2)},
        {"text.png", "just text"},
        {"text.dat", "just text"},
        {"fake.wmf", QByteArray("\xD7\xCD\xC6\x9A", 4) + QByteArray(40, '\0')},
        {"fake.emf", QByteArray(100, '\0')},
    };
    for (const Case& c : cases) {
        const QString path = dir.filePath(QLatin1String(c.file));
        write(path, c.data);
        TPicture p;
        EXPECT_THROW(p.loadFromFile(path), GraphicError) << c.file;
    }
    TPicture p;
    // A file that does not exist is also a GraphicError.
    EXPECT_THROW(p.loadFromFile(dir.filePath(QStringLiteral("missing.png"))), GraphicError);
}

TEST(Picture, BitmapKeepsWhatTheGraphicShows)
{
    TPicture p;
    p.loadFromData(encoded("PNG"));
    // Asking for the bitmap of a PNG picture makes that bitmap the picture's graphic: graphic()
    // then returns the same object.
    TBitmap* b = p.bitmap();
    EXPECT_EQ(p.graphic(), b);
    EXPECT_EQ(b->toImage().pixel(1, 1), qRgb(255, 0, 0));
    int changes = 0;
    p.setOnChange([&](TPicture&) { ++changes; });
    // Colours here are BGR, so 0xFF0000 paints blue; drawing through the bitmap's canvas fires the
    // picture's change callback exactly once.
    b->canvas()->setPixel(0, 0, 0xFF0000);
    EXPECT_EQ(changes, 1) << "drawing on the bitmap changes the picture";
    EXPECT_EQ(b->toImage().pixel(0, 0), qRgb(0, 0, 255));
}

TEST(Picture, BitmapSizeKeepsWhatFits)
{
    TBitmap b;
    b.setSize(QSize(4, 4));
    b.canvas()->setPixel(1, 1, 0);
    // Growing to 8 by 2 keeps the black pixel at (1, 1) and fills the new area white.
    b.setSize(QSize(8, 2));
    EXPECT_EQ(b.toImage().pixel(1, 1), qRgb(0, 0, 0));
    EXPECT_EQ(b.toImage().pixel(6, 1), qRgb(255, 255, 255));
}

} // namespace
