#include "script/api/data/ReportApi.h"

#include "platform/report/Export.h"
#include "platform/report/Report.h"
#include "script/api/Members.h"
#include "shell/ReportComponents.h"

namespace kestro::api {

namespace {

// Modal, in the folders the main window's designer settings name.
void designReport(ApiCall& c)
{
    auto* report = qobject_cast<report::TfrxReport*>(c.object);
    if (!report)
        return;
    report::TfrxDesigner* d = frxDesigner();
    report->DesignReport(d ? d->OpenDir : QString(), d ? d->SaveDir : QString());
}

} // namespace

void reportMembers(Members& c) { c.method("procedure DesignReport", designReport); }

} // namespace kestro::api
