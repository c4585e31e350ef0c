/*
 * Routes control events to the action sink, then registers the report action.
 */
#include "shell/actions/Actions.h"
#include "shell/actions/ActionSteps.h"

#include "controls/Events.h"

namespace kestro {

void installActions()
{
    setEventSink(&actionSink());
    installReportAction();
}

} // namespace kestro
