#pragma once
// TSearchObj: the entries of one folder whose names match a mask, walked one
// at a time (FindFirst, FindNext, FindClose), with the answers scripts
// compare with: 0 found, 2 nothing matches, 3 no such folder, 18 no more
// entries.
//
// Files always come; folders (with "." and "..") only when the attribute
// mask holds faDirectory, and names starting with "." (hidden here) only
// when it holds faHidden.

#include "script/api/files/WildcardMask.h"

#include <QString>

#include <cstdint>
#include <dirent.h>

namespace kestro::api {

class Members;

class FileSearch {
public:
    enum Code { Found = 0, NoMatch = 2, NoFolder = 3, AccessDenied = 5, NoMoreFiles = 18 };
    enum Attr { ReadOnly = 1, Hidden = 2, SysFile = 4, VolumeId = 8, Directory = 16, Archive = 32 };

    struct Entry {
        QString name;
        std::int64_t size = 0;
        int attr = 0;
        std::int32_t time = 0;   // packed local date and time, 2-second steps
        double dateTime = 0;     // the same as a date-time
    };

    FileSearch() = default;
    ~FileSearch() { close(); }
    FileSearch(const FileSearch&) = delete;
    FileSearch& operator=(const FileSearch&) = delete;

    // `path`: a folder and a mask, as scripts write them ("dir\*.txt").
    int findFirst(const QString& path, int attr);
    int findNext();
    void close();
    const Entry& current() const { return current_; }

private:
    bool advance();

    DIR* dir_ = nullptr;
    WildcardMask mask_{QString()};
    int excluded_ = 0;
    Entry current_;
};

void searchObjMembers(Members& c);

} // namespace kestro::api
