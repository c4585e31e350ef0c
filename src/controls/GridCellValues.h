#pragma once
// How a stored value becomes a typed grid cell; shared by the grid's fill
// and the tree's, which show the same column kinds.

#include "platform/core/Variant.h"

#include <QImage>

namespace kestro {

// A BOOLEAN column's check state: 1 checked, 2 unchecked, 0 neither.
int booleanCellState(const Variant& v);

// The picture of an IMAGE column: BMP, JPEG, GIF, TIFF or PNG by its first
// bytes; a null image for anything else.
QImage pictureCell(const Variant& v);

} // namespace kestro
