#pragma once
// The handlers of the internet and mail global functions.

#include "platform/core/Variant.h"

#include <QString>

namespace kestro {
class TIdHTTP;
namespace net {
struct NetError;
}
} // namespace kestro

namespace kestro::api {

// The web functions' client: the main window's IdHTTP (a client of the same
// settings when there is no main window).
TIdHTTP& webClient();
// A network failure as the script's run-time error.
[[noreturn]] void raiseNetError(const net::NetError& e);

Variant openUrl(VariantArray& a);
Variant httpGet(VariantArray& a);
Variant httpGetFile(VariantArray& a);
Variant httpPost(VariantArray& a);

Variant sendMail(VariantArray& a);
Variant ping(VariantArray& a);
Variant pingEx(VariantArray& a);
Variant getIPAddress(VariantArray& a);

} // namespace kestro::api
