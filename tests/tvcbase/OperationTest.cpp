/*
 * Builds a small press model in a fresh session and checks its links, deletion, undo and saving.
 * An operation and its press geometry refer to each other through two separate links, which the
 * caller sets and removes separately. RemoveAndDelete takes effect at the next UPDATE_do_update,
 * so tests take tags beforehand and use them to ask whether an object still exists. Undo and
 * loading are judged by comparing text snapshots taken before and after.
 */
#include "fixtures/OMSnapshot.hpp"
#include "fixtures/TvcTestClasses.hpp"

#include "om/Velk_ObjectManager.hpp"
#include "part/Velk_PartFile.hpp"
#include "system/Velk_Log.hpp"
#include "tarvicmod/simulationsetup/ind/Tarvic_SimulationSetup.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_Operation.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_PressGeometry.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_PressModelRoot.hpp"
#include "undo/Velk_Undo.hpp"
#include "update/Velk_Update.hpp"

#include <gtest/gtest.h>

#include <filesystem>

using namespace Velk;
using namespace Velk::Tarvic;

namespace {

/// A press model of a root with two operations (index 0 DESTACKER, index 1 PRESSSTATION) and a slide
/// shared by both, each link made in both directions as the press model set-up makes them.
struct PressModel {
    // The pointers do not own anything: the objects live in the part. After a deletion or a
    // session reset they must not be followed, so tests keep tags for those checks.
    PressModelRoot* root = nullptr;
    Operation* destacker = nullptr;
    Operation* press = nullptr;
    PressGeometry* slide = nullptr;
    PressGeometry* bolster = nullptr;

    explicit PressModel(PART_part* part)
    {
        tag_t const p = part->GetOMTag();
        root = PressModelRootFactory::Create(p);
        destacker = OperationFactory::Create(p);
        press = OperationFactory::Create(p);
        slide = PressGeometryFactory::Create(p);
        bolster = PressGeometryFactory::Create(p);
        root->SetDescription("Line 4");
        // The order of this list becomes the link order of the root's line components and of the
        // slide's parents, which later tests compare exactly.
        for (auto [operation, index, type] : {std::tuple{destacker, 0, LineComponentType::DESTACKER},
                                               std::tuple{press, 1, LineComponentType::PRESSSTATION}}) {
            operation->SetOperationIndex(index);
            operation->SetLineComponentType(type);
            // Neither call makes the other's link. Leaving one out would give a tree that can be
            // walked in one direction only.
            operation->SetParent(root);
            root->AddLineComponent(operation);
            operation->AddPressGeometry(slide);
            slide->AddParent(operation);
        }
        slide->SetComponentType(TVC_PressComponentTypes_t::SLIDE);
        bolster->SetComponentType(TVC_PressComponentTypes_t::BOLSTER);
        // The bolster belongs to the press alone, in contrast to the shared slide, so the deletion
        // tests can tell the two cases apart.
        press->AddPressGeometry(bolster);
        bolster->AddParent(press);
        // Bits 0 and 21. The value differs from the default on purpose, so a load that ran an
        // initialiser over it would show.
        press->SetClassificationBits(0x200001);
        press->SetDisplayName("Presse \xC3\x84");
        SimulationSetup::GetInstance(*part)->SetPressModelRoot(root);
        // The starting state the cases rely on.
        EXPECT_EQ(root->GetLineComponents(), (std::vector<Operation*>{destacker, press}));
        EXPECT_EQ(slide->GetParents().size(), 2u);
    }
};

/// The snapshot without the part's own line (its name and file differ after a load).
std::string ObjectsOf(PART_part* part)
{
    std::string const all = Velk::Test::Snapshot(part->GetOMTag(), false);
    // Cuts everything up to and including the first newline. If there were none, npos + 1 would
    // wrap to 0 and the whole text would be returned.
    return all.substr(all.find('\n') + 1);
}

class OperationFixture : public ::testing::Test {
protected:
    // Each test starts from its own session, so objects and tags from an earlier test cannot
    // influence counts or snapshots.
    void SetUp() override { part = Velk::Test::FreshTvcSession(); }
    void TearDown() override
    {
        // Most tests never write the file; the overload with an error code keeps a failed removal
        // from throwing during tear-down.
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
    }
    PART_part* part = nullptr;
    // The process id keeps test processes that run at the same time from overwriting or deleting
    // each other's file.
    std::string path = (std::filesystem::temp_directory_path() / ("tvcbase_" + std::to_string(::getpid()) + ".vprt")).string();
};

}  // namespace

