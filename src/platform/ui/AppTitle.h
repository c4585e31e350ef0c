#pragma once
// The program's name as its user knows it, not the executable's file name:
// the caption of plain messages and of boxes given none.

#include <QString>

namespace kestro {

QString applicationTitle();

} // namespace kestro
