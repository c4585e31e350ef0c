#pragma once
// How a picture control draws its picture with `Proportional` set: a picture
// larger than the control is shrunk to fit, keeping its shape (with
// `Stretch` a smaller one grows to fit as well); `Center` centres it, else it
// sits at the top left.

#include <QRect>
#include <QSize>

class QLabel;

namespace kestro {

// Where a picture of `picture` size goes in `box`.
QRect proportionalRect(QSize picture, QSize box, bool stretch, bool center);

// Paints the label's pixmap so; false (nothing painted) when it shows none.
bool paintProportional(QLabel* label);

} // namespace kestro
