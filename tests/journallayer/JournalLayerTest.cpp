// The generated journaling layer through the real recorder: one record per entry point with the shape
// its table gives, nothing through the unjournalled interfaces, the exception hand-back of the wrappers
// and entry points, and the property owners.
#include "journallayer/AutomationInvokers.hpp"

#include "fixtures/SetUpPressLine.hpp"

#include "journal/Velk_Journal.hpp"
#include "journal/Velk_Korr.hpp"
#include "journal/Velk_Property.hpp"
#include "expressions/Velk_Expression.hpp"
#include "om/Velk_ObjectManager.hpp"
#include "system/Velk_Error.hpp"

#include "tarvicmod/client/ind/Tarvic_ClientDataStore.hpp"
#include "tarvicmod/application/ind/kr_tarvic_application_manager_korr.hpp"
#include "tarvicmod/client/ind/kr_tarvic_client_data_store_korr.hpp"
#include "tarvicmod/cushioncontrol/ind/kr_tarvic_cushion_control_builder_korr.hpp"
#include "tarvicmod/linearcam/ind/kr_tarvic_linear_cam_builder_korr.hpp"
#include "tarvicmod/linearcam/ind/kr_tarvic_linear_cam_list_builder_korr.hpp"
#include "tarvicmod/setpressmodel/ind/kr_tarvic_set_press_model_builder_korr.hpp"
#include "tarvicmod/convertfromdievalidation/ind/Tarvic_ConvertFromDieValidationBuilder.hpp"
#include "tarvicmod/cushioncontrol/ind/Tarvic_CushionControl.hpp"
#include "tarvicmod/importpart/ind/Tarvic_ImportPartBuilder.hpp"
#include "tarvicmod/cushioncontrol/ind/Tarvic_CushionControlBuilder.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_Operation.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_PressModelRoot.hpp"
#include "tarvicmod/machineadjustment/ind/Tarvic_MachineAdjustment.hpp"
#include "tarvicmod/hydrauliclifter/ind/Tarvic_HydraulicLifterBuilder.hpp"
#include "tarvicmod/hydrauliclifter/ind/Tarvic_HydraulicLifterListBuilder.hpp"
#include "tarvicmod/linearcam/ind/Tarvic_LinearCamBuilder.hpp"
#include "tarvicmod/linearcam/ind/Tarvic_LinearCamListBuilder.hpp"
#include "tarvicmod/machineadjustment/ind/Tarvic_MachineAdjustmentBuilder.hpp"
#include "tarvicmod/machineadjustment/ind/Tarvic_MachineAdjustmentBuilderListBuilder.hpp"
#include "tarvicmod/motioncurves/ind/Tarvic_MotionCurvesBuilder.hpp"
#include "tarvicmod/mountpoint/ind/Tarvic_MountPoint.hpp"
#include "tarvicmod/mountpoint/ind/Tarvic_MountPointBuilder.hpp"
#include "tarvicmod/mountpoint/ind/Tarvic_MountPointBuilderListBuilder.hpp"
#include "tarvicmod/rotarycam/ind/Tarvic_RotaryCamBuilder.hpp"
#include "tarvicmod/rotarycam/ind/Tarvic_RotaryCamListBuilder.hpp"
#include "tarvicmod/setpressmodel/ind/Tarvic_SetPressModelBuilder.hpp"
#include "tarvicmod/signal/ind/Tarvic_SignalRecordImpl.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_AxisControlColumn.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_ControlItemManager.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_SimulationController.hpp"
#include "tarvicmod/simulationsetup/ind/Tarvic_SimulationSetup.hpp"
#include "tarvicmod/usermotion/ind/Tarvic_UserMotionBuilder.hpp"
#include "tarvicmod/usermotion/ind/Tarvic_UserMotionListBuilder.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>

using json = nlohmann::json;
using namespace Velk;

namespace {

json const& Manifest()
{
    static json const manifest = [] {
        std::ifstream in(TARVIC_MANIFEST_PATH);
        return json::parse(in);
    }();
    return manifest;
}

// What the stand-in body of ClientDataStore.Clear does while a test runs.
std::function<void()> g_clearBody;

}  // namespace

// A test double for the hand-written body of ClientDataStore.Clear (it replaces the library's body in
// this program): the hand-back cases below make it raise what they need.
int Velk::Tarvic::ClientDataStoreJournalImpl::Clear(Velk::Tarvic::ClientDataStore* target)
{
    if (g_clearBody)
        g_clearBody();
    return 0;
}

