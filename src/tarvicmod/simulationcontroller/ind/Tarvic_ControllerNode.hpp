// A control unit of the controller tree: its own cycle angle, derived from its parent's through two
// synchronisation angles, its own control domain, and the axes and signals it controls.
//
// The tree's structure (parent, children, axes, signals) is changed only by Velk::Tarvic::ControllerTree,
// which keeps its invariants: a unit is among the children of the unit it names as parent, and an axis
// or a signal is controlled by at most one unit of the tree.
#pragma once

#include "om/Velk_PersistentClass.hpp"
#include "system/Velk_UString.hpp"
#include "tarvicmod/no/ind/Tarvic_BaseCycleDomain.hpp"
#include "tarvicmod/signal/ind/Tarvic_ManagedObjects.hpp"
#include "tarvicmod/signal/ind/Tarvic_SignalRecord.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_AxisControlData.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_ControllerSynchronization.hpp"

#include <map>
#include <set>
#include <vector>

namespace Velk::Tarvic {

class ControllerTree;

VELK_OM_CLASS_ID(ControllerNode);

class ControllerNode : public OM::VersionedObject {
    VELK_OM_CLASS(ControllerNode, OM::VersionedObject)
public:
    VELK_OM_ATTRIBUTE_ID(m_displayName);
    VELK_OM_ATTRIBUTE_ID(m_parent);
    VELK_OM_ATTRIBUTE_ID(m_children);
    VELK_OM_ATTRIBUTE_ID(m_controlDomain);
    VELK_OM_ATTRIBUTE_ID(m_controlAxes);
    VELK_OM_ATTRIBUTE_ID(m_signalList);
    VELK_OM_ATTRIBUTE_ID(m_synchronization);
    VELK_OM_ATTRIBUTE_ID(m_description);

    // Sets ordered by tag (creation order), so that every walk over them is the same on every run.
    using AxisSet = std::set<AxisControlData*, Detail::ByTag>;
    using SignalSet = std::set<SignalRecord*, Detail::ByTag>;
    using NodeSet = std::set<ControllerNode*, Detail::ByTag>;
    using AxisValues = std::map<AxisControlData*, double, Detail::ByTag>;

    UString GetDisplayName() const { return m_displayName.GetUString(); }
    void SetDisplayName(UString const& name) { OM::Pattern::SetUtf8(this, m_displayNameAttId, name); }
    UString GetDescription() const { return m_description.GetUString(); }
    void SetDescription(UString const& text) { OM::Pattern::SetUtf8(this, m_descriptionAttId, text); }
    /// Null for the root and for a unit that was removed.
    ControllerNode* GetParent() const { return OM::Pattern::GetReference<ControllerNode>(m_parent); }

    /// @throws 80000135 when the stored domain is below 1.
    BaseCycleDomain<360> GetControlDomain() const { return BaseCycleDomain<360>(m_controlDomain); }
    void SetControlDomain(BaseCycleDomain<360> const& domain)
    {
        OM::Pattern::SetValue(this, m_controlDomainAttId, m_controlDomain, static_cast<int>(domain));
    }

    ControllerSynchronization* GetControllerSynchronization() const
    {
        return OM::Pattern::GetReference<ControllerSynchronization>(m_synchronization);
    }
    /// 0.0 for a unit without its synchronisation object (which only a damaged part can have).
    BaseCycleAngle<360> GetUnitSynchronizationAngle() const;
    BaseCycleAngle<360> GetParentSynchronizationAngle() const;
    /// Undo-log the synchronisation object and store.
    void SetUnitSynchronizationAngle(BaseCycleAngle<360> angle);
    void SetParentSynchronizationAngle(BaseCycleAngle<360> angle);

    /// Unit synchronisation angle minus parent synchronisation angle.
    BaseCycleAngle<360> GetOffsetToParent() const;
    /// The sum of GetOffsetToParent over this unit and its ancestors, the root included.
    BaseCycleAngle<360> GetOffsetToRoot() const;
    /// angle wrapped into the unit's own domain. @throws 80000135 for a stored domain below 1.
    BaseCycleAngle<360> GetAxisAngle(BaseCycleAngle<360> angle) const;

    /// Pre-order from this unit, children in link order: visit(unit) returns whether to descend into
    /// that unit's children (false skips its subtree, not its siblings). The visitor must not change
    /// the tree's structure.
    template <class Visit>
    void Traverse(Visit&& visit);
    template <class Visit>
    void Traverse(Visit&& visit) const;

    /// The own axes (signals), with recursive those of every descendant too.
    AxisSet GetAxes(bool recursive) const;
    SignalSet GetSignals(bool recursive) const;
    /// The children, with recursive every descendant (never the unit itself).
    NodeSet GetControllerNodes(bool recursive) const;

    /// The first own axis (signal), in link order, for which predicate holds, or null.
    template <class Predicate>
    AxisControlData* FindAxis(Predicate&& predicate) const;
    template <class Predicate>
    SignalRecord* FindSignal(Predicate&& predicate) const;

