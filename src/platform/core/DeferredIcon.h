#pragma once
// An icon whose picture is made when it is first drawn or measured: windows
// built at start-up hold many icons and show few of them at once.

#include <QIcon>
#include <QPixmap>

#include <functional>

namespace kestro {

// Behaves as QIcon(make()) once made; `make` runs at most once for the icon
// and all its copies.
QIcon deferredIcon(std::function<QPixmap()> make);

} // namespace kestro
