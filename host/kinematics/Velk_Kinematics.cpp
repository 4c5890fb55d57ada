#include "kinematics/Velk_Kinematics.hpp"

#include "om/Velk_KeyedObjects.hpp"
#include "om/Velk_ObjectManager.hpp"
#include "part/Velk_Assembly.hpp"
#include "part/Velk_Entity.hpp"
#include "part/Velk_Part.hpp"
#include "system/Velk_Error.hpp"
#include "system/Velk_LibraryCallback.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>

namespace Velk {

// Storage words: a linked reference, an owned reference, a linked link set, an owned link set, a linked
// variable tag array (a deleted body or occurrence leaves the mounted geometry by itself).
namespace {
constexpr std::uint32_t kRef = 0x404000;
constexpr std::uint32_t kOwnedRef = 0xc04000;
constexpr std::uint32_t kLinkedTags = 0x4200;
constexpr std::uint32_t kUtf8 = 0x10000200;
constexpr std::uint32_t kPlain = 0x0;
constexpr std::uint32_t kTarget = 0x10000;
}  // namespace

VELK_OM_REGISTER(QV_storable_entity, "Velk::QV_storable_entity", 100, 0x1, "Velk::OM::VersionedObject",
                 "Velk::QV_storable_entity", 1, nullptr, 20261201u,
    VELK_OM_ATT(QV_storable_entity, m_name, 101, kUtf8, 0x10, 0x0, nullptr, nullptr),
    VELK_OM_ATT(QV_storable_entity, m_userClasses, 102, kUtf8, 0xffff0010, 0x0, nullptr, nullptr));

VELK_OM_REGISTER(QV_KIM_junction, "Velk::QV_KIM_junction", 1000, 0x0, "Velk::QV_storable_entity",
                 "Velk::QV_KIM_junction", 1, VELK_OM_SIZE(QV_KIM_junction), 20261202u,
    VELK_OM_ATT(QV_KIM_junction, m_origin, 1001, kPlain, 0x30006, 0x0, nullptr, nullptr),
    VELK_OM_ATT(QV_KIM_junction, m_orientation, 1002, kPlain, 0x90006, 0x0, nullptr, nullptr),
    VELK_OM_ATT(QV_KIM_junction, m_csys, 1003, kPlain, 0x9, 0x0, nullptr, nullptr));

VELK_OM_REGISTER(QV_KIM_degof, "Velk::QV_KIM_degof", 1000, 0x0, "Velk::QV_storable_entity",
                 "Velk::QV_KIM_degof", 1, VELK_OM_SIZE(QV_KIM_degof), 20261203u,
    VELK_OM_ATT(QV_KIM_degof, m_type, 1001, kPlain, 0x3, 0x0, nullptr, nullptr),
    VELK_OM_ATT(QV_KIM_degof, m_direction, 1002, kPlain, 0x3, 0x0, nullptr, nullptr),
    VELK_OM_ATT(QV_KIM_degof, m_flag, 1003, kPlain, 0x0, 0x0, nullptr, nullptr),
    VELK_OM_ATT(QV_KIM_degof, m_index, 1004, kPlain, 0x3, 0x0, nullptr, nullptr),
    VELK_OM_ATT(QV_KIM_degof, m_junction, 1005, kRef, 0x4, kTarget, "Velk::QV_KIM_junction", nullptr),
    VELK_OM_ATT(QV_KIM_degof, m_entity, 1006, kPlain, 0x9, 0x0, nullptr, nullptr),
    VELK_OM_ATT(QV_KIM_degof, m_limits, 1007, kPlain, 0x40006, 0x0, nullptr, nullptr),
    VELK_OM_ATT(QV_KIM_degof, m_settings, 1008, kPlain, 0x80006, 0x0, nullptr, nullptr),
    VELK_OM_ATT(QV_KIM_degof, m_field, 1009, kPlain, 0x3, 0x0, nullptr, nullptr),
    VELK_OM_ATT(QV_KIM_degof, m_directField, 1010, kPlain, 0x6, 0x0, nullptr, nullptr),
    VELK_OM_ATT(QV_KIM_degof, m_value, 1011, kPlain, 0x6, 0x0, nullptr, nullptr));

VELK_OM_REGISTER(QV_KIM_component, "Velk::QV_KIM_component", 1000, 0x0, "Velk::QV_storable_entity",
                 "Velk::QV_KIM_component", 1, VELK_OM_SIZE(QV_KIM_component), 20261204u,
    VELK_OM_ATT(QV_KIM_component, m_kim, 1001, kRef, 0x4, kTarget, "Velk::QV_KIM", nullptr),
    VELK_OM_ATT(QV_KIM_component, m_parent, 1002, kRef, 0x4, kTarget, "Velk::QV_KIM_component", nullptr),
    VELK_OM_ATT(QV_KIM_component, m_children, 1003, kRef, 0x12, kTarget, "Velk::QV_KIM_component", nullptr),
    VELK_OM_ATT(QV_KIM_component, m_geometry, 1004, kLinkedTags, 0xffff0009, 0x0, nullptr, nullptr),
    VELK_OM_ATT(QV_KIM_component, m_junctions, 1005, kOwnedRef, 0x12, kTarget, "Velk::QV_KIM_junction", nullptr),
    VELK_OM_ATT(QV_KIM_component, m_degof, 1006, kOwnedRef, 0x4, kTarget, "Velk::QV_KIM_degof", nullptr),
    VELK_OM_ATT(QV_KIM_component, m_tvcData, 1007, kRef, 0x4, kTarget, "Velk::OM::Object", nullptr));

// Abstract: every kinematics model of this host is a SIM_KIM (QV_KIM_create makes one).
VELK_OM_REGISTER(QV_KIM, "Velk::QV_KIM", 1000, 0x1, "Velk::QV_storable_entity", "Velk::QV_KIM", 1, nullptr, 20261205u,
    VELK_OM_ATT(QV_KIM, m_roots, 1001, kRef, 0x12, kTarget, "Velk::QV_KIM_component", nullptr),
    VELK_OM_ATT(QV_KIM, m_components, 1002, kOwnedRef, 0x12, kTarget, "Velk::QV_KIM_component", nullptr));

VELK_OM_REGISTER(SIM_KIM, "Velk::SIM_KIM", 1000, 0x0, "Velk::QV_KIM", "Velk::SIM_KIM", 1, VELK_OM_SIZE(SIM_KIM),
                 OM::LayoutWithoutAttributes);

VELK_OM_REGISTER(SIM_KIM_main, "Velk::SIM_KIM_main", 1000, 0x0, "Velk::QV_storable_entity", "Velk::SIM_KIM_main", 1,
                 VELK_OM_SIZE(SIM_KIM_main), 20261206u,
    VELK_OM_ATT(SIM_KIM_main, m_kim, 1001, kOwnedRef, 0x4, kTarget, "Velk::SIM_KIM", nullptr),
    VELK_OM_ATT(SIM_KIM_main, m_sourceInstance, 1002, kPlain, 0x9, 0x0, nullptr, nullptr),
    VELK_OM_ATT(SIM_KIM_main, m_madeFor, 1003, kRef, 0x4, kTarget, "Velk::OM::Object", nullptr));

namespace {

// Every change of a kinematics object moves the structure stamp on (QV_KIM_ask_structure_stamp).
bool const g_structureWatched = [] {
    for (const char* name : {"Velk::QV_KIM_junction", "Velk::QV_KIM_degof", "Velk::QV_KIM_component", "Velk::QV_KIM",
                             "Velk::SIM_KIM_main"})
        OM::WatchChanges(name);
    return true;
}();

// The object as T when it is one. The exact class is by far the usual case, and a class-id compare is
// much cheaper than the registry's walk up the class chain that IsOfClass does.
template <class T>
T* As(OM::Object* object)
{
    if (object == nullptr)
        return nullptr;
    if (object->GetOMClassId() == T::ThisClassId || object->IsOfClass(T::ThisClassId))
        return static_cast<T*>(object);
    return nullptr;
}

// The kinematics an owner tag stands for: the kinematics itself, a component's, a main object's.
QV_KIM* KimOfOwner(OM::Object* owner)
{
    if (QV_KIM* kim = As<QV_KIM>(owner))
        return kim;
    if (QV_KIM_component* component = As<QV_KIM_component>(owner))
        return component->GetKim();
    if (SIM_KIM_main* main = As<SIM_KIM_main>(owner))
        return main->GetKim();
    return nullptr;
}

OM::Object* OwnerObject(tag_t owner)
{
    return OM::TagToPointer(owner);
}

template <class T>
T* CreateIn(tag_t owner)
{
    T* object = OM::Pattern::CreateObjectOf<T>();
    object->init_object(OwnerObject(owner));
    return object;
}

// The occurrence under top (the occurrence of an instance) of a part occurrence of the instance's child
// part: follow the same instances down from top.
OCC_part_occurrence* PartOccurrenceUnder(OCC_part_occurrence* top, OCC_part_occurrence const* prototype)
{
    std::vector<ASSY_instance const*> path;
    for (OCC_part_occurrence const* at = prototype; at != nullptr; at = at->GetParentOccurrence())
        path.push_back(at->GetInstance());
    OCC_part_occurrence* image = top;
    for (auto it = path.rbegin(); it != path.rend() && image != nullptr; ++it) {
        OCC_part_occurrence* next = nullptr;
        for (OCC_part_occurrence* child : image->GetChildOccurrences())
            if (child->GetInstance() == *it && *it != nullptr)
                next = child;
        image = next;
    }
    return image;
}

OCC_entity_occurrence* MemberWithPrototype(OCC_part_occurrence const* occurrence, OM::Object const* prototype)
{
    if (occurrence == nullptr || prototype == nullptr)
        return nullptr;
    for (OCC_entity_occurrence* member : occurrence->GetMembers())
        if (member->GetPrototype() == prototype)
            return member;
    return nullptr;
}

// What a geometry tag of the source part stands for under the instance's occurrence: a body of the
// part becomes its entity occurrence, a part occurrence the occurrence along the same instances, an
// entity occurrence the member of that occurrence with the same prototype. 0 when there is none.
tag_t MapUnder(OCC_part_occurrence* top, tag_t prototype)
{
    OM::Object* object = OM::TagToPointer(prototype);
    if (object == nullptr || top == nullptr)
        return 0;
    if (auto* occurrence = As<OCC_part_occurrence>(object)) {
        OCC_part_occurrence* image = PartOccurrenceUnder(top, occurrence);
        return image ? image->GetTag() : 0;
    }
    if (auto* entityOccurrence = As<OCC_entity_occurrence>(object)) {
        OCC_part_occurrence* image = PartOccurrenceUnder(top, entityOccurrence->GetPartOccurrence());
        OCC_entity_occurrence* member = MemberWithPrototype(image, entityOccurrence->GetPrototype());
        return member ? member->GetTag() : 0;
    }
    OCC_entity_occurrence* member = MemberWithPrototype(top, object);
    return member ? member->GetTag() : 0;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------
// QV_storable_entity

void QV_storable_entity::remove_all_user_classes()
{
    if (m_userClasses.GetLength() != 0)
        OM::Pattern::SetLength(this, m_userClassesAttId, 0);
}

void QV_storable_entity::add_user_class(const char* userClass)
{
    if (userClass == nullptr || *userClass == '\0')
        return;
    if (std::find(m_userClasses.begin(), m_userClasses.end(), userClass) != m_userClasses.end())
        return;
    OM::SetArrayElement(this, m_userClassesAttId, m_userClasses.GetLength(), std::string(userClass));
}

bool QV_storable_entity::ask_user_class_nth(int index, UString& text) const
{
    if (static_cast<unsigned>(index) >= m_userClasses.size()) {
        text = UString();
        return false;
    }
    text = UString(m_userClasses[static_cast<std::size_t>(index)]);
    return true;
}

std::vector<UString> QV_storable_entity::GetUserClasses() const
{
    return {m_userClasses.begin(), m_userClasses.end()};
}

// ---------------------------------------------------------------------------------------------------
// QV_KIM_junction

void QV_KIM_junction::SetOrigin(Math::Point3 origin)
{
    OM::Pattern::SetFixed(this, m_origin, 0, origin.x);
    OM::Pattern::SetFixed(this, m_origin, 1, origin.y);
    OM::Pattern::SetFixed(this, m_origin, 2, origin.z);
}

Math::Matrix3 QV_KIM_junction::GetOrientation() const
{
    Math::Matrix3 orientation;
    std::copy(m_orientation.begin(), m_orientation.end(), orientation.values.begin());
    return orientation;
}

void QV_KIM_junction::SetOrientation(Math::Matrix3 const& orientation)
{
    for (int i = 0; i < 9; ++i)
        OM::Pattern::SetFixed(this, m_orientation, i, orientation[static_cast<std::size_t>(i)]);
}

Math::TransformMatrix QV_KIM_junction::GetFrame() const
{
    return Math::TransformMatrix::FromRotationAndOrigin(GetOrientation().Transposed(), GetOrigin());
}

// ---------------------------------------------------------------------------------------------------
// QV_KIM_degof

int QV_KIM_degof::CheckedPair(int pair)
{
    if (pair != 0 && pair != 1)
        OM::ThrowIndexOutOfRange(pair, 0, 2);
    return pair;
}

void QV_KIM_degof::SetLowerLimit(int pair, double value)
{
    OM::Pattern::SetFixed(this, m_limits, 2 * CheckedPair(pair), value);
}

void QV_KIM_degof::SetUpperLimit(int pair, double value)
{
    OM::Pattern::SetFixed(this, m_limits, 2 * CheckedPair(pair) + 1, value);
}

void QV_KIM_degof::SetSetting(int index, double value)
{
    OM::Pattern::SetFixed(this, m_settings, index, value);
}

QV_KIM_junction* QV_KIM_degof::GetJunction() const
{
    return As<QV_KIM_junction>(m_junction);
}

void QV_KIM_degof::SetJunction(QV_KIM_junction* junction)
{
    OM::SetReferencedObject(this, m_junctionAttId, junction);
}

bool QV_KIM_degof::GetLocalOffset(Math::Vector3& offset) const
{
    int axis = 0;
    double along = 0.0;
    if (!GetLocalOffsetAlong(axis, along))
        return false;
    offset = {};
    (axis == 0 ? offset.x : axis == 1 ? offset.y : offset.z) = along;
    return true;
}

Math::TransformMatrix QV_KIM_degof::GetLocalMotion() const
{
    if (m_value == 0.0 || m_direction < QV_KIM_DIRECTION_X || m_direction > QV_KIM_DIRECTION_MINUS_Z)
        return {};
    int const axis = (m_direction - 1) / 2;  // 0 x, 1 y, 2 z
    double const value = m_direction % 2 == 0 ? -m_value : m_value;
    if (Math::Vector3 offset; GetLocalOffset(offset))
        return Math::TransformMatrix::Translation(offset);
    if (m_type == QV_KIM_DEGOF_ROTARY) {
        return axis == 0   ? Math::TransformMatrix::RotationAboutX(value)
               : axis == 1 ? Math::TransformMatrix::RotationAboutY(value)
                           : Math::TransformMatrix::RotationAboutZ(value);
    }
    return {};
}

// ---------------------------------------------------------------------------------------------------
// QV_KIM_component

QV_KIM* QV_KIM_component::GetKim() const
{
    return As<QV_KIM>(m_kim);
}

bool QV_KIM_component::HasGeometry(tag_t geometry) const
{
    return geometry != 0 && std::find(m_geometry.begin(), m_geometry.end(), geometry) != m_geometry.end();
}

void QV_KIM_component::MountGeometry(tag_t geometry, int)
{
    if (geometry == 0 || HasGeometry(geometry))
        return;
    OM::SetArrayElement(this, m_geometryAttId, m_geometry.GetLength(), geometry);
}

bool QV_KIM_component::UnmountGeometry(tag_t geometry)
{
    auto const at = std::find(m_geometry.begin(), m_geometry.end(), geometry);
    if (geometry == 0 || at == m_geometry.end())
        return false;
    OM::RemoveArrayElement(this, m_geometryAttId, static_cast<int>(at - m_geometry.begin()));
    return true;
}

int QV_KIM_component::MountGeometries(std::vector<tag_t> const& geometry)
{
    std::vector<tag_t> mounted = m_geometry.values();
    std::unordered_set<tag_t> present(mounted.begin(), mounted.end());
    std::size_t const before = mounted.size();
    for (tag_t const tag : geometry)
        if (tag != 0 && present.insert(tag).second)
            mounted.push_back(tag);
    if (mounted.size() == before)
        return 0;
    OM::SetArrayValues(this, m_geometryAttId, mounted);
    return static_cast<int>(mounted.size() - before);
}

int QV_KIM_component::UnmountGeometries(std::vector<tag_t> const& geometry, bool stopAtMissing)
{
    // Each tag taken off goes from its first place, as one UnmountGeometry after another would take it.
    std::unordered_map<tag_t, int> remaining;
    for (tag_t const tag : m_geometry)
        ++remaining[tag];
    std::unordered_map<tag_t, int> taken;
    int count = 0;
    for (tag_t const tag : geometry) {
        auto const found = tag != 0 ? remaining.find(tag) : remaining.end();
        if (found == remaining.end() || found->second == 0) {
            if (stopAtMissing)
                break;
            continue;
        }
        --found->second;
        ++taken[tag];
        ++count;
    }
    if (count == 0)
        return 0;
    std::vector<tag_t> kept;
    kept.reserve(static_cast<std::size_t>(m_geometry.GetLength() - count));
    for (tag_t const tag : m_geometry) {
        auto const found = taken.find(tag);
        if (found != taken.end() && found->second > 0)
            --found->second;
        else
            kept.push_back(tag);
    }
    OM::SetArrayValues(this, m_geometryAttId, kept);
    return count;
}

QV_KIM_junction* QV_KIM_component::AskJunction(int index) const
{
    if (static_cast<unsigned>(index) >= m_junctions.size())
        return nullptr;
    return As<QV_KIM_junction>(m_junctions[static_cast<std::size_t>(index)]);
}

void QV_KIM_component::AddJunction(QV_KIM_junction* junction)
{
    if (junction != nullptr)
        OM_add_link(this, m_junctionsAttId, junction);
}

bool QV_KIM_component::RemoveJunction(QV_KIM_junction* junction)
{
    return OM_remove_link(this, m_junctionsAttId, junction);
}

QV_KIM_component* QV_KIM_component::GetParent() const
{
    return As<QV_KIM_component>(m_parent);
}

QV_KIM_component* QV_KIM_component::AskChild(int index) const
{
    if (static_cast<unsigned>(index) >= m_children.size())
        return nullptr;
    return As<QV_KIM_component>(m_children[static_cast<std::size_t>(index)]);
}

bool QV_KIM_component::IsAncestorOf(QV_KIM_component const* candidate) const
{
    // Walk up from the candidate: the tree has no cycle (invariant 1), so this ends.
    for (QV_KIM_component const* at = candidate; at != nullptr; at = at->GetParent())
        if (at == this)
            return true;
    return false;
}

int QV_KIM_component::AttachChild(QV_KIM_component* child, int, int)
{
    return AttachChildAt(child, AskChildCount());
}

int QV_KIM_component::AttachChildAt(QV_KIM_component* child, int position)
{
    if (child == nullptr)
        return AttachNoChild;
    if (child == this)
        return AttachToItself;
    if (child->GetParent() != nullptr)
        return AttachChildHasParent;
    if (child->IsAncestorOf(this))
        return AttachWouldMakeCycle;
    QV_KIM* const kim = GetKim();
    QV_KIM* const childKim = child->GetKim();
    if (childKim != nullptr && kim != nullptr && childKim != kim)
        return AttachOtherKinematics;
    // A root of the kinematics that gets a parent is no longer a root.
    if (childKim != nullptr)
        OM_remove_link(childKim, QV_KIM::m_rootsAttId, child);
    if (kim != nullptr && childKim == nullptr)
        kim->AdoptComponent(child);

    // Link sets append; to insert, take the later children off and put them back after the new one.
    int const count = AskChildCount();
    int const at = std::clamp(position, 0, count);
    std::vector<OM::Object*> const later(m_children.begin() + at, m_children.end());
    for (OM::Object* sibling : later)
        OM_remove_link(this, m_childrenAttId, sibling);
    OM_add_link(this, m_childrenAttId, child);
    for (OM::Object* sibling : later)
        OM_add_link(this, m_childrenAttId, sibling);
    OM::SetReferencedObject(child, m_parentAttId, this);
    return 0;
}

void QV_KIM_component::DetachComponent(QV_KIM_component* component)
{
    if (component == nullptr)
        return;
    if (QV_KIM_component* parent = component->GetParent()) {
        OM_remove_link(parent, m_childrenAttId, component);
        OM::SetReferencedObject(component, m_parentAttId, static_cast<OM::Object*>(nullptr));
    }
}

QV_KIM_degof* QV_KIM_component::GetDegof() const
{
    return As<QV_KIM_degof>(m_degof);
}

void QV_KIM_component::SetDegof(QV_KIM_degof* degof)
{
    OM::Object* const previous = m_degof;
    if (previous == degof)
        return;
    OM::SetReferencedObject(this, m_degofAttId, degof);
    if (previous != nullptr)
        OM_delete_object(previous);
}

namespace {

// A junction frame and its inverse.
struct Frames {
    Math::TransformMatrix frame;
    Math::TransformMatrix inverse;

    static Frames Of(QV_KIM_junction const* junction)
    {
        if (junction == nullptr)
            return {};
        Frames frames{junction->GetFrame(), {}};
        frames.inverse = Math::InvertRigid(frames.frame);
        return frames;
    }
};

// What a degree of freedom and its junction frame do to the placement of a component (invariant 4).
// The frame and its inverse are the junction's; junction null means the identity frame.
Math::TransformMatrix MovedBy(Math::TransformMatrix const& parent, QV_KIM_degof const* degof, QV_KIM_junction const* junction,
                              Math::TransformMatrix const* frame, Math::TransformMatrix const* frameInverse)
{
    if (degof == nullptr || degof->GetValue() == 0.0)
        return parent;
    Math::TransformMatrix const motion = degof->GetLocalMotion();
    if (junction == nullptr)
        return parent * motion;
    return parent * *frame * motion * *frameInverse;
}

// What a component's degree of freedom does to its placement, its junction frame and the frame's inverse
// taken once; the value is read each time the move is applied.
struct Move {
    QV_KIM_degof const* degof = nullptr;
    QV_KIM_junction const* junction = nullptr;
    Frames frames;

    static Move Of(QV_KIM_component const& component)
    {
        Move move;
        move.degof = component.GetDegof();
        move.junction = move.degof != nullptr ? move.degof->GetJunction() : nullptr;
        move.frames = Frames::Of(move.junction);
        return move;
    }
    Math::TransformMatrix Apply(Math::TransformMatrix const& parent) const
    {
        return MovedBy(parent, degof, junction, &frames.frame, &frames.inverse);
    }
};

// The product a x b of a b whose last row is 0 0 0 1, b given by its first three rows: the sums of
// operator* in the same order, from the same factors (the last row's as constants), so the same doubles.
// Two elements of a row at a time, each as operator* sums it, and written two at a time as the products
// that read them next load them.
Math::TransformMatrix MultiplyByRows(Math::TransformMatrix const& a, double const (&b)[12])
{
    using Pair = double __attribute__((vector_size(16)));
    auto pairAt = [](double const* at) {
        Pair pair;
        std::memcpy(&pair, at, sizeof pair);
        return pair;
    };
    Pair const lastRow[2] = {{0.0, 0.0}, {0.0, 1.0}};
    Pair const zero = {0.0, 0.0};
    double const* x = a.data();
    Math::TransformMatrix result;
#pragma GCC unroll 4
    for (std::size_t row = 0; row < 4; ++row) {
        Pair const x0 = {x[4 * row], x[4 * row]};
        Pair const x1 = {x[4 * row + 1], x[4 * row + 1]};
        Pair const x2 = {x[4 * row + 2], x[4 * row + 2]};
        Pair const x3 = {x[4 * row + 3], x[4 * row + 3]};
#pragma GCC unroll 2
        for (std::size_t half = 0; half < 2; ++half) {
            Pair const sum = zero + x0 * pairAt(&b[2 * half]) + x1 * pairAt(&b[4 + 2 * half]) +
                             x2 * pairAt(&b[8 + 2 * half]) + x3 * lastRow[half];
            std::memcpy(&result.values[4 * row + 2 * half], &sum, sizeof sum);
        }
    }
    return result;
}

// A move as a walk keeps it, for the walk to read in turn: the degree of freedom, whether it moves in a
// junction, and the junction frame and its inverse by their first three rows. The last row of both is
// 0 0 0 1 (a frame is made from a rotation and an origin, its inverse by InvertRigid), which
// MultiplyByRows takes as given: 208 bytes a component instead of the 272 of a Move.
struct WalkMove {
    QV_KIM_degof const* degof = nullptr;
    bool inJunction = false;
    double frame[12] = {};
    double inverse[12] = {};

    static WalkMove Of(Move const& move)
    {
        WalkMove walkMove;
        walkMove.degof = move.degof;
        walkMove.inJunction = move.junction != nullptr;
        std::memcpy(walkMove.frame, move.frames.frame.data(), sizeof walkMove.frame);
        std::memcpy(walkMove.inverse, move.frames.inverse.data(), sizeof walkMove.inverse);
        return walkMove;
    }
    // Move::Apply: MovedBy with the same products.
    Math::TransformMatrix Apply(Math::TransformMatrix const& parent) const
    {
        if (degof == nullptr || degof->GetValue() == 0.0)
            return parent;
        Math::TransformMatrix const motion = degof->GetLocalMotion();
        if (!inJunction)
            return parent * motion;
        return MultiplyByRows(MultiplyByRows(parent, frame) * motion, inverse);
    }
};

// The placement of a child from its parent's, its junction frame computed afresh.
Math::TransformMatrix ChildPlacement(Math::TransformMatrix const& parent, QV_KIM_component const& child)
{
    QV_KIM_degof const* degof = child.GetDegof();
    if (degof == nullptr || degof->GetValue() == 0.0)
        return parent;
    return Move::Of(child).Apply(parent);
}

struct WalkEntry {
    QV_KIM_component* component;
    Math::TransformMatrix placement;
};

// The children of a visited component onto the stack of a walk, last first.
void PushChildren(std::vector<WalkEntry>& stack, QV_KIM_component const& parent, Math::TransformMatrix const& placement)
{
    for (int k = parent.AskChildCount(); k-- > 0;)
        if (QV_KIM_component* child = parent.AskChild(k))
            stack.push_back({child, ChildPlacement(placement, *child)});
}

// The walk with placements over an explicit stack: pop, visit, then push the children (read after the
// visit) in reverse, so that the first child comes next.
void WalkFrom(std::vector<WalkEntry>& stack, QV_KIM_placement_callback callback, void* context)
{
    while (!stack.empty()) {
        WalkEntry entry = std::move(stack.back());
        stack.pop_back();
        if (callback(entry.component, &entry.placement, context))
            return;
        PushChildren(stack, *entry.component, entry.placement);
    }
}

// The first value entered under each key, in an open-addressed table (linear probing, at most two
// thirds full) for tables filled at once and emptied in place: no allocation per entry.
template <class Key, class Value, class Hash>
class FirstByKey {
public:
    // Empty, with room for count keys.
    void Reset(std::size_t count)
    {
        std::size_t capacity = 16;
        while (capacity < count + count / 2)
            capacity *= 2;
        m_slots.assign(capacity, Slot{});
    }
    void Clear() { m_slots.clear(); }
    // Enters the value under the key unless the key has one already (the first stays): true when entered.
    bool Add(Key const& key, Value const& value)
    {
        Slot& slot = m_slots[SlotOf(key)];
        if (slot.used)
            return false;
        slot = {key, value, true};
        return true;
    }
    // The value of the key, or null.
    Value const* Find(Key const& key) const
    {
        if (m_slots.empty())
            return nullptr;
        Slot const& slot = m_slots[SlotOf(key)];
        return slot.used ? &slot.value : nullptr;
    }
    // Starts fetching where the key would be found.
    void Prefetch(Key const& key) const
    {
        if (!m_slots.empty())
            __builtin_prefetch(&m_slots[Hash{}(key) & (m_slots.size() - 1)]);
    }

private:
    struct Slot {
        Key key{};
        Value value{};
        bool used = false;
    };
    // The slot of the key, or the free one where it would go.
    std::size_t SlotOf(Key const& key) const
    {
        std::size_t const mask = m_slots.size() - 1;
        for (std::size_t at = Hash{}(key) & mask;; at = (at + 1) & mask)
            if (!m_slots[at].used || m_slots[at].key == key)
                return at;
    }
    std::vector<Slot> m_slots;
};

// Addresses spread over the whole word (the low bits of an object's address are all alike).
struct AddressHash {
    std::size_t operator()(void const* address) const
    {
        return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(address) >> 4) * 0x9e3779b97f4a7c15ull >> 24);
    }
};

// What a walk's Build reads of every component of a kinematics, read in the order the kinematics holds
// its components (their creation order, mostly the order they lie in memory, so that reading them costs
// far less than reading them in the order of the tree): each component's degree of freedom, move and
// children. A component is found by its address.
struct KinematicsSweep {
    static constexpr std::uint32_t None = ~std::uint32_t{0};
    struct Member {
        QV_KIM_component* component;
        QV_KIM_degof const* degof;
        std::uint32_t firstChild;  // in `children`
        std::uint32_t childCount;
    };
    std::vector<Member> members;
    std::vector<WalkMove> moves;  // by member
    // Every member's children links, member after member, as the members they are (None: a link that
    // is no component).
    std::vector<OM::Object*> links;
    std::vector<std::uint32_t> children;

