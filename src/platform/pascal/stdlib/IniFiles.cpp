// TIniFile (every write goes to the file at once) and TMemIniFile (writes
// wait for UpdateFile), both over the foundation's IniDocument.

#include "IniFiles.h"
#include "LibraryUtil.h"
#include "StringList.h"

#include "platform/files/IniDocument.h"

namespace kestro::pascal::lib {

namespace {

// The script object behind TIniFile and TMemIniFile handles; `immediate` decides whether each
// change is written to the file straight away.
struct Ini {
    IniDocument doc;
    bool immediate = false;   // TIniFile
};

// Any TCustomIniFile descendant's handle resolves here; a nil, freed or wrong-class handle raises
// a script error through object().
Ini* ini(Handle h) { return object<Ini>(h, QStringLiteral("TCustomIniFile")); }

// A failed save raises EIniFileException naming the path and the document's error.
void save(Ini* i)
{
    if (!i->doc.save())
        fail(QStringLiteral("EIniFileException"), QStringLiteral("Unable to write to %1: %2").arg(i->doc.path(), i->doc.errorString()));
}

// `ok` is the document's answer to a write; false is reported as an invalid key. Only TIniFile
// saves after each successful write.
void written(Ini* i, bool ok, const QString& key)
{
    if (!ok) fail(QStringLiteral("EIniFileException"), QStringLiteral("Invalid key name '%1'").arg(key));
    if (i->immediate) save(i);
}

// The object is held by a unique_ptr until the load succeeds, so a failing load, which throws,
// frees it; only a loaded document is handed to the script.
Handle newIni(const QString& path, bool immediate, const QString& cls)
{
    auto i = std::make_unique<Ini>();
    i->immediate = immediate;
    if (!i->doc.load(path))
        fail(QStringLiteral("EIniFileException"), QStringLiteral("Unable to read %1: %2").arg(path, i->doc.errorString()));
    return adopt(i.release(), cls);
}

// Both constructors share this body; the captured flag and class name decide between TIniFile and
// TMemIniFile.
MethodFn creator(bool immediate, const QString& cls)
{
    return [immediate, cls](std::uint32_t, VariantArray& a) { return Variant::object(newIni(text(a, 0), immediate, cls)); };
}

// The target's previous contents are cleared first; a target that is not a TStrings raises a
// script error before anything changes.
void fill(Handle target, const QStringList& items)
{
    StringList* l = object<StringList>(target, QStringLiteral("TStrings"));
    l->clear();
    for (const QString& s : items) l->add(s);
}

} // namespace

// Builds the same object as TMemIniFile.Create, so a file that cannot be read raises
// EIniFileException here too.
Handle newMemIniFile(const QString& path) { return newIni(path, false, QStringLiteral("TMemIniFile")); }

void updateIniFile(Handle h)
{
    Ini* i = ini(h);
    // A TMemIniFile saves only when its document reports changes; a TIniFile saves on every call.
    if (i->doc.isModified() || i->immediate) save(i);
}

void registerIniFiles(Engine& e)
{
    auto c = addClass(e, QStringLiteral("TCustomIniFile"), QStringLiteral("TObject"));
    auto m = [&](const char* sig, MethodFn fn) { c->addMethod(QString::fromLatin1(sig), std::move(fn)); };
    m("function ReadString(const Section, Ident, Default: string): string", [](std::uint32_t h, VariantArray& a) {
        return Variant(ini(h)->doc.readString(text(a, 0), text(a, 1), text(a, 2)));
    });
    m("function ReadInteger(const Section, Ident: string; Default: Integer): Integer", [](std::uint32_t h, VariantArray& a) {
        return Variant(ini(h)->doc.readInteger(text(a, 0), text(a, 1), int32(a, 2)));
    });
    m("function ReadBool(const Section, Ident: string; Default: Boolean): Boolean", [](std::uint32_t h, VariantArray& a) {
        return Variant(ini(h)->doc.readBool(text(a, 0), text(a, 1), boolean(a, 2)));
    });
    m("function ReadFloat(const Section, Name: string; Default: Double): Double", [](std::uint32_t h, VariantArray& a) {
        return Variant(ini(h)->doc.readFloat(text(a, 0), text(a, 1), real(a, 2)));
    });
    m("procedure WriteString(const Section, Ident, Value: string)", [](std::uint32_t h, VariantArray& a) {
        Ini* i = ini(h);
        written(i, i->doc.writeString(text(a, 0), text(a, 1), text(a, 2)), text(a, 1));
        return Variant();
    });
    m("procedure WriteInteger(const Section, Ident: string; Value: Integer)", [](std::uint32_t h, VariantArray& a) {
        Ini* i = ini(h);
        written(i, i->doc.writeInteger(text(a, 0), text(a, 1), int32(a, 2)), text(a, 1));
        return Variant();
    });
    m("procedure WriteBool(const Section, Ident: string; Value: Boolean)", [](std::uint32_t h, VariantArray& a) {
        Ini* i = ini(h);
        written(i, i->doc.writeBool(text(a, 0), text(a, 1), boolean(a, 2)), text(a, 1));
        return Variant();
    });
    m("procedure WriteFloat(const Section, Name: string; Value: Double)", [](std::uint32_t h, VariantArray& a) {
        Ini* i = ini(h);
        written(i, i->doc.writeFloat(text(a, 0), text(a, 1), real(a, 2)), text(a, 1));
        return Variant();
    });
    m("function SectionExists(const Section: string): Boolean", [](std::uint32_t h, VariantArray& a) {
        return Variant(ini(h)->doc.hasSection(text(a, 0)));
    });
    m("function ValueExists(const Section, Ident: string): Boolean", [](std::uint32_t h, VariantArray& a) {
        return Variant(ini(h)->doc.hasKey(text(a, 0), text(a, 1)));
    });
    m("procedure DeleteKey(const Section, Ident: string)", [](std::uint32_t h, VariantArray& a) {
        Ini* i = ini(h);
        // A TIniFile saves only when the key was actually erased; erasing a missing key changes
        // nothing on disk.
        if (i->doc.eraseKey(text(a, 0), text(a, 1)) && i->immediate) save(i);
        return Variant();
    });
    m("procedure EraseSection(const Section: string)", [](std::uint32_t h, VariantArray& a) {
        Ini* i = ini(h);
        if (i->doc.eraseSection(text(a, 0)) && i->immediate) save(i);
        return Variant();
    });
    m("procedure ReadSection(const Section: string; Strings: TStrings)", [](std::uint32_t h, VariantArray& a) {
        fill(arg(a, 1).toHandle(), ini(h)->doc.keys(text(a, 0)));
        return Variant();
    });
    m("procedure ReadSections(Strings: TStrings)", [](std::uint32_t h, VariantArray& a) {
        fill(arg(a, 0).toHandle(), ini(h)->doc.sections());
        return Variant();
    });
    m("procedure ReadSectionValues(const Section: string; Strings: TStrings)", [](std::uint32_t h, VariantArray& a) {
        const IniDocument& d = ini(h)->doc;
        QStringList lines;
        // Each key is listed as "key=value", read back from the document in the order keys()
        // gives.
        for (const QString& k : d.keys(text(a, 0))) lines << k + u'=' + d.readString(text(a, 0), k);
        fill(arg(a, 1).toHandle(), lines);
        return Variant();
    });
    m("procedure UpdateFile", [](std::uint32_t h, VariantArray&) {
        updateIniFile(h);
        return Variant();
    });
    // FileName has only a getter, so scripts can read the path but not change it.
    c->addProperty(QStringLiteral("FileName"), QStringLiteral("string"), [](std::uint32_t h) { return Variant(ini(h)->doc.path()); });

    auto file = addClass(e, QStringLiteral("TIniFile"), QStringLiteral("TCustomIniFile"));
    // TIniFile writes through on every change; TMemIniFile below keeps changes in memory until
    // UpdateFile.
    file->addConstructor(QStringLiteral("constructor Create(const FileName: string)"), creator(true, QStringLiteral("TIniFile")));
    auto mem = addClass(e, QStringLiteral("TMemIniFile"), QStringLiteral("TCustomIniFile"));
    mem->addConstructor(QStringLiteral("constructor Create(const FileName: string)"), creator(false, QStringLiteral("TMemIniFile")));
}

} // namespace kestro::pascal::lib
