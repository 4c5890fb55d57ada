// Inside the object manager: resolved classes and attributes, attribute values, and the session's
// tables. Shared by host/om, host/undo, host/update and host/part; module code never includes it.
#pragma once

#include "om/Velk_ClassRegistrant.hpp"
#include "om/Velk_ObjectManager.hpp"
#include "om/Velk_Object.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace Velk::OM {
class ChangeWatch;
}

namespace Velk::OM::Internal {

/// How the object manager treats one attribute, derived from its type and storage words.
enum class Kind : std::uint8_t {
    Bool, Int, Double, U64, Tag, Reference, ByteString, Utf8, LinkSet,
    VlaInt, VlaDouble, VlaU64, VlaTag, VlaReference, VlaUtf8,
    FixedInt, FixedDouble, FixedU64, FixedTag,
    Opaque,       // type 0xf: a pointer-sized member, logged and restored as it is, never saved
    NonUndoable,  // type 0x13 and om_non_undoable_atts: never logged, never saved
    System,       // om_opt_att_values: the holder itself, kept per object
    Unsupported,
};

/// An attribute value taken out of an object: for undo pre-images, optional attributes and part files.
using Value = std::variant<std::monostate, bool, std::int32_t, double, std::uint64_t, tag_t, std::string,
                           Object*, std::vector<std::int32_t>, std::vector<double>, std::vector<std::uint64_t>,
                           std::vector<tag_t>, std::vector<Object*>, std::vector<std::string>>;

struct ClassDef;

struct AttributeDef {
    AttributeRecord record;
    AttributeId id = 0;
    int classId = 0;  // the class that registered it
    Kind kind = Kind::Unsupported;
    bool transient = false;
    bool optional = false;
    bool owned = false;          // both 0x800000 and 0x400000: deleting the owner deletes the child
    bool referenceLike = false;  // mirrored by back references (invariant 2)
    bool undoable = true;
    bool persistent = true;      // saved in part files
    bool hasDefault = false, hasLimit = false;
    bool watchedScalar = false;  // an int or double attribute some ChangeWatch was made for
    double limit = 0.0;
    int targetClassId = 0;       // 0: any object (unknown names are interfaces or later host classes)
    std::string fullName;
};

struct ClassDef {
    ClassRecord record;
    int id = 0;
    bool registered = false;  // false after Destroy
    int parentId = 0;
    bool parentResolved = false;
    std::vector<AttributeId> own;
    /// Every attribute of the class, its ancestors' first; valid after resolution.
    std::vector<AttributeId> all;
    std::vector<AttributeId> undoable;
    std::vector<AttributeId> referenceLike;
    std::vector<AttributeId> owned;
    std::vector<AttributeId> withDefaults;
    /// The header bits of the watch groups the class or an ancestor was named to (WatchChanges): its
    /// objects carry them.
    /// With Object::HeaderStamped for the classes whose objects keep a stamp of their own (KeepOwnStamps).
    unsigned watched = 0;
    bool abstract() const { return (record.flags & ClassAbstract) != 0; }
    bool transient() const { return (record.flags & ClassTransient) != 0; }
};

/// What an object keeps only when it needs it.
struct ObjectExtra {
    std::map<AttributeId, Value> optional;
};

enum ObjectState : std::uint32_t { Staged = 0, Live = 1, Deleted = 2 };

/// The registry and the session.
class Registry {
public:
    /// The registry. It is made at the first call by the library's own code (Instance), so that it is
    /// destroyed at exit after the modules whose registrations it outlives; later calls read the
    /// address Instance left, without a call into the library.
    static Registry& Get() { return s_instance != nullptr ? *s_instance : Instance(); }

    int Register(ClassRecord record);
    void Unregister(int classId);
    /// Resolves parents, targets and attribute lists when registrations changed since the last call.
    /// Asked before most reads of the class tree: the test stays inline.
    void Resolve()
    {
        if (m_dirty)
            ResolveChanged();
    }

