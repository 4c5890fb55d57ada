// The object manager's objects: the base classes every managed class derives from, and the member types
// the object manager knows how to log for undo, save, load and clean up after deletions.
//
// Every managed object, host or module, persistent or transient, has a 32-bit tag (never 0), a class id
// and a part. The object manager owns the memory; code holds tags across any call that can delete objects
// and raw pointers only within a call.
//
// Members that are attributes of a registered class are written only through the object manager's
// primitives (Velk_ObjectManager.hpp) or the generated accessors (Velk_PersistentClass.hpp), which log
// the object for undo first. The container types below are therefore read-only to everyone else.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "system/Velk_UString.hpp"

namespace Velk {

/// A 32-bit tag; 0 is the null tag.
using tag_t = std::uint32_t;
inline constexpr tag_t NULLTAG = 0;

class PART_part;

}  // namespace Velk

/// What the object manager does with an object whose reference to a deleted object it is about to
/// clear: the default clears the reference (or removes the link or array element); 4 deletes the
/// referencing object too, as one that cannot live without its target.
enum OM_deleted_ref_action_t : int {
    OM_deleted_ref_clear = 0,
    OM_deleted_ref_delete_referencer = 4,
};

namespace Velk::OM {

/// Filled by the class registration, passed to every link, array, limit and reference call. 0: unset.
using AttributeId = int;

class Object;
class MethodicObject;
class OptAttValue;

namespace Internal {
struct Access;
struct ObjectExtra;

/// One reference-like attribute value of from that names the object holding the record.
struct BackRef {
    Object* from;
    AttributeId attribute;
};

/// The back references of an object, in the order they were made: the first two inline (most objects
/// have one or two referencers: their owner's link and one record or reference made now and then, and
/// a load makes one per reference), more on the heap.
class BackRefList {
public:
    BackRefList() noexcept = default;
    ~BackRefList() { delete[] m_heap; }
    BackRefList(BackRefList const&) = delete;
    BackRefList& operator=(BackRefList const&) = delete;

    BackRef* begin() noexcept { return m_heap ? m_heap : m_inline; }
    BackRef* end() noexcept { return begin() + m_size; }
    BackRef const* begin() const noexcept { return m_heap ? m_heap : m_inline; }
    BackRef const* end() const noexcept { return begin() + m_size; }
    std::size_t size() const noexcept { return m_size; }
    bool empty() const noexcept { return m_size == 0; }
    void push_back(BackRef ref)
    {
        if (m_size == m_capacity)
            Grow();
        begin()[m_size++] = ref;
    }
    /// Removes one record, keeping the order of the others.
    void erase(BackRef* at) noexcept
    {
        for (BackRef* next = at + 1; next != end(); ++at, ++next)
            *at = *next;
        --m_size;
    }

private:
    void Grow();
    BackRef* m_heap = nullptr;
    std::uint32_t m_size = 0;
    static constexpr std::uint32_t InlineCapacity = 2;
    std::uint32_t m_capacity = InlineCapacity;
    BackRef m_inline[InlineCapacity]{};
};
}  // namespace Internal

/// What an update() override returns: status 1 when the object changed, 0 otherwise.
struct UpdateResult {
    std::uint32_t status = 0;
    std::uint32_t detail = 0xFFFF;
};

/// A persistent UTF-8 string attribute (type 0x10). An unset string reads as empty.
class Utf8String {
public:
    UString GetUString() const { return UString(m_text); }
    std::string const& utf8() const noexcept { return m_text; }
    bool empty() const noexcept { return m_text.empty(); }

private:
    friend struct Internal::Access;
    std::string m_text;
};

/// A persistent byte string attribute (type 0xd). An unset string reads as empty.
class String {
public:
    const char* GetChars() const noexcept { return m_text.c_str(); }
    std::string const& bytes() const noexcept { return m_text; }

private:
    friend struct Internal::Access;
    std::string m_text;
};

/// An ordered link set (type 0x12): each target at most once, in the order of addition.
class LinkSet {
public:
    std::size_t size() const noexcept { return m_members.size(); }
    bool empty() const noexcept { return m_members.empty(); }
    Object* operator[](std::size_t i) const noexcept { return m_members[i]; }
    std::vector<Object*> const& members() const noexcept { return m_members; }
    auto begin() const noexcept { return m_members.begin(); }
    auto end() const noexcept { return m_members.end(); }

private:
    friend struct Internal::Access;
    std::vector<Object*> m_members;
};

/// A variable-length array attribute (type 0xffffXXXX); length 0 until given storage.
template <class T>
class Vla {
public:
    using value_type = T;
    int GetLength() const noexcept { return static_cast<int>(m_values.size()); }
    std::size_t size() const noexcept { return m_values.size(); }
    T const& operator[](std::size_t i) const noexcept { return m_values[i]; }
    std::vector<T> const& values() const noexcept { return m_values; }
    auto begin() const noexcept { return m_values.begin(); }
    auto end() const noexcept { return m_values.end(); }

private:
    friend struct Internal::Access;
    std::vector<T> m_values;
};

/// An array of tags (0xffff0009); with the link storage bit, a deleted target's element is removed.
using TagVla = Vla<tag_t>;
/// An array of references (0xffff0004); a deleted target's element is removed.
using PointerVla = Vla<Object*>;
/// A fixed array of n values (type n << 16 | code): the member is a plain std::array.
template <class T, std::size_t N>
using FixedArray = std::array<T, N>;

/// A range over a link set that hands its members out as T* (a static cast for managed classes, a
/// dynamic cast for interfaces, null when the member does not implement the interface). Valid until the
/// set changes.
template <class T>
class LinkSetIterator {
public:
    class iterator {
    public:
        using value_type = T*;
        using difference_type = std::ptrdiff_t;
        explicit iterator(std::vector<Object*>::const_iterator at) : m_at(at) {}
        T* operator*() const;
        iterator& operator++() { ++m_at; return *this; }
        iterator operator++(int) { iterator before = *this; ++m_at; return before; }
        bool operator==(iterator const& other) const { return m_at == other.m_at; }

