#include "tarvicmod/application/ind/kr_tarvic_application_manager_korr.hpp"

#include "part/Velk_Part.hpp"
#include "tarvicmod/application/ind/Tarvic_ApplicationManager.hpp"
#include "tarvicmod/client/ind/Tarvic_ClientDataStoreBuilder.hpp"
#include "tarvicmod/convertfromdievalidation/ind/Tarvic_ConvertFromDieValidationBuilder.hpp"
#include "tarvicmod/cushioncontrol/ind/Tarvic_CushionControl.hpp"
#include "tarvicmod/cushioncontrol/ind/Tarvic_CushionControlBuilder.hpp"
#include "tarvicmod/hydrauliclifter/ind/Tarvic_HydraulicLifter.hpp"
#include "tarvicmod/hydrauliclifter/ind/Tarvic_HydraulicLifterBuilder.hpp"
#include "tarvicmod/hydrauliclifter/ind/Tarvic_HydraulicLifterListBuilder.hpp"
#include "tarvicmod/importpart/ind/Tarvic_ImportPartBuilder.hpp"
#include "tarvicmod/linearcam/ind/Tarvic_LinearCam.hpp"
#include "tarvicmod/linearcam/ind/Tarvic_LinearCamBuilder.hpp"
#include "tarvicmod/linearcam/ind/Tarvic_LinearCamListBuilder.hpp"
#include "tarvicmod/machineadjustment/ind/Tarvic_MachineAdjustmentBuilderListBuilder.hpp"
#include "tarvicmod/motioncurves/ind/Tarvic_MotionCurvesBuilder.hpp"
#include "tarvicmod/mountpoint/ind/Tarvic_MountPoint.hpp"
#include "tarvicmod/mountpoint/ind/Tarvic_MountPointBuilder.hpp"
#include "tarvicmod/mountpoint/ind/Tarvic_MountPointBuilderListBuilder.hpp"
#include "tarvicmod/rotarycam/ind/Tarvic_RotaryCam.hpp"
#include "tarvicmod/rotarycam/ind/Tarvic_RotaryCamBuilder.hpp"
#include "tarvicmod/rotarycam/ind/Tarvic_RotaryCamListBuilder.hpp"
#include "tarvicmod/setpressmodel/ind/Tarvic_SetPressModelBuilder.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_ControlItemManager.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_SimulationController.hpp"
#include "tarvicmod/simulationsetup/ind/Tarvic_SimulationSetup.hpp"
#include "tarvicmod/usermotion/ind/Tarvic_UserMotion.hpp"
#include "tarvicmod/usermotion/ind/Tarvic_UserMotionBuilder.hpp"
#include "tarvicmod/usermotion/ind/Tarvic_UserMotionListBuilder.hpp"

