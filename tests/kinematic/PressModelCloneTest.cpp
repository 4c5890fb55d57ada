// A press model part made by the press model builder, loaded as a component of an owning part and
// cloned through the adapters, as the press-line set-up does it.
#include "fixtures/TempDirectory.hpp"

#include "../../tools/PressModelBuilder.hpp"

#include "tarvicmod/kinematic/ind/Tarvic_QVKimComponent.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_QVKimModel.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_KinematicAxis.hpp"

#include "kinematics/Velk_Kinematics.hpp"
#include "om/Velk_ObjectManager.hpp"
#include "part/Velk_Assembly.hpp"
#include "part/Velk_PartFile.hpp"
#include "system/Velk_Log.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <numbers>
#include <sstream>

using namespace Velk;
using namespace Velk::Tarvic;

namespace {

std::string SampleDescription()
{
    std::ifstream in(std::string(TARVIC_SOURCE_ROOT) + "/examples/press_models/press_line.kin");
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_FALSE(text.str().empty());
    return text.str();
}

// The owning part with the press model part as a component and its kinematics cloned.
struct Line {
    PART_part* owner = nullptr;
    PART_part* pressModel = nullptr;
    tag_t instance = 0;
    QVKimModel* model = nullptr;
};

Line SetUpLine(std::string const& pressModelPath, Math::TransformMatrix const& placement = {})
{
    Line line;
    OM::ResetSession();
    line.owner = Part::CreatePart("line");
    line.pressModel = Part::LoadPart(pressModelPath);
    SIM_KIM_main* source = SIM_KIM_ask_main_of_part(line.pressModel->GetTag());
    EXPECT_NE(source, nullptr);
    OCC::InstanceCreationData* data = OCC::InstanceCreationDataFactory::NewInstance(
        PART_ask_occ_part_of_part(line.owner->GetTag()), PART_ask_occ_part_of_part(line.pressModel->GetTag()),
        placement, "", "press_line", -1, true);
    EXPECT_EQ(ASSY_add_part_to_assembly(data, true), 0);
    line.instance = data->GetCreatedInstanceTag();
    OM_delete_object(data);
    line.model = QVKimModelFactory::CloneFromSIMKIM(line.owner, *source, line.instance);
    return line;
}

KinematicComponent* Find(KinematicModel const& model, std::string const& name)
{
    KinematicComponent* found = nullptr;
    model.TraverseOnly([&](KinematicComponent* component) {
        if (component->GetIDString() == name.c_str())
            found = component;
        return found != nullptr;
    });
    EXPECT_NE(found, nullptr) << name;
    return found;
}

Math::TransformMatrix PlacementOf(KinematicModel const& model, std::string const& name)
{
    Math::TransformMatrix result;
    bool seen = false;
    model.Traverse([&](KinematicComponent* component, Math::TransformMatrix* placement) {
        if (component->GetIDString() == name.c_str()) {
            result = *placement;
            seen = true;
        }
    });
    EXPECT_TRUE(seen) << name;
    return result;
}

// The centre of the box of a mounted body occurrence, in owning-part coordinates at model position.
Math::Point3 CentreOf(tag_t occurrence)
{
    Math::TransformMatrix transform;
    EXPECT_EQ(OCC_ask_kq_transform_of_occ(occurrence, transform), 0);
    Solid::BoundingBox const box = ES_solid_ask_body(OCC_ask_prototype_of_occ(occurrence)).GetBoundingBox();
    Math::Point3 const centre{(box.minimum.x + box.maximum.x) / 2, (box.minimum.y + box.maximum.y) / 2,
                              (box.minimum.z + box.maximum.z) / 2};
    return Math::TransformPoint(transform, centre);
}

void ExpectPoint(Math::Point3 actual, Math::Point3 expected, double tolerance = 1e-9)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

class PressModelClone : public ::testing::Test {
protected:
    void SetUp() override
    {
        OM::ResetSession();
        PART_part* part = Part::CreatePart("press_line");
        Tools::PressModel const made = Tools::BuildPressModel(*part, SampleDescription());
        ASSERT_EQ(made.components.size(), 11u);
        ASSERT_EQ(made.bodies.size(), 6u);
        Part::SavePart(*part, m_path);
    }

    TempDirectory m_directory;
    std::string m_path = (m_directory.Path() / "press_line.vprt").string();
};

}  // namespace

