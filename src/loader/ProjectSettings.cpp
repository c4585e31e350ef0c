/*
 * Copies the loaded project settings into process-wide flags and the current user's login options.
 */
#include "loader/ProjectSettings.h"

#include "database/CurrentUser.h"
#include "database/Globals.h"

namespace kestro::loader {

void applyProjectSettings(const ProjectSettings& s)
{
    // ScriptEnabled follows the setting both ways; the three directive flags below ignore a false
    // setting.
    ScriptEnabled = s.ScriptEnabled;
    if (s.MySQLDisableConnectDialog)
        MySQLDisableConnectDialog = true;
    if (s.MySQLRunScriptBeforeConnect)
        MySQLRunScriptBeforeConnect = true;
    if (s.SQLiteRunScriptBeforeConnect)
        SQLiteRunScriptBeforeConnect = true;
    CurrentUser().Enabled = s.RolesEnabled;
    CurrentUser().AllowEmptyPassword = s.RolesEmptyPassword;
    // Only the value 1 selects the text field; 0 and every other value give the drop-down list.
    CurrentUser().MethodInputUsername = s.RolesMethodInputUsername == 1 ? TMethodInputUsername::miuTextField
                                                                        : TMethodInputUsername::miuDropDownList;
}

} // namespace kestro::loader
