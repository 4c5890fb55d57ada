/*
 * Keeps the session's live objects and carries out the changes made to them, from creation through
 * attribute writes to deletion. The session finds objects by tag, by part and by class, and the
 * part and class lists tolerate stale entries that are weeded out later. A public write looks up
 * the attribute's definition, checks its kind, logs the object for undo and only then changes the
 * value. Where the attribute refers to objects, the same write keeps a back reference on each
 * target, and deletion relies on these records to find who must be asked or cleared. Old back
 * references therefore have to come off before a value is overwritten, and an object has to have
 * its tag, part, class id and serial before it enters the session.
 */
#include "om/Velk_ObjectManager.hpp"

#include "om/Velk_OMInternal.hpp"
#include "om/Velk_OptAttValue.hpp"
#include "om/Velk_SessionHooks.hpp"
#include "system/Velk_Error.hpp"
#include "undo/Velk_UndoJournal.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>
#include <limits>
#include <set>
#include <span>
#include <tuple>
#include <unordered_set>

namespace Velk::OM {

namespace Internal {

// ---- the session ----------------------------------------------------------------------------------

Session* Session::s_instance = nullptr;

// The session is a function-local static, made on the first call; s_instance is null until then
// and afterwards gives its address without coming through here.
Session& Session::Instance()
{
    static Session session;
    s_instance = &session;
    return session;
}

// Inlined into every insertion (a load makes two per object).
[[gnu::always_inline]] inline void Session::List::Add(Object* object)
{
    // The list is not sorted on insertion; a serial that does not exceed the largest so far only
    // marks it unordered. With 5 and 9 in the list, adding 7 clears ordered and leaves maxSerial
    // at 9, and the next Compact sorts. A second entry for the same object has an equal serial, so
    // it clears ordered too: an ordered list holds no duplicates.
    std::uint64_t const serial = Access::Serial(object);
    if (serial <= maxSerial)
        ordered = false;
    else
        maxSerial = serial;
    // The entry holds the tag and not the pointer, so an entry left behind by a removed object is
    // recognised when its tag no longer resolves.
    entries.push_back({serial, Access::Tag(object)});
    ++live;
}

// Gives the list of a part, making an empty one when the part has none. The list used last is
// remembered, so that a run of insertions into one part looks it up once.
inline Session::List& Session::PartList(tag_t part)
{
    if (m_cachedList == nullptr || m_cachedPart != part) {
        // This points into m_parts: Leave and Clear reset it when the list it names goes away.
        m_cachedList = &m_parts[part];
        m_cachedPart = part;
    }
    return *m_cachedList;
}

// Brings a list back to one entry per object in serial order: entries that no longer resolve or
// that keep refuses are dropped first, then an unordered list is sorted and its duplicates
// removed. Duplicates come from an object that left and returned, since leaving does not take its
// entry out.
template <class Keep>
void Session::Compact(List& list, Keep keep) const
{
    std::erase_if(list.entries, [&](Entry const& e) {
        Object* object = Find(e.tag);
        return object == nullptr || !keep(object);
    });
    // An ordered list needs neither step, because dropping entries disturbs no order and a
    // duplicate would have cleared the mark.
    if (!list.ordered) {
        std::sort(list.entries.begin(), list.entries.end(),
                  [](Entry const& x, Entry const& y) { return x.serial < y.serial; });
        // Serials are unique per object: copies of one object are neighbours now.
        list.entries.erase(std::unique(list.entries.begin(), list.entries.end(),
                                       [](Entry const& x, Entry const& y) { return x.tag == y.tag; }),
                           list.entries.end());
        list.ordered = true;
    }
    // Lowered to the last entry that stayed. If 9 was dropped and 5 is now last, a later 7 can be
    // appended with the list still ordered.
    list.maxSerial = list.entries.empty() ? 0 : list.entries.back().serial;
}

// Appends the objects that keep accepts to out, in serial order. The two tests differ on purpose:
// member says what belongs to the list at all and keep what this query wants. Compacting with keep
// would throw out entries that other queries still need.
template <class Member, class Keep>
void Session::Gather(List& list, Member member, Keep keep, std::vector<Object*>& out) const
{
    // An ordered list is read as it is; stale entries may remain in it and are passed over one by
    // one below.
    if (!list.ordered)
        Compact(list, member);
    for (Entry const& e : list.entries)
        if (Object* object = Find(e.tag); object && keep(object))
            out.push_back(object);
}

// Counts one object out of a part's list without searching for its entry. The caller must already
// have cleared the object's tag slot or changed its part, otherwise a compaction started here
// would keep the entry.
inline void Session::Leave(tag_t part)
{
    List* cached = m_cachedList != nullptr && m_cachedPart == part ? m_cachedList : nullptr;
    if (cached == nullptr) {
        auto const found = m_parts.find(part);
        if (found == m_parts.end())
            return;
        cached = &found->second;
    }
    List& list = *cached;
    if (--list.live == 0) {
        // Reset before the erase, or PartList would hand out a list that is gone.
        if (m_cachedList == &list)
            m_cachedList = nullptr;
        // The last object of the part has left, so its stale entries go with the list.
        m_parts.erase(part);
    } else if (list.entries.size() > 2 * list.live + 64) {
        // Compaction waits until stale entries clearly outnumber live ones, which spreads its cost
        // over many removals. With 100 live objects it runs once the list has more than 264
        // entries.
        Compact(list, [part](Object* o) { return Access::Part(o) == part; });
    }
}

// The counterpart of Leave for class lists. These are indexed by class id, so an emptied list is
// reset in place and not erased, and an entry that still resolves belongs to the list without a
// further test.
inline void Session::LeaveClass(int classId)
{
    List& list = m_classes[static_cast<std::size_t>(classId)];
    if (--list.live == 0)
        list = List{};
    else if (list.entries.size() > 2 * list.live + 64)
        Compact(list, [](Object*) { return true; });
}

// Raises the order stamp when an object enters with a serial other than m_serial. An older object
// that is moved to another part does this, since its place in the new list is not simply the end.
inline void Session::NoteEntry(Object* object)
{
    if (Access::Serial(object) != m_serial)
        ++m_orderStamp;
}

// Enters an object into the tag table, its part's list and its class's list and makes it Live.
// Tag, part, class id and serial must be set beforehand, as each index is built from them.
void Session::Insert(Object* object)
{
    tag_t const tag = Access::Tag(object);
    // The table grows to twice its size or to just hold the tag, whichever is more. From 100
    // slots, tag 100 gives 200 slots and tag 500 gives 501; unused slots are null.
    if (m_byTag.size() <= tag)
        m_byTag.resize(std::max<std::size_t>(tag + 1, m_byTag.size() * 2), nullptr);
    m_byTag[tag] = object;
    NoteChange(object, 0);
    NoteEntry(object);
    PartList(Access::Part(object)).Add(object);
    auto const classId = static_cast<std::size_t>(Access::ClassId(object));
    if (m_classes.size() <= classId)
        m_classes.resize(classId + 1);
    m_classes[classId].Add(object);
    Access::State(object) = Live;
    ++m_live;
}

// Takes an object out of the indexes and marks it Deleted; its memory is left to the caller. An
// object that does not hold its own tag slot was not in the session, so no list is counted down
// for it and only its state changes.
void Session::Remove(Object* object)
{
    tag_t const tag = Access::Tag(object);
    if (tag < m_byTag.size() && m_byTag[tag] == object) {
        NoteChange(object, 0);
        // Cleared before Leave and LeaveClass, whose compaction looks tags up and would otherwise
        // keep the entry of the object that is going.
        m_byTag[tag] = nullptr;
        Leave(Access::Part(object));
        LeaveClass(Access::ClassId(object));
        --m_live;
    }
    Access::State(object) = Deleted;
}

// Gives the objects of a part in serial order; part 0 asks for all objects of the session.
std::vector<Object*> Session::ObjectsInPart(tag_t part) const
{
    std::vector<Object*> objects;
    if (part == 0) {
        for (Object* object : m_byTag)
            if (object)
                objects.push_back(object);
        // The table is in tag order, which need not be the order of the serials, so this path
        // sorts while the list path below gets its order from Gather.
        std::sort(objects.begin(), objects.end(),
                  [](Object* x, Object* y) { return Access::Serial(x) < Access::Serial(y); });
        return objects;
    }
    auto found = m_parts.find(part);
    if (found != m_parts.end()) {
        objects.reserve(found->second.live);
        auto const inPart = [part](Object* o) { return Access::Part(o) == part; };
        Gather(found->second, inPart, inPart, objects);
    }
    return objects;
}

// Finds the next match after a given object, or the first one when after is 0. An after that has
// been deleted or has moved to another part gives null, since there is no position in this part to
// go on from.
Object* Session::FindInPart(tag_t part, tag_t after, std::function<bool(Object*)> const& match) const
{
    std::uint64_t afterSerial = 0;
    if (after != 0) {
        Object* const previous = Find(after);
        if (previous == nullptr || Access::Part(previous) != part)
            return nullptr;
        afterSerial = Access::Serial(previous);
    }
    return FindInPartAfter(part, afterSerial, match);
}

// Does the search from a serial instead of an object, so a scan can go on even if the object it
// stopped at is gone. match must not add objects to this part or remove them from it, because the
// loop holds an iterator into the part's list.
Object* Session::FindInPartAfter(tag_t part, std::uint64_t afterSerial, std::function<bool(Object*)> const& match,
                                 std::uint64_t* scanned) const
{
    // Starts at afterSerial, so a scan that finds nothing further reports the position it was
    // given.
    if (scanned != nullptr)
        *scanned = afterSerial;
    auto found = m_parts.find(part);
    if (found == m_parts.end())
        return nullptr;
    List& list = found->second;
    auto const inPart = [part](Object* o) { return Access::Part(o) == part; };
    // The binary search below is only valid on sorted entries.
    if (!list.ordered)
        Compact(list, inPart);
    std::vector<Entry> const& entries = list.entries;
    // Goes to the first entry with a larger serial: with 3, 7 and 9 in the list and afterSerial 7,
    // the scan starts at 9. An afterSerial that is no longer in the list works as well.
    auto at = std::upper_bound(entries.begin(), entries.end(), afterSerial,
                               [](std::uint64_t serial, Entry const& e) { return serial < e.serial; });
    for (; at != entries.end(); ++at) {
        // Set before the entry is tested, so that it also covers stale and refused entries and a
        // resumed scan does not look at them again.
        if (scanned != nullptr)
            *scanned = at->serial;
        if (Object* object = Find(at->tag); object && inPart(object) && match(object))
            return object;
    }
    return nullptr;
}

// Gives the objects of a class and its subclasses in serial order, for one part or, with part 0,
// for the session. It reads either the part's list or the lists of the qualifying classes,
// whichever promises fewer objects.
std::vector<Object*> Session::ObjectsOfClass(tag_t part, int classId) const
{
    Registry& registry = Registry::Get();
    std::vector<Object*> objects;
    // The classes that qualify, and how many objects they have against the part's.
    std::vector<std::size_t> classes;
    std::size_t inClasses = 0;
    std::size_t withObjects = 0;  // classes that have live objects
    // Starts at 1, so class id 0 is not considered. Classes without live objects are left out of
    // both counts, which makes the comparison of the two counts below meaningful.
    for (std::size_t c = 1; c < m_classes.size(); ++c)
        if (m_classes[c].live != 0) {
            ++withObjects;
            if (registry.IsSubclass(static_cast<int>(c), classId)) {
                classes.push_back(c);
                inClasses += m_classes[c].live;
            }
        }
    if (classes.empty())
        return objects;
    auto const inPart = [part](Object* o) { return part == 0 || Access::Part(o) == part; };
    if (part != 0) {
        auto found = m_parts.find(part);
        if (found == m_parts.end())
            return objects;
        // A part with 50 live objects is scanned when the qualifying classes have 4000 between
        // them; with the numbers the other way round the class lists are read and filtered by
        // part.
        if (found->second.live <= inClasses) {
            // Every object of the part is of a class that qualifies when every class with objects does.
            if (classes.size() == withObjects)
                Gather(found->second, inPart, inPart, objects);
            else
                Gather(found->second, inPart, [&](Object* o) { return Access::Part(o) == part && o->IsOfClass(classId); },
                       objects);
            return objects;
        }
    }
    // A class list holds objects of all parts, so membership accepts each of them and only the
    // query filters by part. Compacting with the part test would lose the objects of the other
    // parts.
    auto const anyPart = [](Object*) { return true; };
    for (std::size_t c : classes)
        Gather(m_classes[c], anyPart, inPart, objects);
    // Each class list is in serial order by itself; only several of them one after another need a
    // sort.
    if (classes.size() > 1)
        std::sort(objects.begin(), objects.end(),
                  [](Object* x, Object* y) { return Access::Serial(x) < Access::Serial(y); });
    return objects;
}

// Changes the part of an object and moves it between the part lists. The entry in the old list
// stays there as a stale one.
void Session::MovePart(Object* object, tag_t part)
{
    if (Access::Part(object) == part)
        return;
    tag_t const old = Access::Part(object);
    // Set before Leave, whose compaction of the old part's list asks the object for its part and
    // has to see that it left.
    Access::Part(object) = part;
    // An object that is not in the session is in no list, so the new part tag is all it needs;
    // Insert lists it under that part later.
    if (Access::State(object) == Live && Find(Access::Tag(object)) == object) {
        NoteChange(object, 0);
        Leave(old);
        NoteEntry(object);
        PartList(part).Add(object);
    }
}

// Makes room in the tag table for n more tags, so that the following insertions do not resize it.
// With m_nextTag at 11 and n at 5 it needs 17 slots; a table that is too small at least doubles.
void Session::Reserve(std::size_t n)
{
    std::size_t const needed = m_nextTag + n + 1;
    if (m_byTag.size() < needed)
        m_byTag.resize(std::max(needed, m_byTag.size() * 2), nullptr);
}

void Session::ReserveInPart(tag_t part, std::size_t n)
{
    // Makes the part's list if there is none; its live count stays as it is until objects are
    // added.
    List& list = PartList(part);
    list.entries.reserve(list.entries.size() + n);
}

// Prepares a class list for n more entries and extends the table of classes if the id lies beyond
// it.
void Session::ReserveInClass(int classId, std::size_t n)
{
    auto const index = static_cast<std::size_t>(classId);
    if (m_classes.size() <= index)
        m_classes.resize(index + 1);
    m_classes[index].entries.reserve(m_classes[index].entries.size() + n);
}

// Destroys every object in the session and starts the numbering over. Tags and serials given out
// before are used again, so a tag kept across this call may name a different object.
void Session::Clear()
{
    // The pointers are collected first and the indexes emptied before anything is destroyed, so a
    // lookup made from a destructor cannot reach an object that is already gone.
    std::vector<Object*> all;
    for (Object* object : m_byTag)
        if (object)
            all.push_back(object);
    m_byTag.clear();
    m_parts.clear();
    m_classes.clear();
    m_cachedList = nullptr;
    flagged.clear();
    // The recorded tags name objects of the old session. Marking the watch lost makes its next
    // Take return false, which tells its owner to look at everything.
    for (ChangeWatch* watch : m_watches) {
        watch->m_tags.clear();
        watch->m_lost = true;
    }
    m_live = 0;
    // Tag 0 is the null tag, so the first one is 1.
    m_nextTag = 1;
    m_serial = 0;
    // Raised and not set back: serials start over, and a reader comparing stamps has to see that
    // the order it knew no longer holds.
    ++m_orderStamp;
    workPart = 0;
    for (Object* object : all)
        Destruct(object);
}

void Session::AddWatch(ChangeWatch* watch)
{
    m_watches.push_back(watch);
    // Bit i of a mask stands for the watch at position i of m_watches, so the masks are worked out
    // again when the list changes.
    m_watchMasks.clear();
}

void Session::RemoveWatch(ChangeWatch* watch)
{
    std::erase(m_watches, watch);
    // Taking a watch out moves the later ones forward, which would leave their bits pointing at
    // the wrong watches.
    m_watchMasks.clear();
}

// Hands a change of an object to the watches whose class it belongs to. Attribute 0 stands for a
// change of the object as a whole, such as entering or leaving the session.
void Session::NoteInWatches(Object const* object, AttributeId attribute)
{
    Registry& registry = Registry::Get();
    registry.Resolve();
    int const classId = object->GetOMClassId();
    auto note = [&](ChangeWatch* watch) {
        // A watch that lost track hands over nothing before it starts again: its asker looks at everything.
        if (watch->m_lost)
            return;
        // Attribute 0 passes this test for each watch. A watch with an empty attribute list
        // therefore hears only of whole-object changes.
        if (attribute != 0 &&
            std::find(watch->m_attributes.begin(), watch->m_attributes.end(), attribute) == watch->m_attributes.end())
            return;
        // Beyond what the objects of the session could need, the list is dropped and the watch says so.
        if (watch->m_tags.size() >= std::max<std::size_t>(4096, 2 * m_live)) {
            // The limit is twice the live count but at least 4096: 1000 live objects allow 4096
            // tags and 10000 allow 20000. The same tag may be recorded more than once, so many
            // writes to one object can reach it too.
            watch->m_tags.clear();
            watch->m_lost = true;
        } else {
            watch->m_tags.push_back(object->GetOMTag());
        }
    };
    // At most 63 watches get past this point, which keeps the shift by the watch's position within
    // 64 bits. Negative class ids go this way as well, as they cannot index the masks.
    if (m_watches.size() >= 64 || classId < 0) {  // more watches than a mask has bits: each is asked
        for (ChangeWatch* watch : m_watches)
            if (registry.IsSubclass(classId, watch->m_classId))
                note(watch);
        return;
    }
    // The watches of the object's class, from the mask worked out once per class.
    if (m_watchMasksResolution != registry.Resolutions()) {
        // A new resolution of the registry may change which class derives from which, so masks
        // worked out earlier are dropped.
        m_watchMasks.clear();
        m_watchMasksResolution = registry.Resolutions();
    }
    auto const index = static_cast<std::size_t>(classId);
    if (index >= m_watchMasks.size())
        m_watchMasks.resize(index + 1, kWatchMaskUnknown);
    std::uint64_t& mask = m_watchMasks[index];
    if (mask == kWatchMaskUnknown) {
        mask = 0;
        for (std::size_t i = 0; i < m_watches.size(); ++i)
            if (registry.IsSubclass(classId, m_watches[i]->m_classId))
                mask |= std::uint64_t{1} << i;
    }
    // Visits the set bits from the lowest up, clearing one each time: a mask of binary 1010 notes
    // the watches at positions 1 and 3.
    for (std::uint64_t bits = mask; bits != 0; bits &= bits - 1)
        note(m_watches[static_cast<std::size_t>(std::countr_zero(bits))]);
}

// Moves the records to a larger block: 2 inline records become room for 4, then 8 and so on. Once
// on the heap, the list does not go back to the inline storage.
void BackRefList::Grow()
{
    std::uint32_t const capacity = m_capacity < 4 ? 4 : m_capacity * 2;
    auto* heap = new BackRef[capacity];
    // begin() still gives the old storage here; m_heap may only be replaced after the copy. If the
    // allocation above throws, the list is unchanged.
    std::copy(begin(), end(), heap);
    delete[] m_heap;
    m_heap = heap;
    m_capacity = capacity;
}

// Makes the extra block of an object on first need. Code that only reads asks ExtraIfAny instead,
// so objects without optional values do not get one.
ObjectExtra& Access::Extra(Object* o)
{
    if (!o->m_omExtra)
        o->m_omExtra = std::make_unique<ObjectExtra>();
    return *o->m_omExtra;
}

// ---- values -----------------------------------------------------------------------------------------

namespace {

template <class T>
T& MemberOf(Object* object, AttributeDef const& def)
{
    return *static_cast<T*>(def.record.member(object));
}

template <class T>
std::vector<T> ReadFixed(Object* object, AttributeDef const& def)
{
    T const* first = static_cast<T const*>(def.record.member(object));
    // The upper 16 bits of the type word hold the number of values, so a type of 3 << 16 | code
    // reads three of them.
    return std::vector<T>(first, first + (def.record.type >> 16));
}

// Writes all n values of a fixed array. Missing ones become zero and surplus ones are ignored:
// with n at 3, the values 5 and 6 give 5, 6, 0. A value of another alternative sets the whole
// array to zero.
template <class T>
void WriteFixed(Object* object, AttributeDef const& def, Value const& value)
{
    T* first = static_cast<T*>(def.record.member(object));
    std::size_t const n = def.record.type >> 16;
    auto const* values = std::get_if<std::vector<T>>(&value);
    for (std::size_t i = 0; i < n; ++i)
        first[i] = values && i < values->size() ? (*values)[i] : T{};
}

// Copies out the alternative T, or gives a default T when the value holds something else, so an
// empty value becomes null or 0.
template <class T>
T As(Value const& value)
{
    if (auto const* v = std::get_if<T>(&value))
        return *v;
    return T{};
}

/// The value's alternative moved out (a default one when it holds another).
template <class T>
T Take(Value& value)
{
    if (auto* v = std::get_if<T>(&value))
        return std::move(*v);
    return T{};
}

}  // namespace


// Gives the attribute's current value as a copy that stays the same when the object changes. An
// optional attribute that is not set, or one without a member, gives the empty value.
Value Read(Object* object, AttributeDef const& def)
{
    if (def.optional) {
        ObjectExtra* extra = Access::ExtraIfAny(object);
        if (extra == nullptr)
            return {};
        auto found = extra->optional.find(def.id);
        return found == extra->optional.end() ? Value{} : found->second;
    }
    if (def.record.member == nullptr)
        return {};
    switch (def.kind) {
    case Kind::Bool: return MemberOf<bool>(object, def);
    case Kind::Int: return static_cast<std::int32_t>(MemberOf<int>(object, def));
    case Kind::Double: return MemberOf<double>(object, def);
    case Kind::U64: return MemberOf<std::uint64_t>(object, def);
    case Kind::Tag: return MemberOf<tag_t>(object, def);
    case Kind::Reference: return MemberOf<Object*>(object, def);
    case Kind::ByteString: return Access::Text(MemberOf<String>(object, def));
    case Kind::Utf8: return Access::Text(MemberOf<Utf8String>(object, def));
    case Kind::LinkSet: return Access::Members(MemberOf<LinkSet>(object, def));
    case Kind::VlaInt: return Access::Values(MemberOf<Vla<int>>(object, def));
    case Kind::VlaDouble: return Access::Values(MemberOf<Vla<double>>(object, def));
    case Kind::VlaU64: return Access::Values(MemberOf<Vla<std::uint64_t>>(object, def));
    case Kind::VlaTag: return Access::Values(MemberOf<Vla<tag_t>>(object, def));
    case Kind::VlaReference: return Access::Values(MemberOf<Vla<Object*>>(object, def));
    case Kind::VlaUtf8: return Access::Values(MemberOf<Vla<std::string>>(object, def));
    case Kind::FixedInt: return ReadFixed<std::int32_t>(object, def);
    case Kind::FixedDouble: return ReadFixed<double>(object, def);
    case Kind::FixedU64: return ReadFixed<std::uint64_t>(object, def);
    case Kind::FixedTag: return ReadFixed<tag_t>(object, def);
    case Kind::Opaque: {
        // A pointer member, kept as it is.
        std::uint64_t bits = 0;
        // Only the bytes of a pointer are copied, and bits starts at 0, so on a platform with
        // narrower pointers the rest stays zero.
        std::memcpy(&bits, def.record.member(object), sizeof(void*));
        return bits;
    }
    default: return {};
    }
}

// Stores a value without logging the object and without touching back references; callers do both
// where they are needed. A value of the wrong alternative stores the type's default.
void WriteFresh(Object* object, AttributeDef const& def, Value value)
{
    // Staged objects (a load) are noted when they enter the session.
    if (Access::State(object) == Live)
        Session::Get().NoteChange(object, def.id);
    if (def.optional) {
        // For an optional attribute the empty value means absence: its entry is erased, and no
        // extra block is made just to record that.
        if (std::holds_alternative<std::monostate>(value)) {
            if (ObjectExtra* extra = Access::ExtraIfAny(object))
                extra->optional.erase(def.id);
        } else {
            Access::Extra(object).optional[def.id] = std::move(value);
        }
        return;
    }
    if (def.record.member == nullptr)
        return;
    switch (def.kind) {
    case Kind::Bool: MemberOf<bool>(object, def) = Take<bool>(value); break;
    case Kind::Int: MemberOf<int>(object, def) = Take<std::int32_t>(value); break;
    case Kind::Double: MemberOf<double>(object, def) = Take<double>(value); break;
    case Kind::U64: MemberOf<std::uint64_t>(object, def) = Take<std::uint64_t>(value); break;
    case Kind::Tag: MemberOf<tag_t>(object, def) = Take<tag_t>(value); break;
    case Kind::Reference: MemberOf<Object*>(object, def) = Take<Object*>(value); break;
    case Kind::ByteString: Access::Text(MemberOf<String>(object, def)) = Take<std::string>(value); break;
    case Kind::Utf8: Access::Text(MemberOf<Utf8String>(object, def)) = Take<std::string>(value); break;
    case Kind::LinkSet: Access::Members(MemberOf<LinkSet>(object, def)) = Take<std::vector<Object*>>(value); break;
    case Kind::VlaInt: Access::Values(MemberOf<Vla<int>>(object, def)) = Take<std::vector<std::int32_t>>(value); break;
    case Kind::VlaDouble: Access::Values(MemberOf<Vla<double>>(object, def)) = Take<std::vector<double>>(value); break;
    case Kind::VlaU64:
        Access::Values(MemberOf<Vla<std::uint64_t>>(object, def)) = Take<std::vector<std::uint64_t>>(value);
        break;
    case Kind::VlaTag: Access::Values(MemberOf<Vla<tag_t>>(object, def)) = Take<std::vector<tag_t>>(value); break;
    case Kind::VlaReference:
        Access::Values(MemberOf<Vla<Object*>>(object, def)) = Take<std::vector<Object*>>(value);
        break;
    case Kind::VlaUtf8:
        Access::Values(MemberOf<Vla<std::string>>(object, def)) = Take<std::vector<std::string>>(value);
        break;
    case Kind::FixedInt: WriteFixed<std::int32_t>(object, def, value); break;
    case Kind::FixedDouble: WriteFixed<double>(object, def, value); break;
    case Kind::FixedU64: WriteFixed<std::uint64_t>(object, def, value); break;
    case Kind::FixedTag: WriteFixed<tag_t>(object, def, value); break;
    case Kind::Opaque: {
        std::uint64_t const bits = Take<std::uint64_t>(value);
        std::memcpy(def.record.member(object), &bits, sizeof(void*));
        break;
    }
    default: break;
    }
}

// Appends the objects a value refers to, once per occurrence, so a target that appears twice in an
// array has two back references. Nulls are skipped, and so are tags that resolve to no object in
// the session. out is not cleared here.
void ForEachTarget(AttributeDef const& def, Value const& value, std::vector<Object*>& out)
{
    Session const& session = Session::Get();
    auto addTag = [&](tag_t tag) {
        if (Object* target = session.Find(tag))
            out.push_back(target);
    };
    if (auto const* p = std::get_if<Object*>(&value)) {
        if (*p)
            out.push_back(*p);
    } else if (auto const* v = std::get_if<std::vector<Object*>>(&value)) {
        for (Object* target : *v)
            if (target)
                out.push_back(target);
    } else if (auto const* t = std::get_if<tag_t>(&value)) {
        addTag(*t);
    } else if (auto const* tags = std::get_if<std::vector<tag_t>>(&value)) {
        for (tag_t tag : *tags)
            addTag(tag);
    }
}

namespace {

/// Whether the attribute is a reference or link set held in a member of its own (not optional), which
/// WriteReferenceMember and WriteLinkSetMember write in place.
bool InPlaceReference(AttributeDef const& def, Kind kind)
{
    return def.kind == kind && !def.optional && def.record.member != nullptr;
}

/// A plain reference member (InPlaceReference) set to target without logging, keeping back references:
/// the same back references go and come, in the same order, as through the generic value.
[[gnu::always_inline]] inline void WriteReferenceMember(Object* object, AttributeDef const& def, Object* target)
{
    Object*& member = MemberOf<Object*>(object, def);
    // Taken off while the member still names the old target. Setting the same target again removes
    // its record and adds a new one, which puts it at the end of the target's list.
    if (member != nullptr)
        RemoveOneBackRef(member, object, def.id);
    if (Access::State(object) == Live)
        Session::Get().NoteChange(object, def.id);
    member = target;
    if (member != nullptr)
        AddBackRef(member, object, def.id);
}

/// The same for a link set member, given its new members.
void WriteLinkSetMember(Object* object, AttributeDef const& def, std::span<Object* const> targets)
{
    std::vector<Object*>& members = Access::Members(MemberOf<LinkSet>(object, def));
    // This needs the old members and so comes before they are replaced.
    for (Object* target : members)
        if (target != nullptr)
            RemoveOneBackRef(target, object, def.id);
    if (Access::State(object) == Live)
        Session::Get().NoteChange(object, def.id);
    // targets must not lie in this set's own storage, as assign does not accept a range from the
    // vector itself.
    members.assign(targets.begin(), targets.end());
    for (Object* target : members)
        if (target != nullptr)
            AddBackRef(target, object, def.id);
}

}  // namespace

// Replaces a value together with its back references; logging is still up to the caller. Plain
// values go straight to WriteFresh, a reference or link set in a member of its own is changed in
// place, and the rest takes the general path through lists of targets.
void Write(Object* object, AttributeDef const& def, Value const& value)
{
    if (!def.referenceLike) {
        WriteFresh(object, def, value);
        return;
    }
    if (InPlaceReference(def, Kind::Reference)) {
        WriteReferenceMember(object, def, As<Object*>(value));
        return;
    }
    if (InPlaceReference(def, Kind::LinkSet)) {
        auto const* targets = std::get_if<std::vector<Object*>>(&value);
        WriteLinkSetMember(object, def, targets ? std::span<Object* const>(*targets) : std::span<Object* const>());
        return;
    }
    std::vector<Object*> targets;
    // The old targets are read before WriteFresh overwrites them. When an array goes from A, B to
    // B, C, the records on A and B are removed first and then B and C get one each, so B ends up
    // with exactly one.
    ForEachTarget(def, Read(object, def), targets);
    for (Object* target : targets)
        RemoveOneBackRef(target, object, def.id);
    WriteFresh(object, def, value);
    targets.clear();
    ForEachTarget(def, value, targets);
    for (Object* target : targets)
        AddBackRef(target, object, def.id);
}

void LinkBackRefs(Object* object)
{
    LinkBackRefs(object, ClassOf(object));
}

// Adds a back reference on each target for the values the object already holds. It is meant for an
// object whose values came in through WriteFresh and must run once for it, as a second run would
// record each reference twice.
void LinkBackRefs(Object* object, ClassDef const& cls)
{
    Registry& registry = Registry::Get();
    for (AttributeId a : cls.referenceLike) {
        AttributeDef const& def = registry.Attribute(a);
        // The load links every object it made: a plain reference member needs no copy of its value.
        if (def.kind == Kind::Reference && !def.optional && def.record.member != nullptr) {
            if (Object* target = MemberOf<Object*>(object, def))
                AddBackRef(target, object, a);
            continue;
        }
        std::vector<Object*> targets;
        ForEachTarget(def, Read(object, def), targets);
        for (Object* target : targets)
            AddBackRef(target, object, a);
    }
}

void UnlinkBackRefs(Object* object)
{
    UnlinkBackRefs(object, ClassOf(object));
}

// Removes the records that LinkBackRefs or the writes made on the object's targets. The object's
// own values are left alone, so they can be linked again later.
void UnlinkBackRefs(Object* object, ClassDef const& cls)
{
    Registry& registry = Registry::Get();
    std::vector<Object*> targets;
    for (AttributeId a : cls.referenceLike) {
        AttributeDef const& def = registry.Attribute(a);
        if (def.kind == Kind::Reference && !def.optional && def.record.member != nullptr) {
            if (Object* target = MemberOf<Object*>(object, def))
                RemoveOneBackRef(target, object, a);
            continue;
        }
        targets.clear();
        // Tags are resolved through the session, so the targets must still be in it for their
        // records to be found.
        ForEachTarget(def, Read(object, def), targets);
        for (Object* target : targets)
            RemoveOneBackRef(target, object, a);
    }
}

// Empties the reference-like values of an object without touching the back references on its
// targets; whoever calls it must have dealt with those or have no use for them.
void DropReferences(Object* object)
{
    Registry& registry = Registry::Get();
    for (AttributeId a : ClassOf(object).referenceLike) {
        AttributeDef const& def = registry.Attribute(a);
        Value value = Read(object, def);
        if (auto* p = std::get_if<Object*>(&value))
            *p = nullptr;
        else if (auto* v = std::get_if<std::vector<Object*>>(&value))
            std::fill(v->begin(), v->end(), nullptr);
        else if (auto* t = std::get_if<tag_t>(&value))
            *t = 0;
        else if (auto* tags = std::get_if<std::vector<tag_t>>(&value))
            std::fill(tags->begin(), tags->end(), 0);
        else
            continue;
        // A fixed array keeps its length and is written as zeros; other arrays and link sets
        // shrink to no elements.
        if (def.kind != Kind::FixedTag) {
            if (auto* v = std::get_if<std::vector<Object*>>(&value))
                v->clear();
            else if (auto* tags = std::get_if<std::vector<tag_t>>(&value))
                tags->clear();
        }
        WriteFresh(object, def, std::move(value));
    }
}

// Puts the registered default into the member directly, with no logging and no note of a change.
// CreateObject calls it before the object enters the session.
void ApplyDefault(Object* object, AttributeDef const& def)
{
    if (!def.hasDefault || def.optional)
        return;
    void const* p = def.record.defaultAndLimit;
    switch (def.kind) {
    case Kind::Bool: MemberOf<bool>(object, def) = *static_cast<bool const*>(p); break;
    case Kind::Int: MemberOf<int>(object, def) = *static_cast<int const*>(p); break;
    case Kind::Double: MemberOf<double>(object, def) = *static_cast<double const*>(p); break;
    case Kind::U64: MemberOf<std::uint64_t>(object, def) = *static_cast<std::uint64_t const*>(p); break;
    case Kind::Tag: MemberOf<tag_t>(object, def) = *static_cast<tag_t const*>(p); break;
    case Kind::Utf8: {
        // For strings the record points to a character pointer, not to the characters, hence the
        // extra dereference. A null text gives an empty string.
        const char* text = *static_cast<const char* const*>(p);
        Access::Text(MemberOf<Utf8String>(object, def)) = text ? text : "";
        break;
    }
    case Kind::ByteString: {
        const char* text = *static_cast<const char* const*>(p);
        Access::Text(MemberOf<String>(object, def)) = text ? text : "";
        break;
    }
    case Kind::FixedInt: {
        int* first = static_cast<int*>(def.record.member(object));
        // The record holds a single default, which goes into each element of the array.
        std::fill(first, first + (def.record.type >> 16), *static_cast<int const*>(p));
        break;
    }
    case Kind::FixedDouble: {
        double* first = static_cast<double*>(def.record.member(object));
        std::fill(first, first + (def.record.type >> 16), *static_cast<double const*>(p));
        break;
    }
    // References, link sets, variable arrays and the other kinds not named above keep what the
    // create callback gave them.
    default: break;
    }
}

namespace {

#if defined(__SANITIZE_ADDRESS__)
#define VELK_OM_ADDRESS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELK_OM_ADDRESS_SANITIZED 1
#endif
#endif

#if defined(VELK_OM_ADDRESS_SANITIZED)
constexpr bool PoolObjectMemory = false;  // every object from the allocator, which poisons it when freed
#else
constexpr bool PoolObjectMemory = true;
#endif

/// The memory of the objects of one class (one without an alloc function of its own, of at most
/// MaxSlotSize bytes): chunks of slots of the class's size, taken in order, so that objects of the
/// class made one after the other lie next to each other in the order they were made, not among the
/// strings, vectors and other objects made in between. A freed slot is taken again by the class's next
/// object; when the last object of the class is freed (a session reset, a part unloaded) the slots are
/// taken from the first chunk again, in order. Chunks are kept for the life of the process.
struct ClassPool {
    static constexpr std::size_t MaxSlotSize = 16 * 1024;
    static constexpr std::size_t SlotAlignment = 64;  // an object starts a cache line
    static constexpr std::size_t FirstChunkSlots = 16;
    /// Chunks double in size up to this, then stay at it.
    static constexpr std::size_t LargestChunkBytes = std::size_t{2} << 20;

