// The database picture loading a record's picture: stored, linked, of a kind
// it does not show, undeclared, and a failing query, on SQLite and MariaDB.

#include "Fixtures.h"

#include "controls/TAForm.h"
#include "controls/TdbImageDataBase.h"
#include "database/Globals.h"
#include "database/Lang.h"
#include "platform/graphics/HeldPicture.h"
#include "platform/ui/Ui.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

namespace {

// photos declares title and the image field pic. missing declares a table that SetUp never
// creates, which the failing-query test needs.
const char* tablesIni = R"ini([photos]
-title=TEXT
_pic=IMAGE
[missing]
_pic=IMAGE
)ini";

// Encodes a solid red picture of the given size in the given format in memory. Each test then has
// real bytes of a known kind and size.
QByteArray pictureBytes(int width, int height, const char* format)
{
    QImage img(width, height, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, format);
    return bytes;
}

class PictureFromDatabase : public ::testing::TestWithParam<TestProject::Db> {
protected:
    void SetUp() override
    {
        // Loads the language strings that the error box's caption and text are checked against.
        kestro::LoadLanguage(false);
        project = std::make_unique<TestProject>(GetParam(), QString::fromLatin1(tablesIni));
        // MariaDB needs MEDIUMBLOB because its plain BLOB holds at most 65535 bytes. pic_filename
        // holds the name or linked path stored beside the picture.
        const QString blob = project->isMySQL() ? QStringLiteral("MEDIUMBLOB") : QStringLiteral("BLOB");
        project->exec(QStringLiteral("CREATE TABLE photos (id INTEGER PRIMARY KEY, title VARCHAR(40), pic %1, pic_filename TEXT)").arg(blob));
        const QString dbFolder = dir.path() + QStringLiteral("/data");
        QDir().mkpath(dbFolder + QStringLiteral("/pics"));
        // On SQLite the database file lies in data, the folder that backslash-led linked paths
        // resolve against. On MySQL it is cleared, so such paths stay as stored.
        kestro::SQLiteDatabaseFile = project->isMySQL() ? QString() : dbFolder + QStringLiteral("/sqlite.db");
        form = std::make_unique<TAForm>();
        form->setObjectName(QStringLiteral("frmPhoto"));
        image = new TdbImageDataBase(form.get());
        image->setObjectName(QStringLiteral("imgPhoto"));
        log = dir.filePath(QStringLiteral("ui.jsonl"));
        // Message boxes are logged as JSON lines to ui.jsonl and answered with yes. The
        // failing-query test relies on that answer to get its second box, the one with the SQL.
        kestro::Ui::setLogForTests(log, {QStringLiteral("yes")});
    }
    void TearDown() override
    {
        // Resets the log hook and SQLiteDatabaseFile, which are globals and would otherwise carry
        // into the next test.
        kestro::Ui::setLogForTests(QString(), {});
        kestro::SQLiteDatabaseFile.clear();
        form.reset();
        project.reset();
    }
    // Parameters bind in the order added, so an empty Variant stores NULL. title is left NULL.
    void insert(int id, const kestro::Variant& pic, const kestro::Variant& name)
    {
        kestro::sql::Params p;
        p.add(kestro::Variant(id)).add(pic).add(name);
        project->connection().execute(QStringLiteral("INSERT INTO photos (id, pic, pic_filename) VALUES (?, ?, ?)"), p);
    }
    void writeFile(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Reads each logged box back as a JSON object, skipping blank lines. When no log file exists
    // the list is empty, meaning no box was shown.
    QList<QJsonObject> boxes() const
    {
        QList<QJsonObject> out;
        QFile f(log);
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray& line : f.readAll().split('\n'))
                if (!line.trimmed().isEmpty())
                    out << QJsonDocument::fromJson(line).object();
        return out;
    }

    QTemporaryDir dir;
    QString log;
    std::unique_ptr<TestProject> project;
    std::unique_ptr<TAForm> form;
    TdbImageDataBase* image = nullptr;
};