namespace {

class JournalLayer : public Velk::Test::SetUpPressLineFixture, public Velk::Test::AutomationTargets {
protected:
    void SetUp() override
    {
        SetUpPressLineFixture::SetUp();
        setup = LineSetup();
        ASSERT_NE(setup, nullptr);
        Tarvic::ControlItemManager* items = setup->GetControlItemManager();
        ASSERT_NE(items, nullptr);
        Tarvic::CushionControl* cushion = nullptr;
        for (Tarvic::Operation* operation : setup->GetPressModelRoot()->GetLineComponents()) {
            for (Tarvic::MountPoint* mountPoint : operation->GetMountPoints())
                mountPoints.push_back(mountPoint);
            for (Tarvic::CushionControl* control : operation->GetCushionControls())
                cushion = cushion ? cushion : control;
        }
        ASSERT_FALSE(mountPoints.empty());
        auto const adjustments = setup->GetPressModelRoot()->GetMachineAdjustments();
        // One object of each automation class that the sample press line can give.
        Make("VornOpen.Tarvic.SetPressModelBuilder", [&] { return Tarvic::SetPressModelBuilderFactory::Create(owner); });
        Make("VornOpen.Tarvic.LinearCamBuilder", [&] { return Tarvic::LinearCamBuilderFactory::Create(owner, nullptr); });
        Make("VornOpen.Tarvic.RotaryCamBuilder", [&] { return Tarvic::RotaryCamBuilderFactory::Create(owner, nullptr); });
        Make("VornOpen.Tarvic.HydraulicLifterBuilder",
             [&] { return Tarvic::HydraulicLifterBuilderFactory::Create(owner, nullptr); });
        // The sample press line has no cushion control: one of the owning part's own.
        if (cushion == nullptr)
            cushion = Tarvic::CushionControlFactory::Create(owner->GetOMTag());
        Make("VornOpen.Tarvic.CushionControlBuilder",
             [&] { return Tarvic::CushionControlBuilderFactory::Create(owner, cushion); });
        Make("VornOpen.Tarvic.UserMotionBuilder", [&] { return Tarvic::UserMotionBuilderFactory::Create(owner, nullptr); });
        Make("VornOpen.Tarvic.LinearCamListBuilder",
             [&] { return Tarvic::LinearCamListBuilderFactory::Create(owner->GetTag()); });
        Make("VornOpen.Tarvic.RotaryCamListBuilder",
             [&] { return Tarvic::RotaryCamListBuilderFactory::Create(owner->GetTag()); });
        Make("VornOpen.Tarvic.HydraulicLifterListBuilder",
             [&] { return Tarvic::HydraulicLifterListBuilderFactory::Create(owner->GetTag()); });
        Make("VornOpen.Tarvic.UserMotionListBuilder",
             [&] { return Tarvic::UserMotionListBuilderFactory::Create(owner->GetTag()); });
        Make("VornOpen.Tarvic.MountPointBuilder",
             [&] { return Tarvic::MountPointBuilderFactory::FromObject(owner, mountPoints.front()); });
        Make("VornOpen.Tarvic.MountPointBuilderListBuilder",
             [&] { return Tarvic::MountPointBuilderListBuilderFactory::Instance(owner); });
        if (!adjustments.empty()) {
            Make("VornOpen.Tarvic.MachineAdjustmentBuilder",
                 [&] { return Tarvic::MachineAdjustmentBuilderFactory::FromObject(owner, adjustments.front()); });
        }
        Make("VornOpen.Tarvic.MachineAdjustmentBuilderListBuilder",
             [&] { return Tarvic::MachineAdjustmentBuilderListBuilderFactory::Instance(owner); });
        Make("VornOpen.Tarvic.MotionCurvesBuilder",
             [&] { return Tarvic::MotionCurvesBuilderFactory::Create(owner, items, setup->GetSimulationController()); });
        Make("VornOpen.Tarvic.ImportPartBuilder", [&] { return Tarvic::ImportPartBuilderFactory::Create(owner); });
        Make("VornOpen.Tarvic.ConvertFromDieValidationBuilder",
             [&] { return Tarvic::ConvertFromDieValidationBuilderFactory::Create(owner); });
        Make("VornOpen.Tarvic.SimulationSetup", [&] { return setup; });
        Make("VornOpen.Tarvic.ControlItemManager", [&] { return items; });
        Make("VornOpen.Tarvic.ClientDataStore", [&] { return Tarvic::ClientDataStoreFactory::Create(setup); });
        auto const signals = items->GetSignalsFiltered(0);
        if (!signals.empty())
            m_objects["VornOpen.Tarvic.SignalRecord"] = signals.front();
        auto const columns = items->GetAxisControlColumnsFiltered(0);
        if (!columns.empty()) {
            m_objects["VornOpen.Tarvic.AxisControlColumn"] = columns.front();
            m_objects["VornOpen.Tarvic.AxisControlData"] = columns.front();
        }
        // The motion builder and driven cam builder members act on any motion builder.
        m_objects["VornOpen.Tarvic.MotionBuilder"] = m_objects["VornOpen.Tarvic.LinearCamBuilder"];
        m_objects["VornOpen.Tarvic.DrivenCamBuilder"] = m_objects["VornOpen.Tarvic.LinearCamBuilder"];
        Korr::Journal::StartRecordingToMemory();
    }
    void TearDown() override
    {
        g_clearBody = nullptr;
        Korr::Testing::ForceHadException(false);
        Korr::Journal::StopRecording();
    }

