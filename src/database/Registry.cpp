/*
 * Emulates registry keys and values on ini files. placeOf routes each request: the runtime's exact
 * key under HKEY_CURRENT_USER goes to the General section of the per-user store file. Every other
 * key goes to a section of registryFile() named from the root and the encoded key names, joined by
 * backslashes. Each call reloads the file, edits the IniDocument and writes it back only when it
 * changed, after prepareFile has set the folder to 0700 and the file to 0600. Values are stored as
 * typed text, except the runtime's two values inside the store, which keep their bare forms.
 */
#include "database/Registry.h"

#include "database/Settings.h"
#include "platform/files/IniDocument.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestro::Registry {

namespace {

// The section of the per-user store that holds the runtime's key.
const QString StoreSection = QStringLiteral("General");
// The names of the runtime's two values. They are compared case-insensitively, and they get their
// bare forms only inside the runtime key.
const QString InAppData = QStringLiteral("SettingsInAppData");
const QString ForData = QStringLiteral("fordata");

// The names are in the order of the consecutive root values starting at HKeyClassesRoot; rootName
// indexes this array by that offset.
const char* const RootNames[] = {"HKEY_CLASSES_ROOT", "HKEY_CURRENT_USER", "HKEY_LOCAL_MACHINE", "HKEY_USERS",
                                 "HKEY_PERFORMANCE_DATA", "HKEY_CURRENT_CONFIG", "HKEY_DYN_DATA"};

bool same(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// A case-insensitive prefix test on key names; an empty prefix matches any key.
bool startsWith(const QStringList& key, const QStringList& prefix)
{
    if (prefix.size() > key.size()) return false;
    for (qsizetype i = 0; i < prefix.size(); ++i)
        if (!same(key[i], prefix[i])) return false;
    return true;
}

bool isRuntimeKey(std::uint32_t root, const QStringList& key)
{
    const QStringList own = runtimeKey();
    // Only the exact key counts. Keys below it go to registryFile like any other key.
    return root == HKeyCurrentUser && key.size() == own.size() && startsWith(key, own);
}

// The file holds a password: it and its folder are for the user alone.
bool prepareFile(const QString& file)
{
    const QString dir = QFileInfo(file).absolutePath();
    // mkpath also creates missing parent folders. The result of the folder's chmod is ignored;
    // only the file's chmod decides the result.
    if (!QDir().mkpath(dir)) return false;
    ::chmod(QFile::encodeName(dir).constData(), 0700);
    if (!QFileInfo::exists(file)) {
        // O_EXCL with mode 0600 means a new file never starts out with wider permissions. A file
        // that appears between the exists check and open makes this call fail.
        const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        if (fd < 0) return false;
        ::close(fd);
    }
    // An existing file is narrowed to 0600 on every save as well.
    return ::chmod(QFile::encodeName(file).constData(), 0600) == 0;
}

IniDocument load(const QString& file)
{
    IniDocument ini;
    ini.load(file);
    return ini;
}

bool save(IniDocument& ini, const QString& file)
{
    // An unchanged document is not written, and the call still reports success.
    if (!ini.isModified()) return true;
    return prepareFile(file) && ini.saveAs(file);
}

// Names go into section headers and "name=value" lines: the characters those
// lines give a meaning are written as %XX, and the empty name (a key's
// default value) as "@".
QString encodeName(const QString& name)
{
    if (name.isEmpty()) return QStringLiteral("@");
    QString out;
    out.reserve(name.size());
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        const bool edgeBlank = c.isSpace() && (i == 0 || i == name.size() - 1);
        // Leading or trailing blanks, control characters and the listed syntax characters become
        // uppercase %XX. For example, "a=b" is written as "a%3Db" and " x" as "%20x". Since "%" is
        // itself encoded, decoding is unambiguous.
        if (edgeBlank || c.unicode() < 32 || QStringView(u"%=[];@\\").contains(c))
            out += QStringLiteral("%%1").arg(c.unicode(), 2, 16, QChar(u'0')).toUpper();
        else
            out += c;
    }
    return out;
}

QString decodeName(const QString& stored)
{
    // "@" stands for the empty default-value name. A real name "@" is stored as %40, so the two
    // never collide.
    if (stored == u"@") return {};
    QString out;
    for (qsizetype i = 0; i < stored.size(); ++i) {
        bool ok = false;
        // A "%" followed by two valid hex digits is decoded; any other "%" is copied as it is.
        if (stored[i] == u'%' && i + 2 < stored.size()) {
            const uint code = QStringView(stored).mid(i + 1, 2).toUInt(&ok, 16);
            if (ok) {
                out += QChar(char16_t(code));
                i += 2;
                continue;
            }
        }
        out += stored[i];
    }
    return out;
}

QString section(std::uint32_t root, const QStringList& key)
{
    QString s = rootName(root);
    // Example: HKeyCurrentUser with key {"Software","A=B"} gives HKEY_CURRENT_USER\Software\A%3DB.
    for (const QString& k : key) s += u'\\' + encodeName(k);
    return s;
}

// Typed values carry their type in front; a text is quoted so that blanks at
// its ends survive, with "\", CR and LF escaped.
QString encodeValue(const RegistryValue& v)
{
    switch (v.type) {
    case RegistryValue::Type::Integer: return QStringLiteral("dword:") + QString::number(v.integer);
    case RegistryValue::Type::Binary: return QStringLiteral("hex:") + QString::fromLatin1(v.bytes.toHex());
    case RegistryValue::Type::String: break;
    }
    QString t = v.text;
    // Backslashes are doubled first, so the \r and \n escapes added next are not escaped a second
    // time.
    t.replace(u'\\', QStringLiteral("\\\\")).replace(u'\r', QStringLiteral("\\r")).replace(u'\n', QStringLiteral("\\n"));
    return QStringLiteral("sz:\"") + t + u'"';
}

std::optional<RegistryValue> decodeTyped(const QString& s)
{
    if (s.startsWith(u"dword:")) {
        bool ok = false;
        // A dword whose digits do not parse falls through to nullopt; decodeStored then reads the
        // whole line as a plain string.
        const int v = s.mid(6).toInt(&ok);
        if (ok) return RegistryValue::dword(v);
    } else if (s.startsWith(u"hex:")) {
        return RegistryValue::binary(QByteArray::fromHex(s.mid(4).toLatin1()));
    } else if (s.startsWith(u"sz:\"") && s.endsWith(u'"') && s.size() >= 5) {
        const QString body = s.mid(4, s.size() - 5);
        QString out;
        out.reserve(body.size());
        for (qsizetype i = 0; i < body.size(); ++i) {
            if (body[i] == u'\\' && i + 1 < body.size()) {
                const QChar e = body[++i];
                out += e == u'r' ? QChar(u'\r') : e == u'n' ? QChar(u'\n') : e;
            } else {
                out += body[i];
            }
        }
        return RegistryValue::string(out);
    }
    return std::nullopt;
}

// The per-user store keeps the runtime's two values in the forms it has
// always had: SettingsInAppData as a bare integer, fordata as the UTF-16
// units of its text in hexadecimal (NUL and lone surrogates survive).
QString toHexUnits(const QString& s)
{
    QString hex;
    hex.reserve(s.size() * 4);
    // Four hex digits per UTF-16 unit; for example, "Ab" becomes "00410062".
    for (QChar c : s) hex += QStringLiteral("%1").arg(c.unicode(), 4, 16, QChar(u'0'));
    return hex;
}

QString fromHexUnits(const QString& hex)
{
    // A length not divisible by four, or any bad group, gives empty text rather than a partial
    // result.
    if (hex.size() % 4 != 0) return {};
    QString s;
    s.reserve(hex.size() / 4);
    for (qsizetype i = 0; i < hex.size(); i += 4) {
        bool ok = false;
        const uint unit = QStringView(hex).mid(i, 4).toUInt(&ok, 16);
        if (!ok) return {};
        s += QChar(static_cast<char16_t>(unit));
    }
    return s;
}

QString encodeStored(bool runtime, const QString& name, const RegistryValue& v)
{
    // The bare forms apply only with the matching type. A string written to SettingsInAppData, for
    // example, is stored typed.
    if (runtime && same(name, InAppData) && v.type == RegistryValue::Type::Integer) return QString::number(v.integer);
    if (runtime && same(name, ForData) && v.type == RegistryValue::Type::String) return toHexUnits(v.text);
    return encodeValue(v);
}

RegistryValue decodeStored(bool runtime, const QString& name, const QString& s)
{
    // Typed forms are tried first, even under the runtime's names. Then come the bare runtime
    // forms, where bad integer text reads as 0, and last plain text as a string.
    if (auto typed = decodeTyped(s)) return *typed;
    if (runtime && same(name, InAppData)) return RegistryValue::dword(s.toInt());
    if (runtime && same(name, ForData)) return RegistryValue::string(fromHexUnits(s));
    return RegistryValue::string(s);
}

// Where a key's values live: the file and its section.
struct Place {
    QString file;
    QString section;
    bool runtime;
};

Place placeOf(std::uint32_t root, const QStringList& key)
{
    if (isRuntimeKey(root, key)) return {PerUserStoreFile(), StoreSection, true};
    return {registryFile(), section(root, key), false};
}

bool sectionAtOrBelow(const QString& s, const QString& sec)
{
    // The separator check keeps "A\B" from matching "A\BC", while sections below the key still
    // match.
    return same(s, sec) || s.startsWith(sec + u'\\', Qt::CaseInsensitive);
}

} // namespace

