// The project's pictures: graphics.dll read into the TdbImages its entry
// names designate at start-up (a damaged one told, start-up going on), the
// preview window's placement, a click's preview, a record whose picture
// does not decode, and a new record after one with a file.
#include "ShellFixture.h"

#include "controls/TAForm.h"
#include "controls/TdbEdit.h"
#include "controls/TdbFileToDatabase.h"
#include "controls/TdbImage.h"
#include "controls/TdbImageDataBase.h"
#include "database/Globals.h"
#include "database/ShellServices.h"
#include "platform/archive/Archive.h"
#include "platform/sql/Connection.h"
#include "platform/sql/Params.h"
#include "shell/ImageViewer.h"
#include "shell/ProjectPictures.h"
#include "shell/TfrmMainKestro.h"
#include "shell/actions/Actions.h"

#include <QBuffer>
#include <QImage>
#include <QTest>

#include <gtest/gtest.h>

using namespace kestro;
using namespace kestro::test;

namespace {

// Encodes a solid blue w by h picture in the given Qt image format, so the size a TdbImage ends up
// with shows which entry reached it; for example, pictureBytes(3, 2, "PNG") shows as 3 by 2.
QByteArray pictureBytes(int w, int h, const char* format)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, format);
    return bytes;
}

// Builds n 40 by 40 TdbImage elements named Image1 to Imagen, each placed at Left = i * 45 (Image3
// at 135), so none of them overlap.
QString images(int n)
{
    QString xml;
    for (int i = 1; i <= n; ++i)
        xml += QStringLiteral("<TdbImage Name=\"Image%1\" Left=\"%2\" Width=\"40\" Height=\"40\"/>").arg(i).arg(i * 45);
    return xml;
}

} // namespace

// The cases show which entry names reach an image: one prefix, the exact form name and a png, PNG,
// tif or jpg extension; a .tiff extension, no prefix, two prefixes or a lowercase form name leave
// the image empty.
TEST(ProjectPictures, ContainerEntriesReachTheImagesTheirNamesDesignate)
{
    ProjectFolder p;
    p.setMainForm(QString(), images(7));
    const struct {
        const char* entry;
        QByteArray bytes;
        const char* image;
        QSize shown; // empty: the image stays empty
    } cases[] = {
        {"x.frmMain.Image1.png", pictureBytes(3, 2, "PNG"), "Image1", {3, 2}},
        {"x.frmMain.Image2.PNG", pictureBytes(4, 2, "PNG"), "Image2", {4, 2}},
        {"x.frmMain.Image3.tif", pictureBytes(5, 2, "TIFF"), "Image3", {5, 2}},
        {"x.frmMain.Image4.tiff", pictureBytes(6, 2, "TIFF"), "Image4", {}},
        {"frmMain.Image5.png", pictureBytes(7, 2, "PNG"), "Image5", {}},
        {"x.y.frmMain.Image6.png", pictureBytes(8, 2, "PNG"), "Image6", {}},
        {"x.frmmain.Image7.png", pictureBytes(9, 2, "PNG"), "Image7", {}},
        // the last entry naming an image wins
        {"x.frmMain.Image1.jpg", pictureBytes(10, 2, "JPEG"), "Image1", {10, 2}},
    };
    // The files list holds the paths on disk and the names list holds the entry names stored in
    // the container, in the same order.
    QStringList files, names;
    for (const auto& c : cases) {
        files << p.dir + QString::fromLatin1(c.entry);
        p.write(QString::fromLatin1(c.entry), c.bytes);
        names << QString::fromLatin1(c.entry);
    }
    // The container is written before start-up because installPictures makes start-up read
    // graphics.dll from the project folder.
    archive::CompressFiles(files, names, p.dir + QStringLiteral("graphics.dll"), "windows-1252");
    installPictures();
    Startup& s = p.start();
    ASSERT_EQ(s.end(), InitEnd::Completed);
    for (const auto& c : cases) {
        auto* image = s.mainWindow()->findChild<TdbImage*>(QString::fromLatin1(c.image));
        ASSERT_TRUE(image) << c.image;
        // Image1 also receives the later jpg entry, so only the jpg case's 10 by 2 size is checked
        // for it.
        if (QString::fromLatin1(c.entry) == u"x.frmMain.Image1.png")
            continue;
        // An empty expected size stands for the 0 by 0 size of a null pixmap.
        EXPECT_EQ(image->pixmap().size(), c.shown.isEmpty() ? QSize(0, 0) : c.shown) << c.entry;
    }
    EXPECT_TRUE(p.boxes().isEmpty());
}

