#pragma once
// The runtime's button actions and the event relays the controls reach
// through the action sink: the click dispatch, record form filling, list
// refresh after data changes, linked combo boxes and the relays.

#include "controls/ListRefresh.h"
#include "platform/core/Variant.h"

#include <QString>

class QObject;
class QWidget;
class TAForm;
class TdbButton;
class TdbComboBox;

namespace kestro {

namespace sql {
class Connection;
}

class EventSink;

// Installs the action sink as the controls' event sink, and the report
// buttons as the main window's pieces.
void installActions();
// The sink of every wired event: asks the main window whether forms may
// act, then runs the click (ClickButton), the relay (HandleEvent) or the
// record display (ShowRecordOnForm).
EventSink& actionSink();

// What one click did: whether its action ran to the end (the common end
// followed) and the row a save inserted.
struct ClickResult {
    bool completed = false;
    int insertedId = -1;
    QString insertedTable;
};

// One click of a project button: roles, dbOnClick, the action, the common end.
ClickResult ClickButton(TdbButton* Button);
void OnButtonClick(QObject* Sender);

// Reads record `id` of the button's table into the form named by its
// dbFormName and shows that form modally; answers the form's Hint after it
// closed (the table a save on it stored), empty when nothing was shown.
QString FillForm(int id, TdbButton* Button, const QString& GeneralTable, sql::Connection* MySQLAnotherConnect = nullptr);
// After a save on a form that stays open: its buttons point at the record.
void FillForm2(int id, TAForm* Form, const QString& Table);
// The script and form road (through the action sink): record `id` of
// TableName on Form, read through MySQLAnotherConnect when given.
void ShowRecordOnForm(QWidget* Form, const QString& TableName, int id, sql::Connection* MySQLAnotherConnect = nullptr);

// A lookup combo box changed: its procedure, its dependents, its search.
void OnComboChange(QObject* Sender);
// Selects ItemID in a dependent combo box and walks up its parents.
void SetLinkedComboBoxValue(TdbComboBox* ChildComboBox, int ItemID);

// Every wired event but a button's click: Handler is the wiring table's
// handler name ("OnDefaultClick", "OnGridEditAccept", ...); var arguments
// come back changed in Args.
void HandleEvent(const char* Handler, QObject* Sender, VariantArray& Args);

// Shows a form modally and returns once it is hidden again.
void ShowModal(TAForm* form);

} // namespace kestro
