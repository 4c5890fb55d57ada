// The controller builder and the controller definition reader: what a definition file makes of the
// controller, its registry, its holders and synchronizers; files that are refused change nothing.
#include "fixtures/TempDirectory.hpp"
#include "fixtures/TvcTestClasses.hpp"
#include "simulationcontroller/ControllerTestSupport.hpp"
#include "system/Velk_Error.hpp"
#include "system/Velk_Files.hpp"
#include "system/Velk_Log.hpp"
#include "fixtures/InputMutator.hpp"
#include "tarvicmod/mountpoint/ind/Tarvic_MountPoint.hpp"
#include "tarvicmod/signal/ind/Tarvic_SignalHolderManager.hpp"
#include "tarvicmod/signal/ind/Tarvic_SignalSynchronizerManager.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_ControlItemManager.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_ControllerDefinitionData.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_SimulationControllerBuilder.hpp"
#include "tarvicmod/simulationsetup/ind/Tarvic_SimulationSetup.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_Operation.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_PressModelRoot.hpp"
#include "update/Velk_Update.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace {

using namespace ControllerTest;

// The line of the scenario: two listed units (U2 under U1), one unlisted; axes with a repeated ID and a
// shared display name; a signal on a mount point; one synchronised pair named in capitals.
constexpr const char* kLine = R"(<?xml version="1.0"?>
<ControllerDefinition>
  <Master ID="M">
    <Name>Line</Name>
    <CycleFactor>1</CycleFactor>
    <UnitList>U1 U2</UnitList>
    <Description>press line</Description>
  </Master>
  <Unit ID="U1">
    <Name>press</Name>
    <CycleFactor>1</CycleFactor>
    <Synchronization>
      <ParentUnit>M</ParentUnit>
      <ParentAngle><AbsoluteAngle>0</AbsoluteAngle></ParentAngle>
      <Angle><AbsoluteAngle>90</AbsoluteAngle></Angle>
    </Synchronization>
    <AxisList>A1</AxisList>
    <SignalList>SA</SignalList>
  </Unit>
  <Unit ID="U2">
    <Name>transfer</Name>
    <Synchronization><ParentUnit>U1</ParentUnit></Synchronization>
    <AxisList>A2 A9</AxisList>
  </Unit>
  <Unit ID="U3">
    <Name>unlisted</Name>
    <AxisList>A3</AxisList>
  </Unit>
  <Axis ID="A1">
    <Name>Slide</Name>
    <Reference><ReferenceName>slide_axis</ReferenceName></Reference>
  </Axis>
  <Axis ID="A1">
    <Name>Other</Name>
    <Reference><ReferenceName>other_axis</ReferenceName></Reference>
  </Axis>
  <Axis ID="A2" external="true">
    <Name>Slide</Name>
    <Reference><ReferenceName>slide_axis_2</ReferenceName></Reference>
  </Axis>
  <Axis ID="A3">
    <Name>Feed</Name>
    <Reference><ReferenceName>feed_axis</ReferenceName></Reference>
    <Description>feed</Description>
  </Axis>
  <Signal ID="SA" userEditable="false">
    <Name>clamp</Name>
    <OnAngle><AbsoluteAngle>30</AbsoluteAngle></OnAngle>
    <OffAngle><BaseAngle>90</BaseAngle><CycleIdent>0</CycleIdent></OffAngle>
    <Reference><ReferenceName>MP1</ReferenceName><ReferenceName>nowhere</ReferenceName></Reference>
  </Signal>
  <Signal ID="SB" external="1">
    <Name>lift</Name>
    <OnAngle><AbsoluteAngle>100</AbsoluteAngle></OnAngle>
    <OffAngle><AbsoluteAngle>200</AbsoluteAngle></OffAngle>
  </Signal>
  <SignalSynchronization>
    <Signal ID="SA" event="ONSTARTVALUECHANGE"/>
    <Signal ID="SB" event="onStartValueChange"/>
  </SignalSynchronization>
</ControllerDefinition>
)";

