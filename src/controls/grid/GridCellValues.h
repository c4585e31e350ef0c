#pragma once
// How a stored value becomes a typed grid cell; shared by the grid's fill
// and the tree's, which show the same column kinds.

#include "platform/core/Variant.h"
#include "platform/grid/GridModel.h"

#include <QImage>
#include <QString>

#include <cstdint>

namespace kestro {

// A BOOLEAN column's check state: 1 checked, 2 unchecked, 0 neither.
int booleanCellState(const Variant& v);

// The picture of an IMAGE column: BMP, JPEG, GIF, TIFF or PNG by its first
// bytes; a null image for anything else.
QImage pictureCell(const Variant& v);

// A stored REAL or CURRENCY value: a number, or text read with the user's
// decimal separator and then with the other one.
bool readStoredReal(const Variant& v, double& out);

// A stored INTEGER value: an integer, or text that is one.
bool readStoredInteger(const Variant& v, std::int64_t& out);

// A column caption as project files write it: "\r\n" for a line break and
// ";comma" for a comma.
QString columnCaption(QString name);

// "left", "center" or "right"; false for any other word.
bool alignmentWord(const QString& word, Qt::Alignment& out);

// The stored forms "yyyy-mm-dd" and "yyyy-mm-dd hh:nn:ss[.zzz]" read
// directly (they are nearly every value a grid shows); anything else goes
// through SQLStrToDateTime.
double storedDateTime(const QString& t);
double storedDateTime(const char* utf8, qsizetype bytes);

// How a column reads the stored values of its field. Lookups find their
// item by the record id, which the grid and the tree keep differently;
// skipped columns get nothing.
enum class CellRule { Lookup, Skip, Integer, CalcInteger, Real, Date, Boolean, Image, Check, Text };

// A stored, non-empty field value into cell (c, r) by every rule but Lookup
// and Skip; a value the rule cannot read leaves the cell empty.
void storeFieldCell(grid::GridModel& m, int c, int r, CellRule rule, const Variant& v);

} // namespace kestro