    // Reads the components of the kinematics. False when a child of one of them is a component the
    // kinematics does not hold: the sweep then cannot stand for the tree.
    bool Read(QV_KIM const& kim)
    {
        members.clear();
        moves.clear();
        links.clear();
        children.clear();
        std::vector<QV_KIM_component*> const components = kim.GetComponents();
        m_members.Reset(components.size());
        members.reserve(components.size());
        moves.reserve(components.size());
        // What a component's move reads lies in three objects: each is fetched a few components ahead
        // of reading it.
        constexpr std::size_t kAhead = 4;
        std::size_t const count = components.size();
        for (std::size_t i = 0; i < count; ++i) {
            for (int stage = 0; stage < 3; ++stage)
                if (std::size_t const ahead = i + static_cast<std::size_t>(3 - stage) * kAhead; ahead < count)
                    components[ahead]->PrefetchMove(stage);
            QV_KIM_component* const component = components[i];
            if (!m_members.Add(component, static_cast<std::uint32_t>(members.size())))
                continue;  // listed twice: read once
            OM::LinkSet const& childLinks = component->ChildLinks();
            WalkMove const& move = moves.emplace_back(WalkMove::Of(Move::Of(*component)));
            members.push_back({component, move.degof, static_cast<std::uint32_t>(links.size()),
                               static_cast<std::uint32_t>(childLinks.size())});
            links.insert(links.end(), childLinks.begin(), childLinks.end());
        }
        children.resize(links.size());
        for (std::size_t i = 0; i < links.size(); ++i) {
            if (i + kAhead < links.size())
                m_members.Prefetch(links[i + kAhead]);
            OM::Object* const link = links[i];
            children[i] = Find(link);
            if (children[i] == None && As<QV_KIM_component>(link) != nullptr)
                return false;
        }
        return true;
    }

