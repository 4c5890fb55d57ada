// Crash analysis with the solid kernel: on the cloned sample press line, OP10's upper die (600 x 600 x 200
// at z 1600 to 1800, riding the slide) against OP10's bolster (1000 x 800 x 300 at z 0 to 300); and on a
// small part, light-weight geometry and bodies inside a moved occurrence. The kernel works in metres
// under parts in millimetres, so every result passes through the kernel scale record.
#include "../../tools/PressModelBuilder.hpp"
#include "fixtures/Tarvic_PartFixture.hpp"
#include "fixtures/TempDirectory.hpp"

#include "kinematics/Velk_Kinematics.hpp"
#include "om/Velk_ObjectManager.hpp"
#include "part/Velk_Assembly.hpp"
#include "part/Velk_PartFile.hpp"
#include "solid/Velk_Kernel.hpp"
#include "system/Velk_Log.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionCrash.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionCrashAnalyzer.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionModel.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionPair.hpp"
#include "tarvicmod/collision/ind/Tarvic_TVCDataCollisionElementAdapter.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_KinematicComponent.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_QVKimModel.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_PressGeometry.hpp"
#include "tarvicmod/utilities/ind/Tarvic_ErrorTracker.hpp"
#include "update/Velk_Update.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

using namespace Velk;
using namespace Velk::Tarvic;

namespace {

Math::TransformMatrix Translation(double x, double y, double z)
{
    Math::TransformMatrix matrix = Math::TransformMatrix::Identity();
    matrix.values[3] = x;
    matrix.values[7] = y;
    matrix.values[11] = z;
    return matrix;
}

std::vector<std::string> MainMessages(ErrorTracker const& tracker)
{
    std::vector<std::string> messages;
    for (auto const& item : tracker.GetItems()) {
        EXPECT_EQ(item->GetSeverity(), 1);
        messages.push_back(item->GetMainMessage().utf8());
    }
    return messages;
}

/// Millimetre parts over a metre kernel while a test runs.
class MetreKernel : public ::testing::Test {
protected:
    void SetUp() override { Solid::SetKernelScale({0.001, 1000.0}); }
    void TearDown() override { Solid::SetKernelScale({1.0, 1.0}); }
};

class SampleLine : public MetreKernel {
protected:
    void SetUp() override
    {
        MetreKernel::SetUp();
        OM::ResetSession();
        std::string const path = (directory.Path() / "press_line.vprt").string();
        {
            std::ifstream in(std::string(TARVIC_SOURCE_ROOT) + "/examples/press_models/press_line.kin");
            std::ostringstream text;
            text << in.rdbuf();
            PART_part* built = Part::CreatePart("press_line");
            Tools::BuildPressModel(*built, text.str());
            Part::SavePart(*built, path);
        }
        OM::ResetSession();
        line = Part::CreatePart("line");
        PART_part* pressModel = Part::LoadPart(path);
        SIM_KIM_main* source = SIM_KIM_ask_main_of_part(pressModel->GetTag());
        ASSERT_NE(source, nullptr);
        OCC::InstanceCreationData* data = OCC::InstanceCreationDataFactory::NewInstance(
            PART_ask_occ_part_of_part(line->GetTag()), PART_ask_occ_part_of_part(pressModel->GetTag()),
            Math::TransformMatrix{}, "", "press_line", -1, true);
        ASSERT_EQ(ASSY_add_part_to_assembly(data, true), 0);
        tag_t const instance = data->GetCreatedInstanceTag();
        OM_delete_object(data);
        model = QVKimModelFactory::CloneFromSIMKIM(line, *source, instance);
        ASSERT_NE(model, nullptr);
        UPDATE_log_object_to_update(model);
        UPDATE_do_update();

        CollisionModel* collisionModel = CollisionModelFactory::Create(line);
        upperDie = Element("OP10_UD");
        bolster = Element("OP10_BOLSTER");
        ASSERT_TRUE(collisionModel->AddCollisionPair(upperDie, bolster));
        pair = collisionModel->GetCollisionPairs().front();
        ASSERT_EQ(pair->GetFirstElement(), upperDie);
        ASSERT_EQ(upperDie->GetGeometry().size(), 1u);
        ASSERT_EQ(bolster->GetGeometry().size(), 1u);
        // The kernel bodies of the host solids live on with the solids; made now, the live-body counts
        // of the tests see only what an analysis makes.
        for (TVCDataCollisionElementAdapter const* element : {upperDie, bolster})
            ASSERT_NE(ES_solid_ask_solvra_tag(OCC_ask_prototype_of_occ(element->GetGeometry().front())), 0);
    }

