// kestro's own start-up, stopped once the main window is shown: the same
// steps as the program's entry, then the main window is closed.
#include "shell/ExceptionHandler.h"
#include "shell/ProjectArgs.h"
#include "shell/Startup.h"

#include <QFont>

#include <cstdio>

int main(int argc, char** argv)
{
    kestro::KestroApplication app(argc, argv);
    QApplication::setFont(QFont(QStringLiteral("Segoe UI"), 9));
    const kestro::ProjectArgs args = kestro::parseProjectArgs(app.arguments(), QCoreApplication::applicationDirPath());
    if (!args.error.isEmpty())
        return 2;
    kestro::Startup startup(args);
    if (!startup.run()) {
        std::fprintf(stderr, "start-up ended early\n");
        return 3;
    }
    startup.mainWindow()->show();
    QApplication::processEvents();
    startup.mainWindow()->close();
    return 0;
}