    // The member of the component at that address, or None.
    std::uint32_t Find(OM::Object const* object) const
    {
        std::uint32_t const* member = m_members.Find(object);
        return member != nullptr ? *member : None;
    }

private:
    FirstByKey<OM::Object const*, std::uint32_t, AddressHash> m_members;
};

// The structure of a subtree, kept between walks: its components in the order of a traversal, each with
// its degree of freedom and its last child and previous sibling (positions), and the moves of every
// component but the first in the order a walk places them. Valid while the structure stamp is the one it
// was made at: every pointer in it is then alive and every frame as the junction says.
struct Walk {
    static constexpr std::uint32_t None = ~std::uint32_t{0};
    struct Node {
        QV_KIM_component* component = nullptr;
        QV_KIM_degof const* degof = nullptr;
        std::uint32_t lastChild = None;
        std::uint32_t previousSibling = None;
    };
    // An entry is copied in and read back at once (the last child pushed is the next visited), in pieces
    // of the sizes it was written in: the placement first and a position as wide as a piece (a narrower
    // one, or one in front, leaves a piece spanning two writes, which the processor does not forward).
    struct Pending {
        Math::TransformMatrix placement;
        std::size_t position;
    };
    // A component met by Build and not yet given its position: its parent's position, and the sweep's
    // member it is (None: not swept).
    struct Unplaced {
        QV_KIM_component* component;
        std::uint32_t parent;
        std::uint32_t member;
    };
    std::uint64_t stamp = 0;
    std::vector<Node> nodes;
    std::vector<Pending> stack;  // a walk's: the components placed and still to be visited, next last
    // In the order a walk places the components (each component's children after its visit, last first),
    // so that a walk reads them in turn and can fetch the axis values a few placements ahead.
    std::vector<WalkMove> placing;
    // The first degree of freedom of each axis name in traversal order, made on the first search.
    FirstByKey<std::string_view, QV_KIM_degof*, std::hash<std::string_view>> firstDegofByName;
    bool namesIndexed = false;
    // The degrees of freedom of the subtree, each once, made on the first reset of the values.
    std::vector<QV_KIM_degof*> degofs;
    bool degofsListed = false;
    // Build's: the components still to be given their positions, what the sweep read, and by place in
    // `placing` the member placed there.
    std::vector<Unplaced> unplaced;
    KinematicsSweep sweep;
    std::vector<std::uint32_t> placedMember;