    TVCDataCollisionElementAdapter* Element(const char* name)
    {
        KinematicComponent* found = nullptr;
        model->Traverse([&](KinematicComponent* component, Math::TransformMatrix*) {
            if (component->GetIDString() == UString(name))
                found = component;
        });
        EXPECT_NE(found, nullptr) << name;
        PressGeometry* object = PressGeometryFactory::Create(line->GetOMTag());
        object->SetKinematicComponent(found);
        return TVCDataCollisionElementAdapterFactory::Create(object);
    }

    /// A crash of the die pair with the slide lowered by slideTravel (millimetres).
    CollisionCrash* Crash(double slideTravel)
    {
        CollisionCrash* crash = CollisionCrashFactory::CreateFromPair(*pair, 0.0);
        crash->SetTransformMatrices(Translation(0.0, 0.0, -slideTravel), Math::TransformMatrix::Identity(), true);
        return crash;
    }

    TempDirectory directory;
    PART_part* line = nullptr;
    QVKimModel* model = nullptr;
    TVCDataCollisionElementAdapter* upperDie = nullptr;
    TVCDataCollisionElementAdapter* bolster = nullptr;
    CollisionPair* pair = nullptr;
};

}  // namespace

// Lowered by 1400 the die reaches z 200 to 400 and sinks 100 into the bolster: a 600 x 600 x 100 solid.
TEST_F(SampleLine, PenetratingBodiesGiveTheIntersectionInPartUnits)
{
    CollisionCrashAnalyzer* analyzer = CollisionCrashAnalyzerFactory::CreateFromCrash(*Crash(1400.0));
    ErrorTracker tracker;
    System::LogCapture log;
    analyzer->Execute(&tracker);

    EXPECT_TRUE(tracker.IsEmpty());
    EXPECT_NEAR(analyzer->GetIntersectionVolume(), 36.0e6, 36.0e6 * 1e-6);
    EXPECT_EQ(analyzer->GetIntersectionArea(), 0.0);
    std::vector<int> const bodies = analyzer->GetIntersectionBodies();
    ASSERT_EQ(bodies.size(), 1u);
    int type = 0;
    SR_BODY_ask_type(bodies[0], &type);
    EXPECT_EQ(type, SR_BODY_type_solid);
    // The body is in kernel units: a tenth of a millimetre thick is 1e-4 in metres.
    EXPECT_NEAR(Solid::AskKernelBody(bodies[0]).GetMassProperties().volume, 0.036, 1e-9);

    // Penetration: both peer points lie in the common part of the two boxes, in millimetres.
    Math::Point3 first;
    Math::Point3 second;
    analyzer->GetFirstPeerPoint(first);
    analyzer->GetSecondPeerPoint(second);
    for (Math::Point3 const& point : {first, second}) {
        EXPECT_GE(point.x, -300.0 - 1e-6);
        EXPECT_LE(point.x, 300.0 + 1e-6);
        EXPECT_GE(point.z, 200.0 - 1e-6);
        EXPECT_LE(point.z, 300.0 + 1e-6);
    }
    EXPECT_TRUE(log.Contains("Original: tag ", System::LogChannel::Developer));
}

// Lowered by 1200 the die stops 100 above the bolster: distance only, and no boolean is tried.
TEST_F(SampleLine, SeparatedBodiesGivePeerPointsAndNoIntersection)
{
    CollisionCrashAnalyzer* analyzer = CollisionCrashAnalyzerFactory::CreateFromCrash(*Crash(1200.0));
    std::size_t const liveBefore = Solid::AskLiveKernelBodyCount();
    int const booleansBefore = Solid::AskBooleanCallCount();
    ErrorTracker tracker;
    analyzer->Execute(&tracker);

    EXPECT_TRUE(tracker.IsEmpty());
    Math::Point3 first;
    Math::Point3 second;
    analyzer->GetFirstPeerPoint(first);
    analyzer->GetSecondPeerPoint(second);
    EXPECT_NEAR(first.z, 400.0, 1e-6);
    EXPECT_NEAR(second.z, 300.0, 1e-6);
    EXPECT_NEAR(first.x, second.x, 1e-6);
    EXPECT_NEAR(first.y, second.y, 1e-6);
    EXPECT_LE(std::abs(first.x), 300.0 + 1e-6);
    EXPECT_EQ(analyzer->GetIntersectionVolume(), 0.0);
    EXPECT_EQ(analyzer->GetIntersectionArea(), 0.0);
    EXPECT_TRUE(analyzer->GetIntersectionBodies().empty());
    EXPECT_EQ(Solid::AskBooleanCallCount(), booleansBefore);
    // The copies of both sides are gone again.
    EXPECT_EQ(Solid::AskLiveKernelBodyCount(), liveBefore);
}

