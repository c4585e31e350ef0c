/*
 * Exercises IniDocument, which keeps the lines of an INI text and edits them in place. parse or
 * load fill it, and the read methods look up sections and keys without regard to case. Writes and
 * erases change only the lines they concern, while toBytes or save give back the untouched bytes,
 * line endings, byte order mark and unparsed lines as they were. save writes to the path given to
 * load, so a document never loaded cannot be saved; isModified and errorString report the outcome.
 * The fixture gives each file test a fresh temporary folder.
 */
#include "platform/files/IniDocument.h"

#include "support/QtPrinting.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

using kestro::IniDocument;

namespace {

// A file that cannot be opened yields a marker no expected content equals, so a missing file fails
// the comparison instead of matching an empty expectation.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// Truncate replaces any earlier content. ASSERT_TRUE inside a void helper returns only from the
// helper, and the calling test goes on after the fatal failure is recorded.
void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

// CRLF endings, a leading comment, a value holding a second '=', a line without '=', the key port
// twice in different case and the value $A cover the parser's edge cases. Several tests compare
// output byte for byte against this text.
const QByteArray kSample =
    "; settings of the project\r\n"
    "[Options]\r\n"
    "DBMS = sqlite\r\n"
    "server=C:\\data\\a=b.db\r\n"
    "a line without equals sign\r\n"
    "\r\n"
    "[mysql]\r\n"
    "; the port\r\n"
    "port=3307\r\n"
    "Port=9999\r\n"
    "savepassword=True\r\n"
    "\r\n"
    "[Grids]\r\n"
    "frmOrders.grid.ColCount=$A\r\n";

} // namespace

TEST(IniDocument, ReadsKeysIgnoringCaseAndSplitsAtTheFirstEquals)
{
    IniDocument ini;
    ini.parse(kSample);
    // Sections come in file order, and names match without regard to case, so "OPTIONS" finds
    // [Options].
    EXPECT_EQ(ini.sections(), (QStringList{QStringLiteral("Options"), QStringLiteral("mysql"), QStringLiteral("Grids")}));
    EXPECT_EQ(ini.keys(QStringLiteral("OPTIONS")), (QStringList{QStringLiteral("DBMS"), QStringLiteral("server")}));
    // Of the duplicates port and Port only the first is listed, and the line without '=' never
    // becomes a key.
    EXPECT_EQ(ini.keys(QStringLiteral("mysql")), (QStringList{QStringLiteral("port"), QStringLiteral("savepassword")}));
    EXPECT_EQ(ini.readString(QStringLiteral("options"), QStringLiteral("dbms")), QStringLiteral("sqlite"));
    // The line is split at its first '=', so the value keeps the "a=b" that follows.
    EXPECT_EQ(ini.readString(QStringLiteral("Options"), QStringLiteral("server")), QStringLiteral("C:\\data\\a=b.db"));
    EXPECT_EQ(ini.readString(QStringLiteral("Options"), QStringLiteral("missing"), QStringLiteral("def")), QStringLiteral("def"));
    EXPECT_EQ(ini.readString(QStringLiteral("nosection"), QStringLiteral("DBMS"), QStringLiteral("def")), QStringLiteral("def"));
    EXPECT_EQ(ini.readInteger(QStringLiteral("MYSQL"), QStringLiteral("PORT"), 0), 3307); // the first wins
    // "$A" is read as hexadecimal, 0xA = 10.
    EXPECT_EQ(ini.readInteger(QStringLiteral("Grids"), QStringLiteral("frmOrders.grid.ColCount"), 0), 10);
    EXPECT_TRUE(ini.hasKey(QStringLiteral("Mysql"), QStringLiteral("savePassword")));
    EXPECT_FALSE(ini.hasKey(QStringLiteral("Options"), QStringLiteral("a line without equals sign")));
    EXPECT_FALSE(ini.hasSection(QStringLiteral("check")));
}

