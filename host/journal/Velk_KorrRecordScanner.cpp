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

#include <charconv>
#include <climits>
#include <cmath>
#include <cstring>
#include <filesystem>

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

class Scanner {
public:
    explicit Scanner(std::string_view text) : m_at(text.data()), m_end(text.data() + text.size()) {}

    void SkipSpace()
    {
        while (m_at != m_end && (*m_at == ' ' || *m_at == '\t' || *m_at == '\n' || *m_at == '\r'))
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

    bool TakeWord(const char* word)
    {
        SkipSpace();
        std::size_t const length = std::strlen(word);
        if (static_cast<std::size_t>(m_end - m_at) < length || std::memcmp(m_at, word, length) != 0)
            return false;
        m_at += length;
        return true;
    }

    bool TakeNull() { return TakeWord("null"); }

    /// A text of printable ASCII without escapes.
    bool Text(std::string_view& text)
    {
        if (!Take('"'))
            return false;
        char const* const start = m_at;
        for (; m_at != m_end; ++m_at) {
            auto const c = static_cast<unsigned char>(*m_at);
            if (c == '"') {
                text = std::string_view(start, static_cast<std::size_t>(m_at - start));
                ++m_at;
                return true;
            }
            if (c < 0x20 || c >= 0x80 || c == '\\')
                return false;
        }
        return false;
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

    /// After a member or an element: true and more when a comma follows, true and !more at the close.
    bool AfterItem(char close, bool& more)
    {
        if (Take(',')) {
            more = true;
            return true;
        }
        more = false;
        return Take(close);
    }

    /// Opens an object or array: more tells whether it holds anything.
    bool Open(char open, char close, bool& more)
    {
        if (!Take(open))
            return false;
        more = !Take(close);
        return true;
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
        bool more = false;
        switch (*m_at) {
        case '"': return Text(text);
        case 't': return TakeWord("true");
        case 'f': return TakeWord("false");
        case 'n': return TakeNull();
        case '{':
            if (!Open('{', '}', more))
                return false;
            while (more)
                if (!Key(text) || !SkipValue(depth + 1) || !AfterItem('}', more))
                    return false;
            return true;
        case '[':
            if (!Open('[', ']', more))
                return false;
            while (more)
                if (!SkipValue(depth + 1) || !AfterItem(']', more))
                    return false;
            return true;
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
            if (text == "nan")
                value = std::nan("");
            else if (text == "inf")
                value = HUGE_VAL;
            else if (text == "-inf")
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

private:
    bool Digits()
    {
        if (m_at == m_end || !IsDigit(*m_at))
            return false;
        while (m_at != m_end && IsDigit(*m_at))
            ++m_at;
        return true;
    }

    char const* m_at;
    char const* m_end;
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

bool ReadValue(Scanner& in, Argument& arg, std::string const& baseFolder)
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
        bool more = false;
        bool hasValue = false;
        Seen seen;
        if (!in.Open('{', '}', more))
            return false;
        for (; more; ) {
            std::string_view key;
            if (!in.Key(key))
                return false;
            if (key == "value") {
                long long value = 0;
                if (!seen.First(1) || !in.Integer(INT32_MIN, INT32_MAX, value))
                    return false;
                v.integer = value;
                hasValue = true;
            } else if (!(key == "member" ? seen.First(2) : true) || !in.SkipValue()) {
                return false;
            }
            if (!in.AfterItem('}', more))
                return false;
        }
        // An enum given by its member alone is looked up by the general reader.
        return hasValue;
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
        bool more = false;
        bool hasValues = false;
        Seen seen;
        if (!in.Open('{', '}', more))
            return false;
        for (; more; ) {
            std::string_view key;
            if (!in.Key(key))
                return false;
            if (key == "values") {
                bool element = false;
                if (!seen.First(1) || !in.Open('[', ']', element))
                    return false;
                for (; element; ) {
                    double d = 0.0;
                    if (!in.Double(d) || !in.AfterItem(']', element))
                        return false;
                    v.doubles.push_back(d);
                }
                hasValues = true;
            } else if (key == "struct") {
                if (!seen.First(2))
                    return false;
                std::string_view name;
                if (in.Next('"')) {
                    if (!in.Text(name))
                        return false;
                    arg.className.assign(name);
                } else if (!in.SkipValue()) {
                    return false;
                }
            } else if (!in.SkipValue()) {
                return false;
            }
            if (!in.AfterItem('}', more))
                return false;
        }
        arg.structType = Korr_lookup_struct(arg.className.c_str());
        return hasValues && arg.structType != nullptr;
    }
    case ArgKind::DoubleArray:
    case ArgKind::PtrArray:
    case ArgKind::TagArray:
    case ArgKind::StringArray: {
        bool more = false;
        bool hasCount = false;
        bool hasValues = false;
        Seen seen;
        if (!in.Open('{', '}', more))
            return false;
        for (; more; ) {
            std::string_view key;
            if (!in.Key(key))
                return false;
            if (key == "count") {
                long long count = 0;
                if (!seen.First(1) || !in.Integer(INT32_MIN, INT32_MAX, count))
                    return false;
                v.integer = count;
                hasCount = true;
            } else if (key == "values") {
                if (!seen.First(2))
                    return false;
                if (!in.TakeNull()) {
                    bool element = false;
                    if (!in.Open('[', ']', element))
                        return false;
                    hasValues = true;
                    for (; element; ) {
                        if (arg.kind == ArgKind::DoubleArray) {
                            double d = 0.0;
                            if (!in.Double(d))
                                return false;
                            v.doubles.push_back(d);
                        } else {
                            std::string_view text;
                            if (!(arg.kind == ArgKind::StringArray ? in.Text(text) : in.Handle(text)))
                                return false;
                            (arg.kind == ArgKind::StringArray ? v.texts : v.handleNames).emplace_back(text);
                        }
                        if (!in.AfterItem(']', element))
                            return false;
                    }
                }
            } else if (!in.SkipValue()) {
                return false;
            }
            if (!in.AfterItem('}', more))
                return false;
        }
        v.isNull = !hasValues;
        return hasCount;
    }
    }
    return false;
}

enum ArgumentKey : unsigned { ArgDirKey = 1, ArgKindKey = 2, ArgNameKey = 4, ArgClassKey = 8, ArgValueKey = 16 };

bool ReadArgument(Scanner& in, Argument& arg, std::string const& baseFolder)
{
    bool more = false;
    if (!in.Open('{', '}', more))
        return false;
    Seen seen;
    std::string_view dir;
    std::string_view kind;
    // A value written before the kind or the direction it is read by is read when the object ends.
    char const* valueAt = nullptr;
    for (; more; ) {
        std::string_view key;
        if (!in.Key(key))
            return false;
        bool read = true;
        if (key == "dir")
            read = seen.First(ArgDirKey) && in.OptionalText(dir);
        else if (key == "kind")
            read = seen.First(ArgKindKey) && in.OptionalText(kind) && ParseKind(kind, &arg.kind);
        else if (key == "name" || key == "class") {
            std::string_view text;
            read = seen.First(key == "name" ? ArgNameKey : ArgClassKey) && in.OptionalText(text);
            (key == "name" ? arg.ownedName : arg.className).assign(text);
        } else if (key == "value") {
            read = seen.First(ArgValueKey);
            bool const ready = seen.Has(ArgDirKey) && seen.Has(ArgKindKey) &&
                               ((arg.kind != ArgKind::Enum && arg.kind != ArgKind::Struct) || seen.Has(ArgClassKey));
            if (read && ready && ParseDirection(dir, &arg.dir)) {
                read = ReadValue(in, arg, baseFolder);
            } else if (read) {
                valueAt = in.Position();
                read = in.SkipValue();
            }
        } else {
            read = in.SkipValue();
        }
        if (!read || !in.AfterItem('}', more))
            return false;
    }
    if (!seen.Has(ArgKindKey) || kind.empty() || !ParseDirection(dir, &arg.dir))
        return false;
    if (valueAt != nullptr) {
        Scanner value(std::string_view(valueAt, static_cast<std::size_t>(in.Position() - valueAt)));
        if (!ReadValue(value, arg, baseFolder))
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
    bool more = false;
    std::string_view key;
    std::string_view handle;
    if (!in.Open('{', '}', more) || !more || !in.Key(key) || (key != "ptr" && key != "tag") || !in.Handle(handle) ||
        !in.AfterItem('}', more) || more)
        return false;
    record.thisForm = key == "tag" ? ThisForm::Tag : ThisForm::Ptr;
    record.thisHandle.assign(handle);
    return true;
}

bool ReadArguments(Scanner& in, Record& record, std::string const& baseFolder)
{
    if (in.TakeNull())
        return true;
    bool more = false;
    if (!in.Open('[', ']', more))
        return false;
    // Arguments are large: room for the usual number is made at once.
    record.args.reserve(8);
    for (; more; )
        if (!ReadArgument(in, record.args.emplace_back(), baseFolder) || !in.AfterItem(']', more))
            return false;
    return true;
}

bool ReadMember(Scanner& in, std::string_view key, Seen& seen, Record& record, std::string const& baseFolder)
{
    long long number = 0;
    std::string_view text;
    if (key == "seq") {
        if (!seen.First(SeqKey) || !in.Integer(1, INT32_MAX, number))
            return false;
        record.seq = static_cast<int>(number);
    } else if (key == "depth") {
        if (!seen.First(DepthKey) || !in.Integer(0, 1000, number))
            return false;
        record.depth = static_cast<int>(number);
    } else if (key == "parent") {
        if (!seen.First(ParentKey) || !in.Integer(0, INT32_MAX, number))
            return false;
        record.parent = static_cast<int>(number);
    } else if (key == "attr") {
        if (!seen.First(AttrKey) || !in.Integer(INT32_MIN, INT32_MAX, number))
            return false;
        record.attributes = static_cast<int>(number);
    } else if (key == "code") {
        if (!seen.First(CodeKey) || !in.Integer(INT32_MIN, INT32_MAX, number))
            return false;
        record.code = static_cast<int>(number);
        record.codePresent = true;
    } else if (key == "class") {
        if (!seen.First(ClassKey) || !in.Text(text))
            return false;
        record.className.assign(text);
    } else if (key == "member") {
        if (!seen.First(MemberKey) || !in.Text(text))
            return false;
        record.ownedMember.assign(text);
    } else if (key == "kind") {
        return seen.First(KindKey) && in.OptionalText(text) && ParseCallKind(text, &record.kind);
    } else if (key == "js") {
        if (!seen.First(JsKey) || !in.OptionalText(text))
            return false;
        record.javascript.assign(text);
    } else if (key == "this") {
        return seen.First(ThisKey) && ReadThis(in, record);
    } else if (key == "args") {
        return seen.First(ArgsKey) && ReadArguments(in, record, baseFolder);
    } else if (key == "bind" || key == "korr_journal") {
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

bool ParseCallKind(std::string_view text, CallKind* kind)
{
    if (text.empty() || text == "method")
        *kind = CallKind::Method;
    else if (text == "get")
        *kind = CallKind::Get;
    else if (text == "set")
        *kind = CallKind::Set;
    else
        return false;
    return true;
}

bool ParseDirection(std::string_view text, ArgDir* dir)
{
    if (text.empty() || text == "in")
        *dir = ArgDir::In;
    else if (text == "result")
        *dir = ArgDir::Result;
    else if (text == "out")
        *dir = ArgDir::Out;
    else
        return false;
    return true;
}

bool ScanCallRecord(std::string_view line, std::string const& baseFolder, Record& record)
{
    Scanner in(line);
    bool more = false;
    if (!in.Open('{', '}', more))
        return false;
    Seen seen;
    record.thisForm = ThisForm::Implicit;
    for (; more; ) {
        std::string_view key;
        if (!in.Key(key) || !ReadMember(in, key, seen, record, baseFolder) || !in.AfterItem('}', more))
            return false;
    }
    return in.AtEnd() && seen.Has(ClassKey) && seen.Has(MemberKey);
}

}  // namespace Velk::Korr::Internal
