// TZipFile as a project script uses it: archives written, changed and
// replaced, read back by Python's zipfile; IsValid; ExtractZipFile refusing
// archives whose entries would land outside the target folder (made with
// Python's zipfile) before writing anything.

#include "../../HostFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace kestro;
using namespace kestro::test;

namespace {

// Z is a script global, so one TZipFile carries open state from one Op call to the next. It is
// made on first use, and Free sets it to nil so the following call starts with a new object. Any
// exception is turned into "ClassName: Message", so tests compare errors as text instead of the
// run failing.
const char* kScript = R"(
var Z: TZipFile;

function Op(Name, A, B: string): string;
begin
  Result := 'done';
  try
    if Z = nil then Z := TZipFile.Create;
    if Name = 'Write' then Z.Open(A, zmWrite)
    else if Name = 'ReadWrite' then Z.Open(A, zmReadWrite)
    else if Name = 'Read' then Z.Open(A, zmRead)
    else if Name = 'Closed' then Z.Open(A, zmClosed)
    else if Name = 'Add' then Z.Add(A)
    else if Name = 'AddAs' then Z.Add(A, B)
    else if Name = 'Close' then Z.Close
    else if Name = 'Free' then begin Z.Free; Z := nil; end
    else if Name = 'IsValid' then Result := BoolToStr(Z.IsValid(A), True)
    else if Name = 'Extract' then Z.ExtractZipFile(A, B)
    else Result := 'unknown ' + Name;
  except
    on E: Exception do Result := E.ClassName + ': ' + E.Message;
  end;
end;

begin
end.
)";

// Runs Python with `code`; its standard output, trimmed.
QString python(const QString& code, const QStringList& args = {})
{
    // On a timeout or a non-zero exit it returns "python failed: " plus the error output. A
    // comparison then fails and shows Python's error instead of empty text.
    QProcess py;
    py.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), code} + args);
    if (!py.waitForFinished(60000) || py.exitCode() != 0)
        return QStringLiteral("python failed: ") + QString::fromUtf8(py.readAllStandardError());
    return QString::fromUtf8(py.readAllStandardOutput()).trimmed();
}

// "name method size" per entry, then the first entry's text.
QString listing(const QString& zip)
{
    // The first loop prints each entry's name, zipfile compression type (8 is ZIP_DEFLATED) and
    // unpacked size. The second loop prints every entry's text decoded as UTF-8, in the same
    // order.
    return python(QStringLiteral("import sys, zipfile\n"
                                 "z = zipfile.ZipFile(sys.argv[1])\n"
                                 "for i in z.infolist(): print(i.filename, i.compress_type, i.file_size)\n"
                                 "for i in z.infolist(): print(z.read(i).decode('utf-8'))\n"),
                  {zip});
}

class ZipApi : public ScriptApiTest {
protected:
    ZipApi() : ScriptApiTest(kMainWindowOnly, kScript)
    {
        p.write("in/a.txt", "alpha");
        p.write("in/b.txt", "bravo bravo");
        p.write("in/ünï.txt", "unicode");
    }
    QString op(const QString& name, const QString& a = {}, const QString& b = {})
    {
        return run(QStringLiteral("Op"), {Variant(name), Variant(a), Variant(b)}).toString();
    }
    // Builds an absolute path under the fixture's folder with slashes, as this system writes it.
    QString path(const QString& rel) const { return p.dir + rel; }
    // The same path as a script from elsewhere writes it.
    QString backslashed(const QString& rel) const { return QString(p.dir + rel).replace(u'/', u'\\'); }
};

TEST_F(ZipApi, AddStoresDeflatedUnderTheFileNameOrTheNameGiven)
{
    const QString zip = path("out.zip");
    ASSERT_EQ(op("Write", zip), "done");
    // Added without a name, the file is stored under its own file name. For the backslashed path
    // that name is "a.txt", with no folder part.
    EXPECT_EQ(op("Add", backslashed("in/a.txt")), "done");
    EXPECT_EQ(op("AddAs", path("in/b.txt"), "docs\\inner.txt"), "done");
    EXPECT_EQ(op("Add", path("in/ünï.txt")), "done");
    // The expected listing keeps docs/inner.txt in second place but with a.txt's 5 bytes and text,
    // so the same name replaces the entry rather than adding one.
    EXPECT_EQ(op("AddAs", path("in/a.txt"), "docs\\inner.txt"), "done");   // replaces the earlier entry
    // Free of an open archive writes it
    EXPECT_EQ(op("Free"), "done");
    // The name given as "docs\inner.txt" is stored as "docs/inner.txt", and each entry shows type
    // 8 (deflated).
    EXPECT_EQ(listing(zip), "a.txt 8 5\ndocs/inner.txt 8 5\nünï.txt 8 7\nalpha\nalpha\nunicode");
    // testzip returns None when every entry's CRC checks out.
    EXPECT_EQ(python("import zipfile,sys; print(zipfile.ZipFile(sys.argv[1]).testzip())", {zip}), "None");
}

