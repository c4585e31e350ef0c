#pragma once
// The JSON script classes over the tree of platform/text/Json.h. A node gets
// a handle only when a script receives it; a root is the script's to free,
// and freeing it frees the whole tree and ends every handle into it.

namespace kestro::api {

class Members;

void jsonObjectMembers(Members& c);
void jsonPairMembers(Members& c);
void jsonValueMembers(Members& c);
void jsonArrayMembers(Members& c);
void jsonStringMembers(Members& c);
// The JSON class names the script library lacks, so that member lookup and
// class checks of every value reach TObject.
void installJsonModule();

} // namespace kestro::api