// A different, small definition: the content that a refused file must leave in place.
constexpr const char* kSmall = R"(<ControllerDefinition>
  <Master ID="M"><Name>Small</Name><UnitList>S</UnitList></Master>
  <Unit ID="S"><Name>station</Name><AxisList>X</AxisList><SignalList>P Q</SignalList></Unit>
  <Axis ID="X"><Name>X</Name><Reference><ReferenceName>x_axis</ReferenceName></Reference></Axis>
  <Signal ID="P"><Name>p</Name><OnAngle><AbsoluteAngle>10</AbsoluteAngle></OnAngle></Signal>
  <Signal ID="Q"><Name>q</Name><OffAngle><AbsoluteAngle>20</AbsoluteAngle></OffAngle></Signal>
  <SignalSynchronization rule="keepEqual">
    <Signal ID="P" event="onStoptValueChange"/>
    <Signal ID="Q" event="onStoptValueChange"/>
  </SignalSynchronization>
</ControllerDefinition>
)";

class ControllerBuilderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        part = Velk::Test::FreshTvcSession();
        tag_t const p = part->GetOMTag();
        // A press model with one operation and one mount point named "MP1".
        PressModelRoot* root = PressModelRootFactory::Create(p);
        SimulationSetup::GetInstance(*part)->SetPressModelRoot(root);
        Operation* operation = OperationFactory::Create(p);
        root->AddLineComponent(operation);
        mountPoint = MountPointFactory::Create(p);
        mountPoint->SetDisplayName(UString("MP1"));
        ASSERT_TRUE(operation->AddMountPoint(mountPoint));

        items = ControlItemManagerFactory::Create(part);
        holders = SignalHolderManagerFactory::Create(part);
        synchronizers = SignalSynchronizerManagerFactory::Create(part);
        controller = SimulationControllerFactory::Instance(part);
        tree = controller->GetControllerTree();
        tree->GetRootController()->SetDisplayName(UString("master"));
    }

    SimulationControllerBuilder* Builder(std::string const& path)
    {
        SimulationControllerBuilder* builder = SimulationControllerBuilderFactory::CreateFromObject(*part, items, controller);
        builder->SetSignalHolderManager(holders);
        builder->SetSignalSynchronizerManager(synchronizers);
        builder->SetControllerDefinitionFilePath(UString(path));
        builder->SetReadFromDefinitionFile(true);
        return builder;
    }

    void Read(std::string const& text)
    {
        SimulationControllerBuilder* builder = Builder(files.Write("definition" + std::to_string(++count) + ".xml", text));
        ASSERT_EQ(builder->validate_nothrow(), 0);
        EXPECT_EQ(builder->commit(), controller->GetTag());
    }

    // Everything a read makes, as text: the tree, the registry, the holders and the synchronizers.
    std::string Content() const
    {
        std::string text = "tree " + tree->GetDisplayName().utf8() + "\n" + Outline(*tree);
        for (AxisControlColumn* column : items->GetAxisControlColumns())
            text += "column " + column->GetDisplayName().utf8() + "/" + column->GetReferenceName().utf8() +
                    (column->IsEnabled() ? " on" : " off") + (column->IsExternal() ? " ext" : "") + "\n";
        for (SignalRecordImpl* signal : items->GetSignals())
            text += "signal " + signal->GetDisplayName().utf8() + " " + std::to_string(signal->GetOnAngle().GetValue()) +
                    "-" + std::to_string(signal->GetOffAngle().GetValue()) + (signal->IsUserEditable() ? "" : " fixed") +
                    (signal->IsExternal() ? " ext" : "") + " holders " + std::to_string(signal->GetObservers().size()) + "\n";
        text += "holders " + std::to_string(holders->GetMountPointSignalHolder().size()) + "\n";
        for (SignalSynchronizer* synchronizer : synchronizers->GetSynchronizers())
            text += "sync " + synchronizer->GetObservedSignal()->GetDisplayName().utf8() + "->" +
                    synchronizer->GetDependentSignal()->GetDisplayName().utf8() +
                    (dynamic_cast<SignalSynchronizerEqualToOnAngle*>(synchronizer->GetRule()) ? " on" : " off") + "\n";
        return text;
    }

    SignalRecordImpl* SignalNamed(const char* name) const
    {
        return items->FindFirstSignal([&](SignalRecordImpl const* s) { return s->GetDisplayName() == UString(name); });
    }

    TempDirectory files;
    int count = 0;
    PART_part* part = nullptr;
    MountPoint* mountPoint = nullptr;
    ControlItemManager* items = nullptr;
    SignalHolderManager* holders = nullptr;
    SignalSynchronizerManager* synchronizers = nullptr;
    SimulationController* controller = nullptr;
    ControllerTree* tree = nullptr;
};