TEST(ProjectPictures, ADamagedContainerIsToldAndStartUpGoesOn)
{
    ProjectFolder p;
    p.setMainForm(QString(), images(2));
    p.write("a.png", pictureBytes(3, 3, "PNG"));
    p.write("b.png", pictureBytes(30, 30, "PNG"));
    archive::CompressFiles({p.dir + "a.png", p.dir + "b.png"}, {"x.frmMain.Image1.png", "x.frmMain.Image2.png"},
                           p.dir + QStringLiteral("graphics.dll"), "windows-1252");
    QFile f(p.dir + QStringLiteral("graphics.dll"));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // Cutting 8 bytes off the end damages only the last entry, so Image1 keeps its 3 by 3 picture
    // and the single box names the container, the entry and a byte position.
    f.resize(f.size() - 8);
    f.close();
    installPictures();
    Startup& s = p.start();
    ASSERT_EQ(s.end(), InitEnd::Completed);
    EXPECT_EQ(s.mainWindow()->findChild<TdbImage*>("Image1")->pixmap().size(), QSize(3, 3)) << "earlier pictures stay";
    EXPECT_TRUE(s.mainWindow()->findChild<TdbImage*>("Image2")->pixmap().isNull());
    const QList<Box> boxes = p.boxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("graphics.dll"))) << boxes[0].text.toStdString();
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("x.frmMain.Image2.png"))) << boxes[0].text.toStdString();
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("byte "))) << boxes[0].text.toStdString();
}

// A container written by hand: each entry's bytes deflated in memory, so a
// large entry needs no large file.
QByteArray containerOf(const QList<std::pair<QByteArray, QByteArray>>& entries)
{
    // Writes v as four bytes with the low byte first; for example, 258 becomes 02 01 00 00.
    auto int32 = [](qint32 v) {
        const char b[4] = {char(v & 0xFF), char((v >> 8) & 0xFF), char((v >> 16) & 0xFF), char((v >> 24) & 0xFF)};
        return QByteArray(b, 4);
    };
    // The layout is the entry count, then for each entry its name length, name, unpacked size and
    // deflated bytes.
    QByteArray out = int32(qint32(entries.size()));
    for (const auto& [name, data] : entries)
        out += int32(qint32(name.size())) + name + int32(qint32(data.size())) + qCompress(data, 9).mid(4);
    return out;
}

