// The press model definition reader on the sample press line and on small definitions that show its
// rules: creation order by ID, first ID wins, shared and orphan press geometries, lenient numbers and
// keywords, refusals that leave the part unchanged, undo, save and load.
#include "tarvicmod/cushioncontrol/ind/Tarvic_CushionControl.hpp"
#include "tarvicmod/mountpoint/ind/Tarvic_MountPoint.hpp"
#include "PressModelTestLine.hpp"

#include "fixtures/InputMutator.hpp"
#include "fixtures/OMSnapshot.hpp"

#include "tarvicmod/machineadjustment/ind/Tarvic_MachineAdjustment.hpp"
#include "tarvicmod/mountpoint/ind/Tarvic_MountPoint.hpp"
#include "tarvicmod/setpressmodel/ind/Tarvic_PressModelXmlParser.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_Operation.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_PressGeometry.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_PressModelRoot.hpp"
#include "tarvicmod/utilities/ind/Tarvic_UtilObjectQueries.hpp"

#include "system/Velk_Error.hpp"
#include "undo/Velk_Undo.hpp"

#include <cmath>
#include <filesystem>

using namespace Velk;
using namespace Velk::Tarvic;
using Velk::Test::PressModelTestLine;

namespace {

// Keeps the order of the input, so one comparison with an expected list checks which operations
// exist and how they are ordered. The pointers are dereferenced unchecked, so the list must hold
// no null.
std::vector<std::string> Names(std::vector<Operation*> const& objects)
{
    std::vector<std::string> names;
    for (Operation* object : objects)
        names.push_back(object->GetDisplayName().utf8());
    return names;
}

// The same for other element types. The name is read through the TVCData base, so T must derive
// from TVCData or the cast does not compile.
template <class T>
std::vector<std::string> DisplayNames(std::vector<T*> const& objects)
{
    std::vector<std::string> names;
    for (T* object : objects)
        names.push_back(static_cast<TVCData*>(object)->GetDisplayName().utf8());
    return names;
}

// Replaces the object pointers, which differ from run to run, by display names that a test can
// write down. Objects with equal names fall together into one entry and the last one visited wins,
// so a definition checked this way needs distinct names.
std::map<std::string, std::string> ByName(PressModelXmlParser::TvcDataReferenceMap const& map)
{
    std::map<std::string, std::string> byName;
    for (auto const& [object, text] : map)
        byName[object->GetDisplayName().utf8()] = text.utf8();
    return byName;
}

std::string SampleDefinitionPath()
{
    return std::string(TARVIC_SOURCE_ROOT) + "/examples/press_model_definitions/press_line.xml";
}

// Turns the outcome of a call into a number: the code of the host exception, or 0 when the call
// returns normally. Exceptions of other types pass through and fail the calling test.
int CodeOf(std::function<void()> const& call)
{
    try {
        call();
    } catch (Error::Exception const& error) {
        return error.askCode();
    }
    return 0;
}

}  // namespace

