// Geometry trees as they hang under the components of a press model cloned into an owning part, the way
// the press-line set-up makes them: complete, incomplete while part of a mounted die is mounted on
// another component, and following its occurrences when they are deleted and come back.
#include "fixtures/Tarvic_PartFixture.hpp"
#include "fixtures/TempDirectory.hpp"

#include "../../tools/PressModelBuilder.hpp"

#include "tarvicmod/geometry/ind/Tarvic_GeometryComposite.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_KinematicComponent.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_QVKimModel.hpp"

#include "kinematics/Velk_Kinematics.hpp"
#include "om/Velk_ObjectManager.hpp"
#include "part/Velk_Assembly.hpp"
#include "part/Velk_PartFile.hpp"
#include "system/Velk_Log.hpp"
#include "undo/Velk_Undo.hpp"
#include "update/Velk_Update.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

namespace Velk::Tarvic {
namespace {

std::vector<tag_t> Sorted(std::vector<tag_t> tags)
{
    std::sort(tags.begin(), tags.end());
    return tags;
}

// A tree as its geometry tags, with each occurrence node's completeness and its children in tag order:
// the same for trees that hold the same nodes, whatever order they were made in.
std::string DescribeTree(GeometryComponent* node)
{
    std::vector<std::string> children;
    for (GeometryComponent* child : node->GetChildren())
        children.push_back(DescribeTree(child));
    std::sort(children.begin(), children.end());
    std::string text = std::to_string(node->GetGeometry());
    if (node->IsOfClass(GeometryCompositeClassId))
        text += node->IsComplete() ? " complete" : " incomplete";
    text += " (";
    for (std::string const& child : children)
        text += child + " ";
    return text + ")";
}

// Every component's trees and resolved geometry, by component name.
std::string DescribeTrees(KinematicModel const& model)
{
    std::string text;
    model.TraverseOnly([&](KinematicComponent* component) {
        std::vector<std::string> roots;
        for (GeometryComponent* root : component->GetGeometryComponents())
            roots.push_back(DescribeTree(root));
        std::sort(roots.begin(), roots.end());
        text += component->GetIDString().utf8() + ":";
        for (std::string const& root : roots)
            text += " " + root;
        text += " resolved";
        for (tag_t geometry : component->GetGeometryResolved(false))
            text += " " + std::to_string(geometry);
        text += "\n";
        return false;
    });
    return text;
}

tag_t OnlyChildOccurrence(tag_t occurrence)
{
    std::vector<tag_t> children;
    OCC::GetChildrenOfPartOcc(static_cast<OCC_part_occurrence*>(OM::TagToPointer(occurrence)),
                              OCC::OCC_traversal_immediate_children, children);
    EXPECT_EQ(children.size(), 1u);
    return children.empty() ? 0 : children.front();
}

/// The sample press line, saved and loaded again as a component of the owning part "line" and cloned
/// there, plus a die set in the same owning part: the die part (body "upper") with an insert (body
/// "punch") as its component. D is the die's occurrence, I the insert's, P the punch body's.
class KinematicGeometryTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::ifstream in(std::string(TARVIC_SOURCE_ROOT) + "/examples/press_models/press_line.kin");
        std::ostringstream description;
        description << in.rdbuf();
        std::string const path = (m_directory.Path() / "press_line.vprt").string();
        OM::ResetSession();
        PART_part* pressPart = Part::CreatePart("press_line");
        Tools::BuildPressModel(*pressPart, description.str());
        Part::SavePart(*pressPart, path);

        OM::ResetSession();
        owner = Part::CreatePart("line");
        PART_part* pressModel = Part::LoadPart(path);
        tag_t const pressInstance = Velk::Test::AddComponent(*owner, *pressModel, {}, "press_line");
        model = QVKimModelFactory::CloneFromSIMKIM(owner, *SIM_KIM_ask_main_of_part(pressModel->GetTag()), pressInstance);
        ASSERT_NE(model, nullptr);
        slide = Find("OP10_SLIDE");
        upperDie = Find("OP10_UD");
        ASSERT_TRUE(slide && upperDie);

        die = Part::CreatePart("die");
        insert = Part::CreatePart("insert");
        upper = Velk::Test::AddBox(*die, {-200, -200, 1500}, 100, "upper");
        punch = Velk::Test::AddBox(*insert, {0, 0, 1400}, 50, "punch");
        insertInstance = Velk::Test::AddComponent(*die, *insert, {}, "insert");
        D = Velk::Test::OccurrenceOf(Velk::Test::AddComponent(*owner, *die, {}, "die"));
        TakeInsertOccurrences();
        ASSERT_TRUE(D && I && P);

