// Linear cams on the cloned sample press line: the builder places the cam below the upper die mount
// point with a linear axis along the junction's x axis and its drive below the slide of OP20; the list
// builder has the new or out-of-date cams probed once; undo, save and load keep the cam.
#include "fixtures/PressLineFixture.hpp"

#include "expressions/Velk_Expression.hpp"
#include "features/Velk_Direction.hpp"
#include "kinematics/Velk_Kinematics.hpp"
#include "system/Velk_Error.hpp"
#include "system/Velk_Memory.hpp"
#include "tarvicmod/hydrauliclifter/ind/Tarvic_HydraulicLifter.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_KinematicComponent.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_QVKimModel.hpp"
#include "tarvicmod/linearcam/ind/Tarvic_CamProbe.hpp"
#include "tarvicmod/linearcam/ind/Tarvic_LinearCam.hpp"
#include "tarvicmod/linearcam/ind/Tarvic_LinearCamBuilder.hpp"
#include "tarvicmod/linearcam/ind/Tarvic_LinearCamListBuilder.hpp"
#include "tarvicmod/mountpoint/ind/Tarvic_MountPoint.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_AxisControlData.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_CamDrive.hpp"
#include "undo/Velk_Undo.hpp"
#include "update/Velk_BuilderList.hpp"
#include "update/Velk_Update.hpp"

#include <gtest/gtest.h>

#include <functional>

#include <cstring>

namespace {

using namespace Velk;
using namespace Velk::Tarvic;

/// A probe that records its requests and answers a ramp from 0 to the backstop over the domain.
struct RecordingProbe {
    std::vector<CamProbeRequest> requests;
    CamProbe previous;
    RecordingProbe()
    {
        previous = SetCamProbe([this](SimulationSetup&, CamProbeRequest const& request) {
            requests.push_back(request);
            int const count = request.domain * 360;
            std::vector<double> values(count);
            for (int i = 0; i < count; ++i)
                values[i] = request.backstopValue * i / count;
            return values;
        });
    }
    ~RecordingProbe() { SetCamProbe(previous); }
};

class LinearCams : public Velk::Test::PressLineFixture {
protected:
    LinearCamBuilder* NewBuilder(double backstop)
    {
        LinearCamBuilder* builder = LinearCamBuilderFactory::Create(owner, static_cast<LinearCam*>(nullptr));
        builder->SetCamBodies({BodyOn("OP10_UD")});
        builder->SetDriveBodies({BodyOn("OP20_SLIDE")});
        EXPECT_EQ(EXP_edit_exp(builder->GetBackStopOffset(), EXP_format_value(backstop)), 0);
        double const point[3] = {1.0, 2.0, 3.0};
        double const direction[3] = {0.0, 2.0, 0.0};
        tag_t dir = 0;
        EXPECT_EQ(DIRR_create_doubles(owner->GetTag(), point, direction, 2, &dir), 0);
        builder->SetCamDir(dir);
        return builder;
    }