// The sample definition gives the tree it states, in ID order, with the texts of its references.
TEST(PressModelXmlParser, SampleDefinitionGivesItsTree)
{
    PressModelTestLine line;
    // Constructing the parser reads no tree yet; the checks around Parse show that IsParsed
    // changes with that call.
    PressModelXmlParser parser(line.setup->GetTag(), SampleDefinitionPath());
    EXPECT_FALSE(parser.IsParsed());
    PressModelRoot* root = parser.Parse();
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(parser.IsParsed());
    // The tree must be created in the owning part, not in the press model part that was loaded as
    // its component.
    EXPECT_EQ(root->GetOMPartTag(), line.owner->GetTag());
    EXPECT_EQ(root->GetDisplayName(), "PRESS_LINE");

    std::vector<Operation*> const operations = root->GetLineComponents();
    ASSERT_EQ(Names(operations), (std::vector<std::string>{"OP10", "OP20", "TRANSFER"}));
    Operation* op10 = operations[0];
    EXPECT_EQ(op10->GetOperationIndex(), 0);
    EXPECT_EQ(operations[2]->GetOperationIndex(), 2);
    EXPECT_EQ(op10->GetLineComponentType(), LineComponentType::PRESSSTATION);
    EXPECT_EQ(operations[2]->GetLineComponentType(), LineComponentType::TRANSFER);
    for (Operation* operation : operations)
        EXPECT_EQ(operation->GetParent(), static_cast<ILineComponentParent*>(root));

    ASSERT_EQ(op10->GetMountPoints().size(), 1u);
    MountPoint* upperDie = op10->GetMountPoints()[0];
    EXPECT_EQ(upperDie->GetDisplayName(), "OP10 upper die");
    EXPECT_EQ(upperDie->GetMountType(), TVC_MountLocationTypes_t::UPPERDIE);
    EXPECT_EQ(upperDie->GetParent(), static_cast<IMountPointParent*>(op10));
    EXPECT_EQ(operations[2]->GetMountPoints()[0]->GetMountType(), TVC_MountLocationTypes_t::TRANSFERTOOLING);

    std::vector<PressGeometry*> const geometries = op10->GetPressGeometries();
    ASSERT_EQ(DisplayNames(geometries), (std::vector<std::string>{"OP10 slide", "OP10 bolster"}));
    EXPECT_EQ(geometries[0]->GetComponentType(), TVC_PressComponentTypes_t::SLIDE);
    EXPECT_EQ(geometries[1]->GetComponentType(), TVC_PressComponentTypes_t::BOLSTER);

    ASSERT_EQ(root->GetMachineAdjustments().size(), 1u);
    MachineAdjustment* adjustment = root->GetMachineAdjustments()[0];
    // The operation and the root list the same adjustment objects, not copies, so a change made
    // through one is seen through the other.
    EXPECT_EQ(op10->GetMachineAdjustments(), root->GetMachineAdjustments());
    EXPECT_EQ(adjustment->GetMinOffset(), -50.0);
    EXPECT_EQ(adjustment->GetMaxOffset(), 50.0);
    EXPECT_EQ(adjustment->GetDefaultHeight(), 10.0);
    // The current offset starts at the default height of the definition, here 10 within the limits
    // -50 to 50.
    EXPECT_EQ(adjustment->GetCurrentHeightOffset(), 10.0);
    EXPECT_EQ(adjustment->GetParents().size(), 2u);

    // The map covers machine adjustments, press geometries and mount points together, seven
    // objects in the sample. The operations themselves are not in it; their control unit texts are
    // in a map of their own, checked further down.
    EXPECT_EQ(ByName(parser.GetTvcDataToKinematicReferenceMap()),
              (std::map<std::string, std::string>{{"OP10 shut height", "OP10_ADJ"},
                                                  {"OP10 slide", "OP10_SLIDE"},
                                                  {"OP10 bolster", "OP10_BOLSTER"},
                                                  {"OP20 slide", "OP20_SLIDE"},
                                                  {"OP20 bolster", "OP20_BOLSTER"},
                                                  {"OP10 upper die", "OP10_UD"},
                                                  {"transfer arm", "TRANSFER"}}));
    EXPECT_EQ(ByName(parser.GetTvcDataToAxisReferenceMap()),
              (std::map<std::string, std::string>{{"OP10 shut height", "OP10_ADJ_AXIS"}}));
    auto const units = parser.GetLineComponentToControlUnitReferenceMap();
    ASSERT_EQ(units.size(), 3u);
    EXPECT_EQ(units.at(op10), "PRESS10");

    // Every kinematic reference of the sample names a component of the sample press model.
    for (auto const& entry : parser.GetTvcDataToKinematicReferenceMap()) {
        auto const& text = entry.second;
        bool found = false;
        // The callback overwrites found at each visit, so the result holds only because returning
        // true ends the traversal at the match. A callback that went on would let a later
        // component reset found to false.
        line.model->TraverseOnly([&](KinematicComponent* component) {
            found = component->GetIDString() == text;
            return found;
        });
        EXPECT_TRUE(found) << text;
    }

    // A second Parse reads nothing: the same root, even with the file gone.
    TempDirectory copy;
    // Works on a temporary copy because the file is deleted below, which must not happen to the
    // sample itself.
    std::string const moved = copy.Write("d.xml", Velk::Test::ReadSourceFile("examples/press_model_definitions/press_line.xml"));
    PressModelXmlParser again(line.setup->GetTag(), moved);
    PressModelRoot* first = again.Parse();
    std::filesystem::remove(moved);
    EXPECT_EQ(again.Parse(), first);
    // The result is remembered per parser, not per setup: a second parser on the same setup builds
    // a second root beside the first.
    EXPECT_NE(first, root);
    // A copy made after parsing takes the parsed state along. The file is already gone, so the
    // copy could not get this root by reading again.
    PressModelXmlParser copied = again;
    EXPECT_EQ(copied.Parse(), first);
    EXPECT_EQ(copied.GetTvcDataToKinematicReferenceMap().size(), 7u);
}

