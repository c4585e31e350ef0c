#pragma once
// TStringStream: a library memory stream whose text is held in the legacy
// code page of the project (the page ANSI CSV files are read in).

#include <QByteArray>
#include <QString>

namespace kestro::api {

class Members;

// The bytes as text of that page and back. Lossless: a byte the page does
// not define is the C1 control of the same value, so every byte sequence
// survives the round trip.
QString ansiText(const QByteArray& bytes);
QByteArray ansiBytes(const QString& text);

void stringStreamMembers(Members& c);

} // namespace kestro::api