// Names, user classes, axes, junction frames and mounted occurrences all arrive.
TEST_F(PressModelClone, EverythingArrives)
{
    Line line = SetUpLine(m_path);
    ASSERT_NE(line.model->GetRootComponent(), nullptr);
    EXPECT_EQ(line.model->GetOMPartTag(), line.owner->GetTag());
    EXPECT_EQ(line.model->GetKinematicMain()->GetOMPartTag(), line.owner->GetTag());
    std::vector<std::string> names;
    line.model->TraverseOnly([&](KinematicComponent* component) {
        names.push_back(component->GetIDString().utf8());
        return false;
    });
    EXPECT_EQ(names, (std::vector<std::string>{"LINE", "OP10", "OP10_SLIDE", "OP10_UD", "OP10_BOLSTER", "OP10_ADJ",
                                               "OP20", "OP20_SLIDE", "OP20_BOLSTER", "TRANSFER_STATION",
                                               "TRANSFER"}));
    auto* slide = static_cast<QVKimComponent*>(Find(*line.model, "OP10_SLIDE"));
    QV_KIM_component* host = slide->GetKimComponent();
    EXPECT_EQ(host->GetUserClasses(), (std::vector<UString>{"TVC_SYS", "TVC_UD"}));
    EXPECT_EQ(Find(*line.model, "OP10_UD")->GetParentComponent(), slide);

    KinematicAxis* axis = slide->GetKinematicAxis();
    ASSERT_NE(axis, nullptr);
    EXPECT_EQ(axis->GetIDString(), "OP10_SLIDE_AXIS");
    EXPECT_EQ(axis->GetAxisType(), KINEMATIC_AXIS_LINEAR);
    EXPECT_EQ(Find(*line.model, "TRANSFER")->GetKinematicAxis()->GetAxisType(), KINEMATIC_AXIS_ROTARY);
    QV_KIM_degof* degof = host->GetDegof();
    EXPECT_EQ(degof->GetUpperLimit(0), 600.0);
    EXPECT_EQ(static_cast<QVKimComponent*>(Find(*line.model, "OP10_ADJ"))->GetKimComponent()->GetDegof()->GetValue(), 10.0);
    // The axes take the lowest free index each, in the order the description gives them.
    std::vector<int> indexes;
    for (char const* name : {"OP10_SLIDE", "OP10_ADJ", "OP20_SLIDE", "TRANSFER"})
        indexes.push_back(static_cast<QVKimComponent*>(Find(*line.model, name))->GetKimComponent()->GetDegof()->GetIndex());
    EXPECT_EQ(indexes, (std::vector<int>{1, 2, 3, 4}));
    ASSERT_EQ(slide->GetCoordinateSystems().size(), 1u);
    QV_KIM_junction* junction = host->AskJunction(0);
    EXPECT_EQ(junction->GetName(), "OP10_SLIDE_AXIS_JUNC");
    EXPECT_EQ(junction->GetOrigin(), (Math::Point3{0, 0, 2000}));
    EXPECT_EQ(junction->GetOrientation().Row(0), (Math::Vector3{0, 0, -1}));

    // Mounted geometry: the body occurrences under the new instance, nothing of the press model part.
    tag_t const top = OCC_ask_part_occ_of_instance(line.instance);
    std::vector<tag_t> const mounted = slide->GetGeometry(false);
    ASSERT_EQ(mounted.size(), 1u);
    EXPECT_TRUE(OCC_is_entity_occurrence(mounted[0]));
    EXPECT_EQ(static_cast<OCC_entity_occurrence*>(OM::TagToPointer(mounted[0]))->GetPartOccurrence()->GetTag(), top);
    EXPECT_EQ(OM::TagToPointer(mounted[0])->GetOMPartTag(), line.owner->GetTag());
    std::vector<tag_t> const all = line.model->GetRootComponent()->GetGeometry(true);
    EXPECT_EQ(all.size(), 6u);
    for (tag_t geometry : all)
        EXPECT_TRUE(OCC_is_entity_occurrence(geometry)) << geometry;

    // And the trees resolve them at the first update.
    EXPECT_TRUE(line.model->UpdateGeometryComponents());
    EXPECT_EQ(slide->GetGeometryResolved(false), mounted);
}

// Axis values by name move the bodies exactly: a linear axis along its junction's x axis, a rotary one
// about its z axis, and a component nested below an axis with it.
TEST_F(PressModelClone, AxisValuesMoveTheBodies)
{
    Line line = SetUpLine(m_path);
    System::LogCapture log;
    KinematicComponent* slide = Find(*line.model, "OP10_SLIDE");
    tag_t const plate = slide->GetGeometry(false).at(0);
    tag_t const die = Find(*line.model, "OP10_UD")->GetGeometry(false).at(0);
    tag_t const arm = Find(*line.model, "TRANSFER")->GetGeometry(false).at(0);
    Math::Point3 const plateAt = CentreOf(plate);
    Math::Point3 const dieAt = CentreOf(die);
    Math::Point3 const armAt = CentreOf(arm);
    ExpectPoint(plateAt, {0, 0, 1900});
    ExpectPoint(armAt, {2400, 0, 1000});

    double const quarter = std::numbers::pi / 2;
    line.model->SetAxesValues({{"OP10_SLIDE_AXIS", 250.0}, {"TRANSFER_AXIS", quarter}, {"NO_SUCH_AXIS", 99.0}});
    EXPECT_TRUE(log.Lines().empty());
    // The slide's junction x axis points down: 250 along it lowers the plate and the die below it.
    ExpectPoint(Math::TransformPoint(PlacementOf(*line.model, "OP10_SLIDE"), plateAt), {0, 0, 1650});
    ExpectPoint(Math::TransformPoint(PlacementOf(*line.model, "OP10_UD"), dieAt), {0, 0, 1700 - 250});
    // The arm turns a quarter about the junction's z axis (+y) through (2000, 0, 1000): x goes to -z.
    ExpectPoint(Math::TransformPoint(PlacementOf(*line.model, "TRANSFER"), armAt), {2000, 0, 1000 - 400});
    // Untouched axes and components without one stay at model position.
    EXPECT_EQ(PlacementOf(*line.model, "OP20_SLIDE"), Math::TransformMatrix::Identity());
    EXPECT_EQ(PlacementOf(*line.model, "OP10_BOLSTER"), Math::TransformMatrix::Identity());
}

