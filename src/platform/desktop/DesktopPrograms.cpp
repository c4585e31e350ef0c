/*
 * Finds the desktop's default program for a MIME type by the XDG rules and answers automation-id
 * questions from it. The XDG base-directory variables give the config and data folders, with the
 * user's folder first. DefaultApplicationFor reads the Default Applications list of each
 * mimeapps.list in those folders, in that order, and keeps the first id that still has an
 * installed .desktop file. Failing that, it scans each applications folder for an entry whose
 * MimeType list names the type and that is not Hidden. ProgIDExists maps the two spreadsheet ids
 * onto the .xlsx type and asks DefaultApplicationFor.
 */
#include "platform/desktop/DesktopPrograms.h"

#include <QDir>
#include <QFile>

namespace kestro {

namespace {

// A variable that is unset and one set to an empty string both give the fallback.
QString envOr(const char* name, const QString& fallback)
{
    const QString v = qEnvironmentVariable(name);
    return v.isEmpty() ? fallback : v;
}

QStringList configDirs()
{
    // The user's folder comes first, so its files win over the system's; XDG_CONFIG_DIRS is a
    // ':'-separated list with empty entries dropped, so "/etc/xdg::/opt/xdg" gives two folders.
    QStringList dirs{envOr("XDG_CONFIG_HOME", QDir::homePath() + QStringLiteral("/.config"))};
    dirs += envOr("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg")).split(u':', Qt::SkipEmptyParts);
    return dirs;
}

QStringList dataDirs()
{
    // Same order as configDirs: the user data folder, then the system ones, which default to
    // /usr/local/share and then /usr/share.
    QStringList dirs{envOr("XDG_DATA_HOME", QDir::homePath() + QStringLiteral("/.local/share"))};
    dirs += envOr("XDG_DATA_DIRS", QStringLiteral("/usr/local/share:/usr/share")).split(u':', Qt::SkipEmptyParts);
    return dirs;
}

// The values of `key` in `section` of a desktop-style ini file, split at ';'.
QStringList iniList(const QString& file, const QString& section, const QString& key)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    bool inSection = false;
    while (!f.atEnd()) {
        const QString line = QString::fromUtf8(f.readLine()).trimmed();
        // A header turns the flag on or off, so only lines between [section] and the next header
        // are looked at; the first matching key wins, and a missing file, section or key gives an
        // empty list.
        if (line.startsWith(u'[')) {
            inSection = line == u'[' + section + u']';
            continue;
        }
        if (!inSection)
            continue;
        const qsizetype eq = line.indexOf(u'=');
        // eq > 0 skips lines with no '=' and lines starting with one;
        // "MimeType=text/plain;image/png;" gives ["text/plain", "image/png"], and the trailing ';'
        // adds nothing.
        if (eq > 0 && line.left(eq).trimmed() == key)
            return line.mid(eq + 1).trimmed().split(u';', Qt::SkipEmptyParts);
    }
    return {};
}

QString installedDesktopFile(const QString& id)
{
    // The first data folder holding applications/<id> wins; the result is empty when none does.
    for (const QString& d : dataDirs()) {
        const QString path = d + QStringLiteral("/applications/") + id;
        if (QFile::exists(path))
            return path;
    }
    return {};
}

} // namespace

QString DefaultApplicationFor(const QString& mimeType)
{
    QStringList lists;
    for (const QString& d : configDirs())
        lists << d + QStringLiteral("/mimeapps.list");
    for (const QString& d : dataDirs())
        lists << d + QStringLiteral("/applications/mimeapps.list");
    // Lists are tried in order, user config first; an id whose .desktop file is gone is skipped,
    // so the next listed id or the next list can answer.
    for (const QString& list : lists) {
        for (const QString& id : iniList(list, QStringLiteral("Default Applications"), mimeType)) {
            if (!installedDesktopFile(id).isEmpty())
                return id;
        }
    }
    // Fallback: folders go in dataDirs order and files by name within each, so the first
    // alphabetical entry that declares the type and is not Hidden=true is chosen.
    for (const QString& d : dataDirs()) {
        const QDir apps(d + QStringLiteral("/applications"));
        for (const QString& id : apps.entryList({QStringLiteral("*.desktop")}, QDir::Files, QDir::Name)) {
            const QString file = apps.filePath(id);
            if (iniList(file, QStringLiteral("Desktop Entry"), QStringLiteral("MimeType")).contains(mimeType)
                && iniList(file, QStringLiteral("Desktop Entry"), QStringLiteral("Hidden")).value(0) != u"true")
                return id;
        }
    }
    return {};
}

bool ProgIDExists(const QString& progId)
{
    // Case is ignored, so "excel.application" also counts; any other id gives false without
    // reading a file.
    const bool spreadsheet = progId.compare(u"Excel.Application", Qt::CaseInsensitive) == 0
                             || progId.compare(u"com.sun.star.ServiceManager", Qt::CaseInsensitive) == 0;
    return spreadsheet
           && !DefaultApplicationFor(QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"))
                   .isEmpty();
}

} // namespace kestro
