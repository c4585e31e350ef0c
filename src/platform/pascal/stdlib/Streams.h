#pragma once
// The library's streams as other layers reach them: a memory stream made
// under a script class name, and the bytes of any stream handle read and
// written at its position. Handles that are no stream raise a script error.

#include "platform/handles/HandleTable.h"

#include <QByteArray>
#include <QString>

namespace kestro::pascal::lib {

// A new memory stream holding `data`, position 0, known to scripts as
// `className` (a class that descends from TMemoryStream).
Handle newMemoryStream(const QString& className, const QByteArray& data = {});
// Up to `count` bytes from the position on (all of them when negative);
// the position moves past them.
QByteArray readStream(Handle stream, qint64 count = -1);
// Writes at the position, growing a memory stream; the position moves past them.
void writeStream(Handle stream, const QByteArray& bytes);
qint64 streamPosition(Handle stream);
// Clamped to the stream's size.
void setStreamPosition(Handle stream, qint64 position);
qint64 streamSize(Handle stream);

} // namespace kestro::pascal::lib
