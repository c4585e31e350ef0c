#pragma once
// Script colours: $00BBGGRR, or a system colour as $FF0000nn read from the
// application's palette; clNone is transparent.

#include <QColor>

namespace kestro::graphics {

constexpr int clNone = 0x1FFFFFFF;
constexpr int clDefault = 0x20000000;

QColor toQColor(int color);
int fromQColor(const QColor& c);

} // namespace kestro::graphics
