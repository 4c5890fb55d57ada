// The members of TVCData and InterfaceObject that reach into the kinematics: binding, classification on
// the host component, the walk up to the operation, tree removal, finalizing, deletion.
//
// NOT YET WIRED: the kinematic abstraction (KinematicComponent, QVKimComponent) and the host kinematics
// (QV_KIM_component) are not part of the build yet. Until they are, no kinematic component can exist, so
// no press-line object can be bound to one, and every member below takes the branch that the object's
// behaviour defines for an object without a (host) component. Binding to a non-null component raises
// "not available". The bodies that use the host component replace these once the kinematics land.
#include "tarvicmod/tvcbase/ind/Tarvic_InterfaceObject.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_NotAvailable.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_Operation.hpp"

#include "system/Velk_Error.hpp"
#include "update/Velk_Update.hpp"

#include <set>

namespace Velk::Tarvic {

namespace {

// Raised where a caller asks for kinematics that are not part of this build.
constexpr int kNotAvailable = TVC_NOT_AVAILABLE;

// Finalize and RemoveAndDelete recurse over the slaves; a slave cycle must not make them endless. The
// outermost call owns the set of objects already handled in this cascade.
class CascadeGuard {
public:
    explicit CascadeGuard(std::set<tag_t>*& active) : m_active(active), m_owner(active == nullptr)
    {
        if (m_owner)
            m_active = &m_set;
    }
    ~CascadeGuard()
    {
        if (m_owner)
            m_active = nullptr;
    }
    CascadeGuard(CascadeGuard const&) = delete;
    CascadeGuard& operator=(CascadeGuard const&) = delete;
    /// False when the object was handled already in this cascade.
    bool Enter(tag_t object) { return m_active->insert(object).second; }
    /// Whether the object was handled already in this cascade (so that it is not even called again).
    bool Seen(tag_t object) const { return m_active->count(object) != 0; }

private:
    std::set<tag_t>*& m_active;
    bool m_owner;
    std::set<tag_t> m_set;
};

std::set<tag_t>* s_finalizing = nullptr;
std::set<tag_t>* s_deleting = nullptr;

}  // namespace

void TVCData::SetKinematicComponent(KinematicComponent* component)
{
    if (component != nullptr)
        VELK_RAISE(kNotAvailable, "Kinematic components are not available in this build");
    OM::SetReferencedObject(this, m_kinematicComponentAttId, static_cast<OM::Object*>(nullptr));
}

KinematicComponent* TVCData::GetKinematicComponent() const
{
    return nullptr;
}

QV_KIM_component* TVCData::GetKimComp() const
{
    return nullptr;
}

void TVCData::SetClassifications(std::uint64_t mask)
{
    // Without a host component the mask is stored as given (the degree-of-freedom rule needs one).
    OM::Pattern::LogUnlessFlagged(this);
    SetClassificationBits(mask);
    SetClassificationsInKimComp(mask, GetKimComp());
}

void TVCData::SetClassificationsInKimComp(std::uint64_t, QV_KIM_component* component)
{
    if (component == nullptr)
        return;
}

Operation* TVCData::AskOperation() const
{
    return nullptr;
}

MountPoint* TVCData::AskMountPoint() const
{
    return nullptr;
}

int TVCData::AskOperationIndex() const
{
    Operation const* operation = AskOperation();
    return operation ? operation->GetOperationIndex() : -1;
}

void TVCData::RemoveFromTree() {}

void TVCData::Finalize()
{
    CascadeGuard guard(s_finalizing);
    if (!guard.Enter(GetOMTag()))
        return;
    SetUpdateNotifiersLength(0);
    SetOutOfDate(true);
    std::vector<TVCData*> slaves;
    AskSlavesCascade(slaves);
    for (TVCData* slave : slaves) {
        if (slave != nullptr && !guard.Seen(slave->GetOMTag()))
            slave->Finalize();
    }
}

std::vector<tag_t> TVCData::GetAssociatedGeometry(bool) const
{
    return {};
}

bool TVCData::IsGeometryAssociated(tag_t, bool) const
{
    return false;
}

void TVCData::RemoveAndDelete()
{
    CascadeGuard guard(s_deleting);
    if (!guard.Enter(GetOMTag()))
        return;
    std::vector<TVCData*> slaves;
    AskSlavesCascade(slaves);
    std::vector<tag_t> slaveTags;
    for (TVCData* slave : slaves) {
        if (slave != nullptr && !guard.Seen(slave->GetOMTag()))
            slaveTags.push_back(slave->GetOMTag());
    }
    for (tag_t tag : slaveTags) {
        if (auto* slave = static_cast<TVCData*>(OM::TagToTypedPointer(tag, TVCDataClassId)))
            slave->RemoveAndDelete();
    }
    RemoveFromTree();
    DeleteKimComp();
    DeleteMeCascade();
}

void TVCData::DeleteKimComp()
{
    RemoveFromTree();
}

void InterfaceObject::FindAllOfType(QV_KIM_component* component, int, bool, bool, std::uint64_t,
                                    std::vector<tag_t>&)
{
    if (component == nullptr)
        return;
}

}  // namespace Velk::Tarvic
