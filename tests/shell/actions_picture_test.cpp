// Showing a record fills its database pictures: a stored one from the blob,
// a linked one from its file (a path of the database's own folder taken
// there), and a record without pictures clears what the last one showed.
#include "ShellFixture.h"

#include "controls/TAForm.h"
#include "controls/TdbImageDataBase.h"
#include "database/Globals.h"
#include "platform/sql/Connection.h"
#include "platform/sql/Params.h"
#include "shell/TfrmMainKestro.h"
#include "shell/actions/Actions.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

using namespace kestro;
using namespace kestro::test;

namespace {

// Encodes a solid red w-by-h image as PNG bytes, so the size of a loaded picture tells which
// source it came from.
QByteArray png(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "PNG");
    return bytes;
}

} // namespace

TEST(ShowRecordPictures, StoredAndLinkedPicturesAreShownAndClearedByTheNextRecord)
{
    ProjectFolder p;
    // pic is filled from the blob and shot from a linked file. The inserts below also write
    // pic_filename and shot_filename beside the image columns.
    p.write("tables.ini", "[photos]\n_pic=IMAGE\n_shot=IMAGE\n_title=TEXT\n");
    // The linked picture (5 by 4) is written under the project, and record 1 refers to it by the
    // path \pics\b.png.
    p.write("pics/b.png", png(5, 4));
    p.setMainForm(QString(), QStringLiteral(
        "<TdbImageDataBase Name=\"imgStored\" dbTable=\"photos\" dbField=\"pic\" dbType=\"tflStore\" Width=\"50\" Height=\"50\"/>"
        "<TdbImageDataBase Name=\"imgLinked\" dbTable=\"photos\" dbField=\"shot\" dbType=\"tflLinkFile\" dbCopyTo=\"pics\" "
        "Left=\"60\" Width=\"50\" Height=\"50\"/>"));
    installActions();
    Startup& s = p.start();
    ASSERT_EQ(s.end(), InitEnd::Completed);
    TfrmMainKestro* main = s.mainWindow();
    sql::Connection* c = currentConnection();
    ASSERT_NE(c, nullptr);
    sql::Params params;
    // The stored picture (3 by 2) is bound to the single ? of the insert.
    params.add(png(3, 2));
    c->execute(QStringLiteral("INSERT INTO photos (pic, pic_filename, shot, shot_filename, title) "
                              "VALUES (?, 'a.png', NULL, '\\pics\\b.png', 'one')"),
               params);
    // Record 2 has only a title, so both of its pictures are NULL.
    c->execute(QStringLiteral("INSERT INTO photos (title) VALUES ('two')"));

    auto* stored = main->findChild<TdbImageDataBase*>("imgStored");
    auto* linked = main->findChild<TdbImageDataBase*>("imgLinked");
    ASSERT_TRUE(stored && linked);
    main->show(); // a shown form is filled in place
    ShowRecordOnForm(main, QStringLiteral("photos"), 1);
    EXPECT_EQ(stored->pixmap().size(), QSize(3, 2));
    EXPECT_EQ(stored->dbFileName(), "a.png");
    EXPECT_EQ(linked->pixmap().size(), QSize(5, 4));
    EXPECT_EQ(linked->dbFileName(), "\\pics\\b.png");
    // A picture loaded from the record does not count as changed.
    EXPECT_FALSE(stored->dbImageIsChanged());

    ShowRecordOnForm(main, QStringLiteral("photos"), 2);
    // Showing record 2 empties both pictures and the stored file name without showing any box.
    EXPECT_TRUE(stored->isEmpty());
    EXPECT_TRUE(linked->isEmpty());
    EXPECT_EQ(stored->dbFileName(), "");
    EXPECT_TRUE(p.boxes().isEmpty());
}
