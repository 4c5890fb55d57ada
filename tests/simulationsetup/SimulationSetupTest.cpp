/*
 * Checks that a part has one simulation setup, that the setup hands back what its setters were
 * given, and that a reset empties it. The tests begin with a fresh session, ask the part for its
 * setup, fill it with objects created in that part and compare pointers, tags and object counts.
 * Deletion has two stages: an object is logged first and goes when UPDATE_do_update runs, so the
 * reset test looks on both sides of that call. Whether an object still exists is asked through its
 * tag.
 */
#include "fixtures/TvcTestClasses.hpp"

#include "om/Velk_ObjectManager.hpp"
#include "part/Velk_Assembly.hpp"
#include "part/Velk_PartFile.hpp"
#include "system/Velk_Error.hpp"
#include "system/Velk_Memory.hpp"
#include "tarvicmod/client/ind/Tarvic_ClientDataStore.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionManager.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_QVKimModel.hpp"
#include "tarvicmod/signal/ind/Tarvic_SignalHolderManager.hpp"
#include "tarvicmod/signal/ind/Tarvic_SignalSynchronizerManager.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_ControlItemManager.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_SimulationController.hpp"
#include "tarvicmod/simulationsetup/ind/Tarvic_CustomerDefaults.hpp"
#include "tarvicmod/simulationsetup/ind/Tarvic_SimulationSetup.hpp"
#include "tarvicmod/utilities/ind/Tarvic_CamCollisionHelper.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_PressModelRoot.hpp"
#include "update/Velk_Update.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

using namespace Velk;
using namespace Velk::Tarvic;
using Velk::Test::SetupMember;

