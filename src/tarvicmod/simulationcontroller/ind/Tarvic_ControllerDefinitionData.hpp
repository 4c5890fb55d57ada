// The records of a controller definition file, one per definition element, read from the parsed
// document before anything of the controller is touched.
//
// The five kinds of element (Master, Unit, Axis, Signal, SignalSynchronization) are found by name
// anywhere below the document element, in document order; the Signal elements inside a
// SignalSynchronization name the signals of the pair and are not signal definitions. Children are
// matched by exact name; other children are skipped, a repeated scalar child overwrites the earlier
// value and a repeated list child replaces the earlier list. Attribute flags are true for "1" or
// "true" and take the default when the attribute is absent.
#pragma once

#include "system/Velk_UString.hpp"
#include "tarvicmod/no/ind/Tarvic_BaseCycleAngle.hpp"
#include "xml/Velk_Xml.hpp"

#include <vector>

namespace Velk::Tarvic {

enum ControllerDefinitionMessages : int {
    /// The definition file does not parse, or does not validate against the schema.
    CONTROLLER_DEFINITION_not_valid = 80000131,
    /// The schema file was not found.
    CONTROLLER_DEFINITION_no_schema = 80000132,
    /// The definition file does not exist.
    CONTROLLER_DEFINITION_no_file = 80000133,
    /// A CycleFactor below 1.
    CONTROLLER_DEFINITION_invalid_domain = 80000135,
    /// No signal holder manager to receive the mount-point signal holders.
    CONTROLLER_DEFINITION_no_holder_manager = 80000140,
    /// No control item manager to register the columns and signals with.
    CONTROLLER_DEFINITION_no_item_manager = 80000144,
};

struct AxisDefinitionData {
    UString id;
    bool external = false;
    UString name;
    /// Every ReferenceName below the Reference children, in order; the first names the kinematic axis.
    std::vector<UString> referenceNames;
    UString description;
};

struct SignalDefinitionData {
    UString id;
    bool external = false;
    bool userEditable = true;
    UString name;
    UString className;
    BaseCycleAngle<360> onAngle;
    BaseCycleAngle<360> offAngle;
    /// Display names of the mount points whose geometry the signal switches.
    std::vector<UString> referenceNames;
    UString description;
};

struct MasterDefinitionData {
    UString id;
    UString name;
    UString className;
    BaseCycleAngle<360> cycleAngle;
    int cycleFactor = 1;
    std::vector<UString> unitList;
    UString description;
};

struct UnitDefinitionData {
    UString id;
    bool external = false;
    UString name;
    UString className;
    int cycleFactor = 1;
    double speedFactor = 1.0;
    BaseCycleAngle<360> startAngle;
    BaseCycleAngle<360> startMotionAngle;
    UString parentUnit;
    BaseCycleAngle<360> parentAngle;
    BaseCycleAngle<360> angle;
    std::vector<UString> axisList;
    std::vector<UString> signalList;
    UString description;
};

/// Which angle of a signal a synchronisation pairs.
enum class SignalEventKind { None, OnAngle, OffAngle };

struct SignalSynchronizationDefinitionData {
    UString rule = UString("keepEqual");
    UString firstId;
    SignalEventKind firstEvent = SignalEventKind::None;
    UString secondId;
    SignalEventKind secondEvent = SignalEventKind::None;
};

/// Every record of a definition document.
struct ControllerDefinitionData {
    /// false when the document has no Master element (the schema requires one).
    bool hasMaster = false;
    MasterDefinitionData master;
    std::vector<UnitDefinitionData> units;
    std::vector<AxisDefinitionData> axes;
    std::vector<SignalDefinitionData> signals;
    std::vector<SignalSynchronizationDefinitionData> synchronizations;
};

namespace ControllerDefinition {

/// "onStartValueChange" selects the on angle, "onStoptValueChange" (Stopt, as the files spell it) the
/// off angle, both without regard to case; anything else selects neither.
SignalEventKind ReadEventKind(UString const& text);

/// Every record below root, in document order.
/// @throws CONTROLLER_DEFINITION_invalid_domain for a CycleFactor below 1 of the master or of any unit
///         (listed by the master or not); 80000180 for an angle that is not finite.
ControllerDefinitionData ReadDefinitions(HMXML_node_t root);

}  // namespace ControllerDefinition

}  // namespace Velk::Tarvic
