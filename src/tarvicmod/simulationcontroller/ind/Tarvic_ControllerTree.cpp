/*
 * Searches, evaluates and edits a tree of control units by walking down from its root. Angles
 * travel down as unwrapped sums and are wrapped separately for each unit, both for the queries and
 * for switching signals. Structural edits check all their refusals first, then change links in
 * small steps under an undo mark, each step announced to a counter that can inject a failure.
 * Signal updates work on a list of units and angles taken beforehand, held in static arrays that
 * are leased per nesting level.
 */
#include "tarvicmod/simulationcontroller/ind/Tarvic_ControllerTree.hpp"

#include "system/Velk_Error.hpp"
#include "tarvicmod/utilities/ind/Tarvic_RunUnderUndoMark.hpp"
#include "undo/Velk_Undo.hpp"
#include "update/Velk_Update.hpp"

#include <exception>
#include <memory>
#include <utility>

namespace Velk::Tarvic {

VELK_OM_REGISTER(ControllerTree, "Velk::Tarvic::ControllerTree", 100, 0x0, "Velk::OM::VersionedObject",
                 "Velk::Tarvic::ControllerTree", 1, VELK_OM_SIZE(ControllerTree), 409306371u,
                 VELK_OM_ATT(ControllerTree, m_rootController, 101, 0x1804000, 0x4, 0x10000,
                             "Velk::Tarvic::ControllerNode", nullptr));

namespace {

// The number of the change that is to fail; 0 lets every change pass.
int s_failAtChange = 0;
// Runs on across edits until FailAtChange sets it back to 0.
int s_changesCounted = 0;

// Every change of a marked edit passes here first, so that a test can fail each one in turn.
void Change()
{
    // Counted before the test, so the number includes the change that fails. With FailAtChange(3),
    // two changes pass, the third raises, and later ones pass again because the count has moved
    // beyond 3.
    ++s_changesCounted;
    if (s_failAtChange != 0 && s_changesCounted == s_failAtChange)
        VELK_RAISE(Error::Severe::SystemExceptionCode, "Injected failure at change %d of a controller tree edit",
                   s_changesCounted);
}

// The arrays of one signal update, kept from step to step so that a step allocates nothing. An observer
// told of a signal may set the angle again, so each nesting level leases arrays of its own. They are
// plain statics, as the object manager's session is (a thread-local with a destructor would keep the
// library loaded after it is closed).
struct SignalScratch {
    struct UnitAngle {
        // Kept beside the pointer so that the unit can be looked up again before the pointer is
        // used.
        tag_t tag;
        ControllerNode* unit;
        BaseCycleAngle<360> angle;
    };
    std::vector<UnitAngle> unitAngles;
    ControllerNode::TakenSignals signals;

    class Lease {
    public:
        // Clearing drops the entries of the previous step but keeps the capacity.
        Lease() : scratch(Acquire()) { scratch.unitAngles.clear(); }
        // Runs on an exception too, so the depth always matches the number of live leases.
        ~Lease() { --Depth(); }
        Lease(Lease const&) = delete;
        Lease& operator=(Lease const&) = delete;
        SignalScratch& scratch;

