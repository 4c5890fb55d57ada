// The object manager's functions: creation, tags, class checks, attribute primitives, deletion.
//
// Invariants (every function below keeps them):
//  1. A live object is in the tag table under its tag and in exactly one part's object list, in creation
//     order. A deleted object is in neither; while an undo mark is open its memory is kept by the undo
//     journal, so that undoing brings it back with its tag.
//  2. Every reference-like value (a reference, a link-set member, a reference-array element, and a tag or
//     tag-array element whose storage word has the link bit 0x4000) is mirrored by one back reference on
//     its target, so that a deletion finds every referencer without a scan.
//  3. Every primitive that writes an attribute logs the object for undo first (OM__log), unless header
//     flag 4 says it was already logged or created in the current undo step.
//  4. A limit is an inclusive lower bound; NaN breaks every limit. A write that breaks it raises before
//     anything is logged or stored.
#pragma once

#include "om/Velk_ClassRegistrant.hpp"
#include "om/Velk_Object.hpp"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Velk::OM {

// Message numbers of the object manager.
inline constexpr int OM_ATTRIBUTE_OUT_OF_RANGE = 640101;
inline constexpr int OM_INDEX_OUT_OF_RANGE = 640102;
inline constexpr int OM_CANNOT_CREATE_CLASS = 640103;
inline constexpr int OM_WRONG_CLASS = 640104;
inline constexpr int OM_INVALID_TAG = 68;
inline constexpr int OM_ABSTRACT_METHOD = 580203;

class ObjectFactory {
public:
    /// A new object of the class with the registered defaults applied, in the work part (or outside
    /// every part when there is none), created in the current undo step. The caller runs the class's
    /// initialiser. memoryType 1 and a null placement are the only form supported.
    /// @throws OM_CANNOT_CREATE_CLASS for an unknown, abstract or host placeholder class.
    static Object* CreateObject(int classId, int memoryType, void* placement);
};

/// The object of a tag, or null (also for tag 0 and deleted objects).
Object* TagToPointer(tag_t tag);
/// The object of the tag if it is of the class (or a subclass), else null.
Object* TagToTypedPointer(tag_t tag, int classId);

/// The typed cast: severe error 68 without text for tag 0, severe error 68 "Tag %u resolves to nullptr"
/// when the tag is not an object of T's class.
template <class T>
T* TagCast(tag_t tag);
Object* TagCastChecked(tag_t tag, int classId);

/// Raises OM_INDEX_OUT_OF_RANGE: index outside [lower, upper).
[[noreturn]] void ThrowIndexOutOfRange(int index, int lower, int upper);
/// Raises 580203 "Attempt to invoke abstract method <classAndMethod> on &<object> of class <class>".
[[noreturn]] void RaiseAbstractMethod(const char* file, int line, Object const* object, const char* classAndMethod);

/// Change stamps, for caches of what is derived from objects of chosen classes. WatchChanges marks a
/// class by name, with its subclasses (it may be registered later). The stamp moves on whenever an object
/// of a marked class is made or loaded, written by any primitive (invariant 3: every write logs first),
/// deleted, or restored, brought back or taken out by an undo, and whenever a new session starts. It never
/// goes back, so a cache that noted the stamp may trust what it read from such objects as long as the
/// stamp is the same.
/// There are WatchGroupCount stamps, each with the classes marked for its group (group 0 unless told):
/// the changes of one group's objects leave the other groups' stamps where they are, so that a cache of
/// what is derived from one group is not dropped by the frequent changes of another. A class may be in
/// several groups. A group outside [0, WatchGroupCount) raises OM_INDEX_OUT_OF_RANGE.
inline constexpr unsigned WatchGroupCount = 5;
void WatchChanges(const char* className, unsigned group = 0);
namespace Internal {
/// The stamps of the watch groups; AskWatchedChangeStamp reads them.
extern std::uint64_t g_watchedChangeStamps[WatchGroupCount];
}  // namespace Internal
/// Inline: the caches that hold on to a stamp ask for it on every use.
inline std::uint64_t AskWatchedChangeStamp(unsigned group = 0)
{
    if (group >= WatchGroupCount)
        ThrowIndexOutOfRange(static_cast<int>(group), 0, static_cast<int>(WatchGroupCount));
    return Internal::g_watchedChangeStamps[group];
}
namespace Internal {
/// Moves the change stamps of the watch groups whose header bits are in flags on (every group's unless
/// told): for the write primitives, on an object with one of Object::HeaderWatchedAny.
void NoteWatchedChange(unsigned flags = Object::HeaderWatchedAny) noexcept;
/// Renews the change stamp an object of a class that keeps its own (Object::HeaderStamped) holds.
void RenewOwnStamp(Object const* object) noexcept;
/// What a write, an undo, a deletion or an unload notes on an object with flags (its header flags, with
/// one of Object::HeaderNoted): the stamps of its watch groups and its own stamp move on.
inline void NoteChange(Object const* object, unsigned flags) noexcept
{
    if (flags & Object::HeaderWatchedAny)
        NoteWatchedChange(flags);
    if (flags & Object::HeaderStamped)
        RenewOwnStamp(object);
}
/// The value setters' check of an int or double member about to take value: raises
/// OM_ATTRIBUTE_OUT_OF_RANGE below the attribute's limit, and notes the write in the change watches
/// (ChangeWatch) of the attribute.
void CheckScalarWrite(Object* object, AttributeId attribute, double value);
}  // namespace Internal

