/*
 * Looks texts up in a process-wide table keyed by key and context together, which SetTranslation
 * fills and Localize reads, and keeps library names in a separate list that neither of them
 * consults.
 */
#include "system/Velk_L10N.hpp"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Velk::System::L10N {

namespace {

std::map<std::pair<std::string, std::string>, std::string>& Catalogue()
{
    static std::map<std::pair<std::string, std::string>, std::string> catalogue;
    return catalogue;
}

std::vector<std::string>& Libraries()
{
    // Made on first use, so registrants constructed during static initialisation can append to it
    // in any order.
    static std::vector<std::string> libraries;
    return libraries;
}

}  // namespace

LibraryRegistrant::LibraryRegistrant(const char* libraryName)
{
    std::string const name = libraryName ? libraryName : "";
    for (std::string const& known : Libraries()) {
        if (known == name)
            return;
    }
    Libraries().push_back(name);
}

std::vector<std::string> RegisteredLibraries()
{
    return Libraries();
}

UString Localize(const char*, const char* key, const char* englishDefault, const char* context, const void*)
{
    auto found = Catalogue().find({key ? key : "", context ? context : ""});
    if (found != Catalogue().end())
        return UString(found->second);
    return UString(englishDefault ? englishDefault : "");
}

void SetTranslation(const char* key, const char* context, UString const& text)
{
    std::pair<std::string, std::string> entry{key ? key : "", context ? context : ""};
    // Erasing the entry, rather than storing an empty text, lets Localize fall back to the default
    // again.
    if (text.empty())
        Catalogue().erase(entry);
    else
        Catalogue()[entry] = text.utf8();
}

}  // namespace Velk::System::L10N
