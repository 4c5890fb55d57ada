// The quick reader of call records: one pass over the line straight into the record, with no document
// built and no allocation but the record's own texts and arrays.
//
// It takes what the journal writer writes and what a hand-written journal usually holds: any order of
// keys, whitespace, keys it does not know (skipped, as the general reader ignores them). It gives up on
// everything else (text with escapes or bytes outside ASCII, a repeated key, an enum given only by its
// member name, a number that does not fit, any error): the general reader then reads the line again,
// takes what it can and names what is wrong. So for every line the quick reader takes, the record is
// the one the general reader makes of it.
#include "journal/Velk_KorrInternal.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <utility>

namespace Velk::Korr::Internal {

namespace {

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

struct Number {
    bool integer = false;
    long long whole = 0;
    double value = 0.0;
};

// What each byte is to the scanner: JSON whitespace, and the bytes a text of the quick reader ends or
// stops at (its closing quote, an escape, a control character, a byte outside ASCII).
enum : unsigned char { Space = 1, EndsText = 2 };
constexpr auto ByteClasses = [] {
    std::array<unsigned char, 256> classes{};
    for (int c = 0; c < 256; ++c)
        classes[static_cast<std::size_t>(c)] = static_cast<unsigned char>(
            (c == ' ' || c == '\t' || c == '\n' || c == '\r' ? Space : 0) |
            (c == '"' || c == '\\' || c < 0x20 || c >= 0x80 ? EndsText : 0));
    return classes;
}();

bool Is(char c, unsigned char what)
{
    return (ByteClasses[static_cast<unsigned char>(c)] & what) != 0;
}

/// Whether the key (or text) is the name: a comparison the compiler writes out for the name's length.
template <std::size_t N>
bool Named(std::string_view key, char const (&name)[N])
{
    return key.size() == N - 1 && std::memcmp(key.data(), name, N - 1) == 0;
}

using LayoutValue = LineLayout::Value;
using What = LineLayout::What;

class Scanner {
public:
    /// Reads the text from the offset; the values it reads are noted in values when given.
    explicit Scanner(std::string_view text, std::size_t at = 0, std::vector<LayoutValue>* values = nullptr)
        : m_begin(text.data()), m_at(text.data() + at), m_end(text.data() + text.size()), m_values(values)
    {
    }

    void SkipSpace()
    {
        while (m_at != m_end && Is(*m_at, Space))
            ++m_at;
    }

    bool AtEnd()
    {
        SkipSpace();
        return m_at == m_end;
    }

    /// Takes the character when it comes next.
    bool Take(char c)
    {
        if (m_at != m_end && *m_at == c) {
            ++m_at;
            return true;
        }
        SkipSpace();
        if (m_at == m_end || *m_at != c)
            return false;
        ++m_at;
        return true;
    }

    bool Next(char c)
    {
        SkipSpace();
        return m_at != m_end && *m_at == c;
    }

    bool TakeWord(std::string_view word)
    {
        SkipSpace();
        if (static_cast<std::size_t>(m_end - m_at) < word.size() || std::memcmp(m_at, word.data(), word.size()) != 0)
            return false;
        m_at += word.size();
        return true;
    }

    bool TakeNull() { return TakeWord("null"); }

    /// A text of printable ASCII without escapes.
    bool Text(std::string_view& text)
    {
        if (!Take('"'))
            return false;
        char const* const start = m_at;
        // Eight bytes at a time while that many are left, the first that ends the text found at once.
        while (m_end - m_at >= 8) {
            std::uint64_t const ends = EndsTextIn(m_at);
            if (ends != 0) {
                m_at += std::countr_zero(ends) / 8;
                break;
            }
            m_at += 8;
        }
        while (m_at != m_end && !Is(*m_at, EndsText))
            ++m_at;
        if (m_at == m_end || *m_at != '"')
            return false;
        text = std::string_view(start, static_cast<std::size_t>(m_at - start));
        ++m_at;
        return true;
    }

