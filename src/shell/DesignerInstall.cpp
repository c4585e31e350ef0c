#include "shell/DesignerInstall.h"

#include "database/ShellServices.h"
#include "platform/report/Export.h"
#include "platform/report_designer/ReportDesigner.h"
#include "shell/User.h"

namespace kestro {

void installReportDesigner()
{
    report::setDesignerHook([](report::TfrxReport& report, const QString& openDir, const QString& saveDir) {
        // Report files are code every user runs: with roles on, only administrators write them.
        const TUser& user = TUser::current();
        report::design::DesignerOptions options;
        options.openDir = openDir;
        options.saveDir = saveDir;
        options.saveAllowed = !user.Enabled() || user.is_admin();
        options.saveDeniedHint = QStringLiteral("Only administrators may save report files.");
        options.owner = shellServices().mainWindow();
        report::design::designReport(report, options);
    });
}

} // namespace kestro
