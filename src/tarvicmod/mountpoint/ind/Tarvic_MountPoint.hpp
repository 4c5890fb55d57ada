// A place of the press line where tooling or parts are mounted: the dies of a press station, the
// cushions, the part and tooling places of destackers, intermediate, transfer and part-removal stations.
//
// The bodies mounted there are the geometry of the mount point's kinematic component. Motions may hang
// below a mount point; it owns them.
#pragma once

#include "system/Velk_Memory.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_IMotionParent.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_InterfaceObject.hpp"

#include <cstdint>
#include <vector>

namespace Velk {
class PART_part;
}

namespace Velk::Tarvic {

class ICoordinateSystem;
class IMountPointParent;
class Motion;

/// What is mounted at a mount point (stored as int). SetMountType sets the classification bit of each.
enum class TVC_MountLocationTypes_t : int {
    NONE = 0,
    LOWERDIE = 1,
    UPPERDIE = 2,
    UPPERCUSHION = 3,
    LOWERCUSHION = 4,
    DESTACKERPART = 5,
    DESTACKERTOOLING = 6,
    PRESSSTATIONPARTIN = 7,
    INTERMEDIATESTATIONPART = 8,
    INTERMEDIATESTATIONTOOLING = 9,
    PARTREMOVALSTATIONPART = 10,
    PARTREMOVALSTATIONTOOLING = 11,
    TRANSFERPART = 12,
    TRANSFERTOOLING = 13,
    PRESSSTATIONPARTOUT = 14,
};

/// The classification bit of a mount type; 0 for NONE and for any value outside the enumeration.
std::uint64_t MountTypeClassificationBit(TVC_MountLocationTypes_t type);

/// Every classification bit that some mount type sets, and that SetMountType therefore clears: bits 5 to
/// 20, 22 and 23. "TVC_ADJ", "TVC_CON" and "TVC_COMP" (bits 9 to 11) lie in that range and go too.
inline constexpr std::uint64_t MountTypeClassificationMask = 0x1FFFE0 | 0xC00000;

VELK_OM_CLASS_ID(MountPoint);

class MountPoint : public InterfaceObject, public IMotionParent {
    VELK_OM_CLASS(MountPoint, InterfaceObject)
public:
    VELK_OM_ATTRIBUTE_ID(m_parent);
    VELK_OM_ATTRIBUTE_ID(m_childMotions);
    VELK_OM_ATTRIBUTE_ID(m_mountType);

    VELK_OM_INTERFACES(InterfaceObject, IMotionParent)
    VELK_OM_BASE_OBJECT()

    /// "VornOpen.Tarvic.MountPoint", a copy the caller frees with SM_free.
    virtual char* ask_journal_class_name() const;
    /// A new mount point in the work part (MountPointFactory::Create with tag 0).
    virtual MountPoint* create_object() const;
    /// The child motions as press-line objects, in set order.
    std::vector<TVCData*> GetChildren() const override;
    /// "Mount Point", localised (key "AskObjectTypeName_MountPoint", context "Tarvic::MountPoint").
    UString AskObjectTypeName() const override;

    TVC_MountLocationTypes_t GetMountType() const { return static_cast<TVC_MountLocationTypes_t>(m_mountType); }
    /// Clears every mount-type bit of the classification mask (MountTypeClassificationMask), sets the bit
    /// of the new type, stores the mask and then the type (both logged). The host component's user
    /// classes are not rewritten.
    virtual void SetMountType(TVC_MountLocationTypes_t type);
    /// The mount type, for the collision rules.
    int GetSubType() const override { return m_mountType; }

    /// The operation the mount point belongs to; null when unset or when it lacks the interface.
    IMountPointParent* GetParent() const;
    /// Stores the object that carries the interface; null clears.
    void SetParent(IMountPointParent* parent);

    std::vector<Motion*> GetChildMotions() const override;
    OM::LinkSetIterator<Motion> GetChildMotionsRange() const override;
    bool AddChildMotion(Motion const* child) override;
    bool RemoveChildMotion(Motion const* child) override;

    /// The junction coordinate systems of the host kinematic component and of every component below it,
    /// in the host's order; empty without a host component.
    std::vector<Memory::SharedPtr<ICoordinateSystem>> GetJunctions() const;
    bool HasJunctions() const;

    /// The first mount point of the part (in the order of the part's mount point list) that has the body
    /// mounted on its kinematic component; null when none.
    static MountPoint* FindMountPointOfGeometry(PART_part const* part, tag_t body);

protected:
    void SetMountTypeProtected(TVC_MountLocationTypes_t type)
    {
        OM::Pattern::SetValue(this, m_mountTypeAttId, m_mountType, static_cast<int>(type));
    }

private:
    OM::Object* m_parent = nullptr;
    OM::LinkSet m_childMotions;
    int m_mountType = 0;
};

class MountPointFactory {
public:
    /// A new mount point in the part of the tag (mask "TVC_IFC", type NONE, no component).
    VELK_OM_FACTORY_METHOD(MountPoint, Create, InitCreate)
};

}  // namespace Velk::Tarvic
