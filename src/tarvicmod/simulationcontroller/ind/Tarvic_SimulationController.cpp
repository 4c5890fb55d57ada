#include "tarvicmod/simulationcontroller/ind/Tarvic_SimulationController.hpp"

#include "om/Velk_ObjectManager.hpp"
#include "tarvicmod/signal/ind/Tarvic_SignalRecordImpl.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_AxisControlColumn.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_UnitControllerImpl.hpp"
#include "update/Velk_Update.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <unordered_map>

namespace Velk::Tarvic {

namespace {

bool const g_controllerWatched = [] {
    for (const char* name :
         {"Velk::Tarvic::SimulationController", "Velk::Tarvic::SimulationControllerDriver",
          "Velk::Tarvic::ControllerTree", "Velk::Tarvic::ControllerNode", "Velk::Tarvic::ControllerSynchronization",
          "Velk::Tarvic::AxisControlData", "Velk::Tarvic::ControlColumn", "Velk::Tarvic::ControlledAxesData",
          "Velk::Tarvic::SimulationControlData", "Velk::Tarvic::ControlItemManager", "Velk::Tarvic::SignalRecord",
          "Velk::Tarvic::SignalList", "Velk::Tarvic::SignalHolderManager", "Velk::Tarvic::MountPointSignalHolder",
          "Velk::Tarvic::SignalSynchronizer", "Velk::Tarvic::SignalSynchronizerRule",
          "Velk::Tarvic::SignalSynchronizerManager"})
        OM::WatchChanges(name, kControllerWatchGroup);
    return true;
}();

// The last angle a controller was set to in full, and the controller stamp after it.
struct AngleSet {
    SimulationController const* controller = nullptr;
    std::uint64_t angleBits = 0;
    std::uint64_t stamp = 0;
};
AngleSet g_lastAngleSet;
// Calls of SetCurrentAngle begun: a call that another began inside (an observer setting an angle) does
// not note its own.
std::uint64_t g_angleSetCalls = 0;

}  // namespace

VELK_OM_REGISTER(SimulationController, "Velk::Tarvic::SimulationController", 1000, 0x0, "Velk::OM::VersionedObject",
                 "Velk::Tarvic::SimulationController", 2, VELK_OM_SIZE(SimulationController), 2664276280u,
                 VELK_OM_OPTIONAL_ATT(SimulationController, m_stepSize, 1001, 0x4008000, 0x6, 0x0, nullptr, nullptr),
                 VELK_OM_OPTIONAL_ATT(SimulationController, m_currentAngle, 1002, 0x4008000, 0x6, 0x0, nullptr, nullptr),
                 VELK_OM_OPTIONAL_ATT(SimulationController, m_strokeRate, 1003, 0x4008000, 0x6, 0x0, nullptr, nullptr),
                 VELK_OM_OPTIONAL_ATT(SimulationController, m_controlData, 1004, 0x4c0c000, 0x4, 0x10000,
                                      "Velk::Tarvic::ControlledAxesData", nullptr),
                 VELK_OM_ATT(SimulationController, m_controllerDriver, 1005, 0x1a04000, 0x4, 0x10000,
                             "Velk::Tarvic::SimulationControllerDriver", nullptr),
                 VELK_OM_ATT(SimulationController, m_controllerTree, 1006, 0x1804000, 0x4, 0x10000,
                             "Velk::Tarvic::ControllerTree", nullptr),
                 VELK_OM_ATT(SimulationController, m_camControllerUnit, 1007, 0x1c04000, 0x4, 0x10000,
                             "Velk::Tarvic::ControllerNode", nullptr),
                 VELK_OM_ATT(SimulationController, m_defaultControllerUnit, 1008, 0x1c04000, 0x4, 0x10000,
                             "Velk::Tarvic::ControllerNode", nullptr),
                 VELK_OM_SYSTEM_ATT(SimulationController, "om_opt_att_values", 0xC00003E8, 0x10000, 0x4, 0x10000,
                                    "Velk::OM::OptAttValue"));

VELK_OM_REGISTER(QVKimController, "Velk::Tarvic::QVKimController", 1000, 0x0, "Velk::Tarvic::SimulationController",
                 "Velk::Tarvic::QVKimController", 2, VELK_OM_SIZE(QVKimController), 1037980815u,
                 VELK_OM_OPTIONAL_ATT(QVKimController, m_kimRootComponent, 1001, 0x5c0c000, 0x4, 0x10000,
                                      "Velk::QV_KIM_component", nullptr));

namespace {

// What a step reads of a controller tree, laid out in step order, for as long as none of the objects it
// was read from changes: the units in pre-order with their offsets, and every axis with its unit and, for
// a column, its entries and period. The tree's classes are watched in kControllerStructureWatchGroup,
// whose stamp moves with every write to them, their creation, deletion, undo and load (and with nothing
// the kinematics caches or a new angle do); a table is kept only for the stamp it was read under.
//
// At 10,000 axes the axis objects and their tables are spread over far more memory than stays in cache
// from one step to the next; a step over this table reads it in order, and a column's own table only
// when its angle leaves the entries its window holds.
bool const g_treeWatched = [] {
    for (const char* name : {"Velk::Tarvic::ControllerTree", "Velk::Tarvic::ControllerNode",
                             "Velk::Tarvic::ControllerSynchronization", "Velk::Tarvic::AxisControlData"})
        OM::WatchChanges(name, kControllerStructureWatchGroup);
    return true;
}();

struct StepTable {
    struct Unit {
        ControllerNode const* unit;
        std::size_t parent;     // index in units; the root is its own parent
        double offsetToParent;  // GetOffsetToParent, read for every unit but the root
        bool hasEnabledAxis;    // only then is its control domain read
    };
    enum class Kind : unsigned char { Disabled, Column, Other };
    // A column's entries near the angle of the last step, copied here: angles that advance read them in
    // turn, and only every kWindow-th step goes to the column's own table.
    static constexpr int kWindow = 16;
    struct Axis {
        double const* entries;  // a column's entries, count of them
        int count;
        double period;
        std::uint32_t unit;
        Kind kind;
        mutable int windowFirst = -kWindow;  // entries windowFirst onwards (none yet)
        mutable std::array<double, kWindow> window{};

