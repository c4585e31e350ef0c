#pragma once
// The SQLite connection's script members (TSQLConnection).

namespace kestro::api {
class Members;
void sqlConnectionMembers(Members& c);
} // namespace kestro::api
