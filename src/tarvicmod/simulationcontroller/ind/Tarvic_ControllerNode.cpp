/*
 * Implements one unit in a tree of control units: its synchronization angles, the queries for
 * axes, signals and units, and the passing of a cycle angle to its signals. The angles live in a
 * separate ControllerSynchronization object that the factory attaches at creation. Offsets are
 * summed upwards along the parents, while the recursive queries run downwards through the
 * children. Axis values are taken at the cycle angle wrapped into the unit's control domain.
 */
#include "tarvicmod/simulationcontroller/ind/Tarvic_ControllerNode.hpp"

namespace Velk::Tarvic {

namespace {
constexpr int kDomainDefault[] = {1};
}  // namespace

VELK_OM_REGISTER(ControllerNode, "Velk::Tarvic::ControllerNode", 100, 0x0, "Velk::OM::VersionedObject",
                 "Velk::Tarvic::ControllerNode", 2, VELK_OM_SIZE(ControllerNode), 3899086000u,
                 VELK_OM_ATT(ControllerNode, m_displayName, 101, 0x10000200, 0x10, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(ControllerNode, m_parent, 102, 0x404000, 0x4, 0x10000, "Velk::Tarvic::ControllerNode", nullptr),
                 VELK_OM_ATT(ControllerNode, m_children, 103, 0x1804000, 0x12, 0x10000, "Velk::Tarvic::ControllerNode", nullptr),
                 VELK_OM_ATT(ControllerNode, m_controlDomain, 104, 0x0, 0x3, 0x1, nullptr, kDomainDefault),
                 VELK_OM_ATT(ControllerNode, m_controlAxes, 105, 0x1c04000, 0x12, 0x10000, "Velk::Tarvic::AxisControlData", nullptr),
                 VELK_OM_ATT(ControllerNode, m_signalList, 106, 0xc04000, 0x12, 0x10000, "Velk::Tarvic::SignalRecord", nullptr),
                 VELK_OM_ATT(ControllerNode, m_synchronization, 107, 0x1804000, 0x4, 0x10000,
                             "Velk::Tarvic::ControllerSynchronization", nullptr),
                 VELK_OM_ATT(ControllerNode, m_description, 108, 0x10000200, 0x10, 0x0, nullptr, nullptr));

BaseCycleAngle<360> ControllerNode::GetUnitSynchronizationAngle() const
{
    // A unit without a synchronization object reads as 0 degrees, so it adds nothing to the
    // offsets below.
    ControllerSynchronization const* synchronization = GetControllerSynchronization();
    return synchronization ? synchronization->GetUnitSynchronizationAngle() : BaseCycleAngle<360>(0.0);
}

BaseCycleAngle<360> ControllerNode::GetParentSynchronizationAngle() const
{
    ControllerSynchronization const* synchronization = GetControllerSynchronization();
    return synchronization ? synchronization->GetParentSynchronizationAngle() : BaseCycleAngle<360>(0.0);
}

void ControllerNode::SetUnitSynchronizationAngle(BaseCycleAngle<360> angle)
{
    // Without a synchronization object the angle is dropped silently and the getter goes on
    // returning 0.
    if (ControllerSynchronization* synchronization = GetControllerSynchronization())
        synchronization->SetUnitSynchronizationAngle(angle);
}

void ControllerNode::SetParentSynchronizationAngle(BaseCycleAngle<360> angle)
{
    if (ControllerSynchronization* synchronization = GetControllerSynchronization())
        synchronization->SetParentSynchronizationAngle(angle);
}

BaseCycleAngle<360> ControllerNode::GetOffsetToParent() const
{
    // The unit stands at its own angle when the parent stands at the parent angle. With 30 for the
    // unit and 90 for the parent the difference is 30 - 90 = -60.
    return GetUnitSynchronizationAngle().GetValue() - GetParentSynchronizationAngle().GetValue();
}

BaseCycleAngle<360> ControllerNode::GetOffsetToRoot() const
{
    double offset = 0.0;
    // Starts with this unit and includes the root's own offset; the sum ends where GetParent
    // returns null.
    for (ControllerNode const* unit = this; unit != nullptr; unit = unit->GetParent())
        offset += unit->GetOffsetToParent().GetValue();
    return offset;
}

BaseCycleAngle<360> ControllerNode::GetAxisAngle(BaseCycleAngle<360> angle) const
{
    // Only wraps the angle; neither the offset to the parent nor the one to the root is added
    // here.
    return WrapCycleAngle(angle, GetControlDomain());
}

ControllerNode::AxisSet ControllerNode::GetAxes(bool recursive) const
{
    AxisSet axes;
    auto collect = [&](ControllerNode const* unit) {
        // The cast relies on m_controlAxes holding only AxisControlData, the class it is
        // registered with above.
        for (OM::Object* axis : unit->m_controlAxes)
            axes.insert(static_cast<AxisControlData*>(axis));
        // The flag is the visitor's answer to Traverse, so one visitor serves both the single unit
        // and the whole subtree.
        return recursive;
    };
    Traverse(collect);
    return axes;
}

ControllerNode::SignalSet ControllerNode::GetSignals(bool recursive) const
{
    SignalSet signals;
    auto collect = [&](ControllerNode const* unit) {
        for (OM::Object* signal : unit->m_signalList)
            signals.insert(static_cast<SignalRecord*>(signal));
        return recursive;
    };
    Traverse(collect);
    return signals;
}

// The unit itself is not part of the result. For A with child B and grandchild C, A gives {B}, or
// {B, C} when recursive.
ControllerNode::NodeSet ControllerNode::GetControllerNodes(bool recursive) const
{
    NodeSet units;
    for (OM::Object* child : m_children) {
        auto* unit = static_cast<ControllerNode*>(child);
        units.insert(unit);
        if (recursive) {
            NodeSet const below = unit->GetControllerNodes(true);
            units.insert(below.begin(), below.end());
        }
    }
    return units;
}

// Searches the subtree depth first. A unit does not count as its own dependent, and null gives
// false. The recursion ends only as long as the child links form no cycle.
bool ControllerNode::HasDependentControllerNode(ControllerNode const* unit) const
{
    if (unit == nullptr)
        return false;
    for (OM::Object* child : m_children) {
        auto const* own = static_cast<ControllerNode const*>(child);
        if (own == unit || own->HasDependentControllerNode(unit))
            return true;
    }
    return false;
}

double ControllerNode::AxisValueAt(AxisControlData const& axis, BaseCycleAngle<360> angle) const
{
    // A disabled axis gives 0.0 without being evaluated, so callers cannot tell it from an enabled
    // axis whose value is 0.
    return axis.IsEnabled() ? axis.GetValueAt(GetAxisAngle(angle)) : 0.0;
}

ControllerNode::AxisValues ControllerNode::GetAxesValuesAt(BaseCycleAngle<360> angle) const
{
    AxisValues values;
    for (OM::Object* object : m_controlAxes) {
        auto* axis = static_cast<AxisControlData*>(object);
        values[axis] = AxisValueAt(*axis, angle);
    }
    return values;
}

ControllerNode::AxisValues ControllerNode::GetAxesValuesFilteredAt(BaseCycleAngle<360> angle, AxisSet const& axes) const
{
    AxisValues values;
    for (OM::Object* object : m_controlAxes) {
        auto* axis = static_cast<AxisControlData*>(object);
        // Axes in the filter that this unit does not control get no entry, so the result can be
        // smaller than the filter.
        if (axes.count(axis) != 0)
            values[axis] = AxisValueAt(*axis, angle);
    }
    return values;
}

void ControllerNode::UpdateNodeSignals(BaseCycleAngle<360> angle)
{
    // Uses a buffer for this one call; the other overload lets a caller reuse one buffer over many
    // calls.
    TakenSignals scratch;
    UpdateNodeSignals(angle, scratch);
}

void ControllerNode::UpdateNodeSignals(BaseCycleAngle<360> angle, TakenSignals& scratch)
{
    // With their tags: a signal's observers may change this unit's signal list or delete signals while
    // told.
    scratch.clear();
    for (OM::Object* signal : m_signalList)
        scratch.emplace_back(signal->GetOMTag(), static_cast<SignalRecord*>(signal));
    // Walks the copy, so observers may edit m_signalList; a signal added meanwhile waits for the
    // next call. An observer that calls back in must not pass this same scratch, which would be
    // cleared under the loop.
    for (auto const& [tag, taken] : scratch)
        if (SignalRecord* signal = Detail::StillNamedBy(tag, taken, SignalRecordClassId))
            signal->Notify(angle);
}

void ControllerNode::NotifySignalObservers()
{
    for (SignalRecord* signal : GetSignalsInternal())
        signal->NotifyObservers();
}

ControllerNode* ControllerNodeFactory::Create(OM::Object const* owner)
{
    // The synchronization object is attached before the unit is handed out, because the builder
    // sets both synchronization angles right after Create and the setters need it.
    return Detail::CreateInOwnerPart<ControllerNode>(owner, [](ControllerNode& unit) {
        unit.SetControllerSynchronization(ControllerSynchronizationFactory::Create(&unit));
    });
}

}  // namespace Velk::Tarvic
