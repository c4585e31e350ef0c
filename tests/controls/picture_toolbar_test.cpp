// The database picture as a user meets it: the hover tool bar's place and
// the leave margin, the empty placeholder, and the open, save and delete
// buttons clicked with the mouse.

#include "Fixtures.h"

#include "controls/TdbImageDataBase.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCursor>
#include <QFile>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

namespace {

// Encodes a solid dark green w×h image in the given Qt image format and returns the encoded bytes,
// so tests can load real PNG or JPEG data without a file on disk.
QByteArray pictureBytes(int w, int h, const char* format)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, format);
    return bytes;
}

// The save dialog answered with a chosen name.
struct SaveShell : kestro::ShellServices {
    // Name handed back as the dialog's choice; while it is empty the dialog reports that nothing
    // was chosen.
    QString answer;
    QString proposed, extension;
    // Records the proposed file name and default extension the control passed in, then overwrites
    // FileName with answer; it returns true only when answer is non-empty.
    bool runFileDialog(kestro::FileDialogKind, QString& FileName, const QString&, const QString& DefaultExt) override
    {
        proposed = FileName;
        extension = DefaultExt;
        FileName = answer;
        return !answer.isEmpty();
    }
};

class PictureToolBar : public ::testing::Test {
protected:
    // Builds a 400×300 form holding the picture control at (40, 30), 200×150, and shows it, since
    // a widget inside a hidden window never reports itself visible.
    void SetUp() override
    {
        kestro::LoadLanguage(false);
        // Routes file dialogs to this fixture's SaveShell; TearDown clears it again so no later
        // test reaches the destroyed fixture.
        kestro::setShellServices(&shell);
        form.resize(400, 300);
        image = new TdbImageDataBase(&form);
        image->setGeometry(40, 30, 200, 150);
        form.show();
    }
    void TearDown() override { kestro::setShellServices(nullptr); }
    // Loads the bytes, then records the name as dbFileName; the delete test shows the delete
    // button does nothing while that name is empty.
    void load(const QByteArray& bytes, const QString& name)
    {
        ASSERT_TRUE(image->LoadPictureFromStream(&bytes, name));
        image->setdbFileName(name);
    }
    // Moves the real cursor to a point given in control coordinates before firing the leave
    // handler; the leave cases below differ only in that position.
    void leaveAt(int x, int y)
    {
        QCursor::setPos(image->mapToGlobal(QPoint(x, y)));
        image->OnMouseImageLeave();
    }

    SaveShell shell;
    TAForm form;
    TdbImageDataBase* image = nullptr;
    // Temporary folder for the save and open tests; it and its files are removed when the fixture
    // is destroyed.
    QTemporaryDir dir;
};

TEST_F(PictureToolBar, ShowsCentredOnTheTopEdgeAndHidesOnlyOutsideTheMargin)
{
    image->OnMouseImageEnter();
    QToolBar* bar = image->toolBar();
    ASSERT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->parentWidget(), &form);
    // Centred on the control's top edge: x is the control's left 40 plus half its width 100 minus
    // half the bar's width, and y is one pixel below the control's top at 30.
    EXPECT_EQ(bar->pos(), QPoint(40 + 100 - bar->width() / 2, 31));
    // the buttons read open, save, delete; save and delete are off while empty
    const QList<QToolButton*> order{image->ButtonOpen(), image->ButtonSave(), image->ButtonDelete()};
    EXPECT_LT(order[0]->x(), order[1]->x());
    EXPECT_LT(order[1]->x(), order[2]->x());
    EXPECT_EQ(order[0]->size(), QSize(26, 26));
    EXPECT_TRUE(order[0]->isEnabled());
    EXPECT_FALSE(order[1]->isEnabled());
    EXPECT_FALSE(order[2]->isEnabled());

    // Leave points 5 pixels inside an edge keep the bar, and points 4 pixels inside hide it; for
    // the 200×150 control that puts the limits at x 5 and 195 and y 5 and 145.
    const struct {
        QPoint at;
        bool stays;
    } leaves[] = {
        {{5, 75}, true},    {{4, 75}, false},   {{195, 75}, true}, {{196, 75}, false},
        {{100, 5}, true},   {{100, 4}, false},  {{100, 145}, true}, {{100, 146}, false},
    };
    for (const auto& l : leaves) {
        // Re-enters before each leave so every case starts from a visible bar.
        image->OnMouseImageEnter();
        leaveAt(l.at.x(), l.at.y());
        EXPECT_EQ(bar->isVisible(), l.stays) << l.at.x() << "," << l.at.y();
    }
}

TEST_F(PictureToolBar, NeverShownWhenDisabledOrSwitchedOff)
{
    image->setdbShowButtons(false);
    image->OnMouseImageEnter();
    EXPECT_FALSE(image->toolBar()->isVisible());
    image->setdbShowButtons(true);
    image->setEnabled(false);
    image->OnMouseImageEnter();
    EXPECT_FALSE(image->toolBar()->isVisible());
    // a hidden button is left out
    image->setEnabled(true);
    // Hiding one button leaves it out of the bar while the other buttons stay shown.
    image->setShowButtonSave(false);
    image->OnMouseImageEnter();
    EXPECT_FALSE(image->ButtonSave()->isVisible());
    EXPECT_TRUE(image->ButtonOpen()->isVisible());
}