namespace {

// Returns a copy of the exception f raises, so that a test can look at its code, text and line
// after the call. If f raises nothing, the failure is recorded without ending the test, and an
// exception with code 0 lets the later comparisons run. Exceptions of other types are not caught
// here.
template <class F>
Error::Exception Raised(F&& f)
{
    try {
        f();
    } catch (Error::Exception const& e) {
        return e;
    }
    ADD_FAILURE() << "nothing raised";
    return Error::Exception(0, "", "", 0);
}

// Gives each test a fresh session with one part. The file at path is written by the load test
// alone; the process id in its name keeps test processes that run side by side from sharing it.
class SimulationSetupFixture : public ::testing::Test {
protected:
    void SetUp() override { part = Velk::Test::FreshTvcSession(); }
    void TearDown() override
    {
        // The overload with an error code does not throw, so a test that saved no file, or a file
        // that cannot be removed, does not fail in the clean-up.
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
    /// Adds a new part as a component of part and returns the component's part occurrence.
    tag_t AddPressModelPart()
    {
        PART_part* pressModel = Part::CreatePart("press_model");
        // The work part is set by hand, so the instance is made with the assembly as work part
        // whatever creating the other part left current.
        Part::Context::SetWorkPart(part->GetOMTag());
        OCC::InstanceCreationData* data = OCC::InstanceCreationDataFactory::NewInstance(
            PART_ask_occ_part_of_part(part->GetOMTag()), PART_ask_occ_part_of_part(pressModel->GetOMTag()),
            Math::TransformMatrix::Identity(), "", "PRESS_MODEL", -1, false);
        EXPECT_EQ(ASSY_add_part_to_assembly(data, true), 0);
        // The instance tag is read before the creation data is logged for deletion, because the
        // data object goes at the next update. The caller has to run that update if it wants no
        // foreign deletion pending.
        tag_t const instance = data->GetCreatedInstanceTag();
        UPDATE_log_object_to_delete(data);
        tag_t const occurrence = OCC_ask_part_occ_of_instance(instance);
        EXPECT_NE(occurrence, 0u);
        // Tag and occurrence must lead to each other, since the reset test gets the instance back
        // from the returned occurrence in this way.
        EXPECT_EQ(OCC_ask_instance_of_part_occ(occurrence), instance);
        return occurrence;
    }
    // Counts by class over the whole part, so a second setup made by mistake shows up even if
    // GetInstance keeps returning the first.
    std::size_t SetupsIn(PART_part const& p) const { return BaseTypes::IteratorByClass(p, SimulationSetupClassId).size(); }

    PART_part* part = nullptr;
    std::string path = (std::filesystem::temp_directory_path() / ("setup_" + std::to_string(::getpid()) + ".vprt")).string();
};

}  // namespace

TEST_F(SimulationSetupFixture, GetInstanceMakesOneSetupPerPartAndFindsItAfterLoad)
{
    // An unchanged object count shows that HasInstance only looks and does not make the setup it
    // is asked about.
    std::size_t const before = OM::LiveObjectCount();
    EXPECT_FALSE(SimulationSetup::HasInstance(*part));
    EXPECT_EQ(OM::LiveObjectCount(), before);

    SimulationSetup* setup = SimulationSetup::GetInstance(*part);
    ASSERT_NE(setup, nullptr);
    EXPECT_TRUE(SimulationSetup::HasInstance(*part));
    EXPECT_EQ(SimulationSetup::GetInstance(*part), setup);
    EXPECT_EQ(SetupsIn(*part), 1u);
    EXPECT_EQ(setup->GetOMPartTag(), part->GetOMTag());
    // A new setup references nothing.
    EXPECT_EQ(setup->GetPressModelRoot(), nullptr);
    EXPECT_EQ(setup->GetSimulationController(), nullptr);
    EXPECT_EQ(setup->GetKinematicModel(), nullptr);
    EXPECT_EQ(setup->GetOriginalPressModelPartOcc(), 0u);

    // Another part, even the work part while the first is asked, gets a setup of its own.
    PART_part* other = Part::CreatePart("other");
    Part::Context::SetWorkPart(other->GetOMTag());
    EXPECT_FALSE(SimulationSetup::HasInstance(*other));
    SimulationSetup* otherSetup = SimulationSetup::GetInstance(*other);
    EXPECT_NE(otherSetup, setup);
    EXPECT_EQ(otherSetup->GetOMPartTag(), other->GetOMTag());
    EXPECT_EQ(SimulationSetup::GetInstance(*part), setup);

    // The root marks this setup. A new setup has a null root, so a non-null one after loading
    // shows that the saved setup was found.
    setup->SetPressModelRoot(PressModelRootFactory::Create(part->GetOMTag()));
    tag_t const setupTag = setup->GetOMTag();
    Part::SavePart(*part, path);
    // From here on the test works with loaded and what it finds there; the pointers taken before
    // the session reset are not used again.
    OM::ResetSession();
    PART_part* loaded = Part::LoadPart(path);
    ASSERT_TRUE(SimulationSetup::HasInstance(*loaded));
    // Counted between HasInstance and GetInstance, so that a difference could come only from
    // GetInstance.
    std::size_t const afterLoad = OM::LiveObjectCount();
    SimulationSetup* found = SimulationSetup::GetInstance(*loaded);
    EXPECT_EQ(OM::LiveObjectCount(), afterLoad);  // found, not made
    EXPECT_EQ(SetupsIn(*loaded), 1u);
    EXPECT_NE(found->GetPressModelRoot(), nullptr);
    (void)setupTag;
}

TEST_F(SimulationSetupFixture, SettersReplaceWithoutDeletingTheOldObject)
{
    SimulationSetup* setup = SimulationSetup::GetInstance(*part);
    PressModelRoot* first = PressModelRootFactory::Create(part->GetOMTag());
    PressModelRoot* second = PressModelRootFactory::Create(part->GetOMTag());
    ClientDataStore* store = ClientDataStoreFactory::Create(part);
    setup->SetPressModelRoot(first);
    setup->SetClientDataStore(store);
    EXPECT_EQ(setup->GetPressModelRoot(), first);
    EXPECT_EQ(setup->GetClientDataStore(), store);
    setup->SetPressModelRoot(second);
    EXPECT_EQ(setup->GetPressModelRoot(), second);
    // Replacing the root must log no deletion. The update that follows would carry out a logged
    // one, so finding the first root after it confirms that the setter leaves the old object
    // alone. Reset behaves differently and does delete.
    EXPECT_EQ(Update::PendingDeleteCount(), 0u);
    UPDATE_do_update();
    EXPECT_NE(OM::TagToPointer(first->GetOMTag()), nullptr);
    // Null is a valid argument: it clears the reference, and the store itself lives on.
    setup->SetClientDataStore(nullptr);
    EXPECT_EQ(setup->GetClientDataStore(), nullptr);
    EXPECT_NE(OM::TagToPointer(store->GetOMTag()), nullptr);
}

// Reset clears seven references (their objects go at the next update), removes the press model part's
// component, and keeps the client data store.
TEST_F(SimulationSetupFixture, ResetClearsWhatThePressLineSetUpFillsAgain)
{
    SimulationSetup* setup = SimulationSetup::GetInstance(*part);
    tag_t const p = part->GetOMTag();
    PressModelRoot* root = PressModelRootFactory::Create(p);
    SimulationController* controller = SimulationControllerFactory::Instance(part);
    SignalHolderManager* signalHolders = SignalHolderManagerFactory::Create(part);
    KinematicModel* model = QVKimModelFactory::Instance(*part);
    ControlItemManager* controlItems = ControlItemManagerFactory::Create(part);
    SignalSynchronizerManager* synchronizers = SignalSynchronizerManagerFactory::Create(part);
    CollisionManager* collisions = CollisionManagerFactory::Create(root);
    ClientDataStore* store = ClientDataStoreFactory::Create(part);
    setup->SetPressModelRoot(root);
    setup->SetSimulationController(controller);
    setup->SetSignalHolderManager(signalHolders);
    setup->SetKinematicModel(model);
    setup->SetControlItemManager(controlItems);
    setup->SetSignalSynchronizerManager(synchronizers);
    setup->SetCollisionManager(collisions);
    setup->SetClientDataStore(store);
    tag_t const occurrence = AddPressModelPart();
    tag_t const instance = OCC_ask_instance_of_part_occ(occurrence);
    setup->SetOriginalPressModelPartOcc(occurrence);
    // Clears the deletion logged by AddPressModelPart, so that the later update deals with what
    // Reset has logged.
    UPDATE_do_update();

    // The tags are collected while the objects exist. After the second update the pointers may no
    // longer be followed, but a tag can still be looked up and then gives null.
    std::vector<tag_t> const dropped{root->GetOMTag(), controller->GetOMTag(), signalHolders->GetOMTag(),
                                     model->GetOMTag(), controlItems->GetOMTag(), synchronizers->GetOMTag(),
                                     collisions->GetOMTag()};
    setup->Reset();

    EXPECT_EQ(setup->GetPressModelRoot(), nullptr);
    EXPECT_EQ(setup->GetSimulationController(), nullptr);
    EXPECT_EQ(setup->GetSignalHolderManager(), nullptr);
    EXPECT_EQ(setup->GetKinematicModel(), nullptr);
    EXPECT_EQ(setup->GetControlItemManager(), nullptr);
    EXPECT_EQ(setup->GetSignalSynchronizerManager(), nullptr);
    EXPECT_EQ(setup->GetCollisionManager(), nullptr);
    EXPECT_EQ(setup->GetOriginalPressModelPartOcc(), 0u);
    EXPECT_EQ(setup->GetClientDataStore(), store);
    // The component's instance is gone as soon as Reset returns, whereas the seven referenced
    // objects wait for the next update.
    EXPECT_EQ(OM::TagToPointer(instance), nullptr);
    EXPECT_TRUE(OCC::AskInstancesOfPart(part->GetOMTag()).empty());
    for (tag_t tag : dropped)
        EXPECT_NE(OM::TagToPointer(tag), nullptr) << tag << " deleted before the update";

    UPDATE_do_update();
    for (tag_t tag : dropped)
        EXPECT_EQ(OM::TagToPointer(tag), nullptr) << tag << " still there after the update";
    EXPECT_NE(OM::TagToPointer(store->GetOMTag()), nullptr);
    // The setup survives its own reset, so the part does not get a new one.
    EXPECT_EQ(SimulationSetup::GetInstance(*part), setup);

    // A second reset finds nothing to do.
    setup->Reset();
    EXPECT_EQ(setup->GetClientDataStore(), store);
}

// A tag that names no part occurrence with an instance is cleared too, so that after a reset the setup
// refers to no press model part.
TEST_F(SimulationSetupFixture, ResetClearsAnOccurrenceTagWithoutInstance)
{
    SimulationSetup* setup = SimulationSetup::GetInstance(*part);
    // A live object that is not a part occurrence, so its tag is valid but leads to no instance.
    SetupMember* notAnOccurrence = SetupMember::Create(part->GetOMTag());
    setup->SetOriginalPressModelPartOcc(notAnOccurrence->GetOMTag());
    setup->Reset();
    EXPECT_EQ(setup->GetOriginalPressModelPartOcc(), 0u);
    // Reset drops the tag without deleting the object behind it.
    EXPECT_NE(OM::TagToPointer(notAnOccurrence->GetOMTag()), nullptr);
}

TEST_F(SimulationSetupFixture, CamCollisionHelperNeedsControllerThenModelAndValidationAsksTheController)
{
    SimulationSetup* setup = SimulationSetup::GetInstance(*part);
    // Neither controller nor model is set here, and the error names the controller, which fixes
    // the order of the two checks. Once the controller is set, the same call reports the missing
    // model with its own code.
    Error::Exception const noController = Raised([&] { setup->CreateCamCollisionHelper(); });
    EXPECT_EQ(noController.askCode(), 80000138);
    EXPECT_EQ(noController.askText(), "Simulation has no controller yet.");
    // Without a controller the records are an empty list and not an error, unlike the helper
    // above.
    EXPECT_TRUE(setup->GetSignalRecordsForValidation().empty());
    SimulationController* controller = SimulationControllerFactory::Instance(part);
    setup->SetSimulationController(controller);
    EXPECT_EQ(setup->GetSignalRecordsForValidation(), controller->GetSignalRecordsForValidation());
    // The cast gives the address of the interface part within the setup, and the interface lookup
    // has to return that same address.
    EXPECT_EQ(OM::Pattern::GetInterface<ISignalRecordsForValidationProvider>(setup),
              static_cast<ISignalRecordsForValidationProvider*>(setup));
    Error::Exception const noModel = Raised([&] { setup->CreateCamCollisionHelper(); });
    EXPECT_EQ(noModel.askCode(), 80000139);
    EXPECT_NE(noModel.askLine(), 0);
    // With both, a probe over them with the part's cam collision faceting tolerance.
    setup->SetKinematicModel(QVKimModelFactory::Instance(*part));
    // The tolerance is set before the helper is made and taken back before the helper is asked.
    // That it still reports 0.25, not the default 0.5, shows that the value is fixed at creation.
    CustomerDefaults::SetCamCollisionFacetingTolerance(part->GetTag(), 0.25);
    Memory::SharedPtr<CamCollisionHelper> const helper = setup->CreateCamCollisionHelper();
    CustomerDefaults::SetCamCollisionFacetingTolerance(part->GetTag(), -1.0);
    ASSERT_NE(helper, nullptr);
    EXPECT_EQ(helper->AskFacetingTolerance(), 0.25);
    EXPECT_EQ(helper->GetCamComponent(), nullptr);
}

TEST_F(SimulationSetupFixture, JournalClassNameEntityTypeAndFacetingTolerance)
{
    SimulationSetup* setup = SimulationSetup::GetInstance(*part);
    char* name = setup->ask_journal_class_name();
    EXPECT_STREQ(name, "VornOpen.Tarvic.SimulationSetup");
    // The name is a buffer the caller owns, so it is freed with SM_free, and only after the
    // comparison.
    SM_free(name);
    EXPECT_EQ(setup->GetEntityType(), 3601);

    EXPECT_EQ(CustomerDefaults::GetCamCollisionFacetingTolerance(part->GetOMTag()), 0.5);
    CustomerDefaults::SetCamCollisionFacetingTolerance(part->GetOMTag(), 0.125);
    EXPECT_EQ(CustomerDefaults::GetCamCollisionFacetingTolerance(part->GetOMTag()), 0.125);
    // A negative value removes the part's own setting, and the default 0.5 applies again. The
    // values used are exact in binary, so they can be compared without a tolerance.
    CustomerDefaults::SetCamCollisionFacetingTolerance(part->GetOMTag(), -1.0);
    EXPECT_EQ(CustomerDefaults::GetCamCollisionFacetingTolerance(part->GetOMTag()), 0.5);
}