    OM::Object* Object(const char* automationClass) const override
    {
        auto found = m_objects.find(automationClass);
        return found == m_objects.end() ? nullptr : found->second;
    }

    template <class Factory>
    void Make(const char* automationClass, Factory make)
    {
        try {
            m_objects[automationClass] = make();
        } catch (std::exception const& error) {
            ADD_FAILURE() << automationClass << " could not be made: " << error.what();
        }
    }

    // The call records written so far (binds and the header left out).
    static std::vector<json> Records()
    {
        std::vector<json> records;
        for (std::string const& line : Korr::Journal::RecordedLines()) {
            if (line.empty() || line[0] == '#')
                continue;
            json record = json::parse(line);
            if (record.contains("seq"))
                records.push_back(record);
        }
        return records;
    }

    Tarvic::SimulationSetup* setup = nullptr;
    std::vector<Tarvic::MountPoint*> mountPoints;
    std::map<std::string, OM::Object*> m_objects;
};

Velk::Test::AutomationInvoker const* InvokerOf(std::string const& entry)
{
    for (Velk::Test::AutomationInvoker const& invoker : Velk::Test::AutomationInvokers()) {
        if (entry == invoker.cEntry)
            return &invoker;
    }
    return nullptr;
}

// Every entry point called once on the fixture's object of its class writes exactly one record, with
// the class, kind, member, javascript name, method attribute, target form and arguments of its table
// row; the same operation through the unjournalled interface writes nothing.
TEST_F(JournalLayer, EachEntryPointWritesOneRecordOfItsRow)
{
    ASSERT_EQ(Manifest()["entries"].size(), 180u);
    // Every class with a target has its fixture object.
    for (json const& entry : Manifest()["entries"]) {
        if (entry["target"] != "implicit") {
            EXPECT_NE(Object(entry["class"].get<std::string>().c_str()), nullptr) << entry["class"];
        }
    }
    for (json const& entry : Manifest()["entries"]) {
        std::string const name = entry["c_entry"];
        SCOPED_TRACE(name);
        Velk::Test::AutomationInvoker const* invoker = InvokerOf(name);
        ASSERT_NE(invoker, nullptr);

        std::size_t const before = Records().size();
        invoker->invoke(*this, true);
        std::vector<json> const records = Records();
        ASSERT_EQ(records.size(), before + 1) << "one record per call";
        json const& record = records.back();
        EXPECT_EQ(record["depth"], 0);
        EXPECT_EQ(record["class"], entry["class"]);
        EXPECT_EQ(record["kind"], entry["kind"]);
        EXPECT_EQ(record["member"], entry["member"]);
        EXPECT_EQ(record.value("attr", 0), entry["attr"]);
        if (entry["javascript"].is_null()) {
            EXPECT_FALSE(record.contains("js"));
        } else {
            EXPECT_EQ(record["js"], entry["javascript"]);
        }
        std::string const target = entry["target"];
        if (target == "implicit") {
            EXPECT_TRUE(record["this"].is_null());
        } else {
            EXPECT_TRUE(record["this"].contains(target)) << record["this"].dump();
        }
        ASSERT_EQ(record["args"].size(), entry["args"].size());
        for (std::size_t i = 0; i < entry["args"].size(); ++i) {
            json const& expected = entry["args"][i];
            json const& argument = record["args"][i];
            EXPECT_EQ(argument["dir"], expected["dir"]) << i;
            EXPECT_EQ(argument["kind"], expected["kind"]) << i;
            EXPECT_EQ(argument["name"], expected["name"]) << i;
            if (!expected["class"].is_null()) {
                EXPECT_EQ(argument["class"], expected["class"]) << i;
            }
            EXPECT_EQ(argument.value("nonnull", false), expected["nonnull"].get<bool>()) << i;
        }

        invoker->invoke(*this, false);
        EXPECT_EQ(Records().size(), records.size()) << "the unjournalled interface wrote a record";
        EXPECT_EQ(Korr::Testing::OpenRecordDepth(), 0);
    }
}

// The names the classes' descriptions single out reach the journal as written there.
TEST_F(JournalLayer, IrregularNamesReachTheJournal)
{
    auto const recordOf = [&](const char* entry) {
        InvokerOf(entry)->invoke(*this, true);
        return Records().back();
    };
    json compName = recordOf("XKR_LINEAR_CAM_BUILDER_set_CompName");
    EXPECT_EQ(compName["attr"], 1);
    EXPECT_EQ(compName["js"], "SetCompname");
    EXPECT_EQ(compName["args"][0]["name"], "compname");
    // CompName sets the field behind CamDisplayName.
    auto* cam = static_cast<Tarvic::LinearCamBuilder*>(m_objects["VornOpen.Tarvic.LinearCamBuilder"]);
    EXPECT_EQ(cam->GetCamDisplayName().utf8(), "text");

    json drive = recordOf("XKR_HYDRAULIC_LIFTER_BUILDER_get_DriveBodies");
    EXPECT_EQ(drive["args"][0]["name"], "camdrivebodies");
    EXPECT_EQ(drive["args"][0]["template"], "VornOpen.SelectBodyList");
    EXPECT_EQ(recordOf("XKR_HYDRAULIC_LIFTER_BUILDER_get_CamDir")["args"][0]["name"], "direction");
    EXPECT_EQ(recordOf("XKR_LINEAR_CAM_BUILDER_get_CamDir")["args"][0]["name"], "camdir");

    json cushion = recordOf("XKR_TARVIC_APPLICATIONMANAGER_create_cushion_control_builder");
    EXPECT_EQ(cushion["args"][1]["name"], "hydraulicLifter");
    EXPECT_EQ(cushion["args"][1]["class"], "VornOpen.Tarvic.CushionControl");
    EXPECT_EQ(recordOf("XKR_TARVIC_SET_PRESS_MODEL_BUILDER_set_PressModelPartPath")["args"][0]["kind"], "pathname");
    EXPECT_EQ(recordOf("XKR_TARVIC_SET_PRESS_MODEL_BUILDER_get_PressModelPartPath")["js"], "GetPressmodelpartpath");
    json owning = recordOf("X2KR_TARVIC_APPLICATIONMANAGER_create_set_press_model_builder");
    EXPECT_EQ(owning["js"], "CreateSetPressModelBuilder1");
    EXPECT_EQ(owning["args"][0]["nonnull"], true);
    EXPECT_EQ(recordOf("X1KR_TARVIC_APPLICATIONMANAGER_create_set_press_model_builder")["attr"], 1);
    EXPECT_FALSE(recordOf("XKR_CUSHION_CONTROL_BUILDER_get_Disabled").contains("js"));
}

// The exception hand-back, case by case: what the body raises, the code the caller gets, the hand-back
// operations the error is told about in order, and how the record ends.
struct HandBackCase {
    const char* title;
    std::function<void()> raise;
    int code;
    std::vector<std::string> trace;  // without the location's file and line
    const char* status;
};

std::vector<std::string> TraceWithoutLines(std::vector<std::string> const& trace, std::size_t from)
{
    std::vector<std::string> kept;
    for (std::size_t i = from; i < trace.size(); ++i) {
        std::string entry = trace[i];
        if (entry.starts_with("location ")) {
            EXPECT_NE(entry.find("drv/tarvicmod/client/ind/kr_tarvic_client_data_store_korr:"), std::string::npos)
                << entry;
            entry = "location" + entry.substr(entry.rfind(" level"));
        }
        kept.push_back(entry);
    }
    return kept;
}

TEST_F(JournalLayer, ExceptionHandBack)
{
    auto* store = static_cast<Tarvic::ClientDataStore*>(m_objects["VornOpen.Tarvic.ClientDataStore"]);
    ASSERT_NE(store, nullptr);
    std::vector<HandBackCase> const cases = {
        {"host error 65", [] { ERROR_raise(__FILE__, __LINE__, 65, "stopped"); }, 65,
         {"location level 2", "handback 65 2"}, "ok"},
        {"host error above 65", [] { ERROR_raise(__FILE__, __LINE__, 66, "refused"); }, 66,
         {"location level 2", "report 66", "handback 66 2"}, "ok"},
        {"severe error 68", [] { ERROR_severe(__FILE__, __LINE__, 68, "null ptr"); }, 68,
         {"location level 2", "report 68", "handback 68 2"}, "ok"},
        {"a foreign std::exception", [] { throw std::runtime_error("foreign"); },
         Velk::Error::Severe::SystemExceptionCode, {"location level 2", "handback 65 2"}, "ok"},
    };
    for (HandBackCase const& c : cases) {
        SCOPED_TRACE(c.title);
        g_clearBody = c.raise;
        std::size_t const traced = Velk::Error::Testing::HandBackTrace().size();
        EXPECT_EQ(XKR_TARVIC_CLIENT_DATA_STORE_Clear(store), c.code);
        EXPECT_EQ(TraceWithoutLines(Velk::Error::Testing::HandBackTrace(), traced), c.trace);
        json const record = Records().back();
        EXPECT_EQ(record["member"], "Clear");
        EXPECT_EQ(record["code"], c.code);
        EXPECT_EQ(record["status"], c.status);
        EXPECT_EQ(Korr::Testing::OpenRecordDepth(), 0);
    }

    // When the framework says the error is its own, the wrapper raises it again and leaves the record
    // to the framework.
    {
        SCOPED_TRACE("Korr_had_exception");
        g_clearBody = [] { ERROR_raise(__FILE__, __LINE__, 66, "refused"); };
        Korr::Testing::ForceHadException(true);
        std::size_t const traced = Velk::Error::Testing::HandBackTrace().size();
        auto const* journalled =
            Korr::ClassInitializer::GetJournalled<Tarvic_ClientDataStore_Interface>("VornOpen.Tarvic.ClientDataStore");
        EXPECT_THROW(journalled->Clear(store), Velk::Error::Exception);
        Korr::Testing::ForceHadException(false);
        EXPECT_EQ(TraceWithoutLines(Velk::Error::Testing::HandBackTrace(), traced),
                  std::vector<std::string>{"location level 2"});
        EXPECT_EQ(Records().back()["status"], "rethrown");
        EXPECT_EQ(Korr::Testing::OpenRecordDepth(), 0);
    }

    // An exception that is no std::exception passes the wrapper and ends at the entry point's guard.
    {
        SCOPED_TRACE("not a std::exception");
        g_clearBody = [] { throw 42; };
        EXPECT_EQ(XKR_TARVIC_CLIENT_DATA_STORE_Clear(store), 65);
        json const record = Records().back();
        EXPECT_EQ(record["member"], "Clear");
        EXPECT_EQ(record["status"], "aborted");
        EXPECT_EQ(Korr::Testing::OpenRecordDepth(), 0);
    }
}

// A standard body on a null target, and a tag-target member on a tag of another class, end with 68.
TEST_F(JournalLayer, NullAndForeignTargetsEndWithSevere68)
{
    EXPECT_EQ(XKR_TARVIC_SET_PRESS_MODEL_BUILDER_set_PressModelPartPath(nullptr, "x"), 68);
    EXPECT_EQ(XKR_LINEAR_CAM_LIST_BUILDER_PopulateList(0), 68);
    tag_t const rotaryList = m_objects["VornOpen.Tarvic.RotaryCamListBuilder"]->GetOMTag();
    EXPECT_EQ(XKR_LINEAR_CAM_LIST_BUILDER_PopulateList(rotaryList), 68);
    tag_t const rotaryBuilder = m_objects["VornOpen.Tarvic.RotaryCamBuilder"]->GetOMTag();
    EXPECT_EQ(XKR_LINEAR_CAM_BUILDER_DeleteCam(rotaryBuilder), 68);
}

// Property owners: names by camel name then key without regard to case; reads not journalled, writes
// journalled like the setter; a read-only property's set goes to the parent owner; a set-ignored one
// answers 0; a null object raises 68 "null ptr".
TEST_F(JournalLayer, PropertyOwners)
{
    auto* spb = static_cast<Tarvic::SetPressModelBuilder*>(m_objects["VornOpen.Tarvic.SetPressModelBuilder"]);
    spb->SetPressModelPartPath(UString("models/press.vprt"));
    Property::Owner* setUp = Korr::PropertyMapper::GetOwner("VornOpen.Tarvic.SetPressModelBuilder");
    std::size_t const before = Records().size();
    for (const char* name : {"press_model_part_path", "PRESSMODELPARTPATH", "PressModelPartPath"}) {
        auto value = setUp->GetPropertyValue(spb, name);
        ASSERT_NE(value, nullptr) << name;
        ASSERT_EQ(value->GetKind(), Property::Kind::String);
        EXPECT_STREQ(static_cast<Property::String*>(value.get())->GetValue(), "models/press.vprt") << name;
    }
    Property::List listed;
    setUp->ListProperties(spb, listed);
    std::vector<std::string> const names = listed.Names();
    ASSERT_GE(names.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 4),
              (std::vector<std::string>{"PressModelPartPath", "ControllerDefinitionFilePath", "ControllerCurveFilePath",
                                        "PressModelDefinitionFilePath"}));
    EXPECT_EQ(Records().size(), before) << "reads are not journalled";

