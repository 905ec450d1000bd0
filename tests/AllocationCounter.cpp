/*
 * Counts the heap allocations each thread makes while a ScopedAllocationCheck is alive on it. In
 * normal builds the C allocation functions are replaced by versions that count each call and then
 * forward to glibc's __libc_ functions, and every operator new goes through std::malloc or
 * posix_memalign, so it is counted there exactly once. Under the sanitizers MORV_COUNT_NEW makes
 * the operator new helpers count for themselves instead. Every operator delete frees with
 * std::free, since every operator new here got its memory from malloc or posix_memalign. Create
 * the check before the code under test and read allocations() before the check is destroyed.
 */
#include "AllocationCounter.h"

#include <cstdlib>
#include <new>

// Every heap allocation in the process goes through these replacements, so the
// count covers operator new as well as the framework's direct malloc calls.
// Under the sanitizers, whose runtimes own malloc, only operator new is counted.

namespace
{
// Both are thread_local, so allocations made by other threads never reach this thread's count.
thread_local bool counting = false;
thread_local std::size_t allocationCount = 0;

inline void noteAllocation() noexcept
{
    if (counting)
        ++allocationCount;
}
} // namespace

#if !defined(MORV_SANITIZED)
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
        noteAllocation();
        return __libc_realloc (p, size);
    }

    void* memalign (std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    void* aligned_alloc (std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        return __libc_memalign (alignment, size);
    }

    int posix_memalign (void** out, std::size_t alignment, std::size_t size)
    {
        noteAllocation();
        void* p = __libc_memalign (alignment, size);
        if (p == nullptr)
            return 12; // ENOMEM
        *out = p;
        return 0;
    }
}
// With malloc replaced, operator new is already counted through std::malloc, so counting it again
// here would count each new twice.
#define MORV_COUNT_NEW 0
#else
#define MORV_COUNT_NEW 1
#endif

namespace
{
void* allocate (std::size_t size)
{
    if (MORV_COUNT_NEW)
        noteAllocation();
    // A request for zero bytes becomes one byte, so a zero-size new still gets a non-null pointer
    // of its own.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (MORV_COUNT_NEW)
        noteAllocation();
    void* p = nullptr;
    if (posix_memalign (&p, static_cast<std::size_t> (alignment), size == 0 ? 1 : size) == 0)
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size)
{
    return allocate (size);
}
void* operator new[] (std::size_t size)
{
    return allocate (size);
}
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // The nothrow forms turn the std::bad_alloc from allocate into a null result.
    try
    {
        return allocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try
    {
        return allocate (size);
    }
    catch (...)
    {
        return nullptr;
    }
}
void* operator new (std::size_t size, std::align_val_t alignment)
{
    return allocateAligned (size, alignment);
}
void* operator new[] (std::size_t size, std::align_val_t alignment)
{
    return allocateAligned (size, alignment);
}
// Each form of delete, sized or aligned, frees with std::free, matching the malloc or
// posix_memalign that served the new.
void operator delete (void* p) noexcept
{
    std::free (p);
}
void operator delete[] (void* p) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::size_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::size_t) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::align_val_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::align_val_t) noexcept
{
    std::free (p);
}
void operator delete (void* p, std::size_t, std::align_val_t) noexcept
{
    std::free (p);
}
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept
{
    std::free (p);
}

namespace morvtest
{
// The count is a thread-wide running total; the check only remembers where it stood when it was
// created.
ScopedAllocationCheck::ScopedAllocationCheck() noexcept
    : startCount (allocationCount)
{
    counting = true;
}

ScopedAllocationCheck::~ScopedAllocationCheck()
{
    // Counting is a flag rather than a depth, so destroying any check stops counting for the whole
    // thread.
    counting = false;
}

std::size_t ScopedAllocationCheck::allocations() const noexcept
{
    // Allocations this thread has made since the check was created.
    return allocationCount - startCount;
}
} // namespace morvtest
