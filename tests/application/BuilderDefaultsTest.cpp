// Builder defaults: a builder that the application manager makes for a new object gets its automation
// class's defaults (written through the property owners while the journal is paused, so the journal
// holds only the creator's record); a builder for an object that exists keeps the object's values.
#include "fixtures/SetUpPressLine.hpp"

#include "expressions/Velk_Expression.hpp"
#include "features/Velk_Direction.hpp"
#include "journal/Velk_Journal.hpp"
#include "om/Velk_ObjectManager.hpp"
#include "tarvicmod/application/ind/kr_tarvic_application_manager_korr.hpp"
#include "tarvicmod/cushioncontrol/ind/Tarvic_CushionControl.hpp"
#include "tarvicmod/cushioncontrol/ind/Tarvic_CushionControlBuilder.hpp"
#include "tarvicmod/hydrauliclifter/ind/Tarvic_HydraulicLifter.hpp"
#include "tarvicmod/hydrauliclifter/ind/Tarvic_HydraulicLifterBuilder.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_KinematicComponent.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_KinematicModel.hpp"
#include "tarvicmod/simulationsetup/ind/Tarvic_SimulationSetup.hpp"
#include "tarvicmod/usermotion/ind/Tarvic_UserMotionBuilder.hpp"
#include "update/Velk_Builder.hpp"
#include "update/Velk_Update.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <string>
#include <vector>

namespace {

using namespace Velk;
using namespace Velk::Tarvic;

// Create runs one creator under a recording journal and gives back both the builder and the
// records. The tests then compare the builder's values and pass the records to
// ExpectOnlyTheCreator. BodyOn and Direction supply the geometry needed to commit a real lifter.
class BuilderDefaults : public Test::SetUpPressLineFixture {
protected:
    void TearDown() override
    {
        // Create stops the recording itself; this catches a test that left between start and stop,
        // for instance through an exception, so that the next test does not start with a running
        // journal.
        if (Korr::Journal::IsRecording())
            Korr::Journal::StopRecording();
    }

    /// Runs the creator while the journal records into memory; the builder it made and the records.
    template <class Builder>
    Builder* Create(std::function<int(tag_t*)> const& creator, std::vector<nlohmann::json>& records)
    {
        Korr::Journal::StartRecordingToMemory();
        tag_t tag = 0;
        int const code = creator(&tag);
        // Stopped before any check, so that nothing done below can add to the records being
        // examined.
        Korr::Journal::StopRecording();
        // Not an ASSERT, because those return without a value and this function has to return a
        // builder.
        EXPECT_EQ(code, 0);
        // The tests pass the same vector to several calls; without this the records of an earlier
        // creator would be counted again.
        records.clear();
        std::vector<std::string> const& lines = Korr::Journal::RecordedLines();
        // The first line is skipped unparsed, and of the rest only lines with a seq field count as
        // records. With three lines of which one carries seq, the vector ends up with one entry.
        for (std::size_t i = 1; i < lines.size(); ++i) {
            nlohmann::json record = nlohmann::json::parse(lines[i]);
            if (record.contains("seq"))
                records.push_back(record);
        }
        auto* builder = static_cast<Builder*>(OM::TagToTypedPointer(tag, Builder::ThisClassId));
        EXPECT_NE(builder, nullptr);
        if (builder != nullptr) {
            EXPECT_EQ(builder->IsInitialising(), 0);
        }
        // May be null after a failure, so callers assert on it before using it.
        return builder;
    }

    /// The first body mounted on the model's component of that name.
    tag_t BodyOn(const char* name) const
    {
        tag_t found = 0;
        LineSetup()->GetKinematicModel()->TraverseOnly([&](KinematicComponent* component) {
            // A component of the right name but without geometry is passed over, which also keeps
            // front() off an empty list.
            if (component->GetIDString() == UString(name) && !component->GetGeometry(false).empty())
                found = component->GetGeometry(false).front();
            return found != 0;
        });
        EXPECT_NE(found, 0u) << name;
        return found;
    }

