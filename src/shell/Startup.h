#pragma once
// The start-up sequence of the runtime: messages, schema, the project
// database and its tables, then the main window.

#include "shell/ProjectArgs.h"

#include <memory>

class QWidget;

namespace kestro {

namespace sql { class Connection; }

class Startup {
public:
    explicit Startup(ProjectArgs args);
    ~Startup();

    // Runs every step; false when start-up stopped on an error (already shown).
    bool run();
    QWidget* mainWindow() const { return mainWindow_.get(); }

private:
    bool openSQLite();

    ProjectArgs args_;
    std::unique_ptr<sql::Connection> sqlite_;
    std::unique_ptr<QWidget> mainWindow_;
};

} // namespace kestro
