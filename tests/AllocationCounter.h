#pragma once

#include <cstddef>

// Defined in builds with AddressSanitizer or ThreadSanitizer, whose runtimes
// own malloc. GCC announces them with macros, clang through __has_feature.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define MORV_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define MORV_SANITIZED 1
#endif
#endif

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
