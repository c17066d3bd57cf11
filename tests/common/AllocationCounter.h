#pragma once

#include <cstddef>

namespace test
{
    // Counts heap allocations made on the calling thread while an instance is alive: every form
    // of the global operator new, and (outside sanitizer builds, which intercept it themselves)
    // malloc, calloc, realloc and aligned_alloc, also when a loaded plug-in calls them.
    class ScopedAllocationCounter
    {
    public:
        ScopedAllocationCounter();
        ~ScopedAllocationCounter();

        std::size_t count() const noexcept;

        ScopedAllocationCounter (const ScopedAllocationCounter&) = delete;
        ScopedAllocationCounter& operator= (const ScopedAllocationCounter&) = delete;
    };
}