TEST_F(ZipApi, ReadWriteKeepsTheEntriesAndWriteReplacesTheArchive)
{
    const QString zip = path("out.zip");
    ASSERT_EQ(op("Write", zip), "done");
    ASSERT_EQ(op("Add", path("in/a.txt")), "done");
    ASSERT_EQ(op("Close"), "done");

    // ReadWrite keeps a.txt and adds b.txt after it; the Write that follows throws both away and
    // starts over.
    ASSERT_EQ(op("ReadWrite", zip), "done");
    ASSERT_EQ(op("Add", path("in/b.txt")), "done");
    ASSERT_EQ(op("Close"), "done");
    EXPECT_EQ(listing(zip), "a.txt 8 5\nb.txt 8 11\nalpha\nbravo bravo");

    ASSERT_EQ(op("Write", zip), "done");
    ASSERT_EQ(op("Add", path("in/b.txt")), "done");
    ASSERT_EQ(op("Close"), "done");
    EXPECT_EQ(listing(zip), "b.txt 8 11\nbravo bravo");

    // a new archive closed without entries is still an archive
    ASSERT_EQ(op("Write", zip), "done");
    ASSERT_EQ(op("Close"), "done");
    // An empty listing, not "python failed", shows that zipfile opened the file and found no
    // entries.
    EXPECT_EQ(listing(zip), "");
    EXPECT_EQ(op("IsValid", zip), "True");
}

TEST_F(ZipApi, MisuseEndsWithAnErrorAndLeavesTheArchiveAsItWas)
{
    const QString zip = path("out.zip");
    ASSERT_EQ(op("Write", zip), "done");
    ASSERT_EQ(op("Add", path("in/a.txt")), "done");
    ASSERT_EQ(op("Close"), "done");
    const struct {
        const char* op;
        QString a;
        const char* starts;
    } cases[] = {
        {"Add", path("in/a.txt"), "EInOutError: The archive must be open for writing"},
        {"Read", path("missing.zip"), "EInOutError: Cannot open file"},
        {"ReadWrite", path("missing.zip"), "EInOutError: Cannot open file"},
        {"Closed", zip, "EZipException: Invalid zip file mode (0)"},
        {"Read", zip, "done"},
        {"Add", path("in/a.txt"), "EInOutError: The archive must be open for writing"},
        {"ReadWrite", zip, "done"},
        {"Add", path("in/none.txt"), "EInOutError: Cannot open file"},
        {"Close", {}, "done"},
    };
    // The cases run in order against one Z: Add while closed, failed opens, the closed mode, and
    // Add in read mode. ReadWrite then succeeds, but adding a missing file fails. Close ends the
    // run with a.txt still the only entry.
    for (const auto& c : cases) EXPECT_TRUE(op(c.op, c.a).startsWith(QString::fromLatin1(c.starts))) << c.op << " " << op(c.op, c.a).toStdString();
    EXPECT_EQ(listing(zip), "a.txt 8 5\nalpha");
}

TEST_F(ZipApi, IsValidAnswersForReadableArchivesOnly)
{
    const QString zip = path("good.zip");
    // 1000 bytes of one letter give an archive long enough that cutting its last 10 bytes damages
    // its end, not just padding.
    python("import zipfile,sys\nwith zipfile.ZipFile(sys.argv[1], 'w') as z: z.writestr('x.txt', 'x' * 1000)", {zip});
    QFile whole(zip);
    ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
    p.write("cut.zip", whole.readAll().chopped(10));
    p.write("text.zip", "not an archive");
    const struct {
        QString file;
        const char* expected;
    } cases[] = {{zip, "True"}, {path("cut.zip"), "False"}, {path("text.zip"), "False"}, {path("none.zip"), "False"},
                 {path("in"), "False"}, {"C:\\archive.zip", "False"}};
    for (const auto& c : cases) EXPECT_EQ(op("IsValid", c.file), c.expected) << c.file.toStdString();
}

