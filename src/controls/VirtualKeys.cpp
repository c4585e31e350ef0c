#include "controls/VirtualKeys.h"

#include <Qt>

namespace kestro {

namespace {

// Digits and letters share their codes with Qt; F1..F24 are a run from 112.
constexpr int kF1 = 112, kFunctionKeys = 24;

const struct {
    int qtKey;
    int code;
} keys[] = {
    // the first row of a code is the key it gives back
    {Qt::Key_Backspace, 8}, {Qt::Key_Tab, 9}, {Qt::Key_Return, 13}, {Qt::Key_Enter, 13},
    {Qt::Key_Shift, 16}, {Qt::Key_Control, 17}, {Qt::Key_Alt, 18}, {Qt::Key_Escape, 27},
    {Qt::Key_Space, 32}, {Qt::Key_PageUp, 33}, {Qt::Key_PageDown, 34}, {Qt::Key_End, 35},
    {Qt::Key_Home, 36}, {Qt::Key_Left, 37}, {Qt::Key_Up, 38}, {Qt::Key_Right, 39},
    {Qt::Key_Down, 40}, {Qt::Key_Insert, 45}, {Qt::Key_Delete, 46},
};

bool sharedCode(int k) { return (k >= Qt::Key_0 && k <= Qt::Key_9) || (k >= Qt::Key_A && k <= Qt::Key_Z); }

} // namespace

int virtualKeyOf(int qtKey)
{
    if (sharedCode(qtKey))
        return qtKey;
    for (const auto& row : keys)
        if (row.qtKey == qtKey)
            return row.code;
    if (qtKey >= Qt::Key_F1 && qtKey < Qt::Key_F1 + kFunctionKeys)
        return kF1 + (qtKey - Qt::Key_F1);
    return qtKey & 0xffff;
}

int qtKeyOf(int virtualKey)
{
    if (sharedCode(virtualKey))
        return virtualKey;
    for (const auto& row : keys)
        if (row.code == virtualKey)
            return row.qtKey;
    if (virtualKey >= kF1 && virtualKey < kF1 + kFunctionKeys)
        return Qt::Key_F1 + (virtualKey - kF1);
    return 0;
}

} // namespace kestro
