#include "collisionengine/CollisionTestLine.hpp"

#include "../../tools/PressModelBuilder.hpp"

#include "kinematics/Velk_Kinematics.hpp"
#include "part/Velk_Assembly.hpp"
#include "part/Velk_PartFile.hpp"
#include "update/Velk_Update.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionPair.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_KinematicComponent.hpp"
#include "tarvicmod/signal/ind/Tarvic_SignalHolderManager.hpp"
#include "tarvicmod/signal/ind/Tarvic_SignalSynchronizerManager.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_AxisControlColumn.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_SimulationControllerBuilder.hpp"

#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

namespace CollisionTest {

namespace {

std::string ReadFile(std::string const& path)
{
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<double> SlideCurve(double amplitude)
{
    std::vector<double> values(360);
    for (int k = 0; k < 360; ++k)
        values[static_cast<std::size_t>(k)] = amplitude * (1.0 - std::cos(k * M_PI / 180.0));
    return values;
}

}  // namespace

void CollisionTestLine::SetUp()
{
    OM::ResetSession();
    std::string const path = (directory.Path() / "press_line.vprt").string();
    {
        PART_part* built = Part::CreatePart("press_line");
        Tools::BuildPressModel(*built, ReadFile(std::string(TARVIC_SOURCE_ROOT) + "/examples/press_models/press_line.kin"));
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

    items = ControlItemManagerFactory::Create(line);
    SimulationControllerBuilder* builder = SimulationControllerBuilderFactory::CreateFromObject(*line, items, nullptr);
    builder->SetSignalHolderManager(SignalHolderManagerFactory::Create(line));
    builder->SetSignalSynchronizerManager(SignalSynchronizerManagerFactory::Create(line));
    builder->SetControllerDefinitionFilePath(
        UString(std::string(TARVIC_SOURCE_ROOT) + "/examples/controller_definitions/press_line.xml"));
    builder->SetReadFromDefinitionFile(true);
    ASSERT_EQ(builder->validate_nothrow(), 0);
    controller = OM::TagCast<SimulationController>(builder->commit());
    ASSERT_EQ(items->GetAxisControlColumns().size(), 4u);
    std::map<std::string, double> const amplitudes{{"OP10_SLIDE_AXIS", 750.0}, {"OP20_SLIDE_AXIS", 850.0}};
    for (AxisControlColumn* column : items->GetAxisControlColumns()) {
        auto const found = amplitudes.find(column->GetReferenceName().utf8());
        column->ResetFromVector(SlideCurve(found == amplitudes.end() ? 0.0 : found->second), 360.0);
    }
    driver = KinematicModelDriverFactory::CreateFromController(*model, *controller);
    driver->SetStepSize(30.0);

    // The host update builds the components' geometry trees: the resolved geometry of the elements.
    UPDATE_log_object_to_update(model);
    UPDATE_do_update();
    upperDie = Element("OP10_UD");
    bolster10 = Element("OP10_BOLSTER");
    slide20 = Element("OP20_SLIDE");
    bolster20 = Element("OP20_BOLSTER");
    collisionModel = CollisionModelFactory::Create(line);
    ASSERT_TRUE(collisionModel->AddCollisionPair(upperDie, bolster10));
    ASSERT_TRUE(collisionModel->AddCollisionPair(slide20, bolster20));
    die10 = PairOf(upperDie, bolster10);
    slide20Pair = PairOf(slide20, bolster20);
    ASSERT_NE(die10, nullptr);
    ASSERT_NE(slide20Pair, nullptr);
    ASSERT_EQ(die10->GetFirstElement(), upperDie);
    ASSERT_EQ(upperDie->GetGeometry().size(), 1u);
    ASSERT_EQ(bolster10->GetGeometry().size(), 1u);
}

KinematicComponent* CollisionTestLine::Component(const char* name) const
{
    KinematicComponent* found = nullptr;
    model->Traverse([&](KinematicComponent* component, Math::TransformMatrix*) {
        if (component->GetIDString() == UString(name))
            found = component;
    });
    return found;
}

TVCDataCollisionElementAdapter* CollisionTestLine::Element(const char* component)
{
    PressGeometry* object = PressGeometryFactory::Create(line->GetOMTag());
    object->SetDisplayName(UString(component));
    KinematicComponent* kinematicComponent = Component(component);
    EXPECT_NE(kinematicComponent, nullptr) << component;
    object->SetKinematicComponent(kinematicComponent);
    return TVCDataCollisionElementAdapterFactory::Create(object);
}

CollisionPair* CollisionTestLine::PairOf(CollisionElement const* a, CollisionElement const* b) const
{
    for (CollisionPair* pair : collisionModel->GetCollisionPairsRange())
        if (pair->IsEqual(a, b))
            return pair;
    return nullptr;
}

}  // namespace CollisionTest