    struct Chunk {
        Chunk* next;
        // The size of the whole block including the header; AddChunk doubles it to size the next
        // one.
        std::size_t bytes;
        // How many whole slots fit behind the header.
        std::size_t slots;
    };
    static constexpr std::size_t ChunkHeader = SlotAlignment;  // the slots start a line after the header
    static_assert(sizeof(Chunk) <= ChunkHeader);
    // The link of the free list lies in the freed slot's own memory, so the list needs no storage.
    // Slots are multiples of 64 bytes, which leaves room for it.
    struct FreeSlot {
        FreeSlot* next;
    };

    bool pooled = true;           // false: the class's objects are made and freed by the allocator
    std::size_t slotSize = 0;
    std::size_t live = 0;         // objects made and not freed
    FreeSlot* freed = nullptr;    // freed slots, the last freed first
    Chunk* first = nullptr;       // every chunk, in the order they were made
    Chunk* current = nullptr;     // the chunk slots are taken from, nullptr before the first
    std::size_t taken = 0;        // slots of current taken in order

    static std::byte* SlotsOf(Chunk* chunk) { return reinterpret_cast<std::byte*>(chunk) + ChunkHeader; }

    // Gives the memory for one object: the slot freed last if there is one, otherwise the next
    // slot of the current chunk.
    void* Take()
    {
        ++live;
        if (FreeSlot* slot = freed) {
            freed = slot->next;
            return slot;
        }
        // After the pool has run empty current is null while the chunks are still linked from
        // first, so they are gone through again in order and a new chunk is added only behind the
        // last one.
        if (current == nullptr || taken == current->slots) {
            Chunk* next = current == nullptr ? first : current->next;
            if (next == nullptr)
                next = AddChunk(current);
            current = next;
            taken = 0;
        }
        // Slots lie back to back: with a slot size of 128, the third slot starts 256 bytes after
        // the first.
        return SlotsOf(current) + taken++ * slotSize;
    }

