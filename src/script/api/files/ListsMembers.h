#pragma once
// The members the script API adds to the library's lists, ini files and
// open dialog: string lists in the legacy code page, TList.Add2, the ini
// file's UTF-8 constructor and UpdateFile, the dialog's chosen files.

namespace kestro::api {

class Members;

void listMembers(Members& c);
void stringListMembers(Members& c);
void memIniFileMembers(Members& c);
void openDialogMembers(Members& c);

} // namespace kestro::api
