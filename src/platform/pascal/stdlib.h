#pragma once
// The library's global functions of text, numbers, dates and variants, for
// engines that need no more (tests). The whole library, with
// its classes and constants and the modules of other layers, is
// installLibrary in stdlib/Library.h.

namespace kestro::pascal {
class Engine;
void addStandardLibrary(Engine& engine);
}
