#pragma once
// A short message pointing at a control (a missing or wrong value) or shown
// at a screen point.

#include <QString>

class QWidget;

namespace kestro {

// Shows `msg` in the shell's balloon hint (a tooltip before the shell
// exists) for hideAfter milliseconds: at the screen point
// (x, y) for no control or a window; otherwise pointing at the control (or
// at (x, y) when given), after switching a tab page to it and focusing it.
void ShowHint(QWidget* ctrl, const QString& msg, int x = -1, int y = -1, int hideAfter = 2000);

} // namespace kestro
