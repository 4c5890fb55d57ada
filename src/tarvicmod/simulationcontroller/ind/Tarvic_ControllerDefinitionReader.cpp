// Reading a controller definition into the builder's controller (SimulationControllerBuilder::
// ReadControllerDefinition).
//
// Every check that can refuse the file runs before the first change: the managers, the parse against
// the schema, and every record with its CycleFactor. Only then is the previous content replaced, so a
// refused file leaves the controller, its registry and its synchronizers exactly as they were.
#include "tarvicmod/simulationcontroller/ind/Tarvic_SimulationControllerBuilder.hpp"

#include "system/Velk_Error.hpp"
#include "system/Velk_Files.hpp"
#include "tarvicmod/mountpoint/ind/Tarvic_MountPoint.hpp"
#include "tarvicmod/signal/ind/Tarvic_SignalHolderManager.hpp"
#include "tarvicmod/signal/ind/Tarvic_SignalSynchronizerManager.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_ControlItemManager.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_ControllerDefinitionData.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_SimulationController.hpp"
#include "tarvicmod/utilities/ind/Tarvic_UtilObjectQueries.hpp"
#include "tarvicmod/utilities/ind/Tarvic_XmlUtils.hpp"
#include "update/Velk_Update.hpp"

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

namespace Velk::Tarvic {

namespace {

template <class T>
using ById = std::map<UString, T*, UString::BytewiseComparator>;

bool Contains(std::vector<UString> const& list, UString const& text)
{
    return std::find(list.begin(), list.end(), text) != list.end();
}

// The previous content goes: every unit's axes, except the cam unit's, move to the default unit and are
// disabled; no unit keeps a signal; every unit but the default and the cam unit leaves the tree and is
// logged for deletion. Returns the default unit, null when the tree cannot be reset.
ControllerNode* ResetControllerTree(SimulationController& controller)
{
    ControllerTree* tree = controller.GetControllerTree();
    ControllerNode const* masterControlUnit = tree ? tree->GetRootController() : nullptr;
    if (ERROR_NEVER(masterControlUnit == nullptr))
        return nullptr;
    ControllerNode* defaultUnit = controller.GetDefaultControllerUnit();
    ControllerNode* camUnit = controller.GetCamControllerUnit();
    if (ERROR_NEVER(defaultUnit == nullptr))
        return nullptr;
    for (ControllerNode* unit : tree->GetControllerNodes()) {
        if (unit != camUnit) {
            for (AxisControlData* axis : unit->GetAxesInternal()) {
                tree->MoveAxis(axis, defaultUnit);
                axis->SetEnable(false);
            }
        }
        unit->ClearSignal();
        if (unit != defaultUnit && unit != camUnit) {
            tree->RemoveControllerNode(unit);
            UPDATE_log_object_to_delete(unit);
        }
    }
    return defaultUnit;
}

class DefinitionWriter {
public:
    DefinitionWriter(SimulationController& controller, ControlItemManager& items, SignalHolderManager& holders,
                     PART_part const* part)
        : m_controller(controller), m_tree(*controller.GetControllerTree()), m_items(items), m_holders(holders),
          m_part(part)
    {
    }

    void CreateAxes(std::vector<AxisDefinitionData> const& records, ControllerNode& defaultUnit)
    {
        for (AxisDefinitionData const& record : records) {
            if (m_axes.count(record.id) != 0)
                continue;
            AxisControlColumn* column = m_items.FindFirstAxis(
                [&](AxisControlColumn const* candidate) { return candidate->GetDisplayName() == record.name; });
            if (column == nullptr) {
                column = AxisControlColumnFactory::Create(&m_tree);
                if (!record.referenceNames.empty())
                    column->SetReferenceName(record.referenceNames.front());
                column->SetDisplayName(record.name);
                column->SetDescription(record.description);
                m_items.AddAxisControlColumn(column);
            }
            m_tree.AddAxis(column, &defaultUnit);  // refused, with no effect, when a unit controls it
            column->SetEnable(true);
            column->SetExternal(record.external);
            m_axes[record.id] = column;
        }
    }

