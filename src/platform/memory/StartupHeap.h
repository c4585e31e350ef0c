#pragma once
// The heap a start-up fills with its thousands of small objects (forms,
// controls, their properties), taken from the system in one piece advised for
// huge pages. Touching each fresh 4 KiB page costs a page fault, and on some
// machines a fault costs as much as the work done on the page; in 2 MiB pages
// a start-up takes a few faults instead of thousands.

#include <cstddef>

namespace kestro {

class StartupHeap {
public:
    // Grows the heap by `bytes` now (address space only: nothing is touched).
    explicit StartupHeap(std::size_t bytes = std::size_t(64) << 20);
    // Ends the wide growth: what is left unused goes back at later frees.
    ~StartupHeap() { end(); }
    void end();

    StartupHeap(const StartupHeap&) = delete;
    StartupHeap& operator=(const StartupHeap&) = delete;

private:
    bool active_ = false;
};

} // namespace kestro
