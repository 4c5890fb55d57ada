// The entry point of the automation interface: it hands out the simulation setup of a part and creates
// every builder of the module. Its members are class-level operations (no target object): each checks
// its arguments, calls the builder's factory and returns a message number, 0 on success, with the
// builder (its tag, except for the client data store builder) written to the caller's place. On a
// failure of its own the result place is left as it was; errors raised by a factory pass on to the
// caller (the journal wrapper turns them into its result code).
#pragma once

#include "om/Velk_PersistentClass.hpp"

namespace Velk {
class PART_part;
}

namespace Velk::Tarvic {

class ClientDataStoreBuilder;
class SimulationSetup;

// Message numbers of the application manager.
/// No part where one is needed (null part, no core root part, a part tag that is no part).
inline constexpr int TVC_APPLICATION_NO_PART = 80000122;
/// The mount point tag is 0 or not the tag of a mount point.
inline constexpr int TVC_APPLICATION_NO_MOUNT_POINT = 80000126;
/// No owning part (null owning part, part tag 0, or no part found for the tag).
inline constexpr int TVC_APPLICATION_NO_OWNING_PART = 80000127;
/// The part's simulation setup has no simulation controller.
inline constexpr int TVC_APPLICATION_NO_CONTROLLER = 80000138;
/// The part's simulation setup has no control item manager.
inline constexpr int TVC_APPLICATION_NO_CONTROL_ITEM_MANAGER = 80000144;

VELK_OM_CLASS_ID(ApplicationManager);

class ApplicationManager : public OM::TaggedObject {
    VELK_OM_CLASS(ApplicationManager, OM::TaggedObject)
public:
    /// "VornOpen.Tarvic.ApplicationManager", a copy the caller frees with SM_free.
    virtual char* ask_journal_class_name() const;

    /// The part's simulation setup, created when the part has none. 80000122 for a null part.
    static int GetSimulationSetup(PART_part* simulationPart, SimulationSetup** setup);
    /// A set-up builder for the owning part. 80000127 for a null part.
    static int CreateSetPressModelBuilder(PART_part* owningPart, tag_t* builder);
    /// A set-up builder for the session's root part. 80000122 when there is none.
    static int CreateSetPressModelBuilder(tag_t* builder);
    /// A conversion builder for the part as given (null included).
    static int CreateConvertFromDieValidationBuilder(PART_part* part, tag_t* builder);

    /// 80000122 for tag 0 or a tag that is not a part.
    static int CreateMountPointBuilderListBuilder(tag_t part, tag_t* builder);
    /// 80000122 for a part tag 0 or not a part (whatever the mount point), else 80000126 for a mount point
    /// tag 0 or not a mount point.
    static int CreateMountPointBuilder(tag_t part, tag_t mountPoint, tag_t* builder);
    /// 80000122 for tag 0 or a tag that is not a part.
    static int CreateMachineAdjustmentBuilderListBuilder(tag_t part, tag_t* builder);

    // The list builders take the tag as given: any object of a part, or 0 for the active root part.
    static int CreateLinearCamListBuilder(tag_t part, tag_t* builder);
    static int CreateRotaryCamListBuilder(tag_t part, tag_t* builder);
    static int CreateUserMotionListBuilder(tag_t part, tag_t* builder);
    static int CreateHydraulicLifterListBuilder(tag_t part, tag_t* builder);

    // The object builders: the part is the one that holds the object of the part tag (any object of the
    // part serves; 0 or a tag of nothing gives no part); the object is the tagged object when it is of
    // the builder's class, else none, and the builder then creates a new object. They return no message
    // number of their own: the factories raise theirs (80000122 without part, 80000118 without setup,
    // 80000161 for a cushion control builder without cushion).
    static int CreateLinearCamBuilder(tag_t part, tag_t linearCam, tag_t* builder);
    static int CreateRotaryCamBuilder(tag_t part, tag_t rotaryCam, tag_t* builder);
    static int CreateUserMotionBuilder(tag_t part, tag_t userMotion, tag_t* builder);
    static int CreateHydraulicLifterBuilder(tag_t part, tag_t hydraulicLifter, tag_t* builder);
    static int CreateCushionControlBuilder(tag_t part, tag_t cushionControl, tag_t* builder);

    /// A motion curves builder over the control item manager and controller of the part's setup (the
    /// setup is created when the part has none). 80000127 for tag 0 or when no part is found, 80000144
    /// without control item manager, 80000138 without controller.
    static int CreateMotionCurvesBuilder(tag_t part, tag_t* builder);
    /// The builder object itself, not its tag. 80000127 for a null part.
    static int CreateClientDataStoreBuilder(PART_part* owningPart, ClientDataStoreBuilder** builder);

    /// The part that holds the object of the tag; null for 0 or a tag of no object.
    static PART_part* PartHoldingObject(tag_t object);
};

class ApplicationManagerFactory {
public:
    /// A new application manager; for other host modules (the module itself never makes one).
    static ApplicationManager* Create();
};

}  // namespace Velk::Tarvic
