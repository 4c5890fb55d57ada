// Array results through the exported entry points, with the host's allocations failed one after the
// other: every failure answers 80000151 and hands out nothing (count 0, null array) and leaves no block
// allocated; the first run that is not failed hands out the whole result.
#include "fixtures/HostResults.hpp"
#include "fixtures/SetUpPressLine.hpp"

#include "system/Velk_Memory.hpp"
#include "tarvicmod/application/ind/kr_tarvic_application_manager_korr.hpp"
#include "tarvicmod/client/ind/Tarvic_ClientDataStore.hpp"
#include "tarvicmod/client/ind/kr_tarvic_client_data_store_korr.hpp"
#include "tarvicmod/mountpoint/ind/Tarvic_MountPoint.hpp"
#include "tarvicmod/mountpoint/ind/Tarvic_MountPointBuilder.hpp"
#include "tarvicmod/mountpoint/ind/kr_tarvic_mount_point_builder_korr.hpp"
#include "tarvicmod/signal/ind/Tarvic_SignalRecordImpl.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_AxisControlColumn.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_ControlItemManager.hpp"
#include "tarvicmod/simulationcontroller/ind/kr_tarvic_axis_control_column_korr.hpp"
#include "tarvicmod/simulationcontroller/ind/kr_tarvic_control_item_manager_korr.hpp"
#include "tarvicmod/simulationsetup/ind/Tarvic_SimulationSetup.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_Operation.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_PressModelRoot.hpp"
#include "tarvicmod/usermotion/ind/Tarvic_UserMotionBuilder.hpp"
#include "tarvicmod/usermotion/ind/kr_tarvic_user_motion_builder_korr.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace Velk;
using namespace Velk::Tarvic;
using Test::Take;

/// One array result: calls the entry with the count and array places and answers the code.
template <class T>
using ArrayCall = std::function<int(int*, T**)>;

/// Fails the host's allocations from the first on, then from the second, ... until a run succeeds.
/// Each failed run must answer 80000151 with nothing handed out and nothing left allocated. Returns the
/// result of the run that succeeded; runs is the number of failed runs.
template <class T>
std::vector<T> ResultUnderFailingAllocations(ArrayCall<T> const& call, int& runs)
{
    for (runs = 0; runs < 100; ++runs) {
        long long const live = SM_ask_live_allocations();
        int count = -1;
        T* array = reinterpret_cast<T*>(0x1);
        SM_fail_allocations(runs, 1);
        int const code = call(&count, &array);
        SM_fail_allocations(0, 0);
        if (code == 0)
            return Take(count, array);
        EXPECT_EQ(code, 80000151) << "failing allocation " << runs;
        EXPECT_EQ(count, 0);
        EXPECT_EQ(array, nullptr);
        EXPECT_EQ(SM_ask_live_allocations(), live) << "failing allocation " << runs;
    }
    ADD_FAILURE() << "never succeeded";
    return {};
}

class ArrayResults : public Test::SetUpPressLineFixture {
protected:
    void TearDown() override { SM_fail_allocations(0, 0); }
    ControlItemManager* Items() const { return LineSetup()->GetControlItemManager(); }
};

TEST_F(ArrayResults, UserMotionCurve)
{
    tag_t tag = 0;
    ASSERT_EQ(XKR_TARVIC_APPLICATIONMANAGER_create_user_motion_builder(owner->GetOMTag(), 0, &tag), 0);
    auto* builder = static_cast<UserMotionBuilder*>(OM::TagToTypedPointer(tag, UserMotionBuilderClassId));
    ASSERT_NE(builder, nullptr);
    builder->SetMotionCurve(359, 4.5);
    int runs = 0;
    std::vector<double> const curve = ResultUnderFailingAllocations<double>(
        [&](int* count, double** values) { return XKR_USER_MOTION_BUILDER_GetMotionCurve(builder, count, values); }, runs);
    EXPECT_GE(runs, 1);
    ASSERT_EQ(curve.size(), 360u);
    EXPECT_EQ(curve[359], 4.5);
}