// A second run replaces the first: the same results, the first run's bodies deleted, none left over.
TEST_F(SampleLine, RunningTwiceReplacesTheResults)
{
    CollisionCrashAnalyzer* analyzer = CollisionCrashAnalyzerFactory::CreateFromCrash(*Crash(1400.0));
    analyzer->Execute(nullptr);
    std::vector<int> const firstBodies = analyzer->GetIntersectionBodies();
    double const firstVolume = analyzer->GetIntersectionVolume();
    std::size_t const liveAfterFirst = Solid::AskLiveKernelBodyCount();

    analyzer->Execute(nullptr);
    EXPECT_EQ(analyzer->GetIntersectionVolume(), firstVolume);
    ASSERT_EQ(analyzer->GetIntersectionBodies().size(), 1u);
    EXPECT_NE(analyzer->GetIntersectionBodies()[0], firstBodies[0]);
    EXPECT_FALSE(Solid::IsKernelBody(firstBodies[0]));
    EXPECT_EQ(Solid::AskLiveKernelBodyCount(), liveAfterFirst);

    analyzer->Reset();
    EXPECT_EQ(analyzer->GetIntersectionVolume(), 0.0);
    EXPECT_TRUE(analyzer->GetIntersectionBodies().empty());
    EXPECT_EQ(Solid::AskLiveKernelBodyCount(), liveAfterFirst - 1);

    // Deleting the analyzer deletes its bodies.
    analyzer->Execute(nullptr);
    int const body = analyzer->GetIntersectionBodies().at(0);
    OM_delete_object(analyzer);
    EXPECT_FALSE(Solid::IsKernelBody(body));
}

// A boolean the kernel cannot compute: nothing kept, the kernel as before, and a report instead of a
// silent volume of 0 for bodies that do penetrate.
TEST_F(SampleLine, FailedIntersectionIsRolledBackAndReported)
{
    CollisionCrashAnalyzer* analyzer = CollisionCrashAnalyzerFactory::CreateFromCrash(*Crash(1400.0));
    std::size_t const liveBefore = Solid::AskLiveKernelBodyCount();
    Solid::FailNextBooleans(1);
    ErrorTracker tracker;
    analyzer->Execute(&tracker);

    EXPECT_EQ(analyzer->GetIntersectionVolume(), 0.0);
    EXPECT_TRUE(analyzer->GetIntersectionBodies().empty());
    EXPECT_EQ(Solid::AskLiveKernelBodyCount(), liveBefore);
    EXPECT_EQ(MainMessages(tracker), std::vector<std::string>{"Intersection failed"});
}

// A crash deleted after the analyzer was made leaves nothing to analyze: the empty-partners report.
TEST_F(SampleLine, DeletedCrashGivesEmptyPartners)
{
    CollisionCrash* crash = Crash(1400.0);
    CollisionCrashAnalyzer* analyzer = CollisionCrashAnalyzerFactory::CreateFromCrash(*crash);
    OM_delete_object(crash);
    ErrorTracker tracker;
    analyzer->Execute(&tracker);
    EXPECT_EQ(analyzer->GetCrash(), nullptr);
    EXPECT_EQ(MainMessages(tracker), std::vector<std::string>{"Empty collision partners"});
    EXPECT_EQ(analyzer->GetIntersectionVolume(), 0.0);
}

namespace {

/// A small part: press geometries on components of their own with whatever geometry a test gives.
class SmallPart : public MetreKernel {
protected:
    void SetUp() override
    {
        MetreKernel::SetUp();
        part = Velk::Test::FreshPartSession("line");
        model = QVKimModelFactory::Instance(*part);
        collisionModel = CollisionModelFactory::Create(part);
    }

    TVCDataCollisionElementAdapter* ElementWith(tag_t geometry)
    {
        KinematicComponent* component = model->CreateKinematicComponent();
        model->MoveKinematicComponent(*component, *model->GetRootComponent());
        component->AddGeometry(geometry);
        PressGeometry* object = PressGeometryFactory::Create(part->GetOMTag());
        object->SetKinematicComponent(component);
        model->UpdateGeometryComponents();
        return TVCDataCollisionElementAdapterFactory::Create(object);
    }