    LinearCam* Commit(LinearCamBuilder* builder)
    {
        EXPECT_EQ(builder->validate_nothrow(), 0);
        return static_cast<LinearCam*>(OM::TagToTypedPointer(builder->commit(), LinearCamClassId));
    }
};

TEST_F(LinearCams, NewBuilderRefusesUntilBackstopAndDirectionAreSet)
{
    LinearCamBuilder* builder = LinearCamBuilderFactory::Create(owner, static_cast<LinearCam*>(nullptr));
    ASSERT_NE(builder->GetBackStopOffset(), nullptr);
    EXPECT_EQ(builder->GetBackStopOffset()->GetValue(), 0.0);
    EXPECT_EQ(builder->GetBackStopOffset()->GetUnit().utf8(), "mm");
    EXPECT_EQ(builder->validate_nothrow(), 690008);
    ASSERT_EQ(EXP_edit_exp(builder->GetBackStopOffset(), UString("50")), 0);
    EXPECT_EQ(builder->validate_nothrow(), 80000123);
    double const point[3] = {0, 0, 0}, direction[3] = {1, 0, 0};
    tag_t dir = 0;
    ASSERT_EQ(DIRR_create_doubles(owner->GetTag(), point, direction, 2, &dir), 0);
    builder->SetCamDir(dir);
    EXPECT_EQ(builder->validate_nothrow(), 690025);  // no bodies yet
    builder->SetCamBodies({BodyOn("OP10_UD")});
    builder->SetDriveBodies({BodyOn("OP20_SLIDE")});
    EXPECT_EQ(builder->validate_nothrow(), 0);
    char* name = builder->ask_journal_class_name();
    EXPECT_STREQ(name, "VornOpen.Tarvic.LinearCamBuilder");
    SM_free(name);
}

TEST_F(LinearCams, CommitMakesCamWithLinearAxisAlongDirectionBelowMountPoint)
{
    LinearCam* cam = Commit(NewBuilder(50.0));
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->GetBackStopOffset(), 50.0);
    EXPECT_EQ(cam->GetParentObject(), upperDie);
    EXPECT_TRUE(cam->IsOutOfDate());
    EXPECT_EQ(cam->GetAxisControlData(), nullptr);
    EXPECT_EQ(cam->GetClassificationBits() & Classification::IFC, Classification::IFC);

    QV_KIM_component* host = cam->GetKimComp();
    ASSERT_NE(host, nullptr);
    QV_KIM_degof* degof = host->GetDegof();
    ASSERT_NE(degof, nullptr);
    EXPECT_EQ(degof->GetType(), QV_KIM_DEGOF_LINEAR);
    EXPECT_EQ(degof->GetDirection(), QV_KIM_DIRECTION_X);
    EXPECT_EQ(degof->GetLowerLimit(0), -50.0);
    EXPECT_EQ(degof->GetUpperLimit(0), 0.0);

    Math::Matrix3 matrix;
    Math::Point3 origin;
    ASSERT_TRUE(cam->AskMatrixAndOrigin(matrix, origin));
    EXPECT_EQ((Math::Point3{1.0, 2.0, 3.0}), origin);
    EXPECT_DOUBLE_EQ(matrix[0], 0.0);
    EXPECT_DOUBLE_EQ(matrix[1], 1.0);
    EXPECT_DOUBLE_EQ(matrix[2], 0.0);

    auto* drive = static_cast<CamDrive*>(cam->GetDrive());
    ASSERT_NE(drive, nullptr);
    EXPECT_TRUE(drive->IsSlaveInterfaceObject());
    EXPECT_EQ(drive->GetCam(), cam);
}

// A builder for an existing cam shows its direction (junction x axis through the origin) and backstop,
// and committing it unchanged keeps one component and the values.
TEST_F(LinearCams, BuilderForExistingCamShowsItsValues)
{
    LinearCam* cam = Commit(NewBuilder(37.5));
    std::size_t const components = model->GetKinematicMain()->GetKim()->GetComponents().size();
    LinearCamBuilder* builder = LinearCamBuilderFactory::Create(owner, cam);
    EXPECT_EQ(builder->GetBackStopOffset()->GetValue(), 37.5);
    double direction[3], point[3];
    ASSERT_EQ(DIRR_ask_direction(builder->GetCamDir(), direction), 0);
    ASSERT_EQ(DIRR_ask_point(builder->GetCamDir(), point), 0);
    EXPECT_DOUBLE_EQ(direction[1], 1.0);
    EXPECT_EQ(point[0], 1.0);
    EXPECT_EQ(point[2], 3.0);
    EXPECT_EQ(Commit(builder), cam);
    EXPECT_EQ(model->GetKinematicMain()->GetKim()->GetComponents().size(), components);
    EXPECT_EQ(cam->GetBackStopOffset(), 37.5);
    // The direction the builder made for the cam goes with the builder.
    tag_t const madeDirection = builder->GetCamDir();
    OM_delete_object(builder);
    EXPECT_EQ(OM::TagToPointer(madeDirection), nullptr);
}