    /// A JSON number; integers must fit a long long, other numbers must be finite.
    bool Numeral(Number& number)
    {
        SkipSpace();
        char const* const start = m_at;
        if (m_at != m_end && *m_at == '-')
            ++m_at;
        if (m_at == m_end || !IsDigit(*m_at))
            return false;
        if (*m_at == '0')
            ++m_at;
        else
            while (m_at != m_end && IsDigit(*m_at))
                ++m_at;
        bool integer = true;
        if (m_at != m_end && *m_at == '.') {
            integer = false;
            ++m_at;
            if (!Digits())
                return false;
        }
        if (m_at != m_end && (*m_at == 'e' || *m_at == 'E')) {
            integer = false;
            ++m_at;
            if (m_at != m_end && (*m_at == '+' || *m_at == '-'))
                ++m_at;
            if (!Digits())
                return false;
        }
        number.integer = integer;
        if (integer) {
            auto const read = std::from_chars(start, m_at, number.whole);
            if (read.ec != std::errc() || read.ptr != m_at)
                return false;
            number.value = static_cast<double>(number.whole);
            return true;
        }
        auto const read = std::from_chars(start, m_at, number.value);
        return read.ec == std::errc() && read.ptr == m_at && std::isfinite(number.value);
    }

    bool Integer(long long low, long long high, long long& value)
    {
        Number number;
        if (!Numeral(number) || !number.integer || number.whole < low || number.whole > high)
            return false;
        value = number.whole;
        return true;
    }

    /// A key and its colon.
    bool Key(std::string_view& key) { return Text(key) && Take(':'); }

    /// An object, its members read one by one: read(key) reads the value of each.
    template <class Read>
    bool Members(Read&& read)
    {
        return Items('{', '}', [&] {
            std::string_view key;
            return Key(key) && read(key);
        });
    }

    /// An array, its elements read one by one by read().
    template <class Read>
    bool Elements(Read&& read)
    {
        return Items('[', ']', read);
    }

    /// Any value, checked and passed over.
    bool SkipValue(int depth = 0)
    {
        if (depth > 64)
            return false;
        SkipSpace();
        if (m_at == m_end)
            return false;
        std::string_view text;
        Number number;
        switch (*m_at) {
        case '"': return Text(text);
        case 't': return TakeWord("true");
        case 'f': return TakeWord("false");
        case 'n': return TakeNull();
        case '{': return Members([&](std::string_view) { return SkipValue(depth + 1); });
        case '[': return Elements([&] { return SkipValue(depth + 1); });
        default: return Numeral(number);
        }
    }

    /// A text or null (the general reader's optional text: null and absent are alike).
    bool OptionalText(std::string_view& text)
    {
        if (TakeNull()) {
            text = {};
            return true;
        }
        return Text(text);
    }

    /// A handle value: "@n", or 0 / null for no object ("").
    bool Handle(std::string_view& name)
    {
        name = {};
        if (TakeNull())
            return true;
        if (Next('"'))
            return Text(name) && name.size() >= 2 && name[0] == '@';
        long long zero = 0;
        return Integer(0, 0, zero);
    }

    /// A double as the journal writes it: a number or "nan", "inf", "-inf".
    bool Double(double& value)
    {
        if (Next('"')) {
            std::string_view text;
            if (!Text(text))
                return false;
            if (Named(text, "nan"))
                value = std::nan("");
            else if (Named(text, "inf"))
                value = HUGE_VAL;
            else if (Named(text, "-inf"))
                value = -HUGE_VAL;
            else
                return false;
            return true;
        }
        Number number;
        if (!Numeral(number))
            return false;
        value = number.value;
        return true;
    }

    char const* Position() const { return m_at; }
    std::size_t Offset() const { return static_cast<std::size_t>(m_at - m_begin); }

    /// Reads a value with read() and notes where it lay, for the line's layout.
    template <class Read>
    bool Noted(What what, std::size_t index, std::size_t element, Read&& read)
    {
        std::size_t const start = Offset();
        if (!read())
            return false;
        if (m_values != nullptr)
            m_values->push_back({static_cast<std::uint32_t>(start), static_cast<std::uint32_t>(Offset()), what,
                                 static_cast<std::uint32_t>(index), static_cast<std::uint32_t>(element)});
        return true;
    }

private:
    /// The eight bytes at text read as a little-endian word: the high bit of the first byte that ends a
    /// text (a quote, a backslash, a control character, a byte outside ASCII) is the lowest one set, 0
    /// when none does. (Above that byte the bits may be set by the borrow and mean nothing.)
    static std::uint64_t EndsTextIn(char const* text)
    {
        constexpr std::uint64_t ones = 0x0101010101010101u;
        constexpr std::uint64_t highs = 0x8080808080808080u;
        std::uint64_t word = 0;
        std::memcpy(&word, text, sizeof word);
        if constexpr (std::endian::native == std::endian::big)
            word = __builtin_bswap64(word);
        auto const zero = [](std::uint64_t v) { return (v - ones) & ~v & highs; };
        return zero(word ^ (ones * '"')) | zero(word ^ (ones * '\\')) | ((word - ones * 0x20) & ~word & highs) |
               (word & highs);
    }

