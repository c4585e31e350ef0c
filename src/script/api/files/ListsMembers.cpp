/*
 * Registers extra script members on the library's list, string list, ini file and open dialog
 * classes. The string list loaders and savers differ only in the decode or encode function they
 * pass: null for UTF-8, the ANSI converters for the legacy code page. A failed load throws
 * EFOpenError and a failed save EFCreateError, carrying the library's message.
 */
#include "script/api/files/ListsMembers.h"

#include "platform/pascal/Engine.h"
#include "platform/pascal/stdlib/FileDialog.h"
#include "platform/pascal/stdlib/IniFiles.h"
#include "platform/pascal/stdlib/LibraryUtil.h"
#include "platform/pascal/stdlib/List.h"
#include "platform/pascal/stdlib/StringList.h"
#include "script/api/Members.h"
#include "script/api/data/StringStreamMembers.h"

namespace kestro::api {

namespace {

[[noreturn]] void fail(const QString& cls, const QString& message) { throw pascal::ScriptError(cls, message); }

// The handle is read as a StringList under the script class name TStrings.
pascal::lib::StringList* listOf(Handle h) { return pascal::lib::object<pascal::lib::StringList>(h, QStringLiteral("TStrings")); }

void load(ApiCall& c, pascal::lib::StringList::Decode plain)
{
    QString error;
    // The library fills `error` on failure; it becomes the message of the script error.
    if (!listOf(c.instance)->loadFromFile(c.arg(0).toString(), error, plain)) fail(QStringLiteral("EFOpenError"), error);
}

void save(ApiCall& c, pascal::lib::StringList::Encode encode)
{
    QString error;
    if (!listOf(c.instance)->saveToFile(c.arg(0).toString(), error, encode)) fail(QStringLiteral("EFCreateError"), error);
}

void loadUtf8(ApiCall& c) { load(c, nullptr); }
void saveUtf8(ApiCall& c) { save(c, nullptr); }
void loadAnsi(ApiCall& c) { load(c, ansiText); }
void saveAnsi(ApiCall& c) { save(c, ansiBytes); }

// the list's own Add answers the index
void add2(ApiCall& c) { c.result = Variant(pascal::lib::listAdd(c.instance, c.arg(0))); }

// The file name goes straight to the library's ini constructor; the result is handed to the script
// as an object.
void createUtf8(ApiCall& c) { c.result = Variant::object(pascal::lib::newMemIniFile(c.arg(0).toString())); }
// Writes the ini file's contents to disk through the library.
void updateFile(ApiCall& c) { pascal::lib::updateIniFile(c.instance); }

} // namespace

void listMembers(Members& c) { c.method("function Add2(Item: TObject): integer", add2); }

void stringListMembers(Members& c)
{
    c.method("procedure SaveToFile(const FileName: string)", saveUtf8);
    c.method("procedure LoadFromFile(const FileName: string)", loadUtf8);
    c.method("procedure SaveToFileAnsi(const FileName: string)", saveAnsi);
    c.method("procedure LoadFromFileAnsi(const FileName: string)", loadAnsi);
}

void memIniFileMembers(Members& c)
{
    c.constructor("constructor CreateUTF8(const FileName: string)", createUtf8);
    c.method("procedure UpdateFile", updateFile);
}

void openDialogMembers(Members& c)
{
    c.readOnly("Files", "TStrings", [](ApiCall& call) {
        // When the object is not an open dialog, the result is left as it was.
        auto* d = qobject_cast<pascal::lib::TOpenDialog*>(call.object);
        if (d) call.result = Variant::object(d->files());
    });
}

} // namespace kestro::api
