#pragma once
// The handlers of the digest and encoding global functions.

#include "platform/core/Variant.h"

#include <QByteArray>
#include <QString>

namespace kestro::api {

Variant strToMD5(VariantArray& a);
Variant strToSHA1(VariantArray& a);
Variant strToBase64(VariantArray& a);
Variant base64ToStr(VariantArray& a);
Variant httpEncode(VariantArray& a);
Variant encodeString(VariantArray& a);
Variant decodeString(VariantArray& a);

// Text in the [Options] AnsiCodePage code page and back.
QByteArray toAnsi(const QString& text);
QString fromAnsi(const QByteArray& bytes);

} // namespace kestro::api
