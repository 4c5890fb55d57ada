// Results that automation members hand to their callers. Everything handed out is allocated with the host
// memory manager and belongs to the caller, who frees it with SM_free (a text array: each text, then the
// array). When an array cannot be allocated, the member answers 80000151 and hands out nothing: the count
// is 0, the array null, and whatever was allocated on the way is freed again.
#pragma once

#include "om/Velk_Object.hpp"
#include "system/Velk_UString.hpp"

#include <cstddef>
#include <vector>

namespace Velk::Tarvic::Automation {

/// An array result could not be allocated.
inline constexpr int TVC_AUTOMATION_NO_MEMORY = 80000151;
/// A null pointer where the member needs values (the host's null-pointer number).
inline constexpr int TVC_AUTOMATION_NULL_ARGUMENT = 68;

/// How an array result is allocated.
enum class Allocation {
    Alloc,            // SM_alloc; nothing allocated for no elements (count 0, null array)
    Calloc,           // SM_calloc; nothing allocated for no elements
    AllocEvenEmpty,   // SM_alloc, also for no elements (an empty array the caller frees)
};

/// count elements of size bytes from the host memory manager, null when it has none to give.
void* AllocateArray(std::size_t count, std::size_t size, Allocation allocation);

/// Hands out a copy of elements as (count, array); 0, or 80000151 with count 0 and a null array.
template <class T>
int HandOutArray(std::vector<T> const& elements, Allocation allocation, int* count, T** array)
{
    *count = 0;
    *array = nullptr;
    if (elements.empty() && allocation != Allocation::AllocEvenEmpty)
        return 0;
    T* const made = static_cast<T*>(AllocateArray(elements.size(), sizeof(T), allocation));
    if (made == nullptr)
        return TVC_AUTOMATION_NO_MEMORY;
    for (std::size_t i = 0; i < elements.size(); ++i)
        made[i] = elements[i];
    *count = static_cast<int>(elements.size());
    *array = made;
    return 0;
}

/// Hands out one SM_string_copy per text in an SM_alloc array; nothing for no texts. 0, or 80000151 with
/// count 0, a null array and every copy made so far freed again.
int HandOutTexts(std::vector<UString> const& texts, int* count, char*** array);

}  // namespace Velk::Tarvic::Automation