TEST_F(ZipApi, ExtractWritesTheEntriesWithoutTheExecutableBit)
{
    const QString zip = path("tree.zip");
    python("import zipfile,sys\n"
           "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
           "  i = zipfile.ZipInfo('bin/run.sh'); i.external_attr = 0o100755 << 16; z.writestr(i, '#!/bin/sh')\n"
           "  z.writestr('docs/', '')\n"
           "  z.writestr('top.txt', 'top')\n",
           {zip});
    ASSERT_EQ(op("Extract", backslashed("tree.zip"), backslashed("target")), "done");
    EXPECT_EQ(p.output("target/top.txt"), "top");
    EXPECT_EQ(p.output("target/bin/run.sh"), "#!/bin/sh");
    EXPECT_TRUE(QFileInfo(path("target/docs")).isDir());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path("target/bin/run.sh")).constData(), &st), 0);
    // No execute bit is set for owner, group or others, although the entry asked for 755.
    EXPECT_EQ(st.st_mode & 0111, 0u);
}

TEST_F(ZipApi, ExtractRefusesEntriesLeavingTheFolderBeforeWritingAnything)
{
    const struct {
        const char* name;
        const char* entry;
        bool link;
    } cases[] = {
        {"parent", "../escaped.txt", false},
        {"deep parent", "ok/../../escaped.txt", false},
        {"absolute", "/tmp/escaped.txt", false},
        {"drive", "C:/escaped.txt", false},
        {"backslashes", "..\\escaped.txt", false},
        {"symbolic link", "link", true},
    };
    for (const auto& c : cases) {
        // The same file name is reused each time; mode 'w' rewrites it, so each run holds only
        // this case's two entries.
        const QString zip = path(QStringLiteral("evil.zip"));
        const QString made =
            python("import zipfile,sys\n"
                   "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                   "  z.writestr('first.txt', 'harmless')\n"
                   "  i = zipfile.ZipInfo(sys.argv[2])\n"
                   "  if sys.argv[3] == '1': i.external_attr = 0o120777 << 16\n"
                   "  z.writestr(i, '/etc' if sys.argv[3] == '1' else 'escaped')\n"
                   "print('made')\n",
                   {zip, QString::fromUtf8(c.entry), c.link ? "1" : "0"});
        ASSERT_EQ(made, "made") << c.name;
        const QString result = op("Extract", zip, path("target"));
        EXPECT_TRUE(result.startsWith("EInOutError: ")) << c.name << ": " << result.toStdString();
        // first.txt comes before the bad entry in the archive. Its absence shows every entry is
        // checked before anything is written.
        EXPECT_FALSE(QFileInfo::exists(path("target/first.txt"))) << c.name;
        EXPECT_FALSE(QFileInfo::exists(path("escaped.txt"))) << c.name;
        EXPECT_FALSE(QFileInfo::exists("/tmp/escaped.txt")) << c.name;
        EXPECT_FALSE(QFileInfo::exists(path("target/link"))) << c.name;
    }
}

