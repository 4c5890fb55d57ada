// Class registration: one Velk::OM::ClassRegistrant per managed class, made during static initialisation
// and destroyed at unload.
//
// Registrations arrive in any order. A class may be registered before its parent and may name link
// targets that come later or never (interface names are accepted as targets: interface-typed references
// are stored as the object). Classes are known by name, because class numbers repeat across schemas.
// Parents and targets are resolved lazily, on the first use after the set of registrations changed.
//
// The host classes "Velk::OM::Object", "Velk::OM::MethodicObject", "Velk::OM::StorableObject",
// "Velk::OM::TaggedObject", "Velk::OM::VersionedObject" and the names other host libraries stand for
// (builders, storable entities, the extended object, the optional-attribute holder, ...) are registered
// before any other class. A later registration of a pre-registered host name replaces the placeholder
// and keeps its class id.
#pragma once

#include "om/Velk_Object.hpp"

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace Velk::OM {

/// The C++ shape of an attribute's member, deduced by the registration templates and checked against
/// the registered type word when classes are resolved.
enum class MemberShape : std::uint8_t {
    None,  // no member: an optional or system attribute
    Bool, Int, Double, U64, Tag, Reference, ByteString, Utf8, LinkSet,
    VlaInt, VlaDouble, VlaU64, VlaTag, VlaReference, VlaUtf8,
    FixedInt, FixedDouble, FixedU64, FixedTag,
    Pointer,  // any other pointer: a type-0xf or 0x13 member
    Other,    // any other member type: only for non-undoable blocks
};

using MemberAddress = void* (*)(Object*);

/// One attribute record, the registration's arguments kept verbatim.
struct AttributeRecord {
    int* classIdVariable = nullptr;
    AttributeId* attributeIdVariable = nullptr;
    const char* name = nullptr;
    /// The default (flags bit 0) followed by the limit (flags bit 1), or the limit alone; typed as the
    /// attribute (double, int, bool, std::uint64_t, tag_t; const char* for strings). For a fixed array,
    /// one default for every element.
    const void* defaultAndLimit = nullptr;
    const char* targetClass = nullptr;
    std::uint32_t number = 0;
    MemberAddress member = nullptr;
    std::uint32_t storage = 0;
    std::uint32_t type = 0;
    std::uint32_t flags = 0;
    MemberShape shape = MemberShape::None;
    std::uint32_t fixedSize = 0;
};

// Storage, type and flag words the object manager interprets. Everything else is kept verbatim.
inline constexpr std::uint32_t StorageTransient = 0x1;
inline constexpr std::uint32_t StorageVariable = 0x200;
inline constexpr std::uint32_t StorageLink = 0x4000;
inline constexpr std::uint32_t StorageTwoWay = 0x200000;
inline constexpr std::uint32_t StorageReference = 0x400000;
inline constexpr std::uint32_t StorageOwned = 0x800000;
inline constexpr std::uint32_t StorageOptional = 0x4000000;
inline constexpr std::uint32_t StorageUtf8 = 0x10000000;
inline constexpr std::uint32_t TypeBool = 0x0, TypeInt = 0x3, TypeReference = 0x4, TypeDouble = 0x6, TypeTag = 0x9,
                               TypeByteString = 0xd, TypeOpaque = 0xf, TypeUtf8 = 0x10, TypeLinkSet = 0x12,
                               TypeNonUndoable = 0x13, TypeU64 = 0x16;
inline constexpr std::uint32_t TypeVariableArray = 0xffff0000;
inline constexpr std::uint32_t FlagDefault = 0x1, FlagLimit = 0x2, FlagTarget = 0x10000;
inline constexpr std::uint32_t ClassAbstract = 0x1, ClassTransient = 0x1000;
inline constexpr std::uint32_t OptionalValuesBase = 0xC0000000, NonUndoableBase = 0xC1000000;
inline constexpr std::uint32_t TransientNumberBase = 0x80000000;
/// The layout number of a persistent class without persistent attributes.
inline constexpr std::uint32_t LayoutWithoutAttributes = 46947589;

using CreateCallback = Object* (*)(void* memory, int, void*);
using SizeFunction = std::size_t (*)();
using AllocFunction = void* (*)(std::size_t);

/// The registration of one class: its 18 arguments, stored verbatim.
class ClassRegistrant {
public:
    ClassRegistrant(const char* className, int nameCount, const char* const* names, int* classIdVariable,
                    std::uint32_t classNumber, std::uint32_t flags, const void* customProperties,
                    int attributeCount, const AttributeRecord* attributes, const char* parentName,
                    const char* schemaName, int secondNameCount, const char* const* secondNames,
                    std::uint32_t perSchemaNumber, CreateCallback createCallback, SizeFunction sizeFunction,
                    AllocFunction allocFunction, std::uint32_t layoutNumber);
    ~ClassRegistrant();
    ClassRegistrant(ClassRegistrant const&) = delete;
    ClassRegistrant& operator=(ClassRegistrant const&) = delete;

    /// Unregisters the class (its objects must be gone) and frees the registrant.
    static void Destroy(ClassRegistrant* registrant);

    int ClassId() const noexcept { return m_classId; }

private:
    int m_classId = 0;
};

/// Makes a registrant at static initialisation and destroys it at unload.
class RegistrantHolder {
public:
    explicit RegistrantHolder(ClassRegistrant* (*create)()) : m_registrant(create()) {}
    ~RegistrantHolder() { ClassRegistrant::Destroy(m_registrant); }
    RegistrantHolder(RegistrantHolder const&) = delete;
    RegistrantHolder& operator=(RegistrantHolder const&) = delete;

private:
    ClassRegistrant* m_registrant;
};

/// What a registration said, for tests and tools.
struct ClassRecord {
    std::string name;
    std::vector<std::string> names;
    int* classIdVariable = nullptr;
    std::uint32_t classNumber = 0;
    std::uint32_t flags = 0;
    const void* customProperties = nullptr;
    std::vector<AttributeRecord> attributes;
    std::string parentName;
    std::string schemaName;
    std::vector<std::string> secondNames;
    std::uint32_t perSchemaNumber = 0;
    CreateCallback createCallback = nullptr;
    SizeFunction sizeFunction = nullptr;
    AllocFunction allocFunction = nullptr;
    std::uint32_t layoutNumber = 0;
    bool hostPlaceholder = false;
};

/// The record of a registered class, or null.
ClassRecord const* FindClassRecord(std::string const& className);
ClassRecord const* FindClassRecord(int classId);
/// Every registered class name whose name begins with prefix, in registration order.
std::vector<std::string> RegisteredClassNames(std::string const& prefix = {});
/// The class id of a registered class name, 0 when unknown.
int ClassIdOf(std::string const& className);
/// Problems found when resolving the registrations: parents that are not registered, members whose C++
/// type does not fit the type word, duplicate attribute numbers. Empty when everything is consistent.
std::vector<std::string> RegistrationProblems();

// Host class ids, valid from the first registration on.
extern int ObjectClassId, MethodicObjectClassId, StorableObjectClassId, TaggedObjectClassId,
    VersionedObjectClassId;

namespace Internal {

template <class T>
struct ShapeOf {
    // A reference member is exactly Object*: the object manager reads and writes it as one.
    static constexpr MemberShape value = std::is_same_v<T, Object*> ? MemberShape::Reference
                                         : std::is_pointer_v<T>     ? MemberShape::Pointer
                                                                    : MemberShape::Other;
    static constexpr std::uint32_t size = 0;
};
template <> struct ShapeOf<bool> { static constexpr MemberShape value = MemberShape::Bool; static constexpr std::uint32_t size = 0; };
template <> struct ShapeOf<int> { static constexpr MemberShape value = MemberShape::Int; static constexpr std::uint32_t size = 0; };
template <> struct ShapeOf<double> { static constexpr MemberShape value = MemberShape::Double; static constexpr std::uint32_t size = 0; };
template <> struct ShapeOf<std::uint64_t> { static constexpr MemberShape value = MemberShape::U64; static constexpr std::uint32_t size = 0; };
template <> struct ShapeOf<tag_t> { static constexpr MemberShape value = MemberShape::Tag; static constexpr std::uint32_t size = 0; };
template <> struct ShapeOf<String> { static constexpr MemberShape value = MemberShape::ByteString; static constexpr std::uint32_t size = 0; };
template <> struct ShapeOf<Utf8String> { static constexpr MemberShape value = MemberShape::Utf8; static constexpr std::uint32_t size = 0; };
template <> struct ShapeOf<LinkSet> { static constexpr MemberShape value = MemberShape::LinkSet; static constexpr std::uint32_t size = 0; };
template <> struct ShapeOf<Vla<int>> { static constexpr MemberShape value = MemberShape::VlaInt; static constexpr std::uint32_t size = 0; };
template <> struct ShapeOf<Vla<double>> { static constexpr MemberShape value = MemberShape::VlaDouble; static constexpr std::uint32_t size = 0; };
template <> struct ShapeOf<Vla<std::uint64_t>> { static constexpr MemberShape value = MemberShape::VlaU64; static constexpr std::uint32_t size = 0; };
template <> struct ShapeOf<Vla<tag_t>> { static constexpr MemberShape value = MemberShape::VlaTag; static constexpr std::uint32_t size = 0; };
template <> struct ShapeOf<Vla<Object*>> { static constexpr MemberShape value = MemberShape::VlaReference; static constexpr std::uint32_t size = 0; };
template <> struct ShapeOf<Vla<std::string>> { static constexpr MemberShape value = MemberShape::VlaUtf8; static constexpr std::uint32_t size = 0; };
template <std::size_t N> struct ShapeOf<std::array<int, N>> { static constexpr MemberShape value = MemberShape::FixedInt; static constexpr std::uint32_t size = N; };
template <std::size_t N> struct ShapeOf<std::array<double, N>> { static constexpr MemberShape value = MemberShape::FixedDouble; static constexpr std::uint32_t size = N; };
template <std::size_t N> struct ShapeOf<std::array<std::uint64_t, N>> { static constexpr MemberShape value = MemberShape::FixedU64; static constexpr std::uint32_t size = N; };
template <std::size_t N> struct ShapeOf<std::array<tag_t, N>> { static constexpr MemberShape value = MemberShape::FixedTag; static constexpr std::uint32_t size = N; };

}  // namespace Internal

/// An attribute record whose member shape is deduced from the member's C++ type.
template <class Member>
AttributeRecord MakeAttributeRecord(int* classIdVariable, AttributeId* attributeIdVariable, const char* name,
                                    const void* defaultAndLimit, const char* targetClass, std::uint32_t number,
                                    MemberAddress member, std::uint32_t storage, std::uint32_t type,
                                    std::uint32_t flags)
{
    AttributeRecord record;
    record.classIdVariable = classIdVariable;
    record.attributeIdVariable = attributeIdVariable;
    record.name = name;
    record.defaultAndLimit = defaultAndLimit;
    record.targetClass = targetClass;
    record.number = number;
    record.member = member;
    record.storage = storage;
    record.type = type;
    record.flags = flags;
    record.shape = member ? Internal::ShapeOf<Member>::value : MemberShape::None;
    record.fixedSize = Internal::ShapeOf<Member>::size;
    return record;
}

}  // namespace Velk::OM
