#pragma once
// The loop's dispatch table and the checks behind ScriptPause (Engine.h).
// Every VM of the process jumps through one table, so a request from any
// thread reaches whichever script runs: it points the table's entries of the
// jumps and calls at the check, which puts them back. The instructions run
// no test of their own.

#include "opcodes.h"

#include <QString>
#include <atomic>

namespace kestro::pascal::pause {

extern std::atomic<void*> table[OP_COUNT];

bool installed();
// Once, from the loop: its handler of every instruction and its check.
void install(void* const* handlers, void* check);
// The instruction's own handler, past the check.
void* handler(int op);

// At a check, with the VM's state current: returns to run the instruction,
// or throws the stop.
void check();
extern const QString kStoppedClass;

// A run begins and ends on this thread; false: refused, the hook runs.
bool enter();
void leave();

} // namespace kestro::pascal::pause
