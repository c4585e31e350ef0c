/*
 * Builds SNMPv1 requests through net-snmp entry points looked up on first use, and turns replies
 * into SnmpMessage values. snmpQuery checks the host, opens a single-session handle, fills a PDU
 * with addVariable, then either sends a trap and waits or waits for a synchronous response and
 * reads its variables back with valueText. Pdu and Session close their handles on every exit, so a
 * throw while parsing an OID or a value frees what was made.
 */
#include "platform/net/SnmpClient.h"

#include "platform/lazy/LazyLibrary.h"
#include "platform/net/NetError.h"

#include <QThread>

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <cstdlib>
#include <vector>

namespace kestro::net {

namespace {

struct Snmp {
    decltype(&netsnmp_ds_set_boolean) setBoolean = nullptr;
    decltype(&snmp_sess_init) sessInit = nullptr;
    decltype(&snmp_sess_open) sessOpen = nullptr;
    decltype(&snmp_sess_close) sessClose = nullptr;
    decltype(&snmp_sess_send) sessSend = nullptr;
    decltype(&snmp_sess_synch_response) synchResponse = nullptr;
    decltype(&snmp_sess_error) sessError = nullptr;
    decltype(&snmp_pdu_create) pduCreate = nullptr;
    decltype(&snmp_add_null_var) addNullVar = nullptr;
    decltype(&snmp_pdu_add_variable) addVariable = nullptr;
    decltype(&snmp_free_pdu) freePdu = nullptr;
};

// The function table and the library are statics built on the first call; load is asked on every
// call, and a failure throws NetError.
const Snmp& snmp()
{
    static Snmp api;
    static LazyLibrary library("netsnmp", KESTRO_SNMP_SONAME,
                               {LazyLibrary::symbol("netsnmp_ds_set_boolean", api.setBoolean),
                                LazyLibrary::symbol("snmp_sess_init", api.sessInit),
                                LazyLibrary::symbol("snmp_sess_open", api.sessOpen),
                                LazyLibrary::symbol("snmp_sess_close", api.sessClose),
                                LazyLibrary::symbol("snmp_sess_send", api.sessSend),
                                LazyLibrary::symbol("snmp_sess_synch_response", api.synchResponse),
                                LazyLibrary::symbol("snmp_sess_error", api.sessError),
                                LazyLibrary::symbol("snmp_pdu_create", api.pduCreate),
                                LazyLibrary::symbol("snmp_add_null_var", api.addNullVar),
                                LazyLibrary::symbol("snmp_pdu_add_variable", api.addVariable),
                                LazyLibrary::symbol("snmp_free_pdu", api.freePdu)});
    if (!library.load()) throw NetError{library.errorText()};
    // As a local static reached only after a successful load, these settings are applied once,
    // before any caller uses the table.
    static const bool quiet = [] {
        // no configuration read, nothing written
        api.setBoolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_READ_CONFIGS, 1);
        api.setBoolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_LOAD, 1);
        api.setBoolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DISABLE_PERSISTENT_SAVE, 1);
        return true;
    }();
    Q_UNUSED(quiet);
    return api;
}

// ".1.3.6.1" gives {1, 3, 6, 1}; anything normalOid rejects, or more components than MAX_OID_LEN,
// is a NetError.
std::vector<oid> parseOid(const QString& text)
{
    const QString normal = normalOid(text);
    if (normal.isEmpty()) throw NetError{QStringLiteral("Invalid OID \"%1\"").arg(text)};
    std::vector<oid> out;
    for (const QString& part : normal.split(u'.')) out.push_back(oid(part.toULong()));
    if (out.size() > MAX_OID_LEN) throw NetError{QStringLiteral("Invalid OID \"%1\"").arg(text)};
    return out;
}

QString oidText(const oid* name, size_t length)
{
    QStringList parts;
    for (size_t i = 0; i < length; ++i) parts << QString::number(name[i]);
    return parts.join(u'.');
}

// A PDU freed unless handed on.
struct Pdu {
    netsnmp_pdu* p = nullptr;
    ~Pdu()
    {
        if (p) snmp().freePdu(p);
    }
};