    // Makes the walk of the subtree of top afresh, in the storage of the last one.
    void Build(QV_KIM_component* top)
    {
        stamp = QV_KIM_ask_structure_stamp();
        nodes.clear();
        placing.clear();
        firstDegofByName.Clear();
        namesIndexed = false;
        degofs.clear();
        degofsListed = false;
        // The walk from the only root of a kinematics reads the kinematics first, in the order it holds
        // its components, then takes the tree from what it read; any other walk (whose tree may be a
        // small part of its kinematics) reads the tree itself.
        QV_KIM const* const kim = top->GetParent() == nullptr ? top->GetKim() : nullptr;
        bool const onlyRoot = kim != nullptr && kim->AskRootComponentCount() == 1 && kim->AskRootComponent(0) == top;
        if (onlyRoot && sweep.Read(*kim))
            if (std::uint32_t const member = sweep.Find(top); member != KinematicsSweep::None)
                return BuildFromSweep(member);
        BuildFromTree(top);
    }

    // Pre-order over an explicit stack, children pushed last first, so that the children of one parent
    // come out in child order. The order of the pushes is the order a walk places the components in.
    void BuildFromTree(QV_KIM_component* top)
    {
        unplaced.clear();
        unplaced.push_back({top, None, None});
        while (!unplaced.empty()) {
            Unplaced const entry = unplaced.back();
            unplaced.pop_back();
            auto const position = static_cast<std::uint32_t>(nodes.size());
            Node& node = nodes.emplace_back(Node{entry.component, entry.component->GetDegof()});
            if (entry.parent != None) {
                node.previousSibling = nodes[entry.parent].lastChild;
                nodes[entry.parent].lastChild = position;
            }
            for (int k = entry.component->AskChildCount(); k-- > 0;)
                if (QV_KIM_component* child = entry.component->AskChild(k)) {
                    placing.push_back(WalkMove::Of(Move::Of(*child)));
                    unplaced.push_back({child, position, None});
                }
        }
    }

    // The same pre-order over the sweep's members, then the moves copied in placing order.
    void BuildFromSweep(std::uint32_t top)
    {
        placedMember.clear();
        unplaced.clear();
        unplaced.push_back({sweep.members[top].component, None, top});
        while (!unplaced.empty()) {
            Unplaced const entry = unplaced.back();
            unplaced.pop_back();
            KinematicsSweep::Member const& member = sweep.members[entry.member];
            auto const position = static_cast<std::uint32_t>(nodes.size());
            Node& node = nodes.emplace_back(Node{member.component, member.degof});
            if (entry.parent != None) {
                node.previousSibling = nodes[entry.parent].lastChild;
                nodes[entry.parent].lastChild = position;
            }
            for (std::uint32_t k = member.childCount; k-- > 0;)
                if (std::uint32_t const child = sweep.children[member.firstChild + k]; child != KinematicsSweep::None) {
                    placedMember.push_back(child);
                    unplaced.push_back({sweep.members[child].component, position, child});
                }
        }
        constexpr std::size_t kAhead = 4;
        placing.reserve(placedMember.size());
        for (std::size_t i = 0; i < placedMember.size(); ++i) {
            if (i + kAhead < placedMember.size()) {
                auto const* ahead = reinterpret_cast<char const*>(&sweep.moves[placedMember[i + kAhead]]);
                for (std::size_t at = 0; at < sizeof(WalkMove); at += 64)
                    __builtin_prefetch(ahead + at);
            }
            placing.push_back(sweep.moves[placedMember[i]]);
        }
    }

    void IndexNames()
    {
        if (namesIndexed)
            return;
        firstDegofByName.Reset(nodes.size());
        for (Node const& node : nodes)
            if (node.degof != nullptr)
                firstDegofByName.Add(node.degof->GetNameUtf8(), const_cast<QV_KIM_degof*>(node.degof));
        namesIndexed = true;
    }

