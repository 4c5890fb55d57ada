// The persistent class pattern: what every managed class of the module (and of the host stand-in) is
// made of, written once here. See host/om/README.md for a worked example.
//
// In the header, at namespace level and in the class:
//
//   VELK_OM_CLASS_ID(Operation);                       // inline int OperationClassId
//   class Operation : public ContainerObject {
//       VELK_OM_CLASS(Operation, ContainerObject)      // ThisClassId, (int, void*) constructor, callback
//   public:
//       VELK_OM_ATTRIBUTE_ID(m_operationIndex);         // static AttributeId m_operationIndexAttId
//       int GetOperationIndex() const { return m_operationIndex; }
//       void SetOperationIndex(int i) { Velk::OM::Pattern::SetValue(this, m_operationIndexAttId, m_operationIndex, i); }
//   private:
//       int m_operationIndex = 0;
//   };
//
// In the source, in the class's namespace, the attribute table, once:
//
//   VELK_OM_REGISTER(Operation, "Velk::Tarvic::Operation", 3000, 0x0, "Velk::Tarvic::ContainerObject",
//                    "Velk::Tarvic::ContainerObject", 2, VELK_OM_SIZE(Operation), 1414878850u,
//       VELK_OM_ATT(Operation, m_operationIndex, 3001, 0x0, 0x3, 0x0, nullptr, nullptr));
//
// The registration runs during static initialisation, in any order relative to other classes.
#pragma once

#include "om/Velk_ClassRegistrant.hpp"
#include "om/Velk_ObjectManager.hpp"
#include "om/Velk_Object.hpp"
#include "om/Velk_OptAttValue.hpp"
#include "system/Velk_UString.hpp"

#include <cstring>
#include <new>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

/// At namespace level in the header: the class-id variable that the registration fills.
#define VELK_OM_CLASS_ID(Class) inline int Class##ClassId = 0

/// First thing in the class body. Leaves the access private.
#define VELK_OM_CLASS(Class, Parent)                                                         \
public:                                                                                      \
    using Base = Parent;                                                                     \
    static inline int& ThisClassId = Class##ClassId;                                         \
    /* The load path: the object manager owns the memory; construction holds no logic. */    \
    explicit Class(int omArgument = 0, void* omData = nullptr) : Parent(omArgument, omData) {} \
    static ::Velk::OM::Object* Create##Class##Callback(void* memory, int omArgument, void* omData); \
    static std::size_t Class##ObjectSize();                                                  \
    friend class Class##SchemaRegistrant;                                                    \
                                                                                             \
private:

/// In a public section: the attribute-id variable of a member.
#define VELK_OM_ATTRIBUTE_ID(member) static inline ::Velk::OM::AttributeId member##AttId = 0

/// The object-size function of a class, for VELK_OM_REGISTER (nullptr for abstract classes).
#define VELK_OM_SIZE(Class) (&Class::Class##ObjectSize)

/// One attribute record with a member. defaults: pointer to the default then the limit (see
/// AttributeRecord), or nullptr.
#define VELK_OM_ATT(Class, member, number, storage, type, flags, target, defaults)                        \
    ::Velk::OM::MakeAttributeRecord<decltype(Class::member)>(                                             \
        &Class##ClassId, &Class::member##AttId, #member, defaults, target, number,                        \
        [](::Velk::OM::Object* object) -> void* { return &(static_cast<Class*>(object)->member); }, storage, \
        type, flags)

/// An optional attribute: no member, the value lives in the object's optional-attribute holder. The
/// attribute-id variable is Class::name##AttId.
#define VELK_OM_OPTIONAL_ATT(Class, name, number, storage, type, flags, target, defaults)                  \
    ::Velk::OM::MakeAttributeRecord<void>(&Class##ClassId, &Class::name##AttId, #name, defaults, target, number, \
                                          nullptr, storage, type, flags)

/// A system attribute record ("om_opt_att_values"): counted, kept verbatim, not a value of the object.
#define VELK_OM_SYSTEM_ATT(Class, name, number, storage, type, flags, target)                              \
    ::Velk::OM::MakeAttributeRecord<void>(&Class##ClassId, nullptr, name, nullptr, target, number, nullptr,  \
                                          storage, type, flags)

