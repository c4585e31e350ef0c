#pragma once
// Runs compiled code. One Vm per engine; re-entrant on one thread: a native
// function may call back into the script, which runs as a nested activation.

#include "registry.h"
#include "opcodes.h"
#include "pause.h"

#include <functional>
#include <memory>

namespace kestro::pascal {

class HostAccess;

struct Frame {
    int fn;
    int base;        // first slot in the value stack
    int link;        // frame of the enclosing routine, -1 for top-level routines
    const std::int32_t* ret;
};

// The call frames, all in one block reserved when the VM is made: pushing
// a frame never allocates. Callers keep the depth within kMaxCallDepth.
class FrameStack {
public:
    bool empty() const { return n_ == 0; }
    std::size_t size() const { return n_; }
    Frame& back() { return p_[n_ - 1]; }
    Frame& operator[](std::size_t i) { return p_[i]; }
    const Frame& operator[](std::size_t i) const { return p_[i]; }
    void push_back(const Frame& f) { p_[n_++] = f; }
    void pop_back() { --n_; }
    void resize(std::size_t n) { n_ = n; }    // only ever shrinks

private:
    // left uninitialised: only the pages deep calls reach are touched
    std::unique_ptr<Frame[]> p_{new Frame[std::size_t(Engine::kMaxCallDepth) + 1]};
    std::size_t n_ = 0;
};

struct Handler {
    int frame;
    int sp;
    int target;
};

// Thrown inside the VM for script exceptions; carries the exception value.
struct Thrown {
    Value exc;
};

// Raises a script exception of class `cls` from inside the VM.
[[noreturn]] void raiseScript(const QString& cls, const QString& msg);

class Vm {
public:
    // Everything the VM needs from its engine.
    struct Env {
        const Program* prog = nullptr;
        std::vector<const NativeFunction*> natives;   // by extern index
        std::vector<Value> externValues;               // by extern index
        RegistryChain regs;
        ObjectHooks* hooks = nullptr;
        std::function<void(const QString&, int, int)> lineHook;
        std::function<Variant(const QString&, const QString&)> refHook;
        bool trackStatements = false;   // run the marked code without a hook
        int lastStatement = -1;         // position index of the last mark run
        // objects the script made that hold a file or a connection; the
        // engine frees those still alive when it is cleared
        std::vector<std::uint32_t> held;
        std::size_t pruneHeldAt = 64;
        Engine* engine = nullptr;        // the engine this runs for
    };

    explicit Vm(Env& env);
    ~Vm();
    void resetGlobals();
    std::vector<Value>& globals() { return globals_; }
    // Runs function fn with args (references for var parameters); returns its result.
    // capture: receives the final values of the parameters.
    Value run(int fn, std::vector<Value>& args, std::vector<Value>* capture = nullptr);
    bool busy() const { return activations_ > 0; }
    // The Env of the innermost run on this thread; null when no script runs.
    static Env* running();

private:
    // one copy of the loop: its labels are the handlers every table holds
    [[gnu::noinline, gnu::noclone]] void loop(size_t entryFrames, std::vector<Value>* capture);
    // the loop's dispatch table, reached through `this` as every member is
    pause::Table table_;
    Value* upSlot(int depth, int slot);
    void enter(int fn, int nargs, const std::int32_t* ret);
    [[noreturn, gnu::cold, gnu::noinline]] void error(const QString& cls, const QString& msg);
    void coldOp(int op, const std::int32_t* pc);
    Value makeExc(const QString& cls, const QString& msg);
    bool handle(Value exc, size_t handlersBase, size_t entryFrames);
    void storePath(int kind, int slot, int depth, int n, int detach);
    void setLength(Value* v, const std::int64_t* dims, int ndims, const Value& zero);
    // the routine a procedural value names, fit to be called with these arguments
    int procTarget(const Value& proc, const Value* args, int nargs, bool isFunc);
    QHash<QString, int> routines_;        // level-1 routines by lower-case name
    const Program* routinesOf_ = nullptr;
    QString lastProc_;                    // the name the last call through a value resolved
    int lastProcFn_ = -1;

    int positionAt() const;
    // the code every frame of the outermost run uses
    enum class CodeKind : std::uint8_t { Marked, Tracked, Fast };
    const std::vector<std::int32_t>& codeOf(const Function& f) const;
    void reserveStack();
    void trimStack();
    // the frames' memory, measured when the calls reach checkDepth_
    void checkCallMemory();
    void rearmCallMemory();
    std::int64_t heldByFrames() const;
    static constexpr std::size_t kFirstMemoryCheck = 16;
    std::size_t checkDepth_ = kFirstMemoryCheck;
    std::size_t checkedDepth_ = 0;
    std::int64_t checkedHeld_ = 0;

    Env& env_;
    // one reserved region: references into it (var parameters) stay valid
    // however deep the calls go, and pages are only touched when used
    Value* stack_ = nullptr;
    std::size_t capacity_ = 0;
    Value* peak_ = nullptr;
    Value* sp_ = nullptr;
    FrameStack frames_;
    std::vector<Handler> handlers_;
    std::vector<Value> globals_;
    const std::int32_t* pc_ = nullptr;    // where the loop last synchronised
    CodeKind kind_ = CodeKind::Marked;
    int activations_ = 0;
    int pendingTarget_ = -1;   // handler to resume at after an exception
    // the host's functions and objects, as the code reaches them
    std::unique_ptr<HostAccess> host_;
};

// Makes the codes with fewer statement marks: for runs without a line hook,
// with the last statement tracked or not.
void stripMarks(Function& f);

// Conversions shared with the host boundary.
std::int64_t valueToInt64(const Value& v);
double valueToDouble(const Value& v);
QString valueToString(const Value& v);
bool valueToBool(const Value& v);
const QString& strOf(const Value& v);

} // namespace kestro::pascal
