#pragma once

#include <cstddef>

namespace test
{
    // Counts heap allocations made on the calling thread while an instance is alive. The global
    // operator new of every test program reports to it.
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