    // A write is one journalled set of the property.
    Property::String path("models/other.vprt");
    EXPECT_EQ(setUp->SetPropertyValue(spb, "press_model_part_path", &path), 0);
    EXPECT_EQ(spb->GetPressModelPartPath().utf8(), "models/other.vprt");
    ASSERT_EQ(Records().size(), before + 1);
    EXPECT_EQ(Records().back()["kind"], "set");
    EXPECT_EQ(Records().back()["member"], "PressModelPartPath");
    // A value of another kind is refused.
    Property::Double number(1.0);
    EXPECT_THROW(setUp->SetPropertyValue(spb, "PressModelPartPath", &number), Velk::Error::Exception);

    // The linear cam builder: CamDir written by key as a tag; CamBodies is read only, so its set goes up
    // the chain to the host's root owner, which refuses it; CompName is no property of its owner.
    auto* cam = static_cast<Tarvic::LinearCamBuilder*>(m_objects["VornOpen.Tarvic.LinearCamBuilder"]);
    Property::Owner* linear = Korr::PropertyMapper::GetOwner("VornOpen.Tarvic.LinearCamBuilder");
    Property::Tag direction(mountPoints.front()->GetOMTag());
    EXPECT_EQ(linear->SetPropertyValue(cam, "cam_dir", &direction), 0);
    EXPECT_EQ(cam->GetCamDir(), mountPoints.front()->GetOMTag());
    EXPECT_EQ(Records().back()["member"], "CamDir");
    EXPECT_EQ(Records().back()["js"], "SetCamdir");
    std::size_t const afterCamDir = Records().size();
    Property::Subobject bodies;
    EXPECT_NE(linear->SetPropertyValue(cam, "CamBodies", &bodies), 0);
    EXPECT_EQ(Records().size(), afterCamDir);
    auto camBodies = linear->GetPropertyValue(cam, "cam_bodies");
    ASSERT_NE(camBodies, nullptr);
    ASSERT_EQ(camBodies->GetKind(), Property::Kind::Subobject);
    EXPECT_STREQ(static_cast<Property::Subobject*>(camBodies.get())->GetClassName(), "VornOpen.SelectBodyList");
    EXPECT_EQ(linear->GetPropertyValue(cam, "CompName"), nullptr);

