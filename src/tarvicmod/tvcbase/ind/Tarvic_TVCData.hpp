// The persistent base of every press-line object, and the classification names and bits.
//
// A press-line object is bound to one kinematic component and, through it, to one host kinematic
// component. The host component carries the object's classification as user classes ("TVC_SYS", ...) and a
// back reference to the object, which is how AskOperation, AskMountPoint and FindAllOfType find press-line
// objects from the host kinematics.
#pragma once

#include "om/Velk_PersistentClass.hpp"
#include "system/Velk_UString.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_ICollisionClassificator.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_IGeometryChangedObserver.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_IKinematicGeometryChangedObserver.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_TVCDataHostBase.hpp"

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

namespace Velk::Tarvic {

class KinematicComponent;
class Operation;
class MountPoint;

/// The classification bits of the 64-bit mask: bit i is the i-th name of the table in Tarvic_TVCData.cpp.
namespace Classification {
inline constexpr std::uint64_t SYS = 0x1, IFC = 0x2, PART = 0x4, DIE = 0x8, TOOL = 0x10, LD = 0x20, UD = 0x40,
                               LC = 0x80, UC = 0x100, ADJ = 0x200, CON = 0x400, COMP = 0x800, DSP = 0x1000,
                               DST = 0x2000, PSP = 0x4000, INP = 0x8000, INT = 0x10000, PRP = 0x20000,
                               PRT = 0x40000, TFP = 0x80000, TFT = 0x100000, OPER = 0x200000,
                               PSP_IN = 0x400000, PSP_OUT = 0x800000;
/// Bits 0 to 21: the ones written onto host components. Bits 22 and 23 are only read back.
inline constexpr int WrittenBitCount = 22;
}  // namespace Classification

VELK_OM_CLASS_ID(TVCData);

class TVCData : public TVCDataHostBase, public ICollisionClassificator, public IKinematicGeometryChangedObserver {
    VELK_OM_CLASS(TVCData, TVCDataHostBase)
public:
    VELK_OM_ATTRIBUTE_ID(m_version);
    VELK_OM_ATTRIBUTE_ID(m_interimData);
    VELK_OM_ATTRIBUTE_ID(m_classificationBits);
    VELK_OM_ATTRIBUTE_ID(m_userDescription);
    VELK_OM_ATTRIBUTE_ID(m_outOfDate);
    VELK_OM_ATTRIBUTE_ID(m_updateNotifiers);
    VELK_OM_ATTRIBUTE_ID(m_kinematicComponent);
    VELK_OM_ATTRIBUTE_ID(m_geometryChangedObservers);
    VELK_OM_ATTRIBUTE_ID(m_displayName);

    VELK_OM_INTERFACES(TVCDataHostBase, ICollisionClassificator, IKinematicGeometryChangedObserver)
    VELK_OM_BASE_OBJECT()

    // ---- classification names ----

    /// The names of the set bits 0 to 21 of mask, in bit order (the vector is cleared first).
    static void GetClassificationStrings(std::uint64_t mask, std::vector<UString>& names);
    /// The bit of a classification name: an exact, case-sensitive comparison with all 24 names
    /// ("TVC_PSP_IN" and "TVC_PSP_OUT" included); 0 for any other text.
    static std::uint64_t GetClassificationBit(std::string_view name);
    /// The name of bit i as written onto host components; empty for bits 22 and above.
    static std::string_view GetClassificationName(int bit);

    // ---- creation and binding ----

    /// Binds the new object to the part, sets the default classification (logged) and no component.
    /// Every factory of a subclass runs it.
    void InitCreate(tag_t part);

    /// Moves the object's geometry-changed registration from the old component to the new one and attaches
    /// the object to the new host component. The old host component's back reference to this object is
    /// cleared, so that it no longer finds the object. Null clears the binding.
    void SetKinematicComponent(KinematicComponent* component);
    KinematicComponent* GetKinematicComponent() const;
    /// The host component of the bound component when it is a host kinematics adapter, else null.
    QV_KIM_component* GetKimComp() const;

    /// Stores mask (logged) with "TVC_CON" set when the host component has a degree of freedom and
    /// cleared when it has none, except that a mask with "TVC_ADJ" on a component with a degree of freedom
    /// stays as it is; then rewrites the host component's user classes. Without a host component the mask
    /// is stored as given.
    void SetClassifications(std::uint64_t mask);
    /// Replaces every user class of the host component by the names of mask's bits 0 to 21, in bit order.
    /// Nothing for a null component.
    static void SetClassificationsInKimComp(std::uint64_t mask, QV_KIM_component* component);

    // ---- the tree ----