    void ListDegofs()
    {
        if (degofsListed)
            return;
        for (Node const& node : nodes)
            if (node.degof != nullptr)
                degofs.push_back(const_cast<QV_KIM_degof*>(node.degof));
        std::sort(degofs.begin(), degofs.end());
        degofs.erase(std::unique(degofs.begin(), degofs.end()), degofs.end());
        degofsListed = true;
    }
};

// Walks no longer kept, whose storage the next Build reuses (a walk of many components holds a few
// megabytes; taking them afresh each time costs more than filling them).
std::vector<std::unique_ptr<Walk>>& SpareWalks()
{
    static auto* const spares = new std::vector<std::unique_ptr<Walk>>();
    return *spares;
}

struct ReturnWalk {
    void operator()(Walk* walk) const
    {
        std::vector<std::unique_ptr<Walk>>& spares = SpareWalks();
        if (spares.size() < 4)
            spares.emplace_back(walk);
        else
            delete walk;
    }
};
using KeptWalk = std::unique_ptr<Walk, ReturnWalk>;

// The walks kept between calls, by the component they start at. A walk is taken out while in use, so that
// a callback that walks the same subtree again, or edits the structure, never pulls it from under the
// walk that runs; it goes back when the walk ends with the structure unchanged.
QV_KIM_structure_cache<QV_KIM_component const*, KeptWalk>& Walks()
{
    static QV_KIM_structure_cache<QV_KIM_component const*, KeptWalk> walks;
    return walks;
}

KeptWalk TakeWalk(QV_KIM_component const* top)
{
    KeptWalk walk = Walks().Take(top);
    if (walk == nullptr) {
        std::vector<std::unique_ptr<Walk>>& spares = SpareWalks();
        if (spares.empty()) {
            walk.reset(new Walk());
        } else {
            walk.reset(spares.back().release());
            spares.pop_back();
        }
        walk->Build(const_cast<QV_KIM_component*>(top));
    }
    return walk;
}

void KeepWalk(QV_KIM_component const* top, KeptWalk walk)
{
    std::uint64_t const stamp = walk->stamp;
    Walks().Keep(top, std::move(walk), stamp);
}

std::uint64_t ValueBits(QV_KIM_degof const* degof)
{
    return degof != nullptr ? std::bit_cast<std::uint64_t>(degof->GetValue()) : 0;
}

// The chain of a component up to its root, kept between calls: from the root's child down to the
// component, each link's degree of freedom and junction frame with the frame's inverse, and what the
// last composition left, so that the next one starts at the first link whose value changed.
struct Chain {
    struct Link {
        Move move;
        bool inverseMovesAlong = false;  // a frame along the axes: its inverse only moves along
        // From the last composition: the value composed with (its bits), and the placement before the link
        // times the frame, while that placement is still the one kept before the link.
        std::uint64_t valueBits = 0;
        bool framedKnown = false;
        bool framedFinite = false;
        Math::TransformMatrix framed;
        // Math::MovingAlongColumns(framed), when framed is finite.
        Math::TransformMatrix framedColumns;
        // The placement after the link holds framedColumns in its first three columns (it was last
        // written by a linear motion along the kept frame).
        bool placedHoldsColumns = false;

        // For an inverse moving along only: the sums of MovingAlongLast(framedColumns row, x, inverse) but
        // for the last term, x times inverse[15], when framed is finite.
        double inverseSums[4] = {};

        void KnowFramed(Math::TransformMatrix const& parent)
        {
            if (!framedKnown)
                ComposeFramed(parent);
        }

        [[gnu::noinline]] void ComposeFramed(Math::TransformMatrix const& parent)
        {
            framed = parent * move.frames.frame;
            framedFinite = Math::IsFinite(framed);
            if (framedFinite) {
                framedColumns = Math::MovingAlongColumns(framed);
                Math::TransformMatrix const& inverse = move.frames.inverse;
                for (std::size_t row = 0; row < 4; ++row)
                    inverseSums[row] = 0.0 + framedColumns[4 * row] * inverse[3] +
                                       framedColumns[4 * row + 1] * inverse[7] + framedColumns[4 * row + 2] * inverse[11];
            }
            framedKnown = true;
            placedHoldsColumns = false;
        }

        // MovedBy into placed, bit for bit: the same products in the same order, the first one kept, and
        // those with a factor that moves along only (a linear motion, the inverse of a frame along the
        // axes) by Math::MultiplyMovingAlong where the other factor is finite.
        void Apply(Math::TransformMatrix const& parent, Math::TransformMatrix& placed)
        {
            QV_KIM_degof const* degof = move.degof;
            int axis = 0;
            double along = 0.0;
            if (move.junction != nullptr && degof != nullptr && degof->GetLocalOffsetAlong(axis, along)) {
                // The motion is Translation(offset) for the offset with along at axis, which moves along only.
                KnowFramed(parent);
                if (framedFinite && PlaceAlong(static_cast<std::size_t>(axis), along, placed))
                    return;
            }
            PlaceFully(parent, placed);
        }

        [[gnu::noinline]] void PlaceFully(Math::TransformMatrix const& parent, Math::TransformMatrix& placed)
        {
            placedHoldsColumns = false;
            placed = Placed(parent);
        }

        // MultiplyMovingAlong(MultiplyMovingAlong(framed, Translation(offset)), inverse) for a finite
        // framed and the offset with along at axis: the first three columns of both products are
        // framedColumns (x + 0.0 + 0.0 is x + 0.0), so that only the last columns are computed. Done when
        // the inverse moves along only and the first product's last column is finite; otherwise false and
        // placed is left.
        //
        // The same doubles with fewer operations. The first product's last column is MovingAlongLast of a
        // framed row and the offset: 0.0 + f0 o0 + f1 o1 + f2 o2 + f3 1.0. The terms off the axis are
        // finite values times +0.0, zeros of either sign; the sum after its first addition is never -0.0
        // (0.0 + -0.0 is +0.0), and a zero added to a sum that is not -0.0 leaves it; so the sum is
        // 0.0 + f_axis along, plus f3 (f3 1.0 is f3). The second product's sums are inverseSums plus the
        // last term, the very additions in the same order.
        bool PlaceAlong(std::size_t axis, double along, Math::TransformMatrix& placed,
                        Math::TransformMatrix* copy = nullptr)
        {
            if (!inverseMovesAlong)
                return false;
            double moved[4];
#pragma GCC unroll 4
            for (std::size_t row = 0; row < 4; ++row)
                moved[row] = 0.0 + framed[4 * row + axis] * along + framed[4 * row + 3];
            if (!(std::isfinite(moved[0]) && std::isfinite(moved[1]) && std::isfinite(moved[2]) &&
                  std::isfinite(moved[3])))
                return false;
            if (!placedHoldsColumns) {
                placed = framedColumns;
                placedHoldsColumns = true;
            }
            // Each last element is written with the one before it, two elements at once, as the copies of
            // the placement read them: a copy that reads two elements of which one was just written alone
            // waits for that write to land.
            double const last = move.frames.inverse[15];
#pragma GCC unroll 4
            for (std::size_t row = 0; row < 4; ++row) {
                double const pair[2] = {framedColumns[4 * row + 2], inverseSums[row] + moved[row] * last};
                std::memcpy(&placed.values[4 * row + 2], pair, sizeof pair);
                if (copy != nullptr)
                    std::memcpy(&copy->values[4 * row + 2], pair, sizeof pair);
            }
            return true;
        }

        Math::TransformMatrix Placed(Math::TransformMatrix const& parent)
        {
            QV_KIM_degof const* degof = move.degof;
            if (degof == nullptr || degof->GetValue() == 0.0)
                return parent;
            Math::TransformMatrix const motion = degof->GetLocalMotion();
            if (move.junction == nullptr)
                return parent * motion;
            KnowFramed(parent);
            if (framedFinite && Math::MovesAlongOnly(motion)) {
                // The first three columns are the finite framed ones: the last one decides.
                Math::TransformMatrix const moved = Math::MultiplyMovingAlong(framed, motion);
                if (inverseMovesAlong && std::isfinite(moved[3]) && std::isfinite(moved[7]) &&
                    std::isfinite(moved[11]) && std::isfinite(moved[15]))
                    return Math::MultiplyMovingAlong(moved, move.frames.inverse);
                return moved * move.frames.inverse;
            }
            Math::TransformMatrix const moved = framed * motion;
            if (inverseMovesAlong && Math::IsFinite(moved))
                return Math::MultiplyMovingAlong(moved, move.frames.inverse);
            return moved * move.frames.inverse;
        }
    };
    bool built = false;
    std::vector<Link> links;
    // before[i] is the placement before link i, composed with the values of the links before it;
    // before[links.size()] the component's. Valid for the first `composed` links.
    std::vector<Math::TransformMatrix> before;
    std::size_t composed = 0;

    void Build(QV_KIM_component const* component)
    {
        for (QV_KIM_component const* at = component; at->GetParent() != nullptr; at = at->GetParent()) {
            Link& link = links.emplace_back();
            link.move = Move::Of(*at);
            link.inverseMovesAlong = link.move.junction != nullptr && Math::MovesAlongOnly(link.move.frames.inverse);
        }
        std::reverse(links.begin(), links.end());
        before.assign(links.size() + 1, Math::TransformMatrix{});
        built = true;
    }

    // The component's placement. Along the last link alone it is the kept one with the last column placed
    // anew, written into the result as it is computed: the result is not read back from the kept one
    // just written.
    Math::TransformMatrix Compose()
    {
        Math::TransformMatrix placement = before.back();
        if (!ComposeLastAlong(&placement)) {
            ComposeChanged();
            placement = before.back();
        }
        return placement;
    }

