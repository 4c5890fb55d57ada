#include "fixtures/TvcTestClasses.hpp"

#include "features/Velk_Features.hpp"
#include "kinematics/Velk_Kinematics.hpp"
#include "om/Velk_ObjectManager.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_QVKimComponent.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_QVKimModel.hpp"
#include "tarvicmod/utilities/ind/Tarvic_ICoordinateSystem.hpp"
#include "tarvicmod/utilities/ind/Tarvic_UtilObjectQueries.hpp"

#include <gtest/gtest.h>

using namespace Velk;
using namespace Velk::Tarvic;

namespace {

class KinematicQueries : public ::testing::Test {
protected:
    void SetUp() override { part = Velk::Test::FreshTvcSession(); }
    PART_part* part = nullptr;
};

}  // namespace

TEST_F(KinematicQueries, KinematicsMainAndRootOfAPart)
{
    EXPECT_EQ(Util::FindKimMain(part->GetOMTag()), nullptr);
    EXPECT_EQ(Util::FindRootKimComp(part), nullptr);
    EXPECT_EQ(Util::FindRootKimComp(static_cast<PART_part const*>(nullptr)), nullptr);

    QVKimModel* model = QVKimModelFactory::Instance(*part);
    SIM_KIM_main* main = model->GetKinematicMain();
    EXPECT_EQ(Util::FindKimMain(part->GetOMTag()), main);
    EXPECT_EQ(Util::FindRootKimComp(part), main->GetKim()->AskRootComponent(0));
    // Tag 0 searches the session's root part, which is the first part made here.
    EXPECT_EQ(CONTEXT_ask_root_part(), part->GetOMTag());
    EXPECT_EQ(Util::FindKimMain(0), main);

    // Another part: its own answer, none.
    PART_part* other = Part::CreatePart("other");
    EXPECT_EQ(Util::FindKimMain(other->GetOMTag()), nullptr);
    // A kinematics without root component has no root to give.
    main->GetKim()->SetRootComponent(0, nullptr);
    EXPECT_EQ(Util::FindRootKimComp(part->GetOMTag()), nullptr);
}

TEST_F(KinematicQueries, ComponentOfAMountedGeometry)
{
    QVKimModel* model = QVKimModelFactory::Instance(*part);
    SIM_KIM* kim = model->GetKinematicMain()->GetKim();
    QV_KIM_component* root = kim->AskRootComponent(0);
    QV_KIM_component* arm = QV_KIM_componentFactory::object(kim->GetTag(), false);
    ASSERT_EQ(root->AttachChild(arm, 0, 0), 0);
    tag_t const body = Velk::Test::SetupMember::Create(part->GetOMTag())->GetTag();
    arm->MountGeometry(body, 0);
    EXPECT_EQ(Util::FindKinematicComponentOfGeometry(model, body, KINEMATIC_GEOMETRY_MOUNTED),
              static_cast<KinematicComponent*>(model->GetComponentAdapter(arm)));
    EXPECT_EQ(Util::FindKinematicComponentOfGeometry(model, body + 1000, KINEMATIC_GEOMETRY_MOUNTED), nullptr);
    EXPECT_EQ(Util::FindKinematicComponentOfGeometry(model, 0, KINEMATIC_GEOMETRY_MOUNTED), nullptr);
    EXPECT_EQ(Util::FindKinematicComponentOfGeometry(nullptr, body, KINEMATIC_GEOMETRY_MOUNTED), nullptr);
}

TEST_F(KinematicQueries, DatumCoordinateSystemsInFeatureOrder)
{
    EXPECT_TRUE(Util::FindDatumCoordinateSystemsInPart(part).empty());
    EXPECT_TRUE(Util::FindDatumCoordinateSystemsInPart(nullptr).empty());
    FEATURE_create_datum_csys(*part, {1.0, 2.0, 3.0}, Math::Matrix3::Identity(), "Ref A");
    FEATURE_create_datum_csys(*part, {4.0, 5.0, 6.0}, Math::Matrix3::Identity());
    std::size_t const before = OM::LiveObjectCount();
    {
        std::vector<Memory::SharedPtr<ICoordinateSystem>> const found = Util::FindDatumCoordinateSystemsInPart(part);
        ASSERT_EQ(found.size(), 2u);
        EXPECT_EQ(found[0]->GetOrigin().x, 1.0);
        EXPECT_EQ(found[1]->GetOrigin().z, 6.0);
        EXPECT_NE(found[0]->GetName().utf8().find("\"Ref A\""), std::string::npos) << found[0]->GetName().utf8();
        EXPECT_EQ(OM::LiveObjectCount(), before + 2);  // the adapters; the iterator is gone
    }
    EXPECT_EQ(OM::LiveObjectCount(), before);
}
