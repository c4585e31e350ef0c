// The SMS gateway clients' script members, each with the code that serves it.

#include "platform/handles/HandleTable.h"
#include "script/api/Members.h"
#include "script/api/net/SmsGateways.h"

namespace kestro::api {

namespace {

// Argument i as a string. When the script passed fewer than i+1 arguments it is an empty QString,
// so an omitted trailing parameter arrives as empty text: with five arguments, text(c, 5) is
// empty.
QString text(ApiCall& c, int i) { return i < c.params.size() ? c.arg(i).toString() : QString(); }

// qobject_cast gives null when c.object is null or is not a T, so every caller below checks the
// pointer.
template <class T> T* gateway(ApiCall& c) { return qobject_cast<T*>(c.object); }

// The new instance is registered in HandleTable, and the handle number that add returns, as an
// int, becomes the script's new object.
template <class T> void create(ApiCall& c) { c.result = Variant(int(HandleTable::instance().add(new T))); }

template <class T> void destroy(ApiCall& c)
{
    // Deleting a null pointer does nothing, so Destroy or Free on an object of another type has no
    // effect. c.object is cleared so nothing later in this call sees the deleted pointer.
    delete gateway<T>(c);
    c.object = nullptr;
}

// Runs `f` on the instance and answers its text.
template <class T, class F> void answer(ApiCall& c, F&& f)
{
    // When the object is not a T, c.result is left untouched and no error is raised.
    if (T* g = gateway<T>(c)) c.result = Variant(f(*g));
}

// The first two arguments are passed as login and password, in the order of the declared Auth
// signature.
void soapAuth(ApiCall& c) { answer<TSoapSmsGateway>(c, [&](TSoapSmsGateway& g) { return g.Auth(text(c, 0), text(c, 1)); }); }
void soapSend(ApiCall& c)
{
    // The arguments go in the declared order: Sender, PhoneNumber, TextMessage.
    answer<TSoapSmsGateway>(c, [&](TSoapSmsGateway& g) { return g.SendSMS(text(c, 0), text(c, 1), text(c, 2)); });
}
void soapBalance(ApiCall& c) { answer<TSoapSmsGateway>(c, [&](TSoapSmsGateway& g) { return g.GetBalance(); }); }
void soapStatus(ApiCall& c) { answer<TSoapSmsGateway>(c, [&](TSoapSmsGateway& g) { return g.GetMessageStatus(text(c, 0)); }); }
void soapConnected(ApiCall& c)
{
    // Answers the gateway's connected flag as a boolean. For an object of another type the result
    // stays unset.
    if (auto* g = gateway<TSoapSmsGateway>(c)) c.result = Variant(g->connected());
}

void httpSend(ApiCall& c)
{
    answer<THttpSmsGateway>(c, [&](THttpSmsGateway& g) {
        // There are six arguments: Login, Password, Api_ID, PhoneNumber, TextMessage and Sender.
        // Sender is declared with default '', and text() yields empty text if the script leaves it
        // out.
        return g.SendSMS(text(c, 0), text(c, 1), text(c, 2), text(c, 3), text(c, 4), text(c, 5));
    });
}
void httpBalance(ApiCall& c)
{
    // This gateway has no Auth member, so Login, Password and Api_ID travel with every call.
    answer<THttpSmsGateway>(c, [&](THttpSmsGateway& g) { return g.GetBalance(text(c, 0), text(c, 1), text(c, 2)); });
}
void httpStatus(ApiCall& c)
{
    answer<THttpSmsGateway>(c, [&](THttpSmsGateway& g) { return g.GetMessageStatus(text(c, 0), text(c, 1), text(c, 2), text(c, 3)); });
}

} // namespace

// Destroy and Free share one handler. Connected is registered read-only.
void soapSmsGatewayMembers(Members& c)
{
    c.constructor("constructor Create", create<TSoapSmsGateway>);
    c.method("procedure Destroy", destroy<TSoapSmsGateway>);
    c.method("procedure Free", destroy<TSoapSmsGateway>);
    c.method("function Auth(Login, Password: string): string", soapAuth);
    c.method("function SendSMS (Sender, PhoneNumber, TextMessage: string): string", soapSend);
    c.method("function GetBalance: string", soapBalance);
    c.method("function GetMessageStatus (MessageId: string): string", soapStatus);
    c.readOnly("Connected", "boolean", soapConnected);
}

// Unlike the SOAP gateway, no Auth or Connected is registered, and every method takes its
// credentials as arguments.
void httpSmsGatewayMembers(Members& c)
{
    c.constructor("constructor Create", create<THttpSmsGateway>);
    c.method("procedure Destroy", destroy<THttpSmsGateway>);
    c.method("procedure Free", destroy<THttpSmsGateway>);
    c.method("function SendSMS (Login, Password, Api_ID, PhoneNumber, TextMessage: string; Sender: string = ''): string", httpSend);
    c.method("function GetBalance (Login, Password, Api_ID: string): string", httpBalance);
    c.method("function GetMessageStatus (Login, Password, Api_ID, MessageId: string): string", httpStatus);
}

} // namespace kestro::api
