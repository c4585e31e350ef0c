#pragma once
// The message-box flags scripts pass (buttons, icon, default button) and the
// identifiers of the pressed buttons they get back; one table for every box
// function.

#include "platform/ui/Ui.h"

#include <optional>

namespace kestro::api {

struct BoxStyle {
    MsgButtons buttons;
    MsgIcon icon;
    MsgButton defaultButton;
};

// The box the flags ask for; nothing for a button set the flags cannot name.
std::optional<BoxStyle> boxStyle(int flags);

// IDOK 1 ... IDNO 7, IDHELP 9, IDTRYAGAIN 10, IDCONTINUE 11, IDTIMEOUT 32000.
int answerId(MsgButton pressed);

// Added to the flags of a box that closes itself: above every window, raised
// and activated.
constexpr int kSystemModal = 0x1000;
constexpr int kSetForeground = 0x10000;

} // namespace kestro::api