TEST(IniDocument, TypedReadsFallBackToTheDefault)
{
    IniDocument ini;
    ini.parse("[s]\nt=True\nf=false\none=1\nzero=0\nseven=7\nhex=0x10\ntext=abc\nfloat=1.5\ncomma=1,5\nempty=\n");
    const QString s = QStringLiteral("s");
    // Bool reads accept True and false in any case, plus any integer, nonzero meaning true.
    // Integer reads take decimal and 0x hex but not "1.5". Float reads take "1.5" but not "1,5" or
    // "0x10". Anything unreadable, empty or missing gives the default.
    const struct { const char* key; bool b; int i; double d; } cases[] = {
        // default bool false, default int -1, default double -1
        {"t", true, -1, -1}, {"f", false, -1, -1}, {"one", true, 1, 1}, {"zero", false, 0, 0},
        {"seven", true, 7, 7}, {"hex", true, 16, -1}, {"text", false, -1, -1}, {"float", false, -1, 1.5},
        {"comma", false, -1, -1}, {"empty", false, -1, -1}, {"missing", false, -1, -1},
    };
    for (const auto& c : cases) {
        const QString k = QString::fromLatin1(c.key);
        EXPECT_EQ(ini.readBool(s, k, false), c.b) << c.key;
        EXPECT_EQ(ini.readInteger(s, k, -1), c.i) << c.key;
        EXPECT_EQ(ini.readFloat(s, k, -1), c.d) << c.key;
    }
    // With default true, "text" returns true, which shows it falls back to the default rather than
    // reading as false.
    EXPECT_TRUE(ini.readBool(s, QStringLiteral("text"), true));
}

TEST(IniDocument, WritesChangeOnlyTheirLines)
{
    IniDocument ini;
    ini.parse(kSample);
    // The existing DBMS line is rewritten as "DBMS=mysql": the key keeps its spelling from the
    // file and the spaces around '=' are dropped.
    EXPECT_TRUE(ini.writeString(QStringLiteral("OPTIONS"), QStringLiteral("dbms"), QStringLiteral("mysql")));
    // A new key goes after the section's last key line, before the blank line that separates
    // sections, and takes the file's CRLF ending.
    EXPECT_TRUE(ini.writeInteger(QStringLiteral("mysql"), QStringLiteral("host.count"), 2));
    // Bools are written as 0 or 1, not as the True found in the file.
    EXPECT_TRUE(ini.writeBool(QStringLiteral("mysql"), QStringLiteral("savepassword"), false));
    EXPECT_TRUE(ini.writeFloat(QStringLiteral("Grids"), QStringLiteral("zoom"), 1.25));
    // An unknown section is appended at the end after a blank line, as its header followed by its
    // key.
    EXPECT_TRUE(ini.writeString(QStringLiteral("check"), QStringLiteral("check"), QStringLiteral("check")));
    EXPECT_TRUE(ini.isModified());
    EXPECT_EQ(ini.toBytes(),
              QByteArray("; settings of the project\r\n"
                         "[Options]\r\n"
                         "DBMS=mysql\r\n"
                         "server=C:\\data\\a=b.db\r\n"
                         "a line without equals sign\r\n"
                         "\r\n"
                         "[mysql]\r\n"
                         "; the port\r\n"
                         "port=3307\r\n"
                         "Port=9999\r\n"
                         "savepassword=0\r\n"
                         "host.count=2\r\n"
                         "\r\n"
                         "[Grids]\r\n"
                         "frmOrders.grid.ColCount=$A\r\n"
                         "zoom=1.25\r\n"
                         "\r\n"
                         "[check]\r\n"
                         "check=check\r\n"));
    // The written float reads back as 1.25 through differently cased names.
    EXPECT_EQ(ini.readFloat(QStringLiteral("grids"), QStringLiteral("ZOOM"), 0), 1.25);
}

TEST(IniDocument, RefusesKeysThatAreNoIniLine)
{
    IniDocument ini;
    // Keys that are empty or blank, contain '=' or a line break, or start with '[' or ';' would
    // read back as another kind of line, so each of these writes returns false.
    for (const char* key : {"", "  ", "a=b", "[x", ";x", "a\nb"})
        EXPECT_FALSE(ini.writeString(QStringLiteral("s"), QString::fromUtf8(key), QStringLiteral("v"))) << key;
    // A ']' in a section name would end the header early, so that name is refused too.
    EXPECT_FALSE(ini.writeString(QStringLiteral("a]b"), QStringLiteral("k"), QStringLiteral("v")));
    // Values are accepted, but each line-break character becomes a space, so "\r\n" turns into two
    // spaces and the value stays on one line.
    EXPECT_TRUE(ini.writeString(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("two\r\nlines")));
    EXPECT_EQ(ini.readString(QStringLiteral("s"), QStringLiteral("k")), QStringLiteral("two  lines"));
    // A document with no parsed text uses plain "\n" endings.
    EXPECT_EQ(ini.toBytes(), QByteArray("[s]\nk=two  lines\n"));
}