    void CreateSignals(std::vector<SignalDefinitionData> const& records, ControllerNode& defaultUnit)
    {
        for (SignalDefinitionData const& record : records) {
            if (m_signals.count(record.id) != 0)
                continue;
            SignalRecordImpl* signal = SignalRecordImplFactory::Create(&m_tree, record.name);
            m_tree.AddSignal(signal, &defaultUnit);
            signal->SetOnAngle(record.onAngle);
            signal->SetOffAngle(record.offAngle);
            signal->SetUserEditable(record.userEditable);
            signal->SetExternal(record.external);
            signal->SetDescription(record.description);
            if (!record.referenceNames.empty()) {
                auto const named = [&](MountPoint const* mountPoint) {
                    return Contains(record.referenceNames, mountPoint->GetDisplayName());
                };
                for (MountPoint* mountPoint : Util::FindMountPoints(m_part, named)) {
                    MountPointSignalHolder* holder =
                        MountPointSignalHolderFactory::Create(&m_holders, signal, mountPoint);
                    m_holders.AddMountPointSignalHolder(holder);
                    signal->AddObserver(holder);
                }
            }
            m_items.AddSignal(signal);
            m_signals[record.id] = signal;
        }
    }

    void CreateUnits(ControllerDefinitionData const& data)
    {
        std::vector<std::pair<ControllerNode*, UString>> parents;  // in creation (tag) order
        for (UnitDefinitionData const& record : data.units) {
            if (!Contains(data.master.unitList, record.id))
                continue;
            ControllerNode* unit = ControllerNodeFactory::Create(&m_tree);
            unit->SetDisplayName(record.name);
            unit->SetParentSynchronizationAngle(record.parentAngle);
            unit->SetUnitSynchronizationAngle(record.angle);
            unit->SetControlDomain(BaseCycleDomain<360>(record.cycleFactor));
            unit->SetDescription(record.description);
            if (ERROR_NEVER(!m_tree.AddControllerNode(unit, nullptr)))
                continue;
            for (UString const& id : record.axisList)
                if (auto found = m_axes.find(id); found != m_axes.end())
                    m_tree.MoveAxis(found->second, unit);
            for (UString const& id : record.signalList)
                if (auto found = m_signals.find(id); found != m_signals.end())
                    m_tree.MoveSignal(found->second, unit);
            parents.emplace_back(unit, record.parentUnit);
            m_units[record.id] = unit;  // a repeated ID: the later unit is the one found by the ID
        }
        // The master's ID stands for the root, even where a unit has the same ID.
        m_units[data.master.id] = nullptr;
        for (auto const& [unit, parentId] : parents)
            if (auto found = m_units.find(parentId); found != m_units.end())
                m_tree.MoveControllerNode(unit, found->second);  // refused inside the unit's own subtree
    }

    /// The signal of the ID, or null with a note when the file defines no signal of that ID.
    SignalRecordImpl* FindSignal(UString const& id, SignalSynchronizationDefinitionData const& record) const
    {
        auto const found = m_signals.find(id);
        if (found != m_signals.end() && found->second != nullptr)
            return found->second;
        VELK_NOTE("The synchronisation of the signals %s and %s is skipped: no signal has the ID %s.",
                  record.firstId.utf8_str(), record.secondId.utf8_str(), id.utf8_str());
        return nullptr;
    }

    void CreateSynchronizations(std::vector<SignalSynchronizationDefinitionData> const& records,
                                SignalSynchronizerManager& manager)
    {
        for (SignalSynchronizationDefinitionData const& record : records) {
            // A synchronisation that names a signal the file does not define is the user's input, not a
            // broken condition: it is left out with a note naming the ID.
            SignalRecordImpl* const firstSignal = FindSignal(record.firstId, record);
            if (firstSignal == nullptr)
                continue;
            SignalRecordImpl* const secondSignal = FindSignal(record.secondId, record);
            if (secondSignal == nullptr)
                continue;
            if (record.firstEvent == SignalEventKind::None || record.secondEvent == SignalEventKind::None) {
                // Neither keyword: no angle to pair. The pair is left out rather than guessed.
                VELK_NOTE("The synchronisation of the signals %s and %s is skipped: its event is neither "
                          "onStartValueChange nor onStoptValueChange.",
                          record.firstId.utf8_str(), record.secondId.utf8_str());
                continue;
            }
            SignalSynchronizerRule* firstRule = MakeRule(record.firstEvent);
            SignalSynchronizer* secondFollowsFirst = nullptr;
            SignalSynchronizer* firstFollowsSecond =
                SignalSynchronizerFactory::Create(&m_controller, *secondSignal, *firstSignal, *firstRule);
            SignalSynchronizerRule* secondRule = MakeRule(record.secondEvent);
            secondFollowsFirst = SignalSynchronizerFactory::Create(&m_controller, *firstSignal, *secondSignal, *secondRule);
            Watch(*firstSignal, record.firstEvent, *secondFollowsFirst);
            Watch(*secondSignal, record.secondEvent, *firstFollowsSecond);
            manager.AddSynchronizer(secondFollowsFirst);
            manager.AddSynchronizer(firstFollowsSecond);
        }
    }

private:
    SignalSynchronizerRule* MakeRule(SignalEventKind kind)
    {
        if (kind == SignalEventKind::OffAngle)
            return SignalSynchronizerEqualToOffAngleFactory::Create(&m_controller, &m_controller);
        return SignalSynchronizerEqualToOnAngleFactory::Create(&m_controller, &m_controller);
    }

