// The main request as another host module makes it, through the module's exported entry points only
// (and the host's own automation classes for parts, builders, lists and expressions): set up the sample
// press line, create a linear cam through its list builder, commit, read the cam back through the
// properties of a builder for it; then save, close and open the part and read it again. The whole run
// is recorded and the journal checked for the calls it holds.
#include "fixtures/HostResults.hpp"
#include "fixtures/SetUpPressLine.hpp"

#include "journal/Velk_HostAutomation.hpp"
#include "journal/Velk_Journal.hpp"
#include "journal/Velk_Korr.hpp"
#include "journal/Velk_Property.hpp"
#include "om/Velk_ObjectManager.hpp"
#include "system/Velk_Memory.hpp"
#include "tarvicmod/application/ind/kr_tarvic_application_manager_korr.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_KinematicComponent.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_KinematicModel.hpp"
#include "tarvicmod/linearcam/ind/Tarvic_LinearCam.hpp"
#include "tarvicmod/linearcam/ind/Tarvic_LinearCamBuilder.hpp"
#include "tarvicmod/linearcam/ind/Tarvic_LinearCamListBuilder.hpp"
#include "tarvicmod/linearcam/ind/kr_tarvic_linear_cam_builder_korr.hpp"
#include "tarvicmod/linearcam/ind/kr_tarvic_linear_cam_list_builder_korr.hpp"
#include "tarvicmod/setpressmodel/ind/Tarvic_SetPressModelBuilder.hpp"
#include "tarvicmod/setpressmodel/ind/kr_tarvic_set_press_model_builder_korr.hpp"
#include "tarvicmod/simulationsetup/ind/Tarvic_SimulationSetup.hpp"
#include "tarvicmod/tvcbase/ind/kr_tarvic_motion_builder_korr.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace Velk;
using namespace Velk::Tarvic;
using Korr::ClassInitializer;

template <class I>
I* Host(const char* className)
{
    Korr::InitializeHostAutomation();
    I* face = ClassInitializer::GetJournalled<I>(className);
    EXPECT_NE(face, nullptr) << className;
    return face;
}

template <class T>
T* ObjectOf(tag_t tag)
{
    return static_cast<T*>(TAG_ask_pointer_of_tag(tag));
}

/// What a builder for the part's one linear cam shows through its properties.
struct CamAsRead {
    std::string displayName, description;
    double backstop = 0.0;
    bool camDirSet = false;
    int entries = 0;
};

/// A new linear cam list builder of the part, populated (its tag in listTag); its entry builders.
std::vector<OM::Object*> PopulatedCamList(PART_part* part, tag_t& listTag)
{
    EXPECT_EQ(XKR_TARVIC_APPLICATIONMANAGER_create_linear_cam_list_builder(part->GetTag(), &listTag), 0);
    EXPECT_EQ(XKR_LINEAR_CAM_LIST_BUILDER_PopulateList(listTag), 0);
    OM::Object* camList = nullptr;
    EXPECT_EQ(XKR_LINEAR_CAM_LIST_BUILDER_get_CamList(ObjectOf<LinearCamListBuilder>(listTag), &camList), 0);
    int count = 0;
    OM::Object** entries = nullptr;
    EXPECT_EQ(Host<Korr::IObjectListInterface>(Korr::ObjectListClassName)
                  ->GetContents(reinterpret_cast<UICOMPKR_list*>(camList), &count, &entries),
              0);
    return Velk::Test::Take(count, entries);
}

/// What the entry of a new, populated list builder shows; the list builder is destroyed afterwards.
CamAsRead ReadTheCam(PART_part* part)
{
    CamAsRead read;
    tag_t listTag = 0;
    std::vector<OM::Object*> const entries = PopulatedCamList(part, listTag);
    read.entries = static_cast<int>(entries.size());
    if (entries.size() == 1) {
        OM::Object* entry = entries[0];
        Property::Owner* owner = Korr::PropertyMapper::GetOwner("VornOpen.Tarvic.LinearCamBuilder");
        auto text = [&](const char* name) {
            std::unique_ptr<Property::Value> value = owner->GetPropertyValue(entry, name);
            auto const* string = dynamic_cast<Property::String const*>(value.get());
            return string != nullptr && string->GetValue() != nullptr ? std::string(string->GetValue()) : "<none>";
        };
        read.displayName = text("cam_display_name");
        read.description = text("Description");
        std::unique_ptr<Property::Value> dir = owner->GetPropertyValue(entry, "cam_dir");
        auto const* tag = dynamic_cast<Property::Tag const*>(dir.get());
        read.camDirSet = tag != nullptr && tag->GetValue() != 0;
        std::unique_ptr<Property::Value> offset = owner->GetPropertyValue(entry, "backstop_offset");
        auto const* expression = dynamic_cast<Property::Subobject const*>(offset.get());
        if (expression != nullptr && expression->GetValue() != nullptr) {
            std::unique_ptr<Property::Value> value =
                Korr::PropertyMapper::GetOwner(Korr::ExpressionClassName)->GetPropertyValue(expression->GetValue(), "Value");
            if (auto const* number = dynamic_cast<Property::Double const*>(value.get()))
                read.backstop = number->GetValue();
        }
    }
    EXPECT_EQ(Host<Korr::IBuilderInterface>(Korr::BuilderClassName)->Destroy(listTag), 0);
    return read;
}