    // Takes back a slot whose object has been destroyed. The memory must come from this pool's
    // Take, since its first bytes are overwritten with the link.
    void Give(void* memory)
    {
        FreeSlot* slot = static_cast<FreeSlot*>(memory);
        slot->next = freed;
        freed = slot;
        if (--live == 0) {
            // Nothing of the class lives: its next objects are made in order from the first chunk again.
            freed = nullptr;
            current = nullptr;
            taken = 0;
        }
    }

    /// Gives every chunk back to the allocator; only while no object of the class lives.
    void ReleaseChunks()
    {
        while (Chunk* chunk = first) {
            // Read before the chunk is freed, because next lies inside it.
            first = chunk->next;
            ::operator delete(chunk, std::align_val_t{SlotAlignment});
        }
        freed = nullptr;
        current = nullptr;
        taken = 0;
    }

    /// A new chunk after last, the last chunk (nullptr for the first).
    Chunk* AddChunk(Chunk* last)
    {
        // With slots of 128 bytes the first chunk has 64 + 16 * 128 = 2112 bytes and 16 slots. The
        // next has 4224 bytes, and (4224 - 64) / 128 rounds down to 32 slots. Doubling stops at 2
        // MiB.
        std::size_t const wanted =
            last == nullptr ? ChunkHeader + FirstChunkSlots * slotSize : std::min(2 * last->bytes, LargestChunkBytes);
        // Whatever size was wanted, a chunk holds at least one slot, which Take relies on when it
        // moves to a new chunk.
        std::size_t const bytes = std::max(wanted, ChunkHeader + slotSize);
        void* memory = ::operator new(bytes, std::align_val_t{SlotAlignment});
        Chunk* chunk = ::new (memory) Chunk{nullptr, bytes, (bytes - ChunkHeader) / slotSize};
        (last == nullptr ? first : last->next) = chunk;
        return chunk;
    }
};

/// The pools of the classes by class id. Plain data, constant-initialised and never destroyed: valid
/// through the whole run, also while objects are freed at exit after the registry is gone; the pools
/// and their chunks stay reachable from it.
struct ClassPools {
    ClassPool** byClass = nullptr;
    std::size_t size = 0;