    /// The nearest operation (or mount point) at or above the host component: the first component,
    /// starting with the object's own, whose attached object is exactly of that class. Null when none.
    virtual Operation* AskOperation() const;
    virtual MountPoint* AskMountPoint() const;
    /// The default classification mask of the class.
    /// @throws 580203 on a class that does not override it.
    virtual std::uint64_t GetDefaultClassifications() const;
    /// Objects that go with this one (deleted and finalized with it). The base adds nothing.
    virtual void AskSlavesCascade(std::vector<TVCData*>& slaves) const;
    /// Empties the update notifiers and logs the object for deletion at the next update.
    virtual void DeleteMeCascade();
    /// Hands the host component's children and geometry to its parent and detaches the component from it.
    /// Nothing when the host component has no parent.
    virtual void RemoveFromTree();
    /// Copies the host component's geometry into the update notifiers, sets the out-of-date flag and
    /// finalizes the slaves (each once, also when slaves refer to each other in a cycle).
    virtual void Finalize();
    /// The press-line objects directly below this one. The base has none.
    virtual std::vector<TVCData*> GetChildren() const;
    /// The bound component's resolved (or mounted) geometry; empty without a component.
    virtual std::vector<tag_t> GetAssociatedGeometry(bool resolved) const;
    virtual bool IsGeometryAssociated(tag_t geometry, bool resolved) const;

    /// Pre-order from this object, each object once; children are visited only when visit returns true.
    void Traverse(std::function<bool(TVCData*)> const& visit);

    /// Removes the object, its slaves and their host kinematics from the tree and logs them all for
    /// deletion at the next update.
    void RemoveAndDelete();
    /// Removes the host component from the tree and logs it, with its degree of freedom, junction and the
    /// entity the degree of freedom holds, for deletion. A host component that has no parent (the root of
    /// the machine kinematics) is never deleted: that would take every other component with it.
    void DeleteKimComp();

    // ---- observers ----

    /// Links the observer's object once. A null observer is ignored; one that is no object-manager object
    /// is refused with an assertion.
    void AddGeometryChangedObserver(IGeometryChangedObserver const* observer);
    void RemoveGeometryChangedObserver(IGeometryChangedObserver const* observer);
    /// Tells every linked observer, in link order. The set is copied first, so an observer may unlink
    /// itself or others while it is told.
    void OnKinematicGeometryChanged() override;

    // ---- ICollisionClassificator ----
    int AskOperationIndex() const override;
    int GetSubType() const override { return 0; }
    int GetTvcClassId() const override { return GetOMClassId(); }

    /// Runs the base update, sets the out-of-date flag, reports a change.
    OM::UpdateResult update() override;

    // ---- accessors ----
    int GetVersion() const { return m_version; }
    void SetVersion(int version) { OM::Pattern::SetValue(this, m_versionAttId, m_version, version); }
    std::uint64_t GetClassificationBits() const { return m_classificationBits; }
    void SetClassificationBits(std::uint64_t bits)
    {
        OM::Pattern::SetValue(this, m_classificationBitsAttId, m_classificationBits, bits);
    }
    UString GetDisplayName() const { return m_displayName.GetUString(); }
    void SetDisplayName(UString const& name) { OM::Pattern::SetUtf8(this, m_displayNameAttId, name); }
    UString GetUserDescription() const { return m_userDescription.GetUString(); }
    void SetUserDescription(UString const& text) { OM::Pattern::SetUtf8(this, m_userDescriptionAttId, text); }
    bool IsOutOfDate() const { return m_outOfDate; }
    void SetOutOfDate(bool outOfDate) { OM::Pattern::SetValue(this, m_outOfDateAttId, m_outOfDate, outOfDate); }
    tag_t GetUpdateNotifiers(int index) const { return OM::Pattern::GetElement(m_updateNotifiers, index); }
    int GetUpdateNotifiersLength() const { return m_updateNotifiers.GetLength(); }
    OM::VlaIterator<tag_t> GetUpdateNotifiersRange() const { return OM::Pattern::Range(m_updateNotifiers); }
    void SetUpdateNotifiers(int index, tag_t tag)
    {
        OM::Pattern::SetElement(this, m_updateNotifiersAttId, m_updateNotifiers, index, tag);
    }
    void SetUpdateNotifiersLength(int length) { OM::Pattern::SetLength(this, m_updateNotifiersAttId, length); }

private:
    OM::LinkSetIterator<OM::Object> GetGeometryChangedObserversRange() const
    {
        return OM::Pattern::Range<OM::Object>(m_geometryChangedObservers);
    }
    void CollectSlavesOnce(std::vector<TVCData*>& slaves) const;

    int m_version = 0;
    OM::PointerVla m_interimData;  // carried for stored parts; nothing reads or writes it
    std::uint64_t m_classificationBits = 0;
    OM::Utf8String m_userDescription;
    bool m_outOfDate = false;
    OM::TagVla m_updateNotifiers;
    OM::Object* m_kinematicComponent = nullptr;
    OM::LinkSet m_geometryChangedObservers;
    OM::Utf8String m_displayName;
};

}  // namespace Velk::Tarvic