    bool HasAxis(AxisControlData const* axis) const { return OM_has_link(this, m_controlAxesAttId, axis); }
    bool HasSignal(SignalRecord const* signal) const { return OM_has_link(this, m_signalListAttId, signal); }
    bool HasChild(ControllerNode const* unit) const { return OM_has_link(this, m_childrenAttId, unit); }
    /// Remove the link; true when there was one.
    bool RemoveAxis(AxisControlData const* axis) { return OM::Pattern::RemoveLink(this, m_controlAxesAttId, axis); }
    bool RemoveSignal(SignalRecord const* signal) { return OM::Pattern::RemoveLink(this, m_signalListAttId, signal); }
    void ClearAxis() { OM_remove_all_links(this, m_controlAxesAttId); }
    void ClearSignal() { OM_remove_all_links(this, m_signalListAttId); }

    /// Whether unit is a child of this unit or of one of its descendants; false for null.
    bool HasDependentControllerNode(ControllerNode const* unit) const;

    /// Every own axis at GetAxisAngle(angle): an enabled axis gives its value there, a disabled one 0.0.
    AxisValues GetAxesValuesAt(BaseCycleAngle<360> angle) const;
    /// The same for the own axes that are in axes.
    AxisValues GetAxesValuesFilteredAt(BaseCycleAngle<360> angle, AxisSet const& axes) const;
    /// The value the unit gives its own axis at the unit angle (the disabled rule included).
    double AxisValueAt(AxisControlData const& axis, BaseCycleAngle<360> angle) const;

    /// Notify(angle) on every own signal, in link order, with the angle as given.
    void UpdateNodeSignals(BaseCycleAngle<360> angle);
    /// The same, with scratch to hold the signals taken (its capacity is kept for the next call).
    using TakenSignals = std::vector<std::pair<tag_t, SignalRecord*>>;
    void UpdateNodeSignals(BaseCycleAngle<360> angle, TakenSignals& scratch);
    /// NotifyObservers on every own signal.
    void NotifySignalObservers();

    /// The own axes, signals and children in link order.
    std::vector<AxisControlData*> GetAxesInternal() const { return OM::Pattern::List<AxisControlData>(m_controlAxes); }
    std::vector<SignalRecord*> GetSignalsInternal() const { return OM::Pattern::List<SignalRecord>(m_signalList); }
    std::vector<ControllerNode*> GetChildren() const { return OM::Pattern::List<ControllerNode>(m_children); }
    OM::LinkSetIterator<AxisControlData> GetAxesRange() const { return OM::Pattern::Range<AxisControlData>(m_controlAxes); }
    OM::LinkSetIterator<ControllerNode> GetChildrenRange() const { return OM::Pattern::Range<ControllerNode>(m_children); }
    bool HasOwnSignals() const { return !m_signalList.empty(); }

private:
    friend class ControllerTree;
    friend class ControllerNodeFactory;
    bool AddAxisInternal(AxisControlData const* axis) { return OM::Pattern::AddLink(this, m_controlAxesAttId, axis); }
    bool AddSignalInternal(SignalRecord const* signal) { return OM::Pattern::AddLink(this, m_signalListAttId, signal); }
    bool AddChild(ControllerNode const* unit) { return OM::Pattern::AddLink(this, m_childrenAttId, unit); }
    bool RemoveChild(ControllerNode const* unit) { return OM::Pattern::RemoveLink(this, m_childrenAttId, unit); }
    void ClearChildren() { OM_remove_all_links(this, m_childrenAttId); }
    void SetParent(ControllerNode* parent) { OM::Pattern::SetReference(this, m_parentAttId, parent); }
    void SetControllerSynchronization(ControllerSynchronization* synchronization)
    {
        OM::Pattern::SetReference(this, m_synchronizationAttId, synchronization);
    }

    OM::Utf8String m_displayName;
    OM::Object* m_parent = nullptr;
    OM::LinkSet m_children;
    int m_controlDomain = 1;
    OM::LinkSet m_controlAxes;
    OM::LinkSet m_signalList;
    OM::Object* m_synchronization = nullptr;
    OM::Utf8String m_description;
};

class ControllerNodeFactory {
public:
    /// A new unit in the part of owner, with its synchronisation object (both angles 0.0), domain 1.
    static ControllerNode* Create(OM::Object const* owner);
};

template <class Visit>
void ControllerNode::Traverse(Visit&& visit)
{
    if (!visit(this))
        return;
    for (OM::Object* child : m_children)
        static_cast<ControllerNode*>(child)->Traverse(visit);
}

template <class Visit>
void ControllerNode::Traverse(Visit&& visit) const
{
    if (!visit(this))
        return;
    for (OM::Object* child : m_children)
        static_cast<ControllerNode const*>(child)->Traverse(visit);
}

template <class Predicate>
AxisControlData* ControllerNode::FindAxis(Predicate&& predicate) const
{
    for (OM::Object* axis : m_controlAxes)
        if (predicate(static_cast<AxisControlData*>(axis)))
            return static_cast<AxisControlData*>(axis);
    return nullptr;
}

template <class Predicate>
SignalRecord* ControllerNode::FindSignal(Predicate&& predicate) const
{
    for (OM::Object* signal : m_signalList)
        if (predicate(static_cast<SignalRecord*>(signal)))
            return static_cast<SignalRecord*>(signal);
    return nullptr;
}

}  // namespace Velk::Tarvic
