#include "net/SnmpAgent.h"

#include <QElapsedTimer>
#include <QFile>
#include <QUdpSocket>

namespace kestro::test {

SnmpAgent::SnmpAgent()
{
    int port = 0;
    {
        QUdpSocket probe;
        probe.bind(QHostAddress::LocalHost, 0);
        port = probe.localPort(); // free again when probe goes
    }
    const QString conf = dir_.path() + QStringLiteral("/snmpd.conf"), log = dir_.path() + QStringLiteral("/snmpd.log");
    QFile f(conf);
    if (!f.open(QIODevice::WriteOnly)) {
        error_ = f.errorString();
        return;
    }
    // Both communities are accepted only from 127.0.0.1.
    f.write("rocommunity public 127.0.0.1\n"
            "rwcommunity private 127.0.0.1\n"
            "sysDescr Kestro test agent\n"
            "sysLocation Test lab\n");
    f.close();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // nothing read or written outside the folder, no MIB files loaded
    env.insert(QStringLiteral("SNMP_PERSISTENT_DIR"), dir_.path());
    env.insert(QStringLiteral("SNMPCONFPATH"), dir_.path());
    env.insert(QStringLiteral("MIBS"), QString());
    env.insert(QStringLiteral("MIBDIRS"), dir_.path());
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::MergedChannels);
    // -f keeps snmpd in the foreground so process_ tracks it, -C skips the default configuration
    // files, and -Lf sends the log to the file polled below.
    process_.start(QStringLiteral("/usr/sbin/snmpd"),
                   {QStringLiteral("-f"), QStringLiteral("-C"), QStringLiteral("-c"), conf, QStringLiteral("-Lf"), log,
                    QStringLiteral("-I"), QStringLiteral("-smux"), QStringLiteral("udp:127.0.0.1:%1").arg(port)});
    if (!process_.waitForStarted(10000)) {
        error_ = process_.errorString();
        return;
    }
    // ready once it has logged its start-up line
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < 30000 && process_.state() == QProcess::Running) {
        QFile l(log);
        if (l.open(QIODevice::ReadOnly) && l.readAll().contains("NET-SNMP version")) {
            port_ = port;
            return;
        }
        // Used as a 50 ms pause that also ends at once if snmpd exits.
        process_.waitForFinished(50);
    }
    // With the channels merged, this carries snmpd's error output too.
    error_ = QStringLiteral("snmpd did not start: ") + QString::fromLocal8Bit(process_.readAll());
}

SnmpAgent::~SnmpAgent()
{
    if (process_.state() != QProcess::NotRunning) {
        // Terminate gives snmpd a chance to exit by itself; kill follows after 5 s.
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
}

} // namespace kestro::test
