// The motion base classes on the sample press line: the kinematic axis of a motion, its axis control data
// in the controller, disabling, activity, out-of-date marking, recalculation order with its cycle guard,
// undo, and saving and loading.
#include "motion/MotionTestSupport.hpp"

#include "fixtures/TempDirectory.hpp"

#include "features/Velk_Features.hpp"
#include "om/Velk_ClassRegistrant.hpp"
#include "part/Velk_PartFile.hpp"
#include "system/Velk_Error.hpp"
#include "system/Velk_Log.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_KinematicComponent.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_AxisControlColumn.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_AxisControlDataDummy.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_ControllerNode.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_ControllerTree.hpp"
#include "tarvicmod/simulationsetup/ind/Tarvic_SimulationSetup.hpp"
#include "undo/Velk_Undo.hpp"
#include "update/Velk_Update.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <typeinfo>

using namespace Velk;
using namespace Velk::Tarvic;
using Velk::Test::BareMotion;
using Velk::Test::g_recalculated;
using Velk::Test::RecordingCam;
using Velk::Test::RecordingUserMotion;

namespace {

/// Runs call and returns the host error it raises (fails the test when it raises none).
template <class Call>
Error::Exception RaisedBy(Call&& call)
{
    // Just the host's own exception type is caught here. Another exception type passes through and
    // ends the test as an unexpected exception.
    try {
        call();
    } catch (Error::Exception const& error) {
        return error;
    }
    // ADD_FAILURE records the failure without leaving the function, so a value still has to be
    // returned; the caller goes on with this empty exception and the test is failed in any case.
    ADD_FAILURE() << "no host error raised";
    return Error::Exception(0, "", "", 0);
}

// Null data and data of another class, such as a dummy, give an empty vector. The class check
// comes before the static_cast because only a column has a range of values; a wrong curve
// therefore shows up as a failed comparison and not as a bad cast.
std::vector<double> ValuesOf(AxisControlData const* data)
{
    std::vector<double> values;
    if (data != nullptr && data->IsOfClass(AxisControlColumnClassId))
        for (double value : static_cast<AxisControlColumn const*>(data)->GetValuesRange())
            values.push_back(value);
    return values;
}

using MotionBase = Velk::Test::SamplePressLine;

// ---- the kinematic axis -------------------------------------------------------------------------------

struct AxisCase {
    // Becomes the last part of the test's name, so it has to be unique in the table and made of
    // letters, digits or underscores, as GoogleTest requires.
    const char* label;
    QV_KIM_degof_types_t type;
    int units;
    // The limits as a caller passes them, lower before upper: degrees for a rotary axis, part
    // units for a linear one.
    double limits[2];
    // Expected results of GetSetting(0) to GetSetting(6). In each row of the table, settings 2 and
    // 3 equal the expected upper limit, for example 180 * F in RotaryMetric and 0 in
    // RotaryOtherUnits.
    double settings[7];
    // What the axis should report after the conversion. One lower and one upper value are enough
    // because both limit pairs are expected to hold the same numbers.
    double lower, upper, directField;
};

// Stands on its own and not on the press-line fixture, so the test body has to build the part, the
// model and the component itself.
class NewAxis : public ::testing::TestWithParam<AxisCase> {};

// The table is compared with exact equality, so it has to use the very constant that the motion
// uses; M_PI / 180 would differ in the last digits and fail.
constexpr double F = MotionDegreeFactor;

// A new axis receives the initial settings of its type and part units, then the limits (rotary ones in
// radians made with the degree factor, not with pi/180), then type, direction, flag and the names.
TEST_P(NewAxis, GetsItsInitialSettingsThenLimitsAndNames)
{
    AxisCase const& c = GetParam();
    // Each row creates a part of the same name, so the session is emptied before the next one
    // starts.
    OM::ResetSession();
    PART_part* part = Part::CreatePart("axis_part", c.units);
    QVKimModel* model = QVKimModelFactory::Instance(*part);
    KinematicComponent* component = model->CreateKinematicComponent();
    model->MoveKinematicComponent(*component, *model->GetRootComponent());
    // One axis of the kinematics has index 1 already: the new one takes the first free index.
    QV_KIM_degof* other = QV_KIM_degof_create(model->GetRootComponent()->GetTag());
    other->SetIndex(1);
    static_cast<QV_KIM_component*>(OM::TagToPointer(model->GetKinematicMain()->GetKim()->AskRootComponent(0)->GetTag()))
        ->SetDegof(other);
    auto* motion = RecordingUserMotion::Create(part->GetTag());
    // The motion needs its component before the axis is made: degree of freedom and junction are
    // read back from that component below.
    motion->SetKinematicComponent(component);

    // The base name "C1" is extended for each object: C1_AXIS for the degree of freedom and the
    // control column, C1_JUNC for the junction and C1_MTX for the coordinate system.
    motion->CreateEditKimAxisAndNames(c.type, QV_KIM_DIRECTION_Z, "C1", true, c.limits);

    QV_KIM_component* host = motion->GetKimComp();
    QV_KIM_degof* degof = host->GetDegof();
    // A fatal check, since the lines below dereference the pointer.
    ASSERT_NE(degof, nullptr);
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(degof->GetSetting(i), c.settings[i]) << "setting " << i;
    // Both pairs get the same converted limits. In RotaryOtherUnits the lower one is -30 * F =
    // -0.5235987755982985 and the upper one 0.
    for (int pair = 0; pair < 2; ++pair) {
        EXPECT_EQ(degof->GetLowerLimit(pair), c.lower);
        EXPECT_EQ(degof->GetUpperLimit(pair), c.upper);
    }
    EXPECT_EQ(degof->GetDirectField(), c.directField);
    EXPECT_EQ(degof->GetField(), 0);
    EXPECT_EQ(degof->GetType(), c.type);
    EXPECT_EQ(degof->GetDirection(), QV_KIM_DIRECTION_Z);
    EXPECT_TRUE(degof->GetFlag());
    EXPECT_EQ(degof->GetIndex(), 2);
    EXPECT_EQ(degof->GetName(), UString("C1_AXIS"));
    EXPECT_EQ(motion->GetControlColumnName(), UString("C1_AXIS"));
    ASSERT_EQ(host->AskJunctionCount(), 1);
    QV_KIM_junction* junction = host->AskJunction(0);
    EXPECT_EQ(degof->GetJunction(), junction);
    EXPECT_EQ(junction->GetName(), UString("C1_JUNC"));
    auto* csys = static_cast<CSYSTEM*>(OM::TagToTypedPointer(motion->AskCsys(), CSYSTEMClassId));
    ASSERT_NE(csys, nullptr);
    EXPECT_EQ(csys->GetName(), UString("C1_MTX"));
    // The coordinate system exists in the part but sleeps, and it starts as the identity at the
    // zero point until a matrix and origin are set.
    EXPECT_TRUE(csys->IsSleeping());
    Math::Point3 origin;
    EXPECT_EQ(csys->GetOriginMatrix(origin).values, Math::Matrix3::Identity().values);
    EXPECT_EQ(origin, Math::Point3{});
}

// The numbers hang together: the sizes for units 1 are those for units 0 divided by 25 (100 to 4,
// 0.01 to 0.0004), and the rotary values at the end are the linear ones times F, so 0.01 * F =
// 0.000174532925. Rotary limits end in ...9791 where pi ends in ...9793, which shows that F was
// used.
INSTANTIATE_TEST_SUITE_P(
    TypesAndUnits, NewAxis,
    ::testing::Values(
        AxisCase{"LinearMetric", QV_KIM_DEGOF_LINEAR, 0, {-50.0, 0.0}, {-1.0, 0.0, 0.0, 0.0, 100.0, 0.01, 0.01}, -50.0, 0.0, 0.0},
        AxisCase{"LinearOtherUnits", QV_KIM_DEGOF_LINEAR, 1, {-2.0, 0.0}, {-1.0, 0.0, 0.0, 0.0, 4.0, 0.0004, 0.0004}, -2.0, 0.0, 0.0},
        AxisCase{"RotaryMetric", QV_KIM_DEGOF_ROTARY, 0, {-180.0, 180.0},
                 {-F, 0.0, 3.141592653589791, 3.141592653589791, 0.0, 0.00017453292519943283, 0.00017453292519943283},
                 -3.141592653589791, 3.141592653589791, 60.0},
        AxisCase{"RotaryOtherUnits", QV_KIM_DEGOF_ROTARY, 1, {-30.0, 0.0},
                 {-F, 0.0, 0.0, 0.0, 0.0, 6.981317007977313e-06, 6.981317007977313e-06}, -0.5235987755982985, 0.0, 60.0}),
    [](auto const& info) { return std::string(info.param.label); });

TEST(MotionDegreeFactor, IsTheStoredConstantNotTheNearestToPiOver180)
{
    std::uint64_t bits = 0;
    // Copying the bytes is the well-defined way to see the bit pattern of a double; reading it
    // through a cast pointer would break the aliasing rules.
    std::memcpy(&bits, &MotionDegreeFactor, sizeof bits);
    EXPECT_EQ(bits, 0x3F91DF46A2529D35u);
    // The gap to pi / 180 lies in the last bits. It shows in the product below, where 180 degrees
    // gives 3.141592653589791 and not 3.141592653589793. Replacing the constant by the exact
    // quotient would change stored limits and break the exact comparisons in this suite.
    EXPECT_NE(MotionDegreeFactor, M_PI / 180.0);
    EXPECT_EQ(180.0 * MotionDegreeFactor, 3.141592653589791);
}

// A second call keeps degree of freedom, junction and coordinate system; the axis control data follows
// the new name, and the same name twice gives the same axis name.
TEST_F(MotionBase, EditingTheAxisKeepsItsObjectsAndRenamesTheCurve)
{
    auto* motion = AddMotion<RecordingUserMotion>("OP10_BOLSTER", "U1");
    double const limits[2] = {-100.0, 100.0};
    motion->CreateEditKimAxisAndNames(QV_KIM_DEGOF_LINEAR, QV_KIM_DIRECTION_X, "U1", false, limits);
    // These addresses and the tag are kept to prove identity later: an edit that deleted and
    // rebuilt the objects could give equal names and limits and still lose whatever refers to
    // them.
    QV_KIM_degof* degof = motion->GetKimComp()->GetDegof();
    QV_KIM_junction* junction = degof->GetJunction();
    tag_t const csys = motion->AskCsys();
    // The curve is made after the axis, so it takes the control column's name, U1_AXIS, as its
    // reference name.
    motion->ResetAxisControlData({1.0, 2.0}, 360.0);
    AxisControlData* curve = motion->GetAxisControlData();
    ASSERT_NE(curve, nullptr);
    EXPECT_EQ(curve->GetReferenceName(), UString("U1_AXIS"));

    // Guards against building the new name from the old one: a repeated edit must give U1_AXIS
    // again and not U1_AXIS_AXIS.
    motion->CreateEditKimAxisAndNames(QV_KIM_DEGOF_LINEAR, QV_KIM_DIRECTION_X, "U1", false, limits);
    EXPECT_EQ(motion->GetControlColumnName(), UString("U1_AXIS"));
    EXPECT_EQ(junction->GetName(), UString("U1_JUNC"));

    // Switches the same axis from linear to rotary, so the limits now count as degrees: 90 * F =
    // 1.5707963267948954, read from the second pair below.
    double const rotaryLimits[2] = {-90.0, 90.0};
    motion->CreateEditKimAxisAndNames(QV_KIM_DEGOF_ROTARY, QV_KIM_DIRECTION_Z, "R1", true, rotaryLimits);
    EXPECT_EQ(motion->GetKimComp()->GetDegof(), degof);
    EXPECT_EQ(degof->GetJunction(), junction);
    EXPECT_EQ(motion->AskCsys(), csys);
    EXPECT_EQ(motion->GetKimComp()->AskJunctionCount(), 1);
    EXPECT_EQ(degof->GetType(), QV_KIM_DEGOF_ROTARY);
    EXPECT_EQ(degof->GetUpperLimit(1), 1.5707963267948954);
    // The linear initial settings stay: only limits, type, direction, flag and names change.
    EXPECT_EQ(degof->GetSetting(4), 100.0);
    EXPECT_EQ(degof->GetName(), UString("R1_AXIS"));
    // The curve is still the same object; both its reference name and its display name were
    // changed in place.
    EXPECT_EQ(motion->GetAxisControlData(), curve);
    EXPECT_EQ(curve->GetReferenceName(), UString("R1_AXIS"));
    EXPECT_EQ(curve->GetDisplayName(), UString("R1_AXIS"));
}

TEST_F(MotionBase, MatrixAndOriginMoveTheJunctionAndItsCoordinateSystem)
{
    auto* motion = AddMotion<RecordingUserMotion>("OP10_BOLSTER", "U1");
    Math::Matrix3 matrix;
    Math::Point3 origin{1.0, 2.0, 3.0};
    // Without an axis the query returns false and still writes its output: the origin goes from
    // (1, 2, 3) to zero, so a caller must not expect its old value to survive.
    EXPECT_FALSE(motion->AskMatrixAndOrigin(matrix, origin));
    EXPECT_EQ(origin, Math::Point3{});
    motion->SetMatrixAndOrigin(matrix, origin);  // no axis yet: nothing happens

    double const limits[2] = {0.0, 10.0};
    motion->CreateEditKimAxisAndNames(QV_KIM_DEGOF_LINEAR, QV_KIM_DIRECTION_X, "U1", false, limits);
    // A quarter turn about Z. Its entries are exactly 0, 1 and -1, so the values can be compared
    // without a tolerance.
    Math::Matrix3 const turned{{0.0, 1.0, 0.0, -1.0, 0.0, 0.0, 0.0, 0.0, 1.0}};
    motion->SetMatrixAndOrigin(turned, Math::Point3{10.0, 20.0, 30.0});
    ASSERT_TRUE(motion->AskMatrixAndOrigin(matrix, origin));
    EXPECT_EQ(matrix.values, turned.values);
    EXPECT_EQ(origin, (Math::Point3{10.0, 20.0, 30.0}));
    // Reads the position a second time, directly from the coordinate system, to show that it moved
    // together with what the motion reports.
    auto* csys = static_cast<CSYSTEM*>(OM::TagToTypedPointer(motion->AskCsys(), CSYSTEMClassId));
    Math::Point3 csysOrigin;
    EXPECT_EQ(csys->GetOriginMatrix(csysOrigin).values, turned.values);
    EXPECT_EQ(csysOrigin, (Math::Point3{10.0, 20.0, 30.0}));
}

// ---- axis control data ---------------------------------------------------------------------------------

// Cams keep their curve in the cam unit, user motions in the default unit, named after the control column;
// every form of reset keeps the enabled flag of the data it replaces.
TEST_F(MotionBase, CurvesGoToTheMotionsUnitAndKeepTheEnabledFlag)
{
    auto* cam = AddMotion<RecordingCam>("OP10_BOLSTER", "CAM");
    auto* user = AddMotion<RecordingUserMotion>("OP10_BOLSTER", "USER");
    double const limits[2] = {-50.0, 0.0};
    cam->CreateEditKimAxisAndNames(QV_KIM_DEGOF_LINEAR, QV_KIM_DIRECTION_X, "CAM", false, limits);
    user->CreateEditKimAxisAndNames(QV_KIM_DEGOF_LINEAR, QV_KIM_DIRECTION_X, "USER", false, limits);
    EXPECT_TRUE(cam->IsDisabled());  // no data yet
    EXPECT_EQ(cam->GetAxisControlData(), nullptr);

    // The function is called with the indices 0 to 3 and gives 10 * i, hence the values 0, 10, 20
    // and 30 spread over a cycle of 360. The user motion takes the other form, a ready table with
    // its own cycle of 720.
    cam->ResetAxisControlData(4, 360.0, [](unsigned int i) { return 10.0 * i; });
    user->ResetAxisControlData({5.0, 6.0}, 720.0);
    AxisControlData* camCurve = cam->GetAxisControlData();
    AxisControlData* userCurve = user->GetAxisControlData();
    ASSERT_NE(camCurve, nullptr);
    ASSERT_NE(userCurve, nullptr);
    // The kind of motion decides the controller unit, since both calls above go through the same
    // family of reset methods.
    EXPECT_TRUE(controller->GetCamControllerUnit()->HasAxis(camCurve));
    EXPECT_TRUE(controller->GetDefaultControllerUnit()->HasAxis(userCurve));
    EXPECT_EQ(camCurve->GetDisplayName(), UString("CAM_AXIS"));
    EXPECT_EQ(ValuesOf(camCurve), (std::vector<double>{0.0, 10.0, 20.0, 30.0}));
    EXPECT_EQ(static_cast<AxisControlColumn*>(camCurve)->GetMaxAngle().GetValue(), 360.0);
    EXPECT_EQ(ValuesOf(userCurve), (std::vector<double>{5.0, 6.0}));
    EXPECT_FALSE(cam->IsDisabled());

    // Disabled on purpose before the next reset: new data starts enabled, as checked above, so
    // only a flag carried over from the old curve can leave the cam disabled afterwards.
    cam->SetDisabled(true);
    EXPECT_TRUE(cam->IsDisabled());
    // A reset without values puts a dummy in place of the curve. The dummy holds no values but
    // keeps the enabled flag, so the motion still has control data.
    cam->ResetAxisControlData();
    AxisControlData* placeholder = cam->GetAxisControlData();
    ASSERT_NE(placeholder, nullptr);
    EXPECT_TRUE(placeholder->IsOfClass(AxisControlDataDummyClassId));
    EXPECT_TRUE(cam->IsDisabled());
    // The replaced curve leaves the controller tree at once, while the object itself lives on
    // until the update.
    EXPECT_EQ(controller->GetControllerTree()->FindAxisController(camCurve), nullptr);
    UPDATE_do_update();
    EXPECT_EQ(OM::TagToPointer(camCurve->GetTag()), nullptr) << "the replaced curve is deleted at the update";
    EXPECT_EQ(cam->GetControlDomain(), BaseCycleDomain<360>(1));
    EXPECT_EQ(cam->GetMaxCycleAngle().GetValue(), 360.0);
}

// A reset whose new curve cannot be made leaves the old curve in place and raises a severe error; the
// half-made object goes at the next update.
TEST_F(MotionBase, FailedResetKeepsTheOldCurve)
{
    auto* user = AddMotion<RecordingUserMotion>("OP10_BOLSTER", "USER");
    double const limits[2] = {-50.0, 0.0};
    user->CreateEditKimAxisAndNames(QV_KIM_DEGOF_LINEAR, QV_KIM_DIRECTION_X, "USER", false, limits);
    user->ResetAxisControlData({1.0, 2.0, 3.0}, 360.0);
    AxisControlData* old = user->GetAxisControlData();
    // Counted while the good curve exists. The same count after the failed resets and the update
    // proves that no half-made column stays behind.
    std::size_t const columns = OM::ObjectsOfClass(line->GetTag(), AxisControlColumnClassId).size();

    // Three ways to fail: a negative cycle angle with a value function, an empty function with a
    // good angle, and a negative angle with a table. Each must fail before the old curve is given
    // up.
    Error::Exception refused = RaisedBy([&] { user->ResetAxisControlData(3, -1.0, [](unsigned int) { return 0.0; }); });
    EXPECT_TRUE(refused.isSevere());
    Error::Exception empty = RaisedBy([&] { user->ResetAxisControlData(3, 360.0, {}); });
    EXPECT_TRUE(empty.isSevere());
    Error::Exception negativeTable = RaisedBy([&] { user->ResetAxisControlData({1.0}, -5.0); });
    EXPECT_TRUE(negativeTable.isSevere());

    EXPECT_EQ(user->GetAxisControlData(), old);
    EXPECT_EQ(ValuesOf(old), (std::vector<double>{1.0, 2.0, 3.0}));
    UPDATE_do_update();
    EXPECT_EQ(OM::ObjectsOfClass(line->GetTag(), AxisControlColumnClassId).size(), columns);
}

TEST_F(MotionBase, WithoutControllerLookupsRaise80000107)
{
    PART_part* bare = Part::CreatePart("bare");
    auto* cam = RecordingCam::Create(bare->GetTag());
    // The two lookups raise the same code with slightly different texts, "The simulation has" and
    // "Simulation has", and both are compared in full. Making the wording uniform would break this
    // test.
    Error::Exception lookup = RaisedBy([&] { cam->GetAxisControlData(); });
    EXPECT_EQ(lookup.askCode(), 80000107);
    EXPECT_EQ(lookup.askText(), "The simulation has no controller yet.");
    Error::Exception unit = RaisedBy([&] { cam->GetControlDomain(); });
    EXPECT_EQ(unit.askCode(), 80000107);
    EXPECT_EQ(unit.askText(), "Simulation has no controller yet.");
    // A motion of a part without controller holds no curve and can be deleted all the same.
    tag_t const tag = cam->GetTag();
    // Deleting must not depend on a controller lookup, which would raise here. The tag is read
    // beforehand because the cam can no longer be asked once the update has deleted it.
    cam->DeleteMeCascade();
    UPDATE_do_update();
    EXPECT_EQ(OM::TagToPointer(tag), nullptr);
}

TEST_F(MotionBase, AbstractSlotsRaise580203)
{
    auto* bare = AddMotion<BareMotion>("OP10_BOLSTER", "BARE");
    Error::Exception recalculate = RaisedBy([&] { bare->RecalculateMotion(nullptr); });
    EXPECT_EQ(recalculate.askCode(), 580203);
    // The text goes on with the object's identity after the ampersand, which differs between runs,
    // so only the parts before and after it are searched for.
    EXPECT_NE(recalculate.askText().find("Attempt to invoke abstract method Motion::RecalculateMotion on &"),
              std::string::npos);
    EXPECT_NE(recalculate.askText().find("of class Velk::Test::BareMotion"), std::string::npos);
    // The error names GetControlUnit although GetControlDomain was called: the domain is found
    // through the motion's control unit, and that is the slot BareMotion leaves open.
    Error::Exception unit = RaisedBy([&] { bare->GetControlDomain(); });
    EXPECT_EQ(unit.askCode(), 580203);
    EXPECT_NE(unit.askText().find("Motion::GetControlUnit"), std::string::npos);
}

// A motion without curve reports itself disabled; SetDisabled changes its curve when it has one and
// always reaches its slave motions (here the cam's drive).
TEST_F(MotionBase, DisablingReachesTheSlaveMotions)
{
    auto* cam = AddMotion<RecordingCam>("OP10_BOLSTER", "CAM");
    auto* driver = AddMotion<RecordingUserMotion>("OP20", "DRIVER");
    double const limits[2] = {-50.0, 0.0};
    driver->CreateEditKimAxisAndNames(QV_KIM_DEGOF_LINEAR, QV_KIM_DIRECTION_X, "DRIVER", false, limits);
    // A dummy is enough here, because the driver only needs data that can hold the enabled flag.
    // The cam gets none, so the two react differently below.
    driver->ResetAxisControlData();
    cam->SetDrive(driver);
    ASSERT_TRUE(cam->IsDisabled());

    cam->SetDisabled(true);
    EXPECT_TRUE(driver->IsDisabled());
    // Disabling a motion without a curve does not create one, so there is nowhere to keep the
    // flag.
    EXPECT_EQ(cam->GetAxisControlData(), nullptr);
    cam->SetDisabled(false);
    // Enabling reaches the driver through the cam, but the cam itself still counts as disabled
    // because it has no curve.
    EXPECT_FALSE(driver->IsDisabled());
    EXPECT_TRUE(cam->IsDisabled());
}

// ---- activity and drives -------------------------------------------------------------------------------

TEST_F(MotionBase, CamIsActiveWithBodiesAndAnActiveDrive)
{
    auto* cam = AddMotion<RecordingCam>("OP10_BOLSTER", "CAM");
    EXPECT_FALSE(cam->IsActive()) << "no body, no drive";
    MoveBody("OP10_UD", *cam);
    // The qualified call bypasses the cam's own override: for a plain motion a body is enough,
    // while the cam also asks for an active drive, as the next line shows.
    EXPECT_TRUE(cam->RecordingCam::Motion::IsActive());
    EXPECT_FALSE(cam->IsActive()) << "no drive";

    CamDrive* drive = AddDrive(*cam, "OP10_SLIDE", "DRIVE");
    EXPECT_FALSE(cam->IsActive()) << "the drive has no body";
    EXPECT_TRUE(cam->GetDriveGeometry().empty());
    tag_t const driveBody = MoveBody("OP10_SLIDE", *drive);
    EXPECT_TRUE(cam->IsActive());
    EXPECT_EQ(cam->GetDriveGeometry(), std::vector<tag_t>{driveBody});

    // This drive has no body either, yet the cam stays active: the body of a drive matters only
    // when it is a cam drive.
    auto* plainDrive = AddMotion<RecordingUserMotion>("OP20", "PLAIN");
    cam->SetDrive(plainDrive);
    EXPECT_TRUE(cam->IsActive()) << "a drive that is no cam drive counts as active";

    // Replacing the drive also clears the old drive's link back to the cam; setting it again
    // restores the link, so both ends stay in step.
    EXPECT_EQ(drive->GetCam(), nullptr);
    cam->SetDrive(drive);
    EXPECT_EQ(drive->GetCam(), cam);
    std::vector<TVCData*> slaves;
    // Only the current drive is a slave. The plain motion that was the drive in between has
    // dropped out of the list.
    cam->AskSlavesCascade(slaves);
    EXPECT_EQ(slaves, std::vector<TVCData*>{drive});
}

TEST_F(MotionBase, CamDriveIsAComponentSlave)
{
    CamDrive* drive = CamDriveFactory::Create(line->GetTag());
    EXPECT_EQ(drive->GetClassificationBits(), Classification::COMP);
    EXPECT_TRUE(drive->IsSlaveInterfaceObject());
    EXPECT_EQ(drive->AskObjectTypeName(), UString("Cam Drive"));
    EXPECT_EQ(drive->GetOMPartTag(), line->GetTag());
    EXPECT_FALSE(drive->IsActive());
    // The new object keeps the slave property but goes to the work part, which need not be the
    // part of the drive it was called on.
    CamDrive* made = drive->create_object();
    EXPECT_TRUE(made->IsSlaveInterfaceObject());
    EXPECT_EQ(made->GetOMPartTag(), Part::Context::GetWorkPartTag());

    auto* cam = RecordingCam::Create(line->GetTag());
    // The expected pointer is cast to the interface because, with several base classes, the
    // interface part may lie at another address than the cam itself. The cam drive does not offer
    // the interface.
    EXPECT_EQ(cam->GetInterfaceByName("Velk::Tarvic::IMotionParent"), static_cast<IMotionParent*>(cam));
    EXPECT_EQ(cam->GetInterfaceByTypeInfo(typeid(IMotionParent)), static_cast<IMotionParent*>(cam));
    EXPECT_EQ(drive->GetInterfaceByName("Velk::Tarvic::IMotionParent"), nullptr);
    EXPECT_EQ(cam->GetCamCollisionFacetingTolerance(), 0.5);
    // Zero is the smallest tolerance accepted. NaN needs its own case, since a plain test for
    // "less than zero" is false for it and would let it in. Refused values leave the stored 0
    // untouched.
    cam->SetCamCollisionFacetingTolerance(0.0);
    EXPECT_THROW(cam->SetCamCollisionFacetingTolerance(-0.1), Error::Exception);
    EXPECT_THROW(cam->SetCamCollisionFacetingTolerance(std::numeric_limits<double>::quiet_NaN()), Error::Exception);
    EXPECT_EQ(cam->GetCamCollisionFacetingTolerance(), 0.0);
}

// ---- out of date ---------------------------------------------------------------------------------------

// The tree walk follows the child links once each, also when they make a cycle.
TEST_F(MotionBase, MotionTreeOutOfDateOverACycleMarksEachOnce)
{
    auto* a = AddMotion<RecordingUserMotion>("OP10_BOLSTER", "A");
    auto* b = AddMotion<RecordingUserMotion>("OP10_BOLSTER", "B");
    auto* c = AddMotion<RecordingUserMotion>("OP10_BOLSTER", "C");
    // A and B are each other's child, so a walk that does not remember visited motions would never
    // end. C has no link and serves as the control.
    a->AddChildMotion(b);
    b->AddChildMotion(a);
    a->SetMotionTreeOutOfDate();
    EXPECT_TRUE(a->IsOutOfDate());
    EXPECT_TRUE(b->IsOutOfDate());
    EXPECT_FALSE(c->IsOutOfDate());
    EXPECT_EQ(a->GetChildren(), std::vector<TVCData*>{b});
}

// From a component down, through a cam drive to the cam it drives; deleting a press-line object marks
// the motions below it.
TEST_F(MotionBase, DescendentMotionsFollowDrivesToTheirCams)
{
    // LOWER rides on UPPER and carries the drive, while the cam sits below OP20_BOLSTER. The cam
    // is therefore not below OP10 and can be marked only by way of its drive.
    auto* upper = AddMotion<RecordingUserMotion>("OP10_SLIDE", "UPPER");
    auto* lower = AddMotion<RecordingUserMotion>("UPPER", "LOWER");
    auto* cam = AddMotion<RecordingCam>("OP20_BOLSTER", "CAM");
    CamDrive* drive = AddDrive(*cam, "LOWER", "DRIVE");
    auto* aside = AddMotion<RecordingUserMotion>("OP20", "ASIDE");
    // Building the tree may already have marked some motions, so the flags are cleared to make
    // each later mark come from the call under test.
    for (TVCData* object : std::vector<TVCData*>{upper, lower, cam, drive, aside})
        object->SetOutOfDate(false);
    EXPECT_FALSE(MotionData::AnyMotionsOutOfDate(Host("LINE")));
    EXPECT_FALSE(MotionData::AnyMotionsOutOfDate(nullptr));

    MotionData::SetDescendentMotionsOutOfDate(Host("OP10"));
    EXPECT_TRUE(upper->IsOutOfDate());
    EXPECT_TRUE(lower->IsOutOfDate());
    EXPECT_TRUE(drive->IsOutOfDate());
    EXPECT_TRUE(cam->IsOutOfDate()) << "reached through its drive";
    EXPECT_FALSE(aside->IsOutOfDate());
    // The question starts from another branch than the marking did, and the cam found there is the
    // only motion on it.
    EXPECT_TRUE(MotionData::AnyMotionsOutOfDate(Host("OP20_BOLSTER")));

    for (TVCData* object : std::vector<TVCData*>{upper, lower, cam, drive})
        object->SetOutOfDate(false);
    // The marks on the motions below are there before the update runs. The update then hangs
    // LOWER's component under OP10_SLIDE, the parent of the deleted one, so the rest of the branch
    // survives.
    upper->RemoveAndDelete();
    EXPECT_TRUE(lower->IsOutOfDate());
    EXPECT_TRUE(cam->IsOutOfDate());
    UPDATE_do_update();
    EXPECT_EQ(lower->GetKimComp()->GetParent(), Host("OP10_SLIDE"));
}

// ---- recalculation order -------------------------------------------------------------------------------

class Recalculation : public MotionBase {
protected:
    void SetUp() override
    {
        // The base fixture has to run first, because AddMotion and AddDrive place their objects on
        // the press line it builds.
        MotionBase::SetUp();
        // OP10_BOLSTER holds cam A, cam B and user motion U; A's drive rides on OP20, B's drive on A.
        a = AddMotion<RecordingCam>("OP10_BOLSTER", "A");
        b = AddMotion<RecordingCam>("OP10_BOLSTER", "B");
        u = AddMotion<RecordingUserMotion>("OP10_BOLSTER", "U");
        u2 = AddMotion<RecordingUserMotion>("U", "U2");
        AddDrive(*a, "OP20", "DA");
        AddDrive(*b, "A", "DB");
        double const limits[2] = {-10.0, 10.0};
        for (Motion* motion : std::vector<Motion*>{a, b, u, u2})
            motion->CreateEditKimAxisAndNames(QV_KIM_DEGOF_LINEAR, QV_KIM_DIRECTION_X, motion->GetDisplayName(), false, limits);
    }
    // Plain pointers into the part, which owns the motions; SetUp fills them anew for each test.
    RecordingCam* a = nullptr;
    RecordingCam* b = nullptr;
    RecordingUserMotion* u = nullptr;
    RecordingUserMotion* u2 = nullptr;
};

// A cam comes after the motions that move its drive: B rides on A, so A (order 2) goes before B (order
// 3); plain motions have order 1 and go first, in tree order.
TEST_F(Recalculation, CamsComeAfterWhatMovesTheirDrives)
{
    // A gets order 2 although no motion moves its drive, because a cam always ranks above the
    // plain motions' 1; B adds one to A's order. U and U2 were added after the cams and still run
    // first.
    Motion::RecalculateAllMotions(false, nullptr);
    EXPECT_EQ(g_recalculated, (std::vector<std::string>{"U", "U2", "A", "B"}));
    EXPECT_EQ(u->GetCalculationOrder(), 1);
    EXPECT_EQ(u2->GetCalculationOrder(), 1);
    EXPECT_EQ(a->GetCalculationOrder(), 2);
    EXPECT_EQ(b->GetCalculationOrder(), 3);
    EXPECT_EQ(ValuesOf(u->GetAxisControlData()).size(), 1u);
}

// With onlyOutOfDate, an up-to-date motion is not recalculated even when a cam that rides on it is.
TEST_F(Recalculation, OnlyOutOfDateMotionsAreRecalculated)
{
    // A first full run brings all motions up to date, and the record is then cleared, so what
    // follows lists only the work of the selective runs.
    Motion::RecalculateAllMotions(false, nullptr);
    g_recalculated.clear();
    b->SetOutOfDate(true);
    Motion::RecalculateAllMotions(true, nullptr);
    EXPECT_EQ(g_recalculated, std::vector<std::string>{"B"});
    // The record is not cleared between the two runs. It still holds a single "B" because the
    // recalculation took away B's out-of-date mark and the second run found nothing to do.
    Motion::RecalculateAllMotions(true, nullptr);
    EXPECT_EQ(g_recalculated, std::vector<std::string>{"B"});
}

// A drive that the cam itself moves, directly or through another cam, cannot be ordered: the walk stops
// with an error before anything is recalculated, instead of running forever.
TEST_F(Recalculation, DependencyCyclesAreRefused)
{
    // The shortest cycle: the drive sits on the component of the very cam it drives. The error
    // text has to name that cam, so a user can find it.
    auto* self = AddMotion<RecordingCam>("OP20_BOLSTER", "SELF");
    AddDrive(*self, "SELF", "DSELF");
    Error::Exception own = RaisedBy([] { Motion::RecalculateAllMotions(false, nullptr); });
    EXPECT_EQ(own.askCode(), TVC_MOTION_DEPENDENCY_CYCLE);
    EXPECT_NE(own.askText().find("SELF"), std::string::npos);
    EXPECT_TRUE(g_recalculated.empty());

    // Breaks the first cycle, so the second error can come only from the ring of A and B.
    self->SetDrive(nullptr);
    AddDrive(*a, "B", "DA2");  // A's drive now rides on B, whose drive rides on A
    Error::Exception ring = RaisedBy([] { Motion::RecalculateAllMotions(false, nullptr); });
    EXPECT_EQ(ring.askCode(), TVC_MOTION_DEPENDENCY_CYCLE);
    EXPECT_TRUE(g_recalculated.empty());
}

// ---- undo, save and load -------------------------------------------------------------------------------

TEST_F(MotionBase, UndoTakesBackAxisAndCurve)
{
    auto* user = AddMotion<RecordingUserMotion>("OP10_BOLSTER", "USER");
    // Set after the motion is created and before its axis, so the undo removes axis, junction,
    // name and curve while the motion itself stays and can be asked.
    UNDO_HM_mark_t const mark = UNDO_HM_set_mark("Motion Test Mark");
    double const limits[2] = {-10.0, 10.0};
    user->CreateEditKimAxisAndNames(QV_KIM_DEGOF_LINEAR, QV_KIM_DIRECTION_X, "USER", false, limits);
    user->ResetAxisControlData({1.0, 2.0}, 360.0);
    ASSERT_NE(user->GetAxisControlData(), nullptr);
    ASSERT_EQ(UNDO_HM_undo_to_mark(mark, "Motion Test Mark"), 0);
    EXPECT_EQ(user->GetKimComp()->GetDegof(), nullptr);
    EXPECT_EQ(user->GetKimComp()->AskJunctionCount(), 0);
    EXPECT_TRUE(user->GetControlColumnName().empty());
    // The curve is searched for by name in the controller tree, since the object made after the
    // mark is gone and a pointer to it could not be used.
    EXPECT_EQ(controller->GetControllerTree()->FindAxis([](AxisControlData const* axis) {
        return axis->GetReferenceName() == UString("USER_AXIS");
    }), nullptr);
}

TEST(MotionStorage, MotionsCamsAndDrivesSurviveSaveAndLoad)
{
    OM::ResetSession();
    TempDirectory directory;
    std::string const path = (directory.Path() / "motions.vprt").string();
    {
        // The inner block ends before the session is reset, so none of the pointers to the first
        // session's objects can be used by mistake after loading.
        PART_part* part = Part::CreatePart("motions");
        QVKimModel* model = QVKimModelFactory::Instance(*part);
        SimulationSetup* setup = SimulationSetup::GetInstance(*part);
        // The controller has to be in place before the parent's curve is reset further down;
        // without one the lookup raises 80000107.
        setup->SetSimulationController(SimulationControllerFactory::Instance(part));
        setup->SetKinematicModel(model);
        auto component = [&](const char* name) {
            KinematicComponent* made = model->CreateKinematicComponent();
            made->SetIDString(UString(name));
            model->MoveKinematicComponent(*made, *model->GetRootComponent());
            return made;
        };
        auto* parent = RecordingUserMotion::Create(part->GetTag());
        parent->SetKinematicComponent(component("PARENT"));
        auto* cam = RecordingCam::Create(part->GetTag());
        cam->SetKinematicComponent(component("CAM"));
        CamDrive* drive = CamDriveFactory::Create(part->GetTag());
        drive->SetKinematicComponent(component("DRIVE"));
        drive->SetCamName("the cam");
        cam->SetDrive(drive);
        cam->SetCamCollisionFacetingTolerance(0.25);
        // The link up and the list of children are set by separate calls, and both directions are
        // checked after loading.
        cam->SetParent(parent);
        parent->AddChildMotion(cam);
        // Both axes share these numbers, but the cam's rotary axis reads them as degrees, so its
        // lower limit is stored as -10 * F.
        double const limits[2] = {-10.0, 0.0};
        cam->CreateEditKimAxisAndNames(QV_KIM_DEGOF_ROTARY, QV_KIM_DIRECTION_Z, "CAM", false, limits);
        parent->CreateEditKimAxisAndNames(QV_KIM_DEGOF_LINEAR, QV_KIM_DIRECTION_X, "PARENT", false, limits);
        parent->ResetAxisControlData({4.0, 5.0}, 360.0);
        // Any value other than 0 would do: after loading, 0 shows that the order was not saved.
        cam->SetCalculationOrder(7);
        Part::SavePart(*part, path);
    }
    // Empties the session between saving and loading, so whatever is found below came from the
    // file.
    OM::ResetSession();
    PART_part* loaded = Part::LoadPart(path);
    ASSERT_NE(loaded, nullptr);
    // The objects are found again by class, and the counts of one also rule out duplicates made
    // while loading.
    std::vector<OM::Object*> cams = OM::ObjectsOfClass(loaded->GetTag(), Velk::Test::RecordingCamClassId);
    std::vector<OM::Object*> users = OM::ObjectsOfClass(loaded->GetTag(), Velk::Test::RecordingUserMotionClassId);
    ASSERT_EQ(cams.size(), 1u);
    ASSERT_EQ(users.size(), 1u);
    auto* cam = static_cast<RecordingCam*>(cams.front());
    auto* parent = static_cast<RecordingUserMotion*>(users.front());
    EXPECT_EQ(cam->GetControlColumnName(), UString("CAM_AXIS"));
    // The same parent is asked for as an object and as an interface; both references must lead to
    // the one loaded motion.
    EXPECT_EQ(cam->GetParentObject(), parent);
    EXPECT_EQ(cam->GetParent(), static_cast<IMotionParent*>(parent));
    EXPECT_EQ(parent->GetChildMotions(), std::vector<Motion*>{cam});
    EXPECT_EQ(cam->GetCamCollisionFacetingTolerance(), 0.25);
    EXPECT_EQ(cam->GetCalculationOrder(), 0) << "transient";
    ASSERT_NE(cam->GetDrive(), nullptr);
    ASSERT_TRUE(cam->GetDrive()->IsOfClass(CamDriveClassId));
    auto* drive = static_cast<CamDrive*>(cam->GetDrive());
    EXPECT_EQ(drive->GetCamName(), UString("the cam"));
    // The link from the drive back to its cam must be there after loading too, without a new call
    // to SetDrive.
    EXPECT_EQ(drive->GetCam(), cam);
    EXPECT_TRUE(drive->IsSlaveInterfaceObject());
    EXPECT_EQ(cam->GetKimComp()->GetDegof()->GetLowerLimit(0), -10.0 * MotionDegreeFactor);
    EXPECT_EQ(ValuesOf(parent->GetAxisControlData()), (std::vector<double>{4.0, 5.0}));
}

TEST(MotionRegistration, TheFourClassesAreRegisteredInOneSchema)
{
    for (const char* name : {"Velk::Tarvic::MotionData", "Velk::Tarvic::Motion", "Velk::Tarvic::DrivenCam",
                             "Velk::Tarvic::CamDrive"}) {
        OM::ClassRecord const* record = OM::FindClassRecord(name);
        // A fatal check: a class without a record ends the loop here, before its schema name is
        // read through a null pointer.
        ASSERT_NE(record, nullptr) << name;
        EXPECT_EQ(record->schemaName, "Velk::Tarvic::MotionData");
    }
}

}  // namespace