TEST_F(ControllerBuilderTest, DefinitionMakesUnitsAxesSignalsHoldersAndPairs)
{
    Read(kLine);
    EXPECT_EQ(Content(),
              "tree Line\n"
              "Line <>\n"
              "default <Line> a:feed_axis s:lift\n"
              "cam unit <Line>\n"
              "press <Line> s:clamp\n"
              "transfer <press> a:slide_axis\n"
              "column Slide/slide_axis on ext\n"
              "column Feed/feed_axis on\n"
              "signal clamp 30.000000-90.000000 fixed holders 1\n"
              "signal lift 100.000000-200.000000 ext holders 0\n"
              "holders 1\n"
              "sync clamp->lift on\n"
              "sync lift->clamp on\n");
    EXPECT_EQ(tree->GetDescription().utf8(), "press line");
    MountPointSignalHolder* holder = holders->GetMountPointSignalHolder().at(0);
    EXPECT_EQ(holder->GetMountPoint(), mountPoint);
    EXPECT_EQ(holder->GetSignal(), SignalNamed("clamp"));

    // The pair keeps the two on angles equal in master terms: clamp's unit runs 90 ahead of lift's.
    SignalNamed("clamp")->SetOnAngleSynchronized(40.0);
    EXPECT_DOUBLE_EQ(SignalNamed("lift")->GetOnAngle().GetValue(), 310.0);
    SignalNamed("lift")->SetOnAngleSynchronized(20.0);
    EXPECT_DOUBLE_EQ(SignalNamed("clamp")->GetOnAngle().GetValue(), 110.0);
}

// The XML service drops the white space between elements, so indentation changes nothing, the pair of a
// synchronisation included.
TEST_F(ControllerBuilderTest, IndentedAndSingleLineFilesReadTheSame)
{
    Read(kLine);
    std::string const indented = Content();
    std::string const singleLine = std::regex_replace(std::string(kLine), std::regex(">\\s+<"), "><");
    ASSERT_EQ(singleLine.find('\n'), singleLine.size() - 1);
    Read(singleLine);
    EXPECT_EQ(Content(), indented);
}

