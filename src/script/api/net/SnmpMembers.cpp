// The SNMP client's and its messages' script members.

#include "script/api/net/NetClients.h"

#include "script/api/net/SnmpComponents.h"
#include "script/api/net/ComponentMembers.h"

namespace kestro::api {

namespace {

using namespace component;

// The SendQuery call runs inside transfer, and its boolean becomes the script result.
void sendQuery(ApiCall& c) { transfer([&] { c.result = Variant(self<TIdSNMP>(c)->sendQuery()); }); }
// Query and Reply hand out the two TSNMPInfo children the client created in its constructor,
// turned into script values by objectOf.
void query(ApiCall& c) { c.result = objectOf(self<TIdSNMP>(c)->query()); }
void reply(ApiCall& c) { c.result = objectOf(self<TIdSNMP>(c)->reply()); }

// The message that all property getters and setters below read and write directly. On the Query
// object these are the same fields TIdSNMP's Host, Port and Community properties use.
net::SnmpMessage& message(ApiCall& c) { return self<TSNMPInfo>(c)->message; }

void mibAdd(ApiCall& c)
{
    // ValueType falls back to 4 when the script passes only MIB and Value, matching the declared
    // default.
    const int type = c.params.size() > 2 ? c.arg(2).toInt() : 4;
    self<TSNMPInfo>(c)->add(text(c, 0), text(c, 1), type);
}
void mibGet(ApiCall& c) { c.result = Variant(self<TSNMPInfo>(c)->value(text(c, 0))); }

void getHost(ApiCall& c) { c.result = Variant(message(c).host); }
void setHost(ApiCall& c) { message(c).host = text(c, 0); }
void getPort(ApiCall& c) { c.result = Variant(message(c).port); }
void setPort(ApiCall& c) { message(c).port = c.arg(0).toInt(); }
void getCommunity(ApiCall& c) { c.result = Variant(message(c).community); }
void setCommunity(ApiCall& c) { message(c).community = text(c, 0); }
void getPduType(ApiCall& c) { c.result = Variant(message(c).pduType); }
void setPduType(ApiCall& c) { message(c).pduType = c.arg(0).toInt(); }
void valueCount(ApiCall& c) { c.result = Variant(int(message(c).variables.size())); }

const net::SnmpVariable& variable(ApiCall& c)
{
    const auto& vars = message(c).variables;
    // The index must lie in 0..count-1. With three variables, index 3 is reported as "List index
    // out of bounds (3)".
    const int i = c.arg(0).toInt();
    if (i < 0 || i >= vars.size()) fail(QStringLiteral("List index out of bounds (%1)").arg(i));
    return vars[i];
}
void getValue(ApiCall& c) { c.result = Variant(variable(c).value); }
void getValueOid(ApiCall& c) { c.result = Variant(variable(c).oid); }
// writes are accepted and change nothing
void ignoreWrite(ApiCall&) {}

} // namespace

// Create and Free go through the shared component helpers. Settings are read and written through
// the Query object's properties.
void snmpMembers(Members& c)
{
    c.constructor("constructor Create(AOwner:TComponent)", create<TIdSNMP>);
    c.method("procedure Free", freeObject);
    c.method("function SendQuery: boolean", sendQuery);
    c.readOnly("Query", "TSNMPInfo", query);
    c.readOnly("Reply", "TSNMPInfo", reply);
}

void snmpInfoMembers(Members& c)
{
    c.method("procedure MIBAdd(MIB, Value: string; ValueType: Integer = 4)", mibAdd);
    c.method("function MIBGet(MIB: string): string", mibGet);
    c.property("Host", "String", getHost, setHost);
    c.property("Port", "Word", getPort, setPort);
    c.property("Community", "String", getCommunity, setCommunity);
    c.property("PDUType", "Integer", getPduType, setPduType);
    c.readOnly("ValueCount", "Integer", valueCount);
    // Value and ValueOID are indexed by position, 0..ValueCount-1, through variable(), so an
    // out-of-range read fails. Writes go to ignoreWrite.
    c.indexProperty("Value", "Integer", "String", getValue, ignoreWrite);
    c.indexProperty("ValueOID", "Integer", "String", getValueOid, ignoreWrite);
}

} // namespace kestro::api