    // From the first link whose value changed down (out of line: the step along the last link alone keeps
    // a small frame).
    [[gnu::noinline]] void ComposeChanged()
    {
        std::size_t const count = links.size();
        std::size_t first = 0;
        while (first < composed && links[first].valueBits == ValueBits(links[first].move.degof))
            ++first;
        for (std::size_t i = first; i < count; ++i) {
            Link& link = links[i];
            link.valueBits = ValueBits(link.move.degof);
            if (i > first)
                link.framedKnown = false;
            link.Apply(before[i], before[i + 1]);
        }
        composed = count;
    }

    // What Compose does when only the last link's value moved on and that link was last placed along its
    // axis from its kept frame (placedHoldsColumns, which only PlaceAlong leaves set; the frame is then
    // known and finite): the link placed along again; false, with nothing changed, when that cannot be
    // done (a zero value, a sum that is not finite), so that Compose then takes its usual steps.
    bool ComposeLastAlong(Math::TransformMatrix* copy)
    {
        std::size_t const count = links.size();
        if (count == 0)
            return false;
        Link& link = links[count - 1];
        if (!link.placedHoldsColumns)
            return false;
        for (std::size_t i = 0; i + 1 < count; ++i)
            if (links[i].valueBits != ValueBits(links[i].move.degof))
                return false;
        std::uint64_t const bits = ValueBits(link.move.degof);
        if (bits == link.valueBits)
            return true;
        int axis = 0;
        double along = 0.0;
        if (!link.move.degof->GetLocalOffsetAlong(axis, along) ||
            !link.PlaceAlong(static_cast<std::size_t>(axis), along, before[count], copy))
            return false;
        link.valueBits = bits;
        return true;
    }
};

QV_KIM_structure_cache<QV_KIM_component const*, Chain>& Chains()
{
    static QV_KIM_structure_cache<QV_KIM_component const*, Chain> chains;
    return chains;
}

/// The component's chain in the table, built when new.
[[gnu::noinline]] Chain& ChainOf(QV_KIM_component const* component)
{
    Chain& chain = Chains().At(component);
    if (!chain.built)
        chain.Build(component);
    return chain;
}

}  // namespace

Math::TransformMatrix QV_KIM_component::ComputePlacement() const
{
    // The chain up to the root, composed from the root down; P(root) = I. The chains of the last two
    // components asked are kept beside the table (two: a caller that places two components in turn
    // finds both): the table keeps its entries in place while the structure stamp stays, and the stamp
    // never comes back to an earlier value.
    struct LastChain {
        QV_KIM_component const* component = nullptr;
        std::uint64_t stamp = 0;
        Chain* chain = nullptr;
    };
    static LastChain last[2];
    std::uint64_t const stamp = QV_KIM_ask_structure_stamp();
    if (last[0].component == this && last[0].stamp == stamp) [[likely]]
        return last[0].chain->Compose();
    // The other one, or a new one, becomes the first; the first the second.
    LastChain const found = last[1].component == this && last[1].stamp == stamp ? last[1]
                                                                                : LastChain{this, stamp, &ChainOf(this)};
    last[1] = last[0];
    last[0] = found;
    return found.chain->Compose();
}

void QV_KIM_component::TraverseWithPlacements(QV_KIM_placement_callback callback, void* context)
{
    if (callback == nullptr)
        return;
    KeptWalk walk = TakeWalk(this);
    std::vector<Walk::Node> const& nodes = walk->nodes;
    // The walk over the tree itself, with the kept structure: pop, visit, then place the children from
    // the placement the visit leaves and push them, last first.
    std::vector<Walk::Pending>& stack = walk->stack;
    stack.clear();
    stack.push_back({ComputePlacement(), 0});
    constexpr std::size_t kFetchAhead = 8;
    std::size_t placed = 0;
    while (!stack.empty()) {
        Walk::Pending entry = stack.back();
        stack.pop_back();
        Walk::Node const& node = nodes[entry.position];
        if (callback(node.component, &entry.placement, context))
            return KeepWalk(this, std::move(walk));
        if (walk->stamp != QV_KIM_ask_structure_stamp()) {
            // The visit changed the structure: go on over the tree as it is now, from the same stack.
            std::vector<WalkEntry> rest;
            rest.reserve(stack.size());
            for (Walk::Pending const& pending : stack)
                rest.push_back({nodes[pending.position].component, pending.placement});
            PushChildren(rest, *node.component, entry.placement);
            walk.reset();
            WalkFrom(rest, callback, context);
            return;
        }
        for (std::uint32_t child = node.lastChild; child != Walk::None; child = nodes[child].previousSibling) {
            // The values read a few placements on are scattered over the degrees of freedom: fetch ahead.
            if (placed + kFetchAhead < walk->placing.size())
                if (QV_KIM_degof const* ahead = walk->placing[placed + kFetchAhead].degof)
                    __builtin_prefetch(&ahead->m_value);
            stack.push_back({walk->placing[placed++].Apply(entry.placement), child});
        }
    }
    KeepWalk(this, std::move(walk));
}

void QV_KIM_component::Traverse(QV_KIM_component_callback callback, void* context)
{
    if (callback == nullptr)
        return;
    std::vector<QV_KIM_component*> stack{this};
    while (!stack.empty()) {
        QV_KIM_component* component = stack.back();
        stack.pop_back();
        if (callback(component, context))
            return;
        auto const& children = component->m_children.members();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            if (QV_KIM_component* child = As<QV_KIM_component>(*it))
                stack.push_back(child);
    }
}

void QV_KIM_component::ForEach(std::function<bool(QV_KIM_component*)> const& visit)
{
    Traverse([](QV_KIM_component* component, void* context) {
        return (*static_cast<std::function<bool(QV_KIM_component*)> const*>(context))(component);
    }, const_cast<std::function<bool(QV_KIM_component*)>*>(&visit));
}

QV_KIM_degof* QV_KIM_component::FindDegofByName(const char* utf8Name) const
{
    if (utf8Name == nullptr)
        return nullptr;
    return FindDegofsByName({std::string_view(utf8Name)}).front();
}

std::vector<QV_KIM_degof*> QV_KIM_component::FindDegofsByName(std::vector<std::string_view> const& utf8Names) const
{
    std::vector<QV_KIM_degof*> found(utf8Names.size(), nullptr);
    if (utf8Names.empty())
        return found;
    // The subtree's names are indexed once for as long as its structure stays (a rename is a change of
    // structure); the first axis of a name in traversal order wins.
    KeptWalk walk = TakeWalk(this);
    walk->IndexNames();
    for (std::size_t i = 0; i < utf8Names.size(); ++i)
        if (QV_KIM_degof* const* degof = walk->firstDegofByName.Find(utf8Names[i]))
            found[i] = *degof;
    KeepWalk(this, std::move(walk));
    return found;
}

int QV_KIM_component::FindComponentByAxisName(const char* utf8Name, QV_KIM_component** out) const
{
    QV_KIM_component* result = nullptr;
    if (utf8Name != nullptr) {
        std::string_view const name(utf8Name);
        const_cast<QV_KIM_component*>(this)->ForEach([&](QV_KIM_component* component) {
            QV_KIM_degof const* degof = component->GetDegof();
            if (degof != nullptr && degof->GetNameUtf8() == name)
                result = component;
            return result != nullptr;
        });
    }
    if (out != nullptr)
        *out = result;
    return 0;
}

QV_KIM_component* QV_KIM_component::FindComponentOfGeometry(tag_t geometry) const
{
    QV_KIM_component* result = nullptr;
    if (geometry == 0)
        return nullptr;
    const_cast<QV_KIM_component*>(this)->ForEach([&](QV_KIM_component* component) {
        if (component->HasGeometry(geometry))
            result = component;
        return result != nullptr;
    });
    return result;
}

void QV_KIM_component::ResetValuators()
{
    // The subtree's degrees of freedom are listed once for as long as its structure stays: a subtree of
    // many components with few axes is not walked again at every reset.
    KeptWalk walk = TakeWalk(this);
    walk->ListDegofs();
    for (QV_KIM_degof* degof : walk->degofs)
        degof->SetValue(0.0);
    KeepWalk(this, std::move(walk));
}

void QV_KIM_component::DeleteValuators()
{
    ResetValuators();
}

QV_KIM_component* QV_KIM_componentFactory::object(tag_t owner, bool)
{
    OM::Object* const ownerObject = OwnerObject(owner);
    auto* component = OM::Pattern::CreateObjectOf<QV_KIM_component>();
    component->init_object(ownerObject);
    if (QV_KIM* kim = KimOfOwner(ownerObject))
        kim->AdoptComponent(component);
    return component;
}

// ---------------------------------------------------------------------------------------------------
// QV_KIM

QV_KIM_component* QV_KIM::AskRootComponent(int index) const
{
    if (static_cast<unsigned>(index) >= m_roots.size())
        return nullptr;
    return As<QV_KIM_component>(m_roots[static_cast<std::size_t>(index)]);
}

void QV_KIM::SetRootComponent(int index, QV_KIM_component* component)
{
    int const count = AskRootComponentCount();
    if (index < 0 || index > count)
        OM::ThrowIndexOutOfRange(index, 0, count + 1);
    if (component == nullptr) {
        if (index < count)
            OM_remove_link(this, m_rootsAttId, m_roots[static_cast<std::size_t>(index)]);
        return;
    }
    if (component->GetKim() != nullptr && component->GetKim() != this)
        ERROR_raise(__FILE__, __LINE__, OM::OM_WRONG_CLASS, "Component %u belongs to another kinematics",
                    component->GetTag());
    AdoptComponent(component);
    if (QV_KIM_component* parent = component->GetParent())
        parent->DetachComponent(component);
    // Rebuild the root list with the component at index (replacing what was there).
    std::vector<OM::Object*> roots = m_roots.members();
    roots.erase(std::remove(roots.begin(), roots.end(), component), roots.end());
    std::size_t const at = std::min<std::size_t>(static_cast<std::size_t>(index), roots.size());
    if (at < roots.size() && index < count)
        roots[at] = component;
    else
        roots.insert(roots.begin() + static_cast<std::ptrdiff_t>(at), component);
    if (roots == m_roots.members())
        return;
    OM_remove_all_links(this, m_rootsAttId);
    for (OM::Object* root : roots)
        OM_add_link(this, m_rootsAttId, root);
}

bool QV_KIM::AdoptComponent(QV_KIM_component* component)
{
    if (component == nullptr)
        return false;
    QV_KIM* const current = component->GetKim();
    if (current == this)
        return true;
    if (current != nullptr)
        return false;
    OM_add_link(this, m_componentsAttId, component);
    OM::SetReferencedObject(component, QV_KIM_component::m_kimAttId, this);
    return true;
}

namespace {

// The indices of the degrees of freedom of one kinematics' components, counted per component (two
// components holding one degree of freedom count it twice).
class TakenIndices {
public:
    explicit TakenIndices(QV_KIM const* kim) : m_kim(kim->GetOMTag())
    {
        for (QV_KIM_component const* component : kim->GetComponents())
            Count(component);
    }

