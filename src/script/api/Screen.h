#pragma once
// The screen's form list: what scripts reach as Screen.Forms and what the
// host registers as script objects.

#include <QList>

class QWidget;

namespace kestro {

// The open forms: the main window first, then the project forms in the
// order they were made, then the other windows (the fixed dialogs). Popups
// and tool tips are no forms.
QList<QWidget*> screenForms();

} // namespace kestro
