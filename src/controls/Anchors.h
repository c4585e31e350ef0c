#pragma once
// Anchored controls keep their distances to the sides of their container
// that their Anchors name while the container changes size: a control
// anchored left and right stretches, one anchored right only moves, one
// anchored on neither side keeps its place in the middle.

class QWidget;

namespace kestro {

// Takes the place every control of the form has now as the place its
// anchors keep (after loading, and after the form moved its controls).
void takeAnchorPlaces(QWidget* form);

} // namespace kestro
