/*
 * Backs the script class TSearchObj with a FileSearch that walks one folder through POSIX opendir
 * and readdir. findFirst splits the script's path into a folder and a name mask, opens the folder
 * and asks advance for the first match. findNext continues the same directory stream, and close
 * releases it; findFirst and the destructor also call close. advance filters each entry by mask,
 * file type and the excluded attributes, then fills current_, which the script properties read
 * back. stamp stores the modification time twice: as a packed 32-bit value and as a date-time.
 */
#include "script/api/files/SearchObjMembers.h"

#include "platform/core/DateTime.h"
#include "platform/pascal/stdlib/LibraryUtil.h"
#include "script/api/Members.h"
#include "script/api/files/ScriptPath.h"

#include <QFile>

#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <sys/stat.h>

namespace kestro::api {

namespace {

// The packed stamp holds the years 1980 to 2107 only.
void stamp(std::time_t seconds, FileSearch::Entry& e)
{
    std::tm t {};
    localtime_r(&seconds, &t);
    // Seconds are rounded down to an even number, because the packed form keeps only seconds/2 (37
    // becomes 36, stored as 18).
    int year = t.tm_year + 1900, month = t.tm_mon + 1, day = t.tm_mday, hour = t.tm_hour, min = t.tm_min,
        sec = t.tm_sec / 2 * 2;
    // year-1980 has seven bits (0 to 127), so times outside 1980..2107 are clamped to the first or
    // last moment that can be stored.
    if (year < 1980) {
        year = 1980, month = 1, day = 1, hour = 0, min = 0, sec = 0;
    } else if (year > 2107) {
        year = 2107, month = 12, day = 31, hour = 23, min = 59, sec = 58;
    }
    // The bits hold, from the top: year-1980 in bits 25-31, month in 21-24, day in 16-20, hour in
    // 11-15, minute in 5-10 and seconds/2 in 0-4. From 2044 on, year-1980 is 64 or more, so the
    // top bit is set and the int32 is negative.
    e.time = std::int32_t(std::uint32_t(year - 1980) << 25 | std::uint32_t(month) << 21 | std::uint32_t(day) << 16
                          | std::uint32_t(hour) << 11 | std::uint32_t(min) << 5 | std::uint32_t(sec / 2));
    e.dateTime = EncodeDate(year, month, day) + EncodeTime(hour, min, sec);
}

} // namespace

int FileSearch::findFirst(const QString& path, int attr)
{
    // Closing first lets one object start a new search. Clearing current_ means the properties
    // read empty when nothing is found.
    close();
    current_ = Entry();
    const QString folderText = extractFilePath(path);
    // A path with no folder part, such as "*.txt", searches the current folder. A drive-letter or
    // network folder gives NoFolder, the same as a missing folder.
    const std::optional<QString> folder = localPath(folderText.isEmpty() ? QStringLiteral(".") : folderText);
    if (!folder) return NoFolder;
    dir_ = ::opendir(QFile::encodeName(*folder).constData());
    // Only EACCES becomes AccessDenied (5); any other opendir failure counts as a missing folder.
    if (!dir_) return errno == EACCES ? AccessDenied : NoFolder;
    mask_ = WildcardMask(extractFileName(path));
    // excluded_ holds those of the four attributes that Attr lacks. Attr 0 excludes all four; Attr
    // 16 (Directory) excludes 2|4|8 = 14. ReadOnly and Archive are never excluded.
    excluded_ = ~attr & (Hidden | SysFile | VolumeId | Directory);
    // An invalid mask, such as the empty name after a trailing "\", closes the folder and answers
    // NoMatch.
    if (mask_.isValid() && advance()) return Found;
    close();
    return NoMatch;
}

// After close, or after a findFirst that failed, dir_ is null and the answer is NoMoreFiles.
int FileSearch::findNext() { return dir_ && advance() ? Found : NoMoreFiles; }

void FileSearch::close()
{
    if (dir_) ::closedir(dir_);
    dir_ = nullptr;
}

bool FileSearch::advance()
{
    while (const dirent* d = ::readdir(dir_)) {
        const QString name = QFile::decodeName(d->d_name);
        if (!mask_.matches(name)) continue;
        struct stat st {};
        // a link counts as what it leads to; a broken one as nothing
        if (::fstatat(::dirfd(dir_), d->d_name, &st, 0) != 0) continue;
        int attr = 0;
        // Sockets, devices and pipes are skipped; only folders and regular files are reported.
        if (S_ISDIR(st.st_mode)) attr = Directory;
        else if (S_ISREG(st.st_mode)) attr = Archive;
        else continue;
        // "." and ".." are not marked Hidden, so they come along with any search that admits
        // folders.
        if (name.startsWith(u'.') && name != u"." && name != u"..") attr |= Hidden;
        // ReadOnly is set from the owner's write bit alone.
        if (!(st.st_mode & S_IWUSR)) attr |= ReadOnly;
        if (attr & excluded_) continue;
        current_.name = name;
        // Folders report size 0.
        current_.size = S_ISREG(st.st_mode) ? std::int64_t(st.st_size) : 0;
        current_.attr = attr;
        stamp(st.st_mtim.tv_sec, current_);
        return true;
    }
    return false;
}

namespace {

const QString kClass = QStringLiteral("TSearchObj");

FileSearch* searchOf(const ApiCall& c) { return pascal::lib::object<FileSearch>(c.instance, kClass); }
const FileSearch::Entry& entry(const ApiCall& c) { return searchOf(c)->current(); }

void create(ApiCall& c) { c.result = Variant::object(pascal::lib::adopt(new FileSearch, kClass)); }
// Path and Attr go through unchanged, and the Code number is what the script gets back.
void findFirst(ApiCall& c) { c.result = Variant(searchOf(c)->findFirst(c.arg(0).toString(), c.arg(1).toInt())); }
void findNext(ApiCall& c) { c.result = Variant(searchOf(c)->findNext()); }
void findClose(ApiCall& c) { searchOf(c)->close(); }

// Before any match, these getters read the empty Entry: an empty name and zeros.
void name(ApiCall& c) { c.result = Variant(entry(c).name); }
void size(ApiCall& c) { c.result = Variant(entry(c).size); }
void attr(ApiCall& c) { c.result = Variant(entry(c).attr); }
void time(ApiCall& c) { c.result = Variant(entry(c).time); }
void dateTime(ApiCall& c) { c.result = Variant::dateTime(entry(c).dateTime); }

} // namespace

// Writes to the properties are accepted and change nothing: the entry is
// the file system's.
void searchObjMembers(Members& c)
{
    c.method("function FindFirst(const Path: string; Attr: Integer): Integer", findFirst);
    c.method("function FindNext: Integer", findNext);
    c.method("procedure FindClose", findClose);
    c.property("Name", "String", name);
    c.property("Size", "Int64", size);
    c.property("Attr", "Integer", attr);
    c.property("Time", "Integer", time);
    c.property("DateTime", "TDateTime", dateTime);
    c.constructor("constructor Create", create);
}

} // namespace kestro::api
