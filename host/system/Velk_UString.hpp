// Velk::UString: text held as UTF-8 bytes. Comparison operators compare bytes; the
// case-insensitive forms fold ASCII letters only.
#pragma once

#include <compare>
#include <cstddef>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace Velk {

class UString {
public:
    UString() = default;
    UString(const char* utf8) : m_text(utf8 ? utf8 : "") {}
    UString(std::string utf8) : m_text(std::move(utf8)) {}
    UString(std::string_view utf8) : m_text(utf8) {}

    /// The UTF-8 bytes.
    const std::string& utf8() const noexcept { return m_text; }
    const char* utf8_str() const noexcept { return m_text.c_str(); }
    const char* c_str() const noexcept { return m_text.c_str(); }
    operator std::string_view() const noexcept { return m_text; }

    bool empty() const noexcept { return m_text.empty(); }
    /// Length in bytes.
    std::size_t size() const noexcept { return m_text.size(); }
    /// Number of code points (malformed bytes count one each).
    std::size_t length() const noexcept;

    /// A zero-terminated copy made with SM_string_copy, owned by the caller.
    char* copy() const;

    /// The text split at every occurrence of any of the separator characters. Empty fields are
    /// kept ("a,,b" gives three fields, "" gives one empty field) unless dropEmpty is set.
    std::vector<UString> split(std::string_view separators, bool dropEmpty = false) const;
    /// The text without leading and trailing ASCII white space (CR and LF included).
    UString trim() const;
    /// The text without any ASCII white space.
    UString removeBlanks() const;
    UString toLower() const;
    UString toUpper() const;
    bool startsWith(std::string_view prefix) const noexcept { return m_text.starts_with(prefix); }
    bool endsWith(std::string_view suffix) const noexcept { return m_text.ends_with(suffix); }

    /// <0, 0, >0 comparing with ASCII case folded.
    int compareNoCase(std::string_view other) const noexcept;
    bool equalsNoCase(std::string_view other) const noexcept { return compareNoCase(other) == 0; }

    UString& operator+=(std::string_view more) { m_text += more; return *this; }
    friend UString operator+(UString a, std::string_view b) { a += b; return a; }

    friend bool operator==(UString const& a, UString const& b) noexcept { return a.m_text == b.m_text; }
    friend bool operator==(UString const& a, const char* b) noexcept { return a.m_text == (b ? b : ""); }
    friend std::strong_ordering operator<=>(UString const& a, UString const& b) noexcept
    {
        return a.m_text.compare(b.m_text) <=> 0;
    }
    friend std::ostream& operator<<(std::ostream& out, UString const& text) { return out << text.m_text; }

    /// Orders by the bytes of the UTF-8 text (upper case before lower case).
    struct BytewiseComparator {
        bool operator()(UString const& a, UString const& b) const noexcept { return a.m_text < b.m_text; }
    };

private:
    std::string m_text;
};

}  // namespace Velk

template <>
struct std::hash<Velk::UString> {
    std::size_t operator()(Velk::UString const& text) const noexcept { return std::hash<std::string>()(text.utf8()); }
};
