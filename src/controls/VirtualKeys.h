#pragma once
// Virtual-key codes as scripts know them, and the Qt keys they stand for:
// one table read both ways (key events to scripts, key messages from them).

namespace kestro {

// The code of a Qt key; a key without a code keeps its low 16 bits.
int virtualKeyOf(int qtKey);
// The Qt key of a code, or 0 when the code names none.
int qtKeyOf(int virtualKey);

} // namespace kestro