    /// The pool of the class's objects, nullptr when they are not pooled or none was made yet.
    ClassPool* Find(int classId) const
    {
        // The id is compared as an unsigned number, so a negative one falls outside the table and
        // finds no pool.
        auto const index = static_cast<std::size_t>(classId);
        ClassPool* const pool = index < size ? byClass[index] : nullptr;
        return pool != nullptr && pool->pooled ? pool : nullptr;
    }

    /// The pool the objects of cls are made from, made on the first object; nullptr when the class's
    /// objects are not pooled (an alloc function of its own, objects larger than a pool's slots, the
    /// sanitizer build). What the first object decides holds for the class id from then on, so that
    /// every object is freed the way it was made.
    ClassPool* For(ClassDef const& cls, std::size_t objectSize)
    {
        auto const index = static_cast<std::size_t>(cls.id);
        ClassPool* pool = index < size ? byClass[index] : nullptr;
        if (pool == nullptr)
            pool = Make(index, PoolObjectMemory && !cls.record.allocFunction && objectSize <= ClassPool::MaxSlotSize);
        if (!pool->pooled)
            return nullptr;
        // The first object of a class comes through here too, as the slot size starts at 0; there
        // are no chunks to release then. Smaller objects later on keep using the larger slots.
        if (objectSize > pool->slotSize) {
            // A class registered again with larger objects, none of the old ones alive (their size is fixed
            // while any of them lives): slots of the new size from new chunks.
            if (pool->live != 0)
                ERROR_severe(__FILE__, __LINE__, OM_CANNOT_CREATE_CLASS, "The objects of %s grew while some live",
                             cls.record.name.c_str());
            pool->ReleaseChunks();
            // Rounds up to a multiple of 64: an object of 200 bytes gets a slot of 256, and one of
            // exactly 128 keeps 128. This keeps the start of each slot on a cache line.
            pool->slotSize = (objectSize + ClassPool::SlotAlignment - 1) / ClassPool::SlotAlignment *
                             ClassPool::SlotAlignment;
        }
        return pool;
    }