    bool IsFor(QV_KIM const* kim) const { return m_kim == kim->GetOMTag(); }

    /// Counts again a component as it is now (gone, in another kinematics, with another degree of
    /// freedom), or every component counted with a degree of freedom (gone, re-indexed).
    void Refresh(tag_t tag)
    {
        if (m_componentsOf.count(tag) != 0) {
            std::vector<tag_t> components;
            for (auto [at, end] = m_componentsOf.equal_range(tag); at != end; ++at)
                components.push_back(at->second);
            for (tag_t component : components)
                Refresh(component);
            return;
        }
        if (auto const found = m_counted.find(tag); found != m_counted.end()) {
            auto const count = m_count.find(found->second.index);
            if (--count->second == 0) {
                if (found->second.index >= 1)
                    m_lowest = std::min(m_lowest, found->second.index);
                m_count.erase(count);
            }
            for (auto [at, end] = m_componentsOf.equal_range(found->second.degof); at != end; ++at)
                if (at->second == tag) {
                    m_componentsOf.erase(at);
                    break;
                }
            m_counted.erase(found);
        }
        auto* component = static_cast<QV_KIM_component*>(OM::TagToTypedPointer(tag, QV_KIM_componentClassId));
        OM::Object const* kim = OM::TagToPointer(m_kim);
        if (component != nullptr && kim != nullptr && OM_has_link(kim, QV_KIM::m_componentsAttId, component))
            Count(component);
    }

    bool IsTaken(int index) const { return m_count.count(index) != 0; }

    /// The lowest index from 1 that no degree of freedom counted takes.
    int LowestFree()
    {
        while (m_count.count(m_lowest) != 0)
            ++m_lowest;
        return m_lowest;
    }

private:
    void Count(QV_KIM_component const* component)
    {
        QV_KIM_degof const* degof = component->GetDegof();
        if (degof == nullptr)
            return;
        m_counted[component->GetOMTag()] = {degof->GetOMTag(), degof->GetIndex()};
        m_componentsOf.emplace(degof->GetOMTag(), component->GetOMTag());
        ++m_count[degof->GetIndex()];
    }

    struct Counted {
        tag_t degof;
        int index;
    };
    tag_t m_kim;
    std::unordered_map<tag_t, Counted> m_counted;  // by component
    std::unordered_multimap<tag_t, tag_t> m_componentsOf;  // degree of freedom -> its counted components
    std::unordered_map<int, std::uint32_t> m_count;  // how many counted components take an index
    int m_lowest = 1;  // every index from 1 below it is taken
};

// The taken indices of the kinematics asked for last, kept right by watches on the components' existence,
// kinematics and degree of freedom and on the degrees of freedom's existence and index.
TakenIndices& TakenIndicesOf(QV_KIM const* kim)
{
    static OM::KeptTables<TakenIndices> indices({{QV_KIM_componentClassId, {QV_KIM_component::m_kimAttId, QV_KIM_component::m_degofAttId}},
                                                 {QV_KIM_degofClassId, {QV_KIM_degof::m_indexAttId}}});
    return indices.Get(kim);
}

}  // namespace

bool QV_KIM::IsDegofIndexTaken(int index) const
{
    return TakenIndicesOf(this).IsTaken(index);
}

int QV_KIM::AskFirstFreeDegofIndex() const
{
    return TakenIndicesOf(this).LowestFree();
}

SIM_KIM* SIM_KIMFactory::object(tag_t owner, bool)
{
    return CreateIn<SIM_KIM>(owner);
}

// ---------------------------------------------------------------------------------------------------
// SIM_KIM_main

SIM_KIM* SIM_KIM_main::GetKim() const
{
    return As<SIM_KIM>(m_kim);
}

void SIM_KIM_main::SetKim(SIM_KIM* kim)
{
    OM::Object* const previous = m_kim;
    if (previous == kim)
        return;
    OM::SetReferencedObject(this, m_kimAttId, kim);
    if (previous != nullptr)
        OM_delete_object(previous);
}

SIM_KIM_main* SIM_KIM_mainFactory::object(tag_t owner, bool)
{
    SIM_KIM_main* main = CreateIn<SIM_KIM_main>(owner);
    OM::Object* const madeFor = OwnerObject(owner);
    if (madeFor != nullptr && !madeFor->IsOfClass(PART_partClassId))
        OM::SetReferencedObject(main, SIM_KIM_main::m_madeForAttId, madeFor);
    return main;
}

void SIM_KIM_main::on_reference_deleted(OM::MethodicObject* referencing, OM::AttributeId const& attribute,
                                        OM::MethodicObject* referenced, OM_deleted_ref_action_t* action)
{
    QV_storable_entity::on_reference_deleted(referencing, attribute, referenced, action);
    if (attribute == m_madeForAttId && action != nullptr)
        *action = OM_deleted_ref_delete_referencer;
}

namespace {

void CopyEntity(QV_storable_entity const& from, QV_storable_entity& to)
{
    to.SetName(from.GetName());
    to.remove_all_user_classes();
    for (UString const& userClass : from.GetUserClasses())
        to.add_user_class(userClass.c_str());
}

QV_KIM_junction* CopyJunction(QV_KIM_junction const& from, OM::Object* owner, Math::TransformMatrix const& instancePlacement)
{
    auto* to = QV_KIM_junction::Create(owner);
    CopyEntity(from, *to);
    Math::TransformMatrix const frame = instancePlacement * from.GetFrame();
    to->SetOrigin(frame.GetOrigin());
    to->SetOrientation(frame.GetRotation().Transposed());
    // The coordinate-system entity belongs to the source part; its occurrence shows the frame.
    return to;
}

}  // namespace

void SIM_KIM_main::init_from_part(SIM_KIM_main& source, tag_t instance)
{
    if (&source == this)
        ERROR_severe(__FILE__, __LINE__, OM::OM_INVALID_TAG, "A machine-kinematics main object cannot copy itself");
    SIM_KIM const* sourceKim = source.GetKim();
    CopyEntity(source, *this);
    OM::Pattern::SetValue(this, m_sourceInstanceAttId, m_sourceInstance, instance);
    SetKim(nullptr);
    if (sourceKim == nullptr)
        return;

    SIM_KIM* kim = SIM_KIMFactory::object(GetTag(), false);
    CopyEntity(*sourceKim, *kim);
    SetKim(kim);

    OCC_part_occurrence* const top = instance != 0 ? OCC_ask_part_occ_of_instance_p(As<ASSY_instance>(OM::TagToPointer(instance))) : nullptr;
    if (instance != 0 && top == nullptr)
        ERROR_severe(__FILE__, __LINE__, OM::OM_INVALID_TAG, "Tag %u is not an instance with an occurrence", instance);
    auto mapGeometry = [&](tag_t prototype) -> tag_t { return top != nullptr ? MapUnder(top, prototype) : prototype; };
    // Junction frames are kept in the coordinates of the part that holds the kinematics, like the
    // mounted occurrences: the instance's transform carries them there.
    Math::TransformMatrix const instancePlacement = top != nullptr ? top->GetTransform() : Math::TransformMatrix{};

    // Every component the source owns, attached or not, in creation order; then the tree.
    std::map<OM::Object const*, QV_KIM_component*> copies;
    for (QV_KIM_component* from : sourceKim->GetComponents()) {
        QV_KIM_component* to = QV_KIM_componentFactory::object(kim->GetTag(), false);
        CopyEntity(*from, *to);
        std::map<OM::Object const*, QV_KIM_junction*> junctions;
        for (int i = 0; i < from->AskJunctionCount(); ++i) {
            QV_KIM_junction const* junction = from->AskJunction(i);
            QV_KIM_junction* copy = CopyJunction(*junction, to, instancePlacement);
            to->AddJunction(copy);
            junctions[junction] = copy;
        }
        if (QV_KIM_degof const* degof = from->GetDegof()) {
            auto* copy = QV_KIM_degof::Create(to);
            CopyEntity(*degof, *copy);
            copy->SetType(degof->GetType());
            copy->SetDirection(degof->GetDirection());
            copy->SetFlag(degof->GetFlag());
            copy->SetIndex(degof->GetIndex());
            for (int pair = 0; pair < 2; ++pair) {
                copy->SetLowerLimit(pair, degof->GetLowerLimit(pair));
                copy->SetUpperLimit(pair, degof->GetUpperLimit(pair));
            }
            for (int i = 0; i < QV_KIM_degof::SettingCount; ++i)
                copy->SetSetting(i, degof->GetSetting(i));
            if (degof->GetField() == 0)
                copy->ClearField();
            copy->SetDirectField(degof->GetDirectField());
            copy->SetValue(degof->GetValue());
            if (QV_KIM_junction const* junction = degof->GetJunction()) {
                auto const own = junctions.find(junction);
                // A degree of freedom moving in a junction of another component gets a frame of its own.
                copy->SetJunction(own != junctions.end() ? own->second : CopyJunction(*junction, copy, instancePlacement));
            }
            to->SetDegof(copy);
        }
        for (tag_t geometry : from->GetGeometry())
            to->MountGeometry(mapGeometry(geometry), 0);
        copies[from] = to;
    }
    for (QV_KIM_component* from : sourceKim->GetComponents()) {
        QV_KIM_component* to = copies.at(from);
        for (QV_KIM_component* child : from->GetChildren()) {
            auto const copy = copies.find(child);
            if (copy != copies.end())
                to->AttachChild(copy->second, 0, 0);
        }
    }
    for (int i = 0; i < sourceKim->AskRootComponentCount(); ++i) {
        auto const copy = copies.find(sourceKim->AskRootComponent(i));
        if (copy != copies.end())
            kim->SetRootComponent(kim->AskRootComponentCount(), copy->second);
    }
}

}  // namespace Velk

