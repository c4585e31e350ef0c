#pragma once
// The per-user registry: typed values under keys below the predefined roots,
// kept in ini files of the user's configuration folder (mode 0600).
//
// The runtime's own key (HKEY_CURRENT_USER, "Software\ZenthraConfigs\" and
// the executable's file name) is the per-user store (PerUserStoreFile()),
// so scripts and the runtime read and write the same SettingsInAppData and
// fordata; every other key of every root lives in one further file beside
// it, per project. A key's path is only ever a section name inside those
// files, never part of a file path.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace kestro {

struct RegistryValue {
    enum class Type { String, Integer, Binary };
    Type type = Type::String;
    QString text;
    std::int32_t integer = 0;
    QByteArray bytes;

    static RegistryValue string(const QString& s) { return {Type::String, s, 0, {}}; }
    static RegistryValue dword(std::int32_t v) { return {Type::Integer, {}, v, {}}; }
    static RegistryValue binary(const QByteArray& b) { return {Type::Binary, {}, 0, b}; }
};

namespace Registry {

constexpr std::uint32_t HKeyClassesRoot = 0x80000000u;
constexpr std::uint32_t HKeyCurrentUser = 0x80000001u;

// "HKEY_CURRENT_USER" for its value; empty for a value that is no root.
QString rootName(std::uint32_t root);

// A key path as scripts write it ("\" between names, "\" at either end
// ignored) as its names.
QStringList splitKey(const QString& path);

// The runtime's own key below HKEY_CURRENT_USER.
QStringList runtimeKey();

// Reads find nothing and writes fail (false) under a value that is no root
// and when a file cannot be written.
bool keyExists(std::uint32_t root, const QStringList& key);
// Creates the key and the keys above it.
bool createKey(std::uint32_t root, const QStringList& key);
// The key with everything below it; false when there was none.
bool deleteKey(std::uint32_t root, const QStringList& key);

std::optional<RegistryValue> value(std::uint32_t root, const QStringList& key, const QString& name);
// Creates the key when missing.
bool setValue(std::uint32_t root, const QStringList& key, const QString& name, const RegistryValue& v);
bool deleteValue(std::uint32_t root, const QStringList& key, const QString& name);

// The file that holds every key but the runtime's own.
QString registryFile();

} // namespace Registry

} // namespace kestro