        double Entry(int k) const
        {
            auto const at = static_cast<unsigned>(k - windowFirst);
            if (at < static_cast<unsigned>(kWindow))
                return window[at];
            // The first entry, where the last segment leads back, is read where it lies.
            if (k == 0)
                return entries[0];
            windowFirst = k & ~(kWindow - 1);
            double const* const from = entries + windowFirst;
            // A copy of a fixed count stays inline; the last, shorter window of a column is copied in turn.
            if (count - windowFirst >= kWindow) {
                for (int e = 0; e < kWindow; ++e)
                    window[static_cast<std::size_t>(e)] = from[e];
            } else {
                for (int e = 0; e < count - windowFirst; ++e)
                    window[static_cast<std::size_t>(e)] = from[e];
            }
            return window[static_cast<std::size_t>(k - windowFirst)];
        }
    };
    ControllerTree const* tree = nullptr;
    std::vector<Unit> units;
    std::vector<Axis> steps;
    std::vector<AxisControlData*> axes;  // aligned with steps
    // Whether a step asks an axis object for its value (an axis of a kind other than a column). Only then
    // can a step run code that might change the controller and so drop this table while it is in use.
    bool asksAxes = false;
};

std::shared_ptr<StepTable const> MakeStepTable(ControllerTree const& tree, ControllerNode const& root)
{
    auto table = std::make_shared<StepTable>();
    table->tree = &tree;
    auto walk = [&](auto&& self, ControllerNode const* unit, std::size_t parent) -> void {
        std::size_t const index = table->units.size();
        double const offset = index == 0 ? 0.0 : unit->GetOffsetToParent().GetValue();
        table->units.push_back({unit, index == 0 ? 0 : parent, offset, false});
        for (AxisControlData* axis : unit->GetAxesRange()) {
            StepTable::Axis step{nullptr, 0, 0.0, static_cast<std::uint32_t>(index), StepTable::Kind::Disabled};
            if (axis->IsEnabled()) {
                table->units[index].hasEnabledAxis = true;
                step.kind = StepTable::Kind::Other;
                if (axis->GetOMClassId() == AxisControlColumn::ThisClassId) {
                    auto const* column = static_cast<AxisControlColumn const*>(axis);
                    step = {column->GetValuesData(), column->GetValuesLength(), column->GetMaxAngle().GetValue(),
                            step.unit, StepTable::Kind::Column};
                }
            }
            table->asksAxes = table->asksAxes || step.kind == StepTable::Kind::Other;
            table->steps.push_back(step);
            table->axes.push_back(axis);
        }
        for (ControllerNode* child : unit->GetChildrenRange())
            self(self, child, index);
    };
    walk(walk, &root, 0);
    return table;
}

// The tables by tree, all dropped when the stamp moves. The table is handed as it is kept: a step that
// may run code of an axis holds it by a pointer of its own (see asksAxes), so that a table made again
// meanwhile never changes one in use. The entry of the last tree asked is kept beside the table (its
// place in the table stays while the stamp does, and the stamp never comes back to an earlier value).
std::shared_ptr<StepTable const> const& StepTableOf(ControllerTree const& tree)
{
    static std::shared_ptr<StepTable const> const none;
    static std::uint64_t stamp = 0;
    static std::unordered_map<tag_t, std::shared_ptr<StepTable const>> tables;
    struct LastTree {
        ControllerTree const* tree = nullptr;
        std::uint64_t stamp = 0;
        std::shared_ptr<StepTable const>* kept = nullptr;
    };
    static LastTree last;
    std::uint64_t const now = OM::AskWatchedChangeStamp(kControllerStructureWatchGroup);
    if (last.tree == &tree && last.stamp == now && *last.kept != nullptr && (*last.kept)->tree == &tree)
        return *last.kept;
    if (stamp != now) {
        tables.clear();
        stamp = now;
    }
    std::shared_ptr<StepTable const>& kept = tables[tree.GetOMTag()];
    last = {&tree, now, &kept};
    if (kept == nullptr || kept->tree != &tree) {
        ControllerNode const* root = tree.GetRootController();
        if (root == nullptr)
            return none;
        kept = MakeStepTable(tree, *root);
    }
    return kept;
}

// The unit angles in a step: the angle in the simulation domain, and in the unit's own control domain
// for a unit with an enabled axis. False (nothing filled) when one of them cannot be taken: the walk over
// the tree then raises what it raises, where it raises it.
template <class Angles>
bool TakeUnitAngles(StepTable const& table, BaseCycleAngle<360> angle, BaseCycleDomain<360> const& domain,
                    Angles& unwrapped, Angles& axisAngles)
{
    try {
        for (std::size_t u = 0; u < table.units.size(); ++u) {
            StepTable::Unit const& unit = table.units[u];
            unwrapped[u] = u == 0 ? angle.GetValue() : unwrapped[unit.parent] + unit.offsetToParent;
            BaseCycleAngle<360> const unitAngle = WrapCycleAngle(BaseCycleAngle<360>(unwrapped[u]), domain);
            axisAngles[u] = unit.hasEnabledAxis ? unit.unit->GetAxisAngle(unitAngle).GetValue() : 0.0;
        }
    } catch (...) {
        return false;
    }
    return true;
}

// Every axis of the table at its unit's angle, as the walk over the tree gives them. False (table left
// empty) when a unit angle cannot be taken.
template <class Angles>
bool FillFromStepTable(StepTable const& steps, BaseCycleAngle<360> angle, BaseCycleDomain<360> const& domain,
                       Angles& unwrapped, Angles& axisAngles, SimulationController::AxisValueTable& table)
{
    if (!TakeUnitAngles(steps, angle, domain, unwrapped, axisAngles))
        return false;
    std::size_t const count = steps.steps.size();
    table.axes.assign(steps.axes.begin(), steps.axes.end());
    table.values.resize(count);
    std::size_t i = 0;
    try {
        for (; i < count; ++i) {
            StepTable::Axis const& step = steps.steps[i];
            double value = 0.0;
            if (step.kind == StepTable::Kind::Column)
                value = AxisControlColumn::ValueAt([&step](int k) { return step.Entry(k); }, step.count, step.period,
                                                   axisAngles[step.unit]);
            else if (step.kind == StepTable::Kind::Other)
                value = steps.axes[i]->GetValueAt(axisAngles[step.unit]);
            table.values[i] = value;
        }
    } catch (...) {
        // As the walk leaves it: the axes before the one that raised.
        table.axes.resize(i);
        table.values.resize(i);
        throw;
    }
    return true;
}

}  // namespace

SimulationController* SimulationControllerFactory::Instance(OM::Object const* owner)
{
    return Detail::CreateInOwnerPart<SimulationController>(
        owner, [](SimulationController& controller) { controller.InitInstance(&controller); });
}

void SimulationController::InitInstance(OM::Object const* owner)
{
    OM::SetReferencedObject(this, m_controllerDriverAttId, SimulationControllerDriverFactory::Create(owner));
    OM::SetReferencedObject(this, m_controllerTreeAttId, ControllerTreeFactory::Create(owner));
}

// ---- units ---------------------------------------------------------------------------------------------

ControllerNode* SimulationController::EnsureUnit(OM::AttributeId attribute, OM::Object* const& member,
                                                 const char* name) const
{
    if (member != nullptr)
        return static_cast<ControllerNode*>(member);
    ControllerTree* tree = GetControllerTree();
    SimulationControllerDriver* driver = GetSimulationControllerDriver();
    if (tree == nullptr || driver == nullptr)
        return nullptr;
    // Read before anything is made, so that a damaged domain leaves no half-made unit behind.
    BaseCycleDomain<360> const domain = driver->GetSimulationDomain();
    ControllerNode* unit = ControllerNodeFactory::Create(tree);
    tree->AddControllerNode(unit, nullptr);
    auto* self = const_cast<SimulationController*>(this);
    OM::SetReferencedObject(self, attribute, unit);
    unit->SetControlDomain(domain);
    unit->SetDisplayName(UString(name));
    return unit;
}

ControllerNode* SimulationController::GetDefaultControllerUnit() const
{
    return EnsureUnit(m_defaultControllerUnitAttId, m_defaultControllerUnit, "default");
}

ControllerNode* SimulationController::GetCamControllerUnit() const
{
    return EnsureUnit(m_camControllerUnitAttId, m_camControllerUnit, "cam unit");
}

// ---- state ---------------------------------------------------------------------------------------------

void SimulationController::SetStrokeRate(double strokesPerMinute)
{
    if (SimulationControllerDriver* driver = GetSimulationControllerDriver())
        driver->SetStrokeRate(strokesPerMinute);
}

void SimulationController::SetSimulationDomain(BaseCycleDomain<360> const& domain)
{
    if (SimulationControllerDriver* driver = GetSimulationControllerDriver())
        driver->SetSimulationDomain(domain);
    if (ControllerNode* cam = GetCamControllerUnit())
        cam->SetControlDomain(domain);
    if (ControllerNode* fallback = GetDefaultControllerUnit())
        fallback->SetControlDomain(domain);
}

void SimulationController::NotifySignalObservers()
{
    if (ControllerTree* tree = GetControllerTree())
        tree->NotifySignalObservers();
}

void SimulationController::SetCurrentAngle(BaseCycleAngle<360> angle)
{
    // The driver, the tree, its units and signals are all controller objects: when none changed since
    // this angle was set, the driver holds it and every signal is switched for it.
    std::uint64_t const angleBits = std::bit_cast<std::uint64_t>(angle.GetValue());
    if (g_lastAngleSet.controller == this && g_lastAngleSet.angleBits == angleBits &&
        g_lastAngleSet.stamp == AskControllerChangeStamp()) {
        UPDATE_do_update();
        return;
    }
    SetNewAngle(angle, angleBits);
}

[[gnu::noinline]] void SimulationController::SetNewAngle(BaseCycleAngle<360> angle, std::uint64_t angleBits)
{
    std::uint64_t const call = ++g_angleSetCalls;
    SimulationControllerDriver* driver = GetSimulationControllerDriver();
    if (ERROR_NEVER(nullptr == driver))
        return;
    driver->SetCurrentSimulationAngle(angle);
    BaseCycleDomain<360> const domain = driver->GetSimulationDomain();
    ControllerTree* controllerData = GetControllerTree();
    if (ERROR_NEVER(nullptr == controllerData))
        return;
    controllerData->UpdateSynchronizedSignals(angle, domain);
    if (call == g_angleSetCalls)
        g_lastAngleSet = {this, angleBits, AskControllerChangeStamp()};
}

BaseCycleAngle<360> SimulationController::GetCurrentAngle() const
{
    SimulationControllerDriver const* driver = GetSimulationControllerDriver();
    return driver ? driver->GetCurrentSimulationAngle() : BaseCycleAngle<360>(0.0);
}

void SimulationController::SetCurrentTime(double seconds)
{
    SimulationControllerDriver* driver = GetSimulationControllerDriver();
    if (ERROR_NEVER(nullptr == driver))
        return;
    driver->SetCurrentSimulationTime(seconds);
    BaseCycleDomain<360> const domain = driver->GetSimulationDomain();
    ControllerTree* controllerData = GetControllerTree();
    if (ERROR_NEVER(nullptr == controllerData))
        return;
    controllerData->UpdateSynchronizedSignals(driver->GetCurrentSimulationAngle(), domain);
}

double SimulationController::GetCurrentTime() const
{
    SimulationControllerDriver const* driver = GetSimulationControllerDriver();
    return driver ? driver->GetCurrentSimulationTime() : 0.0;
}

void SimulationController::SetStepSize(BaseCycleAngle<360> step)
{
    if (SimulationControllerDriver* driver = GetSimulationControllerDriver())
        driver->SetStepSize(step);
}

BaseCycleAngle<360> SimulationController::GetStepSize() const
{
    SimulationControllerDriver const* driver = GetSimulationControllerDriver();
    return driver ? driver->GetStepSize() : BaseCycleAngle<360>(0.0);
}

BaseCycleDomain<360> SimulationController::GetSimulationDomain() const
{
    SimulationControllerDriver const* driver = GetSimulationControllerDriver();
    return driver ? driver->GetSimulationDomain() : BaseCycleDomain<360>();
}

BaseCycleAngle<360> SimulationController::GetMaxAngle() const
{
    return GetSimulationDomain().GetMaxDomainAngle();
}

BaseCycleAngle<360> SimulationController::GetMaxStepSize() const
{
    return GetMaxAngle().GetValue() * 0.5;
}

double SimulationController::GetStrokeRate() const
{
    SimulationControllerDriver const* driver = GetSimulationControllerDriver();
    return driver ? driver->GetStrokeRate() : 0.0;
}

// ---- axis values ---------------------------------------------------------------------------------------

void SimulationController::FillCurrentAxesValues(AxisValueTable& table) const
{
    table.axes.clear();
    table.values.clear();
    ControllerTree const* tree = GetControllerTree();
    SimulationControllerDriver const* driver = GetSimulationControllerDriver();
    if (tree == nullptr || driver == nullptr)
        return;
    BaseCycleAngle<360> const angle = driver->GetCurrentSimulationAngle();
    BaseCycleDomain<360> const domain = driver->GetSimulationDomain();
    std::shared_ptr<StepTable const> const& kept = StepTableOf(*tree);
    if (StepTable const* const steps = kept.get()) {
        // Held for the fill when a step may run code of an axis (which might drop the kept one).
        std::shared_ptr<StepTable const> const held = steps->asksAxes ? kept : nullptr;
        constexpr std::size_t kFewUnits = 32;
        std::size_t const units = steps->units.size();
        if (units <= kFewUnits) {
            std::array<double, kFewUnits> unwrapped, axisAngles;
            if (FillFromStepTable(*steps, angle, domain, unwrapped, axisAngles, table))
                return;
        } else {
            std::vector<double> unwrapped(units), axisAngles(units);
            if (FillFromStepTable(*steps, angle, domain, unwrapped, axisAngles, table))
                return;
        }
    }
    tree->ForEachSynchronizedValue(angle, domain, [&](ControllerNode const*, AxisControlData* axis, double value) {
        table.axes.push_back(axis);
        table.values.push_back(value);
    });
}

template <class Keep>
void SimulationController::AssignAxesValues(AxesValues& values, Keep&& keep) const
{
    // The storage of the last call is lent (taken out, so that a call inside this one finds none and makes
    // its own).
    struct Lent {
        AxisValueTable table;
        std::vector<std::size_t> byName;
    };
    static Lent kept;
    Lent lent = std::move(kept);
    FillCurrentAxesValues(lent.table);
    std::vector<AxisControlData*> const& axes = lent.table.axes;
    auto nameOf = [&](std::size_t k) -> std::string const& { return axes[k]->GetReferenceNameText(); };
    // The named axes kept, by name, in tree order within a name. A name's value is that of its first
    // enabled axis, or of its first axis when none is enabled.
    std::vector<std::size_t>& byName = lent.byName;
    byName.clear();
    for (std::size_t k = 0; k < axes.size(); ++k)
        if (!nameOf(k).empty() && keep(nameOf(k)))
            byName.push_back(k);
    std::sort(byName.begin(), byName.end(), [&](std::size_t a, std::size_t b) {
        int const order = nameOf(a).compare(nameOf(b));
        return order != 0 ? order < 0 : a < b;
    });
    // One walk over the names and the map's entries, both in name order: an entry whose name stays keeps
    // its node.
    auto entry = values.begin();
    for (std::size_t first = 0; first < byName.size();) {
        std::string const& name = nameOf(byName[first]);
        std::size_t chosen = byName[first];
        bool enabledFound = false;
        std::size_t next = first;
        for (; next < byName.size() && nameOf(byName[next]) == name; ++next) {
            if (!enabledFound && axes[byName[next]]->IsEnabled()) {
                chosen = byName[next];
                enabledFound = true;
            }
        }
        first = next;
        double const value = lent.table.values[chosen];
        while (entry != values.end() && entry->first.utf8() < name)
            entry = values.erase(entry);
        if (entry != values.end() && entry->first.utf8() == name) {
            entry->second = value;
            ++entry;
        } else {
            values.emplace_hint(entry, UString(name), value);
        }
    }
    values.erase(entry, values.end());
    kept = std::move(lent);
}

void SimulationController::AssignCurrentAxesValues(AxesValues& values) const
{
    AssignAxesValues(values, [](std::string const&) { return true; });
}

ISimulationController::AxesValues SimulationController::GetCurrentAxesValues() const
{
    AxesValues values;
    AssignCurrentAxesValues(values);
    return values;
}

ISimulationController::AxesValues SimulationController::GetCurrentAxesValues(std::vector<UString> const& names) const
{
    AxesValues values;
    AssignAxesValues(values, [&](std::string const& name) {
        return std::any_of(names.begin(), names.end(), [&](UString const& wanted) { return wanted.utf8() == name; });
    });
    return values;
}

std::set<Memory::SharedPtr<IUnitController>> SimulationController::GetUnitController()
{
    std::set<Memory::SharedPtr<IUnitController>> views;
    ControllerNode const* fallback = GetDefaultControllerUnit();
    ControllerNode const* cam = GetCamControllerUnit();
    ControllerTree const* tree = GetControllerTree();
    if (tree == nullptr)
        return views;
    for (ControllerNode const* unit : tree->GetControllerNodes())
        if (unit != fallback && unit != cam)
            views.insert(Memory::MakeShared<UnitControllerImpl>(unit));
    return views;
}

// ---- faces ---------------------------------------------------------------------------------------------

ControllerNode::SignalSet SimulationController::GetSignalRecordsForValidation() const
{
    ControllerTree const* tree = GetControllerTree();
    return tree ? tree->GetSignals() : ControllerNode::SignalSet{};
}

BaseCycleAngle<360> SimulationController::TranslateToSignalControlUnit(SignalRecordImpl const* first,
                                                                       SignalRecordImpl const* second,
                                                                       BaseCycleAngle<360> const& angle) const
{
    ControllerTree const* tree = GetControllerTree();
    auto offsetOf = [&](SignalRecordImpl const* signal) {
        ControllerNode const* unit = tree ? tree->FindSignalController(signal) : nullptr;
        return unit ? unit->GetOffsetToRoot().GetValue() : 0.0;
    };
    // A unit's angle is the root angle plus its offset to the root, so first's unit is at angle when
    // the root is at angle - offset(first), and second's unit is then at angle - offset(first) +
    // offset(second). The difference is taken first so that equal offsets give the angle exactly.
    double const translated = angle.GetValue() + (offsetOf(second) - offsetOf(first));
    return WrapCycleAngle(BaseCycleAngle<360>(translated), GetSimulationDomain());
}

ControllerNode* SimulationController::FindControllerNodeForAxis(AxisControlData const* axis) const
{
    ControllerTree const* tree = GetControllerTree();
    if (tree == nullptr)
        VELK_RAISE(CONTROLLER_no_tree, "The simulation controller %u has no controller tree", GetOMTag());
    if (ControllerNode* unit = tree->FindAxisController(axis))
        return unit;
    ControllerNode* fallback = GetDefaultControllerUnit();
    if (fallback == nullptr)
        VELK_RAISE(CONTROLLER_no_unit, "No control unit controls axis %u and the controller has no default unit",
                   axis ? axis->GetOMTag() : 0u);
    return fallback;
}

void SimulationController::AddAxis(AxisControlData const* axis, ControllerNode* unit)
{
    ControllerTree* tree = GetControllerTree();
    if (tree == nullptr)
        VELK_RAISE(CONTROLLER_no_tree, "The simulation controller %u has no controller tree", GetOMTag());
    if (!tree->HasControllerNode(unit))
        VELK_RAISE(CONTROLLER_unit_not_in_tree, "Control unit %u is not in the controller tree",
                   unit ? unit->GetOMTag() : 0u);
    auto* target = const_cast<AxisControlData*>(axis);
    if (tree->FindAxisController(axis) != nullptr)
        tree->MoveAxis(target, unit);
    else
        tree->AddAxis(target, unit);
}

double SimulationController::GetStepSizeObsolete() const { return OM::AskOptionalDouble(this, m_stepSizeAttId); }
double SimulationController::GetCurrentAngleObsolete() const { return OM::AskOptionalDouble(this, m_currentAngleAttId); }
double SimulationController::GetStrokeRateObsolete() const { return OM::AskOptionalDouble(this, m_strokeRateAttId); }
OM::Object* SimulationController::GetControlDataObsolete() const
{
    std::vector<OM::Object*> const targets = OM::AskOptionalReferences(this, m_controlDataAttId);
    return targets.empty() ? nullptr : targets.front();
}

}  // namespace Velk::Tarvic
