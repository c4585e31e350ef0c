/*
 * Three switch mappings from the project's alignment enumerations to Qt flags; each returns a
 * single flag, and any value not named in a case falls to its default branch.
 */
#pragma once
// Alignment values of the project files as Qt alignment flags.

#include "controls/ControlEnums.h"

#include <Qt>

namespace kestro::detail {

inline Qt::Alignment horizontal(ctl::TAlignment a)
{
    switch (a) {
    case ctl::taRightJustify: return Qt::AlignRight;
    case ctl::taCenter: return Qt::AlignHCenter;
    // Every value other than right-justify and center gives AlignLeft.
    default: return Qt::AlignLeft;
    }
}

inline Qt::Alignment vertical(ctl::TTextLayout l)
{
    switch (l) {
    case ctl::tlCenter: return Qt::AlignVCenter;
    case ctl::tlBottom: return Qt::AlignBottom;
    default: return Qt::AlignTop;
    }
}

inline Qt::Alignment vertical(ctl::TVerticalAlignment v)
{
    switch (v) {
    case ctl::taAlignTop: return Qt::AlignTop;
    case ctl::taAlignBottom: return Qt::AlignBottom;
    // Unlike the TTextLayout overload, unnamed values centre vertically here instead of going to
    // the top.
    default: return Qt::AlignVCenter;
    }
}

} // namespace kestro::detail
