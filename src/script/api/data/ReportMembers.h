#pragma once
// The report component's script members (TfrxReport), the report data
// sets, the report's data set list and the picture export filter.

namespace kestro::api {
class Members;
void reportMembers(Members& c);
void reportDataSetMembers(Members& c);
void reportDataSetsMembers(Members& c);
void jpegExportMembers(Members& c);
} // namespace kestro::api
