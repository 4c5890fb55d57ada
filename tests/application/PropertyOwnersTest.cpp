// The property owners of the module as the host's property mapper hands them out, on objects that the
// entry points make on the sample press line.
#include "fixtures/HostResults.hpp"
#include "fixtures/SetUpPressLine.hpp"

#include "journal/Velk_Journal.hpp"
#include "journal/Velk_Korr.hpp"
#include "journal/Velk_Property.hpp"
#include "om/Velk_ObjectManager.hpp"
#include "system/Velk_Error.hpp"
#include "tarvicmod/application/ind/kr_tarvic_application_manager_korr.hpp"
#include "tarvicmod/linearcam/ind/Tarvic_LinearCamBuilder.hpp"
#include "tarvicmod/signal/ind/Tarvic_SignalRecordImpl.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_AxisControlColumn.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_ControlItemManager.hpp"
#include "tarvicmod/simulationcontroller/ind/kr_tarvic_control_item_manager_korr.hpp"
#include "tarvicmod/simulationsetup/ind/Tarvic_SimulationSetup.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Velk;
using namespace Velk::Tarvic;

class PropertyOwners : public Test::SetUpPressLineFixture {
protected:
    void SetUp() override
    {
        SetUpPressLineFixture::SetUp();
        tag_t tag = 0;
        ASSERT_EQ(XKR_TARVIC_APPLICATIONMANAGER_create_linear_cam_builder(owner->GetOMTag(), 0, &tag), 0);
        camBuilder = static_cast<LinearCamBuilder*>(OM::TagToTypedPointer(tag, LinearCamBuilderClassId));
        ASSERT_NE(camBuilder, nullptr);
        camOwner = Korr::PropertyMapper::GetOwnerOfObject(camBuilder);
        ASSERT_EQ(camOwner, Korr::PropertyMapper::GetOwner("VornOpen.Tarvic.LinearCamBuilder"));
    }
    void TearDown() override
    {
        if (Korr::Journal::IsRecording())
            Korr::Journal::StopRecording();
    }

    LinearCamBuilder* camBuilder = nullptr;
    Property::Owner* camOwner = nullptr;
};

// The own properties in the class's order, then those of the driven cam builder and the motion builder;
// CompName, reached through the interface only, is not among them.
TEST_F(PropertyOwners, LinearCamBuilderListsItsPropertiesInOrder)
{
    Property::List list;
    camOwner->ListProperties(camBuilder, list);
    EXPECT_EQ(list.Names(), (std::vector<std::string>{"CamBodies", "DriveBodies", "CamDir", "BackstopOffset",
                                                      "Description", "Disable", "CamCollisionFacetingTolerance",
                                                      "CamDisplayName"}));
    auto const* bodies = dynamic_cast<Property::Subobject const*>(list.GetProperty("CamBodies"));
    ASSERT_NE(bodies, nullptr);
    EXPECT_STREQ(bodies->GetClassName(), "VornOpen.SelectBodyList");
    EXPECT_EQ(bodies->GetValue(), reinterpret_cast<OM::Object*>(camBuilder->GetCamBodies()));
    auto const* offset = dynamic_cast<Property::Subobject const*>(list.GetProperty("BackstopOffset"));
    ASSERT_NE(offset, nullptr);
    EXPECT_STREQ(offset->GetClassName(), "VornOpen.Expression");
    auto const* tolerance = dynamic_cast<Property::Double const*>(list.GetProperty("CamCollisionFacetingTolerance"));
    ASSERT_NE(tolerance, nullptr);
    EXPECT_EQ(tolerance->GetValue(), camBuilder->GetCamCollisionFacetingTolerance());
    EXPECT_EQ(camOwner->GetPropertyValue(camBuilder, "CompName"), nullptr);
}

// A read-only property is handed up the chain; at the root nobody knows it and the set is refused.
TEST_F(PropertyOwners, SetOfAReadOnlyPropertyReachesTheRootAndIsRefused)
{
    Property::Subobject value;
    value.SetValue(nullptr);
    value.SetClassName("VornOpen.SelectBodyList");
    void* const before = camBuilder->GetCamBodies();
    EXPECT_EQ(camOwner->SetPropertyValue(camBuilder, "cam_bodies", &value), Korr::KORR_UNKNOWN_PROPERTY);
    EXPECT_EQ(camOwner->SetPropertyValue(camBuilder, "CamBodies", &value), Korr::KORR_UNKNOWN_PROPERTY);
    EXPECT_EQ(static_cast<void*>(camBuilder->GetCamBodies()), before);

    // A writable one is set through the journalled setter: the set is recorded.
    Property::String name("cam 7");
    Korr::Journal::StartRecordingToMemory();
    EXPECT_EQ(camOwner->SetPropertyValue(camBuilder, "cam_display_name", &name), 0);
    Korr::Journal::StopRecording();
    EXPECT_EQ(camBuilder->GetCamDisplayName(), UString("cam 7"));
    std::vector<std::string> const& lines = Korr::Journal::RecordedLines();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("\"member\":\"CamDisplayName\""), std::string::npos) << lines.back();
    EXPECT_NE(lines.back().find("\"kind\":\"set\""), std::string::npos) << lines.back();
}

// A display name is read only with the set ignored: the set answers 0 and changes nothing.
TEST_F(PropertyOwners, DisplayNameSetOnASignalRecordIsIgnored)
{
    int count = 0;
    SignalRecordImpl** signals = nullptr;
    ASSERT_EQ(XKR_TARVIC_CONTROL_ITEM_MANAGER_GetSignals(LineSetup()->GetControlItemManager(), 0, &count, &signals), 0);
    std::vector<SignalRecordImpl*> const records = Velk::Test::Take(count, signals);
    ASSERT_FALSE(records.empty());
    SignalRecordImpl* record = records.front();
    Property::Owner* signalOwner = Korr::PropertyMapper::GetOwner("VornOpen.Tarvic.SignalRecord");
    UString const name = record->GetDisplayName();

    Property::String renamed("renamed");
    EXPECT_EQ(signalOwner->SetPropertyValue(record, "display_name", &renamed), 0);
    EXPECT_EQ(signalOwner->SetPropertyValue(record, "DisplayName", &renamed), 0);
    EXPECT_EQ(record->GetDisplayName(), name);
    std::unique_ptr<Property::Value> read = signalOwner->GetPropertyValue(record, "DISPLAY_NAME");
    auto const* text = dynamic_cast<Property::String const*>(read.get());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetUString(), name);

    // The same on an axis control column, whose display name comes from the axis control data's owner.
    AxisControlColumn* column = LineSetup()->GetControlItemManager()->GetAxisControlColumns().at(0);
    UString const axisName = column->GetDisplayName();
    EXPECT_EQ(Korr::PropertyMapper::GetOwner("VornOpen.Tarvic.AxisControlColumn")->SetPropertyValue(column, "display_name",
                                                                                                 &renamed),
              0);
    EXPECT_EQ(column->GetDisplayName(), axisName);

    // The angles are writable and stored as they come.
    Property::Double angle;
    angle.SetValue(400.0);
    EXPECT_EQ(signalOwner->SetPropertyValue(record, "on_angle", &angle), 0);
    EXPECT_EQ(record->GetOnAngle().GetValue(), 400.0);
}

}  // namespace