QString rootName(std::uint32_t root)
{
    // The subtraction is unsigned, so a value below HKeyClassesRoot wraps around, but the first
    // check rejects it.
    const std::uint32_t i = root - HKeyClassesRoot;
    return root >= HKeyClassesRoot && i < std::size(RootNames) ? QString::fromLatin1(RootNames[i]) : QString();
}

QStringList splitKey(const QString& path) { return path.split(u'\\', Qt::SkipEmptyParts); }

QStringList runtimeKey()
{
    return {QStringLiteral("Software"), QStringLiteral("ZenthraConfigs"),
            QFileInfo(QCoreApplication::applicationFilePath()).fileName()};
}

QString registryFile()
{
    // One file per project, named by ProjectKey(), in a folder shared with the store's key name.
    return GetSpecialFolderPath(26) + QStringLiteral("/ZenthraConfigs/") + ProjectKey() + QStringLiteral(".registry");
}

bool keyExists(std::uint32_t root, const QStringList& key)
{
    if (rootName(root).isEmpty()) return false;
    if (key.isEmpty()) return true;
    // Once the store file exists, the runtime key and each key above it (such as just "Software")
    // exist. An empty key stands for the root itself.
    if (root == HKeyCurrentUser && startsWith(runtimeKey(), key) && QFileInfo::exists(PerUserStoreFile())) return true;
    const QString sec = section(root, key);
    // Otherwise a key exists when its section, or any section below it, is present, so
    // intermediate keys need no section of their own.
    for (const QString& s : load(registryFile()).sections())
        if (sectionAtOrBelow(s, sec)) return true;
    return false;
}

