/*
 * Keeps a mount point's type, its parent and its child motions as object attributes and answers
 * queries about the geometry and junctions of its kinematic component. The type is held twice, as
 * a number and as a bit of the classification mask, and SetMountType is the path that changes both
 * together. Parent and child links go through the object manager's pattern helpers by attribute
 * id. Junctions and the mount point of a body are looked up anew on each call and are not stored
 * here.
 */
#include "tarvicmod/mountpoint/ind/Tarvic_MountPoint.hpp"

#include "kinematics/Velk_Kinematics.hpp"
#include "system/Velk_L10N.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_IMountPointParent.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_Motion.hpp"
#include "tarvicmod/utilities/ind/Tarvic_ICoordinateSystem.hpp"
#include "tarvicmod/utilities/ind/Tarvic_UtilObjectQueries.hpp"

namespace Velk::Tarvic {

VELK_OM_REGISTER(MountPoint, "Velk::Tarvic::MountPoint", 1000, 0x0, "Velk::Tarvic::InterfaceObject",
                 "Velk::Tarvic::MountPoint", 2, VELK_OM_SIZE(MountPoint), 316480718u,
                 VELK_OM_ATT(MountPoint, m_parent, 1002, 0x404000, 0x4, 0x10000, "Velk::OM::MethodicObject", nullptr),
                 VELK_OM_ATT(MountPoint, m_childMotions, 1003, 0xc04000, 0x12, 0x10000, "Velk::Tarvic::Motion",
                             nullptr),
                 VELK_OM_ATT(MountPoint, m_mountType, 1001, 0x0, 0x3, 0x0, nullptr, nullptr));

std::uint64_t MountTypeClassificationBit(TVC_MountLocationTypes_t type)
{
    using T = TVC_MountLocationTypes_t;
    namespace C = Classification;
    // There is no default label: NONE and any number outside the enumeration both fall through to
    // the final return of 0. A new mount type needs a case here, and its bit must lie inside
    // MountTypeClassificationMask, or a later type change would not clear it.
    switch (type) {
    case T::LOWERDIE: return C::LD;
    case T::UPPERDIE: return C::UD;
    case T::UPPERCUSHION: return C::UC;
    case T::LOWERCUSHION: return C::LC;
    case T::DESTACKERPART: return C::DSP;
    case T::DESTACKERTOOLING: return C::DST;
    // The part places of a press station have bits of their own that are never written onto host
    // components (bits 22 and 23), not "TVC_PSP" (bit 14).
    case T::PRESSSTATIONPARTIN: return C::PSP_IN;
    case T::INTERMEDIATESTATIONPART: return C::INP;
    case T::INTERMEDIATESTATIONTOOLING: return C::INT;
    case T::PARTREMOVALSTATIONPART: return C::PRP;
    case T::PARTREMOVALSTATIONTOOLING: return C::PRT;
    case T::TRANSFERPART: return C::TFP;
    case T::TRANSFERTOOLING: return C::TFT;
    case T::PRESSSTATIONPARTOUT: return C::PSP_OUT;
    case T::NONE: break;
    }
    return 0;
}

char* MountPoint::ask_journal_class_name() const
{
    return SM_string_copy("VornOpen.Tarvic.MountPoint");
}

MountPoint* MountPoint::create_object() const
{
    return MountPointFactory::Create(tag_t{0});
}

std::vector<TVCData*> MountPoint::GetChildren() const
{
    std::vector<TVCData*> children;
    // Copied one by one because a vector of Motion pointers does not convert to a vector of
    // TVCData pointers.
    for (Motion* child : GetChildMotionsRange())
        children.push_back(child);
    return children;
}

UString MountPoint::AskObjectTypeName() const
{
    return System::L10N::Localize(__FILE__, "AskObjectTypeName_MountPoint", "Mount Point", "Tarvic::MountPoint");
}

void MountPoint::SetMountType(TVC_MountLocationTypes_t type)
{
    // Old type bits are cleared before the new one is set, so at most one type remains. With bits
    // 3, 14 and 21 set, a change to NONE clears 14 and keeps 3 and 21, as the mask skips bit 21.
    std::uint64_t const mask = (GetClassificationBits() & ~MountTypeClassificationMask) | MountTypeClassificationBit(type);
    SetClassificationBits(mask);
    SetMountTypeProtected(type);
}

IMountPointParent* MountPoint::GetParent() const
{
    return OM::Pattern::GetInterface<IMountPointParent>(m_parent);
}

void MountPoint::SetParent(IMountPointParent* parent)
{
    OM::Pattern::SetReference(this, m_parentAttId, parent);
}

std::vector<Motion*> MountPoint::GetChildMotions() const
{
    return OM::Pattern::List<Motion>(m_childMotions);
}

OM::LinkSetIterator<Motion> MountPoint::GetChildMotionsRange() const
{
    return OM::Pattern::Range<Motion>(m_childMotions);
}

bool MountPoint::AddChildMotion(Motion const* child)
{
    return OM::Pattern::AddLink(this, m_childMotionsAttId, child);
}

bool MountPoint::RemoveChildMotion(Motion const* child)
{
    return OM::Pattern::RemoveLink(this, m_childMotionsAttId, child);
}

std::vector<Memory::SharedPtr<ICoordinateSystem>> MountPoint::GetJunctions() const
{
    return Util::FindJunctionsInComponent(GetKimComp(), true);
}

bool MountPoint::HasJunctions() const
{
    // Builds the whole junction list just to test it; a caller that also needs the junctions does
    // better to call GetJunctions once.
    return !GetJunctions().empty();
}

MountPoint* MountPoint::FindMountPointOfGeometry(PART_part const* part, tag_t body)
{
    // The search asks the mount points themselves, not the map shared by open builders, so a body
    // mounted in a builder is found here only after that builder's commit.
    for (MountPoint* mountPoint : Util::FindMountPoints(part, nullptr)) {
        if (mountPoint != nullptr && mountPoint->IsGeometryAssociated(body, false))
            return mountPoint;
    }
    return nullptr;
}

}  // namespace Velk::Tarvic
