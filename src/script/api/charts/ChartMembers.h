#pragma once
// The chart classes' script members, each with the code that serves it,
// the library module that makes the chart classes known before them, and
// the global ChartPreview.

#include "platform/core/Variant.h"

namespace kestro::api {

class Members;

void chartValueListMembers(Members& c);
void chartAxisMembers(Members& c);
void chartAxesMembers(Members& c);
void chartSeriesListMembers(Members& c);
void chartSeriesMembers(Members& c);
void chartMembers(Members& c);
void seriesPointerMembers(Members& c);
void chartPenMembers(Members& c);
void ganttSeriesMembers(Members& c);
void creatableSeriesMembers(Members& c);

// The library module of the chart classes. Idempotent.
void installChartModule();

// procedure ChartPreview(AOwner: TComponent; TeePanel: TCustomTeePanel)
Variant chartPreview(VariantArray& args);

} // namespace kestro::api
