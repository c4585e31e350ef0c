/*
 * Kills processes by executable name by walking /proc, where each numeric entry is a process.
 * processExecutable gives each process's path, from the exe link or, failing that, from cmdline or
 * comm. KillTask sends SIGKILL to each process whose file name or full path matches under an
 * ASCII-only case fold.
 */
#include "platform/desktop/Processes.h"

#include <QDir>
#include <QFile>

#include <csignal>
#include <unistd.h>

namespace kestro {

namespace {

// Case-insensitive for a-z only, as the process names are compared.
bool sameAsciiNoCase(const QString& a, const QString& b)
{
    // Strings of different lengths never match; "A.exe" matches "a.EXE", but non-ASCII letters
    // such as 'Ä' and 'ä' differ.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        char16_t x = a[i].unicode(), y = b[i].unicode();
        if (x >= u'A' && x <= u'Z')
            x += 32;
        if (y >= u'A' && y <= u'Z')
            y += 32;
        if (x != y)
            return false;
    }
    return true;
}

QString processExecutable(const QString& procDir)
{
    // When the file was removed after the process started, the link ends in " (deleted)", the 10
    // characters chopped here; a link that cannot be read gives an empty string and the fallbacks
    // below.
    QString exe = QFile::symLinkTarget(procDir + QStringLiteral("/exe"));
    if (exe.endsWith(QStringLiteral(" (deleted)")))
        exe.chop(10);
    if (!exe.isEmpty())
        return exe;
    QFile cmdline(procDir + QStringLiteral("/cmdline"));
    if (cmdline.open(QIODevice::ReadOnly)) {
        // cmdline holds NUL-separated arguments, and the first one is argv[0].
        const QByteArray argv0 = cmdline.readAll().split('\0').value(0);
        if (!argv0.isEmpty())
            return QFile::decodeName(argv0);
    }
    QFile comm(procDir + QStringLiteral("/comm"));
    if (comm.open(QIODevice::ReadOnly))
        return QFile::decodeName(comm.readAll().trimmed());
    return {};
}

} // namespace

int KillTask(const QString& exeFileName)
{
    int result = 0;
    // Entries such as "self" fail toInt and are skipped below.
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& pidText : pids) {
        bool ok = false;
        const int pid = pidText.toInt(&ok);
        if (!ok || pid <= 0)
            continue;
        const QString exe = processExecutable(QStringLiteral("/proc/") + pidText);
        if (exe.isEmpty())
            continue;
        const QString fileName = exe.mid(exe.lastIndexOf(u'/') + 1);
        // result is overwritten on each match, so it reflects only the last kill; a process that
        // exits in between just makes its kill fail.
        if (sameAsciiNoCase(fileName, exeFileName) || sameAsciiNoCase(exe, exeFileName))
            result = ::kill(pid, SIGKILL) == 0 ? 1 : 0;
    }
    return result;
}

} // namespace kestro