    /// Asked by every creation, deletion and attribute primitive: inline.
    ClassDef* FindClass(int classId)
    {
        if (classId <= 0 || static_cast<std::size_t>(classId) >= m_classes.size())
            return nullptr;
        return &m_classes[static_cast<std::size_t>(classId)];
    }
    ClassDef* FindClass(std::string const& name);
    AttributeDef& Attribute(AttributeId id) { return m_attributes[static_cast<std::size_t>(id)]; }
    AttributeDef* FindAttribute(AttributeId id)
    {
        if (id <= 0 || static_cast<std::size_t>(id) >= m_attributes.size())
            return nullptr;
        return &m_attributes[static_cast<std::size_t>(id)];
    }
    bool IsSubclass(int classId, int ancestorId);
    /// Moves on each time the class tree is worked out again (a class registered or destroyed since):
    /// what was derived from it before may be wrong.
    std::uint64_t Resolutions() const { return m_resolutions; }
    /// Whether registrations changed since the class tree was last worked out (Resolve).
    bool Dirty() const { return m_dirty; }
    std::vector<std::string> const& Problems() { Resolve(); return m_problems; }
    std::vector<ClassDef>& Classes() { return m_classes; }
    /// Marks the class of that name and its subclasses as watched in the group (WatchChanges).
    void Watch(std::string const& className, unsigned group);
    /// Marks the class of that name and its subclasses as keeping a change stamp of their own
    /// (Object::HeaderStamped): the class renews it in RenewOwnStamp.
    void KeepOwnStamps(std::string const& className);

private:
    Registry();
    static Registry& Instance();
    static Registry* s_instance;
    void ResolveChanged();
    int AddHostPlaceholder(const char* name, const char* parent, std::uint32_t flags);

    std::vector<ClassDef> m_classes;  // index = class id; 0 unused
    std::unordered_map<std::string, int> m_byName;
    std::vector<AttributeDef> m_attributes;  // index = attribute id; 0 unused
    std::vector<std::string> m_problems;
    std::vector<std::pair<std::string, unsigned>> m_watched;  // class name, watch group
    std::vector<std::string> m_stamped;                       // class names (KeepOwnStamps)
    bool m_dirty = true;
    std::uint64_t m_resolutions = 0;
};

/// The session's objects.
///
/// Each part and each class keeps a list of its objects' (serial, tag) pairs, appended to as objects
/// arrive and never searched: an object that leaves (deleted, moved to another part) leaves a stale
/// entry behind, recognised by the tag table, and a list is compacted once stale entries outnumber live
/// ones. An object that comes back (undo, a move back) may stand twice until the list is next read, which
/// sorts it by serial and drops the copy. Insertion is a vector append: no allocation per object.
class Session {
public:
    /// The session, made and then found as the registry is (Registry::Get).
    static Session& Get() { return s_instance != nullptr ? *s_instance : Instance(); }
    /// The objects still alive when the process ends are freed without running any hook.
    ~Session() { Clear(); }

    tag_t NewTag() { return m_nextTag++; }
    /// The tag NewTag gives next, and taking the next n at once (a load that numbered its objects from it).
    tag_t NextTag() const { return m_nextTag; }
    void TakeTags(std::size_t n) { m_nextTag += static_cast<tag_t>(n); }
    void Insert(Object* object);  // into the tag table, its part's list and its class's list
    void Remove(Object* object);  // from all three
    Object* Find(tag_t tag) const { return tag < m_byTag.size() ? m_byTag[tag] : nullptr; }
    /// The live objects of a part (0: of every part), in creation order.
    std::vector<Object*> ObjectsInPart(tag_t part) const;
    /// The first live object of a part, in creation order, that comes after the object tagged after (0: from
    /// the start) and that match accepts; null when none does, or when after is no live object of the part.
    /// match must not create or delete objects.
    Object* FindInPart(tag_t part, tag_t after, std::function<bool(Object*)> const& match) const;
    /// The live objects of a class or its subclasses in a part (0: in every part), in creation order.
    std::vector<Object*> ObjectsOfClass(tag_t part, int classId) const;
    std::size_t LiveCount() const { return m_live; }
    std::uint64_t NextSerial() { return ++m_serial; }
    /// Moves a live object to another part, keeping its creation order.
    void MovePart(Object* object, tag_t part);
    /// Makes room for n more objects (a load).
    void Reserve(std::size_t n);
    /// Makes room in the lists of a part and of a class for n more of their objects (a load).
    void ReserveInPart(tag_t part, std::size_t n);
    void ReserveInClass(int classId, std::size_t n);
    void Clear();

