#pragma once
// Accessibility that costs nothing until a screen reader is there. The widget
// library asks for an object's accessible interface at every text, check or
// cursor change, reader or not, and builds one for each widget it is asked
// about: thousands while a start-up fills its forms. While no reader is
// active a widget gets a stand-in that answers as no interface; when one
// becomes active the stand-ins are dropped, so the reader is given the real
// interfaces from its first question on.

namespace kestro {

// Once, after the application object is made.
void installIdleAccessibility();

} // namespace kestro
