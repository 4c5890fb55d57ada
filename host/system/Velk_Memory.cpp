/*
 * Wraps the C allocator with a count of live blocks and a switch for injected failures: SM_alloc
 * and SM_calloc ask InjectedFailure first and pass their result through Counted, and SM_free takes
 * the block off the count again.
 */
#include "Velk_Memory.hpp"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

std::atomic<long long> g_live{0};
// Injected failures: skip this many allocations, then fail this many.
std::atomic<int> g_skip{0};
std::atomic<int> g_fail{0};

bool InjectedFailure()
{
    if (g_fail.load(std::memory_order_relaxed) <= 0)
        return false;
    // After SM_fail_allocations(2, 1) two allocations succeed here, the third fails, and g_fail at
    // 0 lets the fourth through.
    if (g_skip.load(std::memory_order_relaxed) > 0) {
        --g_skip;
        return false;
    }
    --g_fail;
    return true;
}

void* Counted(void* memory)
{
    if (memory)
        ++g_live;
    return memory;
}

}  // namespace

void* SM_alloc(std::size_t size)
{
    if (InjectedFailure())
        return nullptr;
    // malloc(0) may return null, which callers would take for a failure, so one byte is asked for.
    return Counted(std::malloc(size == 0 ? 1 : size));
}

void* SM_calloc(std::size_t count, std::size_t size)
{
    if (InjectedFailure())
        return nullptr;
    return Counted(std::calloc(count == 0 ? 1 : count, size == 0 ? 1 : size));
}

void SM_free(void* memory)
{
    if (memory == nullptr)
        return;
    --g_live;
    std::free(memory);
}

char* SM_string_copy(const char* text)
{
    if (text == nullptr)
        text = "";
    std::size_t size = std::strlen(text) + 1;
    auto* copy = static_cast<char*>(SM_alloc(size));
    if (copy)
        std::memcpy(copy, text, size);
    return copy;
}

long long SM_ask_live_allocations()
{
    return g_live.load();
}

void SM_fail_allocations(int skip, int count)
{
    g_skip = skip < 0 ? 0 : skip;
    g_fail = count < 0 ? 0 : count;
}