bool createKey(std::uint32_t root, const QStringList& key)
{
    if (rootName(root).isEmpty()) return false;
    if (keyExists(root, key)) return true;
    const Place p = placeOf(root, key);
    // The runtime key has no section to add; creating it only ensures that the store file exists
    // with its permissions.
    if (p.runtime) return prepareFile(p.file);
    IniDocument ini = load(p.file);
    return ini.addSection(p.section) && save(ini, p.file);
}

bool deleteKey(std::uint32_t root, const QStringList& key)
{
    // a root itself is never deleted
    if (rootName(root).isEmpty() || key.isEmpty() || !keyExists(root, key)) return false;
    bool ok = true;
    // Deleting the runtime key, or a key above it, removes the whole store file. The matching
    // sections of registryFile are erased too, and both steps must succeed.
    if (root == HKeyCurrentUser && startsWith(runtimeKey(), key) && QFileInfo::exists(PerUserStoreFile()))
        ok = QFile::remove(PerUserStoreFile());
    const QString file = registryFile();
    IniDocument ini = load(file);
    const QString sec = section(root, key);
    for (const QString& s : ini.sections())
        if (sectionAtOrBelow(s, sec)) ini.eraseSection(s);
    return save(ini, file) && ok;
}

std::optional<RegistryValue> value(std::uint32_t root, const QStringList& key, const QString& name)
{
    if (rootName(root).isEmpty()) return std::nullopt;
    const Place p = placeOf(root, key);
    const IniDocument ini = load(p.file);
    const QString n = encodeName(name);
    // Lookup uses the encoded name, while the original name decides whether the runtime bare forms
    // apply.
    if (!ini.hasKey(p.section, n)) return std::nullopt;
    return decodeStored(p.runtime, name, ini.readString(p.section, n));
}

bool setValue(std::uint32_t root, const QStringList& key, const QString& name, const RegistryValue& v)
{
    if (rootName(root).isEmpty()) return false;
    const Place p = placeOf(root, key);
    IniDocument ini = load(p.file);
    // No createKey call is made: the key comes into being through the section this value is
    // written to.
    return ini.writeString(p.section, encodeName(name), encodeStored(p.runtime, name, v)) && save(ini, p.file);
}

bool deleteValue(std::uint32_t root, const QStringList& key, const QString& name)
{
    if (rootName(root).isEmpty()) return false;
    const Place p = placeOf(root, key);
    IniDocument ini = load(p.file);
    // The file is saved only when eraseKey succeeds.
    return ini.eraseKey(p.section, encodeName(name)) && save(ini, p.file);
}

} // namespace kestro::Registry
