#pragma once
// The actions of the click dispatch that live in their own files. Each
// answers false (not completed) when it ended the click (the common end
// then does not run).

#include "shell/actions/Actions.h"

#include <functional>

class TAForm;
class TdbButton;

namespace kestro {

ClickResult SaveRecordAction(TdbButton* Button, TAForm* Form);
bool SqlAction(TdbButton* Button, TAForm* Form);
bool DeleteAction(TdbButton* Button, TAForm* Form);
// Report buttons: performed by the report piece once it is installed.
bool ReportAction(TdbButton* Button, TAForm* Form);
void setReportAction(std::function<bool(TdbButton*, TAForm*)> action);
// Installs the report buttons' action (preview, print, export, designer).
void installReportAction();

} // namespace kestro
