// Clean-up functions that a fresh session runs (ResetSession), registered by the host folders that keep
// session state of their own (pending updates, parts).
#pragma once

#include <functional>
#include <vector>

namespace Velk::OM::Internal {

inline std::vector<std::function<void()>>& SessionResetHooks()
{
    static std::vector<std::function<void()>> hooks;
    return hooks;
}

struct SessionResetHook {
    explicit SessionResetHook(std::function<void()> hook) { SessionResetHooks().push_back(std::move(hook)); }
};

}  // namespace Velk::OM::Internal
