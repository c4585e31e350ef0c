#pragma once
// The script members of the report data sets, the report's data set list
// and the picture export filter.

namespace kestro::api {
class Members;
void reportDataSetMembers(Members& c);
void reportDataSetsMembers(Members& c);
void jpegExportMembers(Members& c);
} // namespace kestro::api