    // Records the decision for a class id, pooled or not, and extends the table if needed. A class
    // that is not pooled gets an entry as well, so that later objects find the same answer.
    ClassPool* Make(std::size_t index, bool pooled)
    {
        if (index >= size) {
            std::size_t const grown = std::max<std::size_t>(2 * size, index + 1);
            // The trailing parentheses set the new entries to null, which is how For and Find
            // recognise a class that has made no object yet.
            auto** table = new ClassPool*[grown]();
            std::copy(byClass, byClass + size, table);
            delete[] byClass;
            byClass = table;
            size = grown;
        }
        ClassPool* const pool = new ClassPool{};
        pool->pooled = pooled;
        return byClass[index] = pool;
    }
};

constinit ClassPools g_classPools;

}  // namespace

// Makes the bare object of a class: memory from the pool, the class's own alloc function or the
// allocator, then the create callback. Only the class id and watch flags are set here; tag, part,
// serial and defaults are left to the caller.
Object* Construct(ClassDef const& cls)
{
    std::size_t const size = cls.record.sizeFunction();
    ClassPool* const pool = g_classPools.For(cls, size);
    void* memory = pool != nullptr ? pool->Take()
                   : cls.record.allocFunction ? cls.record.allocFunction(size)
                                              : ::operator new(size);
    try {
        Object* object = cls.record.createCallback(memory, 0, nullptr);
        if (object == nullptr)
            ERROR_severe(__FILE__, __LINE__, OM_CANNOT_CREATE_CLASS, "The create callback of %s made no object",
                         cls.record.name.c_str());
        // Destruct finds the pool by this id, so it must be in place before the object can be
        // freed.
        Access::ClassId(object) = cls.id;
        if (cls.watched != 0) {
            Access::Flags(object) |= cls.watched;
            // A new object counts as a change for the groups that watch its class.
            NoteWatchedChange(cls.watched);
        }
        return object;
    } catch (...) {
        // The memory goes back whether the callback threw or returned null, as the error raised
        // for null arrives here too.
        if (pool != nullptr)
            pool->Give(memory);
        else
            ::operator delete(memory);
        throw;
    }
}

void Destruct(Object* object)
{
    // The most derived object starts the memory the create callback was given; the class id tells the
    // pool it came from (a class's objects are pooled or not for as long as any of them lives).
    void* memory = dynamic_cast<void*>(object);
    // Both the start of the memory and the class id are read from the living object, so they have
    // to be fetched before the destructor runs.
    ClassPool* const pool = g_classPools.Find(Access::ClassId(object));
    object->~Object();
    if (pool != nullptr)
        pool->Give(memory);
    else
        ::operator delete(memory);
}

}  // namespace Internal

using namespace Internal;

namespace {

// Gives the registry with its classes and attributes resolved; code that goes through here need
// not call Resolve itself.
Registry& Reg()
{
    Registry& registry = Registry::Get();
    registry.Resolve();
    return registry;
}

// Looks an attribute up by id and raises an error for an unknown one, so callers can use the
// result without a check.
AttributeDef& Def(AttributeId attribute)
{
    AttributeDef* def = Reg().FindAttribute(attribute);
    if (def == nullptr)
        ERROR_severe(__FILE__, __LINE__, OM_WRONG_CLASS, "Attribute id %d is not registered", attribute);
    return *def;
}

/// The attribute, checked to belong to the object's class.
AttributeDef& Def(Object const* object, AttributeId attribute)
{
    AttributeDef& def = Def(attribute);
    // The common case of an attribute declared by the object's own class is settled by comparing
    // ids. An inherited attribute passes through the subclass test.
    if (object->GetOMClassId() != def.classId && !Reg().IsSubclass(object->GetOMClassId(), def.classId))
        ERROR_severe(__FILE__, __LINE__, OM_WRONG_CLASS, "%s is not an attribute of class %s", def.fullName.c_str(),
                     OM_ask_class_name(object->GetOMClassId()));
    return def;
}

// Prepares an object for a write and has to be called before the value changes, since undo needs
// the earlier state.
void LogUnlessFlagged(Object* object)
{
    // Noted for each write, also when the object is already logged: a second write in the same
    // undo step is still a change to those who watch.
    NoteChangeOf(object);
    // OM__log keeps nothing while no undo mark is open.
    if (!(object->GetHeaderFlags() & Object::HeaderLogged) && Undo::Internal::Active())
        OM__log(object);
}

// Raises an error unless the attribute is of one of the given kinds. With an empty list it raises
// for any kind, which callers use to refuse an operation.
void CheckKind(AttributeDef const& def, std::initializer_list<Kind> kinds)
{
    for (Kind k : kinds)
        if (def.kind == k)
            return;
    ERROR_severe(__FILE__, __LINE__, OM_WRONG_CLASS, "%s does not support this operation", def.fullName.c_str());
}

}  // namespace

// ---- Object --------------------------------------------------------------------------------------------

Object::Object(int, void*) noexcept {}
Object::~Object() = default;
void Object::CustomConstructObjectFunction(Object*, int, void*) noexcept {}

bool Object::IsOfClass(int classId) const
{
    // Equal ids are settled without going to the registry, which matters in loops over many
    // objects.
    if (m_omClassId == classId)
        return true;
    return Reg().IsSubclass(m_omClassId, classId);
}

void* Object::GetInterfaceByName(const char*) { return nullptr; }
void* Object::GetInterfaceByTypeInfo(std::type_info const&) { return nullptr; }

bool Object::CheckAttributeValue(AttributeId attribute, double value) const
{
    AttributeDef const& def = Def(this, attribute);
    return !def.hasLimit || value >= def.limit;  // NaN compares false
}

bool Object::CheckAttributeValue(AttributeId attribute, int value) const
{
    return CheckAttributeValue(attribute, static_cast<double>(value));
}

void Object::ThrowAttributeOutOfRange(AttributeId attribute, double value) const
{
    AttributeDef const& def = Def(this, attribute);
    // Seventeen significant digits tell any two doubles apart, so a value just under its limit is
    // not printed as equal to it.
    ERROR_raise(__FILE__, __LINE__, OM_ATTRIBUTE_OUT_OF_RANGE, "The value %.17g of %s is below its limit %.17g", value,
                def.fullName.c_str(), def.limit);
}

UpdateResult Object::update() { return {}; }
void Object::on_reference_deleted(MethodicObject*, AttributeId const&, MethodicObject*, OM_deleted_ref_action_t*) {}
void Object::cascade_destroy() {}
// The object may already be freed when this returns, so nothing may be done with it afterwards.
void Object::destroy() { OM_delete_object(this); }
OptAttValue Object::GetOptionalAttributes() const { return OptAttValue(this); }

int OptAttValue::GetCount() const
{
    // A holder without an object and an object without an extra block both count as having no
    // optional values.
    ObjectExtra const* extra = m_object ? Access::ExtraIfAny(m_object) : nullptr;
    return extra ? static_cast<int>(extra->optional.size()) : 0;
}

std::vector<AttributeId> OptAttValue::GetAttributes() const
{
    std::vector<AttributeId> attributes;
    if (ObjectExtra const* extra = m_object ? Access::ExtraIfAny(m_object) : nullptr)
        for (auto const& entry : extra->optional)
            attributes.push_back(entry.first);
    return attributes;
}

bool OptAttValue::Has(AttributeId attribute) const
{
    ObjectExtra const* extra = m_object ? Access::ExtraIfAny(m_object) : nullptr;
    return extra && extra->optional.count(attribute) != 0;
}
void TaggedObject::cascade_destroy() {}

void VersionedObject::init_object(Object* owner)
{
    // Without an owner the object stays in the part it was created in.
    if (owner == nullptr)
        return;
    tag_t const part = owner->GetOMPartTag() ? owner->GetOMPartTag() : owner->GetOMTag();
    // Logged before the move, so that undo knows the part the object had.
    LogUnlessFlagged(this);
    Session::Get().MovePart(this, part);
}

// ---- creation, tags, classes ----------------------------------------------------------------------------

[[gnu::flatten]] Object* ObjectFactory::CreateObject(int classId, int memoryType, void* placement)
{
    // Creates an object and enters it into the session. Unregistered, placeholder and abstract
    // classes are refused before memory is taken, as is any memory type but 1 or a placement
    // address.
    ClassDef* cls = Reg().FindClass(classId);
    if (cls == nullptr || !cls->registered || cls->record.hostPlaceholder)
        ERROR_raise(__FILE__, __LINE__, OM_CANNOT_CREATE_CLASS, "Class id %d is not a registered class", classId);
    if (cls->abstract() || !cls->record.createCallback || !cls->record.sizeFunction)
        ERROR_raise(__FILE__, __LINE__, OM_CANNOT_CREATE_CLASS, "Class %s is abstract and has no objects",
                    cls->record.name.c_str());
    if (memoryType != 1 || placement != nullptr)
        ERROR_raise(__FILE__, __LINE__, OM_CANNOT_CREATE_CLASS, "Only memory type 1 without placement is supported");
    Object* object = Construct(*cls);
    Session& session = Session::Get();
    // Tag, part and serial have to be in place before Insert, which builds the indexes from them.
    // The part is the session's current work part.
    Access::Tag(object) = session.NewTag();
    Access::Part(object) = session.workPart;
    Access::Serial(object) = session.NextSerial();
    Registry& registry = Registry::Get();
    // Applied before the object is live, so the defaults belong to the creation and are not logged
    // as separate changes.
    for (AttributeId a : cls->withDefaults)
        ApplyDefault(object, registry.Attribute(a));
    session.Insert(object);
    // Comes last: by now the object has its defaults and its place in the session.
    Internal::LogCreated(object);
    return object;
}

Object* TagToPointer(tag_t tag)
{
    return Session::Get().Find(tag);
}

// Gives null both for a tag that names nothing and for an object of an unrelated class; subclasses
// of classId are accepted.
Object* TagToTypedPointer(tag_t tag, int classId)
{
    Object* object = TagToPointer(tag);
    return object && object->IsOfClass(classId) ? object : nullptr;
}

// Turns a tag into an object that is not null. The null tag, a tag that names nothing and an
// object of the wrong class all raise the invalid-tag error.
Object* TagCastChecked(tag_t tag, int classId)
{
    if (tag == 0)
        ERROR_severe(__FILE__, __LINE__, OM_INVALID_TAG);
    Object* object = TagToTypedPointer(tag, classId);
    if (object == nullptr)
        ERROR_severe(__FILE__, __LINE__, OM_INVALID_TAG, "Tag %u resolves to nullptr", tag);
    return object;
}

void ThrowIndexOutOfRange(int index, int lower, int upper)
{
    ERROR_raise(__FILE__, __LINE__, OM_INDEX_OUT_OF_RANGE, "Index %d is outside the range [%d, %d)", index, lower,
                upper);
}

// Reports a call to a method that its class left abstract.
void RaiseAbstractMethod(const char* file, int line, Object const* object, const char* classAndMethod)
{
    // classAndMethod becomes part of the format string itself, so it must not contain a percent
    // sign.
    std::string format = std::string("Attempt to invoke abstract method ") + classAndMethod + " on &%p of class %s";
    ERROR_raise(file, line, OM_ABSTRACT_METHOD, format.c_str(), static_cast<void const*>(object),
                object ? OM_ask_class_name(object->GetOMClassId()) : "");
}

// ---- attribute primitives -----------------------------------------------------------------------------------

void SetReferencedObject(Object* object, AttributeId attribute, Object* target)
{
    AttributeDef const& def = Def(object, attribute);
    CheckKind(def, {Kind::Reference});
    LogUnlessFlagged(object);
    // For an optional reference a null target is written as the empty value, which removes the
    // entry and does not store a null under it.
    if (InPlaceReference(def, Kind::Reference))
        WriteReferenceMember(object, def, target);
    else
        Write(object, def, def.optional && target == nullptr ? Value{} : Value{target});
}

// A tag that names no object sets the reference to null.
void SetReferencedObject(Object* object, AttributeId attribute, tag_t target)
{
    SetReferencedObject(object, attribute, TagToPointer(target));
}

Object* AskReferencedObject(Object const* object, AttributeId attribute)
{
    AttributeDef const& def = Def(object, attribute);
    // Read takes a non-const object because it shares the member access with the writes; nothing
    // is changed here. An unset optional reference gives null.
    Value const value = Read(const_cast<Object*>(object), def);
    auto const* target = std::get_if<Object*>(&value);
    return target ? *target : nullptr;
}

void SetTagValue(Object* object, AttributeId attribute, tag_t value)
{
    AttributeDef const& def = Def(object, attribute);
    CheckKind(def, {Kind::Tag});
    LogUnlessFlagged(object);
    // Goes through Write and not WriteFresh, because a tag attribute can be reference-like and
    // then needs its back references kept.
    Write(object, def, Value{value});
}

void SetScalarValue(Object* object, AttributeId attribute, double value)
{
    AttributeDef const& def = Def(object, attribute);
    CheckKind(def, {Kind::Bool, Kind::Int, Kind::Double, Kind::U64});
    // Checked before the object is logged, so a refused value leaves both the object and the undo
    // step as they were.
    if (!object->CheckAttributeValue(attribute, value))
        object->ThrowAttributeOutOfRange(attribute, value);
    LogUnlessFlagged(object);
    switch (def.kind) {
    // The value arrives as a double and is converted here. Any nonzero number is true, and 2.9
    // becomes the int 2, while the limit was tested against 2.9. A 64-bit number above 2 to the
    // 53rd may already have been rounded before it got here.
    case Kind::Bool: WriteFresh(object, def, Value{value != 0.0}); break;
    case Kind::Int: WriteFresh(object, def, Value{static_cast<std::int32_t>(value)}); break;
    case Kind::U64: WriteFresh(object, def, Value{static_cast<std::uint64_t>(value)}); break;
    default: WriteFresh(object, def, Value{value}); break;
    }
}

void SetStringValue(Object* object, AttributeId attribute, std::string const& text)
{
    AttributeDef const& def = Def(object, attribute);
    CheckKind(def, {Kind::Utf8, Kind::ByteString});
    LogUnlessFlagged(object);
    // A string refers to no object, so there are no back references to keep and WriteFresh is
    // enough.
    WriteFresh(object, def, Value{text});
}

namespace {

// Sets the length of the array in a value, starting from an empty array when the value holds none.
// New elements are zero, null or empty: 4, 7 resized to 4 gives 4, 7, 0, 0. length must not be
// negative.
template <class T>
void ResizeVector(Value& value, int length)
{
    auto* v = std::get_if<std::vector<T>>(&value);
    if (v == nullptr) {
        value = std::vector<T>{};
        v = std::get_if<std::vector<T>>(&value);
    }
    v->resize(static_cast<std::size_t>(length));
}

/// The object an element of a reference-like array names (a reference, or the live object of a linked
/// tag), or null.
template <class T>
Object* ElementTarget(T const& element)
{
    if constexpr (std::is_same_v<T, Object*>)
        return element;
    else if constexpr (std::is_same_v<T, tag_t>)
        return Session::Get().Find(element);
    else
        return nullptr;
}

template <class T>
void SetVectorElement(Object* object, AttributeDef const& def, int index, T element)
{
    // An array member is changed where it lies, its back references (if any) for the one element: the
    // same result as a copy written back, without copying the whole array for one element.
    if (!def.optional && def.record.member != nullptr) {
        std::vector<T>& v = Access::Values(MemberOf<Vla<T>>(object, def));
        int const length = static_cast<int>(v.size());
        // The unsigned comparison refuses a negative index in the same test, as -1 becomes the
        // largest unsigned number. An index equal to the length is allowed and appends.
        if (static_cast<unsigned>(index) > static_cast<unsigned>(length))
            ThrowIndexOutOfRange(index, 0, length);
        LogUnlessFlagged(object);
        // An appended element replaces nothing, so there is a record to remove only for an index
        // inside the array. A tag that no longer resolves has none either.
        if (def.referenceLike && index < length)
            if (Object* old = ElementTarget(v[static_cast<std::size_t>(index)]))
                RemoveOneBackRef(old, object, def.id);
        // Looked up before the element is moved into the array.
        Object* const target = def.referenceLike ? ElementTarget(element) : nullptr;
        if (index == length)
            v.push_back(std::move(element));
        else
            v[static_cast<std::size_t>(index)] = std::move(element);
        if (target != nullptr)
            AddBackRef(target, object, def.id);
        return;
    }
    // Optional arrays take the longer way over a copy of the whole value. An attribute that is not
    // set yet counts as an empty array, so index 0 creates it.
    Value value = Read(object, def);
    auto* v = std::get_if<std::vector<T>>(&value);
    if (v == nullptr) {
        value = std::vector<T>{};
        v = std::get_if<std::vector<T>>(&value);
    }
    int const length = static_cast<int>(v->size());
    if (static_cast<unsigned>(index) > static_cast<unsigned>(length))
        ThrowIndexOutOfRange(index, 0, length);
    LogUnlessFlagged(object);
    if (index == length)
        v->push_back(element);
    else
        (*v)[static_cast<std::size_t>(index)] = element;
    Write(object, def, value);
}

}  // namespace

void SetArrayLength(Object* object, AttributeId attribute, int length)
{
    AttributeDef const& def = Def(object, attribute);
    // A negative length would turn into a huge size in the resize, so it is refused first.
    if (length < 0)
        ThrowIndexOutOfRange(length, 0, std::numeric_limits<int>::max());
    Value value = Read(object, def);
    switch (def.kind) {
    case Kind::VlaInt: ResizeVector<std::int32_t>(value, length); break;
    case Kind::VlaDouble: ResizeVector<double>(value, length); break;
    case Kind::VlaU64: ResizeVector<std::uint64_t>(value, length); break;
    case Kind::VlaTag: ResizeVector<tag_t>(value, length); break;
    case Kind::VlaReference: ResizeVector<Object*>(value, length); break;
    case Kind::VlaUtf8: ResizeVector<std::string>(value, length); break;
    // An empty list of kinds makes CheckKind raise, so link sets, fixed arrays and plain values
    // are refused before anything is logged.
    default: CheckKind(def, {}); break;
    }
    LogUnlessFlagged(object);
    // Write removes the back references of the whole old array and adds those of the new one, so
    // elements that were cut off lose theirs.
    Write(object, def, value);
}

void SetArrayElement(Object* object, AttributeId attribute, int index, double value)
{
    AttributeDef const& def = Def(object, attribute);
    CheckKind(def, {Kind::VlaInt, Kind::VlaDouble});
    // An int array takes the value with its fraction cut off: 3.7 is stored as 3.
    if (def.kind == Kind::VlaInt)
        SetVectorElement<std::int32_t>(object, def, index, static_cast<std::int32_t>(value));
    else
        SetVectorElement<double>(object, def, index, value);
}

// The type of the argument selects the overload, and the attribute's kind has to match it; a
// 64-bit number meant for an array of doubles raises an error and is not converted.
void SetArrayElement(Object* object, AttributeId attribute, int index, std::uint64_t value)
{
    AttributeDef const& def = Def(object, attribute);
    CheckKind(def, {Kind::VlaU64});
    SetVectorElement<std::uint64_t>(object, def, index, value);
}

void SetArrayElement(Object* object, AttributeId attribute, int index, tag_t value)
{
    AttributeDef const& def = Def(object, attribute);
    CheckKind(def, {Kind::VlaTag});
    SetVectorElement<tag_t>(object, def, index, value);
}

void SetArrayElement(Object* object, AttributeId attribute, int index, Object* value)
{
    AttributeDef const& def = Def(object, attribute);
    CheckKind(def, {Kind::VlaReference});
    SetVectorElement<Object*>(object, def, index, value);
}

void SetArrayElement(Object* object, AttributeId attribute, int index, std::string const& value)
{
    AttributeDef const& def = Def(object, attribute);
    CheckKind(def, {Kind::VlaUtf8});
    SetVectorElement<std::string>(object, def, index, value);
}

// Replaces a whole array of tags. Unlike Write, it leaves the back references of elements found in
// both the old and the new array in place, which keeps their order on the targets and saves work
// on long arrays.
void SetArrayValues(Object* object, AttributeId attribute, std::vector<tag_t> const& values)
{
    AttributeDef const& def = Def(object, attribute);
    CheckKind(def, {Kind::VlaTag});
    LogUnlessFlagged(object);
    if (def.optional || def.record.member == nullptr || !def.referenceLike) {
        // Optional arrays and arrays without back references have nothing to gain from the
        // comparison.
        Write(object, def, Value{values});
        return;
    }
    // Only the elements that go or come change back references, as the element primitives would for
    // them one at a time; the others keep theirs where they are.
    std::vector<tag_t>& v = Access::Values(MemberOf<Vla<tag_t>>(object, def));
    // From the old tags 5, 5, 8 and the new tags 5, 9 the counts are 1 for 5, 1 for 8 and -1 for
    // 9. One record of 5 and the record of 8 are removed, 9 gets a new one, and the other record
    // of 5 stays.
    std::unordered_map<tag_t, int> surplus;  // old count minus new count
    for (tag_t const tag : v)
        ++surplus[tag];
    for (tag_t const tag : values)
        --surplus[tag];
    for (tag_t const tag : v)
        if (int& left = surplus[tag]; left > 0) {
            if (Object* target = ElementTarget(tag))
                RemoveOneBackRef(target, object, def.id);
            // Brings the count to zero after as many removals as there are surplus copies, so
            // further copies of the same tag in the array keep their records.
            --left;
        }
    for (tag_t const tag : values)
        if (int& left = surplus[tag]; left < 0) {
            if (Object* target = ElementTarget(tag))
                AddBackRef(target, object, def.id);
            ++left;
        }
    // Assigned last, as the loops above still read the old tags.
    v = values;
}

namespace {

/// RemoveArrayElement on an array member: the element goes where it lies, with its back reference.
template <class T>
void EraseVectorElement(Object* object, AttributeDef const& def, int index)
{
    std::vector<T>& v = Access::Values(MemberOf<Vla<T>>(object, def));
    // An index equal to the size is refused here, while setting an element at that index would
    // append.
    if (static_cast<unsigned>(index) >= v.size())
        ThrowIndexOutOfRange(index, 0, static_cast<int>(v.size()));
    LogUnlessFlagged(object);
    // Only one record goes: if the same target appears at another index, that element keeps its
    // own.
    if (def.referenceLike)
        if (Object* target = ElementTarget(v[static_cast<std::size_t>(index)]))
            RemoveOneBackRef(target, object, def.id);
    v.erase(v.begin() + index);
}

}  // namespace

// Removes the element at index and moves the later ones down. Variable arrays in a member are
// changed where they lie; the rest is handled on a copy that is written back.
void RemoveArrayElement(Object* object, AttributeId attribute, int index)
{
    AttributeDef const& def = Def(object, attribute);
    if (!def.optional && def.record.member != nullptr) {
        switch (def.kind) {
        case Kind::VlaInt: EraseVectorElement<int>(object, def, index); return;
        case Kind::VlaDouble: EraseVectorElement<double>(object, def, index); return;
        case Kind::VlaU64: EraseVectorElement<std::uint64_t>(object, def, index); return;
        case Kind::VlaTag: EraseVectorElement<tag_t>(object, def, index); return;
        case Kind::VlaReference: EraseVectorElement<Object*>(object, def, index); return;
        case Kind::VlaUtf8: EraseVectorElement<std::string>(object, def, index); return;
        default: break;
        }
    }
    Value value = Read(object, def);
    bool removed = false;
    std::visit(
        [&](auto& v) {
            using V = std::decay_t<decltype(v)>;
            // Accepts any alternative that is a sequence of elements. std::string would pass this
            // test as well and is excluded below, so that no single character can be removed from
            // a string attribute.
            if constexpr (requires { v.erase(v.begin()); typename V::value_type; }) {
                if constexpr (!std::is_same_v<V, std::string>) {
                    if (static_cast<unsigned>(index) >= v.size())
                        ThrowIndexOutOfRange(index, 0, static_cast<int>(v.size()));
                    // A fixed array also arrives here as a vector. Removing index 1 from 1, 2, 3
                    // leaves 1, 3, and WriteFixed fills the last place with zero, giving 1, 3, 0.
                    v.erase(v.begin() + index);
                    removed = true;
                }
            }
        },
        value);
    // Plain values and optional arrays that are not set hold no sequence and end in an error.
    if (!removed)
        CheckKind(def, {});
    LogUnlessFlagged(object);
    Write(object, def, value);
}

bool HasOptionalValue(Object const* object, AttributeId attribute)
{
    return OM__ask_opt_att_value(object, attribute) != nullptr;
}

// An attribute that is not set reads as 0.0; HasOptionalValue tells this from a stored zero.
double AskOptionalDouble(Object const* object, AttributeId attribute)
{
    Value const value = Read(const_cast<Object*>(object), Def(object, attribute));
    auto const* d = std::get_if<double>(&value);
    return d ? *d : 0.0;
}

void SetOptionalDouble(Object* object, AttributeId attribute, double value)
{
    AttributeDef const& def = Def(object, attribute);
    if (!def.optional || def.kind != Kind::Double)
        CheckKind(def, {});
    // Refused before logging, so a value below the limit leaves no trace in the undo step.
    if (!object->CheckAttributeValue(attribute, value))
        object->ThrowAttributeOutOfRange(attribute, value);
    LogUnlessFlagged(object);
    Write(object, def, Value{value});
}

// Gives the targets of an optional attribute as a list, whether it holds one reference or an
// array. A single null reference and an unset attribute both give an empty list.
std::vector<Object*> AskOptionalReferences(Object const* object, AttributeId attribute)
{
    Value const value = Read(const_cast<Object*>(object), Def(object, attribute));
    std::vector<Object*> targets;
    if (auto const* v = std::get_if<std::vector<Object*>>(&value))
        targets = *v;
    else if (auto const* p = std::get_if<Object*>(&value); p && *p)
        targets.push_back(*p);
    return targets;
}

void SetOptionalReferences(Object* object, AttributeId attribute, std::vector<Object*> const& targets)
{
    AttributeDef const& def = Def(object, attribute);
    if (!def.optional || def.kind != Kind::VlaReference)
        CheckKind(def, {});
    LogUnlessFlagged(object);
    // An empty list is stored as a value that is present but has no elements, and HasOptionalValue
    // then returns true. RemoveOptionalValue is what makes the attribute unset.
    Write(object, def, Value{targets});
}

void RemoveOptionalValue(Object* object, AttributeId attribute)
{
    AttributeDef const& def = Def(object, attribute);
    if (!def.optional)
        CheckKind(def, {});
    // Removing what is not there is no change, so the object is not logged.
    if (!HasOptionalValue(object, attribute))
        return;
    LogUnlessFlagged(object);
    Write(object, def, Value{});
}

// Gives each referencing object once, in the order of its first record, however many of its
// attributes or array elements name the target. The search through the result is linear, which
// suits objects with few referencers.
std::vector<Object*> AskReferencingObjects(Object const* target)
{
    std::vector<Object*> referencers;
    for (BackRef const& ref : Access::BackRefs(target))
        if (std::find(referencers.begin(), referencers.end(), ref.from) == referencers.end())
            referencers.push_back(ref.from);
    return referencers;
}

bool HasReferencingObjects(Object const* target)
{
    return !Access::BackRefs(target).empty();
}

// Finds an attribute of a class by its short name and gives 0, the unset id, when the class or the
// name is unknown. The list is searched from its end, so of several attributes with the same name
// the last one listed is found.
AttributeId FindAttribute(int classId, std::string const& name)
{
    Registry& registry = Reg();
    ClassDef* cls = registry.FindClass(classId);
    if (cls == nullptr)
        return 0;
    for (auto it = cls->all.rbegin(); it != cls->all.rend(); ++it)
        if (registry.Attribute(*it).record.name && name == registry.Attribute(*it).record.name)
            return *it;
    return 0;
}

std::string AttributeName(AttributeId attribute)
{
    AttributeDef* def = Reg().FindAttribute(attribute);
    // An unknown id gives an empty name instead of the error that Def raises.
    return def ? def->fullName : std::string();
}

std::vector<Object*> ObjectsOfClass(tag_t part, int classId)
{
    return Session::Get().ObjectsOfClass(part, classId);
}

std::size_t LiveObjectCount()
{
    return Session::Get().LiveCount();
}

ChangeWatch::ChangeWatch(int classId, std::vector<AttributeId> attributes)
    : m_classId(classId), m_attributes(std::move(attributes))
{
    Registry& registry = Reg();
    for (AttributeId a : m_attributes) {
        AttributeDef* def = registry.FindAttribute(a);
        bool const scalar = def != nullptr && (def->kind == Kind::Int || def->kind == Kind::Double);
        // Only kinds whose writes are reported are accepted. Others are refused here, as a watch
        // on them would stay silent without explanation.
        bool const written = def != nullptr && !def->optional &&
                             (def->kind == Kind::Utf8 || def->kind == Kind::ByteString || def->kind == Kind::Reference || scalar);
        if (!written)
            ERROR_raise(__FILE__, __LINE__, OM_WRONG_CLASS,
                        "Attribute %u cannot be watched: not a string, reference, int or double", static_cast<unsigned>(a));
        // CheckScalarWrite reports a write of an int or double only when its definition has this
        // mark, which spares the scalars nobody watches.
        if (scalar)
            def->watchedScalar = true;
    }
    // Registered last, so that a constructor that threw above leaves no pointer behind. The
    // session holds this address until the destructor runs, so a watch must stay where it was
    // made.
    Session::Get().AddWatch(this);
}

ChangeWatch::~ChangeWatch()
{
    Session::Get().RemoveWatch(this);
}

// Hands over the tags recorded since the last call and starts a new record. False means that the
// record was dropped, by a reset or by growing too long, and the caller must look at all objects
// instead. A tag may be repeated or name an object deleted since.
bool ChangeWatch::Take(std::vector<tag_t>& tags)
{
    tags.clear();
    tags.swap(m_tags);
    bool const kept = !m_lost;
    // Recording starts again from here, so after one false the next call can be complete once
    // more.
    m_lost = false;
    return kept;
}

void ResetSession()
{
    // The order matters: undo lets go of what it holds first, the hooks run while the session
    // still has its objects, and Clear then destroys those.
    Undo::Internal::Clear();
    for (auto const& hook : Internal::SessionResetHooks())
        hook.run();
    Session::Get().Clear();
    Internal::NoteWatchedChange();
}

// One counter for each watch group. They start at 1, so a reader whose remembered stamp is 0 sees
// a difference on its first comparison.
std::uint64_t Internal::g_watchedChangeStamps[WatchGroupCount] = {1, 1, 1, 1, 1};

// Checks a number against the attribute's limit and reports the coming write to the watches. It
// stores nothing.
void Internal::CheckScalarWrite(Object* object, AttributeId attribute, double value)
{
    AttributeDef const& def = Def(object, attribute);
    if (def.hasLimit && !(value >= def.limit))  // NaN compares false
        object->ThrowAttributeOutOfRange(attribute, value);
    // Objects that are not live are noted as a whole when they enter the session.
    if (def.watchedScalar && Access::State(object) == Live)
        Session::Get().NoteChange(object, attribute);
}

// Raises the counter of each group whose bit is set; an object's class may be watched in several
// groups at once.
void Internal::NoteWatchedChange(unsigned flags) noexcept
{
    if (flags & Object::HeaderWatched)
        ++g_watchedChangeStamps[0];
    if (flags & Object::HeaderWatchedSecond)
        ++g_watchedChangeStamps[1];
    if (flags & Object::HeaderWatchedThird)
        ++g_watchedChangeStamps[2];
    if (flags & Object::HeaderWatchedFourth)
        ++g_watchedChangeStamps[3];
    if (flags & Object::HeaderWatchedFifth)
        ++g_watchedChangeStamps[4];
}

void WatchChanges(const char* className, unsigned group)
{
    // The group is checked even when the class name is empty, in which case nothing else happens.
    if (group >= WatchGroupCount)
        ThrowIndexOutOfRange(static_cast<int>(group), 0, static_cast<int>(WatchGroupCount));
    if (className != nullptr && *className != '\0')
        Registry::Get().Watch(className, group);
}

}  // namespace Velk::OM

