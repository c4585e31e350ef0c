#pragma once
// The handlers of the internet, mail and security global functions.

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

Variant strToMD5(VariantArray& a);
Variant strToSHA1(VariantArray& a);
Variant strToBase64(VariantArray& a);
Variant base64ToStr(VariantArray& a);
Variant httpEncode(VariantArray& a);
Variant encodeString(VariantArray& a);
Variant decodeString(VariantArray& a);

Variant sendMail(VariantArray& a);
Variant ping(VariantArray& a);
Variant pingEx(VariantArray& a);
Variant getIPAddress(VariantArray& a);

// Text in the [Options] AnsiCodePage code page and back.
QByteArray toAnsi(const QString& text);
QString fromAnsi(const QByteArray& bytes);

} // namespace kestro::api
