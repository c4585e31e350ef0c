#pragma once
// This process's resident memory as /proc tells it: a figure of
// /proc/self/status in kB, and the peak started again from the present size.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstring>

namespace kestro::bench {

// "VmRSS:" (resident now), "VmHWM:" (peak since the last resetPeak), ...
inline qint64 statusKb(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(static_cast<int>(std::strlen(key))).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

inline void resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

} // namespace kestro::bench
