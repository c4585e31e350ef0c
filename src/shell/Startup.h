#pragma once
// The program's start-up: the main window (which creates the fixed windows
// and, under "/debug", opens the builder channel), then its Init.

#include "shell/ProjectArgs.h"
#include "shell/TfrmMainKestro.h"

#include <memory>

namespace kestro {

class Startup {
public:
    explicit Startup(ProjectArgs args);
    ~Startup();

    // Runs every step; false when start-up stopped early (already shown).
    bool run();
    InitEnd end() const { return end_; }
    // The program ends without showing the main window.
    bool programEnds() const { return programEndsAt(end_); }
    // The exit status once the main window has closed normally.
    int exitCode() const;
    TfrmMainKestro* mainWindow() const { return mainWindow_.get(); }

private:
    ProjectArgs args_;
    std::unique_ptr<TfrmMainKestro> mainWindow_;
    InitEnd end_ = InitEnd::Completed;
};

} // namespace kestro
