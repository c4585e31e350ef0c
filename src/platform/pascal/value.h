#pragma once
// The VM's own value: 16 bytes, unboxed numbers, reference-counted heap
// objects for strings, arrays and exceptions. Strings and arrays are
// copy-on-write: a writer detaches when the count is above one.

#include <QString>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestro::pascal {

// Wide: an integer a variant holds as Int64 (typed code keeps every integer as Int).
enum class Tag : std::uint8_t { Empty, Null, Int, Float, Bool, Curr, Date, Ref, Wide, Str, Arr, Exc, Set };

struct Value;

// An integer cut to 32 bits, as Integer arithmetic wraps.
inline std::int32_t wrap32(std::int64_t v) { return std::int32_t(std::uint32_t(std::uint64_t(v))); }

struct HeapObj {
    std::int32_t rc = 1;
    virtual ~HeapObj() = default;
};

// Texts come and go at every turn of a loop over strings: a few freed
// blocks wait for the next text instead of going back to the heap.
struct StrObj final : HeapObj {
    QString s;
    static void* operator new(std::size_t size);
    static void operator delete(void* p, std::size_t size) noexcept;
};

struct ArrObj final : HeapObj {
    std::vector<Value> v;
    std::int64_t low = 0;
    std::int32_t dims = 1;   // a variant array's dimensions: the elements of one above 1 are its rows
    std::uint8_t elements = 0;   // a variant array's: the type (Variant::Type) of a new element's zero
};

struct ExcObj final : HeapObj {
    QString cls, msg, pos, unit;
};

// A set of up to 256 items (ordinals 0..255). Never changed once shared:
// set operations make a new one.
struct SetObj final : HeapObj {
    std::uint64_t w[4] = {};
    bool has(std::int64_t i) const { return i >= 0 && i < 256 && (w[i >> 6] >> (i & 63)) & 1; }
    void put(std::int64_t i, bool on)
    {
        if (i < 0 || i >= 256) return;
        if (on) w[i >> 6] |= std::uint64_t(1) << (i & 63);
        else w[i >> 6] &= ~(std::uint64_t(1) << (i & 63));
    }
};

struct Value {
    Tag t = Tag::Empty;
    union { std::int64_t i; double d; HeapObj* h; Value* r; };

    Value() noexcept : i(0) {}
    static Value integer(std::int64_t v) { Value x; x.t = Tag::Int; x.i = v; return x; }
    static Value wide(std::int64_t v) { Value x; x.t = Tag::Wide; x.i = v; return x; }
    static Value real(double v, Tag tag = Tag::Float) { Value x; x.t = tag; x.d = v; return x; }
    static Value boolean(bool v) { Value x; x.t = Tag::Bool; x.i = v; return x; }
    static Value null() { Value x; x.t = Tag::Null; return x; }
    static Value ref(Value* p) { Value x; x.t = Tag::Ref; x.r = p; return x; }
    static Value str(QString s) { auto* o = new StrObj; o->s = std::move(s); Value x; x.t = Tag::Str; x.h = o; return x; }
    static Value arr(ArrObj* o) { Value x; x.t = Tag::Arr; x.h = o; return x; }
    static Value set(SetObj* o) { Value x; x.t = Tag::Set; x.h = o; return x; }
    static Value exc(QString cls, QString msg, QString pos = {})
    {
        auto* o = new ExcObj; o->cls = std::move(cls); o->msg = std::move(msg); o->pos = std::move(pos);
        Value x; x.t = Tag::Exc; x.h = o; return x;
    }

    // Copies and moves are the VM's hottest code: the number case stays
    // inline, dropping the last reference to a heap object does not.
    bool heap() const noexcept { return t >= Tag::Str; }
    [[gnu::always_inline]] Value(const Value& o) noexcept : t(o.t), i(o.i) { if (heap()) ++h->rc; }
    [[gnu::always_inline]] Value(Value&& o) noexcept : t(o.t), i(o.i) { o.t = Tag::Empty; }
    [[gnu::always_inline]] Value& operator=(const Value& o) noexcept
    {
        if (o.heap()) ++o.h->rc;
        release();
        t = o.t; i = o.i;
        return *this;
    }
    [[gnu::always_inline]] Value& operator=(Value&& o) noexcept
    {
        if (this != &o) { release(); t = o.t; i = o.i; o.t = Tag::Empty; }
        return *this;
    }
    [[gnu::always_inline]] ~Value() { release(); }
    [[gnu::always_inline]] void release() noexcept
    {
        if (heap()) drop(h);
        t = Tag::Empty;
    }
    [[gnu::noinline]] static void drop(HeapObj* o) noexcept { if (--o->rc == 0) delete o; }

    const QString& s() const { return static_cast<StrObj*>(h)->s; }
    ArrObj* a() const { return static_cast<ArrObj*>(h); }
    ExcObj* e() const { return static_cast<ExcObj*>(h); }
    const SetObj* bits() const { return static_cast<const SetObj*>(h); }

    // Unshared string to write into; an empty value becomes "".
    QString& mutableStr()
    {
        if (t != Tag::Str) { *this = str({}); }
        else if (h->rc > 1) { *this = str(s()); }
        return static_cast<StrObj*>(h)->s;
    }
    ArrObj* mutableArr()
    {
        if (t != Tag::Arr) { *this = arr(new ArrObj); }
        else if (h->rc > 1) {
            auto* c = new ArrObj; c->v = a()->v; c->low = a()->low; c->dims = a()->dims; c->elements = a()->elements;
            *this = arr(c);
        }
        return a();
    }
};

} // namespace kestro::pascal
