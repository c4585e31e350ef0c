/*
 * Gives scripts a TRegistry class backed by the program's own Registry store. Each script object
 * owns a ScriptRegistry holding a root, an access mask and at most one open key; OpenKey resolves
 * its path against that key and records the access then in force. Value reads and writes go to the
 * open key (the root itself when none is open) and are checked against those rights first, failing
 * with ERegistryException. Changing RootKey closes any open key, so OpenKey must follow it.
 */
#include "script/api/files/RegistryMembers.h"

#include "database/Registry.h"
#include "platform/pascal/stdlib/LibraryUtil.h"
#include "script/api/Members.h"

#include <cstring>

namespace kestro::api {

namespace {

const QString kClass = QStringLiteral("TRegistry");

// Access rights a key is opened with: reading and writing its values.
constexpr std::uint32_t QueryValue = 0x1;
constexpr std::uint32_t SetValue = 0x2;
// The default mask of every new object, for the object and for each key it opens.
constexpr std::uint32_t AllAccess = 0xF003F;

struct ScriptRegistry {
    std::uint32_t root = Registry::HKeyCurrentUser;
    // Changing it later leaves an already open key with the rights it was opened with.
    std::uint32_t access = AllAccess;
    QStringList key;   // the open key; the root itself when none is open
    bool open = false;
    std::uint32_t keyAccess = AllAccess;   // what the open key was opened with

