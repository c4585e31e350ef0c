#pragma once
// What the shell adds to every project form (TAForm): the record helpers,
// the focus step, the notification-area icon with minimising to it, and
// the end of file dropping at shutdown.

#include "controls/FormComponents.h"

#include <QList>
#include <QString>
#include <QStringList>

class QIcon;
class QObject;
class QWidget;
class TAForm;

namespace kestro {

// True when every listed control (all of the form's controls when `controls`
// is empty; names compared ignoring case) that is bound to a NOT NULL field
// has a value. The first failure shows its hint or box and answers false.
bool CheckNotNull(TAForm* form, const QStringList& controls);

// Moves the focus to the next tab stop after the form's active control.
void SetFocusNextControl(QWidget* form);
// Gives the focus to the form's first control in tab order that can take it.
void FocusFirstControl(QWidget* form);

// Resets the form's data controls for a new record and points its save
// buttons at the parent record.
void NewRecordPrepare(TAForm* form, const QString& parentTable, int parentTableId);

// The form's notification-area icon: 1 adds, 2 removes, 3 modifies; other
// values do nothing. The tip is the caption cut to 127 characters.
void IconTray(TAForm* form, int n, const QIcon& icon);
QString trayTip(const QString& caption);

// Minimising a form with MinimizeToTray hides every project form behind
// the icon; a left click on it restores each form's own visibility.
// Escape clicks the form's Cancel button and Enter its Default button (or
// the focused button) when the focused control leaves the key alone.
// The window's own close (its title bar's, Alt+F4, Escape on a Cancel
// button that closes the form) with unsaved edits asks first whether to
// save them; a close the program or a script asks for closes as asked.
void installFormBehaviour(TAForm* form);

// Unsaved edits: the values the form's save buttons would write differ from
// those taken when the form showed its record, was refilled while shown or
// was last saved. Taken only while the form is shown.
void RememberRecordState(TAForm* form);
bool HasUnsavedEdits(TAForm* form);

// Shutdown: no form or control takes dropped files any more.
void stopAcceptingDroppedFiles();

} // namespace kestro
