#pragma once
// What the layers below the shell know of the logged-in user. The shell's
// TUser object reads and writes these fields; the loader sets the three
// project settings from forms.xml.

#include <QString>

namespace kestro {

enum class TMethodInputUsername { miuDropDownList, miuTextField };

struct TUserState {
    bool Enabled = false;       // users and roles are in force in this project
    bool is_admin = false;      // roles and role filters never apply to an administrator
    QString Role;               // name of the user's role
    bool AllowEmptyPassword = false;
    TMethodInputUsername MethodInputUsername = TMethodInputUsername::miuDropDownList;

    // Roles, role columns and role data filters apply to this user.
    bool rolesApply() const { return Enabled && !is_admin; }
};

// The one process-wide user.
TUserState& CurrentUser();

} // namespace kestro
