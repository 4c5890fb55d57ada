// The hand-written automation members of the builders, on builders that the application manager makes
// on the sample press line: the user motion curve over its fixed-length table, the mount point builder's
// names and mounted-geometry list, the machine adjustment builder, the set-up builder's question, and the
// motion builder members that a cushion control builder is offered too.
#include "fixtures/HostResults.hpp"
#include "fixtures/SetUpPressLine.hpp"

#include "om/Velk_ObjectManager.hpp"
#include "system/Velk_Error.hpp"
#include "system/Velk_Memory.hpp"
#include "tarvicmod/application/ind/Tarvic_ApplicationManager.hpp"
#include "tarvicmod/application/ind/kr_tarvic_application_manager_korr.hpp"
#include "tarvicmod/cushioncontrol/ind/Tarvic_CushionControl.hpp"
#include "tarvicmod/cushioncontrol/ind/Tarvic_CushionControlBuilder.hpp"
#include "tarvicmod/tvcbase/ind/kr_tarvic_driven_cam_builder_korr.hpp"
#include "tarvicmod/tvcbase/ind/kr_tarvic_motion_builder_korr.hpp"
#include "tarvicmod/importpart/ind/Tarvic_ImportPartBuilder.hpp"
#include "tarvicmod/importpart/ind/kr_tarvic_import_part_builder_korr.hpp"
#include "tarvicmod/linearcam/ind/Tarvic_LinearCamBuilder.hpp"
#include "tarvicmod/linearcam/ind/kr_tarvic_linear_cam_builder_korr.hpp"
#include "tarvicmod/machineadjustment/ind/Tarvic_MachineAdjustmentBuilder.hpp"
#include "tarvicmod/machineadjustment/ind/kr_tarvic_machine_adjustment_builder_korr.hpp"
#include "tarvicmod/machineadjustment/ind/Tarvic_MachineAdjustmentBuilderListBuilder.hpp"
#include "tarvicmod/mountpoint/ind/Tarvic_MountPoint.hpp"
#include "tarvicmod/mountpoint/ind/Tarvic_MountPointBuilder.hpp"
#include "tarvicmod/mountpoint/ind/kr_tarvic_mount_point_builder_korr.hpp"
#include "tarvicmod/setpressmodel/ind/Tarvic_SetPressModelBuilder.hpp"
#include "tarvicmod/setpressmodel/ind/kr_tarvic_set_press_model_builder_korr.hpp"
#include "tarvicmod/simulationsetup/ind/Tarvic_SimulationSetup.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_Operation.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_PressModelRoot.hpp"
#include "tarvicmod/usermotion/ind/Tarvic_UserMotionBuilder.hpp"
#include "tarvicmod/usermotion/ind/kr_tarvic_user_motion_builder_korr.hpp"
#include "update/Velk_BuilderList.hpp"

#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <string>
#include <vector>

