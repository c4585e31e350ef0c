#pragma once
// TRegExp: every match of InputString collected by Exec, walked by ExecNext,
// the current one shown in the Match list (whole match, then the groups).

namespace kestro::api {

class Members;

void regExpMembers(Members& c);

} // namespace kestro::api