// Line components are made in byte-wise ID order and the first of an ID wins; geometries are made
// once, for the line components that reference them; keywords are read leniently, numbers by the
// host's number rule (blanks and a leading sign allowed).
TEST(PressModelXmlParser, OrderSharingNumbersAndKeywords)
{
    PressModelTestLine line;
    TempDirectory files;
    // The line components stand in the file as 2, 10, 10 (DUP), 1, spread over two LineComponents
    // blocks that are read as one set. The references include an unknown ID, a repeated one and a
    // geometry that nobody uses, and the numbers carry signs, blanks and exponents.
    std::string const path = files.Write("d.xml", R"(<PressModelDefinition name="R">
  <PressGeometries>
    <PressGeometry ID="G1" name="g1" kinematicReference="OP10_SLIDE" type="slide"/>
    <PressGeometry ID="G2" name="g2" type="Bolster"/>
    <PressGeometry ID="G3" name="g3" type="SLIDE"/>
  </PressGeometries>
  <MachineAdjustments>
    <MachineAdjustment ID="A" name="a" maxValue="+1e2" minValue=" -2.5e1 " defaultValue="12.5"/>
  </MachineAdjustments>
  <LineComponents>
    <LineComponent ID="2" name="two" type="pressStation">
      <PressGeometries><PressGeometry REFID="G1"/><PressGeometry REFID="NOPE"/></PressGeometries>
    </LineComponent>
    <LineComponent ID="10" name="ten" number=" +3" type="SLIDES">
      <PressGeometries><PressGeometry REFID="G1"/><PressGeometry REFID="G1"/><PressGeometry REFID="G2"/></PressGeometries>
      <MachineAdjustments><MachineAdjustment REFID="A"/></MachineAdjustments>
    </LineComponent>
  </LineComponents>
  <LineComponents>
    <LineComponent ID="10" name="DUP"/>
    <LineComponent ID="1" name="one" number="-7"><MountPoints><MountPoint ID="M" type="UpperCushion"/></MountPoints></LineComponent>
  </LineComponents>
</PressModelDefinition>)");
    PressModelXmlParser parser(line.setup->GetTag(), path);
    PressModelRoot* root = parser.Parse();
    std::vector<Operation*> const operations = root->GetLineComponents();
    // Compared as bytes, "1" comes before "10" and "10" before "2", so the order is one, ten, two.
    // Neither the file order nor the number attribute decides it: by number (-7, 3, 0) two would
    // come before ten. The later component with ID 10 is dropped, so the name DUP does not appear.
    ASSERT_EQ(Names(operations), (std::vector<std::string>{"one", "ten", "two"}));
    Operation* one = operations[0];
    Operation* ten = operations[1];
    Operation* two = operations[2];
    EXPECT_EQ(one->GetOperationIndex(), -7);
    EXPECT_EQ(ten->GetOperationIndex(), 3);
    // A missing number attribute gives index 0, while a number that is present but no integer is
    // refused, as the NumberWithText case below shows.
    EXPECT_EQ(two->GetOperationIndex(), 0);
    EXPECT_EQ(two->GetLineComponentType(), LineComponentType::PRESSSTATION);
    // "SLIDES" is no known line component type. An unknown keyword falls back to NONE and does not
    // refuse the definition, unlike a bad number.
    EXPECT_EQ(ten->GetLineComponentType(), LineComponentType::NONE);
    EXPECT_EQ(one->GetMountPoints()[0]->GetMountType(), TVC_MountLocationTypes_t::UPPERCUSHION);

    // G1 is one object with both line components as parents; G3 is never made.
    ASSERT_EQ(DisplayNames(ten->GetPressGeometries()), (std::vector<std::string>{"g1", "g2"}));
    // This component also references NOPE, which no geometry defines; the reference is skipped and
    // the rest of the component is still read.
    ASSERT_EQ(DisplayNames(two->GetPressGeometries()), (std::vector<std::string>{"g1"}));
    PressGeometry* shared = ten->GetPressGeometries()[0];
    EXPECT_EQ(two->GetPressGeometries()[0], shared);
    // The component ten names G1 twice, yet it appears once in its list and counts once as a
    // parent: two parents, not three.
    EXPECT_EQ(shared->GetParents().size(), 2u);
    EXPECT_EQ(shared->GetComponentType(), TVC_PressComponentTypes_t::SLIDE);
    EXPECT_EQ(ten->GetPressGeometries()[1]->GetComponentType(), TVC_PressComponentTypes_t::BOLSTER);
    // Each object that is made gets an entry, even without a kinematicReference attribute, so code
    // that resolves the references must expect blank texts. G3 was not made and has no entry.
    EXPECT_EQ(ByName(parser.GetTvcDataToKinematicReferenceMap()),
              (std::map<std::string, std::string>{{"g1", "OP10_SLIDE"}, {"g2", ""}, {"a", ""}, {"", ""}}));

    MachineAdjustment* adjustment = root->GetMachineAdjustments()[0];
    // "+1e2" reads as 100 and " -2.5e1 " as -25, so the limits are -25 to 100 and the default of
    // 12.5 lies between them.
    EXPECT_EQ(adjustment->GetMaxOffset(), 100.0);
    EXPECT_EQ(adjustment->GetMinOffset(), -25.0);
    EXPECT_EQ(adjustment->GetDefaultHeight(), 12.5);
    EXPECT_EQ(adjustment->GetCurrentHeightOffset(), 12.5);
    EXPECT_EQ(ten->GetMachineAdjustments().size(), 1u);
    // One line component references the adjustment, so the second parent is the root, which lists
    // it as well.
    EXPECT_EQ(adjustment->GetParents().size(), 2u);
    // One entry per line component that was made, although none of them states a control unit
    // here. An entry in this map therefore does not prove that a reference was given.
    EXPECT_EQ(parser.GetLineComponentToControlUnitReferenceMap().size(), 3u);
}

