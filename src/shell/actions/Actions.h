#pragma once
// The runtime's button actions and the handlers the main window reaches
// through its shell pieces: the click dispatch, record form filling, list
// refresh after data changes, linked combo boxes and the event relays.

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

// Points the main window's pieces (button clicks, relays, list refresh,
// record display) at the functions below.
void installActions();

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
// The script and form path: a temporary button owned by the main window.
void ShowRecordOnForm(QWidget* Form, const QString& TableName, int id, sql::Connection* MySQLAnotherConnect = nullptr);

// A lookup combo box changed: its procedure, its dependents, its search.
void OnComboChange(QObject* Sender);
// Selects ItemID in a dependent combo box and walks up its parents.
void SetLinkedComboBoxValue(TdbComboBox* ChildComboBox, int ItemID);

// Every other wired event: Handler is the main window's handler name.
void HandleEvent(const char* Handler, QObject* Sender, VariantArray& Args);
// The grid reloaded its rows / the map added a marker.
void DoOnMapAfterAddMarker(QObject* Sender, int IdMarker);

// Shows a form modally and returns once it is hidden again.
void ShowModal(TAForm* form);

} // namespace kestro
