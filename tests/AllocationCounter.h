#pragma once

#include <cstddef>

// Global operator new/delete replacements that count heap allocations made
// while a ScopedAllocationCheck is alive on the current thread.
namespace morvtest
{
class ScopedAllocationCheck
{
public:
    ScopedAllocationCheck() noexcept;
    ~ScopedAllocationCheck();

    std::size_t allocations() const noexcept;

    ScopedAllocationCheck (const ScopedAllocationCheck&) = delete;
    ScopedAllocationCheck& operator= (const ScopedAllocationCheck&) = delete;

private:
    std::size_t startCount;
};
} // namespace morvtest