// Each refusal names the entry and what is wrong with it; the first entry,
// written before the faulty one is met, is gone again.
TEST_F(ZipApi, ExtractNamesTheFaultyEntryAndLeavesNothingBehind)
{
    // The limit of 5000 drives the last case. first.txt (5) plus old.txt (3000) makes 3005, and
    // big.txt's 3000 brings it to 6005, so big.txt is named as the entry past the limit.
    p.write("settings.ini", "[Options]\nArchiveTotalLimit=5000\n");
    QDir().mkpath(path("target/kept"));
    // The target already holds a folder and a file, so refusals that collide with the destination
    // can be checked, and so can that nothing already there is touched.
    p.write("target/old.txt", "old");
    const struct {
        const char* name;
        const char* entries; // Python: one z.writestr(...) or ZipInfo step a line
        const char* says;
    } cases[] = {
        {"duplicate", "z.writestr('a.txt', '1')\nz.writestr('a.txt', '2')",
         "the entry \"a.txt\", which has the same name as the entry \"a.txt\""},
        {"symbolic link", "i = zipfile.ZipInfo('ln'); i.external_attr = 0o120777 << 16; z.writestr(i, 'first.txt')",
         "the entry \"ln\", which is a symbolic link"},
        {"file, then a folder of that name", "z.writestr('x', 'file')\nz.writestr('x/y.txt', 'y')",
         "the entry \"x/y.txt\", which needs a folder where the entry \"x\" is a file"},
        {"a folder in the destination", "z.writestr('kept', 'file')", "which would replace the folder"},
        {"a file in the destination", "z.writestr('old.txt/inner.txt', 'x')", "which needs a folder where the file"},
        {"total above the setting", "z.writestr('old.txt', 'n' * 3000)\nz.writestr('big.txt', 'b' * 3000)",
         "the entry \"big.txt\", which takes the archive past the limit of 5000 bytes in all"},
    };
    for (const auto& c : cases) {
        const QString zip = path(QStringLiteral("bad.zip"));
        // Each line of the case's Python is indented by two spaces so it runs inside the with
        // block. Warnings are silenced because zipfile warns when a name is written twice.
        const QString made = python(QStringLiteral("import sys, zipfile, warnings\nwarnings.simplefilter('ignore')\n"
                                                   "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                                                   "  z.writestr('first.txt', 'first')\n  ") +
                                        QString::fromUtf8(c.entries).replace(u'\n', QStringLiteral("\n  ")) +
                                        QStringLiteral("\nprint('made')\n"),
                                    {zip});
        ASSERT_EQ(made, "made") << c.name;
        const QString result = op("Extract", zip, path("target"));
        EXPECT_TRUE(result.startsWith("EInOutError: ")) << c.name << ": " << result.toStdString();
        EXPECT_TRUE(result.contains(QString::fromUtf8(c.says))) << c.name << ": " << result.toStdString();
        // After every refusal the target lists exactly what was there before, hidden names
        // included, so neither first.txt nor any new folder remains.
        EXPECT_EQ(QDir(path("target")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  (QStringList{"kept", "old.txt"}))
            << c.name;
        EXPECT_EQ(p.output("target/old.txt"), "old") << c.name;
    }
}

// A header that states fewer bytes than the entry inflates to is not
// believed; a new destination folder goes again with the refusal.
TEST_F(ZipApi, ExtractHoldsTheBytesReallyInflatedToTheHeader)
{
    const QString zip = path(QStringLiteral("lying.zip"));
    // Patches the 32-bit uncompressed size to 10 in the last local header (offset 22) and the last
    // central directory header (offset 24). These belong to big.txt, the last entry written, so
    // its headers claim 10 bytes while it inflates to 100000.
    const QString made = python(
        "import sys, zipfile, struct\n"
        "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
        "  z.writestr('first.txt', 'first')\n"
        "  z.writestr('big.txt', 'x' * 100000)\n"
        "b = bytearray(open(sys.argv[1], 'rb').read())\n"
        "for sig, at in ((b'PK\\x03\\x04', 22), (b'PK\\x01\\x02', 24)):\n"
        "  i = b.rfind(sig)\n"
        "  struct.pack_into('<I', b, i + at, 10)\n"
        "open(sys.argv[1], 'wb').write(b)\n"
        "print('made')\n",
        {zip});
    ASSERT_EQ(made, "made");
    // new/target does not exist yet, so the extraction would create both levels. The refusal must
    // remove them again, leaving no "new" folder.
    const QString result = op("Extract", zip, path("new/target"));
    EXPECT_TRUE(result.startsWith("EInOutError: ")) << result.toStdString();
    EXPECT_TRUE(result.contains("\"big.txt\"")) << result.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path("new"))) << result.toStdString();
}

TEST_F(ZipApi, AddRefusesANameThatWouldLeadOutWhenUnpacked)
{
    const QString zip = path("out.zip");
    ASSERT_EQ(op("Write", zip), "done");
    // Parent steps, backslashed parents, absolute and drive paths, and a name ending in a slash
    // are each refused at Add time, not only at extraction.
    for (const char* name : {"../../../evil.txt", "..\\evil.txt", "/abs.txt", "C:\\evil.txt", "dir/"}) {
        const QString result = op("AddAs", path("in/a.txt"), QString::fromUtf8(name));
        EXPECT_TRUE(result.startsWith("EInOutError: The entry name")) << name << ": " << result.toStdString();
    }
    ASSERT_EQ(op("AddAs", path("in/a.txt"), "sub/./ok.txt"), "done");
    ASSERT_EQ(op("Close"), "done");
    // "sub/./ok.txt" has no parent step, so it is accepted and stored exactly as written.
    EXPECT_EQ(listing(zip), "sub/./ok.txt 8 5\nalpha");
}

} // namespace
