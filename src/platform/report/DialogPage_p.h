#pragma once

namespace kestro::report {

struct Node;

// Shows a report dialog page as a modal window, its controls where the file
// puts them; the values entered go back into the controls' attributes.
// False when cancelled.
bool showDialogPage(Node& page);

} // namespace kestro::report
