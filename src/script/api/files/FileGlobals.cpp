// The global functions on files, folders, archives and pictures. Every path
// a script gives goes through ScriptPath first: a drive letter or a network
// name names nothing here, and is answered as a missing file.

#include "script/api/GlobalFunctions.h"

#include "platform/files/FileUtils.h"
#include "platform/graphics/HeldPicture.h"
#include "database/Settings.h"
#include "platform/archive/Archive.h"
#include "platform/archive/Zip.h"
#include "platform/desktop/CommandLine.h"
#include "platform/desktop/Desktop.h"
#include "platform/ui/Ui.h"
#include "platform/pascal/stdlib/LibraryUtil.h"
#include "script/api/files/FileCopy.h"
#include "script/api/files/FileErrors.h"
#include "script/api/files/FileListing.h"
#include "script/api/files/ScriptPath.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestro::api {

namespace {

using pascal::lib::boolean;
using pascal::lib::int32;
using pascal::lib::text;
using pascal::ScriptError;

// Report scripts may call with fewer arguments than declared.
QString textOr(const VariantArray& a, int i, const QString& fallback) { return i < a.size() ? text(a, i) : fallback; }
// Missing trailing arguments take the declared default, so a call given two arguments gets
// `fallback` for index 2 and beyond.
bool booleanOr(const VariantArray& a, int i, bool fallback) { return i < a.size() ? boolean(a, i) : fallback; }
int int32Or(const VariantArray& a, int i, int fallback) { return i < a.size() ? int32(a, i) : fallback; }

// The path of argument i as the system takes it; null for another drive.
QByteArray systemPath(const VariantArray& a, int i)
{
    // An empty optional means the script path names another drive or a network name, and localPath
    // gives no local counterpart.
    const std::optional<QString> local = localPath(text(a, i));
    // A null QByteArray, not an empty one, marks "no local path"; callers test isNull() before
    // handing the bytes to the system.
    return local ? QFile::encodeName(*local) : QByteArray();
}

// The local path of argument i, or the missing-path error.
QString existingPlace(const VariantArray& a, int i)
{
    // Throws before any work, so a function using it fails with EDirectoryNotFoundException even
    // when the path is an output path.
    const std::optional<QString> local = localPath(text(a, i));
    if (!local) throw FileErrors::pathNotFound();
    return *local;
}

// Errors of the routines below ours reach the script as its own.
template <class F>
Variant fileErrorsToScript(F&& f)
{
    // Only these four library exception types are translated; any other exception leaves this
    // wrapper unchanged.
    try {
        return f();
    } catch (const EOSError& e) {
        throw ScriptError(QStringLiteral("EOSError"), e.message());
    } catch (const EFileError& e) {
        throw FileErrors::inOut(e.message());
    } catch (const EPictureError& e) {
        throw ScriptError(QStringLiteral("EInvalidGraphic"), e.message());
    } catch (const archive::ArchiveError& e) {
        throw FileErrors::inOut(e.message());
    }
}

// --------------------------------------------------------------- existence

struct stat statOf(const VariantArray& a, int i, bool& ok)
{
    // Zero-filled so that, on failure, callers reading st_mode see no type bits set.
    struct stat st {};
    const QByteArray path = systemPath(a, i);
    // stat follows links, so `ok` describes the link's target; a dangling link makes `ok` false.
    ok = !path.isNull() && ::stat(path.constData(), &st) == 0;
    return st;
}

// A link counts as what it leads to.
Variant fileExists(VariantArray& a)
{
    bool ok = false;
    const struct stat st = statOf(a, 0, ok);
    // Anything that exists and is not a folder counts as a file here, devices and pipes included.
    return Variant(ok && !S_ISDIR(st.st_mode));
}

Variant directoryExists(VariantArray& a)
{
    bool ok = false;
    const struct stat st = statOf(a, 0, ok);
    // The result is false both when nothing is there and when a file stands at that place.
    return Variant(ok && S_ISDIR(st.st_mode));
}

// ---------------------------------------------------------------- listings

Variant getFilesList(VariantArray& a)
{
    // With only the path given, the mask is "*.*" and sub-folders are searched.
    return Variant(listFiles(text(a, 0), textOr(a, 1, QStringLiteral("*.*")), booleanOr(a, 2, true)));
}

// Folders are always listed at every depth; only the mask is optional.
Variant getDirectories(VariantArray& a) { return Variant(listDirectories(text(a, 0), textOr(a, 1, QStringLiteral("*")))); }

// --------------------------------------------------- single files and folders

Variant removeDir(VariantArray& a)
{
    const QByteArray path = systemPath(a, 0);
    // rmdir removes only an empty folder; any failure, including a non-empty one, becomes false
    // without an error.
    return Variant(!path.isNull() && ::rmdir(path.constData()) == 0);
}

Variant createDir(VariantArray& a)
{
    const QByteArray path = systemPath(a, 0);
    // Creates one level only and fails if the parent is missing or the name already exists; 0777
    // is further narrowed by the process umask.
    return Variant(!path.isNull() && ::mkdir(path.constData(), 0777) == 0);
}

// Unlike CreateDir, creates every missing parent folder as well.
Variant forceDirectories(VariantArray& a)
{
    const std::optional<QString> local = localPath(text(a, 0));
    if (!local) return Variant(false);
    // mkpath's own result is ignored: the stat below decides, so a folder that already existed
    // gives true and a file in its place gives false.
    QDir().mkpath(*local);
    struct stat st {};
    return Variant(::stat(QFile::encodeName(*local).constData(), &st) == 0 && S_ISDIR(st.st_mode));
}

Variant deleteFile(VariantArray& a)
{
    // A null path yields false before lstat or unlink is reached.
    const QByteArray path = systemPath(a, 0);
    struct stat st {};
    // a folder is no file
    return Variant(!path.isNull() && ::lstat(path.constData(), &st) == 0 && !S_ISDIR(st.st_mode) &&
                   ::unlink(path.constData()) == 0);
}

// Without the third argument, an existing target does not make the copy fail.
Variant copyFileGlobal(VariantArray& a) { return Variant(copyFile(text(a, 0), text(a, 1), booleanOr(a, 2, false))); }

Variant renameFileGlobal(VariantArray& a) { return Variant(renameFile(text(a, 0), text(a, 1))); }

// Errors thrown by copyDirectory are not passed through fileErrorsToScript and reach the caller as
// thrown; the 0 is the procedure's empty result.
Variant directoryCopy(VariantArray& a)
{
    copyDirectory(text(a, 0), text(a, 1));
    return Variant(0);
}

Variant directoryMove(VariantArray& a)
{
    moveDirectory(text(a, 0), text(a, 1));
    return Variant(0);
}

// ------------------------------------------------------------- path texts

Variant extractFilePathGlobal(VariantArray& a) { return Variant(extractFilePath(text(a, 0))); }
// These work on the text as given, without localPath, so a drive letter stays in the text.
Variant extractFileDirGlobal(VariantArray& a) { return Variant(extractFileDir(text(a, 0))); }
Variant extractFileDriveGlobal(VariantArray& a) { return Variant(extractFileDrive(text(a, 0))); }
Variant extractFileNameGlobal(VariantArray& a) { return Variant(extractFileName(text(a, 0))); }
Variant extractFileExtGlobal(VariantArray& a) { return Variant(extractFileExt(text(a, 0))); }
Variant changeFileExtGlobal(VariantArray& a) { return Variant(changeFileExt(text(a, 0), text(a, 1))); }

// --------------------------------------------------------- opening, dialogs

Variant openFile(VariantArray& a)
{
    const QString fileName = text(a, 0);
    const QString openWith = textOr(a, 1, QString());
    // An empty second argument counts as absent, and the file is then opened the desktop's way.
    if (!openWith.isEmpty()) {
        // the parameter text as a command line would split it, but no shell reads it
        const QString program = localPath(openWith).value_or(openWith);
        // The whole FileName text becomes the argument list: for example `a.txt "my b.txt"` gives
        // two arguments, `a.txt` and `my b.txt`.
        if (!QProcess::startDetached(program, splitCommandLine(fileName)))
            throw FileErrors::inOut(QStringLiteral("Cannot start \"%1\"").arg(openWith));
        return Variant(0);
    }
    // Opening without a program needs a local path; a path on another drive is reported as a file
    // that does not exist.
    const std::optional<QString> local = localPath(fileName);
    if (!local) throw FileErrors::inOut(QStringLiteral("Cannot open \"%1\". The file does not exist").arg(fileName));
    // A file the desktop would run is refused with the plain Exception class rather than opened.
    if (Desktop::isLaunchable(*local))
        throw ScriptError(QStringLiteral("Exception"),
                          QStringLiteral("\"%1\" is a program and is not opened").arg(fileName));
    if (!Desktop::open(*local)) throw FileErrors::inOut(QStringLiteral("Cannot open \"%1\"").arg(fileName));
    return Variant(0);
}

// Follows links, so a link to a folder counts as a folder.
bool isFolder(const QString& local)
{
    struct stat st {};
    return ::stat(QFile::encodeName(local).constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

Variant selectDirectory(VariantArray& a)
{
    // The third argument is the var Directory: it is the dialog's starting point and receives the
    // choice.
    const std::optional<QString> given = localPath(text(a, 2));
    // The given text is kept for the result only when it names an existing folder; otherwise the
    // result starts empty.
    QString directory = given && isFolder(*given) ? text(a, 2) : QString();
    DirectoryOptions options;
    // A root that maps to no local path becomes empty, leaving the dialog unrooted.
    options.root = localPath(text(a, 1)).value_or(QString());
    options.newFolder = booleanOr(a, 3, false);
    options.showFiles = booleanOr(a, 4, false);
    // The start is the given folder, else the root, else the user's desktop: for example Directory
    // "/nope" and Root "" start on the desktop.
    QString start = directory.isEmpty() ? options.root : *given;
    if (start.isEmpty()) start = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    const QString chosen = Ui::directory(text(a, 0), start, nullptr, options);
    // The chosen local path goes back in script form; after a cancel, `directory` keeps the given
    // folder or stays empty.
    if (!chosen.isEmpty()) directory = scriptPathOf(chosen);
    // The var argument is written back only when the caller supplied it.
    if (a.size() > 2) a[2] = Variant(directory);
    return Variant(!chosen.isEmpty());
}

// ---------------------------------------------------------- writing, temp

Variant writeLnToFile(VariantArray& a)
{
    const QString fileName = text(a, 0);
    const std::optional<QString> local = localPath(fileName);
    // O_APPEND puts each line at the current end even if another writer has appended in the
    // meantime; a new file is 0666 less the umask.
    const int fd = local ? ::open(QFile::encodeName(*local).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666) : -1;
    if (fd < 0)
        throw FileErrors::inOut(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, FileErrors::systemText(local ? errno : ENOENT)));
    // Each call adds one line ending in CR LF: "abc" becomes 5 bytes.
    const QByteArray line = text(a, 1).toUtf8() + "\r\n";
    qsizetype done = 0;
    int error = 0;
    // write may take fewer bytes than asked; the loop resumes from `done` until the whole line is
    // out.
    while (done < line.size()) {
        const ssize_t put = ::write(fd, line.constData() + done, size_t(line.size() - done));
        // A write cut short by a signal before any byte went out is simply retried.
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) {
            error = errno;
            break;
        }
        done += put;
    }
    // The descriptor is always closed; a close error is reported only when no write error came
    // first.
    if (::close(fd) != 0 && !error) error = errno;
    if (error)
        throw FileErrors::inOut(QStringLiteral("Cannot write to file \"%1\". %2").arg(fileName, FileErrors::systemText(error)));
    return Variant(0);
}

Variant getTempFileName(VariantArray&)
{
    // empty when the folder the environment names does not exist
    const QString folder = QDir::tempPath();
    // ENOENT gives the system's "not found" text as an EOSError.
    if (folder.isEmpty()) throw FileErrors::system(ENOENT);
    // Six X's form the unique part; the 4 passed to mkstemps keeps the ".tmp" suffix after them,
    // as in tmpa1B2c3.tmp.
    QByteArray pattern = QFile::encodeName(folder + QStringLiteral("/tmpXXXXXX.tmp"));
    // mkstemps makes the file 0600 and never reuses a name
    const int fd = ::mkstemps(pattern.data(), 4);
    if (fd < 0) throw FileErrors::system(errno);
    ::close(fd);
    return Variant(QFile::decodeName(pattern));
}

// ------------------------------------------------------------ sizes, times

Variant fileTimeByKind(VariantArray& a, int kind)
{
    // `kind` comes from the three wrappers below: 1 created, 2 modified, 3 accessed.
    const std::optional<QString> local = localPath(text(a, 0));
    double time = 0;
    const bool ok = local && GetFileTimeByKind(*local, time, kind);
    // The var FileTime is written only on success and when the caller passed it; on failure it
    // keeps its old value.
    if (ok && a.size() > 1) a[1] = Variant::dateTime(time);
    return Variant(ok);
}

Variant createdFileTime(VariantArray& a) { return fileTimeByKind(a, 1); }
Variant modifiedFileTime(VariantArray& a) { return fileTimeByKind(a, 2); }
Variant accessedFileTime(VariantArray& a) { return fileTimeByKind(a, 3); }

Variant getFileSize(VariantArray& a)
{
    const std::optional<QString> local = localPath(text(a, 0));
    // A path on another drive reads as size -1 without an error.
    return Variant(std::int64_t(local ? GetFileSize(*local) : -1));
}

// One body serves the three time getters; the read function is a template argument, so each
// instance below is a plain function pointer.
template <double (*Read)(const QString&)>
Variant fileTime(VariantArray& a)
{
    const std::optional<QString> local = localPath(text(a, 0));
    // Unlike CreatedFileTime and its kin, these throw an EOSError with the system's "not found"
    // text instead of answering false.
    if (!local) throw FileErrors::system(ENOENT);
    return fileErrorsToScript([&] { return Variant::dateTime(Read(*local)); });
}

constexpr auto getFileCreationTime = fileTime<GetFileCreationTime>;
constexpr auto getFileLastWriteTime = fileTime<GetFileLastWriteTime>;
constexpr auto getFileLastAccessTime = fileTime<GetFileLastAccessTime>;

// ---------------------------------------------------------------- pictures

template <bool (*Resize)(const QString&, const QString&, int, int, int)>
Variant resizePicture(VariantArray& a)
{
    const QString in = existingPlace(a, 0), out = existingPlace(a, 1);
    // Absent size arguments are -1 and absent quality is 80; what a negative size means is left to
    // the resize function.
    return fileErrorsToScript([&] { return Variant(Resize(in, out, int32Or(a, 2, -1), int32Or(a, 3, -1), int32Or(a, 4, 80))); });
}

constexpr auto jpegResize = resizePicture<JpegResize>;
constexpr auto pictureResizeToJpg = resizePicture<PictureResizeToJpg>;

// ---------------------------------------------------------------- archives

Variant compressDirectory(VariantArray& a)
{
    // The folder must map to a local path and must be a folder; anything else is
    // EDirectoryNotFoundException.
    const QString folder = existingPlace(a, 0);
    if (!isFolder(folder)) throw FileErrors::pathNotFound();
    const QString archive = existingPlace(a, 1);
    return fileErrorsToScript([&] {
        QStringList entries;
        ListFilesRecursive(folder, entries);
        // Entry names are cut after this prefix, so it must end in "/" to leave no leading
        // delimiter.
        const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
        QStringList files, names;
        for (const QString& path : entries) {
            struct stat st {};
            // files only; links are not followed out of the folder
            if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
            files << path;
            // Stored names are relative with backslashes: folder "/data/r" and file
            // "/data/r/sub/a.txt" give "sub\a.txt".
            names << path.mid(prefix.size()).replace(u'/', u'\\');
        }
        // Names are encoded in the ANSI code page the settings give.
        archive::CompressFiles(files, names, archive, AnsiCodePage());
        return Variant(0);
    });
}

Variant compressFile(VariantArray& a)
{
    const QString file = existingPlace(a, 0), archive = existingPlace(a, 1);
    return fileErrorsToScript([&] {
        // The name stored in the archive is the file-name part of the script's own text, without
        // its folders.
        archive::CompressFiles({file}, {extractFileName(text(a, 0))}, archive, AnsiCodePage());
        return Variant(0);
    });
}

Variant decompressFiles(VariantArray& a)
{
    const QString archive = existingPlace(a, 0), folder = existingPlace(a, 1);
    return fileErrorsToScript([&] {
        // DecompressFiles and ExtractZipFile call ReadArchiveLimits with the same argument.
        archive::DecompressFiles(archive, folder, AnsiCodePage(), ReadArchiveLimits(false));
        return Variant(0);
    });
}

Variant compressZipDirectory(VariantArray& a)
{
    const std::optional<QString> folder = localPath(text(a, 0));
    // A folder on another drive answers false, while an archive path on another drive throws
    // below.
    if (!folder) return Variant(false);
    const QString archive = existingPlace(a, 1);
    return fileErrorsToScript([&] { return Variant(CompressZipDirectory(*folder, archive)); });
}

Variant compressZipFile(VariantArray& a)
{
    const QString file = existingPlace(a, 0), archive = existingPlace(a, 1);
    return fileErrorsToScript([&] {
        archive::CompressZipFile(file, extractFileName(text(a, 0)), archive);
        // Returning at all means success; any failure has been thrown and translated.
        return Variant(true);
    });
}

Variant extractZipFile(VariantArray& a)
{
    const QString archive = existingPlace(a, 0), folder = existingPlace(a, 1);
    return fileErrorsToScript([&] {
        archive::ExtractZipFile(archive, folder, ReadArchiveLimits(false));
        return Variant(0);
    });
}

// Reports list it, but what it should store was never settled: it writes
// nothing and says so.
Variant saveStreamToDatabase(VariantArray&)
{
    std::fputs("kestro: SaveStreamToDatabase is not supported; nothing was written\n", stderr);
    return Variant(0);
}

} // namespace

