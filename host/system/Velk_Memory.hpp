// The host memory manager (for results handed to automation callers, who free them with SM_free)
// and the host's shared pointer.
#pragma once

#include <cstddef>
#include <memory>

/// A block the caller frees with SM_free; a size of 0 still gives a block. Null when the allocation fails
/// (also a failure injected with SM_fail_allocations).
void* SM_alloc(std::size_t size);
/// The same, zero-filled.
void* SM_calloc(std::size_t count, std::size_t size);
/// Frees a block of SM_alloc, SM_calloc or SM_string_copy; null does nothing.
void SM_free(void* memory);
/// A zero-terminated copy the caller frees with SM_free; null gives a copy of the empty text. Null when
/// the allocation fails.
char* SM_string_copy(const char* text);

/// The number of blocks allocated by SM_alloc, SM_calloc and SM_string_copy and not yet freed.
long long SM_ask_live_allocations();
/// Lets the next skip allocations succeed and makes the count after them fail (0, 0: none fail).
void SM_fail_allocations(int skip, int count);

namespace Velk::Memory {

template <class T>
using SharedPtr = std::shared_ptr<T>;

template <class T, class... Args>
SharedPtr<T> MakeShared(Args&&... args)
{
    return std::make_shared<T>(std::forward<Args>(args)...);
}

}  // namespace Velk::Memory