TEST(IniDocument, EraseKeysAndSections)
{
    IniDocument ini;
    ini.parse(kSample);
    // One erase removes every case-insensitive duplicate, so port and Port both go and a second
    // erase returns false.
    EXPECT_TRUE(ini.eraseKey(QStringLiteral("MySQL"), QStringLiteral("PORT"))); // both duplicates
    EXPECT_FALSE(ini.hasKey(QStringLiteral("mysql"), QStringLiteral("port")));
    EXPECT_FALSE(ini.eraseKey(QStringLiteral("mysql"), QStringLiteral("port")));
    // eraseSection removes the header and every line up to the next section, including the line
    // without '=' and the blank separator. The leading comment before the header stays, as does
    // the "; the port" comment after the erased keys.
    EXPECT_TRUE(ini.eraseSection(QStringLiteral("options")));
    EXPECT_FALSE(ini.eraseSection(QStringLiteral("options")));
    EXPECT_EQ(ini.toBytes(), QByteArray("; settings of the project\r\n"
                                        "[mysql]\r\n"
                                        "; the port\r\n"
                                        "savepassword=True\r\n"
                                        "\r\n"
                                        "[Grids]\r\n"
                                        "frmOrders.grid.ColCount=$A\r\n"));
}

TEST(IniDocument, Utf8WithAndWithoutByteOrderMark)
{
    const QString name = QStringLiteral("Заказы");
    for (bool bom : {false, true}) {
        const QByteArray text = "[" + name.toUtf8() + "]\nполе=значение\n";
        IniDocument ini;
        // EF BB BF is the UTF-8 byte order mark. With or without it, the text decodes as UTF-8 and
        // Cyrillic names match without regard to case.
        ini.parse(bom ? QByteArray("\xEF\xBB\xBF") + text : text);
        EXPECT_EQ(ini.sections(), QStringList{name});
        EXPECT_EQ(ini.readString(QStringLiteral("заказы"), QStringLiteral("ПОЛЕ")), QStringLiteral("значение"));
        ini.writeString(name, QStringLiteral("ключ"), QStringLiteral("ё"));
        const QByteArray out = ini.toBytes();
        // The mark is written back only when the input had one.
        EXPECT_EQ(out.startsWith("\xEF\xBB\xBF"), bom);
        EXPECT_TRUE(out.endsWith(QStringLiteral("ключ=ё\n").toUtf8()));
    }
}

TEST(IniDocument, LinesThatAreNotUtf8SurviveAWrite)
{
    IniDocument ini;
    // These bytes are not valid UTF-8. Their lines must come back byte for byte, with only the
    // appended "n=1" line added.
    const QByteArray legacy = "; \xCA\xEB\xE8\xE5\xED\xF2\n[s]\nname=\xCF\xE5\xF2\xF0\n"; // a single-byte code page
    ini.parse(legacy);
    ini.writeInteger(QStringLiteral("s"), QStringLiteral("n"), 1);
    EXPECT_EQ(ini.toBytes(), legacy + "n=1\n");
}

TEST(IniDocument, FileWithoutFinalLineBreak)
{
    IniDocument ini;
    // Without a final break the text round-trips unchanged. An append first ends the last line,
    // then writes the new one with its own break.
    ini.parse("[a]\nx=1");
    EXPECT_EQ(ini.toBytes(), QByteArray("[a]\nx=1"));
    ini.writeInteger(QStringLiteral("a"), QStringLiteral("y"), 2);
    EXPECT_EQ(ini.toBytes(), QByteArray("[a]\nx=1\ny=2\n"));
}

class IniFileTest : public ::testing::Test {
protected:
    // Each test gets a fresh temporary folder, removed when the test ends.
    QTemporaryDir dir;
    QString file(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
    // Hidden and system entries are listed too, so any file a save leaves beside the target shows
    // up in the comparison.
    QStringList entries() const { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System); }
};

TEST_F(IniFileTest, MissingFileLoadsEmptyAndIsCreatedBySave)
{
    const QString path = file("settings.ini");
    IniDocument ini;
    // A missing file loads as an empty document and returns true. The path is remembered, and save
    // creates the file there.
    EXPECT_TRUE(ini.load(path));
    EXPECT_TRUE(ini.sections().isEmpty());
    ini.writeString(QStringLiteral("Options"), QStringLiteral("DBMS"), QStringLiteral("mysql"));
    ASSERT_TRUE(ini.save()) << ini.errorString().toStdString();
    EXPECT_EQ(readFile(path), QByteArray("[Options]\nDBMS=mysql\n"));
    EXPECT_EQ(entries(), QStringList{QStringLiteral("settings.ini")}); // no temporary file left
}