namespace {

std::string Replaced(std::string text, std::string const& from, std::string const& to)
{
    std::size_t const at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// kLine with the element that starts at the first `start` moved to just before `before`.
std::string Moved(std::string text, std::string const& start, std::string const& end, std::string const& before)
{
    std::size_t const from = text.find(start);
    std::size_t const to = text.find(end, from) + end.size();
    std::string const element = text.substr(from, to - from);
    text.erase(from, to - from);
    return text.insert(text.find(before), element);
}

}  // namespace

// What the reader reads the schema lets through, and it reads the same: definition elements in any
// order around the Master (the units, axes and signals each keeping their own order, which the reader
// follows), list entries separated by any XML white space, a base angle without its cycle (an angle of
// cycle 0, not a silent 0).
TEST_F(ControllerBuilderTest, EquivalentSpellingsReadTheSame)
{
    Read(kLine);
    std::string const expected = Content();
    struct Case {
        const char* name;
        std::string text;
    };
    std::string const line(kLine);
    const Case cases[] = {
        {"master last, pair first",
         Moved(Moved(line, "  <Master", "</Master>\n", "</ControllerDefinition>"), "  <SignalSynchronization",
               "</SignalSynchronization>\n", "  <Unit ID=\"U1\">")},
        {"a signal before the axes, an unlisted unit last",
         Moved(Moved(line, "  <Signal ID=\"SA\"", "</Signal>\n", "  <Axis ID=\"A1\">"), "  <Unit ID=\"U3\">", "</Unit>\n",
               "</ControllerDefinition>")},
        {"tabs and carriage returns in lists",
         Replaced(Replaced(line, "<UnitList>U1 U2</UnitList>", "<UnitList>U1\tU2</UnitList>"),
                  "<AxisList>A2 A9</AxisList>", "<AxisList>\tA2&#13;\nA9&#13;</AxisList>")},
        {"base angle without its cycle",
         Replaced(line, "<BaseAngle>90</BaseAngle><CycleIdent>0</CycleIdent>", "<BaseAngle>90</BaseAngle>")},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        SimulationControllerBuilder* builder = Builder(files.Write("variant" + std::to_string(++count) + ".xml", c.text));
        ASSERT_EQ(builder->validate_nothrow(), 0);
        ASSERT_NO_THROW(builder->commit());
        EXPECT_EQ(Content(), expected);
    }
}

// IDs are optional where the reader can do without them: an axis and a signal without one are made in
// the default unit, a unit without one is named by no list and skipped.
TEST_F(ControllerBuilderTest, DefinitionsWithoutIdsAreRead)
{
    Read(R"(<ControllerDefinition>
  <Axis><Name>Loose</Name><Reference><ReferenceName>loose_axis</ReferenceName></Reference></Axis>
  <Signal><Name>loose</Name><OnAngle><AbsoluteAngle>5</AbsoluteAngle></OnAngle></Signal>
  <Unit><Name>nameless</Name></Unit>
  <Master><Name>Bare</Name><UnitList>U</UnitList></Master>
  <Unit ID="U"><Name>station</Name></Unit>
</ControllerDefinition>
)");
    EXPECT_EQ(Content(),
              "tree Bare\n"
              "Bare <>\n"
              "default <Bare> a:loose_axis s:loose\n"
              "cam unit <Bare>\n"
              "station <Bare>\n"
              "column Loose/loose_axis on\n"
              "signal loose 5.000000-0.000000 holders 0\n"
              "holders 0\n");
}

// Reading again replaces the content: old units go, registered columns and signals are deleted, an
// axis that was never registered (a motion's) stays in the default unit, disabled; old holders and
// synchronizers leave the part at the next update.
TEST_F(ControllerBuilderTest, ReadingAgainReplacesThePreviousContent)
{
    Read(kLine);
    AxisControlColumn* motion = MakeRamp(tree, "motion_axis", 4, 360.0);
    ASSERT_TRUE(tree->AddAxis(motion, tree->FindControllerNode([](ControllerNode* u) {
        return u->GetDisplayName() == UString("transfer");
    })));
    tag_t const oldHolder = holders->GetMountPointSignalHolder().at(0)->GetTag();
    tag_t const oldClamp = SignalNamed("clamp")->GetTag();
    std::vector<tag_t> oldSynchronizers;
    for (SignalSynchronizer* s : synchronizers->GetSynchronizers())
        oldSynchronizers.push_back(s->GetTag());

    Read(kSmall);
    UPDATE_do_update();
    EXPECT_EQ(Content(),
              "tree Small\n"
              "Small <>\n"
              "default <Small> a:motion_axis\n"
              "cam unit <Small>\n"
              "station <Small> a:x_axis s:p s:q\n"
              "column X/x_axis on\n"
              "signal p 10.000000-0.000000 holders 0\n"
              "signal q 0.000000-20.000000 holders 0\n"
              "holders 0\n"
              "sync p->q off\n"
              "sync q->p off\n");
    EXPECT_FALSE(motion->IsEnabled());
    EXPECT_EQ(OM::TagToPointer(oldHolder), nullptr);
    EXPECT_EQ(OM::TagToPointer(oldClamp), nullptr);
    for (tag_t tag : oldSynchronizers)
        EXPECT_EQ(OM::TagToPointer(tag), nullptr);
}

// IDs that name nothing are ignored, a parent that is empty, unknown or the master means the root, and
// an event that is neither keyword ("Stop" for "Stopt") pairs nothing.
TEST_F(ControllerBuilderTest, UnknownReferencesAreIgnored)
{
    System::LogCapture log;
    Read(R"(<ControllerDefinition>
  <Master ID="M"><Name>L</Name><UnitList>A B C nothing</UnitList></Master>
  <Unit ID="A"><Name>a</Name><Synchronization><ParentUnit>nobody</ParentUnit></Synchronization><AxisList>nothing X</AxisList></Unit>
  <Unit ID="B"><Name>b</Name><Synchronization><ParentUnit></ParentUnit></Synchronization><SignalList>ghost P</SignalList></Unit>
  <Unit ID="C"><Name>c</Name><Synchronization><ParentUnit>B</ParentUnit></Synchronization></Unit>
  <Axis ID="X"><Name>X</Name><Reference><ReferenceName>x_axis</ReferenceName></Reference></Axis>
  <Signal ID="P"><Name>p</Name></Signal>
  <Signal ID="Q"><Name>q</Name></Signal>
  <SignalSynchronization><Signal ID="P" event="onStopValueChange"/><Signal ID="Q" event="onStartValueChange"/></SignalSynchronization>
  <SignalSynchronization><Signal ID="P" event="onStartValueChange"/><Signal ID="GHOST" event="onStartValueChange"/></SignalSynchronization>
</ControllerDefinition>)");
    // A synchronisation naming a signal the file lacks is user input: a note names the ID, no assertion.
    EXPECT_TRUE(log.Contains("no signal has the ID GHOST"));
    EXPECT_FALSE(log.Contains("condition"));
    EXPECT_EQ(Content(),
              "tree L\n"
              "L <>\n"
              "default <L> s:q\n"
              "cam unit <L>\n"
              "a <L> a:x_axis\n"
              "b <L> s:p\n"
              "c <b>\n"
              "column X/x_axis on\n"
              "signal p 0.000000-0.000000 holders 0\n"
              "signal q 0.000000-0.000000 holders 0\n"
              "holders 0\n");
}

TEST(ControllerDefinition, EventKeywordsIgnoreCaseButNotSpelling)
{
    struct Case {
        const char* text;
        SignalEventKind kind;
    };
    for (Case const& c : {Case{"onStartValueChange", SignalEventKind::OnAngle},
                          Case{"ONSTARTVALUECHANGE", SignalEventKind::OnAngle},
                          Case{"onstoptvaluechange", SignalEventKind::OffAngle},
                          Case{"onStopValueChange", SignalEventKind::None},
                          Case{"", SignalEventKind::None},
                          Case{"onStartValueChange ", SignalEventKind::None}})
        EXPECT_EQ(ControllerDefinition::ReadEventKind(UString(c.text)), c.kind) << c.text;
}

struct RefusedCase {
    const char* name;
    const char* text;  // null: the file does not exist
    int code;
};

class RefusedDefinition : public ControllerBuilderTest, public ::testing::WithParamInterface<RefusedCase> {};

// A refused file raises its message number and leaves the previous content exactly as it was.
TEST_P(RefusedDefinition, ChangesNothing)
{
    Read(kSmall);
    std::string const before = Content();
    RefusedCase const& c = GetParam();
    std::string const path = c.text ? files.Write("refused.xml", c.text) : (files.Path() / "missing.xml").string();
    SimulationControllerBuilder* builder = Builder(path);
    std::size_t const objects = OM::LiveObjectCount();
    try {
        builder->commit();
        FAIL() << "no error";
    } catch (Error::Exception const& error) {
        EXPECT_EQ(error.askCode(), c.code) << error.what();
    }
    UPDATE_do_update();
    EXPECT_EQ(Content(), before);
    EXPECT_EQ(OM::LiveObjectCount(), objects);
}

INSTANTIATE_TEST_SUITE_P(
    ControllerBuilder, RefusedDefinition,
    ::testing::Values(
        RefusedCase{"Missing", nullptr, 80000133},
        RefusedCase{"NotWellFormed", "<ControllerDefinition><Master>", 80000131},
        RefusedCase{"NoMaster", "<ControllerDefinition><Unit ID=\"U\"/></ControllerDefinition>", 80000131},
        RefusedCase{"UnknownElement", "<ControllerDefinition><Master/><Press/></ControllerDefinition>", 80000131},
        RefusedCase{"AxisWithoutReference",
                    "<ControllerDefinition><Master/><Axis ID=\"A\"><Name>a</Name></Axis></ControllerDefinition>", 80000131},
        RefusedCase{"FlagNotBoolean",
                    "<ControllerDefinition><Master/><Signal ID=\"S\" external=\"yes\"/></ControllerDefinition>", 80000131},
        RefusedCase{"UnitCycleFactorZero",
                    "<ControllerDefinition><Master><UnitList>U</UnitList></Master>"
                    "<Unit ID=\"U\"><CycleFactor>0</CycleFactor></Unit></ControllerDefinition>",
                    80000135},
        RefusedCase{"UnlistedUnitCycleFactorNegative",
                    "<ControllerDefinition><Master><UnitList>U</UnitList></Master><Unit ID=\"U\"/>"
                    "<Unit ID=\"V\"><CycleFactor>-2</CycleFactor></Unit></ControllerDefinition>",
                    80000135},
        RefusedCase{"MasterCycleFactorZero",
                    "<ControllerDefinition><Master><CycleFactor>0</CycleFactor></Master></ControllerDefinition>", 80000135},
        RefusedCase{"AngleNotFinite",
                    "<ControllerDefinition><Master/><Signal ID=\"S\"><OnAngle><AbsoluteAngle>INF</AbsoluteAngle>"
                    "</OnAngle></Signal></ControllerDefinition>",
                    80000180}),
    [](::testing::TestParamInfo<RefusedCase> const& info) { return std::string(info.param.name); });

TEST_F(ControllerBuilderTest, MissingManagersAreRefusedBeforeAnyChange)
{
    Read(kSmall);
    std::string const before = Content();
    std::string const path = files.Write("line.xml", kLine);

    SimulationControllerBuilder* noHolders = Builder(path);
    noHolders->SetSignalHolderManager(nullptr);
    EXPECT_EQ(noHolders->validate_nothrow(), 80000140);
    try {
        noHolders->commit();
        FAIL() << "no error";
    } catch (Error::Exception const& error) {
        EXPECT_EQ(error.askCode(), 80000140);
        EXPECT_EQ(error.askText(), "The signal holder manager could not be found when loading the controller.");
    }
    EXPECT_EQ(Content(), before);

    SimulationControllerBuilder* noItems = SimulationControllerBuilderFactory::CreateFromObject(*part, nullptr, controller);
    noItems->SetSignalHolderManager(holders);
    noItems->SetControllerDefinitionFilePath(UString(path));
    noItems->SetReadFromDefinitionFile(true);
    EXPECT_EQ(noItems->validate_nothrow(), 80000144);
    EXPECT_THROW(noItems->commit(), Error::Exception);
    EXPECT_EQ(Content(), before);

    // Without a synchronizer manager the file's pairs are not made; the old pairs went with the old
    // signals they joined.
    SimulationControllerBuilder* noSynchronizers = Builder(path);
    noSynchronizers->SetSignalSynchronizerManager(nullptr);
    noSynchronizers->commit();
    EXPECT_TRUE(synchronizers->GetSynchronizers().empty());
    EXPECT_TRUE(SignalNamed("clamp")->GetChangeOnObservers().empty());
    EXPECT_EQ(holders->GetMountPointSignalHolder().size(), 1u);
}

TEST_F(ControllerBuilderTest, ValidateChecksFilesThenManagersInOrder)
{
    System::LogCapture log;
    SimulationControllerBuilder* builder = SimulationControllerBuilderFactory::CreateFromObject(*part, nullptr, nullptr);
    EXPECT_EQ(builder->validate_nothrow(), 0);  // read flag off: nothing else is checked
    EXPECT_FALSE(builder->IsInEditMode());
    builder->SetReadFromDefinitionFile(true);
    builder->SetControllerDefinitionFilePath(UString((files.Path() / "none.xml").string()));

    UString const schema = SimulationControllerBuilder::GetValidationSchemaFilePath();
    ASSERT_EQ(CFI_ask_file_exist(schema.utf8_str()), 0) << schema.utf8();
    EXPECT_EQ(builder->validate_nothrow(), 80000133);
    EXPECT_EQ(log.Lines().back(), "Controller definition file does not exist at " + (files.Path() / "none.xml").string() + ".");

    // Both files missing: only the schema is reported.
    System::SearchServices::SetSourceRoot(UString(files.Path().string()));
    log.Clear();
    UString const missingSchema = SimulationControllerBuilder::GetValidationSchemaFilePath();
    EXPECT_EQ(builder->validate_nothrow(), 80000132);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0], "Controller xml validation file could not be found at " + missingSchema.utf8() + ".");
    builder->SetControllerDefinitionFilePath(UString(files.Write("small.xml", kSmall)));
    try {
        builder->commit();
        FAIL() << "no error";
    } catch (Error::Exception const& error) {
        EXPECT_EQ(error.askCode(), 80000144);  // the reader checks the item manager first
    }
    System::SearchServices::SetSourceRoot(UString());

    EXPECT_EQ(builder->validate_nothrow(), 80000140);
    builder->SetSignalHolderManager(holders);
    EXPECT_EQ(builder->validate_nothrow(), 80000144);
}

