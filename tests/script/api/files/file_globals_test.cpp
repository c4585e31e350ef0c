// The global functions on files, folders, archives and pictures, as a project
// script calls them, over trees made in a temporary folder: listings against
// Python's walk of the same tree, path texts, single-file operations, tree
// copies and moves, written lines, file times against stat, both archive
// formats (ZIP checked with zipinfo and unzip), opening files through a
// private default application, and the folder dialog's test answers.

#include "../../HostFixture.h"

#include "platform/archive/Archive.h"
#include "platform/ui/Ui.h"
#include "platform/report/Report.h"
#include "shell/ReportComponents.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace kestro;
using namespace kestro::test;

namespace {

// Calls the project script's global file, folder, archive and picture functions over trees built
// in a temporary folder and checks each result against an independent source. Listings are
// compared with a Python walk of the same tree, trees before and after an operation are compared
// as sorted path and content dumps, times are checked against stat and statx, and ZIP files
// against zipinfo and unzip. Every call goes through a small script function. That function turns
// exceptions into "ClassName: Message" text and Booleans into "T" or "F", so each test compares
// plain strings. Some fixture subclasses build their own tree, desktop settings or dialog log in
// started before each test.
const char* kForms = R"(<?xml version="1.0" encoding="utf-8"?>
<main><frmMain Caption="Main" Width="300" Height="200" ScriptEnabled="True"/></main>
)";

// Op answers "done" for the procedures and "T" or "F" for the Boolean functions. It catches every
// exception, so a failing call comes back as error text and never ends the test.
const char* kScript = R"(
function Err(E: Exception): string;
begin
  Result := E.ClassName + ': ' + E.Message;
end;

function Ok(B: Boolean): string;
begin
  if B then Result := 'T' else Result := 'F';
end;

function Files(Path, Mask: string; Sub: Boolean): string;
begin
  try
    Result := GetFilesList(Path, Mask, Sub);
  except
    on E: Exception do Result := Err(E);
  end;
end;

function AllFiles(Path: string): string;
begin
  Result := GetFilesList(Path);
end;

function Dirs(Path, Mask: string): string;
begin
  try
    Result := GetDirectories(Path, Mask);
  except
    on E: Exception do Result := Err(E);
  end;
end;

function Parts(S: string): string;
begin
  Result := ExtractFilePath(S) + '|' + ExtractFileDir(S) + '|' + ExtractFileDrive(S) + '|' +
            ExtractFileName(S) + '|' + ExtractFileExt(S) + '|' + ChangeFileExt(S, '.new');
end;

function Exists(S: string): string;
begin
  Result := Ok(FileExists(S)) + Ok(DirectoryExists(S));
end;

function Op(Name, A, B: string): string;
begin
  Result := 'done';
  try
    if Name = 'CreateDir' then Result := Ok(CreateDir(A))
    else if Name = 'ForceDirectories' then Result := Ok(ForceDirectories(A))
    else if Name = 'RemoveDir' then Result := Ok(RemoveDir(A))
    else if Name = 'DeleteFile' then Result := Ok(DeleteFile(A))
    else if Name = 'RenameFile' then Result := Ok(RenameFile(A, B))
    else if Name = 'CopyFile' then Result := Ok(CopyFile(A, B))
    else if Name = 'CopyFileNew' then Result := Ok(CopyFile(A, B, True))
    else if Name = 'DirectoryCopy' then DirectoryCopy(A, B)
    else if Name = 'DirectoryMove' then DirectoryMove(A, B)
    else if Name = 'WriteLnToFile' then WriteLnToFile(A, B)
    else if Name = 'GetFileSize' then Result := IntToStr(GetFileSize(A))
    else if Name = 'GetTempFileName' then Result := GetTempFileName
    else if Name = 'CompressDirectory' then CompressDirectory(A, B)
    else if Name = 'CompressFile' then CompressFile(A, B)
    else if Name = 'DecompressFiles' then DecompressFiles(A, B)
    else if Name = 'CompressZipDirectory' then Result := Ok(CompressZipDirectory(A, B))
    else if Name = 'CompressZipFile' then Result := Ok(CompressZipFile(A, B))
    else if Name = 'ExtractZipFile' then ExtractZipFile(A, B)
    else if Name = 'OpenFile' then OpenFile(A, B)
    else if Name = 'JpegResize' then Result := Ok(JpegResize(A, B, 40))
    else if Name = 'PictureResizeToJpg' then Result := Ok(PictureResizeToJpg(A, B, -1, 10, 90))
    else Result := 'unknown ' + Name;
  except
    on E: Exception do Result := Err(E);
  end;
end;

// Kind 1, 2, 3: created, modified, accessed; -1 when the function says False.
function TimeOf(Kind: Integer; F: string): Double;
var T: TDateTime;
    Got: Boolean;
begin
  T := 0;
  if Kind = 1 then Got := CreatedFileTime(F, T)
  else if Kind = 2 then Got := ModifiedFileTime(F, T)
  else Got := AccessedFileTime(F, T);
  if Got then Result := T else Result := -1;
end;

function ReadTime(Kind: Integer; F: string): string;
begin
  try
    if Kind = 1 then Result := FloatToStr(GetFileCreationTime(F))
    else if Kind = 2 then Result := FloatToStr(GetFileLastWriteTime(F))
    else Result := FloatToStr(GetFileLastAccessTime(F));
  except
    on E: Exception do Result := Err(E);
  end;
end;

function Pick(Caption, Root, Dir: string; NewFolder, ShowFiles: Boolean): string;
begin
  Result := Ok(SelectDirectory(Caption, Root, Dir, NewFolder, ShowFiles)) + ' ' + Dir;
end;

begin
end.
)";

void writeFile(const QString& path, const QByteArray& bytes)
{
    // Creates the parent folders first, so any relative path under the temporary folder can be
    // written in one step.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // This ASSERT only leaves this helper. The calling test goes on and fails at its own checks.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, so a missing file and an empty one look the
    // same to callers.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct ToolRun {
    // A code of -1 remains when the tool did not finish within the time allowed.
    int code = -1;
    QString out;
};

ToolRun runTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    // After 60 s without finishing, the default ToolRun is returned, with code -1 and no output.
    if (!p.waitForFinished(60000)) return {};
    // Standard output comes first, then standard error, in one text, so failure messages can print
    // both.
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError())};
}

// Sets an environment variable for one test.
class EnvVar {
public:
    // Remembers whether the variable existed and its old value before replacing it. Only the
    // pointer to the name is kept, so the name must outlive the object, which string literals do.
    EnvVar(const char* name, const QByteArray& value) : name_(name), had_(qEnvironmentVariableIsSet(name)), old_(qgetenv(name))
    {
        qputenv(name, value);
    }
    ~EnvVar()
    {
        // Restores the earlier value, or removes the variable if it was not set before.
        if (had_) qputenv(name_, old_);
        else qunsetenv(name_);
    }

private:
    const char* name_;
    bool had_;
    QByteArray old_;
};

