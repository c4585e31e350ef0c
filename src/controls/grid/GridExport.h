#pragma once
// The grid's spreadsheet file: the visible columns in column order, an
// optional header row of captions (grey), numbers as numbers with the
// column's format, every other value as a string cell, thin borders.

#include <QString>

class TdbStringGridEx;

namespace kestro {

// Writes the visible columns of the grid to fileName; false when the file
// could not be written, with the reason in `why` when there is one to say.
bool WriteGridXlsx(const TdbStringGridEx& grid, const QString& fileName, bool headerRow, QString* why = nullptr);

} // namespace kestro
