// The parents the network client classes are registered under: unknown to
// the rest of the library, and a member lookup stops at an unknown name.

#include "script/api/net/NetClients.h"

#include "platform/pascal/Engine.h"
#include "platform/pascal/stdlib/Library.h"
#include "platform/pascal/stdlib/LibraryUtil.h"

namespace kestro::api {

namespace {

// A parent comes before its children.
const char* const kParents[][2] = {
    {"TIdBaseComponent", "TComponent"},
    {"TIdComponent", "TIdBaseComponent"},
    {"TIdCustomHTTP", "TIdComponent"},
    {"TIdUDPClient", "TIdComponent"},
    {"TIdMessageClient", "TIdComponent"},
    {"TIdSMTPBase", "TIdMessageClient"},
    {"TIdExplicitTLSClient", "TIdComponent"},
    {"TIdSSLIOHandlerSocketBase", "TIdComponent"},
    {"TIdEntityHeaderInfo", "TPersistent"},
    {"TIdMessagePart", "TCollectionItem"},
};

void registerNetClients(pascal::Engine& e)
{
    for (const auto& [name, parent] : kParents) pascal::lib::addClass(e, QString::fromLatin1(name), QString::fromLatin1(parent));
}

} // namespace

void installNetClientModule()
{
    static const bool once = [] {
        pascal::addLibraryModule(QStringLiteral("net clients"), registerNetClients);
        return true;
    }();
    Q_UNUSED(once);
}

} // namespace kestro::api
