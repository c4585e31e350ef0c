#pragma once
// SNMP version 1 requests on net-snmp, opened on first use: no MIB files
// are read and no configuration or persistent files are written. The
// community travels in clear, as the protocol has it.

#include <QList>
#include <QString>

namespace kestro::net {

struct SnmpVariable {
    QString oid;   // "1.3.6.1.2.1.1.1.0"
    QString value; // as text
    int type = 4;  // the ASN.1 tag: 2, 4, 5, 6, 64-67
};

struct SnmpMessage {
    QString host;
    int port = 161;
    QString community = QStringLiteral("public");
    int pduType = 0xA0; // get request
    int errorStatus = 0, errorIndex = 0;
    QList<SnmpVariable> variables;
};

// Sends `query` and fills `reply`; false when no reply came within
// `timeoutMs` (a trap never gets one). NetError when the request cannot be
// made (library missing, bad address, a value its type cannot hold).
bool snmpQuery(const SnmpMessage& query, SnmpMessage& reply, int timeoutMs);

// "1.3.6" from ".1.3.6" or "1.3.6"; empty when not numeric.
QString normalOid(const QString& oid);

} // namespace kestro::net
