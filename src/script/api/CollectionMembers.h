#pragma once
// The script API of collections and their items: one collection type that
// the lists of other classes (address lists, message parts) hand out.

namespace kestro::api {

class Members;

void collectionMembers(Members& c);
void collectionItemMembers(Members& c);

} // namespace kestro::api
