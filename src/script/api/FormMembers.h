#pragma once
// The script API of forms, the generic control classes (TControl,
// TWinControl), Screen, Application and menus.

#include <QString>
#include <functional>

class QUrl;
class QWidget;

namespace kestro::api {

class Members;

void screenMembers(Members& c);
void formMembers(Members& c);
void aformMembers(Members& c);
void mainFormMembers(Members& c);
void winControlMembers(Members& c);
void controlMembers(Members& c);
void controlScrollBarMembers(Members& c);
void applicationMembers(Members& c);
void popupMenuMembers(Members& c);
void menuItemMembers(Members& c);
void nextGridEvents(Members& c);
void treeViewMembers(Members& c);

// Prepares a form for a new record and, when it is not on screen, shows it
// modally: the id a save stored, or -1; 0 for a form already on screen.
int NewRecordOnForm(QWidget* form, const QString& ParentTable, int ParentTableID);

// Opens a help file with the desktop's default program; tests replace it.
using HelpOpener = std::function<bool(const QUrl&)>;
void setHelpOpenerForTests(HelpOpener opener);

} // namespace kestro::api
