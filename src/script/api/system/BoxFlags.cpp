#include "script/api/system/BoxFlags.h"

#include <vector>

namespace kestro::api {

namespace {

constexpr int kButtonsMask = 0xF, kIconMask = 0xF0, kDefaultMask = 0xF00, kHelp = 0x4000;

// The buttons of each button set, in the order the box shows them; the
// default-button bits count in this order.
const std::vector<std::vector<MsgButton>>& buttonSets()
{
    static const std::vector<std::vector<MsgButton>> sets = {
        {MsgOk},                               // 0 OK
        {MsgOk, MsgCancel},                    // 1 OK, Cancel
        {MsgAbort, MsgRetry, MsgIgnore},       // 2 Abort, Retry, Ignore
        {MsgYes, MsgNo, MsgCancel},            // 3 Yes, No, Cancel
        {MsgYes, MsgNo},                       // 4 Yes, No
        {MsgRetry, MsgCancel},                 // 5 Retry, Cancel
        {MsgCancel, MsgTryAgain, MsgContinue}, // 6 Cancel, Try Again, Continue
    };
    return sets;
}

MsgIcon iconOf(int bits)
{
    switch (bits) {
    case 0x10: return MsgIcon::Error;
    case 0x20: return MsgIcon::Question;
    case 0x30: return MsgIcon::Warning;
    case 0x40: return MsgIcon::Information;
    default: return MsgIcon::None;
    }
}

} // namespace

std::optional<BoxStyle> boxStyle(int flags)
{
    const unsigned set = unsigned(flags & kButtonsMask);
    if (set >= buttonSets().size())
        return std::nullopt;
    std::vector<MsgButton> shown = buttonSets()[set];
    if (flags & kHelp)
        shown.push_back(MsgHelp);
    BoxStyle style{MsgNone, iconOf(flags & kIconMask), shown.front()};
    for (MsgButton b : shown)
        style.buttons |= b;
    // a default beyond the last button falls back to the first
    const std::size_t nth = std::size_t((flags & kDefaultMask) >> 8);
    if (nth < shown.size())
        style.defaultButton = shown[nth];
    return style;
}

int answerId(MsgButton pressed)
{
    static const struct {
        MsgButton button;
        int id;
    } ids[] = {
        {MsgOk, 1}, {MsgCancel, 2}, {MsgAbort, 3}, {MsgRetry, 4}, {MsgIgnore, 5}, {MsgYes, 6}, {MsgNo, 7},
        {MsgHelp, 9}, {MsgTryAgain, 10}, {MsgContinue, 11}, {MsgTimedOut, 32000},
    };
    for (const auto& row : ids)
        if (row.button == pressed)
            return row.id;
    return 0;
}

} // namespace kestro::api
