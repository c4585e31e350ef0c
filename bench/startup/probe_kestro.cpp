// kestro's own start-up, stopped once the main window is shown: the same
// steps as the program's entry (with its pieces installed, so the lookup
// lists are filled), then the main window is closed.
#include "platform/chart/ReportChart.h"
#include "platform/ui/DeferredIcon.h"
#include "platform/ui/IdleAccessibility.h"
#include "platform/core/LocalTimeZone.h"
#include "platform/memory/StartupHeap.h"
#include "platform/ui/UiScreen.h"
#include "script/TScript.h"
#include "shell/ExceptionHandler.h"
#include "shell/ProjectArgs.h"
#include "shell/ProjectPictures.h"
#include "shell/Startup.h"
#include "shell/CsvInstall.h"
#include "shell/DesignerInstall.h"
#include "shell/UserInstall.h"
#include "shell/actions/Actions.h"

#include <QFont>

#include <cstdio>

int main(int argc, char** argv)
{
    kestro::StartupHeap heap;
    kestro::readLocalTimeZoneOnce();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts); // as the program does
    kestro::KestroApplication app(argc, argv);
    kestro::installUiScreen();
    kestro::installIdleAccessibility();
    QApplication::setFont(QFont(QStringLiteral("Segoe UI"), 9));
    // Standard icons are made when first drawn.
    QApplication::setStyle(new kestro::DeferredIconStyle);
    const kestro::ProjectArgs args = kestro::parseProjectArgs(app.arguments(), QCoreApplication::applicationDirPath());
    if (!args.error.isEmpty())
        return 2;
    kestro::installScriptHost();
    kestro::installActions();
    kestro::installUsers();
    kestro::installCsvDialogs();
    kestro::installPictures();
    kestro::installReportDesigner();
    kestro::chart::installReportChart();
    kestro::Startup startup(args);
    startup.run();
    if (startup.programEnds()) {
        std::fprintf(stderr, "start-up ended early\n");
        return 3;
    }
    startup.mainWindow()->show();
    QApplication::processEvents();
    heap.end();
    startup.mainWindow()->close();
    startup.mainWindow()->leaveProjectFormsAtExit();
    return 0;
}
