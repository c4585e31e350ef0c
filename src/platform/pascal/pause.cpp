/*
 * Lets a hook on one registered thread pause or stop running scripts at jumps and calls, without a
 * test on every instruction. Each VM's Table holds a dispatch target per opcode; request()
 * repoints the jump and call entries of all registered tables at checkLabel, so the next such
 * instruction reaches the check instead of its handler. check() points them back, runs the hook,
 * and on a non-empty reason throws EScriptStopped. While a stop unwinds, the tables stay on the
 * check so each call still under way throws too, until the outermost leave(). install() must
 * supply the handlers before repointing does anything.
 */
#include "pause.h"
#include "Engine.h"
#include "vm.h"

#include <chrono>
#include <mutex>
#include <thread>

namespace kestro::pascal {

namespace pause {

const QString kStoppedClass = QStringLiteral("EScriptStopped");

namespace {

// Filled once by install() and only read afterwards.
void* handlers[OP_COUNT];
void* checkLabel = nullptr;
std::atomic<bool> ready{false};

// the tables of the loops under way, and whether a request waits
std::mutex tablesLock;
Table* tables = nullptr;
bool pending = false;

std::mutex hookLock;
ScriptPause::Hook hook;
std::atomic<std::thread::id> hookThread;

// Start of the outermost run on the hook thread, in steady-clock milliseconds; 0 when none.
std::atomic<std::int64_t> since{0};

// Nested enter() and leave() calls on this thread.
thread_local int depth = 0;
thread_local bool pausedHere = false;
thread_local bool stoppingHere = false;
thread_local QString stopReason;

// The jumps (loops go back through them) and the calls (recursion).
bool checked(int op) { return jumpOperand(op) >= 0 || op == OP_CALL || op == OP_CALLN || op == OP_CALLM || op == OP_CALLP; }

void point(Table& t, bool atCheck)
{
    // Only jump and call opcodes are repointed; the rest keep their handlers.
    for (int op = 0; op < OP_COUNT; ++op)
        if (checked(op)) t.entries[op].store(atCheck ? checkLabel : handlers[op], std::memory_order_relaxed);
}

// Every table under way to the check (a request or a stop) or back; with tablesLock held.
void pointAll(bool atCheck)
{
    pending = atCheck;
    for (Table* t = tables; t; t = t->next) point(*t, atCheck);
}

std::int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

[[noreturn]] void throwStop() { throw Thrown{Value::exc(kStoppedClass, stopReason)}; }

} // namespace

bool installed() { return ready.load(std::memory_order_acquire); }

void install(void* const* h, void* check)
{
    std::lock_guard<std::mutex> lock(tablesLock);
    // A second install is ignored.
    if (ready.load(std::memory_order_relaxed)) return;
    for (int op = 0; op < OP_COUNT; ++op) handlers[op] = h[op];
    checkLabel = check;
    // the tables of VMs made before
    for (Table* t = tables; t; t = t->next) {
        for (int op = 0; op < OP_COUNT; ++op) t->entries[op].store(handlers[op], std::memory_order_relaxed);
        if (pending) point(*t, true);
    }
    ready.store(true, std::memory_order_release);
}

void* handler(int op) { return handlers[op]; }

Table::Table()
{
    std::lock_guard<std::mutex> lock(tablesLock);
    for (int op = 0; op < OP_COUNT; ++op) entries[op].store(handlers[op], std::memory_order_relaxed);
    // a VM made while a request waits or a stop unwinds checks too
    if (checkLabel && (pending || stoppingHere)) point(*this, true);
    next = tables;
    if (tables) tables->prev = this;
    tables = this;
}

Table::~Table()
{
    std::lock_guard<std::mutex> lock(tablesLock);
    if (prev) prev->next = next;
    else tables = next;
    if (next) next->prev = prev;
}

void check()
{
    // During a stop every check throws again without running the hook.
    if (stoppingHere) throwStop();
    {
        std::lock_guard<std::mutex> lock(tablesLock);
        pointAll(false);
    }
    ScriptPause::Hook run;
    {
        std::lock_guard<std::mutex> lock(hookLock);
        // On other threads the check only points the tables back, and the script runs on.
        if (!hook || std::this_thread::get_id() != hookThread.load()) return;
        run = hook;
    }
    QString why;
    // While set, enter() refuses new runs and poll() returns at once.
    pausedHere = true;
    try {
        why = run();
    } catch (...) {
        why.clear();   // a failing hook stops nothing
    }
    pausedHere = false;
    // An empty reason lets the script continue.
    if (why.isEmpty()) return;
    stoppingHere = true;
    stopReason = why;
    {
        // every check point of the calls still under way stops them too
        std::lock_guard<std::mutex> lock(tablesLock);
        pointAll(true);
    }
    throwStop();
}

bool enter()
{
    if (pausedHere) return false;
    // Only the outermost entry on the hook thread sets the start time.
    if (depth++ == 0 && std::this_thread::get_id() == hookThread.load(std::memory_order_relaxed))
        since.store(nowMs(), std::memory_order_relaxed);
    return true;
}

void leave()
{
    if (--depth > 0) return;
    if (std::this_thread::get_id() == hookThread.load(std::memory_order_relaxed)) since.store(0, std::memory_order_relaxed);
    if (stoppingHere) {
        stoppingHere = false;
        stopReason.clear();
        std::lock_guard<std::mutex> lock(tablesLock);
        pointAll(false);
    }
}

} // namespace pause

void ScriptPause::setHook(Hook h)
{
    std::lock_guard<std::mutex> lock(pause::hookLock);
    pause::hook = std::move(h);
    pause::hookThread.store(std::this_thread::get_id());
}

void ScriptPause::request()
{
    std::lock_guard<std::mutex> lock(pause::tablesLock);
    // Before install() a request does nothing.
    if (pause::ready.load(std::memory_order_relaxed)) pause::pointAll(true);
}

std::int64_t ScriptPause::runningSince() { return pause::since.load(std::memory_order_relaxed); }

bool ScriptPause::paused() { return pause::pausedHere; }

bool ScriptPause::stopping() { return pause::stoppingHere; }

void ScriptPause::poll()
{
    // Runs the check from outside the VM, on the hook thread while a script is under way there,
    // only when a request waits or a stop is unwinding.
    if (pause::pausedHere || !pause::depth || std::this_thread::get_id() != pause::hookThread.load()) return;
    if (!pause::stoppingHere) {
        std::lock_guard<std::mutex> lock(pause::tablesLock);
        if (!pause::pending) return;
    }
    pause::check();
}

} // namespace kestro::pascal
