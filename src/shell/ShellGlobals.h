#pragma once
// Process-wide values of the shell, beside those the layers below share
// (database/Globals.h). They live until exit.

#include <QString>

class TfrmMainKestro;

namespace kestro {

// The runtime opened the database itself and it answered; set only during
// start-up.
inline bool DatabaseReady = false;

// A test run started by the builder: "/debug" as the first argument after
// "--project DIR" was taken out, in exact case.
inline bool DebugRun = false;

// The row a save button inserted last.
inline int LastInsertId = -1;
inline QString LastInsertTable;

} // namespace kestro

// The one main window; null before it is created and after it is destroyed.
inline TfrmMainKestro* frmMainKestro = nullptr;
