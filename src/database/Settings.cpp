/*
 * Works out where settings.ini and the per-user store live, from ProjectDir, SettingsDir, the
 * executable's path and the SettingsInAppData flag, and gives typed reads and writes of
 * settings.ini's sections. Each reader calls openSettings, which parses the current SettingsFile()
 * again, so an edit on disk shows at the next read. Each writer loads a fresh IniDocument, changes
 * it and saves it. SettingsDir is shared state: ChooseSettingsDir sets it, and every later
 * SettingsFile() call follows it. The MySQL password goes to the Registry layer's per-user key as
 * fordata, scrambled with a key taken from settings.ini.
 */
#include "database/Settings.h"

#include "database/Globals.h"
#include "database/Lang.h"
#include "database/Registry.h"
#include "database/ShellServices.h"
#include "platform/archive/Archive.h"
#include "platform/core/Format.h"
#include "platform/files/IniDocument.h"
#include "platform/ui/Ui.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QWidget>

#include <cstdio>
#include <mutex>

namespace kestro {

namespace {

const QString DefaultScrambleKey = QStringLiteral("Tq7WmZk3pLx8RbNc5vYe2GjHd");
const QChar CR(13);

QString withSlash(const QString& dir)
{
    // "dir" becomes "dir/" and "dir/" stays as it is, so callers can append a file name straight
    // away.
    return dir.endsWith(u'/') ? dir : dir + u'/';
}

// Every setting read parses the file again: a value of many megabytes made
// start-up take minutes. No setting of the program comes near this.
constexpr qsizetype kSettingLineLimit = 64 * 1024;

// Gives each caller its own freshly parsed document. The line limit makes the parser skip an
// overlong line instead of holding it.
IniDocument openSettings()
{
    IniDocument ini;
    ini.setLineLimit(kSettingLineLimit);
    ini.load(SettingsFile());
    // said once for each such line, not at every read
    static std::mutex noting;
    // Keyed by "path:line" and guarded by the mutex. Each overlong line is reported once per
    // process, even when several threads read the settings.
    static QSet<QString> noted;
    std::lock_guard lock(noting);
    for (int line : ini.overlongLines()) {
        const QString where = QStringLiteral("%1:%2").arg(ini.path()).arg(line);
        if (noted.contains(where))
            continue;
        noted.insert(where);
        std::fprintf(stderr, "kestro: %s: the line is longer than the %lld bytes a setting may have; it is not read\n",
                     qPrintable(where), static_cast<long long>(kSettingLineLimit));
    }
    return ini;
}

QString gridKey(const GridLayout* g)
{
    // Gives the key prefix "Form.Grid.". Keys then read "Form.Grid.ColCount" and "Form.Grid.0",
    // "Form.Grid.1" and so on.
    return g->layoutFormName() + u'.' + g->layoutGridName() + u'.';
}

} // namespace

// --- locations -----------------------------------------------------------

QString ProjectKeyFor(const QString& projectDir, const QString& executablePath)
{
    const QFileInfo exe(executablePath);
    // canonicalPath is empty for a folder that does not exist. The fallback below then uses the
    // plain absolute path.
    const QString project = QDir(projectDir.isEmpty() ? QDir::currentPath() : projectDir).canonicalPath();
    QString exeDir = QDir(exe.absolutePath()).canonicalPath();
    if (exeDir.isEmpty())
        exeDir = exe.absolutePath();
    // Both sides are canonical, so a symbolic link to the executable's folder still matches. For
    // example, an executable /opt/app/app whose project is /opt/app gets the key "app".
    if (!project.isEmpty() && project == exeDir)
        return exe.fileName();
    const QString absolute = project.isEmpty() ? QDir(projectDir).absolutePath() : project;
    // The first 8 hex digits of the SHA-256 of the path. For example, /home/u/proj gives "proj-"
    // followed by those 8 digits.
    const QByteArray hash = QCryptographicHash::hash(absolute.toUtf8(), QCryptographicHash::Sha256).toHex().left(8);
    QString name = QFileInfo(absolute).fileName();
    // Only a path such as "/" has no last component; it is named "root".
    if (name.isEmpty())
        name = QStringLiteral("root");
    return name + u'-' + QString::fromLatin1(hash);
}

QString ProjectKey()
{
    return ProjectKeyFor(ProjectDir, QCoreApplication::applicationFilePath());
}

QString ProgramSettingsDir()
{
    return withSlash(ProjectDir.isEmpty() ? QDir::currentPath() : ProjectDir);
}

QString GetSpecialFolderPath(int csidl)
{
    // Every other folder number gives an empty string.
    if (csidl != 26)
        return {};
    QString dir = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, as the XDG base-directory rules require.
    if (dir.isEmpty() || QDir::isRelativePath(dir))
        dir = QDir::homePath() + QStringLiteral("/.config");
    // Trailing slashes are cut, but a lone "/" is kept.
    while (dir.size() > 1 && dir.endsWith(u'/'))
        dir.chop(1);
    return dir;
}

QString PerUserSettingsDir()
{
    return GetSpecialFolderPath(26) + QStringLiteral("/Zenthra/Configs/") + ProjectKey() + u'/';
}

QString PerUserStoreFile()
{
    return GetSpecialFolderPath(26) + QStringLiteral("/ZenthraConfigs/") + ProjectKey() + QStringLiteral(".ini");
}

QString SettingsFile()
{
    // An empty SettingsDir falls back to the project folder.
    return (SettingsDir.isEmpty() ? ProgramSettingsDir() : withSlash(SettingsDir)) + QStringLiteral("settings.ini");
}

// --- the per-user store ----------------------------------------------------

bool ReadSettingsInAppData()
{
    const auto v = Registry::value(Registry::HKeyCurrentUser, Registry::runtimeKey(), QStringLiteral("SettingsInAppData"));
    // Only an integer value other than 0 counts. A missing value, a text value or 0 all give
    // false.
    return v && v->type == RegistryValue::Type::Integer && v->integer != 0;
}

bool WriteSettingsInAppData(bool value)
{
    return Registry::setValue(Registry::HKeyCurrentUser, Registry::runtimeKey(), QStringLiteral("SettingsInAppData"),
                              RegistryValue::dword(value ? 1 : 0));
}

QString ScrambleKey()
{
    // Read from settings.ini at every call. A missing or empty key gives the built-in key.
    const QString key = openSettings().readString(QStringLiteral("mysql"), QStringLiteral("ScrambleKey"));
    return key.isEmpty() ? DefaultScrambleKey : key;
}

QString ScrambleText(const QString& text, const QString& key, bool unscramble)
{
    QString out = text;
    const qsizetype n = key.size();
    for (qsizetype i = 0; i < out.size(); ++i) {
        // Position i counted from 1 pairs with the key unit at i mod n.
        const char16_t k = key[(i + 1) % n].unicode();
        const char16_t u = out[i].unicode();
        out[i] = QChar(static_cast<char16_t>(unscramble ? u - k : u + k));
    }
    return out;
}

QString ScrambleMySQLPassword(const QString& password, bool load)
{
    const QString key = ScrambleKey();
    if (load) {
        QString working = password;
        // an existing key with the value missing gives the empty password
        if (Registry::keyExists(Registry::HKeyCurrentUser, Registry::runtimeKey())) {
            const auto v = Registry::value(Registry::HKeyCurrentUser, Registry::runtimeKey(), QStringLiteral("fordata"));
            working = v && v->type == RegistryValue::Type::String ? v->text : QString();
        }
        return ScrambleText(working, key, true);
    }
    // The store is written straight away, and the scrambled text is also returned to the caller.
    const QString scrambled = ScrambleText(password, key, false);
    Registry::setValue(Registry::HKeyCurrentUser, Registry::runtimeKey(), QStringLiteral("fordata"),
                       RegistryValue::string(scrambled));
    return scrambled;
}

// --- the settings folder ----------------------------------------------------

bool ChooseSettingsDir(const QString& errorCaption, QWidget* owner, bool copyIni)
{
    const QString program = ProgramSettingsDir();
    // An empty SettingsDir gets the project folder first, so it is already set even on the failure
    // path below.
    if (SettingsDir.isEmpty())
        SettingsDir = program;
    // With the flag off, the project folder always wins, whatever SettingsDir held before.
    if (!ReadSettingsInAppData()) {
        SettingsDir = program;
        return true;
    }
    const QString perUser = PerUserSettingsDir();
    if (!QDir().mkpath(perUser)) {
        Ui::message(errorCaption, QStringLiteral("Can't create directory for settings.ini"), MsgIcon::None, MsgOk,
                    owner);
        return false;
    }
    SettingsDir = perUser;
    const QString source = program + QStringLiteral("settings.ini");
    const QString target = perUser + QStringLiteral("settings.ini");
    // Copies only when the per-user file is missing, so an existing per-user settings.ini is never
    // overwritten.
    if (copyIni && !QFileInfo::exists(target) && QFileInfo::exists(source))
        QFile::copy(source, target);
    return true;
}

bool CarrySettings(const QString& fromDir, const QString& toDir)
{
    const QString name = QStringLiteral("settings.ini");
    IniDocument from;
    IniDocument to;
    // Both files must load before anything is carried.
    if (!from.load(withSlash(fromDir) + name) || !to.load(withSlash(toDir) + name))
        return false;
    // Keys from the old file overwrite same-named keys in the new one. Keys found only in the new
    // file stay.
    for (const QString& section : from.sections())
        for (const QString& key : from.keys(section))
            to.writeString(section, key, from.readString(section, key));
    const QString options = QStringLiteral("Options");
    const QString server = QStringLiteral("server");
    // When the old file has no server key, it is removed from the new file too, so the absence
    // carries over.
    if (!from.hasKey(options, server))
        to.eraseKey(options, server);
    // Saves only when something changed; an unchanged file counts as success.
    return !to.isModified() || to.save();
}

// --- settings.ini -----------------------------------------------------------

void LoadOptions(QString& dbFile)
{
    // Cleared first, so a settings.ini without [Options] server yields an empty path.
    dbFile.clear();
    const IniDocument ini = openSettings();
    const QString options = QStringLiteral("Options");
    if (ini.hasKey(options, QStringLiteral("server")))
        dbFile = ini.readString(options, QStringLiteral("server"));
    const struct {
        const char* key;
        MainMenuItem item;
    } switches[] = {
        {"VisibleOptions", MainMenuItem::mniOptions},
        {"VisibleReport", MainMenuItem::mniReport},
        {"VisibleDBLocation", MainMenuItem::mniSettings},
    };
    // Only keys that are present change a menu item. A value of 0 hides the item, any other number
    // shows it, and an absent key leaves it as it was.
    for (const auto& s : switches) {
        const QString key = QString::fromLatin1(s.key);
        if (ini.hasKey(options, key))
            shellServices().setMenuItemVisible(s.item, ini.readInteger(options, key, 0) != 0);
    }
}

bool SaveOptions(bool appFolder, bool dbFilename, const QString& fileName, QWidget* owner)
{
    IniDocument ini = openSettings();
    // When both flags are set, the erase runs first and the write below wins.
    if (appFolder)
        ini.eraseKey(QStringLiteral("Options"), QStringLiteral("server"));
    if (dbFilename && !fileName.isEmpty())
        ini.writeString(QStringLiteral("Options"), QStringLiteral("server"), fileName);
    if (ini.isModified() && !ini.save()) {
        Ui::message(Lang.Error, ini.errorString(), MsgIcon::Error, MsgOk, owner);
        return false;
    }
    // The restart notice also appears when nothing changed.
    Ui::message(Lang.Info, Lang.Restart_the_program_to_apply_the_settings, MsgIcon::Information, MsgOk, owner);
    return true;
}

MapServices MapServiceSettings()
{
    const IniDocument ini = openSettings();
    const QString map = QStringLiteral("Map");
    return {ini.readString(map, QStringLiteral("TileUrl")), ini.readString(map, QStringLiteral("GeocoderUrl")),
            ini.readString(map, QStringLiteral("ReverseGeocoderUrl")), ini.readString(map, QStringLiteral("ElevationUrl"))};
}

void LoadDBMSSettings(MySQLSettings& dialog)
{
    const IniDocument ini = openSettings();
    // A case-sensitive comparison with the default "sqlite", so only the exact text "mysql"
    // selects MySQL. For other values the dialog is left untouched.
    IsMySQL = ini.readString(QStringLiteral("Options"), QStringLiteral("DBMS"), QStringLiteral("sqlite"))
              == u"mysql";
    if (!IsMySQL)
        return;
    const QString mysql = QStringLiteral("mysql");
    dialog.server = ini.readString(mysql, QStringLiteral("host"));
    dialog.port = QString::number(ini.readInteger(mysql, QStringLiteral("port"), 3306));
    dialog.user = ini.readString(mysql, QStringLiteral("username"));
    dialog.database = ini.readString(mysql, QStringLiteral("database"));
    dialog.savePassword = ini.readInteger(mysql, QStringLiteral("savepassword"), 0) != 0;
    dialog.sslCa = ini.readString(mysql, QStringLiteral("SSLCA"));
    if (dialog.savePassword)
        dialog.password = ScrambleMySQLPassword(QString(), true);
}

bool SaveDBMSSettings(const MySQLSettings& dialog)
{
    IniDocument ini = openSettings();
    // When IsMySQL is false, an existing DBMS key is left as it is.
    if (IsMySQL)
        ini.writeString(QStringLiteral("Options"), QStringLiteral("DBMS"), QStringLiteral("mysql"));
    const QString mysql = QStringLiteral("mysql");
    bool portOk = false;
    // " 3307 " trims to 3307. A text that is not a number, such as "abc", stores 3306.
    const int port = dialog.port.trimmed().toInt(&portOk);
    ini.writeString(mysql, QStringLiteral("host"), dialog.server);
    ini.writeInteger(mysql, QStringLiteral("port"), portOk ? port : 3306);
    ini.writeString(mysql, QStringLiteral("username"), dialog.user);
    ini.writeString(mysql, QStringLiteral("database"), dialog.database);
    ini.writeBool(mysql, QStringLiteral("savepassword"), dialog.savePassword);
    const bool saved = ini.save();
    // The password goes to the store whatever the save's result. sslCa is never written.
    if (dialog.savePassword)
        ScrambleMySQLPassword(dialog.password, false);
    return saved;
}

QList<GridLayout*> AllGridLayouts()
{
    // The grids placed in some window, in the order made.
    QList<GridLayout*> grids;
    for (GridLayout* g : GridLayout::all()) {
        // The cross-cast succeeds only for grids that are also QObjects. Other grids, and grids
        // with no parent, are left out.
        const auto* o = dynamic_cast<const QObject*>(g);
        const QObject* root = o ? o->parent() : nullptr;
        while (root && root->parent())
            root = root->parent();
        // Walks to the topmost ancestor. A grid is kept only when that ancestor is a widget.
        if (root && root->isWidgetType())
            grids << g;
    }
    return grids;
}

bool SaveGridSettings()
{
    return SaveGridSettings(AllGridLayouts());
}

bool SaveGridSettings(const QList<GridLayout*>& grids)
{
    IniDocument ini = openSettings();
    // Probe first: a file that cannot be written loses no layout half-way.
    const QString check = QStringLiteral("check");
    // Writing and erasing the same section leaves the contents as they were, but the save below
    // still writes the file. A file that cannot be written is reported before any grid key
    // changes.
    ini.writeString(check, check, check);
    ini.eraseSection(check);
    if (!ini.save()) {
        Ui::message(QStringLiteral("Error"), QStringLiteral("EIniFileException") + CR + ini.errorString(),
                    MsgIcon::Error);
        return false;
    }
    const QString section = QStringLiteral("Grids");
    for (GridLayout* g : grids) {
        // Unused grids are skipped, so their stored layout stays as it was.
        if (!g->layoutUsed())
            continue;
        const QString prefix = gridKey(g);
        const int count = g->layoutColumnCount();
        ini.writeInteger(section, prefix + QStringLiteral("ColCount"), count);
        for (int i = 0; i < count; ++i)
            ini.writeInteger(section, prefix + QString::number(i), g->layoutColumnWidth(i));
    }
    if (ini.isModified() && !ini.save()) {
        Ui::message(QStringLiteral("Error"), QStringLiteral("EIniFileException") + CR + ini.errorString(),
                    MsgIcon::Error);
        return false;
    }
    return true;
}

void LoadGridSettings()
{
    LoadGridSettings(AllGridLayouts());
}

void LoadGridSettings(const QList<GridLayout*>& grids)
{
    const QString section = QStringLiteral("Grids");
    // One pass over the section: a key looked up alone is a pass each.
    const QHash<QString, QString> keys = openSettings().entries(section);
    auto integer = [&keys](const QString& key, int def) {
        std::int32_t v = 0;
        // A missing key or a non-numeric value gives the default. A present but malformed width
        // therefore sets 100.
        return TryStrToInt(keys.value(key.toCaseFolded()), v) ? int(v) : def;
    };
    const qint64 limit = ReadLimit(Limit::GridColumns);
    for (GridLayout* g : grids) {
        const QString prefix = gridKey(g);
        const QString countKey = prefix + QStringLiteral("ColCount");
        // These columns are added on top of the grid's existing ones. For example, ColCount=3 adds
        // three text columns of width 10.
        int added = integer(countKey, 0);
        // The program writes this file itself: one damaged count must not
        // keep the user out by adding columns for ever.
        if (added < 0 || added > limit) {
            std::fprintf(stderr, "kestro: %s: [%s] %s=%d is not a column count from 0 to %lld (%s); ignored\n",
                         qPrintable(SettingsFile()), qPrintable(section), qPrintable(countKey), added,
                         static_cast<long long>(limit), qPrintable(LimitKey(Limit::GridColumns)));
            added = 0;
        }
        g->layoutBeginUpdate();
        // Ends the update even if a layout call throws, so the grid does not stay frozen.
        struct EndUpdate {
            GridLayout* g;
            ~EndUpdate() { g->layoutEndUpdate(); }
        } end{g};
        g->layoutAddTextColumns(added, 10);
        for (int j = 0; j < g->layoutColumnCount(); ++j) {
            const QString key = prefix + QString::number(j);
            // Only columns with a stored width are changed; the others keep theirs.
            if (keys.contains(key.toCaseFolded()))
                g->layoutSetColumnWidth(j, integer(key, 100));
        }
    }
}

// Text streams and CSV ask for the code page at every call: parsing
// settings.ini each time made appending lines cost a parse apiece. The file's
// bytes are still read each time (a few microseconds), so an edit is seen at
// once, whatever the file system's timestamps resolve.
static QString ansiCodePageSetting()
{
    static std::mutex mutex;
    static QString path, value;
    static QByteArray bytes;
    static bool known = false;
    const QString file = SettingsFile();
    QFile f(file);
    // Read outside the lock. A missing file gives empty bytes, which still compare with the bytes
    // seen last time.
    const QByteArray now = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    std::lock_guard lock(mutex);
    // Parses again on the first call, when SettingsFile() points elsewhere, or when the file's
    // bytes differ.
    if (!known || file != path || now != bytes) {
        value = openSettings().readString(QStringLiteral("Options"), QStringLiteral("AnsiCodePage"));
        path = file;
        bytes = now;
        known = true;
    }
    return value;
}

NetSettings ReadNetSettings()
{
    const IniDocument ini = openSettings();
    const QString net = QStringLiteral("Net");
    return {ini.readString(net, QStringLiteral("Accept"),
                           QStringLiteral("text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8")),
            ini.readString(net, QStringLiteral("UserAgent"),
                           QStringLiteral("Mozilla/5.0 (compatible; MSIE 9.0; Windows NT 6.1; WOW64; Trident/5.0; MAAU)")),
            ini.readString(net, QStringLiteral("CAFile"))};
}

SmsSettings ReadSmsSettings()
{
    const IniDocument ini = openSettings();
    const QString sms = QStringLiteral("SMS");
    // Trimmed, so values made only of spaces read as empty.
    return {ini.readString(sms, QStringLiteral("SoapGatewayUrl")).trimmed(),
            ini.readString(sms, QStringLiteral("SoapNamespace")).trimmed(),
            ini.readString(sms, QStringLiteral("HttpGatewayUrl")).trimmed()};
}

QByteArray AnsiCodePage()
{
    const QString page = ansiCodePageSetting();
    // A value made only of spaces counts as unset. The name is passed on as Latin-1 bytes.
    if (!page.trimmed().isEmpty())
        return page.trimmed().toLatin1();
    return IsRussianLocale() ? QByteArrayLiteral("windows-1251") : QByteArrayLiteral("windows-1252");
}

namespace {

struct LimitRow {
    Limit which;
    const char* key;
    qint64 fallback;
};

// Form controls: Qt paints a widget's siblings recursively, and a form of
// about 30,000 overflowed the stack at its first paint. Pictures: a flat
// bitmap compresses about a thousand times, so the ratio counts only past
// the archive layer's first megabytes of an entry.
constexpr LimitRow limitRows[] = {
    {Limit::FormControls, "FormControlLimit", 10000},
    {Limit::GridColumns, "GridColumnLimit", 10000},
    {Limit::ArchiveEntry, "ArchiveEntryLimit", qint64(256) << 20},
    {Limit::ArchiveTotal, "ArchiveTotalLimit", qint64(1) << 30},
    {Limit::ArchiveRatio, "ArchiveRatioLimit", 100},
    {Limit::ReportObjects, "ReportObjectLimit", 1000000},
    {Limit::NetTime, "NetTimeLimit", 600},
    {Limit::NetMemory, "NetMemoryLimit", qint64(128) << 20},
    {Limit::NetFile, "NetFileLimit", qint64(2) << 30},
};

const LimitRow& limitRow(Limit which)
{
    for (const LimitRow& r : limitRows)
        if (r.which == which)
            return r;
    // Linear search. A value that is not in the table falls back to the first row.
    return limitRows[0];
}

} // namespace

QString LimitKey(Limit which)
{
    return QString::fromLatin1(limitRow(which).key);
}

QString LimitPlace(Limit which)
{
    return LimitKey(which) + QStringLiteral(" in [Options] of settings.ini");
}

namespace {

qint64 limitIn(const IniDocument& settings, Limit which)
{
    const LimitRow& row = limitRow(which);
    bool ok = false;
    const qint64 value =
        settings.readString(QStringLiteral("Options"), QString::fromLatin1(row.key)).trimmed().toLongLong(&ok);
    // Zero, negative or non-numeric values give the default. " 500 " gives 500, and "0" for
    // GridColumnLimit gives 10000.
    return ok && value > 0 ? value : row.fallback;
}

} // namespace

qint64 ReadLimit(Limit which)
{
    return limitIn(openSettings(), which);
}

QList<qint64> ReadLimits(std::initializer_list<Limit> which)
{
    const IniDocument settings = openSettings();
    QList<qint64> values;
    for (Limit l : which)
        values << limitIn(settings, l);
    return values;
}

archive::ArchiveLimits ReadArchiveLimits(bool pictures)
{
    const QList<qint64> l = ReadLimits({Limit::ArchiveEntry, Limit::ArchiveTotal, Limit::ArchiveRatio});
    // Containers other than pictures get 0 for the ratio.
    return {l[0], l[1], pictures ? l[2] : 0};
}

ScriptSettings ReadScriptSettings()
{
    const IniDocument ini = openSettings();
    const QString section = QStringLiteral("Script");
    ScriptSettings out;
    bool ok = false;
    const int offer = ini.readString(section, QStringLiteral("StopOfferAfter")).trimmed().toInt(&ok);
    // Negative or non-numeric values keep 10; 0 is accepted.
    if (ok && offer >= 0) out.stopOfferSeconds = offer;
    const qint64 memory = ini.readString(section, QStringLiteral("CallMemory")).trimmed().toLongLong(&ok);
    // below a few megabytes no ordinary script would run
    if (ok && memory >= 16) out.callMemoryMB = std::min<qint64>(memory, qint64(1) << 30);
    return out;
}

} // namespace kestro