TEST(ProjectPictures, AContainerThatUnpacksBeyondItsBoundsIsToldAsDamage)
{
    const QByteArray small = pictureBytes(3, 3, "BMP");
    const struct {
        const char* what;
        QByteArray settings;
        QByteArray second;   // the entry after a good first picture
        const char* reason;  // in the box
    } cases[] = {
        // 20 MiB of one byte deflate to some 20 KiB: past the first 16 MiB
        // no picture grows a hundredfold
        {"a thousandfold entry", "[Options]\n", QByteArray(20 << 20, '\0'), "times its compressed size"},
        {"a total above the setting", "[Options]\nArchiveTotalLimit=" + QByteArray::number(small.size() + 10), small,
         "in all"},
    };
    // In the second case the limit is small.size() + 10, so the first entry fits, and the second
    // entry of the same size brings the total to twice small.size(), which is over the limit.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ProjectFolder p;
        p.setMainForm(QString(), images(2));
        p.write("settings.ini", c.settings);
        p.write("graphics.dll", containerOf({{"x.frmMain.Image1.bmp", small}, {"x.frmMain.Image2.bmp", c.second}}));
        installPictures();
        Startup& s = p.start();
        ASSERT_EQ(s.end(), InitEnd::Completed);
        EXPECT_EQ(s.mainWindow()->findChild<TdbImage*>("Image1")->pixmap().size(), QSize(3, 3));
        EXPECT_TRUE(s.mainWindow()->findChild<TdbImage*>("Image2")->pixmap().isNull());
        const QList<Box> boxes = p.boxes();
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_EQ(boxes[0].icon, "error");
        // The box quotes the container's full path followed by the name of the entry that broke
        // the limit.
        EXPECT_TRUE(boxes[0].text.contains(p.dir + "graphics.dll\" is damaged at entry \"x.frmMain.Image2.bmp\""))
            << boxes[0].text.toStdString();
        EXPECT_TRUE(boxes[0].text.contains(QString::fromLatin1(c.reason))) << boxes[0].text.toStdString();
    }
}

// With a 1920 by 1080 work area, a picture up to 20 pixels larger in each direction (1940 by 1100)
// is shown at its natural size and centred; one more pixel in either direction maximises the
// viewer and stretches the picture.
TEST(ProjectPictures, ViewerShowsNaturalSizeUpTo20PixelsOverTheWorkAreaElseMaximised)
{
    TfrmKestroImageViewer::setWorkAreaForTests([] { return QRect(0, 0, 1920, 1080); });
    TfrmKestroImageViewer viewer;
    EXPECT_EQ(viewer.windowTitle(), QStringLiteral("Image Viewer"));
    EXPECT_EQ(viewer.size(), QSize(664, 481));
    const struct {
        QSize picture;
        bool maximised;
    } cases[] = {{{640, 480}, false}, {{1940, 1100}, false}, {{1941, 1100}, true}, {{1940, 1101}, true}};
    for (const auto& c : cases) {
        viewer.ShowImageViewer(QImage(c.picture, QImage::Format_RGB32));
        EXPECT_TRUE(viewer.isVisible());
        EXPECT_EQ(viewer.isMaximized(), c.maximised) << c.picture.width();
        EXPECT_EQ(viewer.imgView()->Stretch(), c.maximised) << c.picture.width();
        if (!c.maximised) {
            const QRect frame = viewer.frameGeometry();
            EXPECT_EQ(viewer.size(), c.picture);
            // The frame's centre sits on the work area's centre at (960, 540).
            EXPECT_EQ(frame.topLeft(), QPoint(960 - frame.width() / 2, 540 - frame.height() / 2));
        }
        // Esc closes it and lets the picture go
        QTest::keyClick(&viewer, Qt::Key_Escape);
        EXPECT_FALSE(viewer.isVisible());
        EXPECT_TRUE(viewer.imgView()->image().isNull());
    }
    // Clearing the hook lets later tests use the real work area.
    TfrmKestroImageViewer::setWorkAreaForTests({});
}

