// The tree of control units of a part's simulation controller.
//
// Invariants, kept by the edit operations below:
//  1. A unit is among the children of the unit it names as parent, and of no other unit.
//  2. An axis is controlled by at most one unit of the tree, and so is a signal.
//  3. A unit is in the tree when it is a strict descendant of the root: the root itself is not "in the
//     tree", so it is never an explicit target; a null parent means the root.
//
// Unit angles. The root takes the simulation angle as given; every other unit adds its offset to its
// parent (unit synchronisation angle minus parent synchronisation angle) to its parent's unwrapped
// angle; each sum is then wrapped once into the simulation domain. An axis is evaluated at that angle
// wrapped again into its own unit's control domain.
//
// Order. Every walk is in pre-order from the root, children and own axes and signals in link order;
// sets and maps of objects are ordered by tag. Nothing depends on addresses.
//
// Edits. The structural edits (add, move, remove a unit; move an axis or a signal) check their
// refusals first and change nothing when they refuse. Otherwise they run under a host undo mark (its
// name with double quotes around it, e.g. "\"Add Controller Mark\""): on success the mark stays; when
// an error leaves the edit, it becomes a severe error, everything is undone to the mark, the mark is
// deleted and the error is raised again, so the tree is exactly as before the call.
#pragma once

#include "tarvicmod/simulationcontroller/ind/Tarvic_ControllerNode.hpp"

namespace Velk::Tarvic {

VELK_OM_CLASS_ID(ControllerTree);

class ControllerTree : public OM::VersionedObject {
    VELK_OM_CLASS(ControllerTree, OM::VersionedObject)
public:
    VELK_OM_ATTRIBUTE_ID(m_rootController);

    using CycleAngles = std::map<ControllerNode*, BaseCycleAngle<360>, Detail::ByTag>;

    ControllerNode* GetRootController() const { return OM::Pattern::GetReference<ControllerNode>(m_rootController); }

    /// Those of the root unit (a missing root: the assertion "nullptr == root", empty text, no change).
    UString GetDisplayName() const;
    void SetDisplayName(UString const& name);
    UString GetDescription() const;
    void SetDescription(UString const& text);

    /// The first match in pre-order from the root (root included), or null.
    template <class Predicate>
    AxisControlData* FindAxis(Predicate&& predicate) const;
    template <class Predicate>
    SignalRecord* FindSignal(Predicate&& predicate) const;
    template <class Predicate>
    ControllerNode* FindControllerNode(Predicate&& predicate) const;
    /// The first unit in pre-order (root included) that controls the axis (signal), or null.
    ControllerNode* FindAxisController(AxisControlData const* axis) const;
    ControllerNode* FindSignalController(SignalRecord const* signal) const;

    ControllerNode::AxisSet GetAxes() const;
    ControllerNode::SignalSet GetSignals() const;
    /// Every unit below the root.
    ControllerNode::NodeSet GetControllerNodes() const;
    int GetControllerNodesNumber() const;
    /// Whether unit is a strict descendant of the root (invariant 3).
    bool HasControllerNode(ControllerNode const* unit) const;

    /// The angle of every unit (root included) for the simulation angle and domain.
    /// @throws 80000180 for an angle that is not finite.
    CycleAngles GetSynchronizedCycleAngle(BaseCycleAngle<360> angle, BaseCycleDomain<360> const& domain) const;
    /// Every axis of every unit, at its unit's angle.
    ControllerNode::AxisValues GetSynchronizedValuesAt(BaseCycleAngle<360> angle, BaseCycleDomain<360> const& domain) const;
    ControllerNode::AxisValues GetSynchronizedValuesFilteredAt(BaseCycleAngle<360> angle, BaseCycleDomain<360> const& domain,
                                                               ControllerNode::AxisSet const& axes) const;
    /// visit(unit, axis, value) for every axis, units in pre-order and axes in link order, each at its
    /// unit's angle. The fast path of the controller's axis values.
    template <class Visit>
    void ForEachSynchronizedValue(BaseCycleAngle<360> angle, BaseCycleDomain<360> const& domain, Visit&& visit) const;
    /// Switches every signal of every unit (units in pre-order) with its unit's angle, then runs one
    /// host update, also when there is no signal.
    void UpdateSynchronizedSignals(BaseCycleAngle<360> angle, BaseCycleDomain<360> const& domain);
    /// NotifyObservers of every signal, units in pre-order.
    void NotifySignalObservers();

    // Edits: false when refused (nothing changed). See the file comment for marks and rollback.