/// The non-undoable block of a transient class ("om_non_undoable_atts", type 0xf): a member the object
/// manager never logs, saves or copies.
#define VELK_OM_NON_UNDOABLE_BLOCK(Class, member, number)                                                   \
    ::Velk::OM::MakeAttributeRecord<decltype(Class::member)>(                                             \
        &Class##ClassId, nullptr, #member, nullptr, nullptr, number,                                       \
        [](::Velk::OM::Object* object) -> void* { return &(static_cast<Class*>(object)->member); }, 0x1, 0xf, 0x0)

/// The class's static registrant: CreateClassRegistrant makes the class's ClassRegistrant. Where the
/// registrations stand elsewhere it is declared weak, so that the unit holding the registrations of
/// many classes (the module's registration unit) links while a class is still missing and sees a null
/// address for it.
#define VELK_OM_SCHEMA_REGISTRANT(Class)                                                       \
    class Class##SchemaRegistrant {                                                            \
    public:                                                                                    \
        VELK_OM_REGISTRANT_LINKAGE static ::Velk::OM::ClassRegistrant* CreateClassRegistrant(); \
    }

/// The registration of a class: its create callback, size function, its schema registrant and (unless
/// VELK_OM_REGISTRATIONS_ELSEWHERE is defined) the holder that makes the registrant at load. Use it once,
/// in the class's source file and namespace. The arguments not named here are the fixed ones of every
/// class (no further names, no custom properties, no allocation function).
///
/// The module defines VELK_OM_REGISTRATIONS_ELSEWHERE: its holders stand in one registration unit, in
/// their start-up order, instead of in whatever order the linker puts the class sources.
#define VELK_OM_REGISTER(Class, fullName, classNumber, flags, parentName, schemaName, perSchemaNumber,   \
                         sizeFunction, layoutNumber, ...)                                               \
    ::Velk::OM::Object* Class::Create##Class##Callback(void* memory, int omArgument, void* omData)       \
    {                                                                                                    \
        if (memory == nullptr)                                                                           \
            return nullptr;                                                                              \
        Class* object = new (memory) Class(omArgument, omData);                                          \
        ::Velk::OM::Object::CustomConstructObjectFunction(object, omArgument, omData);                   \
        return object;                                                                                   \
    }                                                                                                    \
    std::size_t Class::Class##ObjectSize() { return sizeof(Class); }                                     \
    VELK_OM_SCHEMA_REGISTRANT(Class);                                                                    \
    ::Velk::OM::ClassRegistrant* Class##SchemaRegistrant::CreateClassRegistrant()                        \
    {                                                                                                    \
        static const std::vector<::Velk::OM::AttributeRecord> records{__VA_ARGS__};                      \
        return new ::Velk::OM::ClassRegistrant(                                                          \
            fullName, 0, nullptr, &Class##ClassId, classNumber, flags, nullptr,                          \
            static_cast<int>(records.size()), records.empty() ? nullptr : records.data(), parentName,     \
            schemaName, 0, nullptr, perSchemaNumber, &Class::Create##Class##Callback, sizeFunction,      \
            nullptr, layoutNumber);                                                                      \
    }                                                                                                    \
    VELK_OM_REGISTRATION_HOLDER(Class)

#ifdef VELK_OM_REGISTRATIONS_ELSEWHERE
#define VELK_OM_REGISTRANT_LINKAGE [[gnu::weak]]
#define VELK_OM_REGISTRATION_HOLDER(Class) static_assert(true)
#else
#define VELK_OM_REGISTRANT_LINKAGE
#define VELK_OM_REGISTRATION_HOLDER(Class) \
    static ::Velk::OM::RegistrantHolder s_##Class##Registrant(&Class##SchemaRegistrant::CreateClassRegistrant)
#endif

