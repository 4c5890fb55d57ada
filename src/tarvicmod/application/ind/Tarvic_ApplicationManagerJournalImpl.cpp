/*
 * Turns automation calls into builders: an operation resolves its arguments, has a factory supply
 * the builder, writes the result to the caller's place and readies the automation classes
 * involved. A refused argument returns its message number before the factory runs, so the caller's
 * place keeps its old value. The operations differ in how strictly they read a part: some take a
 * part pointer, some accept only the tag of a part itself, some accept the tag of any object in a
 * part, and some hand the tag to the factory unresolved. No state is kept here between calls.
 */
#include "tarvicmod/application/ind/kr_tarvic_application_manager_korr.hpp"

#include "journal/Velk_Korr.hpp"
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

#include <initializer_list>

namespace Velk::Tarvic {

namespace {

/// The part of the tag when the tag is the tag of a part itself; null otherwise.
PART_part* PartOfPartTag(tag_t part)
{
    // Stricter than PartHoldingObject: the tag of a mount point inside a part gives null here,
    // while PartHoldingObject gives the part around it. Swapping the two changes which tags the
    // creators accept.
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
    // The look-up has already compared the class, which is what makes the unchecked downcast
    // valid. T must therefore provide its own ThisClassId; one inherited from a base class would
    // let other subclasses of that base through.
    return static_cast<T*>(OM::TagToTypedPointer(tag, T::ThisClassId));
}

/// The host initialises a builder that a creator hands out (its defaults, and those of the entries of a
/// list builder) through the builder's automation class. The classes are made ready here, so that this
/// holds also when no member of them ran yet in the process.
void ReadyAutomationClasses(std::initializer_list<const char*> classNames)
{
    // Runs for every name on every creation, in the order given. The list creators name the list
    // builder first and then the builder of its entries.
    for (const char* name : classNames)
        Korr::FileInitializer::Initialize(name);
}

/// The object builder rule: Factory::Create for the part holding the part tag's object and the tagged
/// object of class Object (none when it is of another class); the builder's automation class is ready.
template <class Object, class Factory>
int CreateObjectBuilder(const char* className, tag_t part, tag_t object, tag_t* builder)
{
    // Both look-ups may yield null, and both results go to the factory as they are: a part tag of
    // 0 arrives as a null part, an object tag of 0 as a null object. This helper has no message
    // number of its own, so a refusal can only come from the factory as a raised error. The
    // factory's result must convert to OM::TaggedObject, because the tag is read through that
    // base.
    OM::TaggedObject* const created = Factory::Create(PartHoldingObject(part), ObjectOfClass<Object>(object));
    // Comes after Create, so an error raised by the factory leaves with no class readied and
    // *builder unwritten.
    ReadyAutomationClasses({className});
    *builder = created->GetTag();
    return 0;
}

}  // namespace

int ApplicationManagerJournalImpl::GetSimulationSetup(PART_part* simulationPart, SimulationSetup** setup)
{
    // GetInstance takes the part by reference, so null has to be turned away before the
    // dereference.
    if (simulationPart == nullptr)
        return TVC_APPLICATION_NO_PART;
    *setup = SimulationSetup::GetInstance(*simulationPart);
    return 0;
}

int ApplicationManagerJournalImpl::CreateSetPressModelBuilder2(PART_part* owningPart, tag_t* builder)
{
    // A null part gives 80000127 here, but CreateSetPressModelBuilder1 never gets that number: it
    // stops earlier with 80000122 when there is no root part.
    if (owningPart == nullptr)
        return TVC_APPLICATION_NO_OWNING_PART;
    *builder = SetPressModelBuilderFactory::Create(owningPart)->GetTag();
    ReadyAutomationClasses({"VornOpen.Tarvic.SetPressModelBuilder"});
    return 0;
}

int ApplicationManagerJournalImpl::CreateSetPressModelBuilder1(tag_t* builder)
{
    // The active root part is known only by its tag, so it is resolved to a pointer first; the
    // pointer form then does the rest, which keeps the factory call and the class name in one
    // place.
    PART_part* const rootPart = PartOfPartTag(Part::Context::GetActiveRootPartTag());
    if (rootPart == nullptr)
        return TVC_APPLICATION_NO_PART;
    return CreateSetPressModelBuilder2(rootPart, builder);
}

int ApplicationManagerJournalImpl::CreateConvertFromDieValidationBuilder(PART_part* part, tag_t* builder)
{
    *builder = ConvertFromDieValidationBuilderFactory::Create(part)->GetTag();
    ReadyAutomationClasses({"VornOpen.Tarvic.ConvertFromDieValidationBuilder"});
    return 0;
}

int ApplicationManagerJournalImpl::CreateMountPointBuilderListBuilder(tag_t part, tag_t* builder)
{
    // Only the tag of a part itself will do. The tag of an object inside the part is answered with
    // 80000122, although CreateImportPartBuilder would accept it.
    PART_part* const owningPart = PartOfPartTag(part);
    if (owningPart == nullptr)
        return TVC_APPLICATION_NO_PART;
    *builder = MountPointBuilderListBuilderFactory::Instance(owningPart)->GetTag();
    ReadyAutomationClasses({"VornOpen.Tarvic.MountPointBuilderListBuilder", "VornOpen.Tarvic.MountPointBuilder"});
    return 0;
}

int ApplicationManagerJournalImpl::CreateMountPointBuilder(tag_t part, tag_t mountPoint, tag_t* builder)
{
    PART_part* const owningPart = PartOfPartTag(part);
    if (owningPart == nullptr)
        return TVC_APPLICATION_NO_PART;
    // Unlike the creators built on CreateObjectBuilder, this one refuses a tag that resolves to
    // null, so the builder always starts from an existing mount point. The part is checked first:
    // with both tags wrong the caller sees 80000122, not 80000126.
    MountPoint* const edited = ObjectOfClass<MountPoint>(mountPoint);
    if (edited == nullptr)
        return TVC_APPLICATION_NO_MOUNT_POINT;
    *builder = MountPointBuilderFactory::FromObject(owningPart, edited)->GetTag();
    ReadyAutomationClasses({"VornOpen.Tarvic.MountPointBuilder"});
    return 0;
}

int ApplicationManagerJournalImpl::CreateMachineAdjustmentBuilderListBuilder(tag_t part, tag_t* builder)
{
    PART_part* const owningPart = PartOfPartTag(part);
    if (owningPart == nullptr)
        return TVC_APPLICATION_NO_PART;
    *builder = MachineAdjustmentBuilderListBuilderFactory::Instance(owningPart)->GetTag();
    ReadyAutomationClasses(
        {"VornOpen.Tarvic.MachineAdjustmentBuilderListBuilder", "VornOpen.Tarvic.MachineAdjustmentBuilder"});
    return 0;
}

// The tag is passed on unresolved, so finding the part is the factory's work and the only number
// returned from here is 0. The rotary cam, user motion and hydraulic lifter list creators below
// follow the same path.
int ApplicationManagerJournalImpl::CreateLinearCamListBuilder(tag_t part, tag_t* builder)
{
    *builder = LinearCamListBuilderFactory::Create(part)->GetTag();
    ReadyAutomationClasses({"VornOpen.Tarvic.LinearCamListBuilder", "VornOpen.Tarvic.LinearCamBuilder"});
    return 0;
}

int ApplicationManagerJournalImpl::CreateRotaryCamListBuilder(tag_t part, tag_t* builder)
{
    *builder = RotaryCamListBuilderFactory::Create(part)->GetTag();
    ReadyAutomationClasses({"VornOpen.Tarvic.RotaryCamListBuilder", "VornOpen.Tarvic.RotaryCamBuilder"});
    return 0;
}

int ApplicationManagerJournalImpl::CreateUserMotionListBuilder(tag_t part, tag_t* builder)
{
    *builder = UserMotionListBuilderFactory::Create(part)->GetTag();
    ReadyAutomationClasses({"VornOpen.Tarvic.UserMotionListBuilder", "VornOpen.Tarvic.UserMotionBuilder"});
    return 0;
}

int ApplicationManagerJournalImpl::CreateHydraulicLifterListBuilder(tag_t part, tag_t* builder)
{
    *builder = HydraulicLifterListBuilderFactory::Create(part)->GetTag();
    ReadyAutomationClasses({"VornOpen.Tarvic.HydraulicLifterListBuilder", "VornOpen.Tarvic.HydraulicLifterBuilder"});
    return 0;
}

int ApplicationManagerJournalImpl::CreateLinearCamBuilder(tag_t part, tag_t linearCam, tag_t* builder)
{
    // The template arguments choose both the class filter and the factory, and the text must name
    // the same builder. The tag of a user motion given as linearCam fails the filter and reaches
    // the factory as null, exactly as tag 0 does.
    return CreateObjectBuilder<LinearCam, LinearCamBuilderFactory>(
        "VornOpen.Tarvic.LinearCamBuilder", part, linearCam, builder);
}

int ApplicationManagerJournalImpl::CreateRotaryCamBuilder(tag_t part, tag_t rotaryCam, tag_t* builder)
{
    return CreateObjectBuilder<RotaryCam, RotaryCamBuilderFactory>(
        "VornOpen.Tarvic.RotaryCamBuilder", part, rotaryCam, builder);
}

int ApplicationManagerJournalImpl::CreateUserMotionBuilder(tag_t part, tag_t userMotion, tag_t* builder)
{
    return CreateObjectBuilder<UserMotion, UserMotionBuilderFactory>(
        "VornOpen.Tarvic.UserMotionBuilder", part, userMotion, builder);
}

int ApplicationManagerJournalImpl::CreateHydraulicLifterBuilder(tag_t part, tag_t hydraulicLifter, tag_t* builder)
{
    return CreateObjectBuilder<HydraulicLifter, HydraulicLifterBuilderFactory>(
        "VornOpen.Tarvic.HydraulicLifterBuilder", part, hydraulicLifter, builder);
}

int ApplicationManagerJournalImpl::CreateCushionControlBuilder(tag_t part, tag_t cushionControl, tag_t* builder)
{
    // There is no list creator for this builder, so this is the one place here that readies its
    // automation class.
    return CreateObjectBuilder<CushionControl, CushionControlBuilderFactory>(
        "VornOpen.Tarvic.CushionControlBuilder", part, cushionControl, builder);
}

int ApplicationManagerJournalImpl::CreateMotionCurvesBuilder(tag_t part, tag_t* builder)
{
    // A part stands for itself; any other object of a part stands for the part that holds it.
    PART_part* const owningPart = PartHoldingObject(part);
    if (owningPart == nullptr)
        return TVC_APPLICATION_NO_OWNING_PART;
    SimulationSetup* const setup = SimulationSetup::GetInstance(*owningPart);
    // The manager is tested before the controller, so a setup that lacks both reports 80000144;
    // 80000138 means that the manager was found and only the controller is missing.
    ControlItemManager* const manager = setup->GetControlItemManager();
    if (manager == nullptr)
        return TVC_APPLICATION_NO_CONTROL_ITEM_MANAGER;
    SimulationController* const controller = setup->GetSimulationController();
    if (controller == nullptr)
        return TVC_APPLICATION_NO_CONTROLLER;
    // The factory receives the controller through its axis interface. The cast needs the complete
    // SimulationController class, so that the compiler can adjust the pointer if that base does
    // not lie at the start of the object.
    auto* const axes = static_cast<IMotionCurveAxisController*>(controller);
    *builder = MotionCurvesBuilderFactory::Create(owningPart, manager, axes)->GetTag();
    ReadyAutomationClasses({"VornOpen.Tarvic.MotionCurvesBuilder"});
    return 0;
}

int ApplicationManagerJournalImpl::CreateImportPartBuilder(tag_t part, tag_t* builder)
{
    // The tag of any object in a part serves, so a mount point's tag gives an import builder for
    // the part holding it. Tag 0 resolves to null and is answered with 80000127.
    PART_part* const owningPart = PartHoldingObject(part);
    if (owningPart == nullptr)
        return TVC_APPLICATION_NO_OWNING_PART;
    *builder = ImportPartBuilderFactory::Create(owningPart)->GetTag();
    ReadyAutomationClasses({"VornOpen.Tarvic.ImportPartBuilder"});
    return 0;
}

int ApplicationManagerJournalImpl::CreateClientDataStoreBuilder(PART_part* owningPart, ClientDataStoreBuilder** builder)
{
    // The caller receives the builder's pointer rather than a tag, so nothing is read from the
    // builder here. After a null part the caller's pointer is unchanged and must not be taken for
    // a result.
    if (owningPart == nullptr)
        return TVC_APPLICATION_NO_OWNING_PART;
    *builder = ClientDataStoreBuilderFactory::Create(owningPart);
    ReadyAutomationClasses({"VornOpen.Tarvic.ClientDataStoreBuilder"});
    return 0;
}

}  // namespace Velk::Tarvic
