#pragma once
// TRegistry: typed values under the keys of the per-user registry
// (database/Registry.h), one key open at a time.

namespace kestro::api {

class Members;

void registryMembers(Members& c);

} // namespace kestro::api
