#pragma once
// The computer's position comes from the system's position source through
// the module "position" (libkestro_position.so), opened on the first
// request so that the program starts without it.

namespace kestro::map {

// Waits up to timeoutMs for one position; false (outputs untouched) when
// the system has no source or the source gives none in time.
using CurrentPosition = bool(int timeoutMs, double* latitude, double* longitude);
inline constexpr const char* kPositionModule = "position";
inline constexpr const char* kCurrentPosition = "kestro_position_current";

} // namespace kestro::map