    // An enum property carries its member names.
    auto* motion = static_cast<Tarvic::UserMotionBuilder*>(m_objects["VornOpen.Tarvic.UserMotionBuilder"]);
    auto type = Korr::PropertyMapper::GetOwner("VornOpen.Tarvic.UserMotionBuilder")->GetPropertyValue(motion, "type_of_motion");
    ASSERT_NE(type, nullptr);
    ASSERT_EQ(type->GetKind(), Property::Kind::Enum);
    auto const* typeOfMotion = static_cast<Property::Enum*>(type.get());
    EXPECT_EQ(*typeOfMotion->GetNames(), (std::vector<std::string>{"Linear", "Rotary"}));
    EXPECT_EQ(typeOfMotion->GetValue(), motion->GetTypeOfMotion());

    // A set-ignored property answers 0 and changes nothing.
    if (auto* signal = static_cast<Tarvic::SignalRecordImpl*>(m_objects["VornOpen.Tarvic.SignalRecord"])) {
        UString const name = signal->GetDisplayName();
        Property::String other("renamed");
        EXPECT_EQ(Korr::PropertyMapper::GetOwner("VornOpen.Tarvic.SignalRecord")->SetPropertyValue(signal, "display_name", &other), 0);
        EXPECT_EQ(signal->GetDisplayName().utf8(), name.utf8());
    }