    static void Watch(SignalRecordImpl& observed, SignalEventKind kind, SignalSynchronizer& synchronizer)
    {
        if (kind == SignalEventKind::OffAngle)
            observed.AddChangeOffObserver(&synchronizer);
        else
            observed.AddChangeOnObserver(&synchronizer);
    }

    SimulationController& m_controller;
    ControllerTree& m_tree;
    ControlItemManager& m_items;
    SignalHolderManager& m_holders;
    PART_part const* m_part;
    ById<AxisControlColumn> m_axes;
    ById<SignalRecordImpl> m_signals;
    ById<ControllerNode> m_units;
};

}  // namespace

void SimulationControllerBuilder::ReadControllerDefinition()
{
    ControlItemManager* items = GetControlItemManager();
    if (items == nullptr)
        VELK_RAISE(CONTROLLER_DEFINITION_no_item_manager);

    XmlUtils::XmlContext context;
    UString const definition = GetControllerDefinitionFilePath();
    UString const schema = GetValidationSchemaFilePath();
    if (CFI_ask_file_exist(definition.utf8_str()) != 0)
        VELK_RAISE(CONTROLLER_DEFINITION_no_file, "Controller definition file does not exist at %s.", definition.utf8_str());
    if (CFI_ask_file_exist(schema.utf8_str()) != 0)
        VELK_RAISE(CONTROLLER_DEFINITION_no_schema, "Controller xml validation file could not be found at %s.",
                   schema.utf8_str());
    if (XmlUtils::ParseFileWithSchema(context.Get(), definition, schema, HMXML_PARSE_MODULE_FLAGS) != 0)
        VELK_RAISE(CONTROLLER_DEFINITION_not_valid, "The controller definition file %s is not valid: %s",
                   definition.utf8_str(), context.GetErrorText().utf8_str());
    ControllerDefinitionData const data = ControllerDefinition::ReadDefinitions(context.GetRootElement());

    SimulationController* controller = GetObject();
    if (ERROR_NEVER(controller == nullptr))
        return;
    // Checked here rather than after the registry's reset, which would already have deleted the old
    // columns and signals.
    SignalHolderManager* holders = GetSignalHolderManager();
    if (holders == nullptr)
        VELK_RAISE(CONTROLLER_DEFINITION_no_holder_manager,
                   "The signal holder manager could not be found when loading the controller.");
    ERROR_ALWAYS(data.hasMaster);  // the schema requires one

    ControllerNode* defaultUnit = ResetControllerTree(*controller);
    if (defaultUnit == nullptr)
        return;
    items->Reset();

    DefinitionWriter writer(*controller, *items, *holders, ask_owning_part());
    writer.CreateAxes(data.axes, *defaultUnit);
    // The old holders observed signals that the registry's reset has just deleted; without the
    // manager's link nothing would ever reach them again.
    for (MountPointSignalHolder* holder : holders->GetMountPointSignalHolder())
        UPDATE_log_object_to_delete(holder);
    holders->ClearMountPointSignalHolder();
    writer.CreateSignals(data.signals, *defaultUnit);

    ControllerTree* masterController = controller->GetControllerTree();
    if (!ERROR_ALWAYS(masterController != nullptr)) {
        masterController->SetDisplayName(data.master.name);
        masterController->SetDescription(data.master.description);
    }
    writer.CreateUnits(data);

    if (SignalSynchronizerManager* synchronizers = GetSignalSynchronizerManager()) {
        synchronizers->Reset();
        writer.CreateSynchronizations(data.synchronizations, *synchronizers);
    }
}

}  // namespace Velk::Tarvic
