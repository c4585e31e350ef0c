// The serial-port component's script members, each with the code that serves it.

#include "platform/handles/HandleTable.h"
#include "platform/pascal/Engine.h"
#include "platform/pascal/stdlib/StringList.h"
#include "script/api/Members.h"
#include "script/api/devices/TComPort.h"

namespace kestro::api {

namespace {

// Null when the call's object is not a TComPort. The wrappers then return without setting a
// result.
TComPort* port(ApiCall& c) { return qobject_cast<TComPort*>(c.object); }

void create(ApiCall& c)
{
    QObject* owner = HandleTable::instance().object(c.arg(0).toHandle());
    // Unlike most constructors here, the handle is returned as a plain int.
    c.result = Variant(int(HandleTable::instance().add(new TComPort(owner))));
}

void destroy(ApiCall& c)
{
    delete port(c);
    // Cleared so the rest of this call does not hold the deleted port.
    c.object = nullptr;
}

void open(ApiCall& c)
{
    if (auto* p = port(c)) c.result = Variant(p->Open());
}

void close(ApiCall& c)
{
    if (auto* p = port(c)) c.result = Variant(p->Close());
}

void readString(ApiCall& c)
{
    auto* p = port(c);
    if (!p) return;
    QString s;
    // Count is argument 1. Argument 0 is the var parameter, written back through params[0] after
    // the read.
    c.result = Variant(p->ReadString(s, c.arg(1).toInt()));
    c.params[0] = Variant(s); // var Str
}

void writeString(ApiCall& c)
{
    if (auto* p = port(c)) c.result = Variant(p->WriteString(c.arg(0).toString()));
}

void writeBytes(ApiCall& c)
{
    auto* p = port(c);
    if (!p) return;
    QByteArray bytes;
    for (const Variant& v : c.arg(0).toArray())
        bytes.append(char(v.toInt() & 0xFF)); // the engine does not narrow Byte: 256 goes out as 0
    c.result = Variant(p->WriteBytes(bytes));
}

void getComPorts(ApiCall& c)
{
    const Handle h = c.arg(0).toHandle();
    // Ports must resolve to a library string list; otherwise a ScriptError names the expected
    // TStrings.
    auto* list = static_cast<pascal::lib::StringList*>(HandleTable::instance().pointer(h, QStringLiteral("TStrings")));
    if (!list)
        throw pascal::ScriptError(QStringLiteral("Exception"), HandleTable::instance().lookupError(h, QStringLiteral("TStrings")));
    const QStringList names = TComPort::GetComPorts();
    // The list's previous contents are replaced, not appended to.
    list->clear();
    for (const QString& n : names)
        list->add(n);
}

void connected(ApiCall& c)
{
    if (auto* p = port(c)) c.result = Variant(p->connected());
}

} // namespace

void comPortMembers(Members& c)
{
    c.constructor("constructor Create(AOwner:TComponent)", create);
    c.method("procedure Destroy", destroy);
    c.method("procedure Free", destroy);
    c.method("function Open: Boolean", open);
    c.method("function Close: Boolean", close);
    c.method("function ReadString(var Str: string; Count: Integer): Integer", readString);
    c.method("function WriteString(const Str: string): Integer", writeString);
    c.method("function WriteBytes(arr: array of byte): Integer", writeBytes);
    c.method("procedure GetComPorts (Ports: TStrings)", getComPorts);
    c.readOnly("Connected", "Boolean", connected);
    // Declares the script event tied to the port's OnRecieveData signal.
    c.event("OnRecieveData", "TfsOnRecieveDataEvent");
}

} // namespace kestro::api