        // The cloned die body of the sample is what the upper die carries so far.
        ASSERT_EQ(upperDie->GetGeometry(false).size(), 1u);
        upperDieBody = upperDie->GetGeometry(false).front();
        ASSERT_EQ(slide->GetGeometry(false).size(), 1u);
        slidePlate = slide->GetGeometry(false).front();
    }

    KinematicComponent* Find(const char* name) const
    {
        KinematicComponent* found = nullptr;
        model->TraverseOnly([&](KinematicComponent* component) {
            if (component->GetIDString() == name)
                found = component;
            return found != nullptr;
        });
        return found;
    }

    void TakeInsertOccurrences()
    {
        I = OnlyChildOccurrence(D);
        P = Velk::Test::EntityOccurrenceOf(I, punch);
    }

    /// The tree that the upper die component keeps for the die occurrence, or null.
    GeometryComponent* DieTree() const
    {
        for (GeometryComponent* root : upperDie->GetGeometryComponents())
            if (root->GetGeometry() == D)
                return root;
        return nullptr;
    }

    /// The trees a new model over the same host kinematics builds from nothing.
    std::string FreshTrees() const
    {
        QVKimModel* fresh = QVKimModelFactory::CreateFromSIMKIM(*model->GetKinematicMain());
        fresh->UpdateGeometryComponents();
        std::string const trees = DescribeTrees(*fresh);
        UPDATE_do_update();
        OM_delete_object(fresh);
        return trees;
    }

    /// The model's trees are those a fresh model builds; an upkeep now finds nothing to do, and the one
    /// after it writes nothing at all.
    void ExpectTreesAsBuiltAfresh() const
    {
        EXPECT_EQ(DescribeTrees(*model), FreshTrees());
        EXPECT_FALSE(model->UpdateGeometryComponents());
        std::uint64_t const stamp = OM::AskWatchedChangeStamp(kGeometryTreeWatchGroup);
        EXPECT_FALSE(model->UpdateGeometryComponents());
        EXPECT_EQ(OM::AskWatchedChangeStamp(kGeometryTreeWatchGroup), stamp) << "an upkeep with nothing to do wrote";
        UPDATE_do_update();
    }

    TempDirectory m_directory;
    PART_part* owner = nullptr;
    QVKimModel* model = nullptr;
    KinematicComponent* slide = nullptr;
    KinematicComponent* upperDie = nullptr;
    PART_part* die = nullptr;
    PART_part* insert = nullptr;
    tag_t upper = 0, punch = 0, insertInstance = 0, D = 0, I = 0, P = 0, upperDieBody = 0, slidePlate = 0;
};

