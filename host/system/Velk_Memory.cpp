#include "Velk_Memory.hpp"

#include <cstdlib>
#include <cstring>
#include <new>

void* SM_alloc(std::size_t size)
{
    void* memory = std::malloc(size == 0 ? 1 : size);
    if (memory == nullptr)
        throw std::bad_alloc();
    return memory;
}

void* SM_calloc(std::size_t count, std::size_t size)
{
    void* memory = std::calloc(count == 0 ? 1 : count, size == 0 ? 1 : size);
    if (memory == nullptr)
        throw std::bad_alloc();
    return memory;
}

void SM_free(void* memory)
{
    std::free(memory);
}

char* SM_string_copy(const char* text)
{
    if (text == nullptr)
        text = "";
    std::size_t size = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(SM_alloc(size));
    std::memcpy(copy, text, size);
    return copy;
}
