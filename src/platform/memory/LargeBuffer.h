#pragma once
// Memory for large blocks that are filled once and read many times (a loaded
// file, the index of its lines). Blocks of a few megabytes and more are
// mapped on their own, aligned, so that the kernel can back them with huge
// pages: touching a fresh 4 KiB page costs a page fault each, and on some
// machines a fault costs as much as copying the page many times over.

#include <cstddef>
#include <memory>

namespace kestro {

void* largeAlloc(std::size_t bytes);
void largeFree(void* p) noexcept;
// The bytes of the blocks mapped on their own and not freed yet: the heap's
// own figures do not count them.
std::size_t largeBytesMapped() noexcept;

struct LargeFree {
    void operator()(void* p) const noexcept { largeFree(p); }
};

// An owned, uninitialised block.
class LargeBuffer {
public:
    LargeBuffer() = default;
    explicit LargeBuffer(std::size_t bytes) : data_(static_cast<char*>(largeAlloc(bytes))), size_(bytes) {}
    char* data() const { return data_.get(); }
    std::size_t size() const { return size_; }
    // Forgets the tail (the memory stays with the block).
    void shrink(std::size_t bytes) { size_ = bytes < size_ ? bytes : size_; }

private:
    std::unique_ptr<char, LargeFree> data_;
    std::size_t size_ = 0;
};

// For standard containers whose arrays grow large.
template <class T>
struct LargeAllocator {
    using value_type = T;
    LargeAllocator() = default;
    template <class U>
    LargeAllocator(const LargeAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(largeAlloc(n * sizeof(T))); }
    void deallocate(T* p, std::size_t) noexcept { largeFree(p); }
    template <class U>
    bool operator==(const LargeAllocator<U>&) const noexcept { return true; }
};

} // namespace kestro