/// The body of an abstract method: raises 580203 naming the class, the method, the object and its class.
#define VELK_OM_ABSTRACT_METHOD(Class, Method) \
    ::Velk::OM::RaiseAbstractMethod(__FILE__, __LINE__, this, #Class "::" #Method)

/// GetInterfaceByName and GetInterfaceByTypeInfo over the class's own interfaces (each with a static
/// InterfaceName, compared in the order given), then the parent's answer.
#define VELK_OM_INTERFACES(Parent, ...)                                                               \
    void* GetInterfaceByName(const char* name) override                                                \
    {                                                                                                  \
        if (void* face = ::Velk::OM::Pattern::FindInterfaceByName<__VA_ARGS__>(this, name))            \
            return face;                                                                               \
        return Parent::GetInterfaceByName(name);                                                       \
    }                                                                                                  \
    void* GetInterfaceByTypeInfo(std::type_info const& type) override                                  \
    {                                                                                                  \
        if (void* face = ::Velk::OM::Pattern::FindInterfaceByType<__VA_ARGS__>(this, type))            \
            return face;                                                                               \
        return Parent::GetInterfaceByTypeInfo(type);                                                   \
    }

/// GetBaseOMObject of every Velk::OM::Interface the class implements.
#define VELK_OM_BASE_OBJECT()                                                               \
    ::Velk::OM::Object* GetBaseOMObject() override { return this; }                         \
    ::Velk::OM::Object const* GetBaseOMObject() const override { return this; }

/// A factory member: Name(args...) creates the object (CreateObject(classId, 1, nullptr)) and runs
/// Init(args...) on it. When Init raises, the object is deleted again and the error passes on.
#define VELK_OM_FACTORY_METHOD(Class, Name, Init)                                   \
    template <class... Args>                                                        \
    static Class* Name(Args&&... args)                                              \
    {                                                                               \
        return ::Velk::OM::Pattern::CreateInitialized<Class>(                       \
            [&](Class& object) { object.Init(std::forward<Args>(args)...); });      \
    }

namespace Velk::OM::Pattern {

template <class T>
T* CreateObjectOf()
{
    return static_cast<T*>(ObjectFactory::CreateObject(T::ThisClassId, 1, nullptr));
}

/// A new object of class T on which init (T&) has run; when init raises, the object is deleted again and
/// the error passes on.
template <class T, class Init>
T* CreateInitialized(Init&& init)
{
    T* object = CreateObjectOf<T>();
    try {
        init(*object);
    } catch (...) {
        OM_delete_object(object);
        throw;
    }
    return object;
}

inline void LogUnlessFlagged(Object* self)
{
    unsigned const flags = self->GetHeaderFlags();
    if (flags & Object::HeaderNoted)
        Internal::NoteChange(self, flags);
    if (!(flags & Object::HeaderLogged))
        OM__log(self);
}

/// The object behind a managed pointer or an interface pointer (null stays null).
template <class T>
Object* ToObject(T* pointer)
{
    using Plain = std::remove_cv_t<T>;
    if constexpr (std::is_base_of_v<Object, Plain>)
        return const_cast<Plain*>(pointer);
    else
        return pointer ? const_cast<Object*>(pointer->GetBaseOMObject()) : nullptr;
}

/// A stored object as T: a static cast for managed classes, a dynamic cast for interfaces (null when
/// the object does not implement T).
template <class T>
T* FromObject(Object* object)
{
    if constexpr (std::is_base_of_v<Object, T>)
        return static_cast<T*>(object);
    else
        return dynamic_cast<T*>(object);
}

/// Value setter: the limit check (raising before anything is logged), the undo log, the store. Tags
/// go through the object manager so that a linked tag keeps its back reference.
template <class T, class V>
void SetValue(Object* self, AttributeId attribute, T& member, V value)
{
    if constexpr (std::is_enum_v<V>) {
        SetValue(self, attribute, member, static_cast<T>(value));
    } else if constexpr (std::is_same_v<T, tag_t>) {
        SetTagValue(self, attribute, value);
    } else {
        if constexpr (std::is_same_v<T, double> || std::is_same_v<T, int>)
            Internal::CheckScalarWrite(self, attribute, static_cast<double>(value));
        LogUnlessFlagged(self);
        member = static_cast<T>(value);
    }
}

inline void SetUtf8(Object* self, AttributeId attribute, UString const& text)
{
    SetStringValue(self, attribute, text.utf8());
}

inline void SetBytes(Object* self, AttributeId attribute, const char* text)
{
    SetStringValue(self, attribute, text ? text : "");
}

template <class T>
T* GetReference(Object* member)
{
    return member ? FromObject<T>(member) : nullptr;
}

template <class T>
void SetReference(Object* self, AttributeId attribute, T* target)
{
    SetReferencedObject(self, attribute, ToObject(target));
}

template <class T>
bool AddLink(Object* self, AttributeId attribute, T* target)
{
    return OM_add_link(self, attribute, ToObject(target));
}

template <class T>
bool RemoveLink(Object* self, AttributeId attribute, T* target)
{
    return OM_remove_link(self, attribute, ToObject(target));
}

/// The members of a link set as T*, in the set's order (a copy).
template <class T>
std::vector<T*> List(LinkSet const& set)
{
    std::vector<T*> members;
    members.reserve(set.size());
    for (Object* object : set)
        members.push_back(FromObject<T>(object));
    return members;
}

template <class T>
LinkSetIterator<T> Range(LinkSet const& set)
{
    return LinkSetIterator<T>(set);
}

/// Element i of a variable array; an index not below the length (compared unsigned, so negative
/// indexes too) raises the index-out-of-range error.
template <class T>
T const& GetElement(Vla<T> const& array, int index)
{
    if (static_cast<unsigned>(index) >= array.size())
        ThrowIndexOutOfRange(index, 0, array.GetLength());
    return array[static_cast<std::size_t>(index)];
}

template <class T>
T* GetReferenceElement(PointerVla const& array, int index)
{
    return GetReference<T>(GetElement(array, index));
}

/// Element setter: index == length grows the array by one, index above it raises.
template <class T, class V>
void SetElement(Object* self, AttributeId attribute, Vla<T> const&, int index, V value)
{
    if constexpr (std::is_same_v<T, Object*>)
        SetArrayElement(self, attribute, index, ToObject(value));
    else if constexpr (std::is_same_v<T, int>)
        SetArrayElement(self, attribute, index, static_cast<double>(value));
    else
        SetArrayElement(self, attribute, index, static_cast<T>(value));
}

inline void SetLength(Object* self, AttributeId attribute, int length)
{
    OM_vset_array_length(self, attribute, length, 0);
}

template <class T>
VlaIterator<T> Range(Vla<T> const& array)
{
    return VlaIterator<T>(array);
}

/// Fixed arrays: an index not below the size raises; the setter logs and stores.
template <class T, std::size_t N>
T const& GetFixed(std::array<T, N> const& array, int index)
{
    if (static_cast<unsigned>(index) >= N)
        ThrowIndexOutOfRange(index, 0, static_cast<int>(N));
    return array[static_cast<std::size_t>(index)];
}

template <class T, std::size_t N>
void SetFixed(Object* self, std::array<T, N>& array, int index, T value)
{
    if (static_cast<unsigned>(index) >= N)
        ThrowIndexOutOfRange(index, 0, static_cast<int>(N));
    LogUnlessFlagged(self);
    array[static_cast<std::size_t>(index)] = value;
}

/// A type-0xf member (a pointer): logged unless flag 4, then stored; what it points to stays the
/// class's.
template <class P>
void SetOpaque(Object* self, P& member, P value)
{
    static_assert(std::is_pointer_v<P>, "a member known only by its place is a pointer");
    LogUnlessFlagged(self);
    member = value;
}

template <class... I, class Self>
void* FindInterfaceByName(Self* self, const char* name)
{
    if (self == nullptr || name == nullptr)
        return nullptr;
    void* face = nullptr;
    ((face == nullptr && std::strcmp(name, I::InterfaceName) == 0
          ? (face = static_cast<void*>(static_cast<I*>(self)), 0)
          : 0),
     ...);
    return face;
}

template <class... I, class Self>
void* FindInterfaceByType(Self* self, std::type_info const& type)
{
    if (self == nullptr)
        return nullptr;
    void* face = nullptr;
    ((face == nullptr && type == typeid(I) ? (face = static_cast<void*>(static_cast<I*>(self)), 0) : 0), ...);
    return face;
}

/// The object's face of interface I (by type), or null.
template <class I>
I* GetInterface(Object* object)
{
    return object ? static_cast<I*>(object->GetInterfaceByTypeInfo(typeid(I))) : nullptr;
}

}  // namespace Velk::OM::Pattern
