#include "part/Velk_PartFile.hpp"

#include "om/Velk_HelperObject.hpp"
#include "om/Velk_OMInternal.hpp"
#include "system/Velk_Error.hpp"
#include "system/Velk_Memory.hpp"
#include "system/Velk_Numeric.hpp"
#include "undo/Velk_UndoJournal.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <cerrno>
#include <csignal>
#include <string_view>
#include <unordered_set>

#include <fcntl.h>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

using namespace Velk;
using namespace Velk::OM;
using namespace Velk::OM::Internal;

namespace Velk::Part {

namespace {

constexpr const char* kFormat = "velk part file";
constexpr int kVersion = 1;

int g_failAt = 0;
int g_steps = 0;
ExternalTagResolver g_resolver;
// Function-local, so that hooks added by other files' static initialisers find them made.
std::vector<PartFileHook>& SavingHooks()
{
    static std::vector<PartFileHook> hooks;
    return hooks;
}
std::vector<PartFileHook>& LoadedHooks()
{
    static std::vector<PartFileHook> hooks;
    return hooks;
}

[[noreturn, gnu::cold, gnu::noinline]] void InjectedFailure()
{
    ERROR_raise(__FILE__, __LINE__, PART_FILE_INJECTED_FAILURE, "Injected failure at step %d", g_steps);
}

/// One step of a save or load: where an injected failure strikes. Taken for every row and reference.
[[gnu::always_inline]] inline void Step()
{
    ++g_steps;
    if (g_failAt > 0 && g_steps == g_failAt) [[unlikely]]
        InjectedFailure();
}

class Database {
public:
    // Each connection lives within one save or load on the calling thread: no mutex (SQLite would
    // otherwise lock one around every column read).
    Database(std::string const& path, int flags) : m_path(path)
    {
        m_status = sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr);
    }
    ~Database() { sqlite3_close(m_db); }
    Database(Database const&) = delete;
    Database& operator=(Database const&) = delete;
    bool ok() const { return m_status == SQLITE_OK; }
    sqlite3* get() const { return m_db; }
    std::string Message() const { return m_db ? sqlite3_errmsg(m_db) : "cannot open"; }

private:
    std::string m_path;
    sqlite3* m_db = nullptr;
    int m_status = SQLITE_ERROR;
};

class Statement {
public:
    Statement(sqlite3* db, std::string const& sql) { m_status = sqlite3_prepare_v2(db, sql.c_str(), -1, &m_statement, nullptr); }
    ~Statement() { sqlite3_finalize(m_statement); }
    Statement(Statement const&) = delete;
    Statement& operator=(Statement const&) = delete;
    bool ok() const { return m_status == SQLITE_OK; }
    int status() const { return m_status; }
    sqlite3_stmt* get() const { return m_statement; }

private:
    sqlite3_stmt* m_statement = nullptr;
    int m_status;
};

/// Columns of a class in a part file: every persistent attribute of the class and its ancestors.
std::vector<AttributeDef const*> StoredAttributes(ClassDef const& cls)
{
    Registry& registry = Registry::Get();
    std::vector<AttributeDef const*> stored;
    for (AttributeId a : cls.all)
        if (registry.Attribute(a).persistent)
            stored.push_back(&registry.Attribute(a));
    return stored;
}

std::string DescribeColumns(std::vector<AttributeDef const*> const& stored)
{
    std::string text;
    for (AttributeDef const* def : stored) {
        if (!text.empty())
            text += ';';
        text += OM_ask_class_name(def->classId);
        text += ':' + std::to_string(def->record.number) + ':' + std::to_string(def->record.type) + ':' +
                std::to_string(def->record.storage);
    }
    return text;
}

bool Storable(ClassDef const& cls)
{
    return cls.registered && !cls.transient() && !cls.record.hostPlaceholder;
}

// ---- encoding -------------------------------------------------------------------------------------------------

template <class T>
void Pack(std::string& out, T value)
{
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));  // the machines this runs on are little-endian
    out.append(bytes, sizeof(T));
}

template <class T>
std::string PackAll(std::vector<T> const& values)
{
    std::string out;
    out.reserve(values.size() * sizeof(T));
    for (T const& v : values)
        Pack(out, v);
    return out;
}