TEST_F(IniFileTest, SaveKeepsTheRestOfTheFileAndItsMode)
{
    const QString path = file("settings.ini");
    writeFile(path, kSample);
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    IniDocument ini;
    ASSERT_TRUE(ini.load(path));
    ini.writeInteger(QStringLiteral("mysql"), QStringLiteral("port"), 3306);
    ASSERT_TRUE(ini.save()) << ini.errorString().toStdString();
    QByteArray expected = kSample;
    expected.replace("port=3307", "port=3306");
    EXPECT_EQ(readFile(path), expected);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // Only the permission bits (mask 07777) are compared: the 0640 set before loading must survive
    // the save.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(entries(), QStringList{QStringLiteral("settings.ini")});
}

// Lines past the limit are passed over, wherever a piece of the reading
// ends, and written back as they were.
TEST_F(IniFileTest, LinesPastTheLimitAreNeitherReadNorLost)
{
    const QString path = file("settings.ini");
    const QByteArray huge = "huge=" + QByteArray(3 << 20, 'h');             // across pieces of the reading
    const QByteArray edge = "edge=" + QByteArray(100 - 5, 'e');              // the limit itself
    const QByteArray over = "over=" + QByteArray(100 - 4, 'o');              // one byte past it
    const QByteArray data = "[a]\r\n" + huge + "\r\n" + edge + "\r\n" + over + "\r\nx=1\r\n[b]\r\ny=2";
    writeFile(path, data);
    IniDocument ini;
    ini.setLineLimit(100);
    ASSERT_TRUE(ini.load(path));
    EXPECT_EQ(ini.overlongLines(), (QList<int>{2, 4}));
    EXPECT_FALSE(ini.hasKey(QStringLiteral("a"), QStringLiteral("huge")));
    EXPECT_EQ(ini.readString(QStringLiteral("a"), QStringLiteral("edge")).size(), 95);
    EXPECT_FALSE(ini.hasKey(QStringLiteral("a"), QStringLiteral("over")));
    // Parsing resumes on the line after each overlong one, so x in [a] and y in [b] are still
    // found.
    EXPECT_EQ(ini.readString(QStringLiteral("a"), QStringLiteral("x")), QStringLiteral("1"));
    EXPECT_EQ(ini.readString(QStringLiteral("b"), QStringLiteral("y")), QStringLiteral("2"));
    ini.writeInteger(QStringLiteral("b"), QStringLiteral("y"), 3);
    ASSERT_TRUE(ini.save()) << ini.errorString().toStdString();
    QByteArray expected = data;
    expected.replace("y=2", "y=3");
    // Only y changes. The huge and over lines are written back byte for byte even though the
    // document never read them.
    EXPECT_EQ(readFile(path), expected);

    // a file changed since it was read cannot give the line back: nothing is written
    IniDocument stale;
    stale.setLineLimit(100);
    ASSERT_TRUE(stale.load(path));
    writeFile(path, "[a]\nchanged=1\n");
    stale.writeInteger(QStringLiteral("b"), QStringLiteral("y"), 4);
    // The passed-over lines are not held by the document, so save needs them from a file unchanged
    // since load. Here the file was rewritten, so save fails, says why and leaves the new content
    // alone.
    EXPECT_FALSE(stale.save());
    EXPECT_TRUE(stale.errorString().contains(QStringLiteral("changed since it was read"))) << stale.errorString().toStdString();
    EXPECT_EQ(readFile(path), QByteArray("[a]\nchanged=1\n"));
}

TEST_F(IniFileTest, SaveRefusesAReadOnlyFile)
{
    const QString path = file("settings.ini");
    writeFile(path, "[a]\nx=1\n");
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    IniDocument ini;
    ASSERT_TRUE(ini.load(path));
    ini.writeInteger(QStringLiteral("a"), QStringLiteral("x"), 2);
    // A read-only file is refused, not replaced. The file, the modified flag and the folder
    // listing stay as they were, so a later save can try again.
    EXPECT_FALSE(ini.save());
    EXPECT_TRUE(ini.errorString().contains(QStringLiteral("read-only"))) << ini.errorString().toStdString();
    EXPECT_EQ(readFile(path), QByteArray("[a]\nx=1\n"));
    EXPECT_TRUE(ini.isModified());
    EXPECT_EQ(entries(), QStringList{QStringLiteral("settings.ini")});
}

