/*
 * Keeps SNMP messages and sends a client's query. TSNMPInfo holds one message's variables, and
 * TIdSNMP owns a query and a reply, which sendQuery fills from the query.
 */
#include "script/api/net/SnmpComponents.h"

namespace kestro {

void TSNMPInfo::add(const QString& oid, const QString& value, int type)
{
    message.variables << net::SnmpVariable{oid, value, type};
}

QString TSNMPInfo::value(const QString& oid) const
{
    // Both OIDs are normalised before comparing, so the same OID written two ways still matches.
    // The first match wins.
    const QString wanted = net::normalOid(oid);
    for (const net::SnmpVariable& v : message.variables)
        if (net::normalOid(v.oid) == wanted) return v.value;
    return {};
}

TIdSNMP::TIdSNMP(QObject* parent) : QObject(parent), query_(new TSNMPInfo(this)), reply_(new TSNMPInfo(this)) {}

bool TIdSNMP::sendQuery() { return net::snmpQuery(query_->message, reply_->message, ReceiveTimeout); }

} // namespace kestro
