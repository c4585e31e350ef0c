#pragma once
// The script members of the logged-in user (TUser).

namespace kestro::api {
class Members;
void userMembers(Members& c);
} // namespace kestro::api