using namespace Velk;
using namespace Velk::OM;
using namespace Velk::OM::Internal;

// ---- link sets ------------------------------------------------------------------------------------------------

namespace {

/// Whether target is a member of object's link set: each member has a back reference to the set's holder
/// and attribute (invariant 2), so the shorter of the members and target's back references is searched
/// (a set may hold thousands of members, each of which has a few referencers).
bool IsLinked(std::vector<Object*> const& members, Object const* object, AttributeId attribute, Object const* target)
{
    BackRefList const& refs = Access::BackRefs(target);
    if (refs.size() < members.size())
        return std::any_of(refs.begin(), refs.end(),
                           [&](BackRef const& ref) { return ref.from == object && ref.attribute == attribute; });
    return std::find(members.begin(), members.end(), target) != members.end();
}

}  // namespace

// Adds one target to the end of a link set and tells whether the set changed. A null target or one
// already in the set gives false, and the object is then not logged.
bool OM_add_link(Object* object, AttributeId attribute, Object* target)
{
    AttributeDef const& def = Def(object, attribute);
    CheckKind(def, {Kind::LinkSet});
    if (target == nullptr)
        return false;
    auto& members = Access::Members(*static_cast<LinkSet*>(def.record.member(object)));
    if (IsLinked(members, object, def.id, target))
        return false;
    LogUnlessFlagged(object);
    // The member and its back reference are added together. IsLinked may search either side, and
    // deletion sees only the back references, so neither may exist without the other.
    members.push_back(target);
    Access::BackRefs(target).push_back({object, attribute});
    return true;
}