class FileGlobals : public ScriptApiTest {
protected:
    FileGlobals() : ScriptApiTest(kForms, kScript) {}

    // An empty relative path stands for the temporary folder itself.
    QString path(const QString& rel = QString()) const { return rel.isEmpty() ? t.path() : t.filePath(rel); }
    void put(const QString& rel, const QByteArray& bytes = "x") { writeFile(path(rel), bytes); }
    QByteArray bytes(const QString& rel) const { return readFile(path(rel)); }
    // QFileInfo::exists follows links, so a dangling link counts only through the isSymLink check.
    bool exists(const QString& rel) const { return QFileInfo::exists(path(rel)) || QFileInfo(path(rel)).isSymLink(); }
    QString op(const QString& name, const QString& a, const QString& b = QString())
    {
        return run(QStringLiteral("Op"), {Variant(name), Variant(a), Variant(b)}).toString();
    }
    // The expected listing from Python's walk.
    QString walk(const char* kind, const QString& folder, const QString& prefix, const QString& mask)
    {
        // walk.py gets the listing kind, the folder, the prefix put before each name, and the
        // mask. Its exit code is checked, so a failing script cannot produce an expected empty
        // text.
        const ToolRun r = runTool(QStringLiteral("python3"), {QStringLiteral(KESTRO_TEST_DIR "/data/walk.py"),
                                                          QString::fromLatin1(kind), folder, prefix, mask});
        EXPECT_EQ(r.code, 0) << r.out.toStdString();
        return r.out;
    }
    // Every path below a folder with its contents, for comparing trees.
    QString tree(const QString& folder)
    {
        QStringList out;
        // Hidden and system entries are included. Without FollowSymlinks, the iterator does not
        // descend into links to folders.
        QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString p = it.next();
            const QFileInfo info(p);
            // Cutting off the folder's own path makes each line relative, such as "/sub/b.txt =
            // b", so trees in different places can be compared.
            QString line = p.mid(folder.size());
            if (info.isSymLink()) {
                char target[4096];
                const ssize_t n = ::readlink(QFile::encodeName(p).constData(), target, sizeof target);
                // readlink does not end the buffer with a null, so only the n bytes it returned
                // are used. A link is shown by its target and is not followed.
                line += " -> " + QString::fromUtf8(target, n < 0 ? 0 : int(n));
            }
            else if (info.isFile()) line += " = " + QString::fromUtf8(readFile(p));
            out << line;
        }
        // Sorting removes the file system's order. The Trees source dumps as "/a.txt = a",
        // "/empty", "/link -> a.txt", "/sub", "/sub/b.txt = b", "/sub/deeper", "/sub/deeper/c.txt
        // = c".
        out.sort();
        return out.join(u'\n');
    }

    QTemporaryDir t;
};

// ---------------------------------------------------------------- listings

class Listings : public FileGlobals {
protected:
    void started() override
    {
        // enough names that the file system's order is not the sorted one
        for (int i = 0; i < 30; ++i) put(QStringLiteral("root/f%1.txt").arg(i));
        // The list holds mixed case, a blank, a colon, a double extension and no extension.
        // "Sub.txt" is a folder whose name matches the file masks.
        for (const char* name : {"Alpha.TXT", "beta.txt", "gamma.csv", "README", "abc.Log", "a1c.log", "notes.txt.bak",
                                 "x y.txt", "colon:name.txt", "sub1/one.txt", "sub1/Two.TXT", "sub1/deep/three.txt",
                                 "sub1/deep/deeper/four.csv", "Sub.txt/inner.txt"})
            put(QStringLiteral("root/") + QString::fromLatin1(name));
        // sub2 stays empty, so a listing with nothing in it can be tested.
        QDir().mkpath(path("root/sub2"));
        QFile::link(path("root/beta.txt"), path("root/link.txt"));      // a link to a file is a file
        QFile::link(path("root/sub1"), path("root/linkdir"));           // a link to a folder is not followed
        QFile::link(path("root/gone.txt"), path("root/dead.txt"));      // a dangling link is nothing
    }
    QString files(const QString& folder, const QString& mask, bool sub)
    {
        return run(QStringLiteral("Files"), {Variant(folder), Variant(mask), Variant(sub)}).toString();
    }
};

TEST_F(Listings, FilesInTheFileSystemsOrderLikePythonsWalk)
{
    const QString root = path("root");
    struct Case {
        const char* mask;
        bool sub;
    } cases[] = {{"*.*", true}, {"*", true}, {"*.TXT", true}, {"*.txt", false}, {"A?C.*", true}, {"*.t?t", true}};
    for (const Case& c : cases) {
        const QString mask = QString::fromLatin1(c.mask);
        // "files" walks every depth and "top" walks only the folder itself. The prefix root + "/"
        // makes the expected lines full paths, like the function's answers.
        const QString expected = walk(c.sub ? "files" : "top", root, root + u'/', mask);
        // A non-empty expectation keeps an empty walk result from matching an empty listing.
        EXPECT_FALSE(expected.isEmpty()) << c.mask;
        EXPECT_EQ(files(root, mask, c.sub), expected) << c.mask;
        // one trailing "\" makes no difference
        EXPECT_EQ(files(root + u'\\', mask, c.sub), expected) << c.mask;
    }
    // the defaults: every file, at every depth
    EXPECT_EQ(run(QStringLiteral("AllFiles"), {Variant(root)}).toString(), walk("files", root, root + u'/', "*.*"));
    // "*.*" also takes names without a dot, and links to files are files
    const QString all = files(root, QStringLiteral("*.*"), true);
    // Each of these checks includes the trailing CR LF, so only a whole entry matches.
    EXPECT_TRUE(all.contains(root + "/README\r\n"));
    EXPECT_TRUE(all.contains(root + "/link.txt\r\n"));
    EXPECT_TRUE(all.contains(root + "/colon:name.txt\r\n"));
    EXPECT_FALSE(all.contains("linkdir"));
    EXPECT_FALSE(all.contains("dead.txt"));
}