/// Undo log: keeps the object's pre-image (by value) in the current undo step. Skipped while no undo
/// mark is open, and when header flag 4 is set.
void OM__log(Object* object);

// Attribute primitives. Each logs the object first (see invariant 3).

/// Sets a reference (type 0x4, also optional references); null clears.
void SetReferencedObject(Object* object, AttributeId attribute, Object* target);
void SetReferencedObject(Object* object, AttributeId attribute, tag_t target);
/// The referenced object of a reference attribute (also optional ones), or null.
Object* AskReferencedObject(Object const* object, AttributeId attribute);
/// Sets a tag attribute; with the link storage bit the tag counts as a reference.
void SetTagValue(Object* object, AttributeId attribute, tag_t value);
/// Sets a scalar attribute (bool, int, double, u64) after the limit check; used by the generated setters.
void SetScalarValue(Object* object, AttributeId attribute, double value);

/// Strings (types 0x10 and 0xd).
void SetStringValue(Object* object, AttributeId attribute, std::string const& text);

/// Variable arrays: the length (new elements 0 or null), an element (index == length grows by one), a
/// whole tag array at once (one write, back references kept as for the elements).
void SetArrayLength(Object* object, AttributeId attribute, int length);
void SetArrayElement(Object* object, AttributeId attribute, int index, double value);
void SetArrayElement(Object* object, AttributeId attribute, int index, std::uint64_t value);
void SetArrayElement(Object* object, AttributeId attribute, int index, tag_t value);
void SetArrayElement(Object* object, AttributeId attribute, int index, Object* value);
void SetArrayElement(Object* object, AttributeId attribute, int index, std::string const& value);
void SetArrayValues(Object* object, AttributeId attribute, std::vector<tag_t> const& values);
/// Removes element index, closing the gap.
void RemoveArrayElement(Object* object, AttributeId attribute, int index);

/// Optional attributes (storage 0x4000000): the value kept in the object's optional-attribute holder.
bool HasOptionalValue(Object const* object, AttributeId attribute);
double AskOptionalDouble(Object const* object, AttributeId attribute);
void SetOptionalDouble(Object* object, AttributeId attribute, double value);
std::vector<Object*> AskOptionalReferences(Object const* object, AttributeId attribute);
void SetOptionalReferences(Object* object, AttributeId attribute, std::vector<Object*> const& targets);
void RemoveOptionalValue(Object* object, AttributeId attribute);

/// Objects that refer to target (by reference, link, reference array or linked tag), each once, in
/// the order the references were made.
std::vector<Object*> AskReferencingObjects(Object const* target);
/// Whether any object refers to target (AskReferencingObjects would list one).
bool HasReferencingObjects(Object const* target);

/// The attribute id of a registered class's attribute by name, 0 when none.
AttributeId FindAttribute(int classId, std::string const& name);
/// "Velk::Tarvic::Operation::m_operationIndex".
std::string AttributeName(AttributeId attribute);

/// Objects of a class (or a subclass) in a part, in creation order; part 0 means every part.
std::vector<Object*> ObjectsOfClass(tag_t part, int classId);
/// The number of live objects in the session.
std::size_t LiveObjectCount();

/// Hands an object's lifetime to one owner outside the object manager (a shared pointer whose last copy
/// calls ReleaseHeldOutside). Undo never frees such an object: when undo takes its creation back, the
/// object leaves the session (its tag finds nothing) and loses its references, but its memory stays
/// valid for the owner, and reads as an object whose sources are missing.
void HoldOutside(Object* object);
/// The outside owner's release of a held object: deletes it when it is still in the session (as
/// OM_delete_object), and frees it when undo has already taken it out. Null does nothing.
void ReleaseHeldOutside(Object* object);

namespace Internal {
class Session;
}