    // A null object: listing gives empty values, getting raises 68 "null ptr", also for unknown names.
    Property::List empty;
    setUp->ListProperties(nullptr, empty);
    auto* emptyPath = static_cast<Property::String*>(empty.GetProperty("PressModelPartPath"));
    ASSERT_NE(emptyPath, nullptr);
    EXPECT_TRUE(emptyPath->IsNull());
    for (const char* name : {"PressModelPartPath", "x"}) {
        try {
            setUp->GetPropertyValue(nullptr, name);
            ADD_FAILURE() << "no error for a null object";
        } catch (Velk::Error::Exception const& error) {
            EXPECT_EQ(error.askCode(), 68);
            EXPECT_EQ(error.askText(), "null ptr");
        }
    }
}

}  // namespace

namespace {

// The builder initialisation the framework runs after a creator: with defaults needed (a builder for a
// new object) it writes the class's defaults through the property owners with the journal paused; a
// builder that edits an object keeps its values; the initialising flag is 0 afterwards in every case.
TEST_F(JournalLayer, BuilderInitialisationWritesTheDefaultsOfANewObject)
{
    auto* lifter = static_cast<Tarvic::HydraulicLifterBuilder*>(m_objects["VornOpen.Tarvic.HydraulicLifterBuilder"]);
    ASSERT_TRUE(lifter->needs_defaults());
    lifter->SetRamToPlungerRatio(7.0);
    lifter->SetDisabled(true);
    for (const char* name : {"VornOpen.Tarvic.HydraulicLifterBuilder", "VornOpen.Tarvic.UserMotionBuilder",
                             "VornOpen.Tarvic.CushionControlBuilder"})
        ASSERT_TRUE(Korr::FileInitializer::Initialize(name)) << name;
    std::size_t const before = Records().size();
    Korr::BuilderInitialisationFunction initialise = Korr_ask_initialisation_function("VornOpen.Tarvic.HydraulicLifterBuilder");
    ASSERT_NE(initialise, nullptr);
    initialise(lifter->GetOMTag(), false);
    EXPECT_EQ(lifter->GetRamToPlungerRatio(), 1.0);
    EXPECT_FALSE(lifter->GetDisabled());
    ASSERT_NE(lifter->GetBackStopOffset(), nullptr);
    EXPECT_EQ(lifter->GetBackStopOffset()->GetValue(), 0.0);
    EXPECT_EQ(lifter->IsInitialising(), 0);
    EXPECT_EQ(Records().size(), before) << "defaults are written with the journal paused";

    // An enum default is written by its member name.
    auto* motion = static_cast<Tarvic::UserMotionBuilder*>(m_objects["VornOpen.Tarvic.UserMotionBuilder"]);
    motion->SetTypeOfCurve(1);
    motion->SetPressStop(45.0);
    Korr_ask_initialisation_function("VornOpen.Tarvic.UserMotionBuilder")(motion->GetOMTag(), true);
    EXPECT_EQ(motion->GetTypeOfCurve(), 0);
    EXPECT_EQ(motion->GetPressStop(), 0.0);

    // A builder that edits a configured object (a cushion with its curve): no defaults unless the caller
    // asks for them.
    auto* cushion = static_cast<Tarvic::CushionControlBuilder*>(m_objects["VornOpen.Tarvic.CushionControlBuilder"]);
    if (cushion->GetObject()->GetAxisControlData() == nullptr)
        cushion->GetObject()->ResetAxisControlData();
    ASSERT_FALSE(cushion->needs_defaults());
    cushion->SetBinderLiftDuration(33.0);
    Korr::BuilderInitialisationFunction cushionInit = Korr_ask_initialisation_function("VornOpen.Tarvic.CushionControlBuilder");
    cushionInit(cushion->GetOMTag(), false);
    EXPECT_EQ(cushion->GetBinderLiftDuration(), 33.0);
    EXPECT_EQ(cushion->IsInitialising(), 0);
    cushionInit(cushion->GetOMTag(), true);
    EXPECT_EQ(cushion->GetBinderLiftDuration(), 10.0);
    EXPECT_EQ(cushion->GetVentilationStayDuration(), 10.0);
    EXPECT_EQ(cushion->GetBinderLiftDistance(), 0.0);
    EXPECT_EQ(cushion->GetVentilationLiftDistance(), 0.0);
    EXPECT_TRUE(cushion->GetDisabled());
    EXPECT_EQ(cushion->IsInitialising(), 0);
}

// A creator called before any member of its builder class still gives the new builder its defaults,
// without a record of their own.
TEST_F(JournalLayer, ACreatorGivesANewBuilderItsDefaults)
{
    tag_t made = 0;
    ASSERT_EQ(XKR_TARVIC_APPLICATIONMANAGER_create_user_motion_builder(owner->GetTag(), 0, &made), 0);
    auto* motion = dynamic_cast<Tarvic::UserMotionBuilder*>(OM::TagToPointer(made));
    ASSERT_NE(motion, nullptr);
    EXPECT_EQ(motion->GetPressStop(), 0.0);
    EXPECT_EQ(motion->GetReturnStart(), 0.0);
    EXPECT_EQ(motion->IsInitialising(), 0);
    EXPECT_EQ(Records().back()["member"], "CreateUserMotionBuilder") << "the defaults are not journalled";
}

// The autotest print of a class prints its own getter-bearing properties under their print names, then
// goes on with the parent class.
TEST_F(JournalLayer, AutotestPrintShowsTheOwnPropertiesThenTheParents)
{
    auto* cushion = static_cast<Tarvic::CushionControlBuilder*>(m_objects["VornOpen.Tarvic.CushionControlBuilder"]);
    cushion->SetBinderLiftDistance(2.5);
    for (const char* name : {"VornOpen.Tarvic.CushionControlBuilder", "VornOpen.Tarvic.DrivenCamBuilder",
                             "VornOpen.Tarvic.MotionBuilder"})
        ASSERT_TRUE(Korr::FileInitializer::Initialize(name)) << name;
    std::vector<std::string> const lines = Korr::Autotest::Print("VornOpen.Tarvic.CushionControlBuilder", cushion->GetOMTag());
    auto const indexOf = [&](std::string const& text) {
        for (std::size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].find(text) != std::string::npos)
                return static_cast<int>(i);
        }
        ADD_FAILURE() << "no line with " << text << " in\n" << ::testing::PrintToString(lines);
        return -1;
    };
    int const own = indexOf("PROP double ventilationLiftDistance=");
    EXPECT_GE(indexOf("PROP double binderLiftDistance=2.5"), own);
    EXPECT_GT(indexOf("PROP logical disabled="), own);
    // The parent's (the driven cam builder's) property comes after the class's own.
    EXPECT_GT(indexOf("camCollisionFacetingTolerance"), indexOf("PROP logical disabled="));
}