    /// Moves on whenever an object enters a part other than as the newest object of the session (an undo
    /// that brings it back, a move of an older object) and with every fresh session. While it is unchanged,
    /// every object that entered a part came after every object that was there: an answer worked out from
    /// a part's objects in creation order stays right, as long as the objects it named are still there.
    std::uint64_t OrderStamp() const { return m_orderStamp; }
    /// The first live object of a part after the creation serial afterSerial (0: from the start) that match
    /// accepts, or null; *scanned is then the serial of the last object looked at (afterSerial when none).
    /// match must not create or delete objects.
    Object* FindInPartAfter(tag_t part, std::uint64_t afterSerial, std::function<bool(Object*)> const& match,
                            std::uint64_t* scanned = nullptr) const;

    /// The change watches (ChangeWatch) of the session, and what they are told.
    void AddWatch(ChangeWatch* watch);
    void RemoveWatch(ChangeWatch* watch);
    /// Notes the object in every watch of its class: with attribute 0 for its arrival, departure or move
    /// to another part, else for a write of that attribute.
    void NoteChange(Object const* object, AttributeId attribute)
    {
        if (m_watches.empty() || FollowedByNoWatch(object->GetOMClassId()))
            return;
        NoteInWatches(object, attribute);
    }

    /// Tags of objects whose header flag 4 is set, cleared when a new undo step begins.
    std::vector<tag_t> flagged;
    /// The work part: where new objects go (0: none).
    tag_t workPart = 0;

private:
    static Session& Instance();
    static Session* s_instance;
    struct Entry {
        std::uint64_t serial;
        tag_t tag;
    };
    struct List {
        std::vector<Entry> entries;
        std::size_t live = 0;
        std::uint64_t maxSerial = 0;
        bool ordered = true;  // by serial, without copies
        void Add(Object* object);
    };
    List& PartList(tag_t part);
    void Leave(tag_t part);
    void LeaveClass(int classId);
    /// Drops stale entries (keep says which stay), then sorts and drops copies when out of order.
    template <class Keep>
    void Compact(List& list, Keep keep) const;
    /// Appends the live objects of list that pass keep to out, the list made ordered first (dropping only
    /// the entries that are no members of it any more: member says which are).
    template <class Member, class Keep>
    void Gather(List& list, Member member, Keep keep, std::vector<Object*>& out) const;

    void NoteInWatches(Object const* object, AttributeId attribute);
    /// Whether the class's watch mask, worked out for the current watches and class tree, is known to be
    /// empty: then NoteInWatches would note nothing.
    bool FollowedByNoWatch(int classId) const
    {
        Registry const& registry = Registry::Get();
        auto const index = static_cast<std::size_t>(classId);
        return classId >= 0 && m_watches.size() < 64 && !registry.Dirty() &&
               m_watchMasksResolution == registry.Resolutions() && index < m_watchMasks.size() &&
               m_watchMasks[index] == 0;
    }
    /// Moves the order stamp on for an object entering a part other than as the newest of the session.
    void NoteEntry(Object* object);

