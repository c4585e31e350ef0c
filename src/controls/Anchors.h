#pragma once
// Anchored controls keep their distances to the sides of their container
// that their Anchors name while the container changes size: a control
// anchored left and right stretches, one anchored right only moves, one
// anchored on neither side keeps its place in the middle.

#include <QSize>

class QWidget;

namespace kestro {

// Takes the place every control of the form has now as the place its
// anchors keep (after loading, and after the form moved its controls).
void takeAnchorPlaces(QWidget* form);

// The smallest size of the container, from its controls' places now, at
// which its anchored controls neither leave it nor slide over a control
// beside them, and stretched controls keep a usable size; the container's
// own size where it cannot shrink at all.
QSize fittingMinimumSize(QWidget* container);
// A form without MinWidth or MinHeight of its own keeps that smallest size
// of its client area (plus its menu bar); called with the places as loaded.
void keepControlsFitting(QWidget* form);

} // namespace kestro
