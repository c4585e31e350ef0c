#pragma once
// The checks behind ScriptPause (Engine.h). Each VM's loop dispatches
// through the VM's own table, registered here while the VM lives, so a
// request from any thread reaches every loop under way: it points the
// tables' entries of the jumps and calls at the check, which puts them back.
// The instructions run no test of their own.

#include "opcodes.h"

#include <QString>
#include <atomic>

namespace kestro::pascal::pause {

bool installed();
// Once, from the loop: its handler of every instruction and its check.
void install(void* const* handlers, void* check);
// The instruction's own handler, past the check.
void* handler(int op);

// A VM's dispatch table, registered while it lives; filled once the loop
// has installed its handlers.
struct Table {
    Table();
    ~Table();
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;
    std::atomic<void*> entries[OP_COUNT];
    Table* prev = nullptr;
    Table* next = nullptr;
};

// At a check, with the VM's state current: returns to run the instruction,
// or throws the stop.
void check();
extern const QString kStoppedClass;

// A run begins and ends on this thread; false: refused, the hook runs.
bool enter();
void leave();

} // namespace kestro::pascal::pause