class EntryPointsEndToEnd : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (Korr::Journal::IsRecording())
            Korr::Journal::StopRecording();
    }

    /// The first body on the set-up model's component of that name (the user's pick).
    tag_t BodyOn(PART_part* part, const char* name) const
    {
        tag_t found = 0;
        SimulationSetup::GetInstance(*part)->GetKinematicModel()->TraverseOnly([&](KinematicComponent* component) {
            if (component->GetIDString() == UString(name) && !component->GetGeometry(false).empty())
                found = component->GetGeometry(false).front();
            return found != 0;
        });
        EXPECT_NE(found, 0u) << name;
        return found;
    }

    TempDirectory directory;
};

TEST_F(EntryPointsEndToEnd, SetUpLineMakeALinearCamSaveAndOpenAgain)
{
    Velk::Test::SamplePressLinePaths const paths = Velk::Test::WriteSamplePressModelPart(directory);
    std::string const linePath = (directory.Path() / "line.vprt").string();
    auto* session = Host<Korr::ISessionInterface>(Korr::SessionClassName);
    auto* builders = Host<Korr::IBuilderInterface>(Korr::BuilderClassName);
    auto* parts = Host<Korr::IPartInterface>(Korr::PartClassName);
    auto* selections = Host<Korr::ISelectObjectListInterface>(Korr::SelectObjectListClassName);
    auto* expressions = Host<Korr::IExpressionInterface>(Korr::ExpressionClassName);
    Korr::Journal::StartRecordingToMemory();

    PART_part* part = nullptr;
    ASSERT_EQ(session->NewPart(linePath.c_str(), &part), 0);

    // The press line.
    tag_t setUp = 0;
    ASSERT_EQ(X2KR_TARVIC_APPLICATIONMANAGER_create_set_press_model_builder(part, &setUp), 0);
    auto* setUpBuilder = ObjectOf<SetPressModelBuilder>(setUp);
    ASSERT_EQ(XKR_TARVIC_SET_PRESS_MODEL_BUILDER_set_PressModelPartPath(setUpBuilder, paths.pressModelPart.c_str()), 0);
    ASSERT_EQ(XKR_TARVIC_SET_PRESS_MODEL_BUILDER_set_PressModelDefinitionFilePath(setUpBuilder,
                                                                                 paths.pressModelDefinition.c_str()),
              0);
    ASSERT_EQ(XKR_TARVIC_SET_PRESS_MODEL_BUILDER_set_ControllerDefinitionFilePath(setUpBuilder,
                                                                                 paths.controllerDefinition.c_str()),
              0);
    ASSERT_EQ(XKR_TARVIC_SET_PRESS_MODEL_BUILDER_set_ControllerCurveFilePath(setUpBuilder, paths.controllerCurves.c_str()),
              0);
    tag_t made = 0;
    ASSERT_EQ(builders->Commit(setUp, &made), 0);
    bool loaded = false;
    ASSERT_EQ(XKR_TARVIC_SET_PRESS_MODEL_BUILDER_IsPressModelAlreadyLoaded(setUpBuilder, &loaded), 0);
    EXPECT_TRUE(loaded);
    ASSERT_EQ(builders->Destroy(setUp), 0);

    // A linear cam through the list builder: a part without cams gets one entry for a new cam.
    tag_t listTag = 0;
    std::vector<OM::Object*> const entries = PopulatedCamList(part, listTag);
    ASSERT_EQ(entries.size(), 1u);
    auto* entry = static_cast<LinearCamBuilder*>(entries[0]);

    OM::Object* camBodies = nullptr;
    OM::Object* driveBodies = nullptr;
    ASSERT_EQ(XKR_LINEAR_CAM_BUILDER_get_CamBodies(entry, &camBodies), 0);
    ASSERT_EQ(XKR_LINEAR_CAM_BUILDER_get_DriveBodies(entry, &driveBodies), 0);
    bool added = false;
    ASSERT_EQ(selections->Add(reinterpret_cast<SELECT_OBJECT_list*>(camBodies), BodyOn(part, "OP10_UD"), &added), 0);
    EXPECT_TRUE(added);
    ASSERT_EQ(selections->Add(reinterpret_cast<SELECT_OBJECT_list*>(driveBodies), BodyOn(part, "OP20_SLIDE"), &added), 0);
    EXPECT_TRUE(added);
    Korr::Point3d const point{1.0, 2.0, 3.0}, along{0.0, 1.0, 0.0};
    tag_t direction = 0;
    ASSERT_EQ(parts->CreateDirection(part, &point, &along, &direction), 0);
    ASSERT_EQ(XKR_LINEAR_CAM_BUILDER_set_CamDir(entry, direction), 0);
    OM::Object* backstop = nullptr;
    ASSERT_EQ(XKR_LINEAR_CAM_BUILDER_get_BackstopOffset(entry, &backstop), 0);
    ASSERT_EQ(expressions->SetValue(reinterpret_cast<EXP_expression*>(backstop), 50.0), 0);
    ASSERT_EQ(XKR_LINEAR_CAM_BUILDER_set_Description(entry, "slide-driven cam"), 0);
    ASSERT_EQ(XKR_MOTION_BUILDER_set_CamDisplayName(entry, "CAM_1"), 0);
    ASSERT_EQ(builders->Commit(listTag, &made), 0);
    ASSERT_EQ(builders->Destroy(listTag), 0);
    // The commit probed the cam against its drive and gave it its curve.
    std::vector<LinearCam*> const cams = LinearCamListBuilder::FindLinearCams(part);
    ASSERT_EQ(cams.size(), 1u);
    EXPECT_FALSE(cams[0]->IsOutOfDate());
    EXPECT_NE(cams[0]->GetAxisControlData(), nullptr);

    CamAsRead const expected{"CAM_1", "slide-driven cam", 50.0, true, 1};
    auto expectCam = [&](CamAsRead const& read) {
        EXPECT_EQ(read.entries, expected.entries);
        EXPECT_EQ(read.displayName, expected.displayName);
        EXPECT_EQ(read.description, expected.description);
        EXPECT_EQ(read.backstop, expected.backstop);
        EXPECT_EQ(read.camDirSet, expected.camDirSet);
    };
    {
        SCOPED_TRACE("after the commit");
        expectCam(ReadTheCam(part));
    }

    ASSERT_EQ(session->SavePart(part, ""), 0);
    Korr::Journal::StopRecording();
    std::vector<std::string> const lines = Korr::Journal::RecordedLines();
    OM::ResetSession();
    PART_part* opened = nullptr;
    ASSERT_EQ(session->OpenPart(linePath.c_str(), &opened), 0);
    ASSERT_NE(opened, nullptr);
    {
        SCOPED_TRACE("after save, close and open");
        expectCam(ReadTheCam(opened));
    }

    // The journal holds the run's calls at top level, in order.
    std::vector<std::string> members;
    for (std::string const& line : lines) {
        if (line.find("\"depth\":0") == std::string::npos)
            continue;
        auto const at = line.find("\"member\":\"");
        if (at != std::string::npos)
            members.push_back(line.substr(at + 10, line.find('"', at + 10) - at - 10));
    }
    std::vector<std::string> const expectedStart = {"NewPart", "CreateSetPressModelBuilder", "PressModelPartPath",
                                                    "PressModelDefinitionFilePath", "ControllerDefinitionFilePath",
                                                    "ControllerCurveFilePath", "Commit", "IsPressModelAlreadyLoaded",
                                                    "Destroy", "CreateLinearCamListBuilder", "PopulateList", "CamList"};
    ASSERT_GE(members.size(), expectedStart.size());
    EXPECT_EQ(std::vector<std::string>(members.begin(), members.begin() + expectedStart.size()), expectedStart);
    EXPECT_EQ(members.back(), "SavePart");

    // The journal replays in a fresh session with every code and result as recorded, and leaves the same
    // cam behind.
    OM::ResetSession();
    std::filesystem::remove(linePath);
    std::string text;
    for (std::string const& line : lines)
        text += line + "\n";
    Korr::ReplayOptions options;
    options.check = true;
    Korr::ReplayResult const replayed = Korr::ReplayJournalText(text, options);
    for (std::string const& message : replayed.messages)
        ADD_FAILURE() << message;
    EXPECT_EQ(replayed.exitCode, 0);
    OM::ResetSession();
    ASSERT_EQ(session->OpenPart(linePath.c_str(), &opened), 0);
    {
        SCOPED_TRACE("after the replay");
        expectCam(ReadTheCam(opened));
    }
}

}  // namespace
