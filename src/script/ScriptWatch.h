#pragma once
// A way out of a script that never returns. A watchdog thread notices when
// a script has kept the GUI thread from its event loop for a second and asks
// the engine to pause it (ScriptPause), again and again while it keeps it.
// In the pause, on the GUI thread, the window system's events run (paints, a
// lost display, close requests), the user's other input is dropped (the
// pause's own box takes its own), the sockets wait, and no script runs:
//  - a close request stops the script and closes the window afterwards;
//  - after [Script] StopOfferAfter seconds without a pause the user is asked
//    whether to stop it;
//  - a display connection that broke ends the process, as it does when the
//    event loop meets it.
// A stopped script ends with an EScriptStopped error the runtime shows as
// any other script error.

namespace kestro {

// Once, on the GUI thread, before the first script runs.
void installScriptWatch();
// Takes [Script] of settings.ini: the offer's delay and the calls' memory.
void applyScriptSettings();

} // namespace kestro