TEST_F(KinematicGeometryTree, GoesIncompleteAndCompleteAgain)
{
    System::LogCapture log;
    tag_t const dieUpper = Velk::Test::EntityOccurrenceOf(D, upper);
    upperDie->AddGeometry(D);

    // The host update runs the model's upkeep: the die stands for itself.
    UPDATE_log_object_to_update(model);
    UPDATE_do_update();
    GeometryComponent* tree = DieTree();
    ASSERT_NE(tree, nullptr);
    ASSERT_TRUE(tree->IsOfClass(GeometryCompositeClassId));
    EXPECT_TRUE(tree->IsComplete());
    EXPECT_EQ(tree->GetChildren().size(), 2u);  // the upper body and the insert
    EXPECT_EQ(upperDie->GetGeometryResolved(false), Sorted({upperDieBody, D}));
    EXPECT_TRUE(upperDie->HasGeometry(P, KINEMATIC_GEOMETRY_RESOLVED));
    EXPECT_FALSE(upperDie->HasGeometry(P, KINEMATIC_GEOMETRY_MOUNTED));

    // The punch rides on the slide: the die no longer stands for itself, and the insert, left empty,
    // stands for nothing.
    slide->AddGeometry(P);
    EXPECT_TRUE(model->UpdateGeometryComponents());
    EXPECT_FALSE(tree->IsComplete());
    EXPECT_EQ(upperDie->GetGeometryResolved(false), Sorted({upperDieBody, dieUpper}));
    EXPECT_EQ(slide->GetGeometryResolved(false), Sorted({slidePlate, P}));
    EXPECT_FALSE(upperDie->HasGeometry(P, KINEMATIC_GEOMETRY_RESOLVED));
    EXPECT_TRUE(upperDie->HasGeometry(I, KINEMATIC_GEOMETRY_RESOLVED));
    EXPECT_TRUE(slide->HasGeometry(P, KINEMATIC_GEOMETRY_RESOLVED));
    EXPECT_EQ(model->GetRootComponent()->GetGeometryResolved(true).size(), 8u);  // the 6 cloned bodies, the die's upper body, the punch
    EXPECT_FALSE(model->UpdateGeometryComponents()) << "nothing changed since";

    // The insert is deleted with its punch: the punch is gone from the slide with its tree, and the die,
    // with nothing left out any more, stands for itself again.
    tag_t const deadPunch = P;
    ASSERT_EQ(ASSY_remove_component(insertInstance), 0);
    EXPECT_TRUE(model->UpdateGeometryComponents());
    UPDATE_do_update();
    EXPECT_TRUE(tree->IsComplete());
    EXPECT_EQ(tree->GetChildren().size(), 1u);
    EXPECT_EQ(upperDie->GetGeometryResolved(false), Sorted({upperDieBody, D}));
    EXPECT_FALSE(slide->HasDirectlyMountedGeometry(deadPunch));
    EXPECT_EQ(slide->GetGeometryComponents().size(), 1u);
    EXPECT_EQ(slide->GetGeometryResolved(false), std::vector<tag_t>{slidePlate});
    EXPECT_FALSE(slide->HasGeometry(deadPunch, KINEMATIC_GEOMETRY_RESOLVED));

    // The insert comes back (new occurrences): the die takes it in and stays complete; its punch on the
    // slide makes it incomplete, and taking the punch off the slide completes it again.
    insertInstance = Velk::Test::AddComponent(*die, *insert, {}, "insert");
    TakeInsertOccurrences();
    ASSERT_NE(P, deadPunch);
    EXPECT_TRUE(model->UpdateGeometryComponents());
    EXPECT_TRUE(tree->IsComplete());
    EXPECT_EQ(tree->GetChildren().size(), 2u);
    EXPECT_TRUE(upperDie->HasGeometry(P, KINEMATIC_GEOMETRY_RESOLVED));
    slide->AddGeometry(P);
    EXPECT_TRUE(model->UpdateGeometryComponents());
    EXPECT_FALSE(tree->IsComplete());
    EXPECT_EQ(upperDie->GetGeometryResolved(false), Sorted({upperDieBody, dieUpper}));
    slide->RemoveGeometry(P);
    EXPECT_TRUE(model->UpdateGeometryComponents());
    EXPECT_TRUE(tree->IsComplete());
    EXPECT_EQ(upperDie->GetGeometryResolved(false), Sorted({upperDieBody, D}));
    EXPECT_EQ(slide->GetGeometryResolved(false), std::vector<tag_t>{slidePlate});
    UPDATE_do_update();
    EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();
}

// The mounted die itself deleted: the host unmounts it, its tree goes at the next update, and no stale
// tag reaches the users of the resolved geometry.
TEST_F(KinematicGeometryTree, DeletedMountedOccurrenceLeavesNoTreeBehind)
{
    System::LogCapture log;
    upperDie->AddGeometry(D);
    EXPECT_TRUE(model->UpdateGeometryComponents());
    tag_t const root = DieTree()->GetTag();
    tag_t const dieInstance = OCC_ask_instance_of_part_occ(D);
    ASSERT_EQ(ASSY_remove_component(dieInstance), 0);
    EXPECT_TRUE(model->UpdateGeometryComponents());
    UPDATE_do_update();
    EXPECT_EQ(OM::TagToPointer(root), nullptr);
    EXPECT_FALSE(upperDie->HasDirectlyMountedGeometry(D));
    EXPECT_EQ(upperDie->GetGeometryComponents().size(), 1u);  // the cloned die body's own
    EXPECT_EQ(upperDie->GetGeometryResolved(false), std::vector<tag_t>{upperDieBody});
    EXPECT_FALSE(upperDie->HasGeometry(D, KINEMATIC_GEOMETRY_RESOLVED));
    EXPECT_FALSE(model->UpdateGeometryComponents());
    EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();
}

