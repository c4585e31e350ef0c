#pragma once
// The rich-text control's script members and those of its style sheet:
// every TdbRichEdit method works on the frame's editor.

namespace kestro::api {

class Members;

void richEditMembers(Members& c);
void fontInfoMembers(Members& c);
void fontInfosMembers(Members& c);

} // namespace kestro::api