void addVariable(netsnmp_pdu* pdu, const SnmpVariable& v, bool withValue)
{
    const Snmp& s = snmp();
    const std::vector<oid> name = parseOid(v.oid);
    // Get requests carry names only, so each variable becomes a null one whatever its value; a
    // NULL-typed variable does the same in a set or trap.
    if (!withValue || v.type == ASN_NULL) {
        s.addNullVar(pdu, name.data(), name.size());
        return;
    }
    bool ok = true;
    const auto bad = [&] { throw NetError{QStringLiteral("The value \"%1\" does not fit type %2").arg(v.value).arg(v.type)}; };
    switch (v.type) {
    case ASN_INTEGER: {
        const long n = v.value.trimmed().toLong(&ok);
        if (!ok) bad();
        s.addVariable(pdu, name.data(), name.size(), ASN_INTEGER, &n, sizeof n);
        return;
    }
    case ASN_COUNTER: case ASN_GAUGE: case ASN_TIMETICKS: {
        const unsigned long n = v.value.trimmed().toULong(&ok);
        // These types hold 32 bits: "4294967296" is refused even where unsigned long is wider.
        if (!ok || n > 0xFFFFFFFFul) bad();
        s.addVariable(pdu, name.data(), name.size(), u_char(v.type), &n, sizeof n);
        return;
    }
    case ASN_IPADDRESS: {
        const QStringList parts = v.value.trimmed().split(u'.');
        unsigned char bytes[4];
        if (parts.size() != 4) bad();
        for (int i = 0; i < 4; ++i) {
            const uint b = parts[i].toUInt(&ok);
            if (!ok || b > 255) bad();
            bytes[i] = uchar(b);
        }
        s.addVariable(pdu, name.data(), name.size(), ASN_IPADDRESS, bytes, 4);
        return;
    }
    case ASN_OBJECT_ID: {
        const std::vector<oid> value = parseOid(v.value);
        s.addVariable(pdu, name.data(), name.size(), ASN_OBJECT_ID, value.data(), value.size() * sizeof(oid));
        return;
    }
    case ASN_OCTET_STR: {
        const QByteArray bytes = v.value.toUtf8();
        s.addVariable(pdu, name.data(), name.size(), ASN_OCTET_STR, bytes.constData(), size_t(bytes.size()));
        return;
    }
    // A thrown error leaves the PDU partly filled; the caller's Pdu frees it.
    default: throw NetError{QStringLiteral("Unknown value type %1").arg(v.type)};
    }
}

QString valueText(const netsnmp_variable_list* v)
{
    switch (v->type) {
    case ASN_INTEGER: return QString::number(*v->val.integer);
    // The value sits in a long; only its low 32 bits are shown, read as unsigned.
    case ASN_COUNTER: case ASN_GAUGE: case ASN_TIMETICKS: return QString::number(quint32(*v->val.integer));
    case ASN_IPADDRESS:
        return v->val_len == 4 ? QStringLiteral("%1.%2.%3.%4").arg(v->val.string[0]).arg(v->val.string[1]).arg(v->val.string[2]).arg(v->val.string[3])
                               : QString();
    case ASN_OBJECT_ID: return oidText(v->val.objid, v->val_len / sizeof(oid));
    case ASN_OCTET_STR: {
        const QByteArray bytes(reinterpret_cast<const char*>(v->val.string), qsizetype(v->val_len));
        const QString text = QString::fromUtf8(bytes);
        // Bytes that are not valid UTF-8 are read as Latin-1, which maps every byte to one
        // character.
        return text.contains(QChar::ReplacementCharacter) ? QString::fromLatin1(bytes) : text;
    }
    // High and low 32-bit halves are joined: high 1 and low 2 give 4294967298.
    case ASN_COUNTER64: return QString::number((quint64(v->val.counter64->high) << 32) | v->val.counter64->low);
    default: return {}; // null, no such object, end of view
    }
}

// The session, closed in every case.
struct Session {
    void* p = nullptr;
    ~Session()
    {
        if (p) snmp().sessClose(p);
    }
};

