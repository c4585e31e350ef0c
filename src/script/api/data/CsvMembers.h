#pragma once
// The script members of CSV documents and writers (TCsv, TCsvWriter).

namespace kestro::api {
class Members;
void csvMembers(Members& c);
void csvWriterMembers(Members& c);
} // namespace kestro::api