    tag_t Direction(double const point[3], double const direction[3]) const
    {
        tag_t made = 0;
        EXPECT_EQ(DIRR_create_doubles(owner->GetTag(), point, direction, 2, &made), 0);
        return made;
    }
};

/// The one record is the creator's.
void ExpectOnlyTheCreator(std::vector<nlohmann::json> const& records, const char* member)
{
    // Has to be fatal, since records[0] does not exist in an empty vector. It leaves only this
    // helper; the calling test continues.
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0]["class"], "VornOpen.Tarvic.ApplicationManager");
    EXPECT_EQ(records[0]["member"], member);
}

// What decides here is whether the cushion has axis control data, not whether it exists. An
// existing cushion without a curve still gets the defaults, and only after a commit and an update
// does a new builder show the cushion's own values.
TEST_F(BuilderDefaults, NewCushionControlGetsTheDefaultsAndAConfiguredOneKeepsItsValues)
{
    CushionControl* cushion = CushionControlFactory::Create(owner->GetOMTag());
    // Both values differ from the defaults on purpose: the cushion holds 2.0 and 30, yet the first
    // builder must show 0.0 and 10.0.
    cushion->SetVentLiftDist(2.0);
    cushion->SetBinderLiftDuration(30);
    ASSERT_EQ(cushion->GetAxisControlData(), nullptr);
    std::vector<nlohmann::json> records;
    auto* builder = Create<CushionControlBuilder>(
        [&](tag_t* made) {
            return XKR_TARVIC_APPLICATIONMANAGER_create_cushion_control_builder(owner->GetOMTag(), cushion->GetOMTag(), made);
        },
        records);
    ASSERT_NE(builder, nullptr);
    ExpectOnlyTheCreator(records, "CreateCushionControlBuilder");
    EXPECT_EQ(builder->GetBinderLiftDistance(), 0.0);
    EXPECT_EQ(builder->GetBinderLiftDuration(), 10.0);
    EXPECT_TRUE(builder->GetDisabled());
    EXPECT_EQ(builder->GetVentilationLiftDistance(), 0.0);
    EXPECT_EQ(builder->GetVentilationStayDuration(), 10.0);

    // Once committed the cushion has a curve: the next builder shows the cushion's values.
    builder->SetVentilationLiftDistance(2.5);
    builder->SetBinderLiftDistance(4.0);
    builder->SetDisabled(false);
    builder->commit();
    // The curve is checked only after this update, and the second builder depends on it: without a
    // curve it would be given the defaults again.
    UPDATE_do_update();
    ASSERT_NE(cushion->GetAxisControlData(), nullptr);
    auto* again = Create<CushionControlBuilder>(
        [&](tag_t* made) {
            return XKR_TARVIC_APPLICATIONMANAGER_create_cushion_control_builder(owner->GetOMTag(), cushion->GetOMTag(), made);
        },
        records);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetVentilationLiftDistance(), 2.5);
    EXPECT_EQ(again->GetBinderLiftDistance(), 4.0);
    EXPECT_FALSE(again->GetDisabled());
}

