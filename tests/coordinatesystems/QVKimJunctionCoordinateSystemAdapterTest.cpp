// Junction frames of kinematic components seen as coordinate systems.
#include "fixtures/Tarvic_PartFixture.hpp"

#include "tarvicmod/kinematic/ind/Tarvic_QVKimComponent.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_QVKimModel.hpp"
#include "tarvicmod/utilities/ind/Tarvic_QVKimJunctionCoordinateSystemAdapter.hpp"

#include "kinematics/Velk_Kinematics.hpp"
#include "om/Velk_ObjectManager.hpp"
#include "system/Velk_Error.hpp"
#include "system/Velk_Log.hpp"

#include <gtest/gtest.h>

namespace Velk::Tarvic {
namespace {

/// A junction of the part at (1, 2, 3) whose x axis points along +y and whose y axis along -x.
QV_KIM_junction* QuarterTurnJunction(PART_part& part, const char* name = "J1")
{
    QV_KIM_junction* junction = QV_KIM_junction::Create(&part);
    junction->SetName(name);
    junction->SetOrigin({1, 2, 3});
    Math::Matrix3 rows;
    rows.values = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    junction->SetOrientation(rows);
    return junction;
}

QVKimJunctionCoordinateSystemAdapter* AdapterOf(Memory::SharedPtr<ICoordinateSystem> const& system)
{
    return static_cast<QVKimJunctionCoordinateSystemAdapter*>(system.get());
}

// The rotation is the transpose of the junction's rows (the axes become columns) and the transform puts
// it beside the origin; a rotation handed out untransposed fails here, the quarter turn being
// antisymmetric.
TEST(QVKimJunctionCoordinateSystemAdapter, NameOriginRotationAndTransform)
{
    PART_part* part = Velk::Test::FreshPartSession();
    QV_KIM_junction* junction = QuarterTurnJunction(*part);
    auto system = MakeCoordinateSystemPointer(QVKimJunctionCoordinateSystemAdapterFactory::Create(junction));
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(AdapterOf(system)->GetJunction(), junction);
    EXPECT_EQ(AdapterOf(system)->GetOMPartTag(), part->GetTag());

    EXPECT_EQ(system->GetName().utf8(), "J1");
    EXPECT_EQ(system->GetOrigin(), (Math::Point3{1, 2, 3}));
    Math::Matrix3 rotation;
    rotation.values = {0, -1, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_EQ(system->GetRotationMatrix(), rotation);
    Math::TransformMatrix transform;
    transform.values = {0, -1, 0, 1, 1, 0, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1};
    EXPECT_EQ(system->GetTransformMatrix(), transform);
    // The host's own placement of the frame says the same.
    EXPECT_EQ(system->GetTransformMatrix(), junction->GetFrame());

    // The adapter reads the junction each time: edits show at once, to the last bit.
    junction->SetName("J1 moved");
    junction->SetOrigin({-0.1, 1e-300, 7.25});
    Math::Matrix3 tilted;
    tilted.values = {0.6, 0.8, 0, -0.8, 0.6, 0, 0, 0, 1};
    junction->SetOrientation(tilted);
    EXPECT_EQ(system->GetName().utf8(), "J1 moved");
    transform.values = {0.6, -0.8, 0, -0.1, 0.8, 0.6, 0, 1e-300, 0, 0, 1, 7.25, 0, 0, 0, 1};
    EXPECT_EQ(system->GetTransformMatrix(), transform);
}

// Without a junction the adapter reads as an empty, unnamed identity frame at every checking level;
// above level 0 the missing junction is reported as well.
TEST(QVKimJunctionCoordinateSystemAdapter, WithoutJunctionReadsAsIdentity)
{
    PART_part* part = Velk::Test::FreshPartSession();
    int const saved = MACH__checking_level;
    for (int level : {0, 1}) {
        MACH__checking_level = level;
        System::LogCapture log;
        auto none = MakeCoordinateSystemPointer(QVKimJunctionCoordinateSystemAdapterFactory::Create(nullptr));
        ASSERT_NE(none, nullptr);
        EXPECT_EQ(AdapterOf(none)->GetJunction(), nullptr);
        EXPECT_EQ(none->GetName().utf8(), "");
        EXPECT_EQ(none->GetOrigin(), Math::Point3{});
        EXPECT_EQ(none->GetRotationMatrix(), Math::Matrix3::Identity());
        EXPECT_EQ(none->GetTransformMatrix(), Math::TransformMatrix::Identity());
        EXPECT_EQ(log.Contains("junction != nullptr"), level > 0) << level;
    }
    MACH__checking_level = saved;

    // A junction deleted under a live adapter leaves it reading the same, not a dangling frame.
    auto held = MakeCoordinateSystemPointer(QVKimJunctionCoordinateSystemAdapterFactory::Create(QuarterTurnJunction(*part)));
    OM_delete_object(AdapterOf(held)->GetJunction());
    EXPECT_EQ(AdapterOf(held)->GetJunction(), nullptr);
    EXPECT_EQ(held->GetName().utf8(), "");
    EXPECT_EQ(held->GetTransformMatrix(), Math::TransformMatrix::Identity());
}

TEST(QVKimJunctionCoordinateSystemAdapter, LastSharedPointerDeletesTheAdapterNotTheJunction)
{
    PART_part* part = Velk::Test::FreshPartSession();
    QV_KIM_junction* junction = QuarterTurnJunction(*part);
    tag_t const junctionTag = junction->GetTag();
    std::size_t const before = OM::ObjectsOfClass(0, QVKimJunctionCoordinateSystemAdapterClassId).size();

    auto first = MakeCoordinateSystemPointer(QVKimJunctionCoordinateSystemAdapterFactory::Create(junction));
    tag_t const adapter = AdapterOf(first)->GetTag();
    Memory::SharedPtr<ICoordinateSystem> second = first;
    EXPECT_EQ(OM::ObjectsOfClass(0, QVKimJunctionCoordinateSystemAdapterClassId).size(), before + 1);
    first.reset();
    EXPECT_NE(OM::TagToPointer(adapter), nullptr);
    EXPECT_EQ(second->GetName().utf8(), "J1");
    second.reset();
    // Gone at once, with no host update.
    EXPECT_EQ(OM::TagToPointer(adapter), nullptr);
    EXPECT_EQ(OM::ObjectsOfClass(0, QVKimJunctionCoordinateSystemAdapterClassId).size(), before);
    EXPECT_EQ(OM::TagToPointer(junctionTag), junction);
}

// The frames a kinematic component lists are the junctions of its host component, in the host's order,
// and each one turns into a coordinate system of that junction.
TEST(QVKimJunctionCoordinateSystemAdapter, FramesOfAKinematicComponent)
{
    PART_part* part = Velk::Test::FreshPartSession();
    QVKimModel* model = QVKimModelFactory::Instance(*part);
    auto* component = static_cast<QVKimComponent*>(model->CreateKinematicComponent());
    model->MoveKinematicComponent(*component, *model->GetRootComponent());
    QV_KIM_component* host = component->GetKimComponent();
    QV_KIM_junction* second = QuarterTurnJunction(*part, "SECOND");
    QV_KIM_junction* first = QuarterTurnJunction(*part, "FIRST");
    first->SetOrigin({4, 5, 6});
    host->AddJunction(second);
    host->AddJunction(first);

    std::vector<tag_t> const frames = component->GetCoordinateSystems();
    ASSERT_EQ(frames, (std::vector<tag_t>{second->GetTag(), first->GetTag()}));
    std::vector<std::string> names;
    for (tag_t frame : frames) {
        auto* junction = static_cast<QV_KIM_junction*>(OM::TagToTypedPointer(frame, QV_KIM_junctionClassId));
        ASSERT_NE(junction, nullptr);
        auto system = MakeCoordinateSystemPointer(QVKimJunctionCoordinateSystemAdapterFactory::Create(junction));
        names.push_back(system->GetName().utf8());
        EXPECT_EQ(system->GetOrigin(), junction->GetOrigin());
    }
    EXPECT_EQ(names, (std::vector<std::string>{"SECOND", "FIRST"}));
    EXPECT_TRUE(model->GetRootComponent()->GetCoordinateSystems().empty());
}

}  // namespace
}  // namespace Velk::Tarvic