TEST_F(Listings, LayoutOfTheListAndTheScriptsDelimiters)
{
    put("two/b.txt");
    put("two/a.txt");
    const QString list = files(path("two"), QStringLiteral("*.txt"), true);
    // each path ends with CR LF, the last one too
    const QStringList lines = list.split(QStringLiteral("\r\n"));
    // The split gives three pieces, because the CR LF after the last path leaves an empty third
    // piece.
    ASSERT_EQ(lines.size(), 3) << list.toStdString();
    EXPECT_EQ(lines[2], QString());
    // The two paths come in file-system order, so they are sorted before comparing.
    QStringList both{lines[0], lines[1]};
    both.sort();
    EXPECT_EQ(both, QStringList({path("two/a.txt"), path("two/b.txt")}));
    // Exactly two LF and two CR means each line ends with one CR LF pair, with no bare LF and no
    // extra CR.
    EXPECT_EQ(list.count(u'\n'), 2);
    EXPECT_EQ(list.count(u'\r'), 2);
    // nothing matching: the empty string
    EXPECT_EQ(files(path("two"), QStringLiteral("*.none"), true), QString());
    EXPECT_EQ(files(path("root/sub2"), QStringLiteral("*.*"), true), QString());
    // a path written with "\" is answered with "/"
    QString windowsStyle = path("root/sub1");
    windowsStyle.replace(u'/', u'\\');
    // The expectation uses "/" paths, so the backslash form of the folder must be answered in "/"
    // form.
    EXPECT_EQ(files(windowsStyle, QStringLiteral("*.txt"), false), walk("top", path("root/sub1"), path("root/sub1") + u'/', "*.txt"));
}

TEST_F(Listings, FoldersAfterTheFoldersInsideThem)
{
    const QString root = path("root");
    for (const char* mask : {"*", "DEEP*", "sub?"}) {
        const QString got = run(QStringLiteral("Dirs"), {Variant(root), Variant(QString::fromLatin1(mask))}).toString();
        // Folder listings use the same masks as the walk's "dirs" kind, "DEEP*" included.
        EXPECT_EQ(got, walk("dirs", root, root + u'/', QString::fromLatin1(mask))) << mask;
    }
    const QString all = run(QStringLiteral("Dirs"), {Variant(root), Variant(QStringLiteral("*"))}).toString();
    const qsizetype deeper = all.indexOf(root + "/sub1/deep/deeper\r\n"), deep = all.indexOf(root + "/sub1/deep\r\n"),
                    sub1 = all.indexOf(root + "/sub1\r\n");
    // The ASSERT makes sure the positions exist before their order is compared. A folder must
    // appear after the folders inside it.
    ASSERT_GE(deeper, 0) << all.toStdString();
    EXPECT_LT(deeper, deep);
    EXPECT_LT(deep, sub1);
    EXPECT_FALSE(all.contains("linkdir"));
}

TEST_F(Listings, MissingPathsAndBadMasksEndTheCall)
{
    const QString notFound = QStringLiteral("EDirectoryNotFoundException: The specified path was not found");
    const QString badMask = QStringLiteral("EArgumentException: Invalid characters in search pattern");
    struct Case {
        QString folder;
        const char* mask;
        QString error;
    } cases[] = {
        {path("nope"), "*.*", notFound},
        {path("root/README"), "*.*", notFound}, // a file is no folder
        {QStringLiteral("C:\\Data"), "*.*", notFound},
        {QStringLiteral("\\\\server\\share"), "*.*", notFound},
        {path("root"), "", badMask},
        {path("root"), "a|b", badMask},
        {path("root"), "sub1/*", badMask},
        {path("root"), "<*>", badMask},
    };
    // GetFilesList and GetDirectories must raise the same exception class and message for the same
    // bad folder or mask.
    for (const Case& c : cases) {
        const QVariant mask = QString::fromLatin1(c.mask);
        EXPECT_EQ(files(c.folder, mask.toString(), true), c.error) << c.folder.toStdString() << " " << c.mask;
        EXPECT_EQ(run(QStringLiteral("Dirs"), {Variant(c.folder), Variant(mask.toString())}).toString(), c.error)
            << c.folder.toStdString() << " " << c.mask;
    }
}

// -------------------------------------------------------------- path texts

TEST_F(FileGlobals, PathTextsTakeBothDelimitersAndDriveColonsOnlyAtTheStart)
{
    // ExtractFilePath | ExtractFileDir | ExtractFileDrive | ExtractFileName | ExtractFileExt | ChangeFileExt(.new)
    const std::pair<const char*, const char*> cases[] = {
        {"C:\\dir\\file.txt", "C:\\dir\\|C:\\dir|C:|file.txt|.txt|C:\\dir\\file.new"},
        {"C:\\file.txt", "C:\\|C:\\|C:|file.txt|.txt|C:\\file.new"},
        {"C:file.txt", "C:|C:|C:|file.txt|.txt|C:file.new"},
        {"\\\\server\\share\\dir\\a.b.c", "\\\\server\\share\\dir\\|\\\\server\\share\\dir|\\\\server\\share|a.b.c|.c|\\\\server\\share\\dir\\a.b.new"},
        {"\\\\server\\share", "\\\\server\\|\\\\server|\\\\server\\share|share||\\\\server\\share.new"},
        {"a.b\\c", "a.b\\|a.b||c||a.b\\c.new"},
        {"noext", "|||noext||noext.new"},
        {".hidden", "|||.hidden|.hidden|.new"},
        {"dir\\", "dir\\|dir||||dir\\.new"},
        // Linux paths
        {"/", "/|/||||/.new"},
        {"/home/u/file.tar.gz", "/home/u/|/home/u||file.tar.gz|.gz|/home/u/file.tar.new"},
        {"/file", "/|/||file||/file.new"},
        {"/data/a:b.txt", "/data/|/data||a:b.txt|.txt|/data/a:b.new"},
        {"ab:c.txt", "|||ab:c.txt|.txt|ab:c.new"},
        {"mixed/dir\\f.x", "mixed/dir\\|mixed/dir||f.x|.x|mixed/dir\\f.new"},
        {"", "|||||.new"},
    };
    // Each expected text is six fields split by "|". For "C:file.txt" the path, dir and drive are
    // all "C:", the name is "file.txt", the extension ".txt" and the changed name "C:file.new". In
    // "/data/a:b.txt" the colon is not at the start, so the drive field stays empty.
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(run(QStringLiteral("Parts"), {Variant(QString::fromUtf8(input))}).toString(), QString::fromUtf8(expected))
            << input;
}

// ------------------------------------------------ single files and folders

TEST_F(FileGlobals, ExistenceOfFilesFoldersAndLinks)
{
    // The links below point to a file, to a folder and to nothing. The folder d also serves the
    // relative path further down.
    put("f.txt");
    QDir().mkpath(path("d"));
    QFile::link(path("f.txt"), path("lf"));
    QFile::link(path("d"), path("ld"));
    QFile::link(path("gone"), path("dead"));
    const std::pair<QString, const char*> cases[] = {
        {path("f.txt"), "TF"}, {path("d"), "FT"},   {path("lf"), "TF"},          {path("ld"), "FT"},
        {path("dead"), "FF"},  {path("none"), "FF"}, {QStringLiteral("C:\\f.txt"), "FF"}, {QString(), "FF"},
    };
    // The two letters are FileExists and DirectoryExists. Links answer as their targets do, and a
    // dangling link answers as nothing.
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(run(QStringLiteral("Exists"), {Variant(name)}).toString(), QString::fromLatin1(expected)) << name.toStdString();
    // relative to the process's current folder, either delimiter
    const QString before = QDir::currentPath();
    QDir::setCurrent(path());
    // Backslashes are taken as delimiters, and "d\..\f.txt" resolves through the existing folder d
    // to f.txt in the current folder.
    EXPECT_EQ(run(QStringLiteral("Exists"), {Variant(QStringLiteral("d\\..\\f.txt"))}).toString(), "TF");
    // Restores the current folder, so later tests do not resolve relative paths against this
    // temporary one.
    QDir::setCurrent(before);
}

