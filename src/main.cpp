#include "platform/core/DeferredIcon.h"
#include "script/TScript.h"
#include "shell/ExceptionHandler.h"
#include "shell/ProjectArgs.h"
#include "shell/Startup.h"
#include "shell/UserInstall.h"
#include "shell/actions/Actions.h"

#include <QFont>

#include <cstdio>

int main(int argc, char** argv)
{
    kestro::KestroApplication app(argc, argv);
    QApplication::setFont(QFont(QStringLiteral("Segoe UI"), 9));
    // Standard icons are made when first drawn.
    QApplication::setStyle(new kestro::DeferredIconStyle);

    const kestro::ProjectArgs args = kestro::parseProjectArgs(app.arguments(), QCoreApplication::applicationDirPath());
    if (!args.error.isEmpty()) {
        std::fprintf(stderr, "kestro: %s\n", qPrintable(args.error));
        return 2;
    }
    kestro::installScriptHost();
    kestro::installActions();
    kestro::installUsers();
    kestro::Startup startup(args);
    startup.run();
    if (startup.programEnds())
        return startup.exitCode();
    startup.mainWindow()->show();
    const int rc = app.exec();
    startup.mainWindow()->leaveProjectFormsAtExit();
    return rc != 0 ? rc : startup.exitCode();
}