/// A definition with one machine adjustment "ADJ" of the given value attributes, used by a line component.
const char* MachineAdjustmentDefinition(std::string const& values)
{
    // The texts live as long as the suite's parameters, which keep the pointers.
    static std::vector<std::unique_ptr<std::string>> texts;
    // Each string is held through its own pointer, so it stays at its address when the vector
    // grows and the pointers returned earlier remain valid. Strings stored directly in the vector
    // would be moved on growth.
    texts.push_back(std::make_unique<std::string>(
        "<PressModelDefinition><MachineAdjustments><MachineAdjustment ID=\"ADJ\" name=\"adj\" " + values +
        "/></MachineAdjustments><LineComponents><LineComponent ID=\"1\"><MachineAdjustments>"
        "<MachineAdjustment REFID=\"ADJ\"/></MachineAdjustments></LineComponent></LineComponents>"
        "</PressModelDefinition>"));
    return texts.back()->c_str();
}

// One row of the refusal table. The name becomes the suffix of the test name, so it must be unique
// in the table and consist of characters that GoogleTest accepts there. The text is a plain
// pointer so that null can stand for a missing file, which differs from a file without content.
struct Refusal {
    const char* name;
    const char* text;  // null: no file at all
    // Must not be 0, because CodeOf returns 0 for a definition that was accepted.
    int code;
};

// Holds no state of its own; each case builds a fresh line in the test body, so no case sees what
// another one left behind.
class PressModelXmlParserRefusal : public ::testing::TestWithParam<Refusal> {};