TEST_F(FileGlobals, FolderAndFileOperationsAnswerTrueOnlyWhenDone)
{
    put("file.txt", "keep");
    put("other.txt", "other");
    put("full/inside.txt");
    struct Case {
        const char* name;
        QString a, b;
        const char* result;
    } cases[] = {
        {"CreateDir", path("new"), {}, "T"},
        {"CreateDir", path("new"), {}, "F"},                // exists
        {"CreateDir", path("no/parent"), {}, "F"},          // the parent must exist
        {"ForceDirectories", path("a/b/c"), {}, "T"},
        {"ForceDirectories", path("a/b/c"), {}, "T"},       // exists afterwards
        {"ForceDirectories", path("file.txt/x"), {}, "F"},
        {"ForceDirectories", QStringLiteral("C:\\x"), {}, "F"},
        {"RemoveDir", path("full"), {}, "F"},               // not empty
        {"RemoveDir", path("a/b/c"), {}, "T"},
        {"DeleteFile", path("full"), {}, "F"},              // a folder
        {"DeleteFile", path("none"), {}, "F"},
        {"DeleteFile", path("full/inside.txt"), {}, "T"},
        {"RenameFile", path("file.txt"), path("other.txt"), "F"},  // the new name exists
        {"RenameFile", path("file.txt"), path("new/moved.txt"), "T"},
        {"RenameFile", path("full"), path("renamed"), "T"},        // folders too
        {"RenameFile", path("none"), path("x"), "F"},
    };
    // The cases run in order and each one sees what the earlier ones left. The second CreateDir of
    // "new" fails because the first made it, the rename into "new" needs that folder, and
    // RemoveDir of a/b/c needs the ForceDirectories before it.
    for (const Case& c : cases)
        EXPECT_EQ(op(c.name, c.a, c.b), c.result) << c.name << " " << c.a.toStdString();
    // The refused rename left other.txt as it was.
    EXPECT_EQ(bytes("other.txt"), "other");
    EXPECT_EQ(bytes("new/moved.txt"), "keep");
    EXPECT_FALSE(exists("file.txt"));
    EXPECT_TRUE(QFileInfo(path("renamed")).isDir());
    EXPECT_FALSE(exists("full"));
}

