/*
 * Replaces every form of the global operator new and delete. On glibc builds that are not
 * instrumented, it also replaces malloc, calloc, realloc and aligned_alloc, so heap allocations
 * can be counted. The counting flag and the tally are thread_local, so only allocations on the
 * thread that owns a ScopedAllocationCounter are counted. Every allocation ends up in malloc or
 * aligned_alloc, which is why every delete form can release memory with free.
 */
#include "common/AllocationCounter.h"

#include <cstdlib>
#include <new>

// Sanitizer builds intercept malloc themselves; there only operator new is counted.
#if defined(ZORVANE_INSTRUMENTED) || ! defined(__GLIBC__)
 #define ZORVANE_COUNT_MALLOC 0
#else
 // Set when the malloc family below takes over from glibc's, so C allocations are counted as well.
 #define ZORVANE_COUNT_MALLOC 1
#endif

namespace
{
    thread_local bool counting = false;
    thread_local std::size_t allocations = 0;

    inline void noteAllocation() noexcept
    {
        if (counting)
            ++allocations;
    }

    // operator new counts here only when malloc does not count for it.
    inline void noteNewAllocation() noexcept
    {
        // When malloc is counted, the std::malloc call that follows already counts this
        // allocation. Counting it here too would count it twice.
        if (! ZORVANE_COUNT_MALLOC)
            noteAllocation();
    }

    void* tryAllocate (std::size_t size) noexcept
    {
        noteNewAllocation();
        // A zero-size new must still return a distinct non-null pointer, so at least one byte is
        // asked for.
        return std::malloc (size == 0 ? 1 : size);
    }

    void* tryAllocateAligned (std::size_t size, std::align_val_t alignment) noexcept
    {
        noteNewAllocation();
        const auto a = static_cast<std::size_t> (alignment);
        // aligned_alloc needs the size to be a multiple of the alignment. For example, 10 bytes at
        // 16-byte alignment becomes 16, and a size of 0 becomes one alignment unit.
        const auto rounded = (size + a - 1) / a * a;
        return std::aligned_alloc (a, rounded == 0 ? a : rounded);
    }

    void* allocate (std::size_t size)
    {
        if (void* p = tryAllocate (size))
            return p;

        // The throwing forms of new turn a null result into bad_alloc, while the nothrow forms
        // return null.
        throw std::bad_alloc();
    }

    void* allocateAligned (std::size_t size, std::align_val_t alignment)
    {
        if (void* p = tryAllocateAligned (size, alignment))
            return p;

        throw std::bad_alloc();
    }
}

#if ZORVANE_COUNT_MALLOC
// glibc lets a program replace its malloc family; these forward to glibc's own allocator, so
// plain C allocations (the framework's heap blocks, a plug-in's buffers) are counted as well.
extern "C"
{
    void* __libc_malloc (std::size_t);
    void* __libc_calloc (std::size_t, std::size_t);
    void* __libc_realloc (void*, std::size_t);
    void* __libc_memalign (std::size_t, std::size_t);

    void* malloc (std::size_t size)
    {
        noteAllocation();
        return __libc_malloc (size);
    }

    void* calloc (std::size_t count, std::size_t size)
    {
        noteAllocation();
        return __libc_calloc (count, size);
    }

    void* realloc (void* p, std::size_t size)
    {
        // Every realloc call counts as one allocation, whether it grows, shrinks or moves the
        // block.
        noteAllocation();
        return __libc_realloc (p, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }
}
#endif

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return tryAllocate (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return tryAllocate (size); }
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return tryAllocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return tryAllocateAligned (size, a); }

void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free (p); }

namespace test
{
    ScopedAllocationCounter::ScopedAllocationCounter()
    {
        // The tally and the flag are per thread and shared by all instances, so creating a counter
        // clears whatever this thread had counted before.
        allocations = 0;
        counting = true;
    }

    ScopedAllocationCounter::~ScopedAllocationCounter()
    {
        // Counting stops, but the tally stays readable until the next counter on this thread
        // resets it.
        counting = false;
    }

    std::size_t ScopedAllocationCounter::count() const noexcept
    {
        return allocations;
    }
}