namespace Velk::Tarvic {

namespace {

/// The part of the tag when the tag is the tag of a part itself; null otherwise.
PART_part* PartOfPartTag(tag_t part)
{
    return static_cast<PART_part*>(OM::TagToTypedPointer(part, PART_partClassId));
}

/// The part that holds the object of the tag (any object of a part, the part included); null for 0 and
/// for a tag of no object, rather than a look-up on nothing.
PART_part* PartHoldingObject(tag_t object)
{
    if (object == 0)
        return nullptr;
    return PART_ask_part_of_object_p(OM::TagToPointer(object));
}

/// The object of the tag when it is of class T (or a subclass); null for 0 and anything else.
template <class T>
T* ObjectOfClass(tag_t tag)
{
    return static_cast<T*>(OM::TagToTypedPointer(tag, T::ThisClassId));
}

/// The object builder rule: the builder of the factory for the part holding the part tag's object and
/// the tagged object of class Object (none when it is of another class).
template <class Object, class Factory>
int CreateObjectBuilder(tag_t part, tag_t object, tag_t* builder, Factory&& create)
{
    OM::TaggedObject* const created = create(PartHoldingObject(part), ObjectOfClass<Object>(object));
    *builder = created->GetTag();
    return 0;
}

}  // namespace

int ApplicationManagerJournalImpl::GetSimulationSetup(PART_part* simulationPart, SimulationSetup** setup)
{
    if (simulationPart == nullptr)
        return TVC_APPLICATION_NO_PART;
    *setup = SimulationSetup::GetInstance(*simulationPart);
    return 0;
}

int ApplicationManagerJournalImpl::CreateSetPressModelBuilder2(PART_part* owningPart, tag_t* builder)
{
    if (owningPart == nullptr)
        return TVC_APPLICATION_NO_OWNING_PART;
    *builder = SetPressModelBuilderFactory::Create(owningPart)->GetTag();
    return 0;
}

int ApplicationManagerJournalImpl::CreateSetPressModelBuilder1(tag_t* builder)
{
    PART_part* const rootPart = PartOfPartTag(Part::Context::GetActiveRootPartTag());
    if (rootPart == nullptr)
        return TVC_APPLICATION_NO_PART;
    return CreateSetPressModelBuilder2(rootPart, builder);
}

int ApplicationManagerJournalImpl::CreateConvertFromDieValidationBuilder(PART_part* part, tag_t* builder)
{
    *builder = ConvertFromDieValidationBuilderFactory::Create(part)->GetTag();
    return 0;
}

int ApplicationManagerJournalImpl::CreateMountPointBuilderListBuilder(tag_t part, tag_t* builder)
{
    PART_part* const owningPart = PartOfPartTag(part);
    if (owningPart == nullptr)
        return TVC_APPLICATION_NO_PART;
    *builder = MountPointBuilderListBuilderFactory::Instance(owningPart)->GetTag();
    return 0;
}

int ApplicationManagerJournalImpl::CreateMountPointBuilder(tag_t part, tag_t mountPoint, tag_t* builder)
{
    PART_part* const owningPart = PartOfPartTag(part);
    if (owningPart == nullptr)
        return TVC_APPLICATION_NO_PART;
    MountPoint* const edited = ObjectOfClass<MountPoint>(mountPoint);
    if (edited == nullptr)
        return TVC_APPLICATION_NO_MOUNT_POINT;
    *builder = MountPointBuilderFactory::FromObject(owningPart, edited)->GetTag();
    return 0;
}

int ApplicationManagerJournalImpl::CreateMachineAdjustmentBuilderListBuilder(tag_t part, tag_t* builder)
{
    PART_part* const owningPart = PartOfPartTag(part);
    if (owningPart == nullptr)
        return TVC_APPLICATION_NO_PART;
    *builder = MachineAdjustmentBuilderListBuilderFactory::Instance(owningPart)->GetTag();
    return 0;
}

int ApplicationManagerJournalImpl::CreateLinearCamListBuilder(tag_t part, tag_t* builder)
{
    *builder = LinearCamListBuilderFactory::Create(part)->GetTag();
    return 0;
}

int ApplicationManagerJournalImpl::CreateRotaryCamListBuilder(tag_t part, tag_t* builder)
{
    *builder = RotaryCamListBuilderFactory::Create(part)->GetTag();
    return 0;
}

int ApplicationManagerJournalImpl::CreateUserMotionListBuilder(tag_t part, tag_t* builder)
{
    *builder = UserMotionListBuilderFactory::Create(part)->GetTag();
    return 0;
}

int ApplicationManagerJournalImpl::CreateHydraulicLifterListBuilder(tag_t part, tag_t* builder)
{
    *builder = HydraulicLifterListBuilderFactory::Create(part)->GetTag();
    return 0;
}

int ApplicationManagerJournalImpl::CreateLinearCamBuilder(tag_t part, tag_t linearCam, tag_t* builder)
{
    return CreateObjectBuilder<LinearCam>(part, linearCam, builder, [](PART_part* owningPart, LinearCam* cam) {
        return LinearCamBuilderFactory::Create(owningPart, cam);
    });
}

int ApplicationManagerJournalImpl::CreateRotaryCamBuilder(tag_t part, tag_t rotaryCam, tag_t* builder)
{
    return CreateObjectBuilder<RotaryCam>(part, rotaryCam, builder, [](PART_part* owningPart, RotaryCam* cam) {
        return RotaryCamBuilderFactory::Create(owningPart, cam);
    });
}

int ApplicationManagerJournalImpl::CreateUserMotionBuilder(tag_t part, tag_t userMotion, tag_t* builder)
{
    return CreateObjectBuilder<UserMotion>(part, userMotion, builder, [](PART_part* owningPart, UserMotion* motion) {
        return UserMotionBuilderFactory::Create(owningPart, motion);
    });
}

int ApplicationManagerJournalImpl::CreateHydraulicLifterBuilder(tag_t part, tag_t hydraulicLifter, tag_t* builder)
{
    return CreateObjectBuilder<HydraulicLifter>(part, hydraulicLifter, builder,
                                                [](PART_part* owningPart, HydraulicLifter* lifter) {
                                                    return HydraulicLifterBuilderFactory::Create(owningPart, lifter);
                                                });
}

int ApplicationManagerJournalImpl::CreateCushionControlBuilder(tag_t part, tag_t cushionControl, tag_t* builder)
{
    return CreateObjectBuilder<CushionControl>(part, cushionControl, builder,
                                               [](PART_part* owningPart, CushionControl* cushion) {
                                                   return CushionControlBuilderFactory::Create(owningPart, cushion);
                                               });
}

int ApplicationManagerJournalImpl::CreateMotionCurvesBuilder(tag_t part, tag_t* builder)
{
    // A part stands for itself; any other object of a part stands for the part that holds it.
    PART_part* const owningPart = PartHoldingObject(part);
    if (owningPart == nullptr)
        return TVC_APPLICATION_NO_OWNING_PART;
    SimulationSetup* const setup = SimulationSetup::GetInstance(*owningPart);
    ControlItemManager* const manager = setup->GetControlItemManager();
    if (manager == nullptr)
        return TVC_APPLICATION_NO_CONTROL_ITEM_MANAGER;
    SimulationController* const controller = setup->GetSimulationController();
    if (controller == nullptr)
        return TVC_APPLICATION_NO_CONTROLLER;
    *builder = MotionCurvesBuilderFactory::Create(owningPart, manager, static_cast<IMotionCurveAxisController*>(controller))
                   ->GetTag();
    return 0;
}

int ApplicationManagerJournalImpl::CreateImportPartBuilder(tag_t part, tag_t* builder)
{
    PART_part* const owningPart = PartHoldingObject(part);
    if (owningPart == nullptr)
        return TVC_APPLICATION_NO_OWNING_PART;
    *builder = ImportPartBuilderFactory::Create(owningPart)->GetTag();
    return 0;
}

int ApplicationManagerJournalImpl::CreateClientDataStoreBuilder(PART_part* owningPart, ClientDataStoreBuilder** builder)
{
    if (owningPart == nullptr)
        return TVC_APPLICATION_NO_OWNING_PART;
    *builder = ClientDataStoreBuilderFactory::Create(owningPart);
    return 0;
}

}  // namespace Velk::Tarvic
