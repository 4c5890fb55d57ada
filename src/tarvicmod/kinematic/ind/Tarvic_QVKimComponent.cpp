#include "tarvicmod/kinematic/ind/Tarvic_QVKimComponent.hpp"

#include "tarvicmod/kinematic/ind/Tarvic_KinematicCast.hpp"

#include "tarvicmod/kinematic/ind/Tarvic_KinematicGeometryUtil.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_QVKimAxis.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_QVKimModel.hpp"

#include "kinematics/Velk_Kinematics.hpp"
#include "om/Velk_ObjectManager.hpp"
#include "om/Velk_SessionHooks.hpp"
#include "system/Velk_Error.hpp"

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace Velk::Tarvic {

VELK_OM_REGISTER(QVKimComponent, "Velk::Tarvic::QVKimComponent", 1000, 0x2, "Velk::Tarvic::KinematicComponent",
                 "Velk::Tarvic::QVKimComponent", 1, VELK_OM_SIZE(QVKimComponent), 4153216161u,
    VELK_OM_ATT(QVKimComponent, m_kimComponent, 1001, 0x604000, 0x4, 0x10000, "Velk::QV_KIM_component", nullptr),
    VELK_OM_ATT(QVKimComponent, m_kimAxis, 1002, 0xc04000, 0x4, 0x10000, "Velk::Tarvic::QVKimAxis", nullptr));

namespace {

// What the host traversal callbacks carry: the model that hands out adapters and the caller's function.
template <class Function>
struct TraversalContext {
    QVKimModel const* model;
    Function const* visit;
};

// The adapters a walk with placements from one adapter met, in the order the host visited their
// components: the next walk takes each adapter by its position instead of through the model's map. An
// entry serves only for the host component it was met at, and only while its adapter lives (its tag,
// never reused in a session, still names it); any other visit asks the model. The entries are made
// again by the first walk after the host structure changed (QV_KIM_ask_structure_stamp), each from the
// entry at its position when that one still serves.
struct AdapterOrder {
    struct Entry {
        QV_KIM_component const* host;
        QVKimComponent* adapter;
        tag_t tag;
    };
    std::uint64_t stamp = 0;  // the structure the entries were met under (0: none)
    std::vector<Entry> entries;
};

// The orders by the tag of the adapter the walk starts at, for the session (tags are reused after a
// new one); an order is taken out while its walk runs.
class AdapterOrders {
public:
    AdapterOrder Take(tag_t start)
    {
        ForgetUnused();
        auto const found = m_orders.find(start);
        if (found == m_orders.end())
            return {};
        AdapterOrder order = std::move(found->second);
        m_orders.erase(found);
        return order;
    }
    void Keep(tag_t start, AdapterOrder order) { m_orders[start] = std::move(order); }
    void Clear()
    {
        m_orders.clear();
        m_stamp = 0;
    }

private:
    // An order serves the first walk after a structural change; one that no walk remade under the last
    // structure (its adapter deleted, or no longer walked from) goes at the next change.
    void ForgetUnused()
    {
        std::uint64_t const now = QV_KIM_ask_structure_stamp();
        if (now == m_stamp)
            return;
        std::erase_if(m_orders, [this](auto const& entry) { return entry.second.stamp != m_stamp; });
        m_stamp = now;
    }
    std::unordered_map<tag_t, AdapterOrder> m_orders;
    std::uint64_t m_stamp = 0;  // the structure the table was last looked at under
};

AdapterOrders& Orders()
{
    static AdapterOrders orders;
    return orders;
}

OM::Internal::SessionResetHook const s_forgetOrders([] { Orders().Clear(); });

struct PlacementWalkContext {
    QVKimModel const* model;
    KinematicComponentPlacementFunction const* visit;
    AdapterOrder* order;
    bool remake;  // the entries are made again, from those that still serve
    std::size_t at = 0;
};

}  // namespace

void QVKimComponent::on_reference_deleted(OM::MethodicObject* referencing, OM::AttributeId const& attribute,
                                          OM::MethodicObject* referenced, OM_deleted_ref_action_t* action)
{
    KinematicComponent::on_reference_deleted(referencing, attribute, referenced, action);
    if (attribute != m_kimComponentAttId || action == nullptr)
        return;
    QVKimModel* kinematicModel = GetQVKimModel();
    if (ERROR_NEVER(kinematicModel == nullptr))
        return;
    kinematicModel->ResetAdapterCache();
    *action = OM_deleted_ref_delete_referencer;
}

std::vector<tag_t> QVKimComponent::GetGeometry(bool recursive)
{
    std::vector<tag_t> geometry;
    Util::GetCompGeometry(GetKimComponent(), recursive, geometry);
    return geometry;
}

std::vector<tag_t> QVKimComponent::GetCoordinateSystems()
{
    std::vector<tag_t> frames;
    QV_KIM_component* component = GetKimComponent();
    if (component == nullptr)
        return frames;
    for (int i = 0; i < component->AskJunctionCount(); ++i)
        if (QV_KIM_junction* junction = component->AskJunction(i); junction != nullptr && junction->GetTag() != 0)
            frames.push_back(junction->GetTag());
    return frames;
}

void QVKimComponent::Traverse(KinematicComponentPlacementFunction const& visit)
{
    QV_KIM_component* component = GetKimComponent();
    if (component == nullptr)
        return;
    QVKimModel const* kinematicModel = GetQVKimModel();
    if (ERROR_NEVER(kinematicModel == nullptr))
        return;
    std::uint64_t const stamp = QV_KIM_ask_structure_stamp();
    AdapterOrder order = Orders().Take(GetTag());
    PlacementWalkContext context{kinematicModel, &visit, &order, order.stamp != stamp};
    component->TraverseWithPlacements(
        [](QV_KIM_component* host, Math::TransformMatrix* placement, void* data) {
            auto& c = *static_cast<PlacementWalkContext*>(data);
            std::vector<AdapterOrder::Entry>& entries = c.order->entries;
            AdapterOrder::Entry* const known = c.at < entries.size() ? &entries[c.at] : nullptr;
            QVKimComponent* adapter = nullptr;
            if (known != nullptr && known->host == host && OM::TagToPointer(known->tag) == known->adapter)
                adapter = known->adapter;
            if (adapter == nullptr) {
                adapter = c.model->GetComponentAdapter(host);
                if (c.remake) {
                    AdapterOrder::Entry const met{host, adapter, adapter != nullptr ? adapter->GetTag() : 0};
                    if (known != nullptr)
                        *known = met;
                    else
                        entries.push_back(met);
                }
            }
            ++c.at;
            (*c.visit)(adapter, placement);
            return false;  // every component is visited
        },
        &context);
    // The entries of a remade order are those of this walk: when the structure changed during it, the
    // next walk makes them again.
    if (context.remake) {
        order.entries.resize(std::min(order.entries.size(), context.at));
        order.stamp = stamp;
    }
    Orders().Keep(GetTag(), std::move(order));
}

void QVKimComponent::TraverseConst(KinematicComponentPlacementFunctionConst const& visit) const
{
    const_cast<QVKimComponent*>(this)->Traverse(
        [&](KinematicComponent* component, Math::TransformMatrix* placement) { visit(component, placement); });
}

Math::TransformMatrix QVKimComponent::GetPlacement() const
{
    // GetKimComponent's test written here: a call of it from this library goes through its table of
    // entries, for a test of a few instructions.
    if (!IsObjectOfClass(m_kimComponent, QV_KIM_componentClassId))
        return Math::TransformMatrix{};
    return static_cast<QV_KIM_component const*>(m_kimComponent)->ComputePlacement();
}

void QVKimComponent::TraverseOnly(KinematicComponentFunction const& visit)
{
    QV_KIM_component* component = GetKimComponent();
    if (component == nullptr)
        return;
    QVKimModel const* kinematicModel = GetQVKimModel();
    if (ERROR_NEVER(kinematicModel == nullptr))
        return;
    TraversalContext<KinematicComponentFunction> context{kinematicModel, &visit};
    component->Traverse(
        [](QV_KIM_component* host, void* data) {
            auto const& c = *static_cast<TraversalContext<KinematicComponentFunction>*>(data);
            return (*c.visit)(c.model->GetComponentAdapter(host));
        },
        &context);
}

void QVKimComponent::TraverseOnlyConst(KinematicComponentFunctionConst const& visit) const
{
    const_cast<QVKimComponent*>(this)->TraverseOnly([&](KinematicComponent* component) { return visit(component); });
}

bool QVKimComponent::HasDirectlyMountedGeometry(tag_t geometry) const
{
    QV_KIM_component* component = GetKimComponent();
    if (ERROR_NEVER(component == nullptr))
        return false;
    for (int i = 0; i < component->AskGeometryCount(); ++i)
        if (component->AskGeometry(i) == geometry)
            return true;
    return false;
}

bool QVKimComponent::AddGeometry(tag_t geometry)
{
    QV_KIM_component* component = GetKimComponent();
    if (ERROR_NEVER(component == nullptr))
        return false;
    if (HasDirectlyMountedGeometry(geometry))
        return false;
    component->MountGeometry(geometry, 0);
    return component->HasGeometry(geometry);
}

bool QVKimComponent::RemoveGeometry(tag_t geometry)
{
    QV_KIM_component* component = GetKimComponent();
    if (ERROR_NEVER(component == nullptr))
        return false;
    return component->UnmountGeometry(geometry);
}

int QVKimComponent::AddGeometries(std::vector<tag_t> const& geometry)
{
    QV_KIM_component* component = GetKimComponent();
    if (ERROR_NEVER(component == nullptr))
        return 0;
    return component->MountGeometries(geometry);
}

int QVKimComponent::RemoveGeometries(std::vector<tag_t> const& geometry, bool stopAtRefusal)
{
    QV_KIM_component* component = GetKimComponent();
    if (ERROR_NEVER(component == nullptr))
        return 0;
    return component->UnmountGeometries(geometry, stopAtRefusal);
}

void QVKimComponent::RemoveAllGeometry()
{
    QV_KIM_component* component = GetKimComponent();
    if (ERROR_NEVER(component == nullptr))
        return;
    for (tag_t geometry : GetGeometry(false))
        component->UnmountGeometry(geometry);
}

UString QVKimComponent::GetIDString()
{
    QV_KIM_component* component = GetKimComponent();
    if (ERROR_NEVER(component == nullptr))
        return {};
    return component->GetName();
}

void QVKimComponent::SetIDString(UString const& name)
{
    QV_KIM_component* component = GetKimComponent();
    if (ERROR_ALWAYS(component != nullptr))
        return;
    component->SetName(name);
}

KinematicAxis* QVKimComponent::GetKinematicAxis() const
{
    QVKimAxis* const stored = GetKinematicAxisInternal();
    QV_KIM_component* comp = GetKimComponent();
    // A stored adapter serves as long as it adapts the host component's current degree of freedom; one
    // left over from a degree of freedom that was replaced is swapped for a new one.
    if (stored != nullptr && (comp == nullptr || stored->GetKimAxis() == comp->GetDegof()))
        return stored;
    if (ERROR_NEVER(comp == nullptr))
        return nullptr;
    QV_KIM_degof* degof = comp->GetDegof();
    if (degof == nullptr)
        return nullptr;
    QVKimAxis* axis = QVKimAxisFactory::Instance(const_cast<QVKimComponent*>(this), *degof);
    SetKinematicAxis(axis);
    return axis;
}

KinematicComponent* QVKimComponent::GetParentComponent() const
{
    QVKimModel const* model = GetQVKimModel();
    if (ERROR_NEVER(model == nullptr))
        return nullptr;
    QV_KIM_component* potentialChildComponent = GetKimComponent();
    if (ERROR_NEVER(potentialChildComponent == nullptr))
        return nullptr;
    // The host keeps the parent link of every component, so the walk over the model for the component
    // whose children include this one comes down to that link. Like that walk, it finds no parent for
    // a component that hangs in a subtree outside the model's tree.
    QV_KIM_component* parent = potentialChildComponent->GetParent();
    if (parent == nullptr)
        return nullptr;
    QV_KIM_component const* top = parent;
    while (top->GetParent() != nullptr)
        top = top->GetParent();
    QV_KIM* kim = parent->GetKim();
    if (kim == nullptr || kim->AskRootComponent(0) != top)
        return nullptr;
    return model->GetComponentAdapter(parent);
}

QV_KIM_component* QVKimComponent::GetKimComponent() const
{
    return IsObjectOfClass(m_kimComponent, QV_KIM_componentClassId)
               ? static_cast<QV_KIM_component*>(m_kimComponent)
               : nullptr;
}

void QVKimComponent::SetKimComponent(QV_KIM_component* component)
{
    OM::SetReferencedObject(this, m_kimComponentAttId, component);
}

void QVKimComponent::SetKinematicAxis(QVKimAxis* axis) const
{
    auto* self = const_cast<QVKimComponent*>(this);
    OM::Object* const previous = m_kimAxis;
    OM::SetReferencedObject(self, m_kimAxisAttId, axis);
    if (previous != nullptr && previous != axis)
        OM_delete_object(previous);
}

QVKimAxis* QVKimComponent::GetKinematicAxisInternal() const
{
    return OM::Pattern::GetReference<QVKimAxis>(m_kimAxis);
}

QVKimModel* QVKimComponent::GetQVKimModel() const
{
    KinematicModel* model = GetKinematicModel();
    return IsObjectOfClass(model, QVKimModel::ThisClassId) ? static_cast<QVKimModel*>(model) : nullptr;
}

void QVKimComponent::InitInstance(QVKimModel& model, QV_KIM_component& component)
{
    KinematicComponent::InitInstance(model);
    SetKimComponent(&component);
}

}  // namespace Velk::Tarvic