TEST_F(OperationFixture, ChildrenComeGroupByGroupInLinkOrder)
{
    PressModel model(part);
    EXPECT_EQ(model.root->GetChildren(), (std::vector<TVCData*>{model.destacker, model.press}));
    // The press has no mount points, cushion controls or machine adjustments, as checked below, so
    // its children are just its press geometries, in the order they were linked.
    EXPECT_EQ(model.press->GetChildren(), (std::vector<TVCData*>{model.slide, model.bolster}));
    EXPECT_TRUE(model.slide->GetChildren().empty());
    EXPECT_EQ(model.press->GetPressGeometries(), (std::vector<PressGeometry*>{model.slide, model.bolster}));
    std::vector<PressGeometry*> ranged;
    for (PressGeometry* geometry : model.press->GetPressGeometriesRange())
        ranged.push_back(geometry);
    EXPECT_EQ(ranged, model.press->GetPressGeometries());
    EXPECT_TRUE(model.press->GetMountPoints().empty());
    EXPECT_TRUE(model.press->GetCushionControls().empty());
    EXPECT_TRUE(model.press->GetMachineAdjustments().empty());
    EXPECT_TRUE(model.root->GetMachineAdjustments().empty());
}

TEST_F(OperationFixture, AddersReportWhetherTheSetChanged)
{
    PressModel model(part);
    // The slide is already linked, so nothing is added and the answer is false; removing something
    // that is not linked gives false as well.
    EXPECT_FALSE(model.press->AddPressGeometry(model.slide));
    EXPECT_FALSE(model.root->AddLineComponent(model.press));
    EXPECT_FALSE(model.destacker->RemovePressGeometry(model.bolster));
    EXPECT_TRUE(model.destacker->RemovePressGeometry(model.slide));
    EXPECT_TRUE(model.destacker->AddPressGeometry(model.slide));
    EXPECT_EQ(model.destacker->GetPressGeometries(), (std::vector<PressGeometry*>{model.slide}));
    // Parent back links: the object behind the interface; null clears.
    EXPECT_EQ(model.press->GetParent(), static_cast<ILineComponentParent*>(model.root));
    model.press->SetParent(nullptr);
    EXPECT_EQ(model.press->GetParent(), nullptr);
    // Removing and re-adding the slide on the destacker did not touch the slide's own parent
    // links. Had it done so, the destacker would now come after the press.
    EXPECT_EQ(model.slide->GetParents(),
              (std::vector<OM::MethodicObject*>{model.destacker, model.press}));
    model.slide->RemoveParent(model.destacker);
    // A null parent adds no entry, so the list below holds the press alone.
    model.slide->AddParent(nullptr);
    EXPECT_EQ(model.slide->GetParents(), (std::vector<OM::MethodicObject*>{model.press}));
}

TEST_F(OperationFixture, PressGeometryRefusesAParentThatIsNoManagedObject)
{
    // A parent that exists but has no object of the object manager behind it. Both base getters
    // return null, so AddParent has nothing to link; it logs the broken assertion and leaves the
    // parents as they were.
    struct LooseParent : IPressGeometryParent {
        OM::Object* GetBaseOMObject() override { return nullptr; }
        OM::Object const* GetBaseOMObject() const override { return nullptr; }
        std::vector<PressGeometry*> GetPressGeometries() const override { return {}; }
        OM::LinkSetIterator<PressGeometry> GetPressGeometriesRange() const override { return OM::LinkSetIterator<PressGeometry>(m_none); }
        bool AddPressGeometry(PressGeometry const*) override { return false; }
        bool RemovePressGeometry(PressGeometry const*) override { return false; }
        OM::LinkSet m_none;
    } loose;
    PressGeometry* slide = PressGeometryFactory::Create(part->GetOMTag());
    System::LogCapture log;
    slide->AddParent(&loose);
    EXPECT_TRUE(log.Contains("Always condition false: realParent != nullptr"));
    EXPECT_TRUE(slide->GetParents().empty());
}

// Deleting one of two operations that share a slide keeps the slide in the other.
TEST_F(OperationFixture, DeletingOneOperationKeepsTheSharedPressGeometry)
{
    PressModel model(part);
    // Tags are read while the objects exist; later they can be looked up without following a
    // pointer to a deleted object.
    tag_t const destacker = model.destacker->GetOMTag();
    tag_t const slide = model.slide->GetOMTag();
    model.destacker->RemoveAndDelete();
    // RemoveAndDelete only marks the operation for deletion: the tag still resolves here and stops
    // resolving after the update.
    EXPECT_NE(OM::TagToPointer(destacker), nullptr);
    UPDATE_do_update();
    EXPECT_EQ(OM::TagToPointer(destacker), nullptr);
    ASSERT_NE(OM::TagToPointer(slide), nullptr);
    EXPECT_EQ(model.root->GetLineComponents(), (std::vector<Operation*>{model.press}));
    // The slide survives because the press still holds it, and its parent list has lost the
    // destacker without any explicit RemoveParent.
    EXPECT_EQ(model.press->GetPressGeometries(), (std::vector<PressGeometry*>{model.slide, model.bolster}));
    EXPECT_EQ(model.slide->GetParents(), (std::vector<OM::MethodicObject*>{model.press}));

    // The last owner takes it along.
    tag_t const bolster = model.bolster->GetOMTag();
    model.press->RemoveAndDelete();
    UPDATE_do_update();
    EXPECT_EQ(OM::TagToPointer(slide), nullptr);
    EXPECT_EQ(OM::TagToPointer(bolster), nullptr);
    EXPECT_TRUE(model.root->GetLineComponents().empty());
}

