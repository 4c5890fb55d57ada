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

/// One list of hooks: the functions that run, each with what registered it.
template <class Signature>
struct HookEntry {
    void const* registrant;
    std::function<Signature> run;
};

/// A hook registered while it lives. Kind tells the lists apart (SessionResetHook, PartUnloadHook).
template <class Kind, class Signature>
struct RegisteredHook {
    using Entry = HookEntry<Signature>;
    static std::vector<Entry>& List()
    {
        // Never destroyed: a hook held by a static object that is destroyed after this list, at exit or
        // when its library is unloaded, still unregisters itself.
        static auto* const hooks = new std::vector<Entry>();
        return *hooks;
    }
    explicit RegisteredHook(std::function<Signature> hook) { List().push_back({this, std::move(hook)}); }
    ~RegisteredHook()
    {
        auto& hooks = List();
        hooks.erase(std::remove_if(hooks.begin(), hooks.end(), [this](Entry const& entry) { return entry.registrant == this; }),
                    hooks.end());
    }
    RegisteredHook(RegisteredHook const&) = delete;
    RegisteredHook& operator=(RegisteredHook const&) = delete;
};

struct SessionResetKind;
struct PartUnloadKind;

/// Runs when a fresh session starts (ResetSession).
using SessionResetHook = RegisteredHook<SessionResetKind, void()>;
/// Runs with the tag of a part about to be unloaded (UnloadPart), while its objects are still in the
/// session: forget what is kept for the part or for its objects.
using PartUnloadHook = RegisteredHook<PartUnloadKind, void(tag_t part)>;

inline std::vector<SessionResetHook::Entry>& SessionResetHooks()
{
    return SessionResetHook::List();
}

inline std::vector<PartUnloadHook::Entry>& PartUnloadHooks()
{
    return PartUnloadHook::List();
}

}  // namespace Velk::OM::Internal