    private:
        static std::size_t& Depth()
        {
            static std::size_t depth = 0;
            return depth;
        }
        static SignalScratch& Acquire()
        {
            // Held by pointer because a nested lease may grow this vector while outer levels still
            // hold references to their scratch. The first lease creates level 0, one nested in it
            // level 1; once both have ended, the next lease gets level 0 again.
            static std::vector<std::unique_ptr<SignalScratch>> levels;
            std::size_t& depth = Depth();
            if (levels.size() == depth)
                levels.push_back(std::make_unique<SignalScratch>());
            // The depth rises only after the level exists, so a failed allocation leaves it
            // unchanged.
            return *levels[depth++];
        }
    };
};

}  // namespace

namespace ControllerTreeTesting {

void FailAtChange(int n)
{
    s_failAtChange = n;
    s_changesCounted = 0;
}

int ChangesCounted()
{
    return s_changesCounted;
}

}  // namespace ControllerTreeTesting

// ---- names ---------------------------------------------------------------------------------------------

UString ControllerTree::GetDisplayName() const
{
    ControllerNode const* root = GetRootController();
    if (ERROR_NEVER(nullptr == root))
        return {};
    return root->GetDisplayName();
}

void ControllerTree::SetDisplayName(UString const& name)
{
    ControllerNode* root = GetRootController();
    if (ERROR_NEVER(nullptr == root))
        return;
    root->SetDisplayName(name);
}

UString ControllerTree::GetDescription() const
{
    ControllerNode const* root = GetRootController();
    if (ERROR_NEVER(nullptr == root))
        return {};
    return root->GetDescription();
}

void ControllerTree::SetDescription(UString const& text)
{
    ControllerNode* root = GetRootController();
    if (ERROR_NEVER(nullptr == root))
        return;
    root->SetDescription(text);
}

// ---- queries -------------------------------------------------------------------------------------------

ControllerNode* ControllerTree::FindAxisController(AxisControlData const* axis) const
{
    if (axis == nullptr)
        return nullptr;
    // The search includes the root, so an axis the root controls is found as well. At most one
    // unit can match while invariant 2 holds.
    return FindControllerNode([&](ControllerNode const* unit) { return unit->HasAxis(axis); });
}

ControllerNode* ControllerTree::FindSignalController(SignalRecord const* signal) const
{
    if (signal == nullptr)
        return nullptr;
    return FindControllerNode([&](ControllerNode const* unit) { return unit->HasSignal(signal); });
}

ControllerNode::AxisSet ControllerTree::GetAxes() const
{
    ControllerNode const* root = GetRootController();
    return root ? root->GetAxes(true) : ControllerNode::AxisSet{};
}

ControllerNode::SignalSet ControllerTree::GetSignals() const
{
    ControllerNode const* root = GetRootController();
    return root ? root->GetSignals(true) : ControllerNode::SignalSet{};
}

ControllerNode::NodeSet ControllerTree::GetControllerNodes() const
{
    ControllerNode const* root = GetRootController();
    return root ? root->GetControllerNodes(true) : ControllerNode::NodeSet{};
}

int ControllerTree::GetControllerNodesNumber() const
{
    // Builds the whole set just to count it, and leaves out the root: a tree with only its root
    // gives 0.
    return static_cast<int>(GetControllerNodes().size());
}

bool ControllerTree::HasControllerNode(ControllerNode const* unit) const
{
    // False for null and for the root itself. The edits below lean on this and pass their unit
    // here without a null check of their own.
    ControllerNode const* root = GetRootController();
    return root != nullptr && root->HasDependentControllerNode(unit);
}

ControllerTree::CycleAngles ControllerTree::GetSynchronizedCycleAngle(BaseCycleAngle<360> angle,
                                                                      BaseCycleDomain<360> const& domain) const
{
    CycleAngles angles;
    ControllerNode* root = GetRootController();
    if (root == nullptr)
        return angles;
    // The lambda receives itself as self in order to recurse. The sum handed down stays unwrapped:
    // with the root at 350 and offsets of 20 and then -30, the child gets 370 and the grandchild
    // 340, and each is wrapped only for its own entry.
    auto walk = [&](auto&& self, ControllerNode* unit, double unwrapped) -> void {
        angles[unit] = WrapCycleAngle(BaseCycleAngle<360>(unwrapped), domain);
        for (ControllerNode* child : unit->GetChildrenRange())
            self(self, child, unwrapped + child->GetOffsetToParent().GetValue());
    };
    walk(walk, root, angle.GetValue());
    return angles;
}

ControllerNode::AxisValues ControllerTree::GetSynchronizedValuesAt(BaseCycleAngle<360> angle,
                                                                   BaseCycleDomain<360> const& domain) const
{
    ControllerNode::AxisValues values;
    ForEachSynchronizedValue(angle, domain, [&](ControllerNode const*, AxisControlData* axis, double value) {
        // Were an axis linked to two units, emplace would keep the value of the first one in
        // pre-order.
        values.emplace(axis, value);
    });
    return values;
}

ControllerNode::AxisValues ControllerTree::GetSynchronizedValuesFilteredAt(BaseCycleAngle<360> angle,
                                                                           BaseCycleDomain<360> const& domain,
                                                                           ControllerNode::AxisSet const& axes) const
{
    ControllerNode::AxisValues values;
    ForEachSynchronizedValue(angle, domain, [&](ControllerNode const*, AxisControlData* axis, double value) {
        // The filter acts after evaluation, so it shortens the result, not the work. An axis in
        // axes that no unit controls is simply absent from the result.
        if (axes.count(axis) != 0)
            values.emplace(axis, value);
    });
    return values;
}

void ControllerTree::UpdateSynchronizedSignals(BaseCycleAngle<360> angle, BaseCycleDomain<360> const& domain)
{
    ControllerNode* root = GetRootController();
    // Without a signal in the tree no observer is told anything: there is nothing to switch.
    auto hasSignal = [](auto&& self, ControllerNode const* unit) -> bool {
        if (unit->HasOwnSignals())
            return true;
        for (ControllerNode const* child : unit->GetChildrenRange())
            if (self(self, child))
                return true;
        return false;
    };
    if (root != nullptr && hasSignal(hasSignal, root)) {
        // Held until the end of this block, so it is given back before the host update runs.
        SignalScratch::Lease const lease;
        auto& unitAngles = lease.scratch.unitAngles;
        // The unit angles are taken first, with the units' tags: a signal's observers may change the tree
        // while told.
        auto walk = [&](auto&& self, ControllerNode* unit, double unwrapped) -> void {
            unitAngles.push_back({unit->GetOMTag(), unit, WrapCycleAngle(BaseCycleAngle<360>(unwrapped), domain)});
            for (ControllerNode* child : unit->GetChildrenRange())
                self(self, child, unwrapped + child->GetOffsetToParent().GetValue());
        };
        walk(walk, root, angle.GetValue());
        // Each unit is looked up just before its turn, since observers of an earlier unit may have
        // deleted it. A nested update fills arrays of another level, so this list stays intact
        // during the loop. Angles are those taken at the start, even if an observer has since
        // changed an offset.
        for (auto const& [tag, taken, unitAngle] : unitAngles)
            if (ControllerNode* unit = Detail::StillNamedBy(tag, taken, ControllerNodeClassId))
                unit->UpdateNodeSignals(unitAngle, lease.scratch.signals);
    }
    UPDATE_do_update();
}

void ControllerTree::NotifySignalObservers()
{
    // Walks the live tree, without a list taken first, so the structure must stay unchanged until
    // the walk ends.
    if (ControllerNode* root = GetRootController())
        root->Traverse([](ControllerNode* unit) {
            unit->NotifySignalObservers();
            return true;
        });
}

// ---- edits ---------------------------------------------------------------------------------------------

bool ControllerTree::AddControllerNode(ControllerNode* unit, ControllerNode* parent)
{
    ControllerNode* root = GetRootController();
    // The root needs its own test because HasControllerNode is false for it.
    if (unit == nullptr || root == nullptr || unit == root || HasControllerNode(unit))
        return false;
    if (parent != nullptr && !HasControllerNode(parent))
        return false;
    ControllerNode* const newParent = parent ? parent : root;
    Util::RunUnderUndoMark("\"Add Controller Mark\"", [&] {
        // Must come before the unit is attached: until then FindAxisController sees only the
        // tree's present units, afterwards it could find the new subtree's own link and remove
        // that. If the root controls an axis that the subtree also brings, the root loses it.
        // GetAxes returns a separate set, so removing links does not disturb the loop.
        for (AxisControlData* axis : unit->GetAxes(true)) {
            if (ControllerNode* controller = FindAxisController(axis)) {
                Change();
                controller->RemoveAxis(axis);
            }
        }
        // Signals follow the same rule as axes, so that no signal is switched twice in one step at two
        // different unit angles.
        for (SignalRecord* signal : unit->GetSignals(true)) {
            if (ControllerNode* controller = FindSignalController(signal)) {
                Change();
                controller->RemoveSignal(signal);
            }
        }
        Change();
        unit->SetParent(newParent);
        Change();
        newParent->AddChild(unit);
    });
    return true;
}

bool ControllerTree::MoveControllerNode(ControllerNode* unit, ControllerNode* newParent)
{
    ControllerNode* root = GetRootController();
    // Also refuses the root, for which HasControllerNode is false.
    if (unit == nullptr || unit == newParent || !HasControllerNode(unit))
        return false;
    // Moving a unit below its own descendant would close a cycle and cut both off from the root.
    if (newParent != nullptr && (!HasControllerNode(newParent) || unit->HasDependentControllerNode(newParent)))
        return false;
    ControllerNode* const nodeToMove = unit;
    if (ERROR_NEVER(nodeToMove == GetRootController()))
        return false;
    ControllerNode* const oldParent = unit->GetParent();
    if (ERROR_NEVER(oldParent == nullptr))
        return false;
    ControllerNode* const target = newParent ? newParent : root;
    Util::RunUnderUndoMark("\"Move Controller Mark\"", [&] {
        Change();
        // Removal comes first because target may be oldParent; in the other order the removal
        // would come last and take the unit out of its parent's children.
        oldParent->RemoveChild(unit);
        Change();
        target->AddChild(unit);
        Change();
        // The unit's synchronisation angles stay as they are, so its offset now counts from the
        // new parent's angle.
        unit->SetParent(target);
    });
    return true;
}

bool ControllerTree::RemoveControllerNode(ControllerNode* unit)
{
    if (!HasControllerNode(unit))
        return false;
    ControllerNode* const node = unit;
    if (ERROR_NEVER(node == GetRootController()))
        return false;
    // Read before the edit, which sets the unit's parent to null in its first step.
    ControllerNode* const parentNode = unit->GetParent();
    if (ERROR_NEVER(parentNode == nullptr))
        return false;
    Util::RunUnderUndoMark("\"Remove Controller Mark\"", [&] {
        Change();
        unit->SetParent(nullptr);
        Change();
        parentNode->RemoveChild(unit);
        // GetChildren gives a separate list. The children keep their own offsets but lose the
        // removed unit's: with the parent at 100, the unit's offset 20 and a child's 5, the child
        // goes from 125 to 105.
        for (ControllerNode* child : unit->GetChildren()) {
            Change();
            child->SetParent(parentNode);
            Change();
            parentNode->AddChild(child);
        }
        Change();
        // Without this the detached unit would still list children that name another parent,
        // against invariant 1.
        unit->ClearChildren();
    });
    return true;
}

bool ControllerTree::MoveAxis(AxisControlData* axis, ControllerNode* unit)
{
    if (!HasControllerNode(unit))
        return false;
    // Null for a null axis as well, so that case is refused here.
    ControllerNode* const current = FindAxisController(axis);
    if (current == nullptr)
        return false;
    // Returns before the mark is set, so a move that changes nothing leaves no undo step.
    if (current == unit)
        return true;
    Util::RunUnderUndoMark("\"Move Axis Mark\"", [&] {
        Change();
        current->RemoveAxis(axis);
        Change();
        unit->AddAxisInternal(axis);
    });
    return true;
}

bool ControllerTree::MoveSignal(SignalRecord* signal, ControllerNode* unit)
{
    if (!HasControllerNode(unit))
        return false;
    ControllerNode* const current = FindSignalController(signal);
    if (current == nullptr)
        return false;
    if (current == unit)
        return true;
    Util::RunUnderUndoMark("\"Move Signal Mark\"", [&] {
        Change();
        // Added before it is removed, so the signal briefly has two controllers inside the mark.
        // This works only because current and unit are known to differ here.
        unit->AddSignalInternal(signal);
        Change();
        current->RemoveSignal(signal);
    });
    return true;
}

bool ControllerTree::AddAxis(AxisControlData* axis, ControllerNode* unit)
{
    // The search covers the root, so an axis the root controls is refused too and has to be moved
    // with MoveAxis. The root itself is refused as a target.
    if (axis == nullptr || FindAxisController(axis) != nullptr || !HasControllerNode(unit))
        return false;
    return unit->AddAxisInternal(axis);
}

bool ControllerTree::AddSignal(SignalRecord* signal, ControllerNode* unit)
{
    if (signal == nullptr || FindSignalController(signal) != nullptr || !HasControllerNode(unit))
        return false;
    return unit->AddSignalInternal(signal);
}

bool ControllerTree::RemoveAxis(AxisControlData* axis)
{
    ControllerNode* const controller = FindAxisController(axis);
    // Works for axes of the root too, unlike the calls that take a target unit.
    return controller != nullptr && controller->RemoveAxis(axis);
}

bool ControllerTree::RemoveSignal(SignalRecord* signal)
{
    ControllerNode* const controller = FindSignalController(signal);
    return controller != nullptr && controller->RemoveSignal(signal);
}

ControllerTree* ControllerTreeFactory::Create(OM::Object const* owner)
{
    return Detail::CreateInOwnerPart<ControllerTree>(owner, [](ControllerTree& tree) {
        // The tree is the owner passed on, so the root unit is created in the same part as the
        // tree.
        tree.SetRootController(ControllerNodeFactory::Create(&tree));
    });
}

}  // namespace Velk::Tarvic
