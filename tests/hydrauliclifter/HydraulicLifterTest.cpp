// The hydraulic lifter's ram curve: scaled plunger travel, capped, then shifted by its span; and a
// lifter on the cloned sample press line whose recalculation probes the plunger and installs the ram
// curve on its ram motion.
#include "fixtures/PressLineFixture.hpp"

#include "part/Velk_Part.hpp"
#include "tarvicmod/hydrauliclifter/ind/Tarvic_HydraulicLifter.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_QVKimModel.hpp"
#include "tarvicmod/linearcam/ind/Tarvic_CamProbe.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_AxisControlData.hpp"
#include "tarvicmod/simulationsetup/ind/Tarvic_SimulationSetup.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_CamDrive.hpp"
#include "tarvicmod/usermotion/ind/Tarvic_UserMotion.hpp"

#include <gtest/gtest.h>

namespace {

using namespace Velk;
using namespace Velk::Tarvic;

struct RamCase {
    const char* what;
    std::vector<double> plunger;
    double maxLift;
    std::vector<double> ram;
};

TEST(HydraulicLifter, RamValuesScaleCapAndShift)
{
    // Backstop 40, ratio 2.
    RamCase const cases[] = {
        {"rest and travel: shifted by the span 20", {40.0, 30.0}, 0.0, {-20.0, 0.0}},
        {"capped at 15, shifted by 15", {40.0, 30.0}, 15.0, {-15.0, 0.0}},
        {"within 1e-10 of the backstop counts as rest", {40.0 - 5e-11, 30.0}, 0.0, {-20.0, 0.0}},
        {"a cap below 1e-10 is no cap", {40.0, 30.0}, 5e-11, {-20.0, 0.0}},
        // The plunger never rests: the shift is still the span, so the top ends at the smallest raw value.
        {"never at the backstop", {35.0, 30.0}, 0.0, {0.0, 10.0}},
    };
    for (RamCase const& c : cases)
        EXPECT_EQ(HydraulicLifter::RamValues(c.plunger, 40.0, 2.0, c.maxLift), c.ram) << c.what;
}

class HydraulicLifters : public Velk::Test::PressLineFixture {
protected:
    void SetUp() override
    {
        PressLineFixture::SetUp();
        previous = SetCamProbe([](SimulationSetup&, CamProbeRequest const& request) {
            // Rests at the backstop for the first half of the cycle, 10 below it for the second.
            std::vector<double> values(request.domain * 360, request.backstopValue);
            for (std::size_t i = values.size() / 2; i < values.size(); ++i)
                values[i] = request.backstopValue - 10.0;
            return values;
        });
        lifter = HydraulicLifterFactory::Create(owner->GetTag());
        lifter->SetKinematicComponent(model->CreateKinematicComponent());
        lifter->GetKimComp()->MountGeometry(BodyOn("OP10_UD"), 0);
        CamDrive* drive = CamDriveFactory::Create(owner->GetTag());
        drive->SetKinematicComponent(model->CreateKinematicComponent());
        drive->GetKimComp()->MountGeometry(BodyOn("OP20_SLIDE"), 0);
        lifter->SetDrive(drive);
        lifter->SetBackStopOffset(40.0);
        lifter->SetRamToPlungerRatio(2.0);
        ram = UserMotionFactory::Create(owner->GetTag());
        ram->SetKinematicComponent(model->CreateKinematicComponent());
        // The two curves are told apart by their axis names.
        double const limits[2] = {-40.0, 0.0};
        lifter->CreateEditKimAxisAndNames(QV_KIM_DEGOF_LINEAR, QV_KIM_DIRECTION_X, UString("LIFTER"), true, limits);
        ram->CreateEditKimAxisAndNames(QV_KIM_DEGOF_LINEAR, QV_KIM_DIRECTION_X, UString("LIFTER_RAM"), true, limits);
        lifter->SetSlaveUserMotion(ram);
        ram->SetOutOfDate(true);
    }
    void TearDown() override { SetCamProbe(previous); }

    CamProbe previous;
    HydraulicLifter* lifter = nullptr;
    UserMotion* ram = nullptr;
};

TEST_F(HydraulicLifters, RecalculationInstallsPlungerAndRamCurves)
{
    lifter->RecalculateMotion(nullptr);
    AxisControlData* plunger = lifter->GetAxisControlData();
    AxisControlData* ramCurve = ram->GetAxisControlData();
    ASSERT_NE(plunger, nullptr);
    ASSERT_NE(ramCurve, nullptr);
    EXPECT_EQ(plunger->GetValueAt(BaseCycleAngle<360>(90.0)), 40.0);
    EXPECT_EQ(ramCurve->GetValueAt(BaseCycleAngle<360>(90.0)), -20.0);
    EXPECT_EQ(ramCurve->GetValueAt(BaseCycleAngle<360>(270.0)), 0.0);
    EXPECT_FALSE(lifter->IsOutOfDate());
    EXPECT_FALSE(ram->IsOutOfDate());
    EXPECT_EQ(lifter->GetChildren(), (std::vector<TVCData*>{ram}));
}

// An inactive lifter loses its plunger curve; the ram then stands still instead of reading it.
TEST_F(HydraulicLifters, InactiveLifterLeavesTheRamStill)
{
    lifter->RecalculateMotion(nullptr);
    QV_KIM_component* driveHost = lifter->GetDrive()->GetKimComp();
    driveHost->UnmountGeometry(driveHost->AskGeometry(0));
    lifter->RecalculateMotion(nullptr);
    EXPECT_EQ(lifter->GetAxisControlData(), nullptr);
    ASSERT_NE(ram->GetAxisControlData(), nullptr);
    EXPECT_EQ(ram->GetAxisControlData()->GetValueAt(BaseCycleAngle<360>(270.0)), 0.0);
    EXPECT_FALSE(ram->IsOutOfDate());
}

TEST_F(HydraulicLifters, SaveAndLoadKeepTheLifter)
{
    lifter->SetRamMaxLift(15.0);
    PART_part* loaded = SaveAndReload();
    ASSERT_NE(loaded, nullptr);
    std::vector<OM::Object*> const found = OM::ObjectsOfClass(loaded->GetTag(), HydraulicLifterClassId);
    ASSERT_EQ(found.size(), 1u);
    auto const* restored = static_cast<HydraulicLifter*>(found[0]);
    EXPECT_EQ(restored->GetBackStopOffset(), 40.0);
    EXPECT_EQ(restored->GetRamToPlungerRatio(), 2.0);
    EXPECT_EQ(restored->GetRamMaxLift(), 15.0);
    EXPECT_NE(restored->GetSlaveUserMotion(), nullptr);
}

}  // namespace
