#pragma once
// The report component's script members (TfrxReport).

namespace kestro::api {

class Members;

void reportMembers(Members& c);

} // namespace kestro::api
