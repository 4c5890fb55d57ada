/*
 * Decides whether an object falls under one stored type and subtype. The stored numbers are the
 * rule's own, so two static mappings turn them into an object-manager class id and an object's
 * subtype number before QualifiesForCollisionPair compares them. Nothing is cached, so each query
 * repeats the class lookup.
 */
#include "tarvicmod/collision/ind/Tarvic_CollisionPairFilterElement.hpp"

#include "om/Velk_ClassRegistrant.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_ICollisionClassificator.hpp"

#include <array>
#include <string>

namespace Velk::Tarvic {

namespace {
constexpr double kClearanceDefaultAndLimit[] = {0.0, 0.0};
constexpr int kZeroDefaultAndLimit[] = {0, 0};
}  // namespace

VELK_OM_REGISTER(CollisionPairFilterElement, "Velk::Tarvic::CollisionPairFilterElement", 1000, 0x0,
                 "Velk::Tarvic::CollisionPairFilterComponent", "Velk::Tarvic::CollisionPairFilterElement", 1,
                 VELK_OM_SIZE(CollisionPairFilterElement), 1547509766u,
                 VELK_OM_ATT(CollisionPairFilterElement, m_className, 1001, 0x10000200, 0x10, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(CollisionPairFilterElement, m_clearance, 1002, 0x0, 0x6, 0x3, nullptr,
                             kClearanceDefaultAndLimit),
                 VELK_OM_ATT(CollisionPairFilterElement, m_objectTypeFilter, 1003, 0x0, 0x3, 0x3, nullptr,
                             kZeroDefaultAndLimit),
                 VELK_OM_ATT(CollisionPairFilterElement, m_objectSubTypeFilter, 1004, 0x0, 0x3, 0x3, nullptr,
                             kZeroDefaultAndLimit));

std::vector<CollisionPairFilterElement*> CollisionPairFilterElement::GetCollisionPairElements() const
{
    // The list holds mutable pointers although the query is const, hence the cast.
    return {const_cast<CollisionPairFilterElement*>(this)};
}

bool CollisionPairFilterElement::QualifiesForCollisionPair(ICollisionClassificator const& object) const
{
    // Tested before the mappings, because ClassIdOfType(any) gives 0 and the comparison below
    // would then reject what this type must accept. The subtype plays no part here.
    if (m_objectTypeFilter == any)
        return true;
    // Both numbers must agree. Subtype None maps to 0, so it is no wildcard: it matches only
    // objects that report subtype 0.
    return object.GetTvcClassId() == GetTVCType() && object.GetSubType() == GetTVCSubType();
}

int CollisionPairFilterElement::GetTVCType() const
{
    return ClassIdOfType(m_objectTypeFilter);
}

int CollisionPairFilterElement::GetTVCSubType() const
{
    return ObjectSubTypeOf(m_objectSubTypeFilter);
}

int CollisionPairFilterElement::ClassIdOfType(int type)
{
    // By name: the cams, lifters and user motions live in modules that register after this one, or not
    // at all in a given build. An unregistered class gives 0, which no object has.
    static constexpr std::array<const char*, 7> kClassNames = {
        "Velk::Tarvic::PressGeometry",   "Velk::Tarvic::MountPoint",      "Velk::Tarvic::MachineAdjustment",
        "Velk::Tarvic::LinearCam",       "Velk::Tarvic::RotaryCam",       "Velk::Tarvic::HydraulicLifter",
        "Velk::Tarvic::UserMotion"};
    // Keeps the index below within the table; the unset type 0 and any (1) end here too.
    if (type < PressGeometry || type > UserMotion)
        return 0;
    // The table follows the enum's order from PressGeometry on: Linear is 5, so 5 - 2 = 3 picks
    // LinearCam. A new type needs its name at the matching position.
    return OM::ClassIdOf(kClassNames[static_cast<std::size_t>(type - PressGeometry)]);
}

int CollisionPairFilterElement::ObjectSubTypeOf(int subType)
{
    // The rule's numbering against the objects': press component types (SLIDE 1, BOLSTER 2) and mount
    // types, whose cushions come upper first and whose part-out station comes last.
    switch (subType) {
    case Slide: return 1;
    case Bolster: return 2;
    // Results repeat across classes: Slide and LowerDie both give 1. The number has a meaning only
    // together with the class id.
    case LowerDie: return 1;
    case UpperDie: return 2;
    // The cushions cross over: stored 7 gives 3, stored 6 gives 4.
    case UpperCushion: return 3;
    case LowerCushion: return 4;
    case DestackerPart: return 5;
    case DestackerTooling: return 6;
    case PressStationPartIn: return 7;
    case IntermediateStationPart: return 8;
    case IntermediateStationTooling: return 9;
    case PartRemovalStationPart: return 10;
    case PartRemovalStationTooling: return 11;
    case TransferPart: return 12;
    case TransferTooling: return 13;
    // Stored 11 gives 14, while its neighbours 10 and 12 give 7 and 8, so no fixed offset could
    // replace this switch.
    case PressStationPartOut: return 14;
    default: return 0;
    }
}

}  // namespace Velk::Tarvic
