/*
 * Implements the UString operations that need more than a plain call to std::string. White space
 * and letter case are recognised in ASCII only, which leaves multi-byte characters intact because
 * all their bytes are 0x80 or above. The transforming methods build a new text and leave the
 * object unchanged.
 */
#include "Velk_UString.hpp"

#include "Velk_Memory.hpp"

#include <algorithm>

namespace Velk {

namespace {

bool IsAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

char FoldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

}  // namespace

std::size_t UString::length() const noexcept
{
    // Continuation bytes are 10xxxxxx; every other byte starts a code point.
    return static_cast<std::size_t>(std::count_if(m_text.begin(), m_text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

char* UString::copy() const
{
    // SM_string_copy measures with strlen, so the copy ends at the first zero byte in the text; it
    // is null when the allocation fails.
    return SM_string_copy(m_text.c_str());
}

std::vector<UString> UString::split(std::string_view separators, bool dropEmpty) const
{
    std::vector<UString> fields;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = m_text.find_first_of(separators, start);
        std::string_view field(m_text.data() + start, (end == std::string::npos ? m_text.size() : end) - start);
        if (!dropEmpty || !field.empty())
            fields.emplace_back(field);
        if (end == std::string::npos)
            break;
        // For "a," split at commas, start becomes 2, the text's size; the next round finds no
        // separator and yields the empty last field.
        start = end + 1;
    }
    return fields;
}

UString UString::trim() const
{
    auto first = std::find_if_not(m_text.begin(), m_text.end(), IsAsciiSpace);
    // Stopping the backward search at first keeps last from passing it, so a text of blanks alone
    // gives an empty range.
    auto last = std::find_if_not(m_text.rbegin(), std::string::const_reverse_iterator(first), IsAsciiSpace).base();
    return UString(std::string(first, last));
}

UString UString::removeBlanks() const
{
    std::string out;
    std::copy_if(m_text.begin(), m_text.end(), std::back_inserter(out), [](char c) { return !IsAsciiSpace(c); });
    return UString(std::move(out));
}

UString UString::toLower() const
{
    std::string out(m_text);
    std::transform(out.begin(), out.end(), out.begin(), FoldAscii);
    return UString(std::move(out));
}

UString UString::toUpper() const
{
    std::string out(m_text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; });
    return UString(std::move(out));
}

int UString::compareNoCase(std::string_view other) const noexcept
{
    std::size_t n = std::min(m_text.size(), other.size());
    for (std::size_t i = 0; i < n; ++i) {
        // Unsigned, so that bytes from 0x80 up sort after ASCII even where char is signed.
        auto a = static_cast<unsigned char>(FoldAscii(m_text[i]));
        auto b = static_cast<unsigned char>(FoldAscii(other[i]));
        if (a != b)
            return a < b ? -1 : 1;
    }
    // Equal up to the shorter length, so the shorter text sorts first: "ab" against "ABC" gives
    // -1.
    return m_text.size() == other.size() ? 0 : (m_text.size() < other.size() ? -1 : 1);
}

}  // namespace Velk
