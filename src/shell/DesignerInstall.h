#pragma once
// Puts the report designer on the report engine's designer hook: the
// button's designer path, rpoDesigner, the script's DesignReport and the
// menu entry Report designer open it. With roles on, only administrators
// may save from it. Call once before the main window is created; the
// designer's windows are made when it first opens.

namespace kestro {

void installReportDesigner();

} // namespace kestro