// A refused definition raises its number and leaves the part exactly as it was.
TEST_P(PressModelXmlParserRefusal, LeavesThePartUnchanged)
{
    PressModelTestLine line;
    TempDirectory files;
    std::string const path = GetParam().text == nullptr ? (files.Path() / "missing.xml").string()
                                                        : files.Write("d.xml", GetParam().text);
    // Taken before the parser exists, so a change made by its constructor would show up as well as
    // one made by Parse.
    std::string const before = Velk::Test::Snapshot(line.owner->GetTag());
    PressModelXmlParser parser(line.setup->GetTag(), path);
    EXPECT_EQ(CodeOf([&] { parser.Parse(); }), GetParam().code);
    EXPECT_FALSE(parser.IsParsed());
    // A refusal must not leave half-filled reference maps behind, whose keys would point to
    // objects that are not in the part.
    EXPECT_TRUE(parser.GetTvcDataToKinematicReferenceMap().empty());
    EXPECT_EQ(Velk::Test::Snapshot(line.owner->GetTag()), before);
    EXPECT_TRUE(Util::FindOperations(line.owner).empty());
}

// The table shows three groups of codes: 80000166 when there is no file, 80000167 when the text,
// its structure or a value is not valid, and 80000168 when a cushion control lacks its mount
// points or names one mount point for both roles. The limits are checked against each other too:
// minimum 5 with maximum -5 is refused, and so is default 6 in the range -5 to 5. 1e400 is well
// written but beyond the range of a double. A new rule of the reader needs a row here.
INSTANTIATE_TEST_SUITE_P(
    Definitions, PressModelXmlParserRefusal,
    ::testing::Values(
        Refusal{"Missing", nullptr, 80000166},
        Refusal{"NotWellFormed", "<PressModelDefinition name=\"x\"><LineComponents>", 80000167},
        Refusal{"LineComponentUnderRoot", "<PressModelDefinition><LineComponent ID=\"1\"/></PressModelDefinition>",
                80000167},
        Refusal{"OtherRoot", "<PressModel/>", 80000167},
        // The host reader refuses entities that would read other files.
        Refusal{"ExternalEntity",
                "<!DOCTYPE PressModelDefinition [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                "<PressModelDefinition name=\"&x;\"/>",
                80000167},
        Refusal{"CushionWithoutMounts",
                "<PressModelDefinition><LineComponents><LineComponent ID=\"1\"><MountPoints><MountPoint ID=\"M\"/>"
                "</MountPoints><CushionControls><CushionControl ID=\"C\"/></CushionControls></LineComponent>"
                "</LineComponents></PressModelDefinition>",
                80000168},
        Refusal{"CushionOnItsOwnDrive",
                "<PressModelDefinition><LineComponents><LineComponent ID=\"1\"><CushionControls>"
                "<CushionControl ID=\"C\" cushionMountPointID=\"M\" driveMountPointID=\"M\"/></CushionControls>"
                "</LineComponent></LineComponents></PressModelDefinition>",
                80000168},
        // Machine adjustment values that would turn placements NaN or break their own range, and a line
        // component number that is no integer.
        Refusal{"DefaultNoNumber", MachineAdjustmentDefinition(R"(minValue="-5" maxValue="5" defaultValue="abc")"), 80000167},
        Refusal{"DefaultEmpty", MachineAdjustmentDefinition(R"(minValue="-5" maxValue="5" defaultValue="")"), 80000167},
        Refusal{"DefaultMissing", MachineAdjustmentDefinition(R"(minValue="-5" maxValue="5")"), 80000167},
        Refusal{"MaxInfinite", MachineAdjustmentDefinition(R"(minValue="-5" maxValue="INF" defaultValue="0")"), 80000167},
        Refusal{"MaxOverflows", MachineAdjustmentDefinition(R"(minValue="-5" maxValue="1e400" defaultValue="0")"), 80000167},
        Refusal{"MinNaN", MachineAdjustmentDefinition(R"(minValue="nan" maxValue="5" defaultValue="0")"), 80000167},
        Refusal{"MinAboveMax", MachineAdjustmentDefinition(R"(minValue="5" maxValue="-5" defaultValue="0")"), 80000167},
        Refusal{"DefaultOutsideLimits", MachineAdjustmentDefinition(R"(minValue="-5" maxValue="5" defaultValue="6")"), 80000167},
        Refusal{"NumberWithText",
                "<PressModelDefinition><LineComponents><LineComponent ID=\"1\" number=\"3rd\"/></LineComponents>"
                "</PressModelDefinition>",
                80000167}),
    [](::testing::TestParamInfo<Refusal> const& info) { return std::string(info.param.name); });