    private:
        std::vector<Object*>::const_iterator m_at;
    };

    explicit LinkSetIterator(LinkSet const& set) : m_set(&set) {}
    iterator begin() const { return iterator(m_set->begin()); }
    iterator end() const { return iterator(m_set->end()); }
    std::size_t size() const { return m_set->size(); }

private:
    LinkSet const* m_set;
};

/// The same over a variable array.
template <class T>
class VlaIterator {
public:
    explicit VlaIterator(Vla<T> const& vla) : m_vla(&vla) {}
    auto begin() const { return m_vla->begin(); }
    auto end() const { return m_vla->end(); }
    std::size_t size() const { return m_vla->size(); }

private:
    Vla<T> const* m_vla;
};

/// The root of every managed object. Construction and destruction hold no logic: the object manager
/// allocates the memory, runs the class's create callback (which constructs the object) and fills the
/// header afterwards.
class Object {
public:
    /// Bit value of the header flag word: the object was already logged, or created, in the current undo
    /// step, so OM__log can be skipped.
    static constexpr unsigned HeaderLogged = 4;
    /// Bit value of the header flag word: the object's class is watched for changes (OM::WatchChanges),
    /// in group 0.
    static constexpr unsigned HeaderWatched = 0x20000000u;
    /// The same for watch group 1.
    static constexpr unsigned HeaderWatchedSecond = 0x10000000u;
    /// The same for watch group 2.
    static constexpr unsigned HeaderWatchedThird = 0x08000000u;
    /// The same for watch group 3.
    static constexpr unsigned HeaderWatchedFourth = 0x04000000u;
    /// The same for watch group 4.
    static constexpr unsigned HeaderWatchedFifth = 0x01000000u;
    /// The bits of every watch group.
    static constexpr unsigned HeaderWatchedAny =
        HeaderWatched | HeaderWatchedSecond | HeaderWatchedThird | HeaderWatchedFourth | HeaderWatchedFifth;
    /// Bit value of the header flag word: the object keeps a change stamp of its own (the object maps),
    /// which every write primitive and every undo, deletion or unload that touches the object renews.
    static constexpr unsigned HeaderStamped = 0x02000000u;
    /// The bits that make a write note a change (watch groups, own stamp).
    static constexpr unsigned HeaderNoted = HeaderWatchedAny | HeaderStamped;
    /// The bit of a watch group (0 to 4).
    static constexpr unsigned HeaderWatchedOf(unsigned group) noexcept
    {
        return group == 0   ? HeaderWatched
               : group == 1 ? HeaderWatchedSecond
               : group == 2 ? HeaderWatchedThird
               : group == 3 ? HeaderWatchedFourth
                            : HeaderWatchedFifth;
    }