TEST_F(LinearCams, ListBuilderProbesNewOrOutOfDateCamsOnce)
{
    RecordingProbe probe;
    LinearCam* cam = Commit(NewBuilder(50.0));
    cam->SetCamCollisionFacetingTolerance(0.25);

    LinearCamListBuilder* list = LinearCamListBuilderFactory::Create(owner->GetTag());
    ASSERT_EQ(list->PopulateList(), 0);
    EXPECT_EQ(list->validate_nothrow(), 0);
    list->commit();
    ASSERT_EQ(probe.requests.size(), 1u);
    EXPECT_EQ(probe.requests[0].camComponent, cam->GetKinematicComponent());
    EXPECT_EQ(probe.requests[0].driveComponent, cam->GetDrive()->GetKinematicComponent());
    EXPECT_EQ(probe.requests[0].startValue, 0.0);
    EXPECT_EQ(probe.requests[0].backstopValue, 50.0);
    EXPECT_EQ(probe.requests[0].facetingTolerance, 0.25);  // the cam's own tolerance
    AxisControlData* data = cam->GetAxisControlData();
    ASSERT_NE(data, nullptr);
    EXPECT_DOUBLE_EQ(data->GetValueAt(BaseCycleAngle<360>(180.0)), 25.0);
    EXPECT_FALSE(cam->IsOutOfDate());
    EXPECT_FALSE(cam->GetDrive()->IsOutOfDate());

    // Up to date: a second list commit probes nothing.
    LinearCamListBuilder* again = LinearCamListBuilderFactory::Create(owner->GetTag());
    again->PopulateList();
    again->commit();
    EXPECT_EQ(probe.requests.size(), 1u);
}

// An edit of an up-to-date cam's entry in a list is committed: the cam takes the new values and is probed
// again. Entries left as they were are still skipped.
TEST_F(LinearCams, ListCommitsEditedEntriesOfUpToDateCams)
{
    RecordingProbe probe;
    struct Case {
        const char* name;
        std::function<void(LinearCamBuilder&)> edit;
        std::function<bool(LinearCam const&)> took;
    };
    Case const cases[] = {
        {"backstop", [](LinearCamBuilder& b) { EXPECT_EQ(EXP_edit_exp(b.GetBackStopOffset(), UString("60")), 0); },
         [](LinearCam const& c) { return c.GetBackStopOffset() == 60.0; }},
        {"description", [](LinearCamBuilder& b) { b.SetDescription(UString("edited")); },
         [](LinearCam const& c) { return c.GetUserDescription() == UString("edited"); }},
        {"direction",
         [&](LinearCamBuilder& b) {
             double const point[3] = {5.0, 6.0, 7.0}, along[3] = {1.0, 0.0, 0.0};
             tag_t direction = 0;
             EXPECT_EQ(DIRR_create_doubles(owner->GetTag(), point, along, 2, &direction), 0);
             b.SetCamDir(direction);
         },
         [](LinearCam const& c) {
             Math::Matrix3 matrix;
             Math::Point3 origin;
             return c.AskMatrixAndOrigin(matrix, origin) && origin == Math::Point3{5.0, 6.0, 7.0};
         }},
        {"disabled", [](LinearCamBuilder& b) { b.SetDisabled(true); },
         [](LinearCam const& c) { return c.IsDisabled(); }},
    };
    LinearCam* cam = Commit(NewBuilder(50.0));
    LinearCamListBuilder* first = LinearCamListBuilderFactory::Create(owner->GetTag());
    first->PopulateList();
    first->commit();
    ASSERT_FALSE(cam->IsOutOfDate());
    for (Case const& c : cases) {
        std::size_t const probes = probe.requests.size();
        LinearCamListBuilder* unchanged = LinearCamListBuilderFactory::Create(owner->GetTag());
        unchanged->PopulateList();
        unchanged->commit();
        EXPECT_EQ(probe.requests.size(), probes) << c.name;

        LinearCamListBuilder* list = LinearCamListBuilderFactory::Create(owner->GetTag());
        list->PopulateList();
        ASSERT_EQ(list->GetCamList()->ask_count(), 1);
        c.edit(*static_cast<LinearCamBuilder*>(list->GetCamList()->ask_nth(0)));
        list->commit();
        EXPECT_TRUE(c.took(*cam)) << c.name;
        EXPECT_EQ(probe.requests.size(), probes + 1) << c.name;
        EXPECT_FALSE(cam->IsOutOfDate()) << c.name;
    }
}

