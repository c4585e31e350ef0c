#include "value.h"

#include <sanitizer/asan_interface.h>

namespace kestro::pascal {

namespace {

// Each thread keeps its own blocks; they go back to the heap when it ends.
// A kept block is poisoned for the address checker, so a text used after
// it was freed is caught as if the heap had it.
struct FreeTexts {
    static constexpr int kKept = 64;
    void* blocks[kKept];
    int count = 0;
    bool closed = false;   // a text freed after the thread's own end goes to the heap
    ~FreeTexts()
    {
        while (count) {
            void* p = blocks[--count];
            ASAN_UNPOISON_MEMORY_REGION(p, sizeof(StrObj));
            ::operator delete(p);
        }
        closed = true;
    }
};

thread_local FreeTexts t_freeTexts;

} // namespace

void* StrObj::operator new(std::size_t size)
{
    if (size == sizeof(StrObj)) {
        FreeTexts& f = t_freeTexts;
        if (f.count) {
            void* p = f.blocks[--f.count];
            ASAN_UNPOISON_MEMORY_REGION(p, sizeof(StrObj));
            return p;
        }
    }
    return ::operator new(size);
}

void StrObj::operator delete(void* p, std::size_t size) noexcept
{
    if (size == sizeof(StrObj)) {
        FreeTexts& f = t_freeTexts;
        if (!f.closed && f.count < FreeTexts::kKept) {
            ASAN_POISON_MEMORY_REGION(p, sizeof(StrObj));
            f.blocks[f.count++] = p;
            return;
        }
    }
    ::operator delete(p);
}

} // namespace kestro::pascal