    // With no key open the current Access applies; with one open, the rights captured by OpenKey.
    std::uint32_t rights() const { return open ? keyAccess : access; }
    void close()
    {
        key.clear();
        open = false;
    }
    // A path with a leading "\" starts at the root, any other below the open key.
    QStringList resolve(const QString& path) const
    {
        // "\A\B" starts over from the root; "B" under open key "Software\A" gives the path
        // Software, A, B.
        return path.startsWith(u'\\') ? Registry::splitKey(path) : key + Registry::splitKey(path);
    }
};

ScriptRegistry* reg(const ApiCall& c) { return pascal::lib::object<ScriptRegistry>(c.instance, kClass); }

[[noreturn]] void fail(const char* what, const QString& name)
{
    pascal::lib::fail(QStringLiteral("ERegistryException"), QString::fromLatin1(what).arg(name));
}

// The value of the open key, of the type asked for.
RegistryValue read(const ApiCall& c, RegistryValue::Type type, qsizetype size = -1)
{
    ScriptRegistry* r = reg(c);
    const QString name = c.arg(0).toString();
    // Without the read right the value is treated as absent and reported as "Failed to get data".
    const auto v = (r->rights() & QueryValue) ? Registry::value(r->root, r->key, name) : std::nullopt;
    if (!v) fail("Failed to get data for '%1'", name);
    // A value of another type fails, and a binary one must have exactly `size` bytes: a double
    // needs 8.
    if (v->type != type || (size >= 0 && v->bytes.size() != size)) fail("Invalid data type for '%1'", name);
    return *v;
}

void write(const ApiCall& c, const RegistryValue& v)
{
    ScriptRegistry* r = reg(c);
    const QString name = c.arg(0).toString();
    // A missing write right and a refused write both give the same message.
    if (!(r->rights() & SetValue) || !Registry::setValue(r->root, r->key, name, v)) fail("Failed to set data for '%1'", name);
}

template <class T>
T readBinary(const ApiCall& c)
{
    const QByteArray b = read(c, RegistryValue::Type::Binary, qsizetype(sizeof(T))).bytes;
    T out;
    // The size check in read guarantees `b` holds exactly sizeof(T) bytes before the copy.
    std::memcpy(&out, b.constData(), sizeof(T));
    return out;
}

template <class T>
void writeBinary(const ApiCall& c, T value)
{
    // The value's bytes are stored as they lie in memory, in the machine's byte order.
    write(c, RegistryValue::binary(QByteArray(reinterpret_cast<const char*>(&value), sizeof(T))));
}

// A new object starts on the current user's root with no key open.
void create(ApiCall& c) { c.result = Variant::object(pascal::lib::adopt(new ScriptRegistry, kClass)); }

void openKey(ApiCall& c)
{
    ScriptRegistry* r = reg(c);
    const QStringList key = r->resolve(c.arg(0).toString());
    // CanCreate is consulted only when the key is missing; an existing key opens either way.
    const bool ok = Registry::keyExists(r->root, key) || (c.arg(1).toBool() && Registry::createKey(r->root, key));
    // A failed open keeps the previously open key, if any.
    if (ok) {
        r->key = key;
        r->open = true;
        r->keyAccess = r->access;
    }
    c.result = Variant(ok);
}

void closeKey(ApiCall& c) { reg(c)->close(); }

void deleteKey(ApiCall& c)
{
    ScriptRegistry* r = reg(c);
    // The key path resolves like OpenKey's and the deletion goes ahead without the rights check
    // that value deletion makes.
    c.result = Variant(Registry::deleteKey(r->root, r->resolve(c.arg(0).toString())));
}

void deleteValue(ApiCall& c)
{
    ScriptRegistry* r = reg(c);
    c.result = Variant(bool(r->rights() & SetValue) && Registry::deleteValue(r->root, r->key, c.arg(0).toString()));
}

void keyExists(ApiCall& c)
{
    ScriptRegistry* r = reg(c);
    c.result = Variant(Registry::keyExists(r->root, r->resolve(c.arg(0).toString())));
}

void valueExists(ApiCall& c)
{
    ScriptRegistry* r = reg(c);
    // Only presence counts, whatever the type and whatever the access rights.
    c.result = Variant(Registry::value(r->root, r->key, c.arg(0).toString()).has_value());
}

void readString(ApiCall& c)
{
    ScriptRegistry* r = reg(c);
    // a missing text reads as ''
    if (!Registry::value(r->root, r->key, c.arg(0).toString())) {
        c.result = Variant(QString());
        return;
    }
    c.result = Variant(read(c, RegistryValue::Type::String).text);
}

void readInteger(ApiCall& c) { c.result = Variant(read(c, RegistryValue::Type::Integer).integer); }
// Any non-zero integer reads as true.
void readBool(ApiCall& c) { c.result = Variant(read(c, RegistryValue::Type::Integer).integer != 0); }
void readFloat(ApiCall& c) { c.result = Variant(readBinary<double>(c)); }
// Date, time and date-time values are 8-byte binary doubles, as written by the WriteDate family
// through writeFloat.
void readDateTime(ApiCall& c) { c.result = Variant::dateTime(readBinary<double>(c)); }
void readCurrency(ApiCall& c) { c.result = Variant::currencyFromScaled(readBinary<std::int64_t>(c)); }

void renameValue(ApiCall& c)
{
    ScriptRegistry* r = reg(c);
    const QString from = c.arg(0).toString(), to = c.arg(1).toString();
    const auto v = Registry::value(r->root, r->key, from);
    // Returns without a word when the source is missing, writing is not allowed, or the target
    // name is already taken.
    if (!v || !(r->rights() & SetValue) || Registry::value(r->root, r->key, to)) return;
    // The old name goes only after the new one is written, so a failed write leaves the value
    // where it was.
    if (Registry::setValue(r->root, r->key, to, *v)) Registry::deleteValue(r->root, r->key, from);
}

void writeString(ApiCall& c) { write(c, RegistryValue::string(c.arg(1).toString())); }
void writeInteger(ApiCall& c) { write(c, RegistryValue::dword(c.arg(1).toInt())); }
// Stored as the integer 1 or 0.
void writeBool(ApiCall& c) { write(c, RegistryValue::dword(c.arg(1).toBool() ? 1 : 0)); }
void writeFloat(ApiCall& c) { writeBinary<double>(c, c.arg(1).toDouble()); }
void writeCurrency(ApiCall& c) { writeBinary<std::int64_t>(c, c.arg(1).toCurrencyScaled()); }

// Handles and masks are unsigned 32-bit: a root key's constant is negative.
void rootKey(ApiCall& c) { c.result = Variant(std::int64_t(reg(c)->root)); }
// Taken as 64-bit and cut to 32, so a script's -1 becomes 4294967295; the other way, a root above
// 2^31 reads back as a positive Int64.
void setRootKey(ApiCall& c)
{
    ScriptRegistry* r = reg(c);
    r->root = std::uint32_t(c.arg(0).toInt64());
    // The old key path belongs to the old root, so it is dropped.
    r->close();
}
void access(ApiCall& c) { c.result = Variant(std::int64_t(reg(c)->access)); }
// Affects the root and keys opened later, not the key already open.
void setAccess(ApiCall& c) { reg(c)->access = std::uint32_t(c.arg(0).toInt64()); }

} // namespace

void registryMembers(Members& c)
{
    c.method("function OpenKey(const Key: string; CanCreate: Boolean): Boolean", openKey);
    c.method("procedure WriteString(const Name, Value: string)", writeString);
    c.method("procedure CloseKey", closeKey);
    c.method("function DeleteKey(const Key: string): Boolean", deleteKey);
    c.method("function DeleteValue(const Name: string): Boolean", deleteValue);
    c.method("function KeyExists(const Key: string): Boolean", keyExists);
    c.method("function ValueExists(const Key: string): Boolean", valueExists);
    c.method("function ReadCurrency(const Name: string): Currency", readCurrency);
    c.method("function ReadBool(const Name: string): Boolean", readBool);
    c.method("function ReadDate(const Name: string): TDateTime", readDateTime);
    c.method("function ReadDateTime(const Name: string): TDateTime", readDateTime);
    c.method("function ReadFloat(const Name: string): Double", readFloat);
    c.method("function ReadInteger(const Name: string): Integer", readInteger);
    c.method("function ReadString(const Name: string): string", readString);
    c.method("function ReadTime(const Name: string): TDateTime", readDateTime);
    c.method("procedure RenameValue(const OldName, NewName: string)", renameValue);
    c.method("procedure WriteCurrency(const Name: string; Value: Currency)", writeCurrency);
    c.method("procedure WriteBool(const Name: string; Value: Boolean)", writeBool);
    c.method("procedure WriteDate(const Name: string; Value: TDateTime)", writeFloat);
    c.method("procedure WriteDateTime(const Name: string; Value: TDateTime)", writeFloat);
    c.method("procedure WriteFloat(const Name: string; Value: Double)", writeFloat);
    c.method("procedure WriteInteger(const Name: string; Value: Integer)", writeInteger);
    c.method("procedure WriteTime(const Name: string; Value: TDateTime)", writeFloat);
    c.property("RootKey", "Integer", rootKey, setRootKey);
    c.property("Access", "Integer", access, setAccess);
    // Create returns a fresh object with its own state; objects do not share open keys.
    c.constructor("constructor Create", create);
}

} // namespace kestro::api
