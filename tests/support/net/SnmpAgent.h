#pragma once
// An SNMP agent (the system's snmpd) for one test, on a free UDP port of
// 127.0.0.1 with its own configuration in a temporary folder: community
// "public" reads, "private" writes. Stopped when the object goes.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace kestro::test {

class SnmpAgent {
public:
    SnmpAgent();
    ~SnmpAgent();
    SnmpAgent(const SnmpAgent&) = delete;
    SnmpAgent& operator=(const SnmpAgent&) = delete;

    bool running() const { return port_ > 0; }
    QString error() const { return error_; }
    int port() const { return port_; }

private:
    QTemporaryDir dir_;
    QProcess process_;
    int port_ = 0;
    QString error_;
};

} // namespace kestro::test