namespace {

using namespace Velk;
using namespace Velk::Tarvic;
using Test::Take;
namespace AM = ApplicationManagerJournalImpl;

template <class T>
T* Builder(tag_t tag)
{
    auto* builder = static_cast<T*>(OM::TagToTypedPointer(tag, T::ThisClassId));
    EXPECT_NE(builder, nullptr);
    return builder;
}

class BuilderMembers : public Test::SetUpPressLineFixture {
protected:
    MountPoint* UpperDie() const { return LineSetup()->GetPressModelRoot()->GetLineComponents().at(0)->GetMountPoints().at(0); }
};

// The table has 360 entries: more values than that are cut, fewer change only their entries, none or a
// negative count change nothing.
TEST_F(BuilderMembers, UserMotionCurveIsAFixedLengthTable)
{
    tag_t tag = 0;
    ASSERT_EQ(AM::CreateUserMotionBuilder(owner->GetOMTag(), 0, &tag), 0);
    auto* builder = Builder<UserMotionBuilder>(tag);
    auto curve = [&] {
        int count = -1;
        double* values = nullptr;
        EXPECT_EQ(UserMotionBuilderJournalImpl::GetMotionCurve(builder, &count, &values), 0);
        EXPECT_EQ(count, 360);
        return Take(count, values);
    };
    EXPECT_EQ(curve(), std::vector<double>(360, 0.0));

    std::vector<double> many(400);
    std::iota(many.begin(), many.end(), 1.0);
    struct Case {
        const char* name;
        int count;
        double const* values;
        int code;
        std::vector<double> expected;
    };
    std::vector<double> after400(many.begin(), many.begin() + 360);
    std::vector<double> after10 = after400;
    for (int i = 0; i < 10; ++i)
        after10[i] = -1.0 - i;
    std::vector<double> fewer(10);
    for (int i = 0; i < 10; ++i)
        fewer[i] = -1.0 - i;
    for (Case const& c : std::vector<Case>{{"400 values", 400, many.data(), 0, after400},
                                           {"10 values", 10, fewer.data(), 0, after10},
                                           {"no values", 0, many.data(), 0, after10},
                                           {"negative count", -3, many.data(), 0, after10},
                                           {"missing values", 5, nullptr, 68, after10},
                                           {"exactly 360", 360, many.data(), 0, after400}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UserMotionBuilderJournalImpl::SetMotionCurve(builder, c.count, c.values), c.code);
        EXPECT_EQ(curve(), c.expected);
    }
}

TEST_F(BuilderMembers, MountPointBuilderNamesAndMountedGeometry)
{
    tag_t tag = 0;
    ASSERT_EQ(AM::CreateMountPointBuilder(owner->GetOMTag(), UpperDie()->GetOMTag(), &tag), 0);
    auto* builder = Builder<MountPointBuilder>(tag);
    char* name = nullptr;
    ASSERT_EQ(MountPointBuilderJournalImpl::GetMountPointName(builder, &name), 0);
    EXPECT_EQ(Take(name), "OP10 upper die");
    ASSERT_EQ(MountPointBuilderJournalImpl::GetLineComponentName(builder, &name), 0);
    EXPECT_EQ(Take(name), builder->GetLineComponentName().utf8());

    int count = -1;
    tag_t* geometries = nullptr;
    ASSERT_EQ(MountPointBuilderJournalImpl::GetMountedGeometry(builder, &count, &geometries), 0);
    std::vector<tag_t> const mounted = Take(count, geometries);
    ASSERT_EQ(mounted.size(), 1u);

    bool success = false;
    ASSERT_EQ(MountPointBuilderJournalImpl::UnMountGeometry(builder, mounted[0], &success), 0);
    EXPECT_TRUE(success);
    ASSERT_EQ(MountPointBuilderJournalImpl::UnMountGeometry(builder, mounted[0], &success), 0);
    EXPECT_FALSE(success);
    // Nothing mounted: an empty array, allocated all the same, for the caller to free.
    count = -1;
    ASSERT_EQ(MountPointBuilderJournalImpl::GetMountedGeometry(builder, &count, &geometries), 0);
    EXPECT_EQ(count, 0);
    EXPECT_NE(geometries, nullptr);
    SM_free(geometries);

    ASSERT_EQ(MountPointBuilderJournalImpl::MountGeometry(builder, mounted[0], &success), 0);
    EXPECT_TRUE(success);
    ASSERT_EQ(MountPointBuilderJournalImpl::GetMountedGeometry(builder, &count, &geometries), 0);
    EXPECT_EQ(Take(count, geometries), mounted);
}

TEST_F(BuilderMembers, MachineAdjustmentBuilderNameAndReset)
{
    tag_t tag = 0;
    ASSERT_EQ(AM::CreateMachineAdjustmentBuilderListBuilder(owner->GetOMTag(), &tag), 0);
    std::vector<KRX_BASE_BUILDER*> const entries = Builder<MachineAdjustmentBuilderListBuilder>(tag)->GetBuilders()->GetBuilders();
    ASSERT_EQ(entries.size(), 1u);
    auto* builder = static_cast<MachineAdjustmentBuilder*>(entries[0]);
    char* name = nullptr;
    ASSERT_EQ(MachineAdjustmentBuilderJournalImpl::GetAdjustmentName(builder, &name), 0);
    EXPECT_EQ(Take(name), "OP10_ADJ_AXIS");
    double const defaultHeight = builder->GetAdjustmentValue();
    builder->SetAdjustmentValue(defaultHeight + 3.0);
    ASSERT_EQ(MachineAdjustmentBuilderJournalImpl::Reset(builder), 0);
    EXPECT_EQ(builder->GetAdjustmentValue(), defaultHeight);
}

TEST_F(BuilderMembers, SetUpBuilderTellsWhetherThePartHoldsAPressLine)
{
    tag_t tag = 0;
    ASSERT_EQ(AM::CreateSetPressModelBuilder2(owner, &tag), 0);
    bool loaded = false;
    ASSERT_EQ(SetPressModelBuilderJournalImpl::IsPressModelAlreadyLoaded(Builder<SetPressModelBuilder>(tag), &loaded), 0);
    EXPECT_TRUE(loaded);
    PART_part* bare = Part::CreatePart("bare");
    ASSERT_EQ(AM::CreateSetPressModelBuilder2(bare, &tag), 0);
    ASSERT_EQ(SetPressModelBuilderJournalImpl::IsPressModelAlreadyLoaded(Builder<SetPressModelBuilder>(tag), &loaded), 0);
    EXPECT_FALSE(loaded);
    EXPECT_FALSE(SimulationSetup::HasInstance(*bare));
}

// The coordinate systems come as a 3 x 3 matrix and an origin and are stored as one placement, row by
// row; a null matrix or origin, or a null builder, changes nothing.
TEST_F(BuilderMembers, ImportPartBuilderTakesNumericStructsAndTypedMountPoints)
{
    tag_t tag = 0;
    ASSERT_EQ(AM::CreateImportPartBuilder(owner->GetOMTag(), &tag), 0);
    auto* builder = Builder<ImportPartBuilder>(tag);
    Korr::Matrix3x3 const identity{{1, 0, 0, 0, 1, 0, 0, 0, 1}};
    Korr::Point3d const origin{1, 2, 3};
    ASSERT_EQ(ImportPartBuilderJournalImpl::SetImportReferenceCoordinateSystem(builder, &identity, &origin), 0);
    std::array<double, 16> const stored{1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1};
    EXPECT_EQ(builder->GetImportReferenceCoordinateSystem().values, stored);
    Korr::Matrix3x3 const turned{{0, -1, 0, 1, 0, 0, 0, 0, 1}};
    ASSERT_EQ(ImportPartBuilderJournalImpl::SetImportReferenceCoordinateSystem(builder, &turned, nullptr), 0);
    ASSERT_EQ(ImportPartBuilderJournalImpl::SetImportReferenceCoordinateSystem(builder, nullptr, &origin), 0);
    ASSERT_EQ(ImportPartBuilderJournalImpl::SetImportReferenceCoordinateSystem(nullptr, &turned, &origin), 0);
    EXPECT_EQ(builder->GetImportReferenceCoordinateSystem().values, stored);
    ASSERT_EQ(ImportPartBuilderJournalImpl::SetMountCoordinateSystem(builder, &turned, &origin), 0);
    EXPECT_EQ(builder->GetMountCoordinateSystem().values,
              (std::array<double, 16>{0, -1, 0, 1, 1, 0, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1}));

    PART_part* part = reinterpret_cast<PART_part*>(0x1);
    ASSERT_EQ(ImportPartBuilderJournalImpl::GetImportPart(nullptr, &part), 0);
    EXPECT_EQ(part, reinterpret_cast<PART_part*>(0x1));
    ASSERT_EQ(ImportPartBuilderJournalImpl::SetImportPart(builder, owner), 0);
    ASSERT_EQ(ImportPartBuilderJournalImpl::GetImportPart(builder, &part), 0);
    EXPECT_EQ(part, owner);

    // Only a mount point is taken as the mount target.
    OM::Object* target = nullptr;
    EXPECT_EQ(ImportPartBuilderJournalImpl::SetMountPoint(builder, LineSetup()), 68);
    EXPECT_EQ(builder->GetMountPoint(), nullptr);
    ASSERT_EQ(ImportPartBuilderJournalImpl::SetMountPoint(builder, UpperDie()), 0);
    ASSERT_EQ(ImportPartBuilderJournalImpl::GetMountPoint(builder, &target), 0);
    EXPECT_EQ(target, static_cast<OM::Object*>(UpperDie()));
    ASSERT_EQ(ImportPartBuilderJournalImpl::SetMountPoint(builder, nullptr), 0);
    EXPECT_EQ(builder->GetMountPoint(), nullptr);
}

// The cam display name and faceting tolerance act on a cushion control builder's own fields, on a motion
// builder's fields, and refuse any other builder.
TEST_F(BuilderMembers, CamMembersActOnMotionAndCushionBuildersAlike)
{
    CushionControl* cushion = CushionControlFactory::Create(owner->GetOMTag());
    tag_t tag = 0;
    ASSERT_EQ(AM::CreateCushionControlBuilder(owner->GetOMTag(), cushion->GetOMTag(), &tag), 0);
    auto* cushionBuilder = Builder<CushionControlBuilder>(tag);
    ASSERT_EQ(AM::CreateLinearCamBuilder(owner->GetOMTag(), 0, &tag), 0);
    auto* camBuilder = Builder<LinearCamBuilder>(tag);
    ASSERT_EQ(AM::CreateSetPressModelBuilder2(owner, &tag), 0);
    auto* setUpBuilder = Builder<SetPressModelBuilder>(tag);

    ASSERT_EQ(MotionBuilderJournalImpl::SetCamDisplayName(cushionBuilder, "cushion 1"), 0);
    EXPECT_EQ(cushionBuilder->GetCamDisplayName(), UString("cushion 1"));
    ASSERT_EQ(MotionBuilderJournalImpl::SetCamDisplayName(camBuilder, "cam 1"), 0);
    EXPECT_EQ(camBuilder->GetCamDisplayName(), UString("cam 1"));
    char* name = nullptr;
    ASSERT_EQ(MotionBuilderJournalImpl::GetCamDisplayName(cushionBuilder, &name), 0);
    EXPECT_EQ(Take(name), "cushion 1");

    ASSERT_EQ(DrivenCamBuilderJournalImpl::SetCamCollisionFacetingTolerance(cushionBuilder, 0.25), 0);
    ASSERT_EQ(DrivenCamBuilderJournalImpl::SetCamCollisionFacetingTolerance(camBuilder, 0.75), 0);
    double tolerance = 0.0;
    ASSERT_EQ(DrivenCamBuilderJournalImpl::GetCamCollisionFacetingTolerance(cushionBuilder, &tolerance), 0);
    EXPECT_EQ(tolerance, 0.25);
    ASSERT_EQ(DrivenCamBuilderJournalImpl::GetCamCollisionFacetingTolerance(camBuilder, &tolerance), 0);
    EXPECT_EQ(tolerance, 0.75);
    // The range check of each builder's own attribute holds on both.
    for (KRX_BUILDER* builder : std::vector<KRX_BUILDER*>{cushionBuilder, camBuilder}) {
        try {
            DrivenCamBuilderJournalImpl::SetCamCollisionFacetingTolerance(builder, -1.0);
            ADD_FAILURE() << "a negative tolerance was stored";
        } catch (Error::Exception const& error) {
            EXPECT_EQ(error.askCode(), OM::OM_ATTRIBUTE_OUT_OF_RANGE);
        }
    }
    EXPECT_EQ(cushionBuilder->GetCamCollisionFacetingTolerance(), 0.25);

    EXPECT_EQ(MotionBuilderJournalImpl::SetCamDisplayName(setUpBuilder, "x"), 68);
    EXPECT_EQ(DrivenCamBuilderJournalImpl::GetCamCollisionFacetingTolerance(setUpBuilder, &tolerance), 68);
    EXPECT_EQ(MotionBuilderJournalImpl::GetCamDisplayName(nullptr, &name), 68);
}

// The component names of the cam and user motion builders are the motion builder's cam display name;
// on a cushion control builder that name and the faceting tolerance are its own, the range check
// answered as the wrapper's code.
TEST_F(BuilderMembers, CamDisplayNameIsOneFieldThroughEveryEntryPoint)
{
    tag_t tag = 0;
    ASSERT_EQ(XKR_TARVIC_APPLICATIONMANAGER_create_linear_cam_builder(owner->GetOMTag(), 0, &tag), 0);
    auto* cam = Builder<LinearCamBuilder>(tag);
    ASSERT_EQ(XKR_TARVIC_APPLICATIONMANAGER_create_user_motion_builder(owner->GetOMTag(), 0, &tag), 0);
    auto* motion = Builder<UserMotionBuilder>(tag);
    CushionControl* cushion = CushionControlFactory::Create(owner->GetOMTag());
    ASSERT_EQ(XKR_TARVIC_APPLICATIONMANAGER_create_cushion_control_builder(owner->GetOMTag(), cushion->GetOMTag(), &tag),
              0);
    auto* cushionBuilder = Builder<CushionControlBuilder>(tag);

    char* name = nullptr;
    ASSERT_EQ(XKR_LINEAR_CAM_BUILDER_set_CompName(cam, "cam A"), 0);
    ASSERT_EQ(XKR_MOTION_BUILDER_get_CamDisplayName(cam, &name), 0);
    EXPECT_EQ(Take(name), "cam A");
    ASSERT_EQ(XKR_MOTION_BUILDER_set_CamDisplayName(cam, "cam B"), 0);
    ASSERT_EQ(XKR_LINEAR_CAM_BUILDER_get_CompName(cam, &name), 0);
    EXPECT_EQ(Take(name), "cam B");
    ASSERT_EQ(XKR_USER_MOTION_BUILDER_set_ComponentName(motion, "motion A"), 0);
    ASSERT_EQ(XKR_MOTION_BUILDER_get_CamDisplayName(motion, &name), 0);
    EXPECT_EQ(Take(name), "motion A");

    ASSERT_EQ(XKR_MOTION_BUILDER_set_CamDisplayName(cushionBuilder, "cushion A"), 0);
    EXPECT_EQ(cushionBuilder->GetCamDisplayName(), UString("cushion A"));
    EXPECT_EQ(XKR_DRIVEN_CAM_BUILDER_set_CamCollisionFacetingTolerance(cushionBuilder, -1.0),
              OM::OM_ATTRIBUTE_OUT_OF_RANGE);
    ASSERT_EQ(XKR_DRIVEN_CAM_BUILDER_set_CamCollisionFacetingTolerance(cushionBuilder, 0.2), 0);
    double tolerance = 0.0;
    ASSERT_EQ(XKR_DRIVEN_CAM_BUILDER_get_CamCollisionFacetingTolerance(cushionBuilder, &tolerance), 0);
    EXPECT_EQ(tolerance, 0.2);
}

}  // namespace
