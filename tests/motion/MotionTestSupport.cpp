/*
 * Registers three small motion classes with the object manager and builds the press line that
 * tests run them on. SetUp builds a press description into one part, adds that part to a second
 * one, clones its kinematic model there and hands the clone, a controller and a root to the
 * simulation setup. The helpers below work on that clone, so they need a completed SetUp. Both
 * recalculation overrides append to one global list, which SetUp empties so that no names carry
 * over between tests.
 */
#include "motion/MotionTestSupport.hpp"

#include "../../tools/PressModelBuilder.hpp"

#include "part/Velk_Assembly.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_QVKimComponent.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_AxisControlColumn.hpp"
#include "tarvicmod/simulationsetup/ind/Tarvic_SimulationSetup.hpp"
#include "update/Velk_Update.hpp"

#include <fstream>
#include <sstream>

namespace Velk::Test {

VELK_OM_REGISTER(RecordingUserMotion, "Velk::Test::RecordingUserMotion", 1000, 0x0, "Velk::Tarvic::Motion",
                 "Velk::Test::RecordingUserMotion", 1, VELK_OM_SIZE(RecordingUserMotion), 46947589u);
VELK_OM_REGISTER(RecordingCam, "Velk::Test::RecordingCam", 1000, 0x0, "Velk::Tarvic::DrivenCam", "Velk::Test::RecordingCam",
                 1, VELK_OM_SIZE(RecordingCam), 46947589u);
VELK_OM_REGISTER(BareMotion, "Velk::Test::BareMotion", 1000, 0x0, "Velk::Tarvic::Motion", "Velk::Test::BareMotion", 1,
                 VELK_OM_SIZE(BareMotion), 46947589u);

void RecordingUserMotion::RecalculateMotion(Tarvic::ErrorTracker*)
{
    g_recalculated.push_back(GetDisplayName().utf8());
    // The table length is the byte count of the UTF-8 name: "AB" installs two entries of 1.0 over
    // the full cycle angle, and a non-ASCII letter adds more than one. Tests can thus tell motions
    // apart by table size.
    ResetAxisControlData(std::vector<double>(GetDisplayName().utf8().size(), 1.0), GetMaxCycleAngle());
    SetOutOfDate(false);
}

Tarvic::ControllerNode* RecordingUserMotion::GetControlUnit() const
{
    // The unit comes from the setup of the motion's own part, which must already hold a
    // controller.
    PART_part const* part = PART_ask_part_of_object_p(this);
    return Tarvic::SimulationSetup::GetInstance(*part)->GetSimulationController()->GetDefaultControllerUnit();
}

void RecordingCam::RecalculateMotion(Tarvic::ErrorTracker*)
{
    g_recalculated.push_back(GetDisplayName().utf8());
    SetOutOfDate(false);
}

namespace {
std::string ReadFile(std::string const& path)
{
    // A file that cannot be opened gives an empty string, not an error; SetUp checks for that.
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
}  // namespace

void SamplePressLine::SetUp()
{
    OM::ResetSession();
    g_recalculated.clear();
    line = Part::CreatePart("line");
    pressModel = Part::CreatePart("press_line");
    std::string const description = ReadFile(std::string(TARVIC_SOURCE_ROOT) + "/examples/press_models/press_line.kin");
    ASSERT_FALSE(description.empty());
    Tarvic::Tools::BuildPressModel(*pressModel, description);
    SIM_KIM_main* source = SIM_KIM_ask_main_of_part(pressModel->GetTag());
    ASSERT_NE(source, nullptr);

    Part::Context::SetWorkPart(line->GetTag());
    OCC::InstanceCreationData* data = OCC::InstanceCreationDataFactory::NewInstance(
        PART_ask_occ_part_of_part(line->GetTag()), PART_ask_occ_part_of_part(pressModel->GetTag()),
        Math::TransformMatrix{}, "", "press_line", -1, true);
    ASSERT_EQ(ASSY_add_part_to_assembly(data, true), 0);
    // The tag has to be read before the creation data is deleted; the clone is tied to this
    // instance.
    tag_t const instance = data->GetCreatedInstanceTag();
    OM_delete_object(data);
    model = Tarvic::QVKimModelFactory::CloneFromSIMKIM(line, *source, instance);
    ASSERT_NE(model, nullptr);

    Tarvic::SimulationSetup* setup = Tarvic::SimulationSetup::GetInstance(*line);
    controller = Tarvic::SimulationControllerFactory::Instance(line);
    root = Tarvic::PressModelRootFactory::Create(line->GetTag());
    setup->SetSimulationController(controller);
    setup->SetKinematicModel(model);
    setup->SetPressModelRoot(root);
    // One update runs after controller, model and root are all set, so it meets a complete setup.
    UPDATE_do_update();
    ASSERT_EQ(Part::Context::GetActiveRootPartTag(), line->GetTag());
    ASSERT_NE(Host("OP10_BOLSTER"), nullptr);
    ASSERT_EQ(Host("OP10_BOLSTER")->AskGeometryCount(), 1);
}

void SamplePressLine::TearDown()
{
    // Counts log lines, not occurrences, and compares for equality: with one assertion expected, a
    // silent log fails too. Reads no pointer set by SetUp, because GoogleTest also calls TearDown
    // after a fatal failure there.
    int assertions = 0;
    for (std::string const& line : log.Lines())
        if (line.find("ASSERTION:") != std::string::npos)
            ++assertions;
    EXPECT_EQ(assertions, expectedAssertions) << ::testing::PrintToString(log.Lines());
}

QV_KIM_component* SamplePressLine::Host(std::string const& name) const
{
    // With duplicate names the first in component order wins.
    for (QV_KIM_component* component : model->GetKinematicMain()->GetKim()->GetComponents())
        if (component->GetNameUtf8() == name)
            return component;
    return nullptr;
}

Tarvic::KinematicComponent* SamplePressLine::AddComponent(std::string const& parent, std::string const& name)
{
    Tarvic::KinematicComponent* component = model->CreateKinematicComponent();
    component->SetIDString(UString(name));
    QV_KIM_component* parentHost = Host(parent);
    // GoogleTest's ASSERT macros need a void function, so this check doesn't stop the helper;
    // parent must name an existing component.
    EXPECT_NE(parentHost, nullptr) << parent;
    model->MoveKinematicComponent(*component, *model->GetComponentAdapter(parentHost));
    return component;
}

Tarvic::CamDrive* SamplePressLine::AddDrive(Tarvic::DrivenCam& cam, std::string const& parent, std::string const& name)
{
    Tarvic::CamDrive* drive = Tarvic::CamDriveFactory::Create(line->GetTag());
    drive->SetKinematicComponent(AddComponent(parent, name));
    cam.SetDrive(drive);
    return drive;
}

tag_t SamplePressLine::MoveBody(std::string const& sampleComponent, Tarvic::TVCData& object)
{
    QV_KIM_component* from = Host(sampleComponent);
    EXPECT_NE(from, nullptr);
    EXPECT_GT(from->AskGeometryCount(), 0);
    // Taken before unmounting, so that the body has a single holder afterwards. OP10_BOLSTER
    // starts with one body, so a second move from it fails the count check above.
    tag_t const body = from->AskGeometry(0);
    from->UnmountGeometry(body);
    object.GetKimComp()->MountGeometry(body, 0);
    return body;
}

}  // namespace Velk::Test
