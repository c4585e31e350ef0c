#pragma once
// What the VM does with the host: the registered functions it calls and
// the host objects it reaches by handle. Members are read, written, called
// and indexed by name (published properties first, then registered
// members, then owned components); class names and class checks go through
// the handle table; references are resolved by the host's hook. Each place
// in the code keeps the member it reached last.

#include "platform/pascal/binding/Objects.h"
#include "platform/pascal/vm.h"

#include <QHash>
#include <memory>

namespace kestro::pascal {

class HostAccess {
public:
    // activations: the VM's count of runs and host calls under way; a host
    // call counts as one while it runs, so that a script it calls back
    // takes an argument list of its own
    HostAccess(Vm::Env& env, int& activations);

    // An instruction's operands: the member's name and the static class, as constants.
    using Site = const std::int32_t*;

    // A new outermost run: the places forget the members they reached.
    void newRun();
    Value callFunction(int ext, Value* args, int n);
    Value get(const Value& obj, Site site);
    void set(const Value& obj, Site site, const Value& v);
    Value call(const Value& obj, Site site, Value* args, int n);
    // obj[args] or obj.Name[args]; written when setValue is given
    Value index(const Value& obj, Site site, Value* args, int n, const Value* setValue);
    // whether `with obj` means obj's member of the site's name
    bool has(const Value& obj, Site site);
    bool isA(std::uint32_t h, const QString& cls);
    QString className(std::uint32_t h);
    // a reference the host resolves: the name, a NUL, the field
    Value reference(const QString& key);

private:
    struct NativeCall;
    VariantArray& argList();
    const ObjectInfo* objectOf(std::uint32_t h);
    const MemberInfo* findMember(const QString& cls, const QString& name, const ClassInfo** owner = nullptr);
    bool hasMember(std::uint32_t h, const QString& name);
    Value callResolved(const MemberInfo* m, std::uint32_t h, Value* args, int n);
    Value indexResolved(const MemberInfo* m, std::uint32_t h, Value* args, int n, const Value* setValue);
    Value indexValue(Value v, Value* args, int n, const Value* setValue);
    const MemberInfo* defaultProperty(std::uint32_t h);
    void forgetSites();

    Vm::Env& env_;
    int& activations_;
    // the argument lists of host calls, one per depth of activations,
    // kept with their room between calls
    std::vector<std::unique_ptr<VariantArray>> argLists_;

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
    binding::MemberCache defaultCache_;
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
};

} // namespace kestro::pascal
