// The HTTP client classes' script members, each with the code that serves
// it: the client, its request with custom headers and authentication, and
// the TLS handler a script makes for a client.

#include "script/api/net/NetClients.h"

#include "database/Settings.h"
#include "platform/net/FormEncoding.h"
#include "platform/net/HttpComponents.h"
#include "platform/net/NetError.h"
#include "platform/pascal/stdlib/LibraryUtil.h"
#include "platform/pascal/stdlib/StringList.h"
#include "script/api/Members.h"
#include "script/api/net/ComponentMembers.h"
#include "script/api/net/NetFunctions.h"

namespace kestro::api {

namespace {

using namespace component;

using pascal::lib::StringList;

// The handle the script passes as TStrings resolves to the library's StringList.
pascal::lib::StringList* headerList(Handle h) { return pascal::lib::object<StringList>(h, QStringLiteral("TStrings")); }

void addValue(ApiCall& c)
{
    // Adds one header line: AddValue('Accept', 'text/plain') appends "Accept: text/plain".
    headerList(c.instance)->add(text(c, 0) + QStringLiteral(": ") + text(c, 1));
}

void getAuthentication(ApiCall& c)
{
    // The request's own authentication object is registered in the handle table on each read.
    c.result = Variant::object(HandleTable::instance().add(self<TIdHTTPRequest>(c)->authentication()));
}

void setAuthentication(ApiCall& c)
{
    const Handle h = c.arg(0).toHandle();
    // A nil handle is accepted and passes a null authentication to the request.
    auto* a = qobject_cast<TIdAuthentication*>(HandleTable::instance().object(h, QStringLiteral("TIdAuthentication")));
    // A handle that is set but names another class is a script error.
    if (h && !a) throw pascal::ScriptError(QStringLiteral("Exception"), HandleTable::instance().lookupError(h, QStringLiteral("TIdAuthentication")));
    self<TIdHTTPRequest>(c)->setAuthentication(a);
}

void post(ApiCall& c)
{
    TIdHTTP* http = self<TIdHTTP>(c);
    // The ASource lines are form-encoded as the request body.
    const QStringList lines = headerList(c.arg(1).toHandle())->lines;
    // The request's ContentType is used when set; otherwise the body is sent as url-encoded form
    // data.
    const QByteArray type = http->request()->ContentType.isEmpty() ? QByteArray("application/x-www-form-urlencoded")
                                                                   : http->request()->ContentType.toUtf8();
    try {
        const net::HttpResponse r = http->post(text(c, 0), net::encodeFormLines(lines), type);
        // The reply body is decoded with its content type, and the ANSI code page is passed as
        // well.
        c.result = Variant(net::decodeBody(r.body, r.contentType(), AnsiCodePage()));
    } catch (const net::NetError& e) {
        raiseNetError(e);
    }
}

} // namespace

void headerListMembers(Members& c) { c.method("procedure AddValue(const AName, AValue: string)", addValue); }

void authenticationMembers(Members& c)
{
    c.property("Username", "String", getText<TIdAuthentication, &TIdAuthentication::Username>,
               setText<TIdAuthentication, &TIdAuthentication::Username>);
    c.property("Password", "String", getText<TIdAuthentication, &TIdAuthentication::Password>,
               setText<TIdAuthentication, &TIdAuthentication::Password>);
}

// Only the Authentication property is published on the request headers.
void requestHeaderInfoMembers(Members& c) { c.property("Authentication", "TIdAuthentication", getAuthentication, setAuthentication); }

void httpRequestMembers(Members& c)
{
    c.property("URL", "String", getText<TIdHTTPRequest, &TIdHTTPRequest::URL>, setText<TIdHTTPRequest, &TIdHTTPRequest::URL>);
    c.property("METHOD", "String", getText<TIdHTTPRequest, &TIdHTTPRequest::Method>, setText<TIdHTTPRequest, &TIdHTTPRequest::Method>);
}

void httpMembers(Members& c)
{
    c.constructor("constructor Create(AOwner:TComponent)", create<TIdHTTP>);
    c.method("procedure Free", freeObject);
    c.method("function Post(AURL: string; ASource: TStrings): String", post);
    c.property("ConnectTimeout", "integer", getInt<TIdHTTP, &TIdHTTP::ConnectTimeout>, setInt<TIdHTTP, &TIdHTTP::ConnectTimeout>);
    c.property("ReadTimeout", "integer", getInt<TIdHTTP, &TIdHTTP::ReadTimeout>, setInt<TIdHTTP, &TIdHTTP::ReadTimeout>);
}

// The SSL handler publishes only Create and Free; a client reads its TLS options when it builds
// its ServerOptions.
void sslHandlerMembers(Members& c)
{
    c.constructor("constructor Create(AOwner:TComponent)", create<TIdSSLIOHandlerSocketOpenSSL>);
    c.method("procedure Free", freeObject);
}

} // namespace kestro::api