// A pointer property prints as a method with the object it gives.
TEST_F(JournalLayer, AutotestPrintShowsAPointerPropertyAsAMethod)
{
    ASSERT_TRUE(Korr::FileInitializer::Initialize("VornOpen.Tarvic.SimulationSetup"));
    std::vector<std::string> const lines = Korr::Autotest::Print("VornOpen.Tarvic.SimulationSetup", setup->GetOMTag());
    std::string const printed = ::testing::PrintToString(lines);
    auto const lineIs = [](std::string const& text) {
        return [text](std::string const& line) { return line.substr(line.find_first_not_of(' ')) == text; };
    };
    auto const method = std::find_if(lines.begin(), lines.end(), lineIs("METHOD GetControlItemManager"));
    ASSERT_NE(method, lines.end()) << printed;
    auto const parameter = std::find_if(method, lines.end(), [](std::string const& line) {
        return line.find("controlItemManager=") != std::string::npos;
    });
    ASSERT_NE(parameter, lines.end()) << printed;
    EXPECT_NE(parameter->find("VornOpen.Tarvic.ControlItemManager"), std::string::npos) << *parameter;
    EXPECT_NE(std::find_if(lines.begin(), lines.end(), lineIs("METHOD GetClientDataStore")), lines.end()) << printed;
}

// A recorded call replays through its replay function: the replay calls the wrapper again, which writes
// the value and records the call once more.
TEST_F(JournalLayer, ARecordedSetReplays)
{
    auto* cushion = static_cast<Tarvic::CushionControlBuilder*>(m_objects["VornOpen.Tarvic.CushionControlBuilder"]);
    ASSERT_EQ(XKR_CUSHION_CONTROL_BUILDER_set_BinderLiftDistance(cushion, 3.5), 0);
    std::string journal;
    for (std::string const& line : Korr::Journal::RecordedLines())
        journal += line + "\n";
    cushion->SetBinderLiftDistance(0.0);
    std::size_t const before = Records().size();
    Korr::ReplayOptions options;
    options.check = true;
    Korr::ReplayResult const result = Korr::ReplayJournalText(journal, options);
    for (std::string const& message : result.messages)
        ADD_FAILURE() << message;
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(cushion->GetBinderLiftDistance(), 3.5);
    ASSERT_EQ(Records().size(), before + 1);
    EXPECT_EQ(Records().back()["member"], "BinderLiftDistance");
}

}  // namespace