// Files, folders, archives and pictures.
std::span<const GlobalFunction> fileGlobals()
{
    // Built once on first call; each row gives the script declaration, its handler, the flags and
    // the category it is listed under.
    static const GlobalFunction rows[] = {
        {"function OpenFile(FileName: string; OpenWith: string = '');", openFile, GlobalNone, "Files"},
        {"function FileExists(const FileName: string): boolean;", fileExists, GlobalNone, "Files"},
        {"function DirectoryExists(const Directory: string): boolean", directoryExists, GlobalNone, "Files"},
        {"function GetFilesList(Path: string; ext: string = '*.*'; SubDirs: boolean = True): string", getFilesList, GlobalNone, "Files"},
        {"function GetDirectories(Path: string; SearchPattern: string = '*'): string", getDirectories, GlobalNone, "Files"},
        {"function RemoveDir(const Dir: string): Boolean", removeDir, GlobalNone, "Files"},
        {"function CopyFile(ExistingFileName, NewFileName: string; bFailIfExists: boolean = False): boolean", copyFileGlobal, GlobalNone, "Files"},
        {"function DeleteFile(const FileName: string): Boolean", deleteFile, GlobalNone, "Files"},
        {"function RenameFile(const OldName, NewName: string): Boolean", renameFileGlobal, GlobalNone, "Files"},
        {"function ExtractFilePath(const FileName: string): string", extractFilePathGlobal, GlobalNone, "Files"},
        {"function ExtractFileDir(const FileName: string): string", extractFileDirGlobal, GlobalNone, "Files"},
        {"function ExtractFileDrive(const FileName: string): string", extractFileDriveGlobal, GlobalNone, "Files"},
        {"function ExtractFileName(const FileName: string): string", extractFileNameGlobal, GlobalNone, "Files"},
        {"function ExtractFileExt(const FileName: string): string", extractFileExtGlobal, GlobalNone, "Files"},
        {"function SelectDirectory(const Caption: string; const Root: String; var Directory: string; optNewFolder: boolean = False; optShowFiles: boolean = False) : Boolean", selectDirectory, GlobalNone, "Files"},
        {"procedure WriteLnToFile(const FileName: string; text: string)", writeLnToFile, GlobalNone, "Files"},
        {"function ChangeFileExt(const FileName, Extension: string): string", changeFileExtGlobal, GlobalNone, "Files"},
        {"function GetTempFileName: string", getTempFileName, GlobalNone, "Files"},
        {"function CreatedFileTime(const FileName: string; var FileTime: TDateTime): boolean", createdFileTime, GlobalNone, "Files"},
        {"function ModifiedFileTime(const FileName: string; var FileTime: TDateTime): boolean", modifiedFileTime, GlobalNone, "Files"},
        {"function AccessedFileTime(const FileName: string; var FileTime: TDateTime): boolean", accessedFileTime, GlobalNone, "Files"},
        {"procedure DirectoryCopy(const SourceDirName, DestDirName: string)", directoryCopy, GlobalNone, "Files"},
        {"procedure DirectoryMove(const SourceDirName, DestDirName: string)", directoryMove, GlobalNone, "Files"},
        {"function CreateDir(Dir: string): boolean", createDir, GlobalNone, "Files"},
        {"function ForceDirectories(Dir: string): boolean", forceDirectories, GlobalNone, "Files"},
        {"procedure CompressDirectory(DirectoryName, ZlibFilename: string)", compressDirectory, GlobalNone, "Files"},
        {"procedure CompressFile(FileName, ZlibFilename: string)", compressFile, GlobalNone, "Files"},
        {"procedure DecompressFiles(const ZlibFilename, DestDirectory : string)", decompressFiles, GlobalNone, "Files"},
        {"function GetFileSize(const FileName: string): Int64", getFileSize, GlobalNone, "Files"},
        {"function GetFileCreationTime(const FileName: string): TDateTime", getFileCreationTime, GlobalNone, "Files"},
        {"function GetFileLastWriteTime(const FileName: string): TDateTime", getFileLastWriteTime, GlobalNone, "Files"},
        {"function GetFileLastAccessTime(const FileName: string): TDateTime", getFileLastAccessTime, GlobalNone, "Files"},
        {"function JpegResize(InJpgFile, OutJpgFile: string; NewWidth: integer = -1; NewHeight: integer = -1; Quality: integer = 80)", jpegResize, GlobalNone, "Files"},
        {"function PictureResizeToJpg(InFile, OutFile: string; NewWidth: integer = -1; NewHeight: integer = -1; Quality: integer = 80)", pictureResizeToJpg, GlobalNone, "Files"},
        {"function CompressZipDirectory(DirectoryName: string; ZipFileName: string): boolean", compressZipDirectory, GlobalNone, "Files"},
        {"function CompressZipFile(FileName: string; ZipFileName: string): boolean", compressZipFile, GlobalNone, "Files"},
        {"procedure ExtractZipFile(ZipFileName: string; Path: string)", extractZipFile, GlobalNone, "Files"},
        {"function SaveStreamToDatabase(Stream: TStream; TableName, FieldName: string; id: integer)",
         saveStreamToDatabase, GlobalReportOnly, "Database"},
    };
    // The span refers to the static array, so it stays valid after the call.
    return rows;
}

} // namespace kestro::api