/// Which objects of a class (or of its subclasses) may have changed in what a cache kept beside the
/// object manager depends on: the tags of objects that entered the session (created, loaded, brought
/// back by undo), left it (deleted, their creation undone), moved to another part, or had one of the
/// watched attributes written (by a primitive, by an undo, or by a deletion that clears a reference).
/// String, reference, int and double attributes can be watched: every write of those goes through the
/// object manager's own code (ints and doubles through the value setter's check). The watch records from
/// its construction until its destruction.
class ChangeWatch {
public:
    /// @throws OM_WRONG_CLASS for an attribute that is not a string, reference, int or double attribute,
    /// or is optional.
    ChangeWatch(int classId, std::vector<AttributeId> attributes);
    ~ChangeWatch();
    ChangeWatch(ChangeWatch const&) = delete;
    ChangeWatch& operator=(ChangeWatch const&) = delete;

    /// Hands over the tags noted since the last call (a tag may come more than once, and may no longer
    /// find an object) and starts again. False when the watch lost track since the last call, after a
    /// fresh session or when more changed than it keeps: then every object must be looked at again (the
    /// tags handed over are not all of them; a watch that lost track notes nothing until this call).
    bool Take(std::vector<tag_t>& tags);

private:
    friend class Internal::Session;
    int m_classId;
    std::vector<AttributeId> m_attributes;
    std::vector<tag_t> m_tags;
    bool m_lost = true;
};

/// Starts a fresh session: every object is forgotten without running any hook, every undo mark and
/// every pending update is dropped, tags start again at 1 and there is no work part. Registrations stay.
void ResetSession();

}  // namespace Velk::OM

/// Link sets (type 0x12): true when the set changed.
bool OM_add_link(Velk::OM::Object* object, Velk::OM::AttributeId attribute, Velk::OM::Object* target);
/// OM_add_link of each target, in order: the number of members added.
int OM_add_links(Velk::OM::Object* object, Velk::OM::AttributeId attribute, std::vector<Velk::OM::Object*> const& targets);
bool OM_remove_link(Velk::OM::Object* object, Velk::OM::AttributeId attribute, Velk::OM::Object* target);
void OM_remove_all_links(Velk::OM::Object* object, Velk::OM::AttributeId attribute);
/// Empties the link set from into the link set to of the same object: OM_remove_all_links (from), then
/// OM_add_links (to) of from's members as they were, without the copy. The number of members added.
int OM_move_all_links(Velk::OM::Object* object, Velk::OM::AttributeId from, Velk::OM::AttributeId to);
/// OM_remove_link of each target, in one pass over the set: the number of members removed.
int OM_remove_links(Velk::OM::Object* object, Velk::OM::AttributeId attribute, std::vector<Velk::OM::Object*> const& targets);
bool OM_has_link(Velk::OM::Object const* object, Velk::OM::AttributeId attribute, Velk::OM::Object const* target);
int OM_ask_link_count(Velk::OM::Object const* object, Velk::OM::AttributeId attribute);

/// Variable arrays: sets the length (the last argument is reserved, 0).
void OM_vset_array_length(Velk::OM::Object* object, Velk::OM::AttributeId attribute, int length, int reserved);

/// The optional attribute's value holder, null for an absent optional attribute.
void const* OM__ask_opt_att_value(Velk::OM::Object const* object, Velk::OM::AttributeId attribute);

Velk::tag_t OM_ask_object_tag(Velk::OM::Object const* object);
Velk::OM::Object* TAG_ask_pointer_of_tag(Velk::tag_t tag);
/// The full class name ("Velk::Tarvic::Operation"), or "" for an unknown id.
const char* OM_ask_class_name(int classId);
/// Checks that tag is an object of the class (an assertion when not) and returns the tag. Call it only
/// while MACH__checking_level is above 0.
Velk::tag_t OM_check_tag_class(const char* sourceFile, int line, Velk::tag_t tag, int classId);
/// The same for a pointer; a null pointer passes.
void OM_assert_ptr_class(Velk::OM::Object const* object, int classId);

/// Deletes the object now, with every owned child (storage words with both 0x800000 and 0x400000) that
/// no surviving owner still holds. Each surviving referencer gets on_reference_deleted and loses its
/// reference, link or array element; one that answers action 4 is deleted too. Then every deleted object
/// runs cascade_destroy, in deletion order, and leaves the session. Deleting a deleted object or null does
/// nothing.
void OM_delete_object(Velk::OM::Object* object);
/// The top objects of the given class (0: any) that refer to target, in reference order.
std::vector<Velk::OM::Object*> OM_ask_referencing_top_objects(Velk::OM::Object const* target, int classId);

template <class T>
T* Velk::OM::TagCast(tag_t tag)
{
    return static_cast<T*>(TagCastChecked(tag, T::ThisClassId));
}
