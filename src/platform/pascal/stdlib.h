#pragma once
// The engine's own small library: conversions, text and arithmetic helpers
// every script expects. Registered on an engine (usually the global unit).

namespace kestro::pascal {
class Engine;
void addStandardLibrary(Engine& engine);
}
