#pragma once
// Pieces of the system global functions that tests check apart from a
// running script.

#include <QString>

namespace kestro::api {

// A volume serial as the script sees it: the first 8 hex digits of a file
// system UUID ("ABCD-1234", "1b4e28ba-2fa1-…") as an unsigned decimal;
// empty when the text holds fewer.
QString volumeSerialFromUuid(const QString& uuid);

// The serial of the file system holding "/", found among the links of
// `byUuidDir` (the udev folder by default); empty when it has none.
QString rootVolumeSerial(const QString& byUuidDir = QStringLiteral("/dev/disk/by-uuid"));

// The machine name scripts see for a host name: its first label in upper
// case, at most 15 characters.
QString computerNameFrom(const QString& hostName);

} // namespace kestro::api