    CollisionCrashAnalyzer* AnalyzerOf(CollisionElement* a, CollisionElement* b, Math::TransformMatrix const& first,
                                       Math::TransformMatrix const& second)
    {
        EXPECT_TRUE(collisionModel->AddCollisionPair(a, b));
        CollisionPair* pair = collisionModel->GetCollisionPairs().back();
        CollisionCrash* crash = CollisionCrashFactory::CreateFromPair(*pair, 0.0);
        crash->SetTransformMatrices(first, second, pair->GetFirstElement() == a);
        return CollisionCrashAnalyzerFactory::CreateFromCrash(*crash);
    }

    PART_part* part = nullptr;
    QVKimModel* model = nullptr;
    CollisionModel* collisionModel = nullptr;
};

}  // namespace

// Light-weight geometry is left out with its own report; the side is then empty.
TEST_F(SmallPart, LightWeightGeometryIsFilteredAndLeavesTheSideEmpty)
{
    TVCDataCollisionElementAdapter* mesh = ElementWith(Velk::Test::AddLightweightBody(*part, 0));
    TVCDataCollisionElementAdapter* box = ElementWith(Velk::Test::AddBox(*part, {0, 0, 0}, 100.0));
    CollisionCrashAnalyzer* analyzer =
        AnalyzerOf(mesh, box, Math::TransformMatrix::Identity(), Math::TransformMatrix::Identity());
    ErrorTracker tracker;
    System::LogCapture log;
    analyzer->Execute(&tracker);
    EXPECT_EQ(MainMessages(tracker),
              (std::vector<std::string>{"Light Weight Geometry Filtered", "Empty collision partners"}));
    EXPECT_TRUE(log.Contains("Filtered Geometry: tag ", System::LogChannel::Developer));
    // Without a tracker the same run reports nothing and still computes nothing.
    analyzer->Execute(nullptr);
    EXPECT_EQ(analyzer->GetIntersectionVolume(), 0.0);
}

// A body inside an occurrence moved by (0, 200, 0), under an element placement that turns 90 degrees
// about z: the occurrence places the body first, then the element placement moves it. The box 100 at
// the prototype origin ends at x -300 to -200, y 0 to 100; a fixed box at x -250 overlaps it by half.
TEST_F(SmallPart, OccurrenceTransformComesBeforeTheElementPlacement)
{
    PART_part* child = Part::CreatePart("child");
    tag_t const body = Velk::Test::AddBox(*child, {0, 0, 0}, 100.0);
    tag_t const instance = Velk::Test::AddComponent(*part, *child, Translation(0.0, 200.0, 0.0));
    tag_t const occurrence = Velk::Test::EntityOccurrenceOf(Velk::Test::OccurrenceOf(instance), body);
    ASSERT_NE(occurrence, 0u);
    TVCDataCollisionElementAdapter* moved = ElementWith(occurrence);
    TVCDataCollisionElementAdapter* fixed = ElementWith(Velk::Test::AddBox(*part, {-250, 0, 0}, 100.0));

    Math::TransformMatrix quarterTurn = Math::TransformMatrix::Identity();
    quarterTurn.values[0] = 0.0;
    quarterTurn.values[1] = -1.0;
    quarterTurn.values[4] = 1.0;
    quarterTurn.values[5] = 0.0;
    CollisionCrashAnalyzer* analyzer = AnalyzerOf(moved, fixed, quarterTurn, Math::TransformMatrix::Identity());
    ErrorTracker tracker;
    analyzer->Execute(&tracker);
    EXPECT_TRUE(tracker.IsEmpty());
    EXPECT_NEAR(analyzer->GetIntersectionVolume(), 50.0 * 100.0 * 100.0, 0.5);
}

// A crash placement whose last row is no placement's is refused before anything reaches the kernel;
// nothing is left behind.
TEST_F(SampleLine, PlacementWithoutAffineLastRowIsRefused)
{
    CollisionCrash* crash = CollisionCrashFactory::CreateFromPair(*pair, 0.0);
    Math::TransformMatrix broken = Math::TransformMatrix::Identity();
    broken.values[15] = 0.0;
    crash->SetTransformMatrices(broken, Math::TransformMatrix::Identity(), true);
    CollisionCrashAnalyzer* analyzer = CollisionCrashAnalyzerFactory::CreateFromCrash(*crash);
    std::size_t const liveBefore = Solid::AskLiveKernelBodyCount();
    try {
        analyzer->Execute(nullptr);
        FAIL() << "no error";
    } catch (Error::Exception const& error) {
        EXPECT_EQ(error.askCode(), 80000350);
    }
    EXPECT_EQ(Solid::AskLiveKernelBodyCount(), liveBefore);
}