TEST_F(FileGlobals, CopyFileNeverHarmsTheSource)
{
    put("src.txt", "source bytes");
    put("old.txt", "old");
    // UTIME_OMIT keeps the access time, and only the modification time is set to 1500000000. The
    // last check can then see that the copy carries that time.
    struct timespec times[2] = {{0, UTIME_OMIT}, {1500000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(path("src.txt")).constData(), times, 0), 0);
    // A hard link and a symbolic link give the source two more names, for the refused copies
    // below.
    ASSERT_EQ(::link(QFile::encodeName(path("src.txt")).constData(), QFile::encodeName(path("hard.txt")).constData()), 0);
    QFile::link(path("src.txt"), path("soft.txt"));
    QDir().mkpath(path("dir"));
    struct Case {
        const char* name;
        QString a, b;
        const char* result;
    } cases[] = {
        {"CopyFile", path("src.txt"), path("copy.txt"), "T"},
        {"CopyFileNew", path("src.txt"), path("old.txt"), "F"},   // fails when it exists
        {"CopyFile", path("src.txt"), path("old.txt"), "T"},      // else overwritten
        // the same file under other names: refused, nothing truncated
        {"CopyFile", path("src.txt"), path("src.txt"), "F"},
        {"CopyFile", path("src.txt"), path("dir/../src.txt"), "F"},
        {"CopyFile", path("src.txt"), path("hard.txt"), "F"},
        {"CopyFile", path("src.txt"), path("soft.txt"), "F"},
        {"CopyFile", path("dir"), path("dircopy"), "F"},
        {"CopyFile", path("none"), path("x"), "F"},
        {"CopyFile", path("src.txt"), path("no/folder/x"), "F"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(op(c.name, c.a, c.b), c.result) << c.name << " " << c.b.toStdString();
    // After every refused copy onto itself, the source still holds its bytes.
    EXPECT_EQ(bytes("src.txt"), "source bytes");
    EXPECT_EQ(bytes("copy.txt"), "source bytes");
    EXPECT_EQ(bytes("old.txt"), "source bytes");
    EXPECT_FALSE(exists("dircopy"));
    EXPECT_FALSE(exists("x"));
    // the last-write time goes along
    EXPECT_EQ(QFileInfo(path("copy.txt")).lastModified().toSecsSinceEpoch(), 1500000000);
}

TEST_F(FileGlobals, WriteLnToFileAppendsUtf8LinesWithCrLf)
{
    // Each call appends the text in UTF-8 and adds CR LF, creating the file if needed.
    EXPECT_EQ(op("WriteLnToFile", path("new.txt"), QStringLiteral("héllo")), "done");
    EXPECT_EQ(op("WriteLnToFile", path("new.txt"), QStringLiteral("zwei")), "done");
    EXPECT_EQ(bytes("new.txt"), QByteArray("h\xc3\xa9llo\r\nzwei\r\n"));
    put("old.txt", "kept");
    // Empty text still appends a line end to the existing content.
    EXPECT_EQ(op("WriteLnToFile", path("old.txt"), QString()), "done");
    EXPECT_EQ(bytes("old.txt"), "kept\r\n");
    // I/O errors end the call
    EXPECT_EQ(op("WriteLnToFile", path("no/such/f.txt"), QStringLiteral("x")),
              "EInOutError: Cannot open file \"" + path("no/such/f.txt") + "\". No such file or directory");
    // Writing to a folder fails with the same open error as writing to a missing folder.
    EXPECT_TRUE(op("WriteLnToFile", path(), QStringLiteral("x")).startsWith("EInOutError: Cannot open file"));
    EXPECT_TRUE(op("WriteLnToFile", QStringLiteral("C:\\log.txt"), QStringLiteral("x")).startsWith("EInOutError"));
}

TEST_F(FileGlobals, TempFilesAreNewPrivateAndInTheTempFolder)
{
    // Pointing TMPDIR at the test folder makes the created names land where they can be checked
    // and removed.
    EnvVar tmp("TMPDIR", QFile::encodeName(path()));
    const QString a = op("GetTempFileName", {}), b = op("GetTempFileName", {});
    EXPECT_NE(a, b);
    for (const QString& name : {a, b}) {
        const QFileInfo info(name);
        // The absolute path is compared with the canonical form, because the temporary folder's
        // path may pass through links.
        EXPECT_EQ(info.absolutePath(), QDir(path()).canonicalPath()) << name.toStdString();
        EXPECT_TRUE(info.fileName().startsWith("tmp")) << name.toStdString();
        EXPECT_TRUE(info.isFile());
        EXPECT_EQ(info.size(), 0);
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(name).constData(), &st), 0);
        // Each name is a new empty file that only its owner can read and write.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    // This second guard is destroyed first, restoring the test folder, and the first then restores
    // the original TMPDIR.
    EnvVar missing("TMPDIR", QFile::encodeName(path("missing")));
    EXPECT_EQ(op("GetTempFileName", {}), "EOSError: No such file or directory");
}

// The date-time value of a POSIX time in local time, as scripts see it.
double localDays(qint64 seconds, int milliseconds)
{
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(seconds * 1000 + milliseconds);
    // Counts whole local days from 1899-12-30 and adds the fraction of the day. For example, 06:00
    // local on 1900-01-01 gives 2 + 21600000 / 86400000 = 2.25.
    return QDate(1899, 12, 30).daysTo(t.date()) + t.time().msecsSinceStartOfDay() / 86400000.0;
}

TEST_F(FileGlobals, FileTimesAndSizesAsTheFileSystemHasThem)
{
    put("f.txt", "12345");
    QDir().mkpath(path("d"));
    // The first entry is the access time, 1600000000 s plus 250 ms, and the second is the
    // modification time, 1500000000 s plus 125 ms. Their milliseconds must survive into the script
    // values.
    const struct timespec times[2] = {{1600000000, 250000000}, {1500000000, 125000000}};
    ASSERT_EQ(utimensat(AT_FDCWD, QFile::encodeName(path("f.txt")).constData(), times, 0), 0);
    const Variant f(path("f.txt"));
    EXPECT_NEAR(run("TimeOf", {Variant(2), f}).toDouble(), localDays(1500000000, 125), 1e-9);
    EXPECT_NEAR(run("TimeOf", {Variant(3), f}).toDouble(), localDays(1600000000, 250), 1e-9);
    // FloatToStr shortens the value, so this path gets the looser 1e-6 tolerance.
    EXPECT_NEAR(run("ReadTime", {Variant(2), f}).toString().toDouble(), localDays(1500000000, 125), 1e-6);
    struct statx stx {};
    // Creation time is checked only where statx reports a birth time. Elsewhere CreatedFileTime
    // must answer False, which TimeOf turns into -1.
    if (statx(AT_FDCWD, QFile::encodeName(path("f.txt")).constData(), 0, STATX_BTIME, &stx) == 0 && (stx.stx_mask & STATX_BTIME)) {
        const double created = localDays(stx.stx_btime.tv_sec, int(stx.stx_btime.tv_nsec / 1000000));
        EXPECT_NEAR(run("TimeOf", {Variant(1), f}).toDouble(), created, 1e-9);
    } else {
        EXPECT_EQ(run("TimeOf", {Variant(1), f}).toDouble(), -1);
    }
    // a file that cannot be read: False, or the system's error
    for (int kind = 1; kind <= 3; ++kind) {
        for (const QString& missing : {path("none"), QStringLiteral("C:\\f.txt")}) {
            // For a file that cannot be read, the Boolean functions answer False, while the
            // GetFile...Time functions raise the system error.
            EXPECT_EQ(run("TimeOf", {Variant(kind), Variant(missing)}).toDouble(), -1) << kind;
            EXPECT_EQ(run("ReadTime", {Variant(kind), Variant(missing)}).toString(), "EOSError: No such file or directory") << kind;
        }
    }
    EXPECT_EQ(op("GetFileSize", path("f.txt")), "5");
    // GetFileSize answers 0 for a folder and -1 for a missing file, including a drive-letter path.
    EXPECT_EQ(op("GetFileSize", path("d")), "0");
    EXPECT_EQ(op("GetFileSize", path("none")), "-1");
    EXPECT_EQ(op("GetFileSize", QStringLiteral("D:\\f.txt")), "-1");
}

// ------------------------------------------------------------ folder trees

class Trees : public FileGlobals {
protected:
    void started() override
    {
        put("src/a.txt", "a");
        put("src/sub/b.txt", "b");
        put("src/sub/deeper/c.txt", "c");
        QDir().mkpath(path("src/empty"));
        // The link target is relative, so a copied link still points at the copy's own a.txt.
        QFile::link(QStringLiteral("a.txt"), path("src/link"));
    }
};

TEST_F(Trees, DirectoryCopyCopiesTheTreeLinksAsLinksAndOverwrites)
{
    // Dumping the source first lets the test show that copying left it untouched.
    const QString expected = tree(path("src"));
    // destination and its parents are made
    EXPECT_EQ(op("DirectoryCopy", path("src"), path("dst/new/parents/copy")), "done");
    // Equal dumps mean the same folders, file contents and link targets, and the empty folder is
    // copied too.
    EXPECT_EQ(tree(path("dst/new/parents/copy")), expected);
    EXPECT_TRUE(QFileInfo(path("dst/new/parents/copy/link")).isSymLink());
    // into an existing folder: files overwritten, others kept; "\" works as well
    put("old/a.txt", "old");
    put("old/mine.txt", "mine");
    QString source = path("src");
    source.replace(u'/', u'\\');
    // Copying into an existing folder overwrites same-named files and keeps files that exist only
    // there.
    EXPECT_EQ(op("DirectoryCopy", source, path("old")), "done");
    EXPECT_EQ(bytes("old/a.txt"), "a");
    EXPECT_EQ(bytes("old/mine.txt"), "mine");
    EXPECT_EQ(bytes("old/sub/deeper/c.txt"), "c");
    EXPECT_EQ(tree(path("src")), expected);
}

TEST_F(Trees, TreeOperationsRefuseBeforeChangingAnything)
{
    const QString expected = tree(path("src"));
    QFile::link(path("src"), path("srclink"));
    put("taken/x.txt");
    const QString same = QStringLiteral("EInOutError: The source directory is the same as the destination directory");
    const QString inside = QStringLiteral("EInOutError: The destination directory is inside the source directory");
    const QString notFound = QStringLiteral("EDirectoryNotFoundException: The specified path was not found");
    struct Case {
        const char* name;
        // Each refusal must come before any change. The same folder is recognised through ".." and
        // through a link to it, and so is a destination inside the source.
        QString a, b, error;
    } cases[] = {
        {"DirectoryCopy", path("src"), path("src/sub/../"), same},
        {"DirectoryCopy", path("src"), path("srclink"), same},
        {"DirectoryCopy", path("src"), path("src/sub/inner"), inside},
        {"DirectoryCopy", path("src"), path("srclink/inner"), inside},
        {"DirectoryCopy", path("none"), path("x"), notFound},
        {"DirectoryCopy", path("src/a.txt"), path("x"), notFound},
        {"DirectoryCopy", QStringLiteral("C:\\src"), path("x"), notFound},
        {"DirectoryMove", path("src"), path("src"), same},
        {"DirectoryMove", path("src"), path("src/sub/inner"), inside},
        {"DirectoryMove", path("src"), path("taken"), QStringLiteral("EInOutError: The specified directory already exists")},
        {"DirectoryMove", path("none"), path("x"), notFound},
    };
    for (const Case& c : cases)
        EXPECT_EQ(op(c.name, c.a, c.b), c.error) << c.name << " " << c.b.toStdString();
    // After every refused call the source tree, the missing "x" and the existing "taken" folder
    // are all as they were.
    EXPECT_EQ(tree(path("src")), expected);
    EXPECT_FALSE(exists("x"));
    EXPECT_EQ(tree(path("taken")), "/x.txt = x");
}

TEST_F(Trees, DirectoryMoveMovesTheWholeTree)
{
    const QString expected = tree(path("src"));
    // Missing parents of the destination are created, and the source is gone afterwards.
    EXPECT_EQ(op("DirectoryMove", path("src"), path("dst/deep/moved")), "done");
    EXPECT_FALSE(exists("src"));
    EXPECT_EQ(tree(path("dst/deep/moved")), expected);
}

TEST_F(Trees, DirectoryMoveStaysOnItsFileSystem)
{
    QTemporaryDir shm(QStringLiteral("/dev/shm/kestro-move-XXXXXX"));
    struct stat a {}, b {};
    // The test is skipped unless /dev/shm can hold a temporary folder on a device other than the
    // test folder's.
    if (!shm.isValid() || ::stat("/dev/shm", &a) != 0 || ::stat(QFile::encodeName(path()).constData(), &b) != 0 ||
        a.st_dev == b.st_dev)
        GTEST_SKIP() << "no second file system here";
    writeFile(shm.filePath("tree/f.txt"), "f");
    // A move between file systems is refused, and both sides stay as they were.
    EXPECT_EQ(op("DirectoryMove", shm.filePath("tree"), path("moved")),
              "EInOutError: The source and destination paths must contain the same root drive");
    EXPECT_EQ(readFile(shm.filePath("tree/f.txt")), "f");
    EXPECT_FALSE(exists("moved"));
}

// ---------------------------------------------------------------- archives

// The entries of a container: name and bytes, in order.
QStringList containerEntries(const QString& file)
{
    QStringList out;
    // The container is read with the windows-1252 code page, and each entry becomes "name =
    // content" in stored order.
    archive::ArchiveReader reader(file, "windows-1252");
    while (reader.next()) out << reader.name() + " = " + QString::fromUtf8(reader.readAll());
    return out;
}

TEST_F(Trees, ContainerRoundTrip)
{
    // files only, in the listing's order, named below the folder with "\"
    QStringList expected;
    // An empty prefix gives names relative to src. The link is left out, and "/" becomes "\", for
    // example "sub\deeper\c.txt = c".
    for (const QString& line : walk("files", path("src"), QString(), "*").split("\r\n", Qt::SkipEmptyParts))
        if (line != "link") expected << QString(line).replace(u'/', u'\\') + " = " + QString::fromUtf8(bytes("src/" + line));
    // Three regular files must remain, so an empty walk cannot produce a passing comparison.
    ASSERT_EQ(expected.size(), 3);
    EXPECT_EQ(op("CompressDirectory", path("src"), path("tree.bin")), "done");
    EXPECT_EQ(containerEntries(path("tree.bin")), expected);
    // A trailing "\" on the folder does not change the stored names.
    EXPECT_EQ(op("CompressDirectory", path("src") + "\\", path("tree2.bin")), "done");
    EXPECT_EQ(containerEntries(path("tree2.bin")), expected);

    EXPECT_EQ(op("DecompressFiles", path("tree.bin"), path("out/new")), "done");
    EXPECT_EQ(bytes("out/new/sub/deeper/c.txt"), "c");
    EXPECT_EQ(bytes("out/new/a.txt"), "a");

    // one file: named by its bare name, unpacked straight into the folder
    QString windowsName = path("src/sub/b.txt");
    windowsName.replace(u'/', u'\\');
    // A backslash path is accepted, and the entry is stored under the bare file name.
    EXPECT_EQ(op("CompressFile", windowsName, path("one.bin")), "done");
    EXPECT_EQ(containerEntries(path("one.bin")), QStringList{"b.txt = b"});
    EXPECT_EQ(op("DecompressFiles", path("one.bin"), path("single")), "done");
    EXPECT_EQ(tree(path("single")), "/b.txt = b");

    // failures end the call
    EXPECT_EQ(op("CompressDirectory", path("none"), path("no.bin")),
              "EDirectoryNotFoundException: The specified path was not found");
    // A failed compression leaves no archive file behind.
    EXPECT_FALSE(exists("no.bin"));
    EXPECT_TRUE(op("CompressFile", path("none"), path("no.bin")).startsWith("EInOutError: Cannot open file"));
    EXPECT_TRUE(op("DecompressFiles", path("none.bin"), path("x")).startsWith("EInOutError"));
    archive::CompressFiles({path("src/a.txt")}, {"..\\evil.txt"}, path("evil.bin"), "windows-1252");
    // The entry "..\evil.txt" unpacked into target/x would land in target, outside the
    // destination, so it is refused.
    EXPECT_TRUE(op("DecompressFiles", path("evil.bin"), path("target/x")).contains("outside"));
    EXPECT_FALSE(exists("target/evil.txt"));
}

// A ZIP archive made by Python: entries of name, text and Unix mode.
void pythonZip(const QString& file, const QString& entriesJson)
{
    // Marking each entry as made on Unix puts the given mode in the high 16 bits of the external
    // attributes, where ZIP readers look for it.
    const ToolRun r = runTool(QStringLiteral("python3"),
                          {QStringLiteral("-c"), QStringLiteral(R"(
import json, sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:
    for name, data, mode in json.loads(sys.argv[2]):
        info = zipfile.ZipInfo(name)
        info.create_system = 3
        info.external_attr = mode << 16
        z.writestr(info, data)
)"),
                           file, entriesJson});
    ASSERT_EQ(r.code, 0) << r.out.toStdString();
}

TEST_F(Trees, ZipArchivesReadableByTheUsualTools)
{
    EXPECT_EQ(op("CompressZipDirectory", path("src"), path("tree.zip")), "T");
    // unzip -t tests every entry of the archive, and exit code 0 means all passed.
    ToolRun test = runTool("unzip", {"-t", path("tree.zip")});
    EXPECT_EQ(test.code, 0) << test.out.toStdString();
    // A missing folder makes CompressZipDirectory answer F rather than raise, unlike
    // CompressZipFile below.
    EXPECT_EQ(op("CompressZipDirectory", path("none"), path("none.zip")), "F");

    // an existing archive is replaced by one with the single, deflated file
    EXPECT_EQ(op("CompressZipFile", path("src/sub/b.txt"), path("tree.zip")), "T");
    // Only b.txt is listed, so the earlier archive was replaced, not added to.
    EXPECT_EQ(runTool("zipinfo", {"-1", path("tree.zip")}).out, "b.txt\n");
    const QString info = runTool("zipinfo", {path("tree.zip")}).out;
    // The pattern matches zipinfo's method column for deflate.
    EXPECT_TRUE(info.contains(QRegularExpression(" def[NXFS] "))) << info.toStdString();
    test = runTool("unzip", {"-t", path("tree.zip")});
    EXPECT_EQ(test.code, 0) << test.out.toStdString();
    // On this failure no archive file is left behind.
    EXPECT_TRUE(op("CompressZipFile", path("none"), path("x.zip")).startsWith("EInOutError"));
    EXPECT_FALSE(exists("x.zip"));

    // round trip through our own reader
    EXPECT_EQ(op("ExtractZipFile", path("tree.zip"), path("out")), "done");
    EXPECT_EQ(tree(path("out")), "/b.txt = b");
}

TEST_F(FileGlobals, ExtractZipFileWritesNothingOutsideAndNothingExecutable)
{
    pythonZip(path("good.zip"), R"([["run.sh", "#!/bin/sh\n", 33261], ["dir/", "", 16877], ["dir/sub/f.txt", "f", 33188]])");
    EXPECT_EQ(op("ExtractZipFile", path("good.zip"), path("out")), "done");
    EXPECT_EQ(bytes("out/run.sh"), "#!/bin/sh\n");
    EXPECT_EQ(bytes("out/dir/sub/f.txt"), "f");
    // Whatever mode the archive gives run.sh, the unpacked file has no execute bit.
    EXPECT_FALSE(QFileInfo(path("out/run.sh")).permissions() & (QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther));

    // Each list pairs a harmless entry with one the extractor must refuse.
    const char* unsafe[] = {
        R"([["ok.txt", "ok", 33188], ["../evil.txt", "x", 33188]])",
        R"([["ok.txt", "ok", 33188], ["/abs.txt", "x", 33188]])",
        R"([["ok.txt", "ok", 33188], ["C:/drive.txt", "x", 33188]])",
        R"([["ok.txt", "ok", 33188], ["a/../../up.txt", "x", 33188]])",
        R"([["ok.txt", "ok", 33188], ["..\\back.txt", "x", 33188]])",
        R"([["ok.txt", "ok", 33188], ["link", "/etc/passwd", 41471]])",
    };
    for (const char* entries : unsafe) {
        pythonZip(path("bad.zip"), QString::fromLatin1(entries));
        EXPECT_TRUE(op("ExtractZipFile", path("bad.zip"), path("target/in")).contains("nothing was unpacked")) << entries;
        // Not even the harmless entry or the destination folder appears, so the whole archive is
        // checked before anything is written.
        EXPECT_FALSE(exists("target")) << entries;
        EXPECT_FALSE(exists("evil.txt"));
        EXPECT_FALSE(exists("up.txt"));
    }
    // a link already in the destination does not lead the files out of it
    QDir().mkpath(path("dest"));
    QDir().mkpath(path("elsewhere"));
    // A link already in the destination takes the place of the archive's "dir", so dir/sub/f.txt
    // would land in "elsewhere".
    QFile::link(path("elsewhere"), path("dest/dir"));
    EXPECT_TRUE(op("ExtractZipFile", path("good.zip"), path("dest")).contains("outside"));
    EXPECT_FALSE(exists("elsewhere/sub/f.txt"));
}

// -------------------------------------------------------------- pictures

TEST_F(FileGlobals, PicturesResizedIntoJpeg)
{
    QImage image(80, 40, QImage::Format_RGB32);
    image.fill(Qt::red);
    // The same red 80 × 40 picture is saved as JPEG and as PNG.
    ASSERT_TRUE(image.save(path("in.jpg"), "JPEG"));
    ASSERT_TRUE(image.save(path("in.png"), "PNG"));
    put("in.txt", "no picture");
    EXPECT_EQ(op("JpegResize", path("in.jpg"), path("out1.jpg")), "T");
    // With the 40 that Op passes, the 80 × 40 picture comes out at 40 × 20.
    EXPECT_EQ(QImage(path("out1.jpg")).size(), QSize(40, 20));
    EXPECT_EQ(op("PictureResizeToJpg", path("in.png"), path("out2.jpg")), "T");
    // With Op's arguments -1, 10 and 90, the PNG comes out as a 20 × 10 JPEG.
    EXPECT_EQ(QImage(path("out2.jpg")).size(), QSize(20, 10));
    // A file that is no picture gives F and leaves no output file.
    EXPECT_EQ(op("PictureResizeToJpg", path("in.txt"), path("out3.jpg")), "F");
    EXPECT_FALSE(exists("out3.jpg"));
    EXPECT_TRUE(op("JpegResize", path("none.jpg"), path("out4.jpg")).startsWith("EInOutError: Cannot open file"));
}

// ----------------------------------------------------------------- opening

class Opening : public FileGlobals {
protected:
    void started() override
    {
        // a recorder: each argument on a line of its own
        writeFile(path("bin/recorder"), QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '%1.part'\nmv '%1.part' '%1'\n")
                                            .arg(path("args.txt")).toUtf8());
        QFile::setPermissions(path("bin/recorder"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // What the recorder got; empty when it did not run within a while.
    QString recorded()
    {
        QElapsedTimer wait;
        wait.start();
        // Polls for up to 15 s while handling events. A case where nothing runs therefore costs
        // the full wait.
        while (!QFile::exists(path("args.txt")) && wait.elapsed() < 15000) {
            QCoreApplication::processEvents();
            QThread::msleep(20);
        }
        const QString got = QString::fromUtf8(readFile(path("args.txt")));
        // Removing the record lets the next case wait for a new one.
        QFile::remove(path("args.txt"));
        return got;
    }
};

TEST_F(Opening, OpenWithStartsTheProgramWithTheTextSplitNotInterpreted)
{
    // The text after the program is split at blanks, and double quotes keep a blank inside one
    // argument. Shell characters arrive as literal words.
    const std::pair<const char*, const char*> cases[] = {
        {"my file.txt", "my\nfile.txt\n"},
        {"\"my file.txt\"", "my file.txt\n"},
        {"a;b $(touch PWNED) |c `id`", "a;b\n$(touch\nPWNED)\n|c\n`id`\n"},
        {"C:\\dir\\x.txt", "C:\\dir\\x.txt\n"},
    };
    for (const auto& [fileName, args] : cases) {
        EXPECT_EQ(op("OpenFile", QString::fromUtf8(fileName), path("bin/recorder")), "done") << fileName;
        EXPECT_EQ(recorded(), QString::fromUtf8(args)) << fileName;
    }
    // The literal words created no file in the current folder.
    EXPECT_FALSE(QFile::exists(QDir::current().filePath("PWNED")));
    EXPECT_TRUE(op("OpenFile", path("x.txt"), path("bin/none")).startsWith("EInOutError: Cannot start"));
}

TEST_F(Opening, WithoutOpenWithTheDefaultApplicationOpensTheFile)
{
    // a private desktop: text files open with the recorder (the opener
    // takes the desktop's own way only where a display is named)
    EnvVar display("DISPLAY", ":kestro-none");
    EnvVar data("XDG_DATA_HOME", QFile::encodeName(path("data")));
    EnvVar dirs("XDG_DATA_DIRS", "/usr/share");
    EnvVar config("XDG_CONFIG_HOME", QFile::encodeName(path("config")));
    EnvVar configDirs("XDG_CONFIG_DIRS", QFile::encodeName(path("etc")));
    EnvVar desktop("XDG_CURRENT_DESKTOP", "");
    // The desktop entry passes the file as one argument through %f, and mimeapps.list makes it the
    // default for text/plain.
    writeFile(path("data/applications/recorder.desktop"),
              ("[Desktop Entry]\nType=Application\nName=Recorder\nExec=" + path("bin/recorder") + " %f\nMimeType=text/plain;\n").toUtf8());
    writeFile(path("config/mimeapps.list"), "[Default Applications]\ntext/plain=recorder.desktop\n");
    put("notes with blanks.txt", "hello");
    EXPECT_EQ(op("OpenFile", path("notes with blanks.txt")), "done");
    // The path with blanks arrives as a single argument.
    EXPECT_EQ(recorded(), path("notes with blanks.txt") + "\n");

    // a program is refused, nothing runs
    EXPECT_EQ(op("OpenFile", path("bin/recorder")),
              "Exception: \"" + path("bin/recorder") + "\" is a program and is not opened");
    // An empty record after the full wait shows nothing was started.
    EXPECT_EQ(recorded(), QString());
}

// ------------------------------------------------------------------ dialog

class FolderDialog : public FileGlobals {
protected:
    // Each test starts with an empty log, so lastLine can only see this test's dialog requests.
    void started() override { QFile::remove(p.log); }
    // Clears the test answers and the log, so later dialogs are not answered from this test.
    void TearDown() override { Ui::setLogForTests(QString(), {}); }
    QString pick(const QString& root, const QString& dir, bool newFolder, bool showFiles)
    {
        return run(QStringLiteral("Pick"), {Variant(QStringLiteral("Choose")), Variant(root), Variant(dir), Variant(newFolder), Variant(showFiles)})
            .toString();
    }
    QJsonObject lastLine()
    {
        // Each request is one JSON line. The last non-empty one is the latest dialog, and an empty
        // object means there was none.
        const QByteArrayList lines = readFile(p.log).split('\n');
        for (auto it = lines.rbegin(); it != lines.rend(); ++it)
            if (!it->isEmpty()) return QJsonDocument::fromJson(*it).object();
        return {};
    }
};

TEST_F(FolderDialog, SelectDirectoryThroughTheUiService)
{
    QDir().mkpath(path("root/start"));
    QDir().mkpath(path("root/chosen"));
    struct Case {
        QString root, dir;
        bool newFolder, showFiles;
        QString answer, result, shownDir;
    } cases[] = {
        // a name that is no folder is emptied first; the dialog starts at the root
        {path("root"), path("root/none"), false, false, "cancel", "F ", path("root")},
        {path("root"), path("root/start"), true, true, path("root/chosen"), "T " + path("root/chosen"), path("root/start")},
        // cancelled: the folder is written back as it was
        {path("root"), path("root/start"), false, true, "cancel", "F " + path("root/start"), path("root/start")},
        // answers written with "\" come back with "/"
        {QString(), QString(), true, false, QString(path("root/chosen")).replace(u'/', u'\\'), "T " + path("root/chosen"),
         QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)},
    };
    for (const Case& c : cases) {
        // Each case gets one prepared answer. "cancel" makes the dialog answer as cancelled.
        Ui::setLogForTests(p.log, {c.answer});
        EXPECT_EQ(pick(c.root, c.dir, c.newFolder, c.showFiles), c.result) << c.answer.toStdString();
        const QJsonObject line = lastLine();
        EXPECT_EQ(line.value("kind").toString(), "directory");
        EXPECT_EQ(line.value("caption").toString(), "Choose");
        EXPECT_EQ(line.value("root").toString(), c.root);
        // shownDir is the folder the dialog was asked to start in, which differs from Dir when Dir
        // named no folder or was empty.
        EXPECT_EQ(line.value("dir").toString(), c.shownDir);
        EXPECT_EQ(line.value("newFolder").toString(), c.newFolder ? "true" : "false");
        EXPECT_EQ(line.value("showFiles").toString(), c.showFiles ? "true" : "false");
    }
}

// ------------------------------------------------------------------ report

const char* kFileReport = R"(<?xml version="1.0" encoding="utf-8"?>
<TfrxReport Version="6.0" ScriptLanguage="PascalScript">
<TfrxReportPage Name="Page1" PaperWidth="210" PaperHeight="297" LeftMargin="10" RightMargin="10" TopMargin="10" BottomMargin="10">
<TfrxReportTitle Name="Title1" Left="0" Top="0" Width="718" Height="40">
<TfrxMemoView Name="mCopy" Left="0" Top="0" Width="400" Height="18" Text="[CopyFile('%1', '%2')]"/>
</TfrxReportTitle>
</TfrxReportPage>
</TfrxReport>
)";

TEST_F(FileGlobals, ReportScriptsReachTheFileFunctions)
{
    put("from.txt", "report");
    // The memo text calls CopyFile with the two paths filled in through arg, so preparing the
    // report runs the copy.
    p.write("Report/files.fr3", QString::fromUtf8(kFileReport).arg(path("from.txt"), path("to.txt")).toUtf8());
    report::TfrxReport* r = frxReport();
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(r->LoadFromFile(p.dir + "Report/files.fr3"));
    ASSERT_TRUE(r->PrepareReport()) << r->errorText().toStdString();
    // The copied bytes show that a report's own script reaches the same file functions as the
    // project script.
    EXPECT_EQ(bytes("to.txt"), "report");
}

} // namespace