// A cushion control hangs under its operation with its cushion mount point and the mount point that
// drives it.
TEST(PressModelXmlParser, CushionControlIsMadeWithItsMountPoints)
{
    PressModelTestLine line;
    TempDirectory files;
    // D and L are declared in the same line component as the control that refers to them. Their
    // types differ, so the checks below would notice if cushion and drive were swapped.
    std::string const path = files.Write(
        "d.xml", "<PressModelDefinition name=\"x\"><LineComponents><LineComponent ID=\"1\"><MountPoints>"
                 "<MountPoint ID=\"D\" type=\"UPPERDIE\"/><MountPoint ID=\"L\" type=\"LOWERCUSHION\"/></MountPoints>"
                 "<CushionControls><CushionControl ID=\"C\" cushionMountPointID=\"L\" driveMountPointID=\"D\"/>"
                 "</CushionControls></LineComponent></LineComponents></PressModelDefinition>");
    PressModelXmlParser parser(line.setup->GetTag(), path);
    PressModelRoot* root = parser.Parse();
    ASSERT_NE(root, nullptr);
    std::vector<Operation*> const operations = root->GetLineComponents();
    ASSERT_EQ(operations.size(), 1u);
    std::vector<CushionControl*> const cushions = operations[0]->GetCushionControls();
    ASSERT_EQ(cushions.size(), 1u);
    ASSERT_NE(cushions[0]->GetCushionMount(), nullptr);
    EXPECT_EQ(cushions[0]->GetCushionMount()->GetMountType(), TVC_MountLocationTypes_t::LOWERCUSHION);
    ASSERT_NE(cushions[0]->GetDrive(), nullptr);
    // GetDrive returns a more general type, and the cast to MountPoint is unchecked. It is valid
    // here because the definition names mount point D as the drive.
    EXPECT_EQ(static_cast<MountPoint*>(cushions[0]->GetDrive())->GetMountType(), TVC_MountLocationTypes_t::UPPERDIE);
}

// The tree goes with an undo to a mark set before the parse, and comes back from a saved part.
TEST(PressModelXmlParser, UndoAndSaveLoad)
{
    PressModelTestLine line;
    // The snapshot after the undo must be taken with the same two flags, or the texts could not be
    // compared.
    std::string const before = Velk::Test::Snapshot(line.owner->GetTag(), false, false);
    UNDO_HM_mark_t const mark = UNDO_HM_set_mark("\"Set Press Model\"");
    PressModelXmlParser parser(line.setup->GetTag(), SampleDefinitionPath());
    PressModelRoot* root = parser.Parse();
    // The tag is fetched while the root is alive. After the undo the pointer must not be used any
    // more, and the tag is what is left to ask whether the object still exists.
    tag_t const rootTag = root->GetTag();
    // Linking the root to the setup also happens after the mark, so the undo has to take back both
    // the tree and this link; the setup is checked for it below.
    line.setup->SetPressModelRoot(root);
    ASSERT_EQ(UNDO_HM_undo_to_mark(mark, "\"Set Press Model\""), 0);
    ASSERT_EQ(UNDO_HM_delete_mark(mark, "\"Set Press Model\""), 0);
    EXPECT_EQ(OM::TagToPointer(rootTag), nullptr);
    EXPECT_EQ(line.setup->GetPressModelRoot(), nullptr);
    EXPECT_EQ(Velk::Test::Snapshot(line.owner->GetTag(), false, false), before);

    // A new parser is needed: the first one remembers its result and would return the root that
    // the undo has removed.
    PressModelXmlParser again(line.setup->GetTag(), SampleDefinitionPath());
    line.setup->SetPressModelRoot(again.Parse());
    // The session is reset before the part is loaded, so the pointers in line and the roots from
    // above are no longer valid. From here on everything is reached from the loaded part.
    PART_part* loaded = line.SaveAndReload();
    std::vector<Operation*> const operations = Util::FindOperations(loaded);
    ASSERT_EQ(Names(operations), (std::vector<std::string>{"OP10", "OP20", "TRANSFER"}));
    EXPECT_EQ(operations[0]->GetMountPoints()[0]->GetMountType(), TVC_MountLocationTypes_t::UPPERDIE);
    EXPECT_EQ(operations[0]->GetMachineAdjustments()[0]->GetDefaultHeight(), 10.0);
    EXPECT_EQ(DisplayNames(operations[1]->GetPressGeometries()), (std::vector<std::string>{"OP20 slide", "OP20 bolster"}));
}