using namespace Velk;

QV_KIM_junction* QV_KIM_junction_create(tag_t owner)
{
    return CreateIn<QV_KIM_junction>(owner);
}

QV_KIM_degof* QV_KIM_degof_create(tag_t owner)
{
    return CreateIn<QV_KIM_degof>(owner);
}

QV_KIM* QV_KIM_create(tag_t owner)
{
    return CreateIn<SIM_KIM>(owner);
}

SIM_KIM_main* SIM_KIM_main_create(tag_t owner)
{
    return CreateIn<SIM_KIM_main>(owner);
}

SIM_KIM_main* SIM_KIM_ask_main_of_part(tag_t part)
{
    tag_t const where = part != 0 ? part : CONTEXT_ask_root_part();
    if (where == 0)
        return nullptr;
    std::vector<OM::Object*> const mains = OM::ObjectsOfClass(where, SIM_KIM_mainClassId);
    return mains.empty() ? nullptr : static_cast<SIM_KIM_main*>(mains.front());
}

namespace {

class QuentaUtility final : public Tooling::IQuentaUtilityInterface {
public:
    SIM_KIM_main* AskKinematicsMainOfPart(tag_t part) const override
    {
        return part != 0 ? SIM_KIM_ask_main_of_part(part) : nullptr;
    }
};

QuentaUtility g_quentaUtility;
System::LibraryCallbackRegistrant const g_quentaUtilityRegistrant(Tooling::IQuentaUtilityInterface::LibraryName,
                                                                   Tooling::IQuentaUtilityInterface::InterfaceName,
                                                                   static_cast<Tooling::IQuentaUtilityInterface*>(&g_quentaUtility));

}  // namespace

int QV_KIM_name_validate(UString const& name)
{
    std::string const& text = name.utf8();
    if (text.empty())
        return 1;
    if (text.size() > QV_KIM_name_max_bytes)
        return 2;
    // UTF-8 well-formedness first: a broken sequence says nothing about blanks.
    for (std::size_t i = 0; i < text.size();) {
        auto const lead = static_cast<unsigned char>(text[i]);
        std::size_t const length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xe ? 3 : (lead >> 3) == 0x1e ? 4 : 0;
        if (length == 0 || (length > 1 && lead < 0xc2) || i + length > text.size())
            return 5;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xc0) != 0x80)
                return 5;
        i += length;
    }
    for (char c : text) {
        auto const byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7f)
            return 3;
    }
    if (text.find_first_of("\"'/\\:;,*?<>|") != std::string::npos)
        return 4;
    return 0;
}


namespace {

// The number that follows head in name when the rest of the name is a number written without a leading
// zero; 0 otherwise. Only such names can take a default number. A rest of more than 18 digits counts as
// none: the answer is never above the number of components plus one.
std::uint64_t NumberAfter(std::string const& name, std::string const& head)
{
    if (name.size() <= head.size() || name.size() - head.size() > 18 || name[head.size()] == '0' ||
        name.compare(0, head.size(), head) != 0)
        return 0;
    std::uint64_t n = 0;
    for (std::size_t i = head.size(); i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9')
            return 0;
        n = n * 10 + static_cast<std::uint64_t>(name[i] - '0');
    }
    return n;
}

// The numbers taken after one name head by the components that count for the default names of one
// kinematics (invariant 3): the components of its part that belong to it or to no kinematics.
class TakenNumbers {
public:
    TakenNumbers(QV_KIM const* kim, std::string const& head)
        : m_part(kim->GetOMPartTag()), m_kim(kim->GetOMTag()), m_head(head)
    {
        for (OM::Object* object : OM::ObjectsOfClass(m_part, QV_KIM_componentClassId))
            Count(static_cast<QV_KIM_component const*>(object));
    }

    bool IsFor(QV_KIM const* kim, std::string const& head) const
    {
        return m_kim == kim->GetOMTag() && m_part == kim->GetOMPartTag() && m_head == head;
    }

    /// Counts the component again as it is now (gone from the session, renamed, moved, in another kinematics).
    void Refresh(tag_t tag)
    {
        if (auto const found = m_numberOf.find(tag); found != m_numberOf.end()) {
            auto const count = m_count.find(found->second);
            if (--count->second == 0) {
                m_lowest = std::min(m_lowest, found->second);
                m_count.erase(count);
            }
            m_numberOf.erase(found);
        }
        if (auto const* component = static_cast<QV_KIM_component const*>(OM::TagToTypedPointer(tag, QV_KIM_componentClassId)))
            Count(component);
    }

    /// The lowest number no counted component but except takes.
    std::uint64_t LowestFree(QV_KIM_component const* except)
    {
        while (m_count.count(m_lowest) != 0)
            ++m_lowest;
        if (except != nullptr)
            if (auto const found = m_numberOf.find(except->GetOMTag()); found != m_numberOf.end())
                if (found->second < m_lowest && m_count.at(found->second) == 1)
                    return found->second;
        return m_lowest;
    }

private:
    void Count(QV_KIM_component const* component)
    {
        if (component->GetOMPartTag() != m_part)
            return;
        if (QV_KIM const* kim = component->GetKim(); kim != nullptr && kim->GetOMTag() != m_kim)
            return;
        std::uint64_t const n = NumberAfter(component->GetNameUtf8(), m_head);
        if (n == 0)
            return;
        m_numberOf[component->GetOMTag()] = n;
        ++m_count[n];
    }

    tag_t m_part;
    tag_t m_kim;
    std::string m_head;
    std::unordered_map<tag_t, std::uint64_t> m_numberOf;  // the counted components' numbers
    std::unordered_map<std::uint64_t, std::uint32_t> m_count;  // how many counted components take a number
    std::uint64_t m_lowest = 1;  // every number below it is taken
};

// The taken numbers of the heads asked for last, kept right by a watch on the components' existence,
// part, name and kinematics, so that making many components is not a pass over all of them each.
std::uint64_t LowestFreeNumber(QV_KIM const* kim, QV_KIM_component const* except, std::string const& head)
{
    static OM::KeptTables<TakenNumbers> numbers(QV_KIM_componentClassId,
                                                {QV_storable_entity::m_nameAttId, QV_KIM_component::m_kimAttId});
    return numbers.Get(kim, head).LowestFree(except);
}

}  // namespace

int QV_KIM_create_default_comp_name(QV_KIM* kim, QV_KIM_component* component, UString const& prefix, UString& out)
{
    if (kim == nullptr)
        return OM::OM_INVALID_TAG;
    // The lowest n >= 1 for which prefix followed by n names no other component that counts.
    std::string const& head = prefix.utf8();
    out = UString(head + std::to_string(LowestFreeNumber(kim, component, head)));
    return 0;
}

int QV_KIM_create_default_junction_name(QV_KIM* kim, QV_KIM_junction* junction, UString const& base, UString* out)
{
    if (kim == nullptr || junction == nullptr)
        return OM::OM_INVALID_TAG;
    // The base itself, else base_1, base_2, ...: the first that names no other junction of a component of
    // the kinematics. Every junction of the session by name; then whether one of the name is a junction
    // of a component of the kinematics.
    static OM::KeyedObjects<std::string> byName(QV_KIM_junctionClassId, {QV_storable_entity::m_nameAttId},
                                                [](OM::Object const* object) -> std::optional<std::string> {
                                                    return static_cast<QV_KIM_junction const*>(object)->GetNameUtf8();
                                                });
    auto taken = [&](std::string const& candidate) {
        for (tag_t tag : byName.Find(candidate)) {
            OM::Object* other = OM::TagToPointer(tag);
            if (other == junction)
                continue;
            for (OM::Object* referencer : OM::AskReferencingObjects(other))
                if (As<QV_KIM_component>(referencer) != nullptr &&
                    OM_has_link(referencer, QV_KIM_component::m_junctionsAttId, other) &&
                    OM_has_link(kim, QV_KIM::m_componentsAttId, referencer))
                    return true;
        }
        return false;
    };
    std::string text = base.utf8();
    for (unsigned long n = 1; taken(text); ++n)
        text = base.utf8() + "_" + std::to_string(n);
    UString const name(std::move(text));
    junction->SetName(name);
    if (out != nullptr)
        *out = name;
    return 0;
}