    std::vector<ChangeWatch*> m_watches;
    /// Which watches follow the objects of a class (bit i: m_watches[i]), by class id, worked out once
    /// per class for the current watches and class tree (kWatchMaskUnknown: not yet).
    static constexpr std::uint64_t kWatchMaskUnknown = ~std::uint64_t{0};
    std::vector<std::uint64_t> m_watchMasks;
    std::uint64_t m_watchMasksResolution = 0;  // the registry's Resolutions() they were worked out for
    std::vector<Object*> m_byTag;  // index = tag
    mutable std::unordered_map<tag_t, List> m_parts;
    mutable std::vector<List> m_classes;  // index = class id
    tag_t m_cachedPart = 0;
    List* m_cachedList = nullptr;  // the list of m_cachedPart: elements of an unordered_map stay put
    tag_t m_nextTag = 1;
    std::uint64_t m_serial = 0;
    std::size_t m_live = 0;
    std::uint64_t m_orderStamp = 0;  // kept through Clear, which moves it on
};

/// Direct access to object headers and members, for the object manager's own code.
struct Access {
    static tag_t& Tag(Object* o) { return o->m_omTag; }
    static int& ClassId(Object* o) { return o->m_omClassId; }
    static unsigned& Flags(Object* o) { return o->m_omFlags; }
    static tag_t& Part(Object* o) { return o->m_omPart; }
    static std::uint32_t& State(Object const* o) { return const_cast<Object*>(o)->m_omState; }
    static std::uint64_t& Serial(Object* o) { return o->m_omSerial; }
    static ObjectExtra& Extra(Object* o);
    static ObjectExtra* ExtraIfAny(Object const* o) { return o->m_omExtra.get(); }
    static BackRefList& BackRefs(Object const* o) { return const_cast<Object*>(o)->m_omBackRefs; }
    static std::string& Text(Utf8String& s) { return s.m_text; }
    static std::string& Text(String& s) { return s.m_text; }
    static std::vector<Object*>& Members(LinkSet& s) { return s.m_members; }
    template <class T>
    static std::vector<T>& Values(Vla<T>& v) { return v.m_values; }
};

/// Records on target that from's attribute refers to it once more (invariant 2), or once less (the
/// newest such record goes).
inline void AddBackRef(Object* target, Object* from, AttributeId attribute)
{
    Access::BackRefs(target).push_back({from, attribute});
}

inline void RemoveOneBackRef(Object* target, Object* from, AttributeId attribute)
{
    BackRefList& refs = Access::BackRefs(target);
    for (auto it = refs.end(); it != refs.begin();) {
        --it;
        if (it->from == from && it->attribute == attribute) {
            refs.erase(it);
            return;
        }
    }
}

/// The attribute's value in the object (optional attributes: the holder's, monostate when absent).
Value Read(Object* object, AttributeDef const& def);
/// Writes a value without logging, keeping back references (invariant 2).
void Write(Object* object, AttributeDef const& def, Value const& value);
/// Writes a value into a member that holds nothing yet (staged objects on load): no back references.
/// Strings and arrays are moved out of value.
void WriteFresh(Object* object, AttributeDef const& def, Value value);
/// Applies the registered default of one attribute.
void ApplyDefault(Object* object, AttributeDef const& def);
/// Adds or removes the back references of every reference-like value the object holds.
void LinkBackRefs(Object* object);
/// The same for an object of the class cls (a load, which knows the class of every object it made).
void LinkBackRefs(Object* object, ClassDef const& cls);
void UnlinkBackRefs(Object* object);
void UnlinkBackRefs(Object* object, ClassDef const& cls);
/// Header bit of an object held by an owner outside the object manager (HoldOutside).
inline constexpr unsigned HeldOutsideFlag = 0x40000000u;
/// Empties every reference-like member of an object that has left the session, touching no back
/// references (UnlinkBackRefs has dropped them): what a held object keeps when undo takes it out.
void DropReferences(Object* object);
/// The targets of a reference-like attribute value.
void ForEachTarget(AttributeDef const& def, Value const& value, std::vector<Object*>& out);

/// Moves the change stamps of the object's watch groups on (Object::HeaderWatchedAny), and its own stamp
/// (Object::HeaderStamped).
inline void NoteChangeOf(Object const* object) noexcept
{
    if (unsigned const flags = object->GetHeaderFlags(); flags & Object::HeaderNoted)
        NoteChange(object, flags);
}

/// Allocates and constructs an object of the class through its create callback; not yet in the session.
/// An object of a watched class gets the header bits of its watch groups and moves their stamps on.
Object* Construct(ClassDef const& cls);
/// Destructs and frees an object that is no longer in the session.
void Destruct(Object* object);

/// The class of an object (resolved). Asked by every deletion and undo entry: inline.
inline ClassDef& ClassOf(Object const* object)
{
    Registry& registry = Registry::Get();
    registry.Resolve();
    return *registry.FindClass(object->GetOMClassId());
}

/// Journals a new object of the session (created, or loaded from a part file) while an undo mark is open:
/// undone, it is freed. Sets header flag 4, since a new object needs no pre-image.
void LogCreated(Object* object);
/// Journals an object that left the session and returns true while an undo mark is open (the journal
/// keeps its memory, and frees it when the deletion becomes final); false: the caller frees it.
bool KeepDeleted(Object* object);

}  // namespace Velk::OM::Internal