TEST_F(BuilderDefaults, NewHydraulicLifterGetsTheDefaultsAndAnExistingOneKeepsItsRatio)
{
    std::vector<nlohmann::json> records;
    // Object tag 0 asks for a new lifter, which is the case that receives defaults.
    auto* builder = Create<HydraulicLifterBuilder>(
        [&](tag_t* made) { return XKR_TARVIC_APPLICATIONMANAGER_create_hydraulic_lifter_builder(owner->GetOMTag(), 0, made); },
        records);
    ASSERT_NE(builder, nullptr);
    ExpectOnlyTheCreator(records, "CreateHydraulicLifterBuilder");
    EXPECT_EQ(builder->GetRamToPlungerRatio(), 1.0);
    EXPECT_FALSE(builder->GetDisabled());
    // The two lengths are expressions, so the pointer is asserted before its value is read.
    ASSERT_NE(builder->GetBackStopOffset(), nullptr);
    EXPECT_EQ(builder->GetBackStopOffset()->GetValue(), 0.0);
    ASSERT_NE(builder->GetRamMaxLift(), nullptr);
    EXPECT_EQ(builder->GetRamMaxLift()->GetValue(), 0.0);

    // A lifter made with a ratio of 2.5.
    builder->SetCamBodies({BodyOn("OP10_UD")});
    builder->SetDriveBodies({BodyOn("OP20_SLIDE")});
    builder->SetRamBodies({BodyOn("TRANSFER")});
    // Expressions are edited as text: "40" must come back as 40.0 from the second builder, clearly
    // apart from the default of 0.0.
    ASSERT_EQ(EXP_edit_exp(builder->GetBackStopOffset(), UString("40")), 0);
    ASSERT_EQ(EXP_edit_exp(builder->GetRamMaxLift(), UString("15")), 0);
    builder->SetRamToPlungerRatio(2.5);
    double const point[3] = {1.0, 2.0, 3.0}, along[3] = {0.0, 1.0, 0.0};
    builder->SetCamDir(Direction(point, along));
    double const ramPoint[3] = {2000.0, 0.0, 1000.0}, up[3] = {0.0, 0.0, 1.0};
    builder->SetRamDirection(Direction(ramPoint, up));
    ASSERT_EQ(builder->validate_nothrow(), 0);
    auto* lifter = static_cast<HydraulicLifter*>(OM::TagToTypedPointer(builder->commit(), HydraulicLifterClassId));
    ASSERT_NE(lifter, nullptr);
    // Confirms that the ratio reached the lifter itself, so that a wrong value further down can
    // only come from making the second builder.
    ASSERT_EQ(lifter->GetRamToPlungerRatio(), 2.5);

    auto* editing = Create<HydraulicLifterBuilder>(
        [&](tag_t* made) {
            return XKR_TARVIC_APPLICATIONMANAGER_create_hydraulic_lifter_builder(owner->GetOMTag(), lifter->GetOMTag(), made);
        },
        records);
    ASSERT_NE(editing, nullptr);
    ExpectOnlyTheCreator(records, "CreateHydraulicLifterBuilder");
    EXPECT_EQ(editing->GetObject(), lifter);
    // The default of 1.0 here would mean that the defaults had been written over an existing
    // lifter.
    EXPECT_EQ(editing->GetRamToPlungerRatio(), 2.5);
    EXPECT_EQ(editing->GetBackStopOffset()->GetValue(), 40.0);
    EXPECT_EQ(editing->GetRamMaxLift()->GetValue(), 15.0);
}

// The user motion defaults differ from the builder's own initial values (90, 180, 270 and a peak of 1):
// a new builder from the application manager carries the defaults.
TEST_F(BuilderDefaults, NewUserMotionGetsTheDefaults)
{
    std::vector<nlohmann::json> records;
    auto* builder = Create<UserMotionBuilder>(
        [&](tag_t* made) { return XKR_TARVIC_APPLICATIONMANAGER_create_user_motion_builder(owner->GetOMTag(), 0, made); },
        records);
    ASSERT_NE(builder, nullptr);
    ExpectOnlyTheCreator(records, "CreateUserMotionBuilder");
    EXPECT_FALSE(builder->GetDisabled());
    EXPECT_EQ(builder->GetTypeOfCurve(), 0);
    EXPECT_EQ(builder->GetTypeOfMotion(), 0);
    // Starting from the builder's own values, 90 would show up here as soon as the defaults were
    // not applied, so comparing with 0.0 is enough to prove that they were.
    for (double value : {builder->GetPressStart(), builder->GetPressStop(), builder->GetReturnStart(),
                         builder->GetReturnStop(), builder->GetValuesInitial(), builder->GetValuesPeak()})
        EXPECT_EQ(value, 0.0);
}

}  // namespace
