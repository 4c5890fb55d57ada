/*
 * Sets up the press line that the collision tests run on, in one fixed order because each stage
 * feeds the next. The cloned model supplies the line part, the part supplies the control items,
 * and the builder turns those into a controller whose columns are then filled with slide curves.
 * The driver joins model and controller. Last come the collision elements, which are looked up by
 * component name, and the pairs made from them.
 */
#include "collisionengine/CollisionTestLine.hpp"

#include "fixtures/SamplePressLine.hpp"


#include "part/Velk_PartFile.hpp"
#include "update/Velk_Update.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionPair.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_KinematicComponent.hpp"
#include "tarvicmod/signal/ind/Tarvic_SignalHolderManager.hpp"
#include "tarvicmod/signal/ind/Tarvic_SignalSynchronizerManager.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_AxisControlColumn.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_SimulationControllerBuilder.hpp"

#include <cmath>
#include <vector>

namespace CollisionTest {

namespace {

// One value per whole degree: 0 at degree 0, the amplitude at 90 and twice the amplitude at 180,
// so 750 gives a peak of 1500. Degree 360 is not stored because it equals degree 0.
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
    Velk::Test::ClonedPressModel const cloned =
        Velk::Test::ClonePressModel(directory, Velk::Test::SamplePressLineDescription());
    line = cloned.owner;
    model = cloned.model;

    items = ControlItemManagerFactory::Create(line);
    SimulationControllerBuilder* builder = SimulationControllerBuilderFactory::CreateFromObject(*line, items, nullptr);
    builder->SetSignalHolderManager(SignalHolderManagerFactory::Create(line));
    builder->SetSignalSynchronizerManager(SignalSynchronizerManagerFactory::Create(line));
    builder->SetControllerDefinitionFilePath(
        UString(std::string(TARVIC_SOURCE_ROOT) + "/examples/controller_definitions/press_line.xml"));
    builder->SetReadFromDefinitionFile(true);
    // A failed assertion leaves SetUp here, before commit, and GoogleTest then skips the test
    // body.
    ASSERT_EQ(builder->validate_nothrow(), 0);
    controller = OM::TagCast<SimulationController>(builder->commit());
    ASSERT_EQ(items->GetAxisControlColumns().size(), 4u);
    std::map<std::string, double> const amplitudes{{"OP10_SLIDE_AXIS", 750.0}, {"OP20_SLIDE_AXIS", 850.0}};
    for (AxisControlColumn* column : items->GetAxisControlColumns()) {
        // Columns missing from the map get amplitude 0, hence a curve of 360 zeros that replaces
        // whatever the column held.
        auto const found = amplitudes.find(column->GetReferenceName().utf8());
        column->ResetFromVector(SlideCurve(found == amplitudes.end() ? 0.0 : found->second), 360.0);
    }
    driver = KinematicModelDriverFactory::CreateFromController(*model, *controller);
    driver->SetStepSize(30.0);

    // The host update builds the components' geometry trees: the resolved geometry of the elements.
    UPDATE_log_object_to_update(model);
    // Has to run before the geometry sizes are checked below.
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
    // The traversal is not stopped at a match, so the last component with that name wins; null
    // means none has it.
    KinematicComponent* found = nullptr;
    model->Traverse([&](KinematicComponent* component, Math::TransformMatrix*) {
        if (component->GetIDString() == UString(name))
            found = component;
    });
    return found;
}

// Needs line and model to be set. A missing component is reported with EXPECT because ASSERT
// cannot be used in a function that returns a value; the test is marked as failed, but the code
// below still runs with the null component.
TVCDataCollisionElementAdapter* CollisionTestLine::Element(const char* component)
{
    PressGeometry* object = PressGeometryFactory::Create(line->GetOMTag());
    object->SetDisplayName(UString(component));
    KinematicComponent* kinematicComponent = Component(component);
    EXPECT_NE(kinematicComponent, nullptr) << component;
    object->SetKinematicComponent(kinematicComponent);
    return TVCDataCollisionElementAdapterFactory::Create(object);
}

// Linear search that needs collisionModel to exist; the first matching pair is returned.
CollisionPair* CollisionTestLine::PairOf(CollisionElement const* a, CollisionElement const* b) const
{
    for (CollisionPair* pair : collisionModel->GetCollisionPairsRange())
        if (pair->IsEqual(a, b))
            return pair;
    return nullptr;
}

}  // namespace CollisionTest
