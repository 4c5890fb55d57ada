/*
 * Allocates result arrays for callers and fills them with copied texts, keeping the work in local
 * pointers until each copy has succeeded, so that a failure leaves the caller a zero count and a
 * null array.
 */
#include "tarvicmod/utilities/ind/Tarvic_AutomationResults.hpp"

#include "system/Velk_Memory.hpp"

namespace Velk::Tarvic::Automation {

void* AllocateArray(std::size_t count, std::size_t size, Allocation allocation)
{
    if (allocation == Allocation::Calloc)
        return SM_calloc(count, size);
    return SM_alloc(count * size);
}

int HandOutTexts(std::vector<UString> const& texts, int* count, char*** array)
{
    *count = 0;
    *array = nullptr;
    if (texts.empty())
        return 0;
    auto** made = static_cast<char**>(AllocateArray(texts.size(), sizeof(char*), Allocation::Alloc));
    if (made == nullptr)
        return TVC_AUTOMATION_NO_MEMORY;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        char* const copy = SM_string_copy(texts[i].utf8_str());
        if (copy == nullptr) {
            // Entries from i on were never set, so freeing stops before i: if the copy for index 3
            // fails, made[0] to made[2] go, then the array.
            for (std::size_t j = 0; j < i; ++j)
                SM_free(made[j]);
            SM_free(made);
            return TVC_AUTOMATION_NO_MEMORY;
        }
        made[i] = copy;
    }
    *count = static_cast<int>(texts.size());
    *array = made;
    return 0;
}

}  // namespace Velk::Tarvic::Automation
