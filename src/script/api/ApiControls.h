#pragma once
// The script API of the data-aware controls (buttons, edits, memo, pickers,
// lookup combo, images, panels, pages) and the help members of Application:
// their registered members and their branches in the dispatchers.

#include <QString>
#include <functional>

class QUrl;

namespace kestro::pascal {
class BoundClass;
}

namespace kestro {

struct ApiCall;

namespace api {

void dbButtonMembers(pascal::BoundClass& c);
void dbEditMembers(pascal::BoundClass& c);
void dbEditCountMembers(pascal::BoundClass& c);
void dbMemoMembers(pascal::BoundClass& c);
void dbCheckBoxMembers(pascal::BoundClass& c);
void dbDateTimePickerMembers(pascal::BoundClass& c);
void dbMonthCalendarMembers(pascal::BoundClass& c);
void dbComboBoxMembers(pascal::BoundClass& c);
void dbImageMembers(pascal::BoundClass& c);
void dbImageDataBaseMembers(pascal::BoundClass& c);
void dbFileToDatabaseMembers(pascal::BoundClass& c);
void dbLabelMembers(pascal::BoundClass& c);
void dbPanelMembers(pascal::BoundClass& c);
void dbGroupBoxMembers(pascal::BoundClass& c);
void dbPageControlMembers(pascal::BoundClass& c);
void dbTabSheetMembers(pascal::BoundClass& c);

// CallMethod
void dbButtonCall(ApiCall& c);
void dbEditCall(ApiCall& c);
void dbEditCountCall(ApiCall& c);
void dbMemoCall(ApiCall& c);
void focusOnlyCall(ApiCall& c);   // check box, panel, page control, tab sheet
void dbDateTimePickerCall(ApiCall& c);
void dbMonthCalendarCall(ApiCall& c);
void dbComboBoxCall(ApiCall& c);
void dbFileToDatabaseCall(ApiCall& c);
void dbImageCall(ApiCall& c);
void dbImageDataBaseCall(ApiCall& c);
void dbGroupBoxCall(ApiCall& c);
void applicationHelpCall(ApiCall& c);   // the form wave's Application members, then help

// GetProp
void applicationUserGet(ApiCall& c);  // the form wave's Application reads, then User
void dbEditGet(ApiCall& c);
void dbEditCountGet(ApiCall& c);
void dbComboBoxGet(ApiCall& c);
void dbMemoGet(ApiCall& c);
void dbPanelGet(ApiCall& c);
void dbPageControlGet(ApiCall& c);

// SetProp
void dbEditSet(ApiCall& c);
void dbEditCountSet(ApiCall& c);
void dbComboBoxSet(ApiCall& c);
void dbMemoSet(ApiCall& c);
void dbPageControlSet(ApiCall& c);

// Opens a help file with the desktop's default program; tests replace it.
using HelpOpener = std::function<bool(const QUrl&)>;
void setHelpOpenerForTests(HelpOpener opener);

} // namespace api
} // namespace kestro
