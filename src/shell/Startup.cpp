/*
 * Resets the process-wide values to a fresh start, creates the main window, runs its Init and maps
 * how Init ended to an exit status.
 */
#include "shell/Startup.h"

#include "database/Globals.h"
#include "shell/ExceptionHandler.h"
#include "shell/ShellGlobals.h"

namespace kestro {

Startup::Startup(ProjectArgs args) : args_(std::move(args)) {}

Startup::~Startup() = default;

bool Startup::run()
{
    // The state a fresh process starts with.
    ProjectDir = args_.projectDir;
    SettingsDir = args_.projectDir;
    IsMySQL = false;
    ScriptEnabled = false;
    MySQLDisableConnectDialog = false;
    MySQLRunScriptBeforeConnect = false;
    SQLiteRunScriptBeforeConnect = false;
    DatabaseReady = false;
    DebugRun = args_.debug;
    LastInsertId = -1;
    LastInsertTable.clear();

    mainWindow_ = std::make_unique<TfrmMainKestro>(args_.debug);
    try {
        end_ = mainWindow_->Init();
    } catch (...) {
        // Any exception escaping Init is shown here and counts as Aborted, so run returns false
        // and the exit status is 1.
        HandleEscapedException(std::current_exception());
        end_ = InitEnd::Aborted;
    }
    return end_ == InitEnd::Completed;
}

int Startup::exitCode() const
{
    // A login refused after Init, when a later MySQL connection asked for it, gives status 4.
    if (mainWindow_ && mainWindow_->loginRefusedLater())
        return exitCodeOf(InitEnd::LoginRefused);
    return exitCodeOf(end_);
}

} // namespace kestro