namespace {

/// Appends to the link set def of object the targets not in it yet (nulls skipped), each with its back
/// reference, logging the object before the first: the number appended.
int AppendLinks(Object* object, AttributeDef const& def, std::span<Object* const> targets)
{
    auto& members = Access::Members(*static_cast<LinkSet*>(def.record.member(object)));
    int added = 0;
    for (Object* target : targets) {
        if (target == nullptr || IsLinked(members, object, def.id, target))
            continue;
        // Logged just before the first real addition, so a call that adds nothing leaves the undo
        // step alone. Adding A, A, null, B to a set holding B appends A once and gives 1: the
        // second A is found because the first is already linked.
        if (added++ == 0)
            LogUnlessFlagged(object);
        members.push_back(target);
        Access::BackRefs(target).push_back({object, def.id});
    }
    return added;
}

}  // namespace

int OM_add_links(Object* object, AttributeId attribute, std::vector<Object*> const& targets)
{
    AttributeDef const& def = Def(object, attribute);
    CheckKind(def, {Kind::LinkSet});
    return AppendLinks(object, def, targets);
}

// Removes one target, keeps the order of the others, and gives false without logging when the
// target is null or not in the set.
bool OM_remove_link(Object* object, AttributeId attribute, Object* target)
{
    AttributeDef const& def = Def(object, attribute);
    CheckKind(def, {Kind::LinkSet});
    auto& members = Access::Members(*static_cast<LinkSet*>(def.record.member(object)));
    auto found = std::find(members.begin(), members.end(), target);
    if (target == nullptr || found == members.end())
        return false;
    LogUnlessFlagged(object);
    members.erase(found);
    RemoveOneBackRef(target, object, attribute);
    return true;
}

// Removes several targets in one pass over the set and gives how many went. From A, B, C, D,
// removing C, A, C leaves B, D and gives 2.
int OM_remove_links(Object* object, AttributeId attribute, std::vector<Object*> const& targets)
{
    AttributeDef const& def = Def(object, attribute);
    CheckKind(def, {Kind::LinkSet});
    auto& members = Access::Members(*static_cast<LinkSet*>(def.record.member(object)));
    // A set, so that a target listed twice is counted once and loses its single back reference
    // once.
    std::unordered_set<Object*> going;
    for (Object* target : targets)
        if (target != nullptr && IsLinked(members, object, def.id, target))
            going.insert(target);
    if (going.empty())
        return 0;
    LogUnlessFlagged(object);
    std::erase_if(members, [&](Object* member) { return going.count(member) != 0; });
    for (Object* target : going)
        RemoveOneBackRef(target, object, attribute);
    return static_cast<int>(going.size());
}

void OM_remove_all_links(Object* object, AttributeId attribute)
{
    AttributeDef const& def = Def(object, attribute);
    CheckKind(def, {Kind::LinkSet});
    // An empty set is left alone, so the object is not logged for nothing.
    if (static_cast<LinkSet*>(def.record.member(object))->empty())
        return;
    LogUnlessFlagged(object);
    if (InPlaceReference(def, Kind::LinkSet))
        WriteLinkSetMember(object, def, {});
    else
        Write(object, def, Value{std::vector<Object*>{}});
}

// Moves the members of one link set of an object to the end of another. Members the second set
// already has are not added twice.
int OM_move_all_links(Object* object, AttributeId from, AttributeId to)
{
    AttributeDef const& source = Def(object, from);
    AttributeDef const& target = Def(object, to);
    CheckKind(source, {Kind::LinkSet});
    CheckKind(target, {Kind::LinkSet});
    auto& moving = Access::Members(*static_cast<LinkSet*>(source.record.member(object)));
    if (moving.empty())
        return 0;
    // Within one and the same set, reading members while they are cleared would not work, so a
    // copy is taken; the set ends with the same members in the same order.
    if (from == to || !InPlaceReference(source, Kind::LinkSet)) {
        std::vector<Object*> const members = moving;
        OM_remove_all_links(object, from);
        return OM_add_links(object, to, members);
    }
    // What OM_remove_all_links (from) does, the members kept until they have joined to.
    LogUnlessFlagged(object);
    for (Object* member : moving)
        RemoveOneBackRef(member, object, from);
    if (Access::State(object) == Live)
        Session::Get().NoteChange(object, from);
    // What OM_add_links (to) does with them.
    int const added = AppendLinks(object, target, moving);
    // Emptied only after AppendLinks has read it. With A, B in from and B in to, the result is an
    // empty from, B, A in to, and a return value of 1, since only A was new there.
    moving.clear();
    return added;
}

