#pragma once
// The project settings of the first form element of forms.xml.

namespace kestro::loader {

struct ProjectSettings {
    bool ScriptEnabled = false;
    bool MySQLDisableConnectDialog = false;
    bool MySQLRunScriptBeforeConnect = false;
    bool SQLiteRunScriptBeforeConnect = false;
    bool RolesEnabled = false;
    bool RolesEmptyPassword = false;
    int RolesMethodInputUsername = 0; // StrToMethodInputUsername
};

// Writes the settings into the process-wide flags and the current user. The
// directive flags are only ever set, never cleared.
void applyProjectSettings(const ProjectSettings& s);

} // namespace kestro::loader
