#include "platform/ui/DeferredIcon.h"
#include "platform/ui/IdleAccessibility.h"
#include "platform/core/LocalTimeZone.h"
#include "platform/memory/StartupHeap.h"
#include "platform/ui/Ui.h"
#include "platform/ui/UiScreen.h"
#include "platform/chart/ReportChart.h"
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
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    kestro::StartupHeap heap;
    kestro::readLocalTimeZoneOnce();
    // The web view modules, opened later, need contexts shared from the start.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    kestro::KestroApplication app(argc, argv);
    kestro::installUiScreen();
    kestro::installIdleAccessibility();
    QApplication::setFont(QFont(QStringLiteral("Segoe UI"), 9));
    // Standard icons are made when first drawn.
    QApplication::setStyle(new kestro::DeferredIconStyle);

    const kestro::ProjectArgs args = kestro::parseProjectArgs(app.arguments(), QCoreApplication::applicationDirPath());
    if (args.help) {
        std::fputs(qPrintable(kestro::usageText()), stdout);
        return 0;
    }
    if (!args.error.isEmpty()) {
        // Started from a desktop launcher nobody reads standard error.
        std::fprintf(stderr, "kestro: %s\n", qPrintable(args.error));
        kestro::Ui::message(QStringLiteral("Error"), args.error, kestro::MsgIcon::Error);
        return 2;
    }
    kestro::installScriptHost();
    kestro::installActions();
    kestro::installUsers();
    kestro::installCsvDialogs();
    kestro::installPictures();
    kestro::installReportDesigner();
    kestro::chart::installReportChart();
    kestro::Startup startup(args);
    startup.run();
    // The window may have been closed already (a login refused on the
    // script's first connection).
    if (startup.programEnds() || startup.mainWindow()->wasClosed())
        return startup.exitCode();
    startup.mainWindow()->show();
    // Its show procedure may have closed it. The quit the close posted for
    // the loop is gone when that procedure ran long enough to be paused, or
    // opened a window of its own: the events run then took it.
    int rc = 0;
    if (!startup.mainWindow()->wasClosed()) {
        // once the first turn of the event loop has laid out and drawn the window
        QTimer::singleShot(0, &app, [&heap] { heap.end(); });
        rc = app.exec();
    }
    startup.mainWindow()->leaveProjectFormsAtExit();
    return rc != 0 ? rc : startup.exitCode();
}
