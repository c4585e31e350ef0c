#include "loader/ProjectSettings.h"

#if __has_include("database/Globals.h")
#include "database/Globals.h"
#define KESTRO_HAS_GLOBALS 1
#endif
#if __has_include("database/CurrentUser.h")
#include "database/CurrentUser.h"
#define KESTRO_HAS_CURRENT_USER 1
#endif

namespace kestro::loader {

void applyProjectSettings(const ProjectSettings& s)
{
#ifdef KESTRO_HAS_GLOBALS
    ScriptEnabled = s.ScriptEnabled;
    if (s.MySQLDisableConnectDialog)
        MySQLDisableConnectDialog = true;
    if (s.MySQLRunScriptBeforeConnect)
        MySQLRunScriptBeforeConnect = true;
    if (s.SQLiteRunScriptBeforeConnect)
        SQLiteRunScriptBeforeConnect = true;
#endif
#ifdef KESTRO_HAS_CURRENT_USER
    CurrentUser().Enabled = s.RolesEnabled;
    CurrentUser().AllowEmptyPassword = s.RolesEmptyPassword;
    CurrentUser().MethodInputUsername = s.RolesMethodInputUsername == 1 ? TMethodInputUsername::miuTextField
                                                                        : TMethodInputUsername::miuDropDownList;
#endif
    (void)s;
}

} // namespace kestro::loader
