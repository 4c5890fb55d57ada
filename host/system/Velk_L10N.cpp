#include "system/Velk_L10N.hpp"

#include <map>
#include <string>
#include <utility>

namespace Velk::System::L10N {

namespace {

std::map<std::pair<std::string, std::string>, std::string>& Catalogue()
{
    static std::map<std::pair<std::string, std::string>, std::string> catalogue;
    return catalogue;
}

}  // namespace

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
    if (text.empty())
        Catalogue().erase(entry);
    else
        Catalogue()[entry] = text.utf8();
}

}  // namespace Velk::System::L10N