    template <class Read>
    bool Items(char open, char close, Read&& read)
    {
        if (!Take(open))
            return false;
        if (Take(close))
            return true;
        do {
            if (!read())
                return false;
        } while (Take(','));
        return Take(close);
    }

    bool Digits()
    {
        if (m_at == m_end || !IsDigit(*m_at))
            return false;
        while (m_at != m_end && IsDigit(*m_at))
            ++m_at;
        return true;
    }

    char const* m_begin;
    char const* m_at;
    char const* m_end;
    std::vector<LayoutValue>* m_values;
};

/// Tells keys seen before: a repeated key is the general reader's (its last value counts).
class Seen {
public:
    bool First(unsigned bit)
    {
        if (m_bits & bit)
            return false;
        m_bits |= bit;
        return true;
    }
    bool Has(unsigned bit) const { return (m_bits & bit) != 0; }

private:
    unsigned m_bits = 0;
};

/// A 32-bit integer under a key that may come once (its bit in seen).
bool ReadInt32Once(Scanner& in, Seen& seen, unsigned bit, long long& value, bool& found)
{
    if (!seen.First(bit) || !in.Integer(INT32_MIN, INT32_MAX, value))
        return false;
    found = true;
    return true;
}

bool IsScalarKind(ArgKind kind)
{
    return kind == ArgKind::Logical || kind == ArgKind::Double || kind == ArgKind::String ||
           kind == ArgKind::Pathname || kind == ArgKind::Utf8;
}

/// An element of a text array.
bool ReadTextElement(Scanner& in, std::string& element)
{
    std::string_view text;
    if (!in.Text(text))
        return false;
    element.assign(text);
    return true;
}

/// The value of the argument (the arguments' index in the record, for the line's layout).
bool ReadValue(Scanner& in, Argument& arg, std::size_t index, std::string const& baseFolder)
{
    Value& v = arg.value;
    v.present = true;
    switch (arg.kind) {
    case ArgKind::Logical:
        if (in.TakeWord("true"))
            v.logical = true;
        else if (in.TakeWord("false"))
            v.logical = false;
        else
            return false;
        return true;
    case ArgKind::Double: return in.Double(v.number);
    case ArgKind::String:
    case ArgKind::Pathname:
    case ArgKind::Utf8: {
        if (in.TakeNull()) {
            v.isNull = true;
            return true;
        }
        std::string_view text;
        if (!in.Text(text))
            return false;
        v.text.assign(text);
        if (arg.kind == ArgKind::Pathname && arg.dir == ArgDir::In)
            v.text = ResolveJournalPath(std::move(v.text), baseFolder);
        return true;
    }
    case ArgKind::Enum: {
        bool hasValue = false;
        Seen seen;
        bool const read = in.Members([&](std::string_view key) {
            if (Named(key, "value"))
                return ReadInt32Once(in, seen, 1, v.integer, hasValue);
            return (!Named(key, "member") || seen.First(2)) && in.SkipValue();
        });
        // An enum given by its member alone is looked up by the general reader.
        return read && hasValue;
    }
    case ArgKind::Tag:
    case ArgKind::Ptr: {
        std::string_view name;
        if (!in.Handle(name))
            return false;
        v.handleName.assign(name);
        v.isNull = name.empty();
        return true;
    }
    case ArgKind::Struct: {
        if (in.TakeNull()) {
            v.isNull = true;
            return true;
        }
        bool hasValues = false;
        Seen seen;
        bool const read = in.Members([&](std::string_view key) {
            if (Named(key, "values")) {
                hasValues = true;
                return seen.First(1) && in.Elements([&] { return in.Double(v.doubles.emplace_back()); });
            }
            if (!Named(key, "struct"))
                return in.SkipValue();
            if (!seen.First(2))
                return false;
            std::string_view name;
            if (!in.Next('"'))
                return in.SkipValue();
            if (!in.Text(name))
                return false;
            arg.className.assign(name);
            return true;
        });
        if (!read || !hasValues)
            return false;
        arg.structType = Korr_lookup_struct(arg.className.c_str());
        return arg.structType != nullptr;
    }
    case ArgKind::DoubleArray:
    case ArgKind::PtrArray:
    case ArgKind::TagArray:
    case ArgKind::StringArray: {
        bool hasCount = false;
        bool hasValues = false;
        Seen seen;
        auto const element = [&] {
            if (arg.kind == ArgKind::DoubleArray) {
                double& value = v.doubles.emplace_back();
                return in.Noted(What::DoubleElement, index, v.doubles.size() - 1, [&] { return in.Double(value); });
            }
            if (arg.kind == ArgKind::StringArray) {
                std::string& text = v.texts.emplace_back();
                return in.Noted(What::TextElement, index, v.texts.size() - 1, [&] { return ReadTextElement(in, text); });
            }
            std::string_view handle;
            if (!in.Handle(handle))
                return false;
            v.handleNames.emplace_back(handle);
            return true;
        };
        bool const read = in.Members([&](std::string_view key) {
            if (Named(key, "count"))
                return ReadInt32Once(in, seen, 1, v.integer, hasCount);
            if (!Named(key, "values"))
                return in.SkipValue();
            if (!seen.First(2))
                return false;
            if (in.TakeNull())
                return true;
            hasValues = true;
            // The count written before the values makes room for them (within reason: it is unchecked).
            if (hasCount && v.integer > 0) {
                auto const room = static_cast<std::size_t>(std::min<long long>(v.integer, 1024));
                if (arg.kind == ArgKind::DoubleArray)
                    v.doubles.reserve(room);
                else
                    (arg.kind == ArgKind::StringArray ? v.texts : v.handleNames).reserve(room);
            }
            return in.Elements(element);
        });
        v.isNull = !hasValues;
        return read && hasCount;
    }
    }
    return false;
}

enum ArgumentKey : unsigned { ArgDirKey = 1, ArgKindKey = 2, ArgNameKey = 4, ArgClassKey = 8, ArgValueKey = 16 };

bool ReadArgument(Scanner& in, Argument& arg, std::size_t index, std::string const& baseFolder)
{
    Seen seen;
    std::string_view dir;
    std::string_view kind;
    // A value written before the kind or the direction it is read by is read when the object ends.
    char const* valueAt = nullptr;
    bool const read = in.Members([&](std::string_view key) {
        if (Named(key, "dir"))
            return seen.First(ArgDirKey) && in.OptionalText(dir);
        if (Named(key, "kind"))
            return seen.First(ArgKindKey) && in.OptionalText(kind) && ParseKind(kind, &arg.kind);
        if (Named(key, "name") || Named(key, "class")) {
            std::string_view text;
            if (!seen.First(Named(key, "name") ? ArgNameKey : ArgClassKey) || !in.OptionalText(text))
                return false;
            (Named(key, "name") ? arg.ownedName : arg.className).assign(text);
            return true;
        }
        if (!Named(key, "value"))
            return in.SkipValue();
        if (!seen.First(ArgValueKey))
            return false;
        bool const ready = seen.Has(ArgDirKey) && seen.Has(ArgKindKey) &&
                           ((arg.kind != ArgKind::Enum && arg.kind != ArgKind::Struct) || seen.Has(ArgClassKey));
        if (ready && ParseDirection(dir, &arg.dir)) {
            if (IsScalarKind(arg.kind))
                return in.Noted(What::ArgumentValue, index, 0, [&] { return ReadValue(in, arg, index, baseFolder); });
            return ReadValue(in, arg, index, baseFolder);
        }
        in.SkipSpace();
        valueAt = in.Position();
        return in.SkipValue();
    });
    if (!read || !seen.Has(ArgKindKey) || kind.empty() || !ParseDirection(dir, &arg.dir))
        return false;
    if (valueAt != nullptr) {
        // Its bytes are not noted: they are the layout's own, like any other the record is read from.
        Scanner value(std::string_view(valueAt, static_cast<std::size_t>(in.Position() - valueAt)));
        if (!ReadValue(value, arg, index, baseFolder))
            return false;
    }
    return seen.Has(ArgValueKey) || arg.dir != ArgDir::In;
}

enum RecordKey : unsigned {
    SeqKey = 1,
    DepthKey = 2,
    ParentKey = 4,
    ClassKey = 8,
    MemberKey = 16,
    KindKey = 32,
    AttrKey = 64,
    JsKey = 128,
    ThisKey = 256,
    ArgsKey = 512,
    CodeKey = 1024
};

bool ReadThis(Scanner& in, Record& record)
{
    record.thisForm = ThisForm::Implicit;
    if (in.TakeNull())
        return true;
    int keys = 0;
    bool const read = in.Members([&](std::string_view key) {
        std::string_view handle;
        if (++keys > 1 || (!Named(key, "ptr") && !Named(key, "tag")) || !in.Handle(handle))
            return false;
        record.thisForm = Named(key, "tag") ? ThisForm::Tag : ThisForm::Ptr;
        record.thisHandle.assign(handle);
        return true;
    });
    return read && keys == 1;
}

bool ReadArguments(Scanner& in, Record& record, std::string const& baseFolder)
{
    std::size_t used = 0;
    bool const read = in.TakeNull() || in.Elements([&] {
        // The arguments of a record read before are large and hold room for texts and arrays: used again.
        bool const reused = used < record.args.size();
        Argument& arg = reused ? record.args[used] : record.args.emplace_back();
        if (reused)
            arg.Reset();
        return ReadArgument(in, arg, used++, baseFolder);
    });
    record.args.resize(used);
    return read;
}

/// The integer fields of a record: their keys and ranges.
struct IntegerField {
    std::string_view key;
    unsigned bit;
    long long low;
    long long high;
    int Record::*field;
};
constexpr IntegerField IntegerFields[] = {{"seq", SeqKey, 1, INT32_MAX, &Record::seq},
                                          {"depth", DepthKey, 0, 1000, &Record::depth},
                                          {"parent", ParentKey, 0, INT32_MAX, &Record::parent},
                                          {"attr", AttrKey, INT32_MIN, INT32_MAX, &Record::attributes},
                                          {"code", CodeKey, INT32_MIN, INT32_MAX, &Record::code}};

bool ReadIntegerField(Scanner& in, IntegerField const& field, Record& record)
{
    long long number = 0;
    if (!in.Integer(field.low, field.high, number))
        return false;
    record.*field.field = static_cast<int>(number);
    return true;
}

bool ReadMember(Scanner& in, std::string_view key, Seen& seen, Record& record, std::string const& baseFolder)
{
    for (std::size_t i = 0; i < std::size(IntegerFields); ++i) {
        IntegerField const& field = IntegerFields[i];
        if (key != field.key)
            continue;
        if (!seen.First(field.bit))
            return false;
        record.codePresent = record.codePresent || field.bit == CodeKey;
        return in.Noted(What::RecordInteger, i, 0, [&] { return ReadIntegerField(in, field, record); });
    }
    std::string_view text;
    if (Named(key, "class")) {
        if (!seen.First(ClassKey) || !in.Text(text))
            return false;
        record.className.assign(text);
    } else if (Named(key, "member")) {
        if (!seen.First(MemberKey) || !in.Text(text))
            return false;
        record.ownedMember.assign(text);
    } else if (Named(key, "kind")) {
        return seen.First(KindKey) && in.OptionalText(text) && ParseCallKind(text, &record.kind);
    } else if (Named(key, "js")) {
        if (!seen.First(JsKey) || !in.OptionalText(text))
            return false;
        record.javascript.assign(text);
    } else if (Named(key, "this")) {
        return seen.First(ThisKey) && ReadThis(in, record);
    } else if (Named(key, "args")) {
        return seen.First(ArgsKey) && ReadArguments(in, record, baseFolder);
    } else if (Named(key, "bind") || Named(key, "korr_journal")) {
        return false;
    } else {
        return in.SkipValue();
    }
    return true;
}

}  // namespace

std::string ResolveJournalPath(std::string text, std::string const& baseFolder)
{
    if (baseFolder.empty() || text.empty() || !std::filesystem::path(text).is_relative())
        return text;
    return (std::filesystem::path(baseFolder) / text).string();
}

namespace {

/// The value the text names in the table of names.
template <class T, std::size_t N>
bool FindName(std::string_view text, std::array<std::pair<std::string_view, T>, N> const& names, T* value)
{
    for (auto const& [name, named] : names)
        if (text == name) {
            *value = named;
            return true;
        }
    return false;
}

}  // namespace

bool ParseCallKind(std::string_view text, CallKind* kind)
{
    static constexpr std::array<std::pair<std::string_view, CallKind>, 4> names{
        {{"", CallKind::Method}, {"method", CallKind::Method}, {"get", CallKind::Get}, {"set", CallKind::Set}}};
    return FindName(text, names, kind);
}

bool ParseDirection(std::string_view text, ArgDir* dir)
{
    static constexpr std::array<std::pair<std::string_view, ArgDir>, 4> names{
        {{"", ArgDir::In}, {"in", ArgDir::In}, {"result", ArgDir::Result}, {"out", ArgDir::Out}}};
    return FindName(text, names, dir);
}

namespace {

bool ReadRecord(Scanner& in, std::string const& baseFolder, Record& record)
{
    Seen seen;
    record.thisForm = ThisForm::Implicit;
    bool const read =
        in.Members([&](std::string_view key) { return ReadMember(in, key, seen, record, baseFolder); });
    if (!seen.Has(ArgsKey))
        record.args.clear();
    return read && in.AtEnd() && seen.Has(ClassKey) && seen.Has(MemberKey);
}

/// Reads the value again, of another line, into the layout's record: as the line's reading reads it.
bool ReadValueAgain(Scanner& in, LayoutValue const& value, std::string const& baseFolder, Record& record)
{
    if (value.what == What::RecordInteger)
        return ReadIntegerField(in, IntegerFields[value.index], record);
    Argument& arg = record.args[value.index];
    switch (value.what) {
    case What::ArgumentValue: arg.value.Reset(); return ReadValue(in, arg, value.index, baseFolder);
    case What::DoubleElement: return in.Double(arg.value.doubles[value.element]);
    case What::TextElement: return ReadTextElement(in, arg.value.texts[value.element]);
    case What::RecordInteger: break;
    }
    return false;
}

/// Leaves the record as a spare one: reset, its arguments kept for their room.
bool Spare(Record& record)
{
    std::vector<Argument> arguments = std::move(record.args);
    record.Reset();
    record.args = std::move(arguments);
    return false;
}

}  // namespace

bool ScanCallRecord(std::string_view line, std::string const& baseFolder, Record& record)
{
    Scanner in(line);
    return ReadRecord(in, baseFolder, record);
}

namespace {

/// Whether the line has the layout's bytes around values of the same places.
bool SameLayout(std::string_view line, std::vector<LayoutValue> const& values, LineLayout const& layout)
{
    if (layout.line.empty() || values.size() != layout.values.size())
        return false;
    std::size_t at = 0;
    std::size_t from = 0;
    auto const same = [&](std::size_t end, std::size_t laidEnd) {
        return end - at == laidEnd - from && std::memcmp(line.data() + at, layout.line.data() + from, end - at) == 0;
    };
    for (std::size_t i = 0; i < values.size(); ++i) {
        LayoutValue const& value = values[i];
        LayoutValue const& laid = layout.values[i];
        if (value.what != laid.what || value.index != laid.index || value.element != laid.element ||
            !same(value.start, laid.start))
            return false;
        at = value.end;
        from = laid.end;
    }
    return same(line.size(), layout.line.size());
}

}  // namespace

bool ScanCallRecord(std::string_view line, std::string const& baseFolder, Record& record, LineLayout& layout)
{
    layout.scanned.clear();
    Scanner in(line, 0, &layout.scanned);
    if (!ReadRecord(in, baseFolder, record)) {
        layout.line.clear();
        layout.usable = false;
        return false;
    }
    // A struct's type is looked up as it is read: such records are read in full every time.
    layout.usable = SameLayout(line, layout.scanned, layout) &&
                    std::none_of(record.args.begin(), record.args.end(),
                                 [](Argument const& arg) { return arg.kind == ArgKind::Struct; });
    layout.line.assign(line);
    layout.values.swap(layout.scanned);
    if (layout.usable)
        layout.record = record;
    return true;
}

bool ReadInLayout(std::string_view line, LineLayout const& layout, std::string const& baseFolder, Record& record)
{
    if (!layout.usable)
        return false;
    std::string_view const laid = layout.line;
    std::size_t at = 0;    // in the line
    std::size_t from = 0;  // in the layout's line
    auto const same = [&](std::size_t length) {
        return line.size() - at >= length && std::memcmp(line.data() + at, laid.data() + from, length) == 0;
    };
    // The bytes before the first value are compared before the record is copied.
    std::size_t const head = layout.values.empty() ? laid.size() : layout.values.front().start;
    if (!same(head) || (layout.values.empty() && line.size() != laid.size()))
        return false;
    record = layout.record;
    at = from = head;
    for (LayoutValue const& value : layout.values) {
        if (!same(value.start - from))
            return Spare(record);
        Scanner in(line, at + (value.start - from));
        if (!ReadValueAgain(in, value, baseFolder, record))
            return Spare(record);
        at = in.Offset();
        from = value.end;
    }
    if (line.size() - at != laid.size() - from || !same(laid.size() - from))
        return Spare(record);
    return true;
}

}  // namespace Velk::Korr::Internal
