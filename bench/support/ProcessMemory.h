#pragma once
// This process's resident memory as /proc tells it: a figure of
// /proc/self/status in kB, and the peak started again from the present size.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstring>
#include <malloc.h>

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

// The resident memory a run adds at its peak: started once the heap has
// given back what earlier runs freed, so the run's own counts.
struct RunPeak {
    qint64 before = 0;
    void start()
    {
        malloc_trim(0);
        resetPeak();
        before = statusKb("VmRSS:");
    }
    double megabytes() const { return (statusKb("VmHWM:") - before) / 1024.0; }
};

} // namespace kestro::bench