// Every kind of change of what the trees are made from, and its undo, between two upkeeps that found
// nothing to do: each upkeep after a change follows it, so that the trees are those a new model builds.
TEST_F(KinematicGeometryTree, UpkeepFollowsEveryChangeOfWhatTheTreesAreMadeOf)
{
    System::LogCapture log;
    upperDie->AddGeometry(D);
    EXPECT_TRUE(model->UpdateGeometryComponents());
    UPDATE_do_update();
    ExpectTreesAsBuiltAfresh();

    // A part saved and closed before, for the load.
    std::string const boltPath = (m_directory.Path() / "bolt.vprt").string();
    {
        PART_part* bolt = Part::CreatePart("bolt");
        Velk::Test::AddBox(*bolt, {100, 100, 1500}, 20, "bolt");
        Part::SavePart(*bolt, boltPath);
        Part::ClosePart(*bolt);
        Part::Context::SetWorkPart(owner->GetTag());
    }
    struct Change {
        const char* what;
        bool altersTrees;
        std::function<void()> make;
    };
    std::vector<Change> const changes = {
        {"a body of the die mounted on the slide", true, [&] { slide->AddGeometry(P); }},
        {"the slide's own plate unmounted", true, [&] { slide->RemoveGeometry(slidePlate); }},
        {"the die occurrence mounted on a second component", true, [&] { slide->AddGeometry(D); }},
        {"the insert occurrence mounted on the slide", true, [&] { slide->AddGeometry(I); }},
        {"a component added to the insert", true,
         [&] { Velk::Test::AddComponent(*insert, *Part::CreatePart("nut"), {}, "nut"); }},
        {"the insert removed from the die", true, [&] { ASSERT_EQ(ASSY_remove_component(insertInstance), 0); }},
        {"the die's upper body deleted", true, [&] { OM_delete_object(OM::TagToPointer(upper)); }},
        {"a body added to the insert", true, [&] { Velk::Test::AddBox(*insert, {0, 0, 1300}, 10, "pin"); }},
        {"a light-weight body added to the die", true, [&] { Velk::Test::AddLightweightBody(*die, 3, "skin"); }},
        {"a body of a kind no tree takes added to the die", false,
         [&] { Velk::Test::AddLightweightBody(*die, 1, "wire"); }},
        {"a part loaded and added to the die", true,
         [&] { Velk::Test::AddComponent(*die, *Part::LoadPart(boltPath), {}, "bolt"); }},
        {"a node of the die's tree deleted", true, [&] { OM_delete_object(DieTree()->GetChildren().front()); }},
    };
    for (Change const& change : changes) {
        SCOPED_TRACE(change.what);
        UNDO_HM_mark_t const mark = UNDO_HM_set_mark(change.what);
        std::string const before = DescribeTrees(*model);
        change.make();
        EXPECT_EQ(model->UpdateGeometryComponents(), change.altersTrees);
        UPDATE_do_update();
        ExpectTreesAsBuiltAfresh();
        ASSERT_EQ(UNDO_HM_undo_to_mark(mark, change.what), 0);
        model->UpdateGeometryComponents();
        UPDATE_do_update();
        EXPECT_EQ(DescribeTrees(*model), before);
        ExpectTreesAsBuiltAfresh();
        UNDO_HM_delete_mark(mark, change.what);
    }
    EXPECT_TRUE(log.Lines().empty()) << log.Lines().front();
}

// A new session, and the owning part loaded in it with the model: the model, made anew where the last
// one lay, builds its trees at its first upkeep.
TEST_F(KinematicGeometryTree, UpkeepOfAModelLoadedInANewSessionBuildsItsTrees)
{
    upperDie->AddGeometry(D);
    slide->AddGeometry(P);
    EXPECT_TRUE(model->UpdateGeometryComponents());
    UPDATE_do_update();
    ExpectTreesAsBuiltAfresh();
    std::string const trees = DescribeTrees(*model);
    for (PART_part* part : {insert, die, owner})
        Part::SavePart(*part, (m_directory.Path() / (part->GetName().utf8() + ".vprt")).string());
    std::string const ownerPath = (m_directory.Path() / "line.vprt").string();

    OM::ResetSession();
    owner = Part::LoadPart(ownerPath);
    std::vector<OM::Object*> const models = OM::ObjectsOfClass(owner->GetTag(), QVKimModelClassId);
    ASSERT_EQ(models.size(), 1u);
    model = static_cast<QVKimModel*>(models.front());
    EXPECT_EQ(DescribeTrees(*model).find("complete"), std::string::npos) << "no trees after a load";
    EXPECT_TRUE(model->UpdateGeometryComponents());
    UPDATE_do_update();
    ExpectTreesAsBuiltAfresh();
    EXPECT_NE(DescribeTrees(*model).find("incomplete"), std::string::npos);
}

}  // namespace
}  // namespace Velk::Tarvic