// Commit creates a controller only when it has none; with the read flag off that is all it does.
TEST_F(ControllerBuilderTest, CommitCreatesTheControllerOnlyWhenMissing)
{
    auto controllers = [&] { return BaseTypes::IteratorByClass(*part, SimulationControllerClassId).size(); };
    std::size_t const before = controllers();
    SimulationControllerBuilder* reuse = SimulationControllerBuilderFactory::CreateFromObject(*part, items, controller);
    EXPECT_TRUE(reuse->IsInEditMode());
    EXPECT_EQ(reuse->commit(), controller->GetTag());
    EXPECT_EQ(controllers(), before);

    SimulationControllerBuilder* fresh = SimulationControllerBuilderFactory::CreateFromObject(*part, nullptr, nullptr);
    tag_t const made = fresh->commit();
    EXPECT_NE(made, controller->GetTag());
    EXPECT_EQ(fresh->GetObject()->GetTag(), made);
    EXPECT_EQ(OM::TagToPointer(made)->GetOMPartTag(), part->GetOMTag());
    EXPECT_EQ(controllers(), before + 1);
    char* name = fresh->ask_journal_class_name();
    EXPECT_STREQ(name, "not_implemented");
    SM_free(name);
}

}  // namespace

// A bounded fuzzing run: mutated definitions are read or refused with a host error, never a crash or
// another exception; a refusal leaves the previous content as it was.
TEST_F(ControllerBuilderTest, MutatedDefinitionsAreReadOrRefusedCleanly)
{
    Velk::Test::InputMutator mutator(20261229);
    int read = 0;
    for (int i = 0; i < 500; ++i) {
        std::string const before = Content();
        SimulationControllerBuilder* builder = Builder(files.Write("mutated.xml", mutator.MutateEither(kLine, i)));
        try {
            builder->commit();
            ++read;
        } catch (Error::Exception const& error) {
            ASSERT_EQ(Content(), before) << "input " << i << ": " << error.askText();
        } catch (std::exception const& error) {
            FAIL() << "input " << i << ": " << error.what();
        }
        OM_delete_object(builder);
    }
    // The mutations must leave readable files too, or the run would test the schema only.
    EXPECT_GT(read, 10);
}
