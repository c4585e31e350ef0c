#pragma once
// Objects a script made that hold a file or a connection (a writer, a file
// stream, a database connection) belong to the engine that ran the script
// until the script frees them: what it never frees is freed, and so closed
// or written out, when that engine is cleared or destroyed.

#include <cstdint>

namespace kestro::pascal {

// Hands the object behind `handle`, just made by the script running now, to
// that script's engine (an object with an owner goes with its owner).
// Returns the handle; nothing happens when no script runs.
std::uint32_t holdUntilCleared(std::uint32_t handle);

} // namespace kestro::pascal
