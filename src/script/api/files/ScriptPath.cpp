#include "script/api/files/ScriptPath.h"

namespace kestro::api {

bool namesForeignDrive(const QString& path)
{
    if (path.size() >= 2 && path[1] == u':' && path[0].isLetter() && path[0].unicode() < 128) return true;
    return path.startsWith(u"\\\\");
}

std::optional<QString> localPath(const QString& scriptPath)
{
    if (scriptPath.isEmpty() || namesForeignDrive(scriptPath)) return std::nullopt;
    QString p = scriptPath;
    p.replace(u'\\', u'/');
    return p;
}

QString scriptPathOf(const QString& localPath)
{
    QString p = localPath;
    p.replace(u'\\', u'/');
    return p;
}

} // namespace kestro::api
