// The class registry: registrations kept verbatim, resolved lazily (see Velk_ClassRegistrant.hpp).
#include "om/Velk_ClassRegistrant.hpp"
#include "om/Velk_OMInternal.hpp"
#include "system/Velk_Error.hpp"

#include <algorithm>
#include <functional>
#include <set>

namespace Velk::OM {

int ObjectClassId = 0, MethodicObjectClassId = 0, StorableObjectClassId = 0, TaggedObjectClassId = 0,
    VersionedObjectClassId = 0;

namespace Internal {

namespace {

// Host names that the module and later host folders name as parents or targets. Each is a placeholder
// until a real registration of the same name replaces it.
struct HostName {
    const char* name;
    const char* parent;
    std::uint32_t flags;
};
constexpr HostName kHostPlaceholders[] = {
    {"Velk::OM::OptAttValue", "Velk::OM::Object", ClassAbstract},
    {"Velk::OM::NonUndoableAttributesBase", "Velk::OM::Object", ClassAbstract},
    {"Velk::QV_storable_entity", "Velk::OM::VersionedObject", ClassAbstract},
    {"Velk::MORVEN_GENERIC_ENTITY", "Velk::OM::VersionedObject", ClassAbstract},
    {"Velk::RM_entity", "Velk::OM::VersionedObject", ClassAbstract},
    {"Velk::SIM_KIM_main", "Velk::QV_storable_entity", ClassAbstract},
    {"Velk::SIM_KIM", "Velk::QV_storable_entity", ClassAbstract},
    {"Velk::QV_KIM", "Velk::QV_storable_entity", ClassAbstract},
    {"Velk::QV_KIM_component", "Velk::QV_storable_entity", ClassAbstract},
    {"Velk::QV_KIM_degof", "Velk::QV_storable_entity", ClassAbstract},
    {"Velk::QV_KIM_junction", "Velk::QV_storable_entity", ClassAbstract},
    {"Velk::OCC_part_occurrence", "Velk::OM::VersionedObject", ClassAbstract},
};

Kind DeriveKind(AttributeRecord const& r)
{
    std::uint32_t const base = r.type & 0xffff;
    std::uint32_t const dims = r.type >> 16;
    if (r.number >= NonUndoableBase && r.number < NonUndoableBase + 0x01000000)
        return Kind::NonUndoable;
    if (r.number >= OptionalValuesBase && r.number < NonUndoableBase)
        return Kind::System;
    if (base == TypeNonUndoable)
        return Kind::NonUndoable;
    if (base == TypeOpaque)
        return Kind::Opaque;
    if (dims == 0) {
        switch (base) {
        case TypeBool: return Kind::Bool;
        case TypeInt: return Kind::Int;
        case TypeDouble: return Kind::Double;
        case TypeU64: return Kind::U64;
        case TypeTag: return Kind::Tag;
        case TypeReference: return Kind::Reference;
        case TypeByteString: return Kind::ByteString;
        case TypeUtf8: return Kind::Utf8;
        case TypeLinkSet: return Kind::LinkSet;
        default: return Kind::Unsupported;
        }
    }
    if (dims == 0xffff) {
        switch (base) {
        case TypeInt: return Kind::VlaInt;
        case TypeDouble: return Kind::VlaDouble;
        case TypeU64: return Kind::VlaU64;
        case TypeTag: return Kind::VlaTag;
        case TypeReference: return Kind::VlaReference;
        case TypeUtf8: return Kind::VlaUtf8;
        default: return Kind::Unsupported;
        }
    }
    switch (base) {
    case TypeInt: return Kind::FixedInt;
    case TypeDouble: return Kind::FixedDouble;
    case TypeU64: return Kind::FixedU64;
    case TypeTag: return Kind::FixedTag;
    default: return Kind::Unsupported;
    }
}

MemberShape ExpectedShape(Kind kind)
{
    switch (kind) {
    case Kind::Bool: return MemberShape::Bool;
    case Kind::Int: return MemberShape::Int;
    case Kind::Double: return MemberShape::Double;
    case Kind::U64: return MemberShape::U64;
    case Kind::Tag: return MemberShape::Tag;
    case Kind::Reference: return MemberShape::Reference;
    case Kind::ByteString: return MemberShape::ByteString;
    case Kind::Utf8: return MemberShape::Utf8;
    case Kind::LinkSet: return MemberShape::LinkSet;
    case Kind::VlaInt: return MemberShape::VlaInt;
    case Kind::VlaDouble: return MemberShape::VlaDouble;
    case Kind::VlaU64: return MemberShape::VlaU64;
    case Kind::VlaTag: return MemberShape::VlaTag;
    case Kind::VlaReference: return MemberShape::VlaReference;
    case Kind::VlaUtf8: return MemberShape::VlaUtf8;
    case Kind::FixedInt: return MemberShape::FixedInt;
    case Kind::FixedDouble: return MemberShape::FixedDouble;
    case Kind::FixedU64: return MemberShape::FixedU64;
    case Kind::FixedTag: return MemberShape::FixedTag;
    default: return MemberShape::None;
    }
}

bool IsTagKind(Kind k) { return k == Kind::Tag || k == Kind::VlaTag || k == Kind::FixedTag; }
bool IsReferenceKind(Kind k) { return k == Kind::Reference || k == Kind::LinkSet || k == Kind::VlaReference; }

}  // namespace

Registry* Registry::s_instance = nullptr;

Registry& Registry::Instance()
{
    static Registry registry;
    s_instance = &registry;
    return registry;
}

Registry::Registry()
{
    m_classes.emplace_back();     // class id 0 is no class
    m_attributes.emplace_back();  // attribute id 0 is no attribute
    ObjectClassId = AddHostPlaceholder("Velk::OM::Object", "", 0);
    MethodicObjectClassId = AddHostPlaceholder("Velk::OM::MethodicObject", "Velk::OM::Object", 0);
    StorableObjectClassId = AddHostPlaceholder("Velk::OM::StorableObject", "Velk::OM::MethodicObject", 0);
    TaggedObjectClassId = AddHostPlaceholder("Velk::OM::TaggedObject", "Velk::OM::StorableObject", 0);
    VersionedObjectClassId = AddHostPlaceholder("Velk::OM::VersionedObject", "Velk::OM::TaggedObject", 0);
    // The five base classes are real classes, not placeholders: nothing replaces them.
    for (int id : {ObjectClassId, MethodicObjectClassId, StorableObjectClassId, TaggedObjectClassId,
                   VersionedObjectClassId})
        m_classes[static_cast<std::size_t>(id)].record.hostPlaceholder = false;
    for (HostName const& host : kHostPlaceholders)
        AddHostPlaceholder(host.name, host.parent, host.flags);
}

int Registry::AddHostPlaceholder(const char* name, const char* parent, std::uint32_t flags)
{
    ClassRecord record;
    record.name = name;
    record.parentName = parent;
    record.schemaName = name;
    record.flags = flags;
    record.hostPlaceholder = true;
    return Register(std::move(record));
}

int Registry::Register(ClassRecord record)
{
    int id = 0;
    auto found = m_byName.find(record.name);
    if (found != m_byName.end()) {
        id = found->second;
        ClassDef const& existing = m_classes[static_cast<std::size_t>(id)];
        if (existing.registered && !existing.record.hostPlaceholder) {
            m_problems.push_back("class " + record.name + " is registered twice; the first registration holds");
            if (record.classIdVariable)
                *record.classIdVariable = id;
            return id;
        }
    } else {
        id = static_cast<int>(m_classes.size());
        m_classes.emplace_back();
        m_byName.emplace(record.name, id);
    }
    ClassDef& cls = m_classes[static_cast<std::size_t>(id)];
    cls = ClassDef{};
    cls.id = id;
    cls.registered = true;
    cls.record = std::move(record);
    if (cls.record.classIdVariable)
        *cls.record.classIdVariable = id;

    std::set<std::uint32_t> numbers;
    for (AttributeRecord const& r : cls.record.attributes) {
        AttributeDef def;
        def.record = r;
        def.id = static_cast<AttributeId>(m_attributes.size());
        def.classId = id;
        def.kind = DeriveKind(r);
        def.fullName = cls.record.name + "::" + (r.name ? r.name : "?");
        def.transient = (r.storage & StorageTransient) != 0 || cls.transient();
        def.optional = (r.storage & StorageOptional) != 0;
        def.owned = (r.storage & StorageOwned) && (r.storage & StorageReference);
        def.referenceLike = IsReferenceKind(def.kind) || (IsTagKind(def.kind) && (r.storage & StorageLink));
        def.undoable = def.kind != Kind::NonUndoable && def.kind != Kind::System;
        def.persistent = !def.transient && def.kind != Kind::Opaque && def.kind != Kind::NonUndoable &&
                         def.kind != Kind::System && def.kind != Kind::Unsupported;
        def.hasDefault = (r.flags & FlagDefault) && r.defaultAndLimit;
        def.hasLimit = (r.flags & FlagLimit) && r.defaultAndLimit;
        if (def.hasLimit) {
            int const at = def.hasDefault ? 1 : 0;
            if (def.kind == Kind::Double)
                def.limit = static_cast<double const*>(r.defaultAndLimit)[at];
            else if (def.kind == Kind::Int)
                def.limit = static_cast<int const*>(r.defaultAndLimit)[at];
            else {
                m_problems.push_back(def.fullName + ": a limit is only supported on int and double attributes");
                def.hasLimit = false;
            }
        }
        if (def.kind == Kind::Unsupported)
            m_problems.push_back(def.fullName + ": type word " + std::to_string(r.type) + " is not supported");
        if (r.member == nullptr && !def.optional && def.kind != Kind::System && def.kind != Kind::NonUndoable)
            m_problems.push_back(def.fullName + ": an attribute that is not optional needs a member");
        if (r.member != nullptr && def.optional)
            m_problems.push_back(def.fullName + ": an optional attribute is kept outside the object, not in a member");
        if (r.member != nullptr) {
            MemberShape const expected = ExpectedShape(def.kind);
            bool fits = r.shape == expected;
            if (def.kind == Kind::Opaque)
                fits = r.shape == MemberShape::Pointer || r.shape == MemberShape::Reference;
            if (def.kind == Kind::NonUndoable)
                fits = true;
            if (fits && expected >= MemberShape::FixedInt && expected <= MemberShape::FixedTag)
                fits = r.fixedSize == (r.type >> 16);
            if (!fits)
                m_problems.push_back(def.fullName + ": the member's C++ type does not fit type word " +
                                     std::to_string(r.type));
        }
        if (!numbers.insert(r.number).second)
            m_problems.push_back(def.fullName + ": attribute number " + std::to_string(r.number) + " is used twice");
        if (r.attributeIdVariable)
            *r.attributeIdVariable = def.id;
        cls.own.push_back(def.id);
        m_attributes.push_back(std::move(def));
    }
    m_dirty = true;
    return id;
}

void Registry::Unregister(int classId)
{
    ClassDef* cls = FindClass(classId);
    if (cls == nullptr)
        return;
    cls->registered = false;
    m_dirty = true;
}

void Registry::ResolveChanged()
{
    m_dirty = false;
    ++m_resolutions;
    // Keep problems found at registration; those found here are found again on each resolution.
    std::vector<std::string> kept;
    for (std::string const& p : m_problems)
        if (p.find("is not registered") == std::string::npos && p.find("parent chain") == std::string::npos)
            kept.push_back(p);
    m_problems = std::move(kept);

    for (ClassDef& cls : m_classes) {
        if (cls.id == 0)
            continue;
        cls.parentId = 0;
        cls.parentResolved = true;
        if (!cls.record.parentName.empty()) {
            auto found = m_byName.find(cls.record.parentName);
            if (found == m_byName.end() || !m_classes[static_cast<std::size_t>(found->second)].registered) {
                cls.parentResolved = false;
                if (cls.registered)
                    m_problems.push_back("class " + cls.record.name + " names parent " + cls.record.parentName +
                                         ", which is not registered");
            } else {
                cls.parentId = found->second;
            }
        }
        for (AttributeId a : cls.own) {
            AttributeDef& def = m_attributes[static_cast<std::size_t>(a)];
            def.targetClassId = 0;
            if (def.record.targetClass) {
                auto target = m_byName.find(def.record.targetClass);
                if (target != m_byName.end())
                    def.targetClassId = target->second;
            }
        }
    }
    // Attribute lists, ancestors first; a cycle in the parent chain is cut and reported.
    std::function<void(int, std::vector<AttributeId>&, std::set<int>&)> collect =
        [&](int id, std::vector<AttributeId>& out, std::set<int>& seen) {
            if (id == 0)
                return;
            ClassDef const& cls = m_classes[static_cast<std::size_t>(id)];
            if (!seen.insert(id).second) {
                m_problems.push_back("the parent chain of " + cls.record.name + " is a cycle");
                return;
            }
            collect(cls.parentId, out, seen);
            out.insert(out.end(), cls.own.begin(), cls.own.end());
        };
    for (ClassDef& cls : m_classes) {
        if (cls.id == 0)
            continue;
        cls.watched = 0;
        for (int id = cls.id, steps = 0; id != 0 && steps < 64; ++steps) {
            ClassDef const& ancestor = m_classes[static_cast<std::size_t>(id)];
            for (auto const& [name, group] : m_watched)
                if (name == ancestor.record.name)
                    cls.watched |= Object::HeaderWatchedOf(group);
            if (std::find(m_stamped.begin(), m_stamped.end(), ancestor.record.name) != m_stamped.end())
                cls.watched |= Object::HeaderStamped;
            id = ancestor.parentId;
        }
        std::set<int> seen;
        cls.all.clear();
        collect(cls.id, cls.all, seen);
        cls.undoable.clear();
        cls.referenceLike.clear();
        cls.owned.clear();
        cls.withDefaults.clear();
        for (AttributeId a : cls.all) {
            AttributeDef const& def = m_attributes[static_cast<std::size_t>(a)];
            if (def.undoable)
                cls.undoable.push_back(a);
            if (def.referenceLike)
                cls.referenceLike.push_back(a);
            if (def.owned && def.referenceLike)
                cls.owned.push_back(a);
            if (def.hasDefault)
                cls.withDefaults.push_back(a);
        }
    }
}

ClassDef* Registry::FindClass(std::string const& name)
{
    auto found = m_byName.find(name);
    return found == m_byName.end() ? nullptr : &m_classes[static_cast<std::size_t>(found->second)];
}

void Registry::Watch(std::string const& className, unsigned group)
{
    std::pair<std::string, unsigned> entry{className, group};
    if (std::find(m_watched.begin(), m_watched.end(), entry) != m_watched.end())
        return;
    m_watched.push_back(std::move(entry));
    m_dirty = true;
}

void Registry::KeepOwnStamps(std::string const& className)
{
    if (std::find(m_stamped.begin(), m_stamped.end(), className) != m_stamped.end())
        return;
    m_stamped.push_back(className);
    m_dirty = true;
}

bool Registry::IsSubclass(int classId, int ancestorId)
{
    Resolve();
    for (int id = classId, steps = 0; id != 0 && steps < 64; ++steps) {
        if (id == ancestorId)
            return true;
        id = m_classes[static_cast<std::size_t>(id)].parentId;
    }
    return false;
}

}  // namespace Internal

ClassRegistrant::ClassRegistrant(const char* className, int nameCount, const char* const* names,
                                 int* classIdVariable, std::uint32_t classNumber, std::uint32_t flags,
                                 const void* customProperties, int attributeCount, const AttributeRecord* attributes,
                                 const char* parentName, const char* schemaName, int secondNameCount,
                                 const char* const* secondNames, std::uint32_t perSchemaNumber,
                                 CreateCallback createCallback, SizeFunction sizeFunction, AllocFunction allocFunction,
                                 std::uint32_t layoutNumber)
{
    ClassRecord record;
    record.name = className ? className : "";
    for (int i = 0; i < nameCount && names; ++i)
        record.names.emplace_back(names[i]);
    record.classIdVariable = classIdVariable;
    record.classNumber = classNumber;
    record.flags = flags;
    record.customProperties = customProperties;
    if (attributes)
        record.attributes.assign(attributes, attributes + attributeCount);
    record.parentName = parentName ? parentName : "";
    record.schemaName = schemaName ? schemaName : "";
    for (int i = 0; i < secondNameCount && secondNames; ++i)
        record.secondNames.emplace_back(secondNames[i]);
    record.perSchemaNumber = perSchemaNumber;
    record.createCallback = createCallback;
    record.sizeFunction = sizeFunction;
    record.allocFunction = allocFunction;
    record.layoutNumber = layoutNumber;
    m_classId = Internal::Registry::Get().Register(std::move(record));
}

ClassRegistrant::~ClassRegistrant() = default;

void ClassRegistrant::Destroy(ClassRegistrant* registrant)
{
    if (registrant == nullptr)
        return;
    Internal::Registry::Get().Unregister(registrant->m_classId);
    delete registrant;
}

ClassRecord const* FindClassRecord(std::string const& className)
{
    Internal::ClassDef* cls = Internal::Registry::Get().FindClass(className);
    return cls && cls->registered ? &cls->record : nullptr;
}

ClassRecord const* FindClassRecord(int classId)
{
    Internal::ClassDef* cls = Internal::Registry::Get().FindClass(classId);
    return cls && cls->registered ? &cls->record : nullptr;
}

std::vector<std::string> RegisteredClassNames(std::string const& prefix)
{
    std::vector<std::string> names;
    for (Internal::ClassDef const& cls : Internal::Registry::Get().Classes())
        if (cls.id != 0 && cls.registered && cls.record.name.starts_with(prefix))
            names.push_back(cls.record.name);
    return names;
}

int ClassIdOf(std::string const& className)
{
    Internal::ClassDef* cls = Internal::Registry::Get().FindClass(className);
    return cls && cls->registered ? cls->id : 0;
}

std::vector<std::string> RegistrationProblems()
{
    return Internal::Registry::Get().Problems();
}

}  // namespace Velk::OM
