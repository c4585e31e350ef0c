#pragma once
// Puts the CSV export and import dialogs into start-up: the three fixed
// windows, the File menu's Export data and Import data, and the Russian
// captions step of the message table. Call once before the main window is
// created.

namespace kestro {

void installCsvDialogs();

} // namespace kestro
