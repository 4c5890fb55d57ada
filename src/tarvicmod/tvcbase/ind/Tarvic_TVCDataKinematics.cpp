// The members of TVCData and InterfaceObject that reach into the kinematics: binding, classification on
// the host component, the walk up to the operation, tree removal, finalizing, deletion.
#include "tarvicmod/kinematic/ind/Tarvic_KinematicComponent.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_QVKimComponent.hpp"
#include "tarvicmod/mountpoint/ind/Tarvic_MountPoint.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_InterfaceObject.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_MotionData.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_Operation.hpp"

#include "kinematics/Velk_Kinematics.hpp"
#include "system/Velk_Error.hpp"
#include "update/Velk_Update.hpp"

#include <set>
#include <string>

namespace Velk::Tarvic {

namespace {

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

/// The nearest host component at or above component whose press-line object is exactly of the class.
OM::Object* NearestAttachedOfClass(QV_KIM_component* component, int classId)
{
    if (classId == 0)
        return nullptr;
    for (QV_KIM_component* at = component; at != nullptr; at = at->GetParent()) {
        OM::Object* attached = at->GetTvcData();
        if (attached != nullptr && attached->GetOMClassId() == classId)
            return attached;
    }
    return nullptr;
}

/// Whether the host component is a root of its kinematics.
bool IsKinematicsRoot(QV_KIM_component const* component)
{
    QV_KIM const* kim = component->GetKim();
    if (kim == nullptr)
        return false;
    for (int i = 0; i < kim->AskRootComponentCount(); ++i) {
        if (kim->AskRootComponent(i) == component)
            return true;
    }
    return false;
}

}  // namespace

void TVCData::SetKinematicComponent(KinematicComponent* component)
{
    KinematicComponent* const old = GetKinematicComponent();
    if (old != nullptr) {
        old->RemoveKinematicGeometryChangedObserver(this);
        // The old host component forgets this object, so that walks over the host kinematics no longer
        // find it there.
        QV_KIM_component* const oldHost = GetKimComp();
        if (oldHost != nullptr && oldHost->GetTvcData() == this && old != component)
            oldHost->SetTvcData(nullptr);
    }
    OM::SetReferencedObject(this, m_kinematicComponentAttId, static_cast<OM::Object*>(component));
    if (component == nullptr)
        return;
    component->AddKinematicGeometryChangedObserver(this);
    if (QV_KIM_component* const host = GetKimComp())
        host->SetTvcData(this);
}

KinematicComponent* TVCData::GetKinematicComponent() const
{
    return OM::Pattern::GetReference<KinematicComponent>(m_kinematicComponent);
}

QV_KIM_component* TVCData::GetKimComp() const
{
    if (m_kinematicComponent == nullptr || !m_kinematicComponent->IsOfClass(QVKimComponentClassId))
        return nullptr;
    return static_cast<QVKimComponent*>(m_kinematicComponent)->GetKimComponent();
}

void TVCData::SetClassifications(std::uint64_t mask)
{
    QV_KIM_component* const host = GetKimComp();
    if (host != nullptr) {
        bool const hasDegreeOfFreedom = host->GetDegof() != nullptr;
        if (!(hasDegreeOfFreedom && (mask & Classification::ADJ))) {
            if (hasDegreeOfFreedom)
                mask |= Classification::CON;
            else
                mask &= ~Classification::CON;
        }
    }
    // Stored (and logged) also without a host component: a builder that binds later keeps the mask.
    OM::Pattern::LogUnlessFlagged(this);
    SetClassificationBits(mask);
    SetClassificationsInKimComp(mask, host);
}

void TVCData::SetClassificationsInKimComp(std::uint64_t mask, QV_KIM_component* component)
{
    if (component == nullptr)
        return;
    component->remove_all_user_classes();
    if (mask == 0)
        return;
    for (int bit = 0; bit < Classification::WrittenBitCount; ++bit) {
        std::string_view const name = GetClassificationName(bit);
        if ((mask & (std::uint64_t{1} << bit)) && !name.empty())
            component->add_user_class(std::string(name).c_str());
    }
}

Operation* TVCData::AskOperation() const
{
    return static_cast<Operation*>(NearestAttachedOfClass(GetKimComp(), OperationClassId));
}

MountPoint* TVCData::AskMountPoint() const
{
    return static_cast<MountPoint*>(NearestAttachedOfClass(GetKimComp(), MountPointClassId));
}

int TVCData::AskOperationIndex() const
{
    Operation const* operation = AskOperation();
    return operation ? operation->GetOperationIndex() : -1;
}

void TVCData::RemoveFromTree()
{
    QV_KIM_component* const host = GetKimComp();
    if (host == nullptr)
        return;
    QV_KIM_component* const parent = host->GetParent();
    if (parent == nullptr)
        return;
    for (QV_KIM_component* child : host->GetChildren()) {
        host->DetachComponent(child);
        parent->AttachChild(child, 0, 0);
    }
    for (tag_t geometry : host->GetGeometry()) {
        host->UnmountGeometry(geometry);
        parent->MountGeometry(geometry, 0);
    }
    parent->DetachComponent(host);
}

void TVCData::Finalize()
{
    CascadeGuard guard(s_finalizing);
    if (!guard.Enter(GetOMTag()))
        return;
    SetUpdateNotifiersLength(0);
    if (QV_KIM_component* const host = GetKimComp()) {
        std::vector<tag_t> const geometry = host->GetGeometry();
        SetUpdateNotifiersLength(static_cast<int>(geometry.size()));
        for (std::size_t i = 0; i < geometry.size(); ++i)
            SetUpdateNotifiers(static_cast<int>(i), geometry[i]);
    }
    SetOutOfDate(true);
    std::vector<TVCData*> slaves;
    AskSlavesCascade(slaves);
    for (TVCData* slave : slaves) {
        if (slave != nullptr && !guard.Seen(slave->GetOMTag()))
            slave->Finalize();
    }
}

std::vector<tag_t> TVCData::GetAssociatedGeometry(bool resolved) const
{
    KinematicComponent* const component = GetKinematicComponent();
    if (component == nullptr)
        return {};
    return resolved ? component->GetGeometryResolved(false) : component->GetGeometry(false);
}

bool TVCData::IsGeometryAssociated(tag_t geometry, bool resolved) const
{
    KinematicComponent const* const component = GetKinematicComponent();
    if (component == nullptr || geometry == 0)
        return false;
    return component->HasGeometry(geometry, resolved ? KINEMATIC_GEOMETRY_RESOLVED : KINEMATIC_GEOMETRY_MOUNTED);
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
    // The motions below the object lose what moved them (or what their cams were probed against): their
    // curves must be computed again. The host's unnamed call on the component's owner is left out:
    // nothing depends on it.
    MotionData::SetDescendentMotionsOutOfDate(GetKimComp());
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
    QV_KIM_component* const host = GetKimComp();
    if (host == nullptr)
        return;
    // The root of the machine kinematics has no parent to hand its children to: deleting it would take
    // every other component of the model with it.
    if (ERROR_NEVER(IsKinematicsRoot(host)))
        return;
    if (QV_KIM_degof* const degof = host->GetDegof()) {
        if (tag_t const entity = degof->GetEntity()) {
            degof->SetEntity(0);
            UPDATE_log_entity_to_delete(entity);
        }
        if (QV_KIM_junction* const junction = degof->GetJunction()) {
            degof->SetJunction(nullptr);
            UPDATE_log_object_to_delete(junction);
        }
        UPDATE_log_object_to_delete(degof);
    }
    UPDATE_log_object_to_delete(host);
}

void InterfaceObject::FindAllOfType(QV_KIM_component* component, int classId, bool allowDerived, bool includeSlaves,
                                    std::uint64_t excludeMask, std::vector<tag_t>& found)
{
    if (component == nullptr)
        return;
    if (OM::Object* attached = component->GetTvcData(); attached != nullptr && attached->IsOfClass(InterfaceObjectClassId)) {
        auto* object = static_cast<InterfaceObject*>(attached);
        bool const ofClass = allowDerived ? object->IsOfClass(classId) : object->GetOMClassId() == classId;
        bool const slaveAllowed = includeSlaves || !object->IsSlaveInterfaceObject();
        bool const notExcluded = excludeMask == 0 || (object->GetClassificationBits() & excludeMask) == 0;
        if (ofClass && slaveAllowed && notExcluded)
            found.push_back(object->GetTag());
    }
    for (QV_KIM_component* child : component->GetChildren())
        FindAllOfType(child, classId, allowDerived, includeSlaves, excludeMask, found);
}

}  // namespace Velk::Tarvic
