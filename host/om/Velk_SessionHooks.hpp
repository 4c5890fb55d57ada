// Clean-up functions that a fresh session runs (ResetSession), and those that run when one part is
// unloaded (UnloadPart), registered by the host folders and module sources that keep session state of
// their own (pending updates, parts, caches). A hook is registered while its SessionResetHook or
// PartUnloadHook lives, so a library that is unloaded takes its hooks with it.
#pragma once

#include "om/Velk_Object.hpp"

#include <algorithm>
#include <functional>
#include <vector>

namespace Velk::OM::Internal {

struct SessionResetHookEntry {
    void const* registrant;
    std::function<void()> run;
};

inline std::vector<SessionResetHookEntry>& SessionResetHooks()
{
    // Never destroyed: a hook held by a static object that is destroyed after this list, at exit or when
    // its library is unloaded, still unregisters itself.
    static auto* const hooks = new std::vector<SessionResetHookEntry>();
    return *hooks;
}

struct SessionResetHook {
    explicit SessionResetHook(std::function<void()> hook) { SessionResetHooks().push_back({this, std::move(hook)}); }
    ~SessionResetHook()
    {
        auto& hooks = SessionResetHooks();
        hooks.erase(std::remove_if(hooks.begin(), hooks.end(),
                                   [this](SessionResetHookEntry const& entry) { return entry.registrant == this; }),
                    hooks.end());
    }
    SessionResetHook(SessionResetHook const&) = delete;
    SessionResetHook& operator=(SessionResetHook const&) = delete;
};

struct PartUnloadHookEntry {
    void const* registrant;
    std::function<void(tag_t part)> run;
};

inline std::vector<PartUnloadHookEntry>& PartUnloadHooks()
{
    // Never destroyed, as the session reset hooks.
    static auto* const hooks = new std::vector<PartUnloadHookEntry>();
    return *hooks;
}

/// Runs with the tag of a part about to be unloaded, while its objects are still in the session: forget
/// what is kept for the part or for its objects.
struct PartUnloadHook {
    explicit PartUnloadHook(std::function<void(tag_t part)> hook) { PartUnloadHooks().push_back({this, std::move(hook)}); }
    ~PartUnloadHook()
    {
        auto& hooks = PartUnloadHooks();
        hooks.erase(std::remove_if(hooks.begin(), hooks.end(),
                                   [this](PartUnloadHookEntry const& entry) { return entry.registrant == this; }),
                    hooks.end());
    }
    PartUnloadHook(PartUnloadHook const&) = delete;
    PartUnloadHook& operator=(PartUnloadHook const&) = delete;
};

}  // namespace Velk::OM::Internal
