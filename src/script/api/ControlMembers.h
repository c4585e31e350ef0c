#pragma once
// The script API of the data-aware controls: buttons, edits, memo, pickers,
// lookup combo, pictures, file field, panels and pages.

namespace kestro::api {

class Members;

void dbButtonMembers(Members& c);
void dbEditMembers(Members& c);
void dbEditCountMembers(Members& c);
void dbMemoMembers(Members& c);
void dbCheckBoxMembers(Members& c);
void dbDateTimePickerMembers(Members& c);
void dbMonthCalendarMembers(Members& c);
void dbComboBoxMembers(Members& c);
void dbImageMembers(Members& c);
void dbImageDataBaseMembers(Members& c);
void dbFileToDatabaseMembers(Members& c);
void dbLabelMembers(Members& c);
void dbPanelMembers(Members& c);
void dbGroupBoxMembers(Members& c);
void dbPageControlMembers(Members& c);
void tabSheetMembers(Members& c);
void dbTabSheetMembers(Members& c);

} // namespace kestro::api
