#pragma once
// Runs compiled code. One Vm per engine; re-entrant on one thread: a native
// function may call back into the script, which runs as a nested activation.

#include "registry.h"
#include "binding/Objects.h"
#include "opcodes.h"
#include "pause.h"

#include <functional>
#include <memory>

namespace kestro::pascal {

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
    QString className(std::uint32_t h, const QString& staticCls);
    const MemberInfo* findMember(const QString& cls, const QString& name, const ClassInfo** owner = nullptr);
    const ObjectInfo* objectOf(std::uint32_t h);
    // site: the instruction's operands, which key the member caches
    using Site = const std::int32_t*;
    Value getMember(const Value& obj, Site site);
    void setMember(const Value& obj, Site site, const Value& v);
    Value callMember(const Value& obj, Site site, Value* args, int n);
    Value indexMember(const Value& obj, Site site, Value* args, int n, const Value* setValue);
    Value callResolved(const MemberInfo* m, std::uint32_t h, Value* args, int n);
    Value indexResolved(const MemberInfo* m, std::uint32_t h, Value* args, int n, const Value* setValue);
    Value indexValue(Value v, Value* args, int n, const Value* setValue);
    Value callNative(int ext, Value* args, int n);
    void storePath(int kind, int slot, int depth, int n, int detach);
    void setLength(Value* v, const std::int64_t* dims, int ndims, const Value& zero);
    bool isA(std::uint32_t h, const QString& cls);
    bool hasMember(std::uint32_t h, const QString& name);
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
    // The member each site of the code reached last, for reads, writes,
    // calls and index properties: a loop reading FieldByName('a').Value and
    // FieldByName('b').Value meets another object at each site but the same
    // one at every turn. Direct-mapped by site; forgotten per run.
    // (an index entry of kind None: the name is a plain property, indexed
    // through what it holds)
    enum class Access : std::uint8_t { Get, Set, Call, Index, Has };
    struct SiteEntry {
        Site site = nullptr;
        std::uint32_t epoch = 0;
        Access access = Access::Get;
        bool kept = false;         // the object a kept answer gave, in `answer`
        std::uint32_t answer = 0;
        binding::MemberCache c;
    };
    static constexpr std::size_t kSites = 1024;
    std::unique_ptr<SiteEntry[]> sites_;
    std::uint32_t siteEpoch_ = 1;
    SiteEntry& siteEntry(Site site, Access a)
    {
        const auto k = (reinterpret_cast<std::uintptr_t>(site) >> 2) * 4 + std::uintptr_t(a);
        return sites_[(k ^ (k >> 10)) & (kSites - 1)];
    }
    // the entry of a site and access when it was made for handle h in this run
    const binding::MemberCache* cachedAt(Site site, Access a, std::uint32_t h)
    {
        const SiteEntry* e = entryAt(site, a, h);
        return e ? &e->c : nullptr;
    }
    SiteEntry* entryAt(Site site, Access a, std::uint32_t h)
    {
        if (!sites_) return nullptr;
        SiteEntry& e = siteEntry(site, a);
        return e.site == site && e.access == a && e.epoch == siteEpoch_ && e.c.handle == h ? &e : nullptr;
    }
    void remember(Site site, Access a, const binding::MemberCache& c)
    {
        // made with the first member a script reaches: a run that reaches none never touches it
        if (!sites_) sites_ = std::make_unique<SiteEntry[]>(kSites);
        siteEntry(site, a) = SiteEntry{site, siteEpoch_, a, false, 0, c};
    }
    void forgetSites();
    binding::MemberCache defaultCache_;
    const MemberInfo* defaultProperty(std::uint32_t h);
    // registered members by class and name as the script wrote them, each
    // resolved once (letter case, parents); kept while no registration changes
    struct Resolved {
        const ClassInfo* owner = nullptr;
        int index = -1;   // in owner->members, which may grow; -1: none
    };
    QHash<QString, QHash<QString, Resolved>> resolved_;
    std::uint64_t resolvedAt_ = 0;
    Resolved resolve(const QString& cls, const QString& name) const;
    void followRegistrations();   // forgets every resolution when one changed
    // the hooks' view of registered handles, found once per hooks object
    ObjectHooks* hooksSeen_ = nullptr;
    const binding::RegisteredHandles* registered_ = nullptr;
    const std::int32_t* pc_ = nullptr;    // where the loop last synchronised
    CodeKind kind_ = CodeKind::Marked;
    int activations_ = 0;
    // the argument lists of native calls, one per depth of activations,
    // kept with their room between calls
    std::vector<std::unique_ptr<VariantArray>> argLists_;
    VariantArray& argList();
    struct NativeCall;
    int pendingTarget_ = -1;   // handler to resume at after an exception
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
