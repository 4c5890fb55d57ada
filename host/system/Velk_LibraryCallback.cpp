/*
 * Keeps a process-wide list in which each living registrant has one entry, added by its
 * constructor, removed by its destructor and searched by GetInterfaceInternal.
 */
#include "system/Velk_LibraryCallback.hpp"

#include <string>
#include <vector>

namespace Velk::System {

namespace {

struct Entry {
    std::string library;
    std::string interfaceName;
    // Not owned. GetInterface casts it straight to I*, so it must be registered as an I*, not as a
    // pointer to a class derived from it.
    void* face;
    LibraryCallbackRegistrant const* owner;
};

// Registrations happen at static initialisation, in any order: the list is made on first use.
std::vector<Entry>& Entries()
{
    static std::vector<Entry> entries;
    return entries;
}

}  // namespace

LibraryCallbackRegistrant::LibraryCallbackRegistrant(const char* library, const char* interfaceName, void* face)
    : m_library(library), m_interfaceName(interfaceName), m_face(face)
{
    Entries().push_back({library ? library : "", interfaceName ? interfaceName : "", face, this});
}

LibraryCallbackRegistrant::~LibraryCallbackRegistrant()
{
    std::vector<Entry>& entries = Entries();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        // Matched by address, since two registrants may carry the same names.
        if (it->owner == this) {
            entries.erase(it);
            break;
        }
    }
}

void* LibraryCallbackRegistrant::GetInterfaceInternal(const char* library, const char* interfaceName)
{
    if (library == nullptr || interfaceName == nullptr)
        return nullptr;
    std::vector<Entry> const& entries = Entries();
    // Newest first: after A and then B under the same names this finds B, and A again once B's
    // registrant is gone.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        if (it->library == library && it->interfaceName == interfaceName)
            return it->face;
    return nullptr;
}

}  // namespace Velk::System
