// Localisation: user-visible texts looked up by key and context, with an English default. The host
// here ships no catalogue: a text is its default unless a translation was entered.
#pragma once

#include "system/Velk_UString.hpp"

#include <string>
#include <vector>

namespace Velk::System::L10N {

/// The text of key in context: an entered translation, else englishDefault. sourceFile names the
/// caller's source for the catalogue tools; none is reserved.
UString Localize(const char* sourceFile, const char* key, const char* englishDefault, const char* context,
                 const void* none = nullptr);

/// Registers a library's name with the localisation service while the library is loaded; the name
/// stays registered after the library is unloaded, as the catalogue keeps its texts.
class LibraryRegistrant {
public:
    explicit LibraryRegistrant(const char* libraryName);
    LibraryRegistrant(LibraryRegistrant const&) = delete;
    LibraryRegistrant& operator=(LibraryRegistrant const&) = delete;
};

/// The library names registered so far, in registration order (each once).
std::vector<std::string> RegisteredLibraries();

/// Enters a translation (for tests of callers that show texts); an empty text removes it.
void SetTranslation(const char* key, const char* context, UString const& text);

}  // namespace Velk::System::L10N
