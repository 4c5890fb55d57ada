// The host memory manager (for results handed to automation callers, who free them with SM_free)
// and the host's shared pointer.
#pragma once

#include <cstddef>
#include <memory>

void* SM_alloc(std::size_t size);
void* SM_calloc(std::size_t count, std::size_t size);
void SM_free(void* memory);
/// A zero-terminated copy the caller frees with SM_free; null gives a copy of the empty text.
char* SM_string_copy(const char* text);

namespace Velk::Memory {

template <class T>
using SharedPtr = std::shared_ptr<T>;

template <class T, class... Args>
SharedPtr<T> MakeShared(Args&&... args)
{
    return std::make_shared<T>(std::forward<Args>(args)...);
}

}  // namespace Velk::Memory
