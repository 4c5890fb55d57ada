// Small concrete motions for the motion tests, which record their recalculations, and the press line
// they are tested on: the sample press model cloned into a line part (the root part), with a simulation
// setup that holds the clone, a controller and a press model root.
#pragma once

#include "kinematics/Velk_Kinematics.hpp"
#include "part/Velk_Part.hpp"
#include "system/Velk_Log.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_QVKimModel.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_SimulationController.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_CamDrive.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_DrivenCam.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_PressModelRoot.hpp"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace Velk::Test {

/// The display names of the motions recalculated, in call order.
inline std::vector<std::string> g_recalculated;

VELK_OM_CLASS_ID(RecordingUserMotion);

/// A user motion: default unit; its recalculation installs a table of its display name's length.
class RecordingUserMotion : public Tarvic::Motion {
    VELK_OM_CLASS(RecordingUserMotion, Tarvic::Motion)
public:
    VELK_OM_FACTORY_METHOD(RecordingUserMotion, Create, InitCreate)
    UString AskObjectTypeName() const override { return "Recording User Motion"; }
    void RecalculateMotion(Tarvic::ErrorTracker*) override;

private:
    Tarvic::ControllerNode* GetControlUnit() const override;
};

VELK_OM_CLASS_ID(RecordingCam);

/// A cam: cam unit (DrivenCam's); its recalculation records itself and clears the out-of-date flag.
class RecordingCam : public Tarvic::DrivenCam {
    VELK_OM_CLASS(RecordingCam, Tarvic::DrivenCam)
public:
    VELK_OM_FACTORY_METHOD(RecordingCam, Create, InitCreate)
    UString AskObjectTypeName() const override { return "Recording Cam"; }
    void RecalculateMotion(Tarvic::ErrorTracker*) override;
};

VELK_OM_CLASS_ID(BareMotion);

/// A motion that implements neither RecalculateMotion nor GetControlUnit.
class BareMotion : public Tarvic::Motion {
    VELK_OM_CLASS(BareMotion, Tarvic::Motion)
public:
    VELK_OM_FACTORY_METHOD(BareMotion, Create, InitCreate)
    UString AskObjectTypeName() const override { return "Bare Motion"; }
};

/// The sample press line: press_line.kin built into "press_line", added to the root part "line" and
/// cloned there; the setup of "line" holds the clone, a controller and a press model root.
class SamplePressLine : public ::testing::Test {
protected:
    void SetUp() override;
    /// No broken internal condition was logged, unless the test expects it (expectedAssertions).
    void TearDown() override;

    /// The host component of the clone named name.
    QV_KIM_component* Host(std::string const& name) const;
    /// A new component of the clone below the named one (or below parent), named name.
    Tarvic::KinematicComponent* AddComponent(std::string const& parent, std::string const& name);
    /// Binds a new motion of class T with the display name to a new component below parent.
    template <class T>
    T* AddMotion(std::string const& parent, std::string const& name)
    {
        T* motion = T::Create(line->GetOMTag());
        motion->SetDisplayName(UString(name));
        motion->SetKinematicComponent(AddComponent(parent, name));
        return motion;
    }
    /// A cam drive on a new component below parent, driving cam.
    Tarvic::CamDrive* AddDrive(Tarvic::DrivenCam& cam, std::string const& parent, std::string const& name);
    /// Moves the first body of the sample component onto the object's host component; the body's tag.
    tag_t MoveBody(std::string const& sampleComponent, Tarvic::TVCData& object);

    System::LogCapture log;
    int expectedAssertions = 0;
    PART_part* line = nullptr;
    PART_part* pressModel = nullptr;
    Tarvic::QVKimModel* model = nullptr;
    Tarvic::SimulationController* controller = nullptr;
    Tarvic::PressModelRoot* root = nullptr;
};

}  // namespace Velk::Test