// Record 1 holds a good PNG that a click previews at 12 by 8; record 2 holds a cut one that cannot
// be decoded, which leaves the picture empty but still fills the title and shows one "Exception"
// box naming the table, field and id.
TEST(ProjectPictures, AClickPreviewsAPictureAndAnUndecodablePictureLeavesTheOtherControlsFilled)
{
    ProjectFolder p;
    p.write("tables.ini", "[photos]\n_pic=IMAGE\n_title=TEXT\n");
    p.setMainForm(QString(), QStringLiteral(
        "<TdbImageDataBase Name=\"imgStored\" dbTable=\"photos\" dbField=\"pic\" EnablePreview=\"True\" Width=\"50\" Height=\"50\"/>"
        "<TdbEdit Name=\"edTitle\" dbTable=\"photos\" dbField=\"title\" Left=\"60\" Width=\"80\" Height=\"20\"/>"));
    installActions();
    installPictures();
    Startup& s = p.start();
    ASSERT_EQ(s.end(), InitEnd::Completed);
    TfrmMainKestro* main = s.mainWindow();
    sql::Connection* c = currentConnection();
    sql::Params good, bad;
    good.add(pictureBytes(12, 8, "PNG"));
    // Only the first 30 bytes of the PNG are kept, so the stored picture cannot be decoded.
    bad.add(pictureBytes(12, 8, "PNG").left(30));
    // The insert also fills pic_filename, which the IMAGE field's table carries next to pic.
    c->execute(QStringLiteral("INSERT INTO photos (pic, pic_filename, title) VALUES (?, 'a.png', 'one')"), good);
    c->execute(QStringLiteral("INSERT INTO photos (pic, pic_filename, title) VALUES (?, 'b.png', 'two')"), bad);
    auto* image = main->findChild<TdbImageDataBase*>("imgStored");
    auto* title = main->findChild<TdbEdit*>("edTitle");
    main->show();

    ShowRecordOnForm(main, QStringLiteral("photos"), 1);
    QTest::mouseClick(image, Qt::LeftButton);
    auto* viewer = qobject_cast<TfrmKestroImageViewer*>(main->fixedWindow(FixedWindow::frmKestroImageViewer));
    ASSERT_TRUE(viewer);
    EXPECT_TRUE(viewer->isVisible());
    EXPECT_EQ(viewer->imgView()->image().size(), QSize(12, 8));
    viewer->close();

    ShowRecordOnForm(main, QStringLiteral("photos"), 2);
    EXPECT_EQ(title->text(), QStringLiteral("two"));
    EXPECT_TRUE(image->isEmpty());
    const QList<Box> boxes = p.boxes();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("Exception"));
    EXPECT_TRUE(boxes[0].text.contains(QStringLiteral("table photos, field pic, id 2"))) << boxes[0].text.toStdString();
    // an empty picture previews nothing
    QTest::mouseClick(image, Qt::LeftButton);
    EXPECT_FALSE(viewer->isVisible());
}

// After a record with a stored file is shown, preparing a new record clears the file control's
// text and file name, sets its id to -1, marks the file as unchanged and disables its right
// button.
TEST(ProjectPictures, ANewRecordAfterOneWithAFileHoldsNoFile)
{
    ProjectFolder p;
    p.write("tables.ini", "[docs]\n_doc=FILE\n_title=TEXT\n");
    p.setMainForm(QString(), QStringLiteral(
        "<TdbFileToDatabase Name=\"fileDoc\" dbTable=\"docs\" dbField=\"doc\" Width=\"150\" Height=\"20\"/>"));
    installActions();
    Startup& s = p.start();
    ASSERT_EQ(s.end(), InitEnd::Completed);
    TfrmMainKestro* main = s.mainWindow();
    sql::Params blob;
    blob.add(QByteArray("contents"));
    currentConnection()->execute(QStringLiteral("INSERT INTO docs (doc, doc_filename) VALUES (?, '/x/report.pdf')"), blob);
    auto* file = main->findChild<TdbFileToDatabase*>("fileDoc");
    main->show();
    ShowRecordOnForm(main, QStringLiteral("docs"), 1);
    // Only the base name of the stored path '/x/report.pdf' is shown.
    EXPECT_EQ(file->text(), QStringLiteral("report.pdf"));
    EXPECT_EQ(file->dbID(), 1);
    EXPECT_TRUE(file->rightButton()->isEnabled());

    main->NewRecordPrepare(main, QString(), 0);
    EXPECT_EQ(file->text(), QString());
    EXPECT_EQ(file->dbFileName(), QString());
    EXPECT_EQ(file->dbID(), -1);
    EXPECT_FALSE(file->dbFileIsChanged());
    EXPECT_FALSE(file->rightButton()->isEnabled());
}
