#pragma once
// The screen's form list: what scripts reach as Screen.Forms and what the
// host registers as script objects.

#include <QList>

class QWidget;

namespace kestro {

// The open forms in the order they were made: the main window, its fixed
// windows, the project forms; then any other window, by name. Popups and
// tool tips are no forms.
QList<QWidget*> screenForms();

} // namespace kestro