TEST_F(ArrayResults, AxisColumnValues)
{
    AxisControlColumn* column = Items()->GetAxisControlColumns().at(0);
    double const values[4] = {1.0, 2.0, 3.0, 4.0};
    ASSERT_EQ(XKR_TARVIC_AXIS_CONTROL_COLUMN_SetValues(column, 4, values), 0);
    int runs = 0;
    EXPECT_EQ(ResultUnderFailingAllocations<double>(
                  [&](int* count, double** array) { return XKR_TARVIC_AXIS_CONTROL_COLUMN_GetValues(column, count, array); },
                  runs),
              (std::vector<double>{1.0, 2.0, 3.0, 4.0}));
    EXPECT_GE(runs, 1);
}

TEST_F(ArrayResults, SignalsAndColumnsOfAScope)
{
    int runs = 0;
    EXPECT_EQ(ResultUnderFailingAllocations<SignalRecordImpl*>(
                  [&](int* count, SignalRecordImpl*** array) {
                      return XKR_TARVIC_CONTROL_ITEM_MANAGER_GetSignals(Items(), 0, count, array);
                  },
                  runs),
              Items()->GetSignals());
    EXPECT_GE(runs, 1);
    EXPECT_EQ(ResultUnderFailingAllocations<AxisControlColumn*>(
                  [&](int* count, AxisControlColumn*** array) {
                      return XKR_TARVIC_CONTROL_ITEM_MANAGER_GetAxisControlColumns(Items(), 1, count, array);
                  },
                  runs),
              Items()->GetAxisControlColumns());
    EXPECT_GE(runs, 1);
}

// The array of keys and each key's copy: a failure at any of them frees what was made before it.
TEST_F(ArrayResults, ClientDataStoreKeys)
{
    ClientDataStore* store = ClientDataStoreFactory::Create(owner);
    for (const char* key : {"alpha", "beta", "gamma"})
        ASSERT_EQ(XKR_TARVIC_CLIENT_DATA_STORE_Set(store, key, "value"), 0);
    int runs = 0;
    std::vector<char*> const keys = ResultUnderFailingAllocations<char*>(
        [&](int* count, char*** array) { return XKR_TARVIC_CLIENT_DATA_STORE_GetKeys(store, count, array); }, runs);
    EXPECT_GE(runs, 4);
    std::vector<std::string> texts;
    for (char* key : keys)
        texts.push_back(Take(key));
    EXPECT_EQ(texts, (std::vector<std::string>{"alpha", "beta", "gamma"}));
}

TEST_F(ArrayResults, MountedGeometry)
{
    MountPoint* upperDie = LineSetup()->GetPressModelRoot()->GetLineComponents().at(0)->GetMountPoints().at(0);
    tag_t tag = 0;
    ASSERT_EQ(XKR_TARVIC_APPLICATIONMANAGER_create_mount_point_builder(owner->GetOMTag(), upperDie->GetOMTag(), &tag), 0);
    auto* builder = static_cast<MountPointBuilder*>(OM::TagToTypedPointer(tag, MountPointBuilderClassId));
    ASSERT_NE(builder, nullptr);
    std::vector<tag_t> const mounted = builder->GetMountedGeometry();
    ASSERT_EQ(mounted.size(), 1u);
    int runs = 0;
    EXPECT_EQ(ResultUnderFailingAllocations<tag_t>(
                  [&](int* count, tag_t** array) {
                      return XKR_TARVIC_MOUNT_POINT_BUILDER_GetMountedGeometry(builder, count, array);
                  },
                  runs),
              mounted);
    EXPECT_GE(runs, 1);

    // Nothing mounted: an array is allocated all the same, and the caller frees it.
    bool success = false;
    ASSERT_EQ(XKR_TARVIC_MOUNT_POINT_BUILDER_UnMountGeometry(builder, mounted[0], &success), 0);
    ASSERT_TRUE(success);
    long long const live = SM_ask_live_allocations();
    int count = -1;
    tag_t* geometries = nullptr;
    ASSERT_EQ(XKR_TARVIC_MOUNT_POINT_BUILDER_GetMountedGeometry(builder, &count, &geometries), 0);
    EXPECT_EQ(count, 0);
    ASSERT_NE(geometries, nullptr);
    EXPECT_EQ(SM_ask_live_allocations(), live + 1);
    SM_free(geometries);
    EXPECT_EQ(SM_ask_live_allocations(), live);
}

}  // namespace