TEST_P(PictureFromDatabase, StoredPictureLoadsWithItsNameAndGivesTrue)
{
    insert(1, kestro::Variant(pictureBytes(7, 5, "PNG")), kestro::Variant(QStringLiteral("C:\\photos\\cat.png")));
    insert(2, kestro::Variant(pictureBytes(3, 4, "JPEG")), kestro::Variant());
    // The trace records each SQL statement run while it exists. One SELECT of pic and pic_filename
    // by id is expected.
    SqlTrace trace;
    EXPECT_TRUE(image->LoadFromDatabase(QStringLiteral("photos"), QStringLiteral("pic"), 1));
    // Replacing Q with the engine's identifier quote lets one expected text serve both databases.
    EXPECT_EQ(trace.statements, QStringList{QStringLiteral("SELECT QpicQ, Qpic_filenameQ FROM QphotosQ WHERE id=1").replace(u'Q', project->quote())});
    EXPECT_FALSE(image->isEmpty());
    EXPECT_EQ(image->pixmap().size(), QSize(7, 5));
    EXPECT_EQ(image->dbFileName(), QStringLiteral("C:\\photos\\cat.png"));
    EXPECT_FALSE(image->dbImageIsChanged());

    // the load starts empty: a NULL name keeps no name of the record before;
    // the field's name ignores case
    EXPECT_TRUE(image->LoadFromDatabase(QStringLiteral("photos"), QStringLiteral("Pic"), 2));
    EXPECT_EQ(image->pixmap().size(), QSize(3, 4));
    EXPECT_EQ(image->dbFileName(), QString());
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_P(PictureFromDatabase, WhatLoadsNothing)
{
    // Record 3 is a real PNG, loaded before each case. A picture or name left over from an earlier
    // load would therefore show up.
    QByteArray icon("\x00\x00\x01\x00\x01\x00\x10\x10", 8);
    insert(1, kestro::Variant(icon), kestro::Variant(QStringLiteral("app.ico")));
    insert(2, kestro::Variant(), kestro::Variant());
    insert(3, kestro::Variant(pictureBytes(2, 2, "PNG")), kestro::Variant(QStringLiteral("keep.png")));
    ASSERT_TRUE(image->LoadFromDatabase(QStringLiteral("photos"), QStringLiteral("pic"), 3));

    // an icon blob is present, so True, but it shows nothing: not the picture before
    EXPECT_TRUE(image->LoadFromDatabase(QStringLiteral("photos"), QStringLiteral("pic"), 1));
    EXPECT_TRUE(image->isEmpty());
    EXPECT_EQ(image->dbFileName(), QStringLiteral("app.ico"));
    // no picture, or no such record: False, and nothing of the record before stays
    for (int id : {2, 99}) {
        ASSERT_TRUE(image->LoadFromDatabase(QStringLiteral("photos"), QStringLiteral("pic"), 3));
        EXPECT_FALSE(image->LoadFromDatabase(QStringLiteral("photos"), QStringLiteral("pic"), id));
        EXPECT_TRUE(image->isEmpty()) << id;
        EXPECT_EQ(image->dbFileName(), QString()) << id;
    }
    ASSERT_TRUE(image->LoadFromDatabase(QStringLiteral("photos"), QStringLiteral("pic"), 3));

    // a field tables.ini does not declare runs no SQL at all
    SqlTrace trace;
    // Neither an undeclared field nor an undeclared table reaches the database. The trace stays
    // empty and no box appears.
    EXPECT_FALSE(image->LoadFromDatabase(QStringLiteral("photos"), QStringLiteral("title_pic"), 3));
    EXPECT_FALSE(image->LoadFromDatabase(QStringLiteral("nowhere"), QStringLiteral("pic"), 3));
    EXPECT_TRUE(trace.statements.isEmpty());
    EXPECT_TRUE(boxes().isEmpty());
}

TEST_P(PictureFromDatabase, LinkedFileLoadsButGivesFalse)
{
    // Record 1 links an absolute path with an upper-case extension, and record 2 links a
    // backslash-led path under the data folder. Record 3 links a path that climbs above the data
    // folder. None stores bytes, and every load gives false even when a file shows.
    const QString folder = dir.path() + QStringLiteral("/data");
    writeFile(folder + QStringLiteral("/pics/a.png"), pictureBytes(6, 6, "PNG"));
    writeFile(folder + QStringLiteral("/abs.JPG"), pictureBytes(9, 2, "JPEG"));
    writeFile(dir.path() + QStringLiteral("/outside.png"), pictureBytes(4, 4, "PNG"));
    const QString absolute = folder + QStringLiteral("/abs.JPG");
    insert(1, kestro::Variant(), kestro::Variant(absolute));
    insert(2, kestro::Variant(), kestro::Variant(QStringLiteral("\\pics\\a.png")));
    insert(3, kestro::Variant(), kestro::Variant(QStringLiteral("\\..\\outside.png")));

    EXPECT_FALSE(image->LoadFromDatabase(QStringLiteral("photos"), QStringLiteral("pic"), 1));
    EXPECT_EQ(image->pixmap().size(), QSize(9, 2)) << "an upper-case extension is read as its kind";
    EXPECT_EQ(image->dbFileName(), absolute) << "delete and save read the linked name";

    // Clearing between loads means any picture shown came from this record alone.
    image->Clear();
    EXPECT_FALSE(image->LoadFromDatabase(QStringLiteral("photos"), QStringLiteral("pic"), 2));
    if (project->isMySQL()) {
        EXPECT_TRUE(image->isEmpty()) << "without an SQLite file the path stays as stored";
    } else {
        EXPECT_EQ(image->pixmap().size(), QSize(6, 6)) << "a leading backslash is the database's folder";
    }

    // a stored path may not climb out of the database's folder
    image->Clear();
    EXPECT_FALSE(image->LoadFromDatabase(QStringLiteral("photos"), QStringLiteral("pic"), 3));
    EXPECT_TRUE(image->isEmpty());
}

TEST_P(PictureFromDatabase, FailingQueryShowsTheErrorBoxAndGivesFalse)
{
    // tables.ini declares a table the database lacks
    EXPECT_FALSE(image->LoadFromDatabase(QStringLiteral("missing"), QStringLiteral("pic"), 1));
    const QList<QJsonObject> shown = boxes();
    // Two boxes appear: the error box, then, once it is answered yes, a box showing the failing
    // statement.
    ASSERT_EQ(shown.size(), 2);
    const QString text = shown[0].value(QStringLiteral("text")).toString();
    EXPECT_EQ(shown[0].value(QStringLiteral("caption")).toString(), kestro::Lang.Error);
    EXPECT_EQ(shown[0].value(QStringLiteral("icon")).toString(), QStringLiteral("error"));
    // The message text separates its parts with \r. It opens with the error message and closes by
    // naming the component frmPhoto.imgPhoto, the script function and the offer to show the SQL.
    EXPECT_TRUE(text.startsWith(kestro::Lang.Error_message + QStringLiteral(": \r"))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QStringLiteral("\r\r") + kestro::Lang.Component + QStringLiteral(": \rfrmPhoto.imgPhoto\r\r"
                                                                                               "Script:\rfunction LoadFromDatabase\r\r") +
                              kestro::Lang.Display_the_SQL_query_for_debugging))
        << text.toStdString();
    // Yes shows the statement
    EXPECT_EQ(shown[1].value(QStringLiteral("text")).toString(),
              QStringLiteral("SELECT QpicQ, Qpic_filenameQ FROM QmissingQ WHERE id=1").replace(u'Q', project->quote()));
}