void BindBlob(sqlite3_stmt* statement, int column, std::string const& bytes)
{
    sqlite3_bind_blob(statement, column, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
}

void BindDouble(sqlite3_stmt* statement, int column, double value)
{
    // SQLite turns a NaN into NULL: keep NaNs (and only them) as their 8 bytes.
    if (std::isnan(value)) {
        std::string bytes;
        Pack(bytes, value);
        BindBlob(statement, column, bytes);
    } else {
        sqlite3_bind_double(statement, column, value);
    }
}

void BindValue(sqlite3_stmt* statement, int column, AttributeDef const& def, Value const& value)
{
    auto tagOf = [](Object* o) { return static_cast<sqlite3_int64>(o ? o->GetOMTag() : 0); };
    std::visit(
        [&](auto const& v) {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::monostate>)
                sqlite3_bind_null(statement, column);
            else if constexpr (std::is_same_v<V, bool> || std::is_same_v<V, std::int32_t> || std::is_same_v<V, tag_t>)
                sqlite3_bind_int64(statement, column, static_cast<sqlite3_int64>(v));
            else if constexpr (std::is_same_v<V, std::uint64_t>)
                sqlite3_bind_int64(statement, column, static_cast<sqlite3_int64>(v));
            else if constexpr (std::is_same_v<V, double>)
                BindDouble(statement, column, v);
            else if constexpr (std::is_same_v<V, std::string>) {
                if (def.kind == Kind::ByteString)
                    BindBlob(statement, column, v);
                else
                    sqlite3_bind_text(statement, column, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
            } else if constexpr (std::is_same_v<V, Object*>)
                sqlite3_bind_int64(statement, column, tagOf(v));
            else if constexpr (std::is_same_v<V, std::vector<Object*>>) {
                std::vector<tag_t> tags;
                for (Object* o : v)
                    tags.push_back(static_cast<tag_t>(tagOf(o)));
                BindBlob(statement, column, PackAll(tags));
            } else if constexpr (std::is_same_v<V, std::vector<std::string>>) {
                std::string out;
                for (std::string const& s : v) {
                    Pack(out, static_cast<std::uint32_t>(s.size()));
                    out += s;
                }
                BindBlob(statement, column, out);
            } else
                BindBlob(statement, column, PackAll(v));
        },
        value);
}

// ---- decoding ------------------------------------------------------------------------------------------------

struct LoadContext {
    std::string path;
    tag_t storedPart = 0;
    tag_t newPart = 0;  // known only at commit: plain tags of the old part are fixed up then
    /// Stored tag to staged object, sorted by stored tag once every object is staged (a hash table costs
    /// an allocation per object, and the rows of each table arrive in tag order anyway).
    std::vector<std::pair<tag_t, Object*>> byStoredTag;

    /// Stored tag - denseFirst to staged object, when the stored tags are dense enough (they are when one
    /// session made the file): one index in place of a search per reference.
    std::vector<Object*> dense;
    tag_t denseFirst = 0;

    void IndexStoredTags()
    {
        if (byStoredTag.empty())
            return;
        std::size_t const span = std::size_t{byStoredTag.back().first} - byStoredTag.front().first + 1;
        if (span > 4 * byStoredTag.size() + 1024)
            return;
        denseFirst = byStoredTag.front().first;
        dense.assign(span, nullptr);
        for (auto const& [tag, object] : byStoredTag)
            dense[tag - denseFirst] = object;
    }
    /// Stored tag - soonFirst to the objects staged so far, kept while staging when their tags stay dense
    /// (as IndexStoredTags asks), so that a reference to an object staged before it is resolved at once.
    /// soonComplete: every object staged is in it, each in its own place, so it is the dense index and
    /// byStoredTag is left empty; otherwise byStoredTag holds every object staged.
    std::vector<Object*> soon;
    tag_t soonFirst = 0;
    bool soonComplete = true;
    /// Notes an object staged with its stored tag, after stagedBefore others.
    void NoteStaged(tag_t stored, Object* object, std::size_t stagedBefore)
    {
        if (!soonComplete) {
            byStoredTag.emplace_back(stored, object);
            return;
        }
        std::size_t const span = 4 * stagedBefore + 1024;
        if (stagedBefore == 0) {
            soonFirst = stored;
        } else if (stored < soonFirst) {
            // The tables of the classes interleave in tag order: a later one may start below.
            std::size_t const shift = soonFirst - stored;
            if (soon.size() + shift > span)
                return Incomplete(stored, object, false);
            soon.insert(soon.begin(), shift, nullptr);
            soonFirst = stored;
        }
        std::size_t const at = stored - soonFirst;
        if (at > span)
            return Incomplete(stored, object, false);
        if (at >= soon.size()) {
            soon.resize(at, nullptr);
            soon.push_back(object);
        } else if (soon[at] == nullptr) {
            soon[at] = object;
        } else {
            // Stored twice: the check after staging reports it; nothing more is resolved early.
            Incomplete(stored, object, true);
        }
    }
    /// The objects staged so far go to byStoredTag, with the one that does not fit; the objects in soon
    /// stay found there unless a tag is stored twice.
    void Incomplete(tag_t stored, Object* object, bool twice)
    {
        soonComplete = false;
        for (std::size_t i = 0; i < soon.size(); ++i)
            if (soon[i] != nullptr)
                byStoredTag.emplace_back(static_cast<tag_t>(soonFirst + i), soon[i]);
        byStoredTag.emplace_back(stored, object);
        if (twice)
            soon.clear();
    }
    Object* StagedSoFar(tag_t stored) const
    {
        std::size_t const at = static_cast<tag_t>(stored - soonFirst);
        return at < soon.size() ? soon[at] : nullptr;
    }
    Object* Staged(tag_t stored) const
    {
        if (!dense.empty()) {
            std::size_t const at = static_cast<tag_t>(stored - denseFirst);
            return at < dense.size() ? dense[at] : nullptr;
        }
        auto at = std::lower_bound(byStoredTag.begin(), byStoredTag.end(), stored,
                                   [](std::pair<tag_t, Object*> const& entry, tag_t tag) { return entry.first < tag; });
        return at != byStoredTag.end() && at->first == stored ? at->second : nullptr;
    }
    /// Tags of the stored part, to be replaced by the new part's tag at commit: the attribute, and for
    /// arrays the element indexes (only those: a remapped tag of another object may equal the old part's).
    struct PartTagFixup {
        Object* object;
        AttributeDef const* def;
        std::vector<std::size_t> indexes;
    };
    std::vector<PartTagFixup> partTagFixups;
    /// A reference-like value as stored: count tags from storedTags[first].
    struct Pending {
        Object* object;
        AttributeDef const* def;
        std::uint32_t first;
        std::uint32_t count;
    };
    std::vector<Pending> pending;
    std::vector<tag_t> storedTags;

    [[noreturn]] void Damaged(std::string const& what) const
    {
        ERROR_raise(__FILE__, __LINE__, PART_FILE_DAMAGED, "The part file %s is damaged: %s", path.c_str(),
                    what.c_str());
    }
    Object* Resolve(tag_t stored) const
    {
        if (stored == 0)
            return nullptr;
        if (Object* staged = Staged(stored))
            return staged;
        return g_resolver ? TagToPointer(g_resolver(path, stored)) : nullptr;
    }
    /// Resolve, refusing a target that is not of the attribute's target class: the typed getters cast
    /// what a reference holds without asking.
    Object* ResolveTarget(AttributeDef const& def, tag_t stored) const
    {
        Object* const target = Resolve(stored);
        if (target != nullptr && def.targetClassId != 0 && !target->IsOfClass(def.targetClassId))
            Damaged(def.fullName + " refers to tag " + std::to_string(stored) + ", an object of class " +
                    OM_ask_class_name(ClassOf(target).id) + " where " + OM_ask_class_name(def.targetClassId) +
                    " is required");
        return target;
    }
    tag_t ResolveTag(tag_t stored) const
    {
        if (stored == 0)
            return 0;
        if (Object* staged = Staged(stored))
            return Access::Tag(staged);
        return g_resolver ? g_resolver(path, stored) : 0;
    }
};

template <class T>
std::vector<T> Unpack(LoadContext const& context, AttributeDef const& def, sqlite3_value* cell)
{
    if (sqlite3_value_type(cell) != SQLITE_BLOB)
        context.Damaged(def.fullName + " is not an array");
    auto const* bytes = static_cast<const char*>(sqlite3_value_blob(cell));
    std::size_t const size = static_cast<std::size_t>(sqlite3_value_bytes(cell));
    if (size % sizeof(T) != 0)
        context.Damaged(def.fullName + " has a cut element");
    std::vector<T> values(size / sizeof(T));
    if (size)
        std::memcpy(values.data(), bytes, size);
    std::uint32_t const fixed = def.record.type >> 16;
    if (fixed != 0 && fixed != 0xffff && values.size() != fixed)
        context.Damaged(def.fullName + " does not hold " + std::to_string(fixed) + " elements");
    return values;
}

[[noreturn, gnu::cold, gnu::noinline]] void NotAnInteger(LoadContext const& context, AttributeDef const& def)
{
    context.Damaged(def.fullName + " is not an integer");
}

[[noreturn, gnu::cold, gnu::noinline]] void OutOfRange(LoadContext const& context, AttributeDef const& def,
                                                      std::int64_t value, std::int64_t minimum, std::int64_t maximum)
{
    context.Damaged(def.fullName + " holds " + std::to_string(value) + ", outside [" + std::to_string(minimum) + ", " +
                    std::to_string(maximum) + "]");
}

// The readers of one cell take its type, which the caller has asked SQLite for already. They are read for
// every cell of a load, so they are inlined and their failures kept out of line.
[[gnu::always_inline]] inline std::int64_t Integer(LoadContext const& context, AttributeDef const& def,
                                                   sqlite3_value* cell, int type)
{
    if (type != SQLITE_INTEGER)
        NotAnInteger(context, def);
    return sqlite3_value_int64(cell);
}

/// An integer cell that must fit the attribute's type: a value beyond it is damage, never truncated.
[[gnu::always_inline]] inline std::int64_t IntegerIn(LoadContext const& context, AttributeDef const& def,
                                                     sqlite3_value* cell, int type, std::int64_t minimum,
                                                     std::int64_t maximum)
{
    std::int64_t const value = Integer(context, def, cell, type);
    if (value < minimum || value > maximum)
        OutOfRange(context, def, value, minimum, maximum);
    return value;
}

bool StoredBool(LoadContext const& context, AttributeDef const& def, sqlite3_value* cell, int type)
{
    return IntegerIn(context, def, cell, type, 0, 1) != 0;
}

std::int32_t StoredInt(LoadContext const& context, AttributeDef const& def, sqlite3_value* cell, int type)
{
    return static_cast<std::int32_t>(IntegerIn(context, def, cell, type, INT32_MIN, INT32_MAX));
}

tag_t StoredTag(LoadContext const& context, AttributeDef const& def, sqlite3_value* cell, int type)
{
    return static_cast<tag_t>(IntegerIn(context, def, cell, type, 0, UINT32_MAX));
}

/// A number kept as something other than a float or an integer: a NaN, stored as its bytes, or damage.
[[gnu::cold, gnu::noinline]] double StoredNaN(LoadContext const& context, AttributeDef const& def,
                                             sqlite3_value* cell, int type)
{
    if (type == SQLITE_BLOB && sqlite3_value_bytes(cell) == 8) {
        double value;
        std::memcpy(&value, sqlite3_value_blob(cell), 8);
        return value;
    }
    context.Damaged(def.fullName + " is not a number");
}

[[gnu::always_inline]] inline double Number(LoadContext const& context, AttributeDef const& def, sqlite3_value* cell,
                                            int type)
{
    if (type == SQLITE_FLOAT || type == SQLITE_INTEGER)
        return sqlite3_value_double(cell);
    return StoredNaN(context, def, cell, type);
}

/// Decodes a value that holds no references (ReadColumn keeps those for later).
Value Decode(LoadContext& context, AttributeDef const& def, sqlite3_value* cell)
{
    int const type = sqlite3_value_type(cell);
    if (type == SQLITE_NULL) {
        if (def.optional)
            return {};
        context.Damaged(def.fullName + " is missing");
    }
    switch (def.kind) {
    case Kind::Bool: return StoredBool(context, def, cell, type);
    case Kind::Int: return StoredInt(context, def, cell, type);
    case Kind::U64: return static_cast<std::uint64_t>(Integer(context, def, cell, type));
    case Kind::Double: return Number(context, def, cell, type);
    case Kind::ByteString:
    case Kind::Utf8: {
        if (type != SQLITE_TEXT && type != SQLITE_BLOB)
            context.Damaged(def.fullName + " is not a string");
        auto const* bytes = static_cast<const char*>(sqlite3_value_blob(cell));
        return std::string(bytes ? bytes : "", static_cast<std::size_t>(sqlite3_value_bytes(cell)));
    }
    case Kind::VlaInt:
    case Kind::FixedInt: return Unpack<std::int32_t>(context, def, cell);
    case Kind::VlaDouble:
    case Kind::FixedDouble: return Unpack<double>(context, def, cell);
    case Kind::VlaU64:
    case Kind::FixedU64: return Unpack<std::uint64_t>(context, def, cell);
    case Kind::VlaUtf8: {
        if (type != SQLITE_BLOB)
            context.Damaged(def.fullName + " is not an array");
        auto const* bytes = static_cast<const char*>(sqlite3_value_blob(cell));
        std::size_t const size = static_cast<std::size_t>(sqlite3_value_bytes(cell));
        std::vector<std::string> texts;
        for (std::size_t at = 0; at < size;) {
            std::uint32_t length = 0;
            if (size - at < 4)
                context.Damaged(def.fullName + " has a cut element");
            std::memcpy(&length, bytes + at, 4);
            at += 4;
            if (size - at < length)
                context.Damaged(def.fullName + " has a cut element");
            texts.emplace_back(bytes + at, length);
            at += length;
        }
        return texts;
    }
    default: context.Damaged(def.fullName + " has a kind that is never stored");
    }
}

bool HoldsReferences(Kind kind)
{
    switch (kind) {
    case Kind::Tag:
    case Kind::Reference:
    case Kind::LinkSet:
    case Kind::VlaReference:
    case Kind::VlaTag:
    case Kind::FixedTag: return true;
    default: return false;
    }
}

template <class T>
T& Member(Object* object, AttributeDef const& def)
{
    return *static_cast<T*>(def.record.member(object));
}

/// How one column of a class's table is read.
enum class Into : std::uint8_t {
    Bool,       // these five: straight into the member
    Int,
    U64,
    Double,
    Text,
    Reference,  // a plain reference member: resolved at once when its target is staged already
    Stored,     // other reference-like values: kept as stored tags until every object is staged
    Decoded,    // anything else: decoded and written
};

struct Column {
    AttributeDef const* def;
    int index;                   // in the statement
    Into into = Into::Decoded;   // set with the members' places
    std::ptrdiff_t offset = -1;  // of the member from the object's start, for the kinds read into it
};

/// The columns of a stored class, in the order of its table.
std::vector<Column> ColumnsOf(std::vector<AttributeDef const*> const& stored)
{
    std::vector<Column> columns;
    columns.reserve(stored.size());
    for (std::size_t i = 0; i < stored.size(); ++i)
        columns.push_back({stored[i], static_cast<int>(i) + 2});
    return columns;
}

/// Takes the members' places from the first object of the class staged (the same in every object of it)
/// and with them how each column is read.
void PlaceMembers(std::vector<Column>& columns, Object* object)
{
    for (Column& column : columns) {
        AttributeDef const& def = *column.def;
        bool const member = !def.optional && def.record.member != nullptr;
        if (HoldsReferences(def.kind)) {
            column.into = member && def.kind == Kind::Reference ? Into::Reference : Into::Stored;
        } else if (member) {
            switch (def.kind) {
            case Kind::Bool: column.into = Into::Bool; break;
            case Kind::Int: column.into = Into::Int; break;
            case Kind::U64: column.into = Into::U64; break;
            case Kind::Double: column.into = Into::Double; break;
            case Kind::Utf8:
            case Kind::ByteString: column.into = Into::Text; break;
            default: column.into = Into::Decoded; break;
            }
        } else {
            column.into = Into::Decoded;
        }
        if (member)
            column.offset = static_cast<char*>(def.record.member(object)) - reinterpret_cast<char*>(object);
    }
}

/// Keeps a reference-like value as stored, to be resolved once every object of the file is staged.
void KeepStored(LoadContext& context, Object* object, AttributeDef const& def, sqlite3_value* cell, int type)
{
    auto const first = static_cast<std::uint32_t>(context.storedTags.size());
    if (def.kind == Kind::Tag || def.kind == Kind::Reference) {
        context.storedTags.push_back(StoredTag(context, def, cell, type));
    } else {
        std::vector<tag_t> const tags = Unpack<tag_t>(context, def, cell);
        context.storedTags.insert(context.storedTags.end(), tags.begin(), tags.end());
    }
    context.pending.push_back({object, &def, first, static_cast<std::uint32_t>(context.storedTags.size()) - first});
}

/// Reads one column into a staged object. Plain values go straight into their members; a plain reference
/// to an object staged before it is resolved at once (the rows usually arrive in creation order, and an
/// object refers mostly to older ones); other reference-like values are checked and kept as stored tags.
/// Inlined into the staging loop: a call per cell cost as much as most of what it does.
[[gnu::always_inline]] inline void ReadColumn(LoadContext& context, Object* object, Column const& column,
                                              sqlite3_stmt* row)
{
    // The cell itself: its accessors skip the statement's checks that each column read repeats.
    sqlite3_value* const cell = sqlite3_column_value(row, column.index);
    int const type = sqlite3_value_type(cell);
    AttributeDef const& def = *column.def;
    if (type == SQLITE_NULL) {
        // An optional attribute stored NULL held no value: a staged object holds none either.
        if (def.optional)
            return;
        context.Damaged(def.fullName + " is missing");
    }
    void* const member = reinterpret_cast<char*>(object) + column.offset;
    switch (column.into) {
    case Into::Bool: *static_cast<bool*>(member) = StoredBool(context, def, cell, type); return;
    case Into::Int: *static_cast<int*>(member) = StoredInt(context, def, cell, type); return;
    case Into::U64:
        *static_cast<std::uint64_t*>(member) = static_cast<std::uint64_t>(Integer(context, def, cell, type));
        return;
    case Into::Double: *static_cast<double*>(member) = Number(context, def, cell, type); return;
    case Into::Text: {
        if (type != SQLITE_TEXT && type != SQLITE_BLOB)
            context.Damaged(def.fullName + " is not a string");
        auto const* bytes = static_cast<const char*>(sqlite3_value_blob(cell));
        std::string& text = def.kind == Kind::Utf8 ? Access::Text(*static_cast<Utf8String*>(member))
                                                   : Access::Text(*static_cast<String*>(member));
        // Cleared and appended to: the same text as an assignment, for half of its cost.
        text.clear();
        text.append(bytes ? bytes : "", static_cast<std::size_t>(sqlite3_value_bytes(cell)));
        return;
    }
    case Into::Reference: {
        // What the resolution after staging would make of it: no target, or the object staged with the tag,
        // of the class required (anything else is left to that resolution, which also reports it).
        tag_t const stored = StoredTag(context, def, cell, type);
        Object* const target = stored == 0 ? nullptr : context.StagedSoFar(stored);
        if (stored == 0 || (target != nullptr && (def.targetClassId == 0 || Access::ClassId(target) == def.targetClassId ||
                                                    target->IsOfClass(def.targetClassId)))) {
            Step();
            *static_cast<Object**>(member) = target;
            return;
        }
        KeepStored(context, object, def, cell, type);
        return;
    }
    case Into::Stored: KeepStored(context, object, def, cell, type); return;
    case Into::Decoded: break;
    }
    WriteFresh(object, def, Decode(context, def, cell));
}

/// The back references the objects of a loaded class make. When each reference-like attribute of the
/// class is a plain reference member, the members' places (taken from the first object staged) and
/// attributes, in the class's order; otherwise the object manager's general linking.
struct Links {
    bool plain = false;
    std::vector<std::pair<std::ptrdiff_t, AttributeId>> members;
};

Links LinksOf(ClassDef const& cls, Object* first)
{
    Registry& registry = Registry::Get();
    Links links;
    for (AttributeId a : cls.referenceLike) {
        AttributeDef const& def = registry.Attribute(a);
        if (def.kind != Kind::Reference || def.optional || def.record.member == nullptr)
            return {};
        links.members.emplace_back(static_cast<char*>(def.record.member(first)) - reinterpret_cast<char*>(first), a);
    }
    links.plain = true;
    return links;
}

[[gnu::always_inline]] inline void Link(Object* object, ClassDef const& cls, Links const& links)
{
    if (!links.plain) {
        LinkBackRefs(object, cls);
        return;
    }
    for (auto const& [offset, attribute] : links.members)
        if (Object* target = *reinterpret_cast<Object**>(reinterpret_cast<char*>(object) + offset))
            AddBackRef(target, object, attribute);
}

/// Resolves a reference-like value kept by ReadColumn, now that every object has its new tag.
void ResolvePending(LoadContext& context, LoadContext::Pending const& pending)
{
    tag_t const* stored = context.storedTags.data() + pending.first;
    AttributeDef const& def = *pending.def;
    Object* const object = pending.object;
    switch (def.kind) {
    case Kind::Tag: {
        if (stored[0] != 0 && stored[0] == context.storedPart) {
            context.partTagFixups.push_back({object, &def, {}});
            WriteFresh(object, def, stored[0]);
        } else {
            WriteFresh(object, def, context.ResolveTag(stored[0]));
        }
        return;
    }
    case Kind::Reference: {
        Object* const target = context.ResolveTarget(def, stored[0]);
        if (!def.optional && def.record.member != nullptr)
            Member<Object*>(object, def) = target;
        else
            WriteFresh(object, def, target);
        return;
    }
    case Kind::LinkSet:
    case Kind::VlaReference: {
        std::vector<Object*> targets;
        targets.reserve(pending.count);
        // A link set holds each live target once: repeats (a damaged file, or stored tags that resolve to one
        // object) go, the first stays. Large sets are checked against a hash set, small ones by a search.
        std::unordered_set<Object*> linked;
        bool const hashed = def.kind == Kind::LinkSet && pending.count > 32;
        for (std::uint32_t i = 0; i < pending.count; ++i) {
            Object* target = context.ResolveTarget(def, stored[i]);
            if (def.kind == Kind::LinkSet &&
                (target == nullptr || (hashed ? !linked.insert(target).second
                                              : std::find(targets.begin(), targets.end(), target) != targets.end())))
                continue;
            targets.push_back(target);
        }
        WriteFresh(object, def, std::move(targets));
        return;
    }
    default: {  // VlaTag, FixedTag
        std::vector<tag_t> tags(stored, stored + pending.count);
        std::vector<std::size_t> partIndexes;
        for (std::size_t i = 0; i < tags.size(); ++i) {
            if (tags[i] != 0 && tags[i] == context.storedPart)
                partIndexes.push_back(i);
            else
                tags[i] = context.ResolveTag(tags[i]);
        }
        if (!partIndexes.empty())
            context.partTagFixups.push_back({object, &def, std::move(partIndexes)});
        WriteFresh(object, def, std::move(tags));
        return;
    }
    }
}

/// Whether the file starts with the database header. A file that cannot be opened or read raises
/// PART_FILE_UNREADABLE with the system's reason.
bool IsDatabaseFile(std::string const& path)
{
    int const descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    char header[16] = {};
    ssize_t count = -1;
    if (descriptor >= 0) {
        count = ::read(descriptor, header, sizeof header);
        int const reason = errno;
        ::close(descriptor);
        errno = reason;
    }
    if (count < 0)
        ERROR_raise(__FILE__, __LINE__, PART_FILE_UNREADABLE, "The part file %s cannot be read: %s", path.c_str(),
                    std::strerror(errno));
    return count == 16 && std::memcmp(header, "SQLite format 3", 16) == 0;
}

/// The failure of a database call during a load: another process writing the file is no damage.
[[noreturn]] void DatabaseFailed(LoadContext const& context, Database const& db)
{
    int const code = sqlite3_errcode(db.get());
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
        ERROR_raise(__FILE__, __LINE__, PART_FILE_LOCKED,
                    "The part file %s is locked: another process is writing it. Load it again when it is done.",
                    context.path.c_str());
    context.Damaged(db.Message());
}

/// The file a save of path replaces: path, or the final target of the link that path is, so that the
/// link stays a link and the file it names gets the part.
std::string SaveTarget(std::string const& path)
{
    std::filesystem::path target = path;
    for (int links = 0; links < 40; ++links) {
        std::error_code error;
        if (!std::filesystem::is_symlink(target, error))
            return target.string();
        std::filesystem::path const next = std::filesystem::read_symlink(target, error);
        if (error)
            break;
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    ERROR_raise(__FILE__, __LINE__, PART_FILE_WRITE_FAILED,
                "Cannot write the part file %s: its links loop or cannot be followed", path.c_str());
}

/// Removes path if it is there; a failure to remove leaves it (a later save clears it) and never throws.
void RemoveQuietly(std::string const& path)
{
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

/// The suffix of a save's temporary file; the process id follows it.
constexpr std::string_view kSavingSuffix = ".saving.";

/// Removes the temporary files that saves of target left in its folder when their process died: a
/// killed save cannot remove its own. Temporaries of running processes stay.
void RemoveDeadSavesTemporaries(std::string const& target)
{
    std::filesystem::path const file(target);
    std::filesystem::path const folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    std::string const prefix = file.filename().string() + std::string(kSavingSuffix);
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        std::string const name = entry->path().filename().string();
        if (!name.starts_with(prefix))
            continue;
        std::optional<long long> const pid = System::ParseInteger(name.substr(prefix.size()), 1, INT32_MAX);
        if (!pid || *pid == ::getpid())
            continue;
        if (::kill(static_cast<pid_t>(*pid), 0) != 0 && errno == ESRCH) {
            std::error_code ignored;
            std::filesystem::remove(entry->path(), ignored);
        }
    }
}

/// Holds the write lock of the file a save replaces from before the rename until the save ends, so
/// that no other connection starts writing it in between; refuses when one is writing it already.
class ReplacedFileLock {
public:
    explicit ReplacedFileLock(std::string const& target)
    {
        std::error_code error;
        if (!std::filesystem::is_regular_file(target, error))
            return;
        if (sqlite3_open_v2(target.c_str(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK)
            return;  // not a database it can open: nothing of SQLite's to respect
        int const status = sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        if (status == SQLITE_BUSY || status == SQLITE_LOCKED)
            m_busy = true;
    }
    ~ReplacedFileLock()
    {
        if (m_db != nullptr) {
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(m_db);
        }
    }
    ReplacedFileLock(ReplacedFileLock const&) = delete;
    ReplacedFileLock& operator=(ReplacedFileLock const&) = delete;
    bool Busy() const { return m_busy; }

private:
    sqlite3* m_db = nullptr;
    bool m_busy = false;
};

}  // namespace

void AddSavingPartHook(PartFileHook hook)
{
    SavingHooks().push_back(std::move(hook));
}

void AddLoadedPartHook(PartFileHook hook)
{
    LoadedHooks().push_back(std::move(hook));
}

void SetExternalTagResolver(ExternalTagResolver resolver)
{
    g_resolver = std::move(resolver);
}

namespace Testing {

void FailAtStep(int n)
{
    g_failAt = n;
}

int StepsOfLastRun()
{
    return g_steps;
}

}  // namespace Testing

// ---- save ------------------------------------------------------------------------------------------------------------

void SavePart(PART_part& part, std::string const& path)
{
    for (PartFileHook const& hook : SavingHooks())
        hook(part);
    g_steps = 0;
    Registry& registry = Registry::Get();
    registry.Resolve();
    std::map<int, std::vector<Object*>> byClass;
    for (Object* object : Session::Get().ObjectsInPart(part.GetTag())) {
        ClassDef const& cls = ClassOf(object);
        if (!Storable(cls))
            continue;
        // A helper that only a transient attribute holds is a cache, made again after a load.
        if (object->IsOfClass(HelperObjectClassId) && !static_cast<HelperObject*>(object)->IsSavedWithPart())
            continue;
        byClass[cls.id].push_back(object);
    }

    std::string const target = SaveTarget(path);
    RemoveDeadSavesTemporaries(target);
    std::string const temporary = target + std::string(kSavingSuffix) + std::to_string(::getpid());
    RemoveQuietly(temporary);
    auto fail = [&](std::string const& why) {
        RemoveQuietly(temporary);
        ERROR_raise(__FILE__, __LINE__, PART_FILE_WRITE_FAILED, "Cannot write the part file %s: %s", path.c_str(),
                    why.c_str());
    };
    try {
        {
            Database db(temporary, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX);
            if (!db.ok())
                fail(db.Message());
            auto exec = [&](std::string const& sql) {
                Step();
                if (sqlite3_exec(db.get(), sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
                    fail(db.Message());
            };
            // The temporary file is renamed into place only after the commit: it needs no journal, and the
            // commit's sync makes the rename safe.
            exec("PRAGMA journal_mode=OFF");
            exec("PRAGMA synchronous=FULL");
            exec("BEGIN");
            exec("CREATE TABLE velk_part_file (key TEXT PRIMARY KEY, value)");
            exec("CREATE TABLE velk_classes (name TEXT PRIMARY KEY, table_name TEXT, class_number INTEGER, "
                 "layout INTEGER, schema TEXT, per_schema INTEGER, object_count INTEGER, columns TEXT)");
            {
                Statement meta(db.get(), "INSERT INTO velk_part_file VALUES (?, ?)");
                auto put = [&](const char* key, auto value) {
                    Step();
                    sqlite3_reset(meta.get());
                    sqlite3_bind_text(meta.get(), 1, key, -1, SQLITE_STATIC);
                    if constexpr (std::is_integral_v<decltype(value)>)
                        sqlite3_bind_int64(meta.get(), 2, static_cast<sqlite3_int64>(value));
                    else
                        sqlite3_bind_text(meta.get(), 2, value.c_str(), -1, SQLITE_TRANSIENT);
                    if (sqlite3_step(meta.get()) != SQLITE_DONE)
                        fail(db.Message());
                };
                put("format", std::string(kFormat));
                put("version", kVersion);
                put("name", part.GetName().utf8());
                put("units", part.GetUnits());
                put("part_tag", part.GetTag());
            }
            int tableIndex = 0;
            for (auto const& [classId, objects] : byClass) {
                ClassDef const& cls = *registry.FindClass(classId);
                std::vector<AttributeDef const*> const stored = StoredAttributes(cls);
                std::string const table = "o" + std::to_string(++tableIndex);
                std::string create = "CREATE TABLE " + table + " (tag INTEGER PRIMARY KEY, serial INTEGER";
                std::string insert = "INSERT INTO " + table + " VALUES (?, ?";
                for (std::size_t i = 0; i < stored.size(); ++i) {
                    create += ", a" + std::to_string(i);
                    insert += ", ?";
                }
                exec(create + ")");
                {
                    Step();
                    Statement row(db.get(), "INSERT INTO velk_classes VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
                    std::string const columns = DescribeColumns(stored);
                    sqlite3_bind_text(row.get(), 1, cls.record.name.c_str(), -1, SQLITE_STATIC);
                    sqlite3_bind_text(row.get(), 2, table.c_str(), -1, SQLITE_STATIC);
                    sqlite3_bind_int64(row.get(), 3, cls.record.classNumber);
                    sqlite3_bind_int64(row.get(), 4, cls.record.layoutNumber);
                    sqlite3_bind_text(row.get(), 5, cls.record.schemaName.c_str(), -1, SQLITE_STATIC);
                    sqlite3_bind_int64(row.get(), 6, cls.record.perSchemaNumber);
                    sqlite3_bind_int64(row.get(), 7, static_cast<sqlite3_int64>(objects.size()));
                    sqlite3_bind_text(row.get(), 8, columns.c_str(), -1, SQLITE_STATIC);
                    if (sqlite3_step(row.get()) != SQLITE_DONE)
                        fail(db.Message());
                }
                Statement row(db.get(), insert + ")");
                if (!row.ok())
                    fail(db.Message());
                for (Object* object : objects) {
                    Step();
                    sqlite3_reset(row.get());
                    sqlite3_bind_int64(row.get(), 1, object->GetOMTag());
                    sqlite3_bind_int64(row.get(), 2, static_cast<sqlite3_int64>(Access::Serial(object)));
                    for (std::size_t i = 0; i < stored.size(); ++i)
                        BindValue(row.get(), static_cast<int>(i) + 3, *stored[i], Read(object, *stored[i]));
                    if (sqlite3_step(row.get()) != SQLITE_DONE)
                        fail(db.Message());
                }
            }
            exec("COMMIT");
        }
        Step();
        ReplacedFileLock const lock(target);
        if (lock.Busy()) {
            RemoveQuietly(temporary);
            ERROR_raise(__FILE__, __LINE__, PART_FILE_LOCKED,
                        "Cannot write the part file %s: another process is writing %s; it was left as it is.",
                        path.c_str(), target.c_str());
        }
        std::error_code error;
        std::filesystem::rename(temporary, target, error);
        if (error)
            fail(error.message());
    } catch (...) {
        RemoveQuietly(temporary);
        throw;
    }
    part.SetFileName(path);
    part.SetName(std::filesystem::path(path).stem().string());
}

// ---- load ---------------------------------------------------------------------------------------------------------------

namespace {

PART_part* ReadPartFile(std::string const& path)
{
    g_steps = 0;
    if (PART_part* open = FindPartByFileName(path))
        return open;
    Registry& registry = Registry::Get();
    registry.Resolve();

    auto notAPart = [&](std::string const& why) {
        ERROR_raise(__FILE__, __LINE__, PART_FILE_NOT_A_PART, "The file %s is not a part file: %s", path.c_str(),
                    why.c_str());
    };
    LoadContext context;
    context.path = path;
    Step();
    if (!std::filesystem::is_regular_file(path))
        notAPart("no such file");
    if (!IsDatabaseFile(path))
        notAPart("it is not a database");
    Database db(path, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
    if (!db.ok())
        DatabaseFailed(context, db);
    // One read transaction for every query: the file is locked and checked once, not once per table.
    // It ends with the connection.
    sqlite3_exec(db.get(), "BEGIN", nullptr, nullptr, nullptr);

    // What the file is.
    std::map<std::string, std::string> meta;
    {
        Step();
        Statement query(db.get(), "SELECT key, value FROM velk_part_file");
        if (!query.ok()) {
            if (query.status() == SQLITE_ERROR)
                notAPart("it holds no part");
            DatabaseFailed(context, db);
        }
        int status;
        while ((status = sqlite3_step(query.get())) == SQLITE_ROW) {
            auto const* key = sqlite3_column_text(query.get(), 0);
            if (key == nullptr)
                context.Damaged("its description has an entry without a key");
            auto const* text = sqlite3_column_text(query.get(), 1);
            meta[reinterpret_cast<const char*>(key)] = text ? reinterpret_cast<const char*>(text) : "";
        }
        if (status != SQLITE_DONE)
            DatabaseFailed(context, db);
    }
    if (meta["format"] != kFormat)
        notAPart("it holds no part");
    if (meta["version"] != std::to_string(kVersion))
        context.Damaged("format version " + meta["version"] + " is not supported");
    auto storedInteger = [&](const char* key, long long minimum, long long maximum) {
        std::optional<long long> const value = System::ParseInteger(meta[key], minimum, maximum);
        if (!value)
            context.Damaged(std::string("its ") + key + " \"" + meta[key] + "\" is no integer in range");
        return *value;
    };
    context.storedPart = static_cast<tag_t>(storedInteger("part_tag", 0, UINT32_MAX));
    int const units = static_cast<int>(storedInteger("units", INT32_MIN, INT32_MAX));

    // The classes it stores, checked against the registrations.
    struct StoredClass {
        ClassDef const* cls;
        std::string table;
        std::int64_t count;
        std::vector<AttributeDef const*> stored;
        Links links;  // known once its first object is staged
    };
    std::vector<StoredClass> classes;
    {
        Statement query(db.get(), "SELECT name, table_name, class_number, layout, object_count, columns FROM velk_classes");
        if (!query.ok())
            DatabaseFailed(context, db);
        int status;
        while ((status = sqlite3_step(query.get())) == SQLITE_ROW) {
            Step();
            auto text = [&](int c) {
                auto const* t = sqlite3_column_text(query.get(), c);
                return std::string(t ? reinterpret_cast<const char*>(t) : "");
            };
            std::string const name = text(0);
            ClassDef const* cls = registry.FindClass(name);
            auto mismatch = [&](std::string const& why) {
                ERROR_raise(__FILE__, __LINE__, PART_FILE_CLASS_MISMATCH, "The part file %s stores class %s: %s",
                            path.c_str(), name.c_str(), why.c_str());
            };
            if (cls == nullptr || !Storable(*cls))
                mismatch("it is not a registered persistent class");
            if (cls->abstract() || !cls->record.createCallback || !cls->record.sizeFunction)
                mismatch("it is abstract");
            if (sqlite3_column_int64(query.get(), 2) != cls->record.classNumber)
                mismatch("class number " + text(2) + " differs from the registered " +
                         std::to_string(cls->record.classNumber));
            if (sqlite3_column_int64(query.get(), 3) != cls->record.layoutNumber)
                mismatch("layout number " + text(3) + " differs from the registered " +
                         std::to_string(cls->record.layoutNumber));
            StoredClass entry{cls, text(1), sqlite3_column_int64(query.get(), 4), StoredAttributes(*cls), {}};
            // A count is checked against the rows read; beyond the tag space it cannot be right.
            if (sqlite3_column_type(query.get(), 4) != SQLITE_INTEGER || entry.count < 0 || entry.count > UINT32_MAX)
                context.Damaged("class " + name + " gives the object count '" + text(4) + "'");
            if (text(5) != DescribeColumns(entry.stored))
                mismatch("its stored attributes differ from the registered ones");
            if (entry.table.empty() || entry.table.find_first_not_of("o0123456789") != std::string::npos)
                context.Damaged("class " + name + " names table '" + entry.table + "'");
            classes.push_back(std::move(entry));
        }
        if (status != SQLITE_DONE)
            DatabaseFailed(context, db);
    }

    // Staging: objects are made and filled outside the session, one pass over each table. Reference-like
    // values are kept as stored until every object is staged, then resolved.
    struct Staged {
        Object* object;
        std::uint64_t serial;
        StoredClass const* entry;
    };
    std::vector<Staged> staged;
    // Each count is at most the tag space, so the sum cannot overflow for any number of classes the
    // registry can hold.
    std::int64_t total = 0;
    std::int64_t references = 0;  // reference-like values, each kept until the resolution
    for (StoredClass const& entry : classes) {
        total = std::min<std::int64_t>(total + entry.count, std::int64_t{1} << 40);
        auto const perObject = std::count_if(entry.stored.begin(), entry.stored.end(),
                                             [](AttributeDef const* def) { return HoldsReferences(def->kind); });
        references = std::min<std::int64_t>(references + perObject * entry.count, std::int64_t{1} << 40);
    }
    // The counts come from the file: a damaged one must not make the reservation throw.
    std::size_t const expected = static_cast<std::size_t>(std::min<std::int64_t>(total, 1 << 24));
    staged.reserve(expected);
    context.soon.reserve(expected);
    context.pending.reserve(static_cast<std::size_t>(std::min<std::int64_t>(references, 1 << 24)));
    context.storedTags.reserve(context.pending.capacity());  // at least one stored tag each
    // Objects take new tags in creation order. The rows usually arrive in it: each object is numbered as it
    // is staged, from the tag the session gives next, and renumbered below only when they did not.
    Session& session = Session::Get();
    tag_t const firstTag = session.NextTag();
    try {
        for (StoredClass& entry : classes) {
            // Transient attributes start at their defaults; persistent ones come from the file.
            std::vector<AttributeDef const*> transientDefaults;
            for (AttributeId a : entry.cls->withDefaults)
                if (!registry.Attribute(a).persistent)
                    transientDefaults.push_back(&registry.Attribute(a));
            Statement query(db.get(), "SELECT * FROM " + entry.table);
            if (!query.ok())
                DatabaseFailed(context, db);
            sqlite3_stmt* const row = query.get();
            if (sqlite3_column_count(row) != static_cast<int>(entry.stored.size()) + 2)
                context.Damaged("class " + entry.cls->record.name + " has the wrong number of columns");
            std::vector<Column> columns = ColumnsOf(entry.stored);
            std::int64_t rows = 0;
            int status;
            while ((status = sqlite3_step(row)) == SQLITE_ROW) {
                Step();
                std::int64_t const storedValue = sqlite3_column_int64(row, 0);
                if (storedValue <= 0 || storedValue > UINT32_MAX)
                    context.Damaged("tag " + std::to_string(storedValue) + " is stored");
                tag_t const stored = static_cast<tag_t>(storedValue);
                Object* object = Construct(*entry.cls);
                Access::Tag(object) = firstTag + static_cast<tag_t>(staged.size());
                staged.push_back({object, static_cast<std::uint64_t>(sqlite3_column_int64(row, 1)), &entry});
                context.NoteStaged(stored, object, staged.size() - 1);
                for (AttributeDef const* def : transientDefaults)
                    ApplyDefault(object, *def);
                if (rows == 0) {
                    PlaceMembers(columns, object);
                    entry.links = LinksOf(*entry.cls, object);
                }
                for (Column const& column : columns)
                    ReadColumn(context, object, column, row);
                ++rows;
            }
            if (status != SQLITE_DONE)
                DatabaseFailed(context, db);
            if (rows != entry.count)
                context.Damaged("class " + entry.cls->record.name + " holds " + std::to_string(rows) + " of " +
                                std::to_string(entry.count) + " objects");
        }
        if (context.soonComplete) {
            // Every object has its own place in it: no tag is stored twice.
            context.dense = std::move(context.soon);
            context.denseFirst = context.soonFirst;
        } else {
            auto byTag = [](std::pair<tag_t, Object*> const& a, std::pair<tag_t, Object*> const& b) {
                return a.first < b.first;
            };
            if (!std::is_sorted(context.byStoredTag.begin(), context.byStoredTag.end(), byTag))
                std::sort(context.byStoredTag.begin(), context.byStoredTag.end(), byTag);
            for (std::size_t i = 1; i < context.byStoredTag.size(); ++i)
                if (context.byStoredTag[i - 1].first == context.byStoredTag[i].first)
                    context.Damaged("tag " + std::to_string(context.byStoredTag[i].first) + " is stored twice");
            context.IndexStoredTags();
        }
        // New tags, in creation order, so that remapped references have their targets' new tags.
        auto bySerial = [](Staged const& a, Staged const& b) { return a.serial < b.serial; };
        if (!std::is_sorted(staged.begin(), staged.end(), bySerial)) {
            std::sort(staged.begin(), staged.end(), bySerial);
            for (std::size_t i = 0; i < staged.size(); ++i)
                Access::Tag(staged[i].object) = firstTag + static_cast<tag_t>(i);
        }
        session.TakeTags(staged.size());
        // A resolution can fail too: the external resolver is other code.
        for (LoadContext::Pending const& pending : context.pending) {
            Step();
            ResolvePending(context, pending);
        }
        Step();
    } catch (...) {
        for (Staged const& s : staged)
            Destruct(s.object);
        throw;
    }

    // Commit: nothing below fails on bad input.
    // A part is named after its file.
    PART_part* part = CreatePart(std::filesystem::path(path).stem().string(), units);
    part->SetFileName(path);
    session.Reserve(staged.size());
    session.ReserveInPart(part->GetTag(), staged.size());
    for (StoredClass const& entry : classes)
        session.ReserveInClass(entry.cls->id, static_cast<std::size_t>(entry.count));
    for (LoadContext::PartTagFixup const& fixup : context.partTagFixups) {
        Value value = Read(fixup.object, *fixup.def);
        if (auto* tag = std::get_if<tag_t>(&value))
            *tag = part->GetTag();
        if (auto* tags = std::get_if<std::vector<tag_t>>(&value))
            for (std::size_t i : fixup.indexes)
                (*tags)[i] = part->GetTag();
        WriteFresh(fixup.object, *fixup.def, value);
    }
    // A linked tag finds its target through the session, so back references wait until every object is
    // in it; references and arrays of them name their targets, and are linked as each object goes in.
    bool const tagsLinked = std::any_of(classes.begin(), classes.end(), [&](StoredClass const& entry) {
        return std::any_of(entry.cls->referenceLike.begin(), entry.cls->referenceLike.end(), [&](AttributeId a) {
            Kind const kind = registry.Attribute(a).kind;
            return kind == Kind::Tag || kind == Kind::VlaTag || kind == Kind::FixedTag;
        });
    });
    bool const journaled = Undo::Internal::Active();
    for (Staged const& s : staged) {
        Access::Part(s.object) = part->GetTag();
        Access::Serial(s.object) = session.NextSerial();
        session.Insert(s.object);
        if (journaled)
            LogCreated(s.object);
        if (!tagsLinked)
            Link(s.object, *s.entry->cls, s.entry->links);
    }
    if (tagsLinked)
        for (Staged const& s : staged)
            Link(s.object, *s.entry->cls, s.entry->links);
    for (PartFileHook const& hook : LoadedHooks())
        hook(*part);
    return part;
}

}  // namespace

PART_part* LoadPart(std::string const& path)
{
    // Whatever a damaged file makes the reading code raise (an allocation it cannot make, a library's
    // own exception) is reported as damage with the host's number; nothing is left staged.
    try {
        return ReadPartFile(path);
    } catch (Velk::Error::Exception const&) {
        throw;
    } catch (std::exception const& error) {
        ERROR_raise(__FILE__, __LINE__, PART_FILE_DAMAGED, "The part file %s is damaged: %s", path.c_str(),
                    error.what());
    }
}

}  // namespace Velk::Part

using namespace Velk::Part;

tag_t PART_load(const char* path, int, PART_load_status_t* status)
{
    if (status)
        *status = PART_load_status_t{};
    try {
        return LoadPart(path ? path : "")->GetTag();
    } catch (Velk::Error::Exception const& error) {
        if (status) {
            status->failed = 1;
            status->n_parts = 1;
            status->statuses = static_cast<int*>(SM_alloc(sizeof(int)));
            status->statuses[0] = error.askCode();
            status->file_names = static_cast<char**>(SM_alloc(sizeof(char*)));
            status->file_names[0] = SM_string_copy(path);
        }
        return 0;
    }
}

void PART_free_load_status(PART_load_status_t* status)
{
    if (status == nullptr)
        return;
    for (int i = 0; i < status->n_parts && status->file_names; ++i)
        SM_free(status->file_names[i]);
    SM_free(status->file_names);
    SM_free(status->statuses);
    *status = PART_load_status_t{};
}

int PART_save(tag_t part)
{
    auto* found = static_cast<PART_part*>(TagToTypedPointer(part, PART_partClassId));
    if (found == nullptr)
        return OM_INVALID_TAG;
    return PART_save_as(part, found->GetFileName().c_str());
}

int PART_save_as(tag_t part, const char* path)
{
    auto* found = static_cast<PART_part*>(TagToTypedPointer(part, PART_partClassId));
    if (found == nullptr)
        return OM_INVALID_TAG;
    try {
        SavePart(*found, path ? path : "");
        return 0;
    } catch (Velk::Error::Exception const& error) {
        return error.askCode();
    } catch (std::exception const&) {
        // A C entry: nothing but a number leaves it.
        return PART_FILE_WRITE_FAILED;
    }
}