// Deleting the root takes its whole tree, and the setup no longer refers to it.
TEST_F(OperationFixture, DeletingTheRootCascadesOverTheTree)
{
    PressModel model(part);
    std::size_t const before = OM::LiveObjectCount();
    OM_delete_object(model.root);
    // Five objects go: the root, two operations, the slide and the bolster. The slide is counted
    // once although both operations link it. No update is needed after this call.
    EXPECT_EQ(OM::LiveObjectCount(), before - 5);
    EXPECT_EQ(SimulationSetup::GetInstance(*part)->GetPressModelRoot(), nullptr);
}

TEST_F(OperationFixture, UndoToAMarkRestoresValuesAndLinks)
{
    PressModel model(part);
    std::string const before = Velk::Test::Snapshot(part->GetOMTag());
    UNDO_HM_mark_t const mark = UNDO_HM_set_mark("\"Edit Press Model Mark\"");
    // The edits cover each kind of change undo must reverse: values, links removed on either side,
    // a newly created object and an update notifier.
    model.press->SetDisplayName("B");
    model.press->SetOperationIndex(5);
    model.press->RemovePressGeometry(model.slide);
    model.slide->RemoveParent(model.press);
    model.root->RemoveLineComponent(model.destacker);
    PressGeometryFactory::Create(part->GetOMTag());
    model.destacker->SetUpdateNotifiers(0, model.bolster->GetOMTag());
    // Without this check the test would also pass if the edits had changed nothing or the snapshot
    // did not show them.
    ASSERT_NE(Velk::Test::Snapshot(part->GetOMTag()), before);
    EXPECT_EQ(UNDO_HM_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(Velk::Test::Snapshot(part->GetOMTag()), before);
    EXPECT_EQ(model.press->GetDisplayName().utf8(), "Presse \xC3\x84");
    UNDO_HM_delete_mark(mark, nullptr);
}

// A saved press model loads with every value, link and link order, without running any initialiser.
TEST_F(OperationFixture, SaveAndLoadKeepTheTree)
{
    PressModel model(part);
    // The notifier holds a tag, so the load must make it refer to the loaded slide; the comparison
    // near the end checks that.
    model.destacker->SetUpdateNotifiers(0, model.slide->GetOMTag());
    model.slide->SetUserDescription("upper");
    std::string const before = ObjectsOf(part);
    Part::SavePart(*part, path);

    // Throws away the session, and with it everything model points to. From here on only the saved
    // text and the loaded part may be used.
    OM::ResetSession();
    PART_part* loaded = Part::LoadPart(path);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(ObjectsOf(loaded), before);
    ASSERT_TRUE(SimulationSetup::HasInstance(*loaded));
    PressModelRoot* root = SimulationSetup::GetInstance(*loaded)->GetPressModelRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetDescription().utf8(), "Line 4");
    std::vector<Operation*> const operations = root->GetLineComponents();
    ASSERT_EQ(operations.size(), 2u);
    EXPECT_EQ(operations[0]->GetLineComponentType(), LineComponentType::DESTACKER);
    EXPECT_EQ(operations[1]->GetOperationIndex(), 1);
    EXPECT_EQ(operations[1]->GetClassificationBits(), 0x200001u);  // not the default: no initialiser ran
    EXPECT_EQ(operations[1]->GetDisplayName().utf8(), "Presse \xC3\x84");
    PressGeometry* slide = operations[0]->GetPressGeometries().at(0);
    // Both operations must reach the same slide object; a load that made one copy for each would
    // fail here.
    EXPECT_EQ(slide, operations[1]->GetPressGeometries().at(0));
    EXPECT_EQ(slide->GetParents(), (std::vector<OM::MethodicObject*>{operations[0], operations[1]}));
    EXPECT_EQ(operations[0]->GetUpdateNotifiers(0), slide->GetOMTag());
    EXPECT_EQ(operations[1]->GetParent(), static_cast<ILineComponentParent*>(root));
}