// A cam whose drive has no bodies any more loses its curve and is no longer out of date.
TEST_F(LinearCams, InactiveCamLosesItsCurve)
{
    RecordingProbe probe;
    LinearCam* cam = Commit(NewBuilder(50.0));
    cam->RecalculateMotion(nullptr);
    ASSERT_NE(cam->GetAxisControlData(), nullptr);
    QV_KIM_component* driveHost = cam->GetDrive()->GetKimComp();
    while (driveHost->AskGeometryCount() > 0)
        driveHost->UnmountGeometry(driveHost->AskGeometry(0));
    cam->SetOutOfDate(true);
    cam->RecalculateMotion(nullptr);
    EXPECT_EQ(cam->GetAxisControlData(), nullptr);
    EXPECT_FALSE(cam->IsOutOfDate());
    EXPECT_EQ(probe.requests.size(), 1u);
}

// Without a recording probe the cam is probed by the part's collision probe for real.
TEST_F(LinearCams, RecalculationWithTheCollisionProbeInstallsACurve)
{
    LinearCam* cam = Commit(NewBuilder(50.0));
    cam->RecalculateMotion(nullptr);
    EXPECT_FALSE(cam->IsOutOfDate());
    EXPECT_NE(cam->GetAxisControlData(), nullptr);
}

TEST_F(LinearCams, HydraulicLiftersAreNotListedAsLinearCams)
{
    LinearCam* cam = Commit(NewBuilder(50.0));
    LinearCam* plain = LinearCamFactory::Create(owner->GetTag());
    HydraulicLifterFactory::Create(owner->GetTag());
    std::vector<LinearCam*> const found = LinearCamListBuilder::FindLinearCams(owner);
    EXPECT_EQ(found, (std::vector<LinearCam*>{cam, plain}));
}

TEST_F(LinearCams, UndoOfCommitRemovesTheCam)
{
    UNDO_HM_mark_t const mark = UNDO_HM_set_mark("Linear Cam Test Mark");
    Commit(NewBuilder(50.0));
    ASSERT_EQ(LinearCamListBuilder::FindLinearCams(owner).size(), 1u);
    ASSERT_EQ(UNDO_HM_undo_to_mark(mark, "Linear Cam Test Mark"), 0);
    EXPECT_TRUE(LinearCamListBuilder::FindLinearCams(owner).empty());
}

TEST_F(LinearCams, SaveAndLoadKeepTheCam)
{
    LinearCam* cam = Commit(NewBuilder(42.0));
    cam->SetCamCollisionFacetingTolerance(0.125);
    PART_part* loaded = SaveAndReload();
    ASSERT_NE(loaded, nullptr);
    std::vector<LinearCam*> const cams = LinearCamListBuilder::FindLinearCams(loaded);
    ASSERT_EQ(cams.size(), 1u);
    EXPECT_EQ(cams[0]->GetBackStopOffset(), 42.0);
    EXPECT_EQ(cams[0]->GetCamCollisionFacetingTolerance(), 0.125);
    ASSERT_NE(cams[0]->GetDrive(), nullptr);
    QV_KIM_degof* degof = cams[0]->GetKimComp()->GetDegof();
    ASSERT_NE(degof, nullptr);
    EXPECT_EQ(degof->GetLowerLimit(0), -50.0 + 8.0);
}

}  // namespace
