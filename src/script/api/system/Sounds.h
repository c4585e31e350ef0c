#pragma once
// The desktop's event sounds (libcanberra, opened on first use), tones and
// wave files (Qt Multimedia, in the "sound" module loaded on first use).

#include <QString>

#include <functional>

namespace kestro::api {

// 0 bell, 1 information, 2 warning, 3 error; any other type plays nothing.
void messageBeep(int type);
// A tone of `frequency` Hz; always blocks for `durationMs`, handling no events.
void beep(int frequency, int durationMs);
// Starts a wave file and returns at once; false when it could not start.
bool playSound(const QString& fileName);

// Test hook: each sound asked for ("event bell", "tone 440 200",
// "wave PATH"), before it is played. Returns the hook it replaces.
using SoundTrace = std::function<void(const QString&)>;
SoundTrace setSoundTraceHook(SoundTrace hook);

} // namespace kestro::api