bool OM_has_link(Object const* object, AttributeId attribute, Object const* target)
{
    AttributeDef const& def = Def(object, attribute);
    CheckKind(def, {Kind::LinkSet});
    auto const& members = static_cast<LinkSet*>(def.record.member(const_cast<Object*>(object)))->members();
    return target && IsLinked(members, object, def.id, target);
}

int OM_ask_link_count(Object const* object, AttributeId attribute)
{
    AttributeDef const& def = Def(object, attribute);
    CheckKind(def, {Kind::LinkSet});
    return static_cast<int>(static_cast<LinkSet*>(def.record.member(const_cast<Object*>(object)))->size());
}

void OM_vset_array_length(Object* object, AttributeId attribute, int length, int)
{
    SetArrayLength(object, attribute, length);
}

// Gives the address of the stored value, or null when the attribute is not optional or not set.
// What it points to is the Value wrapper, not the bare number or text, and it holds only until the
// entry is removed.
void const* OM__ask_opt_att_value(Object const* object, AttributeId attribute)
{
    AttributeDef const& def = Def(object, attribute);
    if (!def.optional)
        return nullptr;
    ObjectExtra* extra = Access::ExtraIfAny(object);
    if (extra == nullptr)
        return nullptr;
    auto found = extra->optional.find(attribute);
    return found == extra->optional.end() ? nullptr : &found->second;
}

tag_t OM_ask_object_tag(Object const* object)
{
    return object ? object->GetOMTag() : 0;
}

Object* TAG_ask_pointer_of_tag(tag_t tag)
{
    return TagToPointer(tag);
}

// An unknown class id gives an empty string, so the result can go straight into a message.
const char* OM_ask_class_name(int classId)
{
    ClassDef* cls = Registry::Get().FindClass(classId);
    return cls ? cls->record.name.c_str() : "";
}

// Gives the tag back unchanged, so the check can stand inside an expression. The null tag fails it
// as well.
tag_t OM_check_tag_class(const char* sourceFile, int line, tag_t tag, int classId)
{
    if (TagToTypedPointer(tag, classId) == nullptr)
        ERROR_assertion_failed(sourceFile, line, "%s", ("tag " + std::to_string(tag) + " is an object of class " +
                                                        OM_ask_class_name(classId)).c_str());
    return tag;
}

void OM_assert_ptr_class(Object const* object, int classId)
{
    // A null pointer passes; only an existing object of an unrelated class fails the assertion.
    if (object != nullptr && !object->IsOfClass(classId))
        ERROR_assertion_failed(__FILE__, __LINE__, "%s",
                               (std::string("object of class ") + OM_ask_class_name(object->GetOMClassId()) +
                                " is of class " + OM_ask_class_name(classId))
                                   .c_str());
}

// ---- deletion ---------------------------------------------------------------------------------------------------

namespace {

/// Removes every reference from referencer's attribute to target (logs referencer).
void ClearReference(Object* referencer, AttributeDef const& def, Object* target)
{
    Value value = Read(referencer, def);
    bool changed = false;
    if (auto* p = std::get_if<Object*>(&value)) {
        if (*p == target) {
            changed = true;
            // An optional reference loses its entry, while a member can only be set to null.
            value = def.optional ? Value{} : Value{static_cast<Object*>(nullptr)};
        }
    } else if (auto* v = std::get_if<std::vector<Object*>>(&value)) {
        // All occurrences of the target go at once, and the elements after them move down.
        changed = std::erase(*v, target) > 0;
    } else if (auto* t = std::get_if<tag_t>(&value)) {
        if (*t == target->GetOMTag()) {
            changed = true;
            *t = 0;
        }
    } else if (auto* tags = std::get_if<std::vector<tag_t>>(&value)) {
        // A fixed array cannot shrink, so the tag is replaced by 0 at its place.
        if (def.kind == Kind::FixedTag)
            for (tag_t& tag : *tags) {
                if (tag == target->GetOMTag()) {
                    tag = 0;
                    changed = true;
                }
            }
        else
            changed = std::erase(*tags, target->GetOMTag()) > 0;
    }
    // The callback or an earlier step may already have dropped the reference; the object is then
    // neither logged nor written.
    if (!changed)
        return;
    LogUnlessFlagged(referencer);
    Write(referencer, def, value);
}

}  // namespace

namespace {

constexpr unsigned Dying = 0x80000000u;  // header bit: in a deletion that is under way

/// DestroyClosure of one object that nothing refers to and that owns nothing (the most common deletion:
/// a transient record), its class looked up once for its references and its memory, and what it calls
/// inlined (as in the creation: records are made and deleted at every step).
[[gnu::flatten]] void DestroyAlone(Object* dying)
{
    // Runs while the object is still in the session with its references intact, so an override can
    // use both.
    dying->cascade_destroy();
    ClassDef const& cls = ClassOf(dying);
    UnlinkBackRefs(dying, cls);
    NoteChangeOf(dying);
    Access::Flags(dying) &= ~Dying;
    Session::Get().Remove(dying);
    // While an undo mark is open the journal may keep the object so that the deletion can be
    // undone; the memory is freed only if it does not.
    if (!Undo::Internal::Active() || !Internal::KeepDeleted(dying))
        Destruct(dying);
}

/// The end of a deletion: the closure's objects released, unlinked and taken out of the session (kept by
/// the undo journal while a mark is open, else freed). Every surviving referencer has been cleared.
void DestroyClosure(std::span<Object* const> closure)
{
    for (Object* dying : closure)
        dying->cascade_destroy();
    // Unlinking is finished for all objects before the first one leaves the session. Tags are
    // resolved through the session, and a target freed earlier in the loop would no longer have a
    // list to take the record from.
    for (Object* dying : closure)
        UnlinkBackRefs(dying);
    Session& session = Session::Get();
    for (Object* dying : closure) {
        NoteChangeOf(dying);
        Access::Flags(dying) &= ~Dying;
        session.Remove(dying);
        if (!Internal::KeepDeleted(dying))
            Destruct(dying);
    }
}

}  // namespace

// Deletes an object with what it alone owns and with the referencers that ask to go along. It
// first works out this closure, then clears the references of the survivors, and only then
// destroys.
void OM_delete_object(Object* object)
{
    // Deleting an object a second time does nothing. This also covers an override that deletes an
    // object of the same deletion from its cascade_destroy, since the Dying bit is set by then.
    if (object == nullptr || Access::State(object) != Live || (object->GetHeaderFlags() & Dying))
        return;
    Registry& registry = Reg();
    // Nothing refers to the object and it owns nothing: it goes alone, nobody is asked or cleared.
    if (ClassOf(object).owned.empty() && Access::BackRefs(object).empty()) {
        // Set before cascade_destroy runs, so that a deletion it starts on the same object returns
        // at once.
        Access::Flags(object) |= Dying;
        DestroyAlone(object);
        return;
    }

    std::vector<Object*> closure{object};
    // Holds the same objects as closure for quick lookups, while the vector keeps the order in
    // which they are released.
    std::unordered_set<Object*> inClosure{object};
    struct Asked {
        Object* referencer;
        AttributeId attribute;
        Object* target;
    };
    std::vector<Asked> asked;
    // The outer loop may pass the same reference several times; this keeps on_reference_deleted to
    // one call for each referencer, attribute and target.
    std::set<std::tuple<Object*, AttributeId, Object*>> askedKeys;

    std::vector<Object*> targets;
    bool grew = true;
    // Each object that joins can free further children or bring further referencers, so both steps
    // repeat until nothing is added. If A and B both own C, deleting A leaves C alone; should B
    // join through its callback, the next pass finds no owner outside and takes C too.
    while (grew) {
        grew = false;
        // Owned children whose every owner is in the closure.
        for (std::size_t i = 0; i < closure.size(); ++i) {
            // Copied out of the vector, which may reallocate when children are added below. They
            // land at the end and are visited by this same loop.
            Object* owner = closure[i];
            for (AttributeId a : ClassOf(owner).owned) {
                targets.clear();
                ForEachTarget(registry.Attribute(a), Read(owner, registry.Attribute(a)), targets);
                for (Object* child : targets) {
                    if (inClosure.count(child) || Access::State(child) != Live || (child->GetHeaderFlags() & Dying))
                        continue;
                    bool heldElsewhere = false;
                    // One owning reference from outside the closure is enough to keep the child.
                    // References through attributes that do not own do not count here; their
                    // holders are asked further down.
                    for (BackRef const& ref : Access::BackRefs(child))
                        if (registry.Attribute(ref.attribute).owned && !inClosure.count(ref.from))
                            heldElsewhere = true;
                    if (!heldElsewhere) {
                        closure.push_back(child);
                        inClosure.insert(child);
                        grew = true;
                    }
                }
            }
        }
        // Surviving referencers: ask each once per attribute and target.
        for (std::size_t i = 0; i < closure.size(); ++i) {
            Object* target = closure[i];
            BackRefList const& held = Access::BackRefs(target);
            // A copy, because the callback may change references and with them the list being
            // walked.
            std::vector<BackRef> const refs(held.begin(), held.end());
            for (BackRef const& ref : refs) {
                if (inClosure.count(ref.from) || Access::State(ref.from) != Live)
                    continue;
                if (!askedKeys.emplace(ref.from, ref.attribute, target).second)
                    continue;
                OM_deleted_ref_action_t action = OM_deleted_ref_clear;
                AttributeId const attribute = ref.attribute;
                // The action starts as clear, so a class that does not override the callback
                // simply has its reference cleared.
                ref.from->on_reference_deleted(static_cast<MethodicObject*>(ref.from), attribute,
                                               static_cast<MethodicObject*>(target), &action);
                if (action == OM_deleted_ref_delete_referencer) {
                    closure.push_back(ref.from);
                    inClosure.insert(ref.from);
                    grew = true;
                } else {
                    // Only remembered for now: the referencer may still join the closure in a
                    // later pass, and then there is no need to log and change it.
                    asked.push_back({ref.from, attribute, target});
                }
            }
        }
    }
    // Marked only now, when the closure is complete, and before any survivor is written or any
    // override of cascade_destroy runs.
    for (Object* dying : closure)
        Access::Flags(dying) |= Dying;
    // Referencers that joined after they were asked are passed over, as they go themselves, and so
    // are those that are no longer live.
    for (Asked const& a : asked)
        if (!inClosure.count(a.referencer) && Access::State(a.referencer) == Live)
            ClearReference(a.referencer, registry.Attribute(a.attribute), a.target);
    DestroyClosure(closure);
}

// Marks an object as held by something outside the session; ReleaseHeldOutside ends this.
void Velk::OM::HoldOutside(Object* object)
{
    if (object != nullptr)
        Access::Flags(object) |= HeldOutsideFlag;
}

void Velk::OM::ReleaseHeldOutside(Object* object)
{
    if (object == nullptr)
        return;
    // Cleared before the deletion, which then treats the object like any other.
    Access::Flags(object) &= ~HeldOutsideFlag;
    // From here on it is an ordinary object: a deletion kept by undo and undone puts it back in the
    // session like any other, and undoing its creation afterwards frees it.
    if (Session::Get().Find(object->GetOMTag()) == object)
        OM_delete_object(object);
    else
        Destruct(object);
}

// Gives the objects that refer to target, each once; a classId other than 0 keeps only those of
// that class or a class derived from it.
std::vector<Object*> OM_ask_referencing_top_objects(Object const* target, int classId)
{
    std::vector<Object*> referencers = AskReferencingObjects(target);
    if (classId != 0)
        std::erase_if(referencers, [&](Object* o) { return !o->IsOfClass(classId); });
    return referencers;
}
