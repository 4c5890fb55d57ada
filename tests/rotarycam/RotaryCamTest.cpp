// Rotary cams on the cloned sample press line: a rotary axis about the junction's z axis with limits in
// radians, the backstop in degrees in the attributes and for the probe, which turns it into radians and
// keeps the part's tolerance; save and load keep the cam.
#include "fixtures/PressLineFixture.hpp"

#include "expressions/Velk_Expression.hpp"
#include "features/Velk_Direction.hpp"
#include "kinematics/Velk_Kinematics.hpp"
#include "tarvicmod/linearcam/ind/Tarvic_CamProbe.hpp"
#include "tarvicmod/rotarycam/ind/Tarvic_RotaryCam.hpp"
#include "tarvicmod/rotarycam/ind/Tarvic_RotaryCamBuilder.hpp"
#include "tarvicmod/rotarycam/ind/Tarvic_RotaryCamListBuilder.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_AxisControlData.hpp"

#include <gtest/gtest.h>

namespace {

using namespace Velk;
using namespace Velk::Tarvic;

class RotaryCams : public Velk::Test::PressLineFixture {
protected:
    void SetUp() override
    {
        PressLineFixture::SetUp();
        previous = SetCamProbe([this](SimulationSetup&, CamProbeRequest const& request) {
            requests.push_back(request);
            return std::vector<double>(request.domain * 360, request.backstopValue);
        });
    }
    void TearDown() override { SetCamProbe(previous); }

    RotaryCam* CommitNew(double backstopDegrees)
    {
        RotaryCamBuilder* builder = RotaryCamBuilderFactory::Create(owner, static_cast<RotaryCam*>(nullptr));
        EXPECT_EQ(builder->GetBackStopOffset()->GetUnit().utf8(), "deg");
        builder->SetCamBodies({BodyOn("OP10_UD")});
        builder->SetDriveBodies({BodyOn("OP20_SLIDE")});
        EXPECT_EQ(builder->validate_nothrow(), 690008);
        EXPECT_EQ(EXP_edit_exp(builder->GetBackStopOffset(), EXP_format_value(backstopDegrees)), 0);
        EXPECT_EQ(builder->validate_nothrow(), 80000123);
        double const point[3] = {0.0, 0.0, 1700.0};
        double const axis[3] = {1.0, 0.0, 0.0};
        tag_t axisTag = 0;
        EXPECT_EQ(AXIS_create_doubles(owner->GetTag(), point, axis, 2, &axisTag), 0);
        builder->SetCamAxis(axisTag);
        EXPECT_EQ(builder->validate_nothrow(), 0);
        return static_cast<RotaryCam*>(OM::TagToTypedPointer(builder->commit(), RotaryCamClassId));
    }

    std::vector<CamProbeRequest> requests;
    CamProbe previous;
};

TEST_F(RotaryCams, BackstopInDegreesGivesRadianLimitsAboutTheAxis)
{
    RotaryCam* cam = CommitNew(30.0);
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->GetBackStopOffset(), 30.0);
    QV_KIM_degof* degof = cam->GetKimComp()->GetDegof();
    ASSERT_NE(degof, nullptr);
    EXPECT_EQ(degof->GetType(), QV_KIM_DEGOF_ROTARY);
    EXPECT_EQ(degof->GetDirection(), QV_KIM_DIRECTION_Z);
    EXPECT_EQ(degof->GetLowerLimit(0), -0.5235987755982985);
    EXPECT_EQ(degof->GetUpperLimit(0), 0.0);
    Math::Matrix3 matrix;
    Math::Point3 origin;
    ASSERT_TRUE(cam->AskMatrixAndOrigin(matrix, origin));
    EXPECT_DOUBLE_EQ(matrix[6], 1.0);
    EXPECT_DOUBLE_EQ(matrix[7], 0.0);
    EXPECT_DOUBLE_EQ(matrix[8], 0.0);
    EXPECT_EQ(origin.z, 1700.0);

    // The builder of the existing cam shows the axis (junction z through the origin) and the degrees.
    RotaryCamBuilder* builder = RotaryCamBuilderFactory::Create(owner, cam);
    EXPECT_EQ(builder->GetBackStopOffset()->GetValue(), 30.0);
    double axis[3];
    ASSERT_EQ(AXIS_ask_direction(builder->GetCamAxis(), axis), 0);
    EXPECT_DOUBLE_EQ(axis[0], 1.0);
}

// The probe is asked in the cam's degrees (it turns them into radians itself) and keeps the part's
// tolerance.
TEST_F(RotaryCams, ProbeIsAskedInDegreesWithThePartsTolerance)
{
    RotaryCam* cam = CommitNew(30.0);
    cam->SetCamCollisionFacetingTolerance(0.01);
    RotaryCamListBuilder* list = RotaryCamListBuilderFactory::Create(owner->GetTag());
    list->PopulateList();
    list->commit();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].backstopValue, 30.0);
    EXPECT_EQ(requests[0].startValue, 0.0);
    EXPECT_FALSE(requests[0].facetingTolerance.has_value());
    ASSERT_NE(cam->GetAxisControlData(), nullptr);
    EXPECT_FALSE(cam->IsOutOfDate());
}

// Through the real cam collision probe: a cam that never meets its drive rests at its backstop, 30 degrees
// in radians, at every degree of the cycle.
TEST_F(RotaryCams, RealProbeRestsAtTheBackstopInRadians)
{
    SetCamProbe(previous);
    RotaryCam* cam = CommitNew(30.0);
    ASSERT_NE(cam, nullptr);
    cam->SetOutOfDate(true);
    RotaryCamListBuilder* list = RotaryCamListBuilderFactory::Create(owner->GetTag());
    list->PopulateList();
    list->commit();
    AxisControlData const* values = cam->GetAxisControlData();
    ASSERT_NE(values, nullptr);
    for (double angle : {0.0, 10.0, 180.0, 359.0})
        EXPECT_NEAR(values->GetValueAt(BaseCycleAngle<360>(angle)), 0.5235987755982985, 1e-12) << angle;
    EXPECT_FALSE(cam->IsOutOfDate());
}

TEST_F(RotaryCams, SaveAndLoadKeepTheCam)
{
    CommitNew(45.0);
    PART_part* loaded = SaveAndReload();
    ASSERT_NE(loaded, nullptr);
    std::vector<RotaryCam*> const cams = RotaryCamListBuilder::FindRotaryCams(loaded);
    ASSERT_EQ(cams.size(), 1u);
    EXPECT_EQ(cams[0]->GetBackStopOffset(), 45.0);
    EXPECT_EQ(cams[0]->GetKimComp()->GetDegof()->GetLowerLimit(0), -45.0 * MotionDegreeFactor);
}

}  // namespace
