#pragma once
// The library's ini-file objects for other layers' script members.

#include "platform/handles/HandleTable.h"

#include <QString>

namespace kestro::pascal::lib {

// A TMemIniFile over the file, read as its script constructor reads it.
Handle newMemIniFile(const QString& path);
// Writes an ini object's changes to its file (EIniFileException when it cannot).
void updateIniFile(Handle ini);

} // namespace kestro::pascal::lib
