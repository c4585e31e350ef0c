/*
 * Turns the published host, login, time-out and TLS settings into the ServerOptions the transport
 * connects with.
 */
#include "script/api/net/ClientComponent.h"

#include "platform/net/HttpComponents.h"

namespace kestro {

net::ServerOptions ClientComponent::serverOptions() const
{
    net::ServerOptions o;
    o.host = Host;
    o.port = Port;
    o.userName = Username;
    o.password = Password;
    // Zero or negative time-outs leave the ServerOptions defaults in place.
    if (ConnectTimeout > 0) o.connectTimeoutMs = ConnectTimeout;
    if (ReadTimeout > 0) o.readTimeoutMs = ReadTimeout;
    const auto* tls = qobject_cast<TIdSSLIOHandlerSocketOpenSSL*>(ioHandler());
    // Without an OpenSSL handler as IOHandler, the options are true, the configured CA file and an
    // empty third member.
    o.tls = tls ? tls->tlsOptions() : net::TlsOptions{true, TIdSSLIOHandlerSocketOpenSSL::configuredCaFile(), {}};
    switch (UseTLS) {
    case NoTls: o.tlsMode = net::TlsUse::None; break;
    case ImplicitTls: o.tlsMode = net::TlsUse::Implicit; break;
    case RequireTls: o.tlsMode = net::TlsUse::Required; break;
    // Values outside the four known ones fall back to explicit TLS, the default.
    default: o.tlsMode = net::TlsUse::Explicit; break;
    }
    return o;
}

} // namespace kestro