// A refused machine adjustment value names the file, the attribute, the element and the text.
TEST(PressModelXmlParser, RefusedValueNamesTheElement)
{
    PressModelTestLine line;
    TempDirectory files;
    // The definition is well formed and both limits are valid, so the default value is the one
    // thing to refuse and the message can be compared in full.
    std::string const path = files.Write("d.xml", MachineAdjustmentDefinition(R"(minValue="-5" maxValue="5" defaultValue="ten")"));
    PressModelXmlParser parser(line.setup->GetTag(), path);
    // Written out instead of using CodeOf, because the text of the exception is wanted here and
    // CodeOf keeps just the number.
    try {
        parser.Parse();
        FAIL() << "accepted";
    } catch (Velk::Error::Exception const& error) {
        // An exact comparison: the message carries the full path, and any change to its wording in
        // the reader has to be made here too.
        EXPECT_EQ(error.askText(), "The press model definition file " + path +
                                       " is not valid: the attribute \"defaultValue\" of the machine adjustment "
                                       "\"ADJ\": \"ten\" is no decimal number.");
    }
}

// A bounded fuzzing run: mutated definitions are read or refused with a host error, never a crash or
// another exception; a refusal leaves the part exactly as it was.
TEST(PressModelXmlParser, MutatedDefinitionsAreReadOrRefusedCleanly)
{
    // One line serves all 300 inputs, since building it saves and loads a part. That is why each
    // turn must put the part back as it was.
    PressModelTestLine line;
    TempDirectory files;
    std::string const sample = Velk::Test::ReadSourceFile("examples/press_model_definitions/press_line.xml");
    Velk::Test::InputMutator mutator(3101);
    int read = 0;
    for (int i = 0; i < 300; ++i) {
        std::string const path = files.Write("mutated.xml", mutator.MutateEither(sample, i));
        // Taken anew in each turn, after the previous turn was undone and before the parser is
        // constructed, so a difference belongs to the current input.
        std::string const before = Velk::Test::Snapshot(line.owner->GetTag());
        UNDO_HM_mark_t const mark = UNDO_HM_set_mark("\"Fuzz\"");
        // Needs to be a new parser each turn; a parser that has read a definition once returns
        // that root again without looking at the file.
        PressModelXmlParser parser(line.setup->GetTag(), path);
        try {
            parser.Parse();
            // Reached only when Parse returns, so it counts the definitions that were accepted.
            ++read;
        } catch (Velk::Error::Exception const& error) {
            // Compared before the undo below. After the undo, anything that a refused parse left
            // behind would already be gone and the check would prove nothing.
            ASSERT_EQ(Velk::Test::Snapshot(line.owner->GetTag()), before) << "input " << i << ": " << error.askText();
        } catch (std::exception const& error) {
            // Reached by exceptions that the handler above did not take, so a standard library
            // error escaping from the reader fails the test with the number of its input.
            FAIL() << "input " << i << ": " << error.what();
        }
        // A tree that was read goes again, so that every input starts from the same part.
        ASSERT_EQ(UNDO_HM_undo_to_mark(mark, nullptr), 0);
        // Undoing to a mark does not remove it, so it is deleted here; otherwise one mark per
        // input would pile up over the run.
        UNDO_HM_delete_mark(mark, nullptr);
    }
    // The mutations must leave readable files too, or the run would test the schema only.
    EXPECT_GT(read, 10);
}