    explicit Object(int = 0, void* = nullptr) noexcept;
    virtual ~Object();
    Object(Object const&) = delete;
    Object& operator=(Object const&) = delete;

    /// The load path of every create callback; runs nothing the header needs.
    static void CustomConstructObjectFunction(Object* object, int, void*) noexcept;

    tag_t GetOMTag() const noexcept { return m_omTag; }
    int GetOMClassId() const noexcept { return m_omClassId; }
    unsigned GetHeaderFlags() const noexcept { return m_omFlags; }
    /// The part that holds the object (0 only for an object outside every part).
    tag_t GetOMPartTag() const noexcept { return m_omPart; }

    /// Whether the object's class is classId or derives from it.
    bool IsOfClass(int classId) const;

    /// The object's face of the named interface, or null. The base knows none.
    virtual void* GetInterfaceByName(const char* name);
    virtual void* GetInterfaceByTypeInfo(std::type_info const& type);

    /// False when value breaks the attribute's registered limit (an inclusive lower bound; NaN breaks
    /// every limit). True for an attribute without a limit.
    bool CheckAttributeValue(AttributeId attribute, double value) const;
    bool CheckAttributeValue(AttributeId attribute, int value) const;
    /// Raises the attribute-out-of-range error (OM_ATTRIBUTE_OUT_OF_RANGE) naming class, attribute, value
    /// and limit.
    [[noreturn]] void ThrowAttributeOutOfRange(AttributeId attribute, double value) const;

    /// Run by UPDATE_do_update for an object logged for update. The base reports no change.
    virtual UpdateResult update();

    /// Called on an object that survives a deletion, once for each of its attributes that refers to an
    /// object being deleted, before the reference is cleared. Set *action to
    /// OM_deleted_ref_delete_referencer to have this object deleted too. The base leaves the action.
    virtual void on_reference_deleted(MethodicObject* referencing, AttributeId const& attribute,
                                      MethodicObject* referenced, OM_deleted_ref_action_t* action);

    /// Run on each object of a deletion after references to it were cleared and before it leaves the
    /// session: release what the object holds outside the object manager. The base does nothing.
    virtual void cascade_destroy();

    /// Deletes the object now (OM_delete_object).
    void destroy();

    /// The object's optional-attribute holder (om/Velk_OptAttValue.hpp).
    OptAttValue GetOptionalAttributes() const;

private:
    friend struct Internal::Access;
    tag_t m_omTag = 0;
    int m_omClassId = 0;
    unsigned m_omFlags = 0;
    tag_t m_omPart = 0;
    std::uint32_t m_omState = 0;
    std::uint64_t m_omSerial = 0;
    Internal::BackRefList m_omBackRefs;
    std::unique_ptr<Internal::ObjectExtra> m_omExtra;
};

/// Host classes of the object manager; each adds only its name to the chain.
class MethodicObject : public Object {
public:
    using Object::Object;
};

class StorableObject : public MethodicObject {
public:
    using MethodicObject::MethodicObject;
};

class TaggedObject : public StorableObject {
public:
    using StorableObject::StorableObject;
    tag_t GetTag() const noexcept { return GetOMTag(); }
    /// The base of the cascade overrides.
    void cascade_destroy() override;
};

class VersionedObject : public TaggedObject {
public:
    using TaggedObject::TaggedObject;
    /// Binds a new object to the part of owner (or to owner itself when it is a part).
    void init_object(Object* owner);
};

/// The base of a transient class's block of non-undoable members (om_non_undoable_atts): handles of
/// outside libraries that take no part in undo and are never saved. The create callback makes it empty.
struct NonUndoableAttributesBase {
    virtual ~NonUndoableAttributesBase() = default;
};

/// The base of interfaces that managed classes implement: the object that carries the interface.
class Interface {
public:
    virtual ~Interface() = default;
    virtual Object* GetBaseOMObject() = 0;
    virtual Object const* GetBaseOMObject() const = 0;
};

template <class T>
T* LinkSetIterator<T>::iterator::operator*() const
{
    if constexpr (std::is_base_of_v<Object, T>)
        return static_cast<T*>(*m_at);
    else
        return dynamic_cast<T*>(*m_at);
}

}  // namespace Velk::OM