// The grid layouts are saved at every close, mostly unchanged: a file that
// keeps its bytes is not replaced, yet a read-only one is still refused and
// a changed value still written.
TEST_F(IniFileTest, SaveOfTheSameBytesLeavesTheFileInPlace)
{
    const QString path = file("settings.ini");
    writeFile(path, kSample);
    // The inode tells whether the path still names the same file or a new file was put in its
    // place.
    auto inode = [&path] {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    const ino_t before = inode();
    IniDocument ini;
    ASSERT_TRUE(ini.load(path));
    // Writing the value already there gives the same bytes, so save leaves the file, and its
    // inode, in place.
    ini.writeInteger(QStringLiteral("mysql"), QStringLiteral("port"), 3307);
    ASSERT_TRUE(ini.save()) << ini.errorString().toStdString();
    EXPECT_EQ(inode(), before);
    EXPECT_EQ(readFile(path), kSample);

    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    // Even with no bytes to change, a read-only file still makes save fail.
    EXPECT_FALSE(ini.save());
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);

    ini.writeInteger(QStringLiteral("mysql"), QStringLiteral("port"), 3306);
    // A real change puts a new file in place, so the path gets a new inode, and no temporary file
    // remains.
    ASSERT_TRUE(ini.save()) << ini.errorString().toStdString();
    QByteArray expected = kSample;
    expected.replace("port=3307", "port=3306");
    EXPECT_EQ(readFile(path), expected);
    EXPECT_NE(inode(), before);
    EXPECT_EQ(entries(), QStringList{QStringLiteral("settings.ini")});
}

TEST_F(IniFileTest, SaveThroughASymbolicLinkWritesItsTarget)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("real")));
    const QString target = file("real/settings.ini");
    const QString link = file("settings.ini");
    writeFile(target, "[a]\nx=1\n");
    ASSERT_TRUE(QFile::link(QStringLiteral("real/settings.ini"), link));
    IniDocument ini;
    ASSERT_TRUE(ini.load(link));
    ini.writeInteger(QStringLiteral("a"), QStringLiteral("x"), 2);
    // Saving through the link keeps the link itself and changes its target. The target's folder
    // must hold no leftover file afterwards.
    ASSERT_TRUE(ini.save()) << ini.errorString().toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readFile(target), QByteArray("[a]\nx=2\n"));
    EXPECT_EQ(QDir(file("real")).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("settings.ini")});

    // A link to a file not yet there creates the file it names.
    const QString dangling = file("new.ini");
    ASSERT_TRUE(QFile::link(QStringLiteral("real/new.ini"), dangling));
    IniDocument fresh;
    // A dangling link loads as an empty document, like a missing file. save then creates the file
    // the link names, resolved from the link's folder.
    ASSERT_TRUE(fresh.load(dangling));
    fresh.writeBool(QStringLiteral("a"), QStringLiteral("b"), true);
    ASSERT_TRUE(fresh.save()) << fresh.errorString().toStdString();
    EXPECT_TRUE(QFileInfo(dangling).isSymLink());
    EXPECT_EQ(readFile(file("real/new.ini")), QByteArray("[a]\nb=1\n"));
}

TEST_F(IniFileTest, UnreadableOrUnwritablePlacesGiveAnError)
{
    // A folder where the file should be cannot be read as one.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub.ini")));
    IniDocument ini;
    // A folder at the path fails to load and sets an error, and the document cannot then be saved.
    EXPECT_FALSE(ini.load(file("sub.ini")));
    EXPECT_FALSE(ini.errorString().isEmpty());
    EXPECT_FALSE(ini.save());

    IniDocument nowhere;
    // A path in a folder that does not exist still loads as empty. The failure comes at save, with
    // an error naming the file.
    ASSERT_TRUE(nowhere.load(file("no/such/folder/x.ini")));
    nowhere.writeInteger(QStringLiteral("a"), QStringLiteral("b"), 1);
    EXPECT_FALSE(nowhere.save());
    EXPECT_TRUE(nowhere.errorString().contains(QStringLiteral("x.ini")));

    IniDocument unnamed;
    // With no path ever loaded, save has nowhere to write and returns false.
    EXPECT_FALSE(unnamed.save());
}