// The library allocates the text, which is freed here with free; a null text gives a plain "SNMP
// error".
QString sessionError(void* session)
{
    int clib = 0, code = 0;
    char* text = nullptr;
    snmp().sessError(session, &clib, &code, &text);
    const QString out = text ? QString::fromLocal8Bit(text) : QStringLiteral("SNMP error");
    std::free(text);
    return out;
}

} // namespace

QString normalOid(const QString& text)
{
    QString t = text.trimmed();
    // Only one leading dot is dropped; "..1" keeps an empty first part and is refused.
    if (t.startsWith(u'.')) t.remove(0, 1);
    if (t.isEmpty()) return {};
    for (const QString& part : t.split(u'.')) {
        bool ok = false;
        part.toULong(&ok);
        // An empty part, as in "1..3" or after a trailing dot, fails the conversion; signs are
        // refused separately.
        if (!ok || part.startsWith(u'+') || part.startsWith(u'-')) return {};
    }
    return t;
}

bool snmpQuery(const SnmpMessage& query, SnmpMessage& reply, int timeoutMs)
{
    const Snmp& s = snmp();
    const QString host = query.host.trimmed();
    if (host.isEmpty()) throw NetError{QStringLiteral("No host given")};
    // A host holding a space or a comma is refused before it goes into the peer string.
    for (QChar ch : host)
        if (ch.isSpace() || ch == u',') throw NetError{QStringLiteral("Invalid host \"%1\"").arg(host)};
    // IPv6 literals are bracketed so their colons are not read as the port: "fe80::1" on port 161
    // gives "udp:[fe80::1]:161".
    const QByteArray peer = "udp:" + (host.contains(u':') ? '[' + host.toUtf8() + ']' : host.toUtf8()) + ':' + QByteArray::number(query.port);
    QByteArray community = query.community.toUtf8();

    netsnmp_session settings;
    s.sessInit(&settings);
    settings.version = SNMP_VERSION_1;
    // The settings point into peer and community; both are declared before session, so they
    // outlive it and its close.
    settings.peername = const_cast<char*>(peer.constData());
    settings.community = reinterpret_cast<u_char*>(community.data());
    settings.community_len = size_t(community.size());
    // The library counts microseconds; a timeout of 0 or less becomes 1 ms, and retries 0 means a
    // single attempt.
    settings.timeout = long(timeoutMs > 0 ? timeoutMs : 1) * 1000;
    settings.retries = 0;
    Session session{s.sessOpen(&settings)};
    if (!session.p) throw NetError{QStringLiteral("Cannot open an SNMP session to %1").arg(host)};

    Pdu pdu{s.pduCreate(query.pduType)};
    if (!pdu.p) throw NetError{QStringLiteral("Out of memory")};
    const bool withValues = query.pduType == SNMP_MSG_SET || query.pduType == SNMP_MSG_TRAP;
    for (const SnmpVariable& v : query.variables) addVariable(pdu.p, v, withValues);

    // reply is reset and given the target before any send, so a false return still names the host,
    // port and community.
    reply = SnmpMessage{};
    reply.host = query.host;
    reply.port = query.port;
    reply.community = query.community;
    if (query.pduType == SNMP_MSG_TRAP) {
        // nothing answers a trap: sent, then the usual wait
        if (!s.sessSend(session.p, pdu.p)) throw NetError{sessionError(session.p)};
        pdu.p = nullptr; // the library frees a sent PDU
        // The wait uses timeoutMs as given, and none at all when it is negative.
        QThread::msleep(ulong(qMax(timeoutMs, 0)));
        return false;
    }
    netsnmp_pdu* response = nullptr;
    const int status = s.synchResponse(session.p, pdu.p, &response);
    pdu.p = nullptr; // freed by the call
    Pdu answer{response};
    // A timeout returns false with reply holding only the target; answer still frees any response.
    if (status == STAT_TIMEOUT) return false;
    if (status != STAT_SUCCESS || !response) throw NetError{sessionError(session.p)};
    reply.pduType = response->command;
    reply.errorStatus = int(response->errstat);
    reply.errorIndex = int(response->errindex);
    for (const netsnmp_variable_list* v = response->variables; v; v = v->next_variable)
        reply.variables << SnmpVariable{oidText(v->name, v->name_length), valueText(v), v->type};
    return true;
}

} // namespace kestro::net
