// The setup hands out its kinematic model with the geometry trees brought up to date: the press-line
// objects bound to the components hear of the change, and the update that follows has run.
#include "fixtures/Tarvic_PartFixture.hpp"
#include "fixtures/TvcTestClasses.hpp"

#include "kinematics/Velk_Kinematics.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_QVKimComponent.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_QVKimModel.hpp"
#include "tarvicmod/simulationsetup/ind/Tarvic_SimulationSetup.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_PressGeometry.hpp"
#include "tarvicmod/utilities/ind/Tarvic_UtilObjectQueries.hpp"
#include "update/Velk_Update.hpp"

#include <gtest/gtest.h>

using namespace Velk;
using namespace Velk::Tarvic;

TEST(SimulationSetupKinematicModel, GeometryChangesReachBoundObjectsBeforeTheModelIsHandedOut)
{
    PART_part* part = Velk::Test::FreshTvcSession();
    SimulationSetup* setup = SimulationSetup::GetInstance(*part);
    EXPECT_EQ(setup->GetKinematicModel(), nullptr);  // no model: no update runs
    QVKimModel* model = QVKimModelFactory::Instance(*part);
    setup->SetKinematicModel(model);
    SIM_KIM* kim = model->GetKinematicMain()->GetKim();
    QV_KIM_component* root = kim->AskRootComponent(0);
    QV_KIM_component* slideHost = QV_KIM_componentFactory::object(kim->GetTag(), false);
    ASSERT_EQ(root->AttachChild(slideHost, 0, 0), 0);

    PressGeometry* slide = PressGeometryFactory::Create(part->GetOMTag());
    slide->SetKinematicComponent(model->GetComponentAdapter(slideHost));
    auto* observer = Velk::Test::GeometryObserver::Create();
    slide->AddGeometryChangedObserver(observer);
    UPDATE_do_update();

    // Nothing changed: the model comes back without an update, so what is pending stays pending.
    slide->SetOutOfDate(false);
    UPDATE_log_object_to_update(slide);
    EXPECT_EQ(setup->GetKinematicModel(), model);
    EXPECT_EQ(observer->notified, 0);
    EXPECT_FALSE(slide->IsOutOfDate());

    // A body mounted on the slide's component: the tree is built, the slide tells its observer, and the
    // update has run before the model is handed out.
    tag_t const body = Velk::Test::AddBox(*part, {0.0, 0.0, 0.0}, 10.0);
    slideHost->MountGeometry(body, 0);
    EXPECT_EQ(setup->GetKinematicModel(), model);
    EXPECT_EQ(observer->notified, 1);
    EXPECT_TRUE(slide->IsOutOfDate());
    EXPECT_EQ(Update::PendingUpdateCount(), 0u);
    EXPECT_EQ(slide->GetAssociatedGeometry(true), (std::vector<tag_t>{body}));
    EXPECT_EQ(slide->GetAssociatedGeometry(false), (std::vector<tag_t>{body}));
    EXPECT_TRUE(slide->IsGeometryAssociated(body, true));
    EXPECT_FALSE(slide->IsGeometryAssociated(body + 1, true));
    EXPECT_EQ(Util::FindTVCDataObjectOfGeometry(slide, body, true), slide);
    EXPECT_EQ(Util::FindKinematicComponentOfGeometry(model, body, KINEMATIC_GEOMETRY_RESOLVED),
              static_cast<KinematicComponent*>(model->GetComponentAdapter(slideHost)));

    // Finalize copies the host component's geometry into the update notifiers.
    slide->Finalize();
    ASSERT_EQ(slide->GetUpdateNotifiersLength(), 1);
    EXPECT_EQ(slide->GetUpdateNotifiers(0), body);
}
