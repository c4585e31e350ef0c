#pragma once
// TZipFile: ZIP archives a script opens, adds files to and closes, and the
// unpacking of a whole archive under the shared entry-name check.

namespace kestro::api {

class Members;

void zipFileMembers(Members& c);

} // namespace kestro::api