    /// Attaches unit under parent (the root when null). Refused: unit null, the root, or already in
    /// the tree; a non-null parent not in the tree. Every axis and signal of the unit's subtree is first
    /// taken from the unit of the tree that controlled it. Mark "Add Controller Mark".
    bool AddControllerNode(ControllerNode* unit, ControllerNode* parent);
    /// Refused: unit null, equal to newParent or not in the tree; a non-null newParent not in the tree
    /// or inside the unit's subtree. Mark "Move Controller Mark".
    bool MoveControllerNode(ControllerNode* unit, ControllerNode* newParent);
    /// Detaches unit and hands its children, in order, to its parent. The unit keeps its axes and
    /// signals and is not deleted. Refused: unit not in the tree. Mark "Remove Controller Mark".
    bool RemoveControllerNode(ControllerNode* unit);
    /// Refused: unit not in the tree; no unit controls the axis. true at once when the unit already
    /// controls it. Mark "Move Axis Mark".
    bool MoveAxis(AxisControlData* axis, ControllerNode* unit);
    /// The same for a signal. Mark "Move Signal Mark".
    bool MoveSignal(SignalRecord* signal, ControllerNode* unit);
    /// No mark. Refused: a unit already controls it; unit not in the tree.
    bool AddAxis(AxisControlData* axis, ControllerNode* unit);
    bool AddSignal(SignalRecord* signal, ControllerNode* unit);
    /// No mark. Refused: no unit controls it.
    bool RemoveAxis(AxisControlData* axis);
    bool RemoveSignal(SignalRecord* signal);

private:
    friend class ControllerTreeFactory;
    void SetRootController(ControllerNode* root) { OM::Pattern::SetReference(this, m_rootControllerAttId, root); }

    OM::Object* m_rootController = nullptr;
};

class ControllerTreeFactory {
public:
    /// A new tree in the part of owner, with its root unit.
    static ControllerTree* Create(OM::Object const* owner);
};

namespace ControllerTreeTesting {

/// Fault injection for the marked edits: the n-th change of the following edits (counted from 1
/// across edits) raises a plain error before it is made; 0 turns it off.
void FailAtChange(int n);
/// The number of changes made by marked edits since the last FailAtChange.
int ChangesCounted();

}  // namespace ControllerTreeTesting

template <class Predicate>
AxisControlData* ControllerTree::FindAxis(Predicate&& predicate) const
{
    AxisControlData* found = nullptr;
    if (ControllerNode const* root = GetRootController())
        root->Traverse([&](ControllerNode const* unit) {
            if (found == nullptr)
                found = unit->FindAxis(predicate);
            return found == nullptr;
        });
    return found;
}

template <class Predicate>
SignalRecord* ControllerTree::FindSignal(Predicate&& predicate) const
{
    SignalRecord* found = nullptr;
    if (ControllerNode const* root = GetRootController())
        root->Traverse([&](ControllerNode const* unit) {
            if (found == nullptr)
                found = unit->FindSignal(predicate);
            return found == nullptr;
        });
    return found;
}

template <class Predicate>
ControllerNode* ControllerTree::FindControllerNode(Predicate&& predicate) const
{
    ControllerNode* found = nullptr;
    if (ControllerNode* root = GetRootController())
        root->Traverse([&](ControllerNode* unit) {
            if (found == nullptr && predicate(unit))
                found = unit;
            return found == nullptr;
        });
    return found;
}

template <class Visit>
void ControllerTree::ForEachSynchronizedValue(BaseCycleAngle<360> angle, BaseCycleDomain<360> const& domain,
                                              Visit&& visit) const
{
    ControllerNode const* root = GetRootController();
    if (root == nullptr)
        return;
    // Unwrapped unit angles go down the tree; each is wrapped once for its own unit.
    auto walk = [&](auto&& self, ControllerNode const* unit, double unwrapped) -> void {
        BaseCycleAngle<360> const unitAngle = WrapCycleAngle(BaseCycleAngle<360>(unwrapped), domain);
        // The unit's angle in its own control domain is the same for all its axes: it is taken at the
        // first enabled one (as AxisValueAt would) and kept for the rest.
        bool haveAxisAngle = false;
        BaseCycleAngle<360> axisAngle;
        for (AxisControlData* axis : unit->GetAxesRange()) {
            if (!axis->IsEnabled()) {
                visit(unit, axis, 0.0);
                continue;
            }
            if (!haveAxisAngle) {
                axisAngle = unit->GetAxisAngle(unitAngle);
                haveAxisAngle = true;
            }
            visit(unit, axis, axis->GetValueAt(axisAngle));
        }
        for (ControllerNode* child : unit->GetChildrenRange())
            self(self, child, unwrapped + child->GetOffsetToParent().GetValue());
    };
    walk(walk, root, angle.GetValue());
}

}  // namespace Velk::Tarvic
