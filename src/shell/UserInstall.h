#pragma once
// Puts users and login into start-up: the login step's pieces, the four
// dialogs as fixed windows, and the menu entries Users and Change your
// password. Call once before the main window is created.

namespace kestro {

void installUsers();

// The user list, and the own-password dialog, as the menu opens them
// (modal); the list only for administrators.
void showUsersList();
void showChangePassword();

} // namespace kestro