// An instance placed away from the origin carries the junction frames with it, so bodies still move
// along their own axes.
TEST_F(PressModelClone, PlacedInstanceCarriesTheFrames)
{
    Math::TransformMatrix placement = Math::TransformMatrix::RotationAboutZ(std::numbers::pi / 2);
    placement[3] = 100.0;
    Line line = SetUpLine(m_path, placement);
    KinematicComponent* arm = Find(*line.model, "TRANSFER");
    tag_t const body = arm->GetGeometry(false).at(0);
    Math::Point3 const at = CentreOf(body);
    ExpectPoint(at, {100, 2400, 1000});
    line.model->SetAxisValue("TRANSFER_AXIS", std::numbers::pi / 2);
    ExpectPoint(Math::TransformPoint(PlacementOf(*line.model, "TRANSFER"), at), {100, 2000, 600});
}

// Saving the owning part and loading it again keeps everything, the cloned kinematics included.
TEST_F(PressModelClone, SaveAndLoadKeepsEverything)
{
    std::string const owningPath = (m_directory.Path() / "line.vprt").string();
    {
        Line line = SetUpLine(m_path);
        line.model->SetAxisValue("OP10_SLIDE_AXIS", 125.0);
        Part::SavePart(*line.owner, owningPath);
    }
    OM::ResetSession();
    PART_part* owner = Part::LoadPart(owningPath);
    auto const models = OM::ObjectsOfClass(owner->GetTag(), QVKimModel::ThisClassId);
    ASSERT_EQ(models.size(), 1u);
    auto* model = static_cast<QVKimModel*>(models.front());
    KinematicComponent* slide = Find(*model, "OP10_SLIDE");
    ASSERT_NE(slide, nullptr);
    EXPECT_EQ(static_cast<QVKimComponent*>(slide)->GetKimComponent()->GetDegof()->GetValue(), 125.0);
    tag_t const plate = slide->GetGeometry(false).at(0);
    EXPECT_TRUE(OCC_is_entity_occurrence(plate));
    ExpectPoint(Math::TransformPoint(PlacementOf(*model, "OP10_SLIDE"), CentreOf(plate)), {0, 0, 1900 - 125});
    EXPECT_EQ(Find(*model, "OP10_UD")->GetParentComponent(), slide);
    EXPECT_EQ(model->GetRootComponent()->GetGeometry(true).size(), 6u);
    EXPECT_EQ(model->SearchComponentByAxisName("TRANSFER_AXIS"), Find(*model, "TRANSFER"));
}

// A description that cannot be built is refused with the line that is wrong.
TEST(PressModelBuilder, RefusesBadDescriptions)
{
    struct Case {
        const char* text;
        const char* message;
    } const cases[] = {
        {"component A B", "unknown component 'B'"},
        {"component A -\ncomponent A -", "component 'A' twice"},
        {"component A -\naxis A X sliding origin 0 0 0 x 1 0 0 z 0 0 1", "neither linear nor rotary"},
        {"component A -\naxis A X linear origin 0 0 0 x 1 0 0 z 1 0 0", "perpendicular"},
        {"component A -\naxis A X linear origin 0 0 zero x 1 0 0 z 0 0 1", "'zero' is not a number"},
        {"component A -\nbody A b box 0 0 0 1 0 1", "box sizes must be positive"},
        {"component A/B -", "not a valid component name"},
        {"bogus", "unknown statement"},
        {"# only a comment", "no root component"},
    };
    for (Case const& c : cases) {
        OM::ResetSession();
        PART_part* part = Part::CreatePart("bad");
        try {
            Tools::BuildPressModel(*part, c.text);
            ADD_FAILURE() << c.text << ": accepted";
        } catch (Tools::PressModelDescriptionError const& error) {
            EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
        }
    }
}
