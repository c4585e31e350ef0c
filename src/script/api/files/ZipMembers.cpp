/*
 * Backs the script class TZipFile with archive::ZipFile objects. Each script path goes through
 * placeOf, so a drive-letter or network path fails as path-not-found before any archive code runs.
 * archiveErrors turns an archive::ArchiveError into the file module's in-out error with the same
 * message. Open, Add and Close work on the instance's own ZipFile, while ExtractZipFile and
 * IsValid use only their arguments.
 */
#include "script/api/files/ZipMembers.h"

#include "database/Settings.h"
#include "platform/archive/Zip.h"
#include "platform/pascal/stdlib/LibraryUtil.h"
#include "script/api/Members.h"
#include "script/api/files/FileErrors.h"
#include "script/api/files/ScriptPath.h"

namespace kestro::api {

namespace {

const QString kClass = QStringLiteral("TZipFile");

archive::ZipFile* zipOf(const ApiCall& c) { return pascal::lib::object<archive::ZipFile>(c.instance, kClass); }

// Converts argument i to a local path, raising the same error as a missing path when the text
// names nothing here.
QString placeOf(const ApiCall& c, int i)
{
    const std::optional<QString> local = localPath(c.arg(i).toString());
    if (!local) throw FileErrors::pathNotFound();
    return *local;
}

// Only ArchiveError is translated; any other exception passes through unchanged.
template <class F>
void archiveErrors(F&& f)
{
    try {
        f();
    } catch (const archive::ArchiveError& e) {
        throw FileErrors::inOut(e.message());
    }
}

void create(ApiCall& c) { c.result = Variant::object(pascal::lib::adopt(new archive::ZipFile, kClass)); }

// An open archive is written before the object goes; the object goes even
// when that fails.
void release(ApiCall& c)
{
    // The guard's destructor runs both on a normal return and when close throws, so the handle is
    // released either way and the archive error still reaches the script.
    struct Release {
        Handle h;
        ~Release() { HandleTable::instance().release(h); }
    } release{c.instance};
    archiveErrors([&] { zipOf(c)->close(); });
}

void extract(ApiCall& c)
{
    const QString zip = placeOf(c, 0), folder = placeOf(c, 1);
    archiveErrors([&] { archive::ExtractZipFile(zip, folder, ReadArchiveLimits(false)); });
}

void open(ApiCall& c)
{
    archive::ZipFile* z = zipOf(c);
    const QString zip = placeOf(c, 0);
    const int mode = c.arg(1).toInt();
    // A mode outside the Read..Write range raises EZipException, with the number in the message,
    // before any file is touched.
    if (mode < int(archive::ZipFile::Mode::Read) || mode > int(archive::ZipFile::Mode::Write))
        pascal::lib::fail(QStringLiteral("EZipException"), QStringLiteral("Invalid zip file mode (%1)").arg(mode));
    archiveErrors([&] { z->open(zip, archive::ZipFile::Mode(mode)); });
}

void add(ApiCall& c)
{
    archive::ZipFile* z = zipOf(c);
    const QString file = placeOf(c, 0);
    // ArchiveFileName is optional. When it is absent or empty, the name part of the script's text
    // is used, so "dir\a.txt" is stored as "a.txt". A given name has every "\" turned into "/".
    QString entry = c.params.size() > 1 ? c.arg(1).toString() : QString();
    entry = entry.isEmpty() ? extractFileName(c.arg(0).toString()) : entry.replace(u'\\', u'/');
    archiveErrors([&] { z->add(file, entry); });
}

void close(ApiCall& c) { archiveErrors([&] { zipOf(c)->close(); }); }

void isValid(ApiCall& c)
{
    const std::optional<QString> local = localPath(c.arg(0).toString());
    // A path this system cannot name answers False instead of raising an error.
    c.result = Variant(local && archive::IsZipFile(*local));
}

} // namespace

void zipFileMembers(Members& c)
{
    c.constructor("constructor Create", create);
    c.method("procedure Free", release);
    c.method("procedure ExtractZipFile(ZipFileName: string; Path: string)", extract);
    c.method("procedure Open(ZipFileName: string; OpenMode: TZipMode)", open);
    c.method("procedure Add(FileName: string; ArchiveFileName: string = '')", add);
    c.method("procedure Close", close);
    c.method("function IsValid(ZipFileName: string): Boolean", isValid);
}

} // namespace kestro::api