TEST_F(PictureToolBar, PlaceholderIsAGreyFaceWithADottedFrameAtEverySize)
{
    // A second, smaller size checks that the placeholder is drawn for any size, not only for the
    // fixture's geometry.
    for (const QSize size : {QSize(200, 150), QSize(90, 40)}) {
        image->resize(size);
        const QImage shot = image->grab().toImage();
        ASSERT_EQ(shot.size(), size);
        const QColor face = image->palette().color(QPalette::Button);
        EXPECT_EQ(shot.pixelColor(size.width() / 2, size.height() / 2), face);
        // the frame runs along the edges, dotted: dark and face pixels alternate
        int dark = 0, light = 0;
        // Tallies the top row into dark and light pixels; both counts exceeding a quarter of the
        // width shows a dotted frame rather than a solid or absent one.
        for (int x = 0; x < size.width(); ++x)
            (shot.pixelColor(x, 0).lightness() < 100 ? dark : light)++;
        EXPECT_GT(dark, size.width() / 4);
        EXPECT_GT(light, size.width() / 4);
        int leftDark = 0;
        for (int y = 0; y < size.height(); ++y)
            leftDark += shot.pixelColor(0, y).lightness() < 100;
        EXPECT_GT(leftDark, size.height() / 4);
        // Fewer dark pixels than rows rules out a solid left edge.
        EXPECT_LT(leftDark, size.height());
    }
    // a shown picture is drawn instead of the placeholder
    image->resize(200, 150);
    load(pictureBytes(200, 150, "PNG"), QStringLiteral("a.png"));
    EXPECT_EQ(image->grab().toImage().pixelColor(100, 75), QColor(Qt::darkGreen));
}

TEST_F(PictureToolBar, DeleteAsksAndLeavesThePlaceholder)
{
    // no file name: nothing, even with a picture shown
    const QByteArray png = pictureBytes(20, 10, "PNG");
    // An empty name leaves dbFileName unset, which the first click below relies on.
    ASSERT_TRUE(image->LoadPictureFromStream(&png, QString()));
    image->OnMouseImageEnter();
    {
        // The log answers any message box with "yes", so an empty box list proves no confirmation
        // was asked.
        kestro::test::BoxLog log({"yes"});
        QTest::mouseClick(image->ButtonDelete(), Qt::LeftButton);
        EXPECT_TRUE(log.boxes().isEmpty());
        EXPECT_FALSE(image->isEmpty());
    }
    image->setdbFileName(QStringLiteral("a.png"));
    // "no" must keep the picture and "yes" must remove it; each round opens exactly one
    // confirmation box.
    for (const char* answer : {"no", "yes"}) {
        kestro::test::BoxLog log({answer});
        image->OnMouseImageEnter();
        QTest::mouseClick(image->ButtonDelete(), Qt::LeftButton);
        ASSERT_EQ(log.boxes().size(), 1);
        EXPECT_EQ(log.boxes()[0].value("caption").toString(), kestro::Lang.Confirm);
        EXPECT_EQ(log.texts()[0], kestro::Lang.Are_you_sure_you_want_to_delete_the_image_from_the_database);
        EXPECT_EQ(image->isEmpty(), QByteArray(answer) == "yes") << answer;
    }
    // After the accepted delete the name is cleared, the change flag is set, and the middle pixel
    // shows the placeholder face again.
    EXPECT_EQ(image->dbFileName(), QString());
    EXPECT_TRUE(image->dbImageIsChanged());
    EXPECT_EQ(image->grab().toImage().pixelColor(100, 75), image->palette().color(QPalette::Button));
}

TEST_F(PictureToolBar, SaveWritesTheBytesAsReadWhateverTheExtension)
{
    const QByteArray jpeg = pictureBytes(30, 20, "JPEG");
    // The backslashed path must give the proposed name sea.jpg and the extension jpg, even though
    // the answer names a .png file.
    load(jpeg, QStringLiteral("C:\\photos\\sea.jpg"));
    shell.answer = dir.filePath(QStringLiteral("copy.png"));
    image->OnMouseImageEnter();
    QTest::mouseClick(image->ButtonSave(), Qt::LeftButton);
    EXPECT_EQ(shell.proposed, QStringLiteral("sea.jpg"));
    EXPECT_EQ(shell.extension, QStringLiteral("jpg"));
    QFile f(shell.answer);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The saved file must equal the loaded JPEG bytes exactly, so the picture is not re-encoded to
    // the chosen extension.
    EXPECT_EQ(f.readAll(), jpeg);
}

TEST_F(PictureToolBar, OpenLoadsTheChosenFileAndKeepsItsFullPath)
{
    // Upper-case extension; the loaded format must still read GIF, and the filter checked below is
    // lower case.
    const QString chosen = dir.filePath(QStringLiteral("beach.GIF"));
    {
        QFile f(chosen);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00"
                           ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;", 35));
    }
    // The open dialog's answer comes from this log, which also records the filter the dialog was
    // given.
    kestro::test::BoxLog log({chosen});
    image->OnMouseImageEnter();
    QTest::mouseClick(image->ButtonOpen(), Qt::LeftButton);
    EXPECT_FALSE(image->isEmpty());
    // The full path, not just the file name, becomes dbFileName.
    EXPECT_EQ(image->dbFileName(), chosen);
    EXPECT_TRUE(image->dbImageIsChanged());
    EXPECT_EQ(image->picture().format, QByteArray("GIF"));
    ASSERT_EQ(log.boxes().size(), 1);
    EXPECT_TRUE(log.boxes()[0].value("filter").toString().startsWith(QStringLiteral("All (*.gif;")));
}

} // namespace
