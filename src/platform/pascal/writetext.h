#pragma once
// The text Write, WriteLn and Str make of a value: a Boolean as TRUE or
// FALSE (a Variant holding one as its text), a width pads on the left,
// decimals give a float in fixed notation and a width alone in scientific
// notation.

#include "value.h"

namespace kestro::pascal {

constexpr int kNoWidth = INT32_MIN;

enum class WriteAs { Value, Char, Boolean };   // what the value's declared type says it is

QString writeText(const Value& v, WriteAs as, int width = kNoWidth, int decimals = kNoWidth);

} // namespace kestro::pascal
