#include "script/api/files/ScriptPath.h"

namespace kestro::api {

namespace {

bool hasDriveLetter(const QString& path)
{
    return path.size() >= 2 && path[1] == u':' && path[0].unicode() < 128 && path[0].isLetter();
}

// Index of the last delimiter or drive colon, -1 when there is none.
qsizetype lastDelimiter(const QString& name)
{
    for (qsizetype i = name.size() - 1; i >= 0; --i)
        if (isPathDelimiter(name[i])) return i;
    return hasDriveLetter(name) ? 1 : -1;
}

// Index of the extension's dot, -1 when the last part has none.
qsizetype extensionDot(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > lastDelimiter(name) ? dot : -1;
}

} // namespace

bool namesForeignDrive(const QString& path)
{
    return hasDriveLetter(path) || path.startsWith(u"\\\\");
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

QString extractFilePath(const QString& fileName) { return fileName.left(lastDelimiter(fileName) + 1); }

QString extractFileDir(const QString& fileName)
{
    qsizetype i = lastDelimiter(fileName);
    // a root keeps its delimiter: "/", "C:\", the "\\" of a network path
    if (i > 0 && isPathDelimiter(fileName[i]) && !isPathDelimiter(fileName[i - 1]) && !(i == 2 && hasDriveLetter(fileName)))
        --i;
    return fileName.left(i + 1);
}

QString extractFileDrive(const QString& fileName)
{
    if (hasDriveLetter(fileName)) return fileName.left(2);
    if (!fileName.startsWith(u"\\\\")) return {};
    // "\\server\share": up to the delimiter after the share's name
    int parts = 0;
    qsizetype i = 2;
    for (; i < fileName.size(); ++i)
        if (isPathDelimiter(fileName[i]) && ++parts == 2) break;
    return fileName.left(i);
}

QString extractFileName(const QString& fileName) { return fileName.mid(lastDelimiter(fileName) + 1); }

QString extractFileExt(const QString& fileName)
{
    const qsizetype dot = extensionDot(fileName);
    return dot < 0 ? QString() : fileName.mid(dot);
}

QString changeFileExt(const QString& fileName, const QString& extension)
{
    const qsizetype dot = extensionDot(fileName);
    return (dot < 0 ? fileName : fileName.left(dot)) + extension;
}

} // namespace kestro::api