TEST_P(PictureFromDatabase, StoredBytesThatDoNotDecodeRaise)
{
    // Keeping only the first 20 bytes of a PNG leaves data that cannot decode.
    QByteArray damaged = pictureBytes(5, 5, "PNG").left(20);
    insert(1, kestro::Variant(damaged), kestro::Variant(QStringLiteral("bad.png")));
    try {
        image->LoadFromDatabase(QStringLiteral("photos"), QStringLiteral("pic"), 1);
        ADD_FAILURE() << "no error";
    } catch (const kestro::EPictureError& e) {
        // The error names the table, the field and the record id. The image is left empty
        // afterwards.
        EXPECT_TRUE(e.message().contains(QStringLiteral("table photos, field pic, id 1"))) << e.message().toStdString();
    }
    EXPECT_TRUE(image->isEmpty());
}

// Each kind a record may hold: what shows, and that a save stores the very
// bytes that were read (a GIF stays GIF, a JPEG is not encoded again).
TEST_P(PictureFromDatabase, EachStoredKindLoadsAndSavesItsOwnBytes)
{
    QByteArray bigTiff = pictureBytes(4, 4, "TIFF");
    // The first four bytes of a TIFF are overwritten. The case expects nothing to show for it.
    bigTiff.replace(0, 4, QByteArray("MM\x00\x2A", 4));
    const struct {
        const char* name;
        QByteArray bytes;
        // An empty size marks a kind expected to load, give true and show nothing.
        QSize shown; // empty: nothing shows
    } cases[] = {
        {"png", pictureBytes(7, 5, "PNG"), {7, 5}},
        {"jpeg", pictureBytes(6, 4, "JPEG"), {6, 4}},
        // Qt writes no GIF: a 1 x 1 one by hand
        {"gif", QByteArray("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00"
                           ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;", 35), {1, 1}},
        {"bmp", pictureBytes(4, 2, "BMP"), {4, 2}},
        {"little-endian tiff", pictureBytes(3, 3, "TIFF"), {3, 3}},
        {"big-endian tiff", bigTiff, {}},
        {"icon", QByteArray("\x00\x00\x01\x00\x01\x00\x10\x10", 8), {}},
    };
    int id = 0;
    for (const auto& c : cases) {
        ++id;
        ASSERT_FALSE(c.bytes.isEmpty()) << c.name;
        // Every name ends in .x, so the kind cannot come from the name and must come from the
        // stored bytes.
        insert(id, kestro::Variant(c.bytes), kestro::Variant(QStringLiteral("%1.x").arg(id)));
        EXPECT_TRUE(image->LoadFromDatabase(QStringLiteral("photos"), QStringLiteral("pic"), id)) << c.name;
        EXPECT_EQ(image->isEmpty(), c.shown.isEmpty()) << c.name;
        if (c.shown.isEmpty())
            continue;
        EXPECT_EQ(image->pixmap().size(), c.shown) << c.name;
        // The image is bound to photos.pic and marked changed so that addToSave has a picture to
        // add for an update.
        image->setdbTable(QStringLiteral("photos"));
        image->setdbField(QStringLiteral("pic"));
        image->setdbImageIsChanged(true);
        kestro::RecordSave save;
        save.insert = false;
        ASSERT_TRUE(image->addToSave(save, form.get())) << c.name;
        bool found = false;
        // The saved picture is found as the Bytes parameter. It must equal the stored bytes
        // exactly, so the picture was not encoded again.
        for (const auto& [name, v] : save.params.named())
            if (v.type() == kestro::Variant::Type::Bytes) {
                EXPECT_EQ(v.toBytes(), c.bytes) << c.name;
                found = true;
            }
        EXPECT_TRUE(found) << c.name;
    }
}

// Runs every PictureFromDatabase test on both SQLite and MySQL. The name function labels the runs
// SQLite and MariaDB.
INSTANTIATE_TEST_SUITE_P(Databases, PictureFromDatabase,
                         ::testing::Values(TestProject::Db::SQLite, TestProject::Db::MySQL),
                         [](const auto& info) {
                             return info.param == TestProject::Db::MySQL ? std::string("MariaDB") : std::string("SQLite");
                         });

TEST(PictureFromStream, KindByExtensionOrSignature)
{
    QTemporaryDir dir;
    TdbImageDataBase image;
    const QString png = dir.filePath(QStringLiteral("photo.PNG"));
    const QString webp = dir.filePath(QStringLiteral("photo.webp"));
    for (const QString& name : {png, webp}) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(pictureBytes(3, 3, "PNG"));
    }
    // With a null stream the file is read and its kind comes from the extension. A .webp file
    // holding PNG bytes is refused, a missing file gives false, and an upper-case .PNG is read.
    EXPECT_FALSE(image.LoadPictureFromStream(nullptr, webp));
    EXPECT_FALSE(image.LoadPictureFromStream(nullptr, dir.filePath(QStringLiteral("missing.png"))));
    EXPECT_TRUE(image.isEmpty());
    EXPECT_TRUE(image.LoadPictureFromStream(nullptr, png));
    EXPECT_EQ(image.pixmap().size(), QSize(3, 3));

    // a stream goes by its first bytes, whatever the name says
    const QByteArray bmp = pictureBytes(8, 1, "BMP");
    // With bytes given, the kind comes from their first bytes, whatever the name says. Text is
    // refused and the picture before stays.
    EXPECT_TRUE(image.LoadPictureFromStream(&bmp, QStringLiteral("x.png")));
    EXPECT_EQ(image.pixmap().size(), QSize(8, 1));
    const QByteArray text("plain text");
    EXPECT_FALSE(image.LoadPictureFromStream(&text, QStringLiteral("x.png")));
    EXPECT_EQ(image.pixmap().size(), QSize(8, 1));
    // Loading from a stream sets no file name and does not mark the picture changed.
    EXPECT_EQ(image.dbFileName(), QString());
    EXPECT_FALSE(image.dbImageIsChanged());
}

TEST(PictureFromStream, LoadPictureMarksTheChangeAndKeepsTheBareName)
{
    QTemporaryDir dir;
    TdbImageDataBase image;
    const QString jpg = dir.filePath(QStringLiteral("photo.JPG"));
    const QString webp = dir.filePath(QStringLiteral("photo.webp"));
    const QString broken = dir.filePath(QStringLiteral("broken.png"));
    for (const auto& [name, bytes] : {std::pair{jpg, pictureBytes(5, 3, "JPEG")}, std::pair{webp, pictureBytes(2, 2, "PNG")},
                                      std::pair{broken, QByteArray("not a picture at all")}}) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    for (const QString& nothing : {webp, dir.filePath(QStringLiteral("missing.png"))}) {
        // A refused kind or a missing file gives false and changes nothing: the picture, the
        // change flag and the name all stay empty.
        EXPECT_FALSE(image.LoadPicture(nothing));
        EXPECT_TRUE(image.isEmpty());
        EXPECT_FALSE(image.dbImageIsChanged());
        EXPECT_EQ(image.dbFileName(), QString());
    }
    EXPECT_TRUE(image.LoadPicture(jpg));
    EXPECT_EQ(image.pixmap().size(), QSize(5, 3));
    EXPECT_TRUE(image.dbImageIsChanged());
    // A loaded file marks the picture changed and keeps only the bare file name, without its
    // folder.
    EXPECT_EQ(image.dbFileName(), QStringLiteral("photo.JPG"));
    // A file that exists but does not decode throws EPictureError, and the name from the load
    // before stays.
    EXPECT_THROW(image.LoadPicture(broken), kestro::EPictureError);
    EXPECT_EQ(image.dbFileName(), QStringLiteral("photo.JPG"));
}

TEST(PictureFromStream, LinkedPathsAreConfinedToTheDatabaseFolder)
{
    struct Case { const char* stored; const char* database; const char* path; };
    // Each case gives a stored path, the database file, and the path expected back. An empty
    // result means the stored path names nothing usable. A leading backslash is taken from the
    // database file's folder, or from the root when no database file is set. Server paths and
    // drive-letter paths give empty, while an absolute path is kept. A .. that climbs above the
    // folder gives empty, and one that stays inside is resolved.
    const Case cases[] = {
        {"\\pics\\a.png", "/data/app/sqlite.db", "/data/app/pics/a.png"},
        // another machine's or drive's names name nothing here ("//srv" would be "/srv")
        {"\\\\srv\\share\\a.png", "/data/app/sqlite.db", ""},
        {"//srv/share/a.png", "", ""},
        {"D:\\a.png", "/data/app/sqlite.db", ""},
        {"d:a.png", "", ""},
        {"/home/u/a.png", "/data/app/sqlite.db", "/home/u/a.png"},
        {"\\pics\\a.png", "", "/pics/a.png"},
        {"\\..\\secret.png", "/data/app/sqlite.db", ""},
        {"\\pics\\..\\..\\app2\\a.png", "/data/app/sqlite.db", ""},
        {"\\pics\\..\\a.png", "/data/app/sqlite.db", "/data/app/a.png"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TdbImageDataBase::LinkedPicturePath(QString::fromUtf8(c.stored), QString::fromUtf8(c.database)),
                  QString::fromUtf8(c.path))
            << c.stored;
}

} // namespace
