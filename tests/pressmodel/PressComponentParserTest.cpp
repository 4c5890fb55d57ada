// The press model tree from the classification names of the sample press line's components, and from
// small variants that show the rules: the first component is the root, objects before the first
// operation are skipped, adjustments need an axis, operations win over adjustments.
#include "tarvicmod/cushioncontrol/ind/Tarvic_CushionControl.hpp"
#include "PressModelTestLine.hpp"

#include "fixtures/OMSnapshot.hpp"

#include "tarvicmod/machineadjustment/ind/Tarvic_MachineAdjustment.hpp"
#include "tarvicmod/mountpoint/ind/Tarvic_MountPoint.hpp"
#include "tarvicmod/setpressmodel/ind/Tarvic_PressComponentParser.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_Operation.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_PressGeometry.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_PressModelRoot.hpp"
#include "tarvicmod/utilities/ind/Tarvic_UtilObjectQueries.hpp"

#include "system/Velk_Error.hpp"
#include "undo/Velk_Undo.hpp"

using namespace Velk;
using namespace Velk::Tarvic;
using Velk::Test::PressModelTestLine;

namespace {

// Keeps the order of the input and drops nothing, so comparing the result with a list of names
// checks count, order and identity at once. The cast to TVCData lets the same helper take
// operations, press geometries, mount points and machine adjustments.
template <class T>
std::vector<std::string> DisplayNames(std::vector<T*> const& objects)
{
    std::vector<std::string> names;
    for (T* object : objects)
        names.push_back(static_cast<TVCData*>(object)->GetDisplayName().utf8());
    return names;
}

// Every object is bound to the component it is named after.
void ExpectBound(TVCData const& object)
{
    // A failed ASSERT leaves only this helper, not the calling test, so callers carry on with
    // their next object. Here it keeps the next line from going through a null component.
    ASSERT_NE(object.GetKinematicComponent(), nullptr) << object.GetDisplayName();
    EXPECT_EQ(object.GetKinematicComponent()->GetIDString(), object.GetDisplayName());
}

}  // namespace

// The sample press line: two press stations and a transfer station whose arm is a transfer tooling mount
// point; each operation is the kind of station its children belong to.
TEST(PressComponentParser, SamplePressLineGivesItsTree)
{
    PressModelTestLine line;
    PressComponentParser parser(line.setup->GetTag(), line.model);
    EXPECT_EQ(parser.GetCamCollisionFacetingTolerance(), 0.01);
    PressModelRoot* root = parser.Parse();
    ASSERT_NE(root, nullptr);
    // Parsing again with the same parser has to return the tree already built, not a second one.
    EXPECT_EQ(parser.Parse(), root);
    // The parser is given the setup's tag, yet the tree is created in the part of the line's
    // owner.
    EXPECT_EQ(root->GetOMPartTag(), line.owner->GetTag());
    EXPECT_EQ(root->GetDisplayName(), "LINE");
    ExpectBound(*root);

    std::vector<Operation*> const operations = root->GetLineComponents();
    // Has to be an ASSERT, because the three entries are indexed right below.
    ASSERT_EQ(DisplayNames(operations), (std::vector<std::string>{"OP10", "OP20", "TRANSFER_STATION"}));
    // Indices count from 0 in the order of the line components, so the transfer station, third in
    // the list, has 2.
    EXPECT_EQ(operations[0]->GetOperationIndex(), 0);
    EXPECT_EQ(operations[1]->GetOperationIndex(), 1);
    EXPECT_EQ(operations[2]->GetOperationIndex(), 2);
    Operation* op10 = operations[0];
    Operation* op20 = operations[1];
    Operation* transfer = operations[2];
    EXPECT_EQ(op10->GetLineComponentType(), LineComponentType::PRESSSTATION);
    EXPECT_EQ(op20->GetLineComponentType(), LineComponentType::PRESSSTATION);
    EXPECT_EQ(transfer->GetLineComponentType(), LineComponentType::TRANSFER);
    // The cast gives both sides the same interface type; with several base classes the address of
    // the interface may differ from that of the object.
    EXPECT_EQ(op10->GetParent(), static_cast<ILineComponentParent*>(root));

    EXPECT_EQ(DisplayNames(op10->GetPressGeometries()), (std::vector<std::string>{"OP10_SLIDE", "OP10_BOLSTER"}));
    EXPECT_EQ(op10->GetPressGeometries()[0]->GetComponentType(), TVC_PressComponentTypes_t::SLIDE);
    EXPECT_EQ(op10->GetPressGeometries()[1]->GetComponentType(), TVC_PressComponentTypes_t::BOLSTER);
    EXPECT_EQ(DisplayNames(op20->GetPressGeometries()), (std::vector<std::string>{"OP20_SLIDE", "OP20_BOLSTER"}));

    ASSERT_EQ(DisplayNames(op10->GetMountPoints()), (std::vector<std::string>{"OP10_UD"}));
    MountPoint* upperDie = op10->GetMountPoints()[0];
    EXPECT_EQ(upperDie->GetMountType(), TVC_MountLocationTypes_t::UPPERDIE);
    EXPECT_EQ(upperDie->GetParent(), static_cast<IMountPointParent*>(op10));
    // OP20 counts as a press station above although it has no mount point, so a mount point is not
    // a condition for that type.
    EXPECT_TRUE(op20->GetMountPoints().empty());
    ASSERT_EQ(DisplayNames(transfer->GetMountPoints()), (std::vector<std::string>{"TRANSFER"}));
    EXPECT_EQ(transfer->GetMountPoints()[0]->GetMountType(), TVC_MountLocationTypes_t::TRANSFERTOOLING);
    // A mount point answers with the index of the operation it hangs under, here 2 for
    // TRANSFER_STATION.
    EXPECT_EQ(transfer->GetMountPoints()[0]->AskOperationIndex(), 2);

    ASSERT_EQ(DisplayNames(root->GetMachineAdjustments()), (std::vector<std::string>{"OP10_ADJ"}));
    MachineAdjustment* adjustment = root->GetMachineAdjustments()[0];
    // The operation and the root list the very same adjustment object, not two copies, which fits
    // the two parents expected below.
    EXPECT_EQ(op10->GetMachineAdjustments(), root->GetMachineAdjustments());
    EXPECT_EQ(adjustment->GetMinOffset(), -50.0);
    EXPECT_EQ(adjustment->GetMaxOffset(), 50.0);
    EXPECT_EQ(adjustment->GetDefaultHeight(), 10.0);
    // Right after the parse the current offset equals the default height of 10, which lies inside
    // the limits of -50 and 50.
    EXPECT_EQ(adjustment->GetCurrentHeightOffset(), 10.0);
    EXPECT_EQ(adjustment->GetParents().size(), 2u);

    for (Operation* operation : operations) {
        ExpectBound(*operation);
        for (TVCData* child : operation->GetChildren())
            ExpectBound(*child);
    }
    // Finalize ran on every object.
    EXPECT_TRUE(upperDie->IsOutOfDate());
}

// One press line written as text and the tree expected from it. In the text a component line holds
// the name, the parent ("-" for the root) and the classification names; an axis line starts with
// the component it belongs to.
struct Variant {
    // Also becomes the suffix of the generated test's name, so it must be unique and made of
    // letters, digits or underscores.
    const char* name;
    const char* description;
    std::vector<std::string> operations;      // display names, in order
    // Flattened over the operations, so it does not tell which operation owns a child; the cases
    // below have at most one operation.
    std::vector<std::string> children;        // display names of every operation's children, in order
    std::vector<std::string> adjustments;     // the root's machine adjustments
};

class PressComponentParserVariant : public ::testing::TestWithParam<Variant> {};

TEST_P(PressComponentParserVariant, GivesItsTree)
{
    PressModelTestLine line(GetParam().description);
    // The parser is a temporary that is gone after this statement, while the tree is read further
    // down, so the tree must not depend on the parser's lifetime.
    PressModelRoot* root = PressComponentParser(line.setup->GetTag(), line.model).Parse();
    ASSERT_NE(root, nullptr);
    std::vector<std::string> children;
    for (Operation* operation : root->GetLineComponents())
        for (TVCData* child : operation->GetChildren())
            children.push_back(child->GetDisplayName().utf8());
    EXPECT_EQ(DisplayNames(root->GetLineComponents()), GetParam().operations);
    EXPECT_EQ(children, GetParam().children);
    EXPECT_EQ(DisplayNames(root->GetMachineAdjustments()), GetParam().adjustments);
}

// In the first case R carries TVC_OPER but is the first component, so it is the root and no
// operation results. In the second, D and B precede O and vanish, whereas A, also before O, still
// reaches the root's adjustments because it has an axis. In the third, O has an axis and both
// TVC_OPER and TVC_ADJ and ends up only as an operation; A has TVC_ADJ without an axis and appears
// nowhere, while P and N become children in the order of the text.
INSTANTIATE_TEST_SUITE_P(
    Models, PressComponentParserVariant,
    ::testing::Values(
        Variant{"OnlyRoot", "component R - TVC_OPER\n", {}, {}, {}},
        Variant{"BeforeFirstOperationSkipped",
                "component R - TVC_SYS\n"
                "component D R TVC_IFC,TVC_LD\n"
                "component B R TVC_SYS,TVC_LD\n"
                "component A R TVC_SYS,TVC_ADJ\n"
                "axis A AA linear origin 0 0 0 x 1 0 0 z 0 0 1 limits -1 1 value 0.5\n"
                "component O R TVC_SYS,TVC_OPER\n"
                "component M O TVC_IFC,TVC_TFP\n",
                {"O"},
                {"M"},
                {"A"}},
        Variant{"OperationWinsAndAdjustmentNeedsAnAxis",
                "component R - TVC_SYS\n"
                "component O R TVC_SYS,TVC_OPER,TVC_ADJ\n"
                "axis O OA linear origin 0 0 0 x 1 0 0 z 0 0 1\n"
                "component A O TVC_SYS,TVC_ADJ\n"
                "component P O TVC_IFC,TVC_UD,TVC_LD\n"
                "component N O TVC_SYS,TVC_UC\n",
                {"O"},
                {"P", "N"},
                {}}),
    [](::testing::TestParamInfo<Variant> const& info) { return std::string(info.param.name); });

// A cushion component under an operation becomes a cushion control of that operation, of the kind its
// drive classification names, and makes the operation a press station.
TEST(PressComponentParser, CushionComponentBecomesACushionControl)
{
    struct Case {
        const char* driveClasses;
        CushionControlType type;
    };
    // The two descriptions differ only in the classes of C. L below it carries TVC_LC both times,
    // so the upper case also shows that the kind is taken from C itself and not from its child.
    for (Case const& c : {Case{"TVC_SYS,TVC_LC,TVC_CON", CushionControlType::LOWERCUSHION},
                          Case{"TVC_SYS,TVC_UC,TVC_CON", CushionControlType::UPPERCUSHION}}) {
        PressModelTestLine line(std::string("component R - TVC_SYS\n"
                                            "component O R TVC_SYS,TVC_OPER\n"
                                            "component U O TVC_IFC,TVC_UD\n"
                                            "component C O ") +
                                c.driveClasses +
                                "\n"
                                "axis C CA linear origin 0 0 0 x 1 0 0 z 0 0 1\n"
                                "component L C TVC_IFC,TVC_LC\n");
        PressComponentParser parser(line.setup->GetTag(), line.model);
        PressModelRoot* root = parser.Parse();
        ASSERT_NE(root, nullptr);
        std::vector<Operation*> const operations = root->GetLineComponents();
        ASSERT_EQ(operations.size(), 1u);
        // Exactly one: L under the cushion component must not produce a second control.
        ASSERT_EQ(operations[0]->GetCushionControls().size(), 1u) << c.driveClasses;
        EXPECT_EQ(operations[0]->GetCushionControls()[0]->GetCushionControlType(), c.type) << c.driveClasses;
        EXPECT_EQ(operations[0]->GetLineComponentType(), LineComponentType::PRESSSTATION);
    }
}

// The tree goes with an undo to a mark set before the parse, and comes back from a saved part.
TEST(PressComponentParser, UndoAndSaveLoad)
{
    PressModelTestLine line;
    // Taken before the mark and the parse, so that it can be compared with the state after the
    // undo.
    std::string const before = Velk::Test::Snapshot(line.owner->GetTag(), false, false);
    UNDO_HM_mark_t const mark = UNDO_HM_set_mark("\"Set Press Model\"");
    PressModelRoot* root = PressComponentParser(line.setup->GetTag(), line.model).Parse();
    // The tag is kept because the undo removes the object behind the pointer; afterwards only a
    // lookup by tag can show that it is gone.
    tag_t const rootTag = root->GetTag();
    ASSERT_EQ(UNDO_HM_undo_to_mark(mark, "\"Set Press Model\""), 0);
    ASSERT_EQ(UNDO_HM_delete_mark(mark, "\"Set Press Model\""), 0);
    EXPECT_EQ(OM::TagToPointer(rootTag), nullptr);
    // The lookup covers the root alone; the snapshot would also reveal other objects or changes
    // left behind in the owner's part.
    EXPECT_EQ(Velk::Test::Snapshot(line.owner->GetTag(), false, false), before);

    // The first tree was undone, so a new parser builds another, which is attached to the setup
    // before saving.
    line.setup->SetPressModelRoot(PressComponentParser(line.setup->GetTag(), line.model).Parse());
    PART_part* loaded = line.SaveAndReload();
    // From here on everything is reached through the loaded part, not through pointers obtained
    // before the save.
    std::vector<Operation*> const operations = Util::FindOperations(loaded);
    ASSERT_EQ(DisplayNames(operations), (std::vector<std::string>{"OP10", "OP20", "TRANSFER_STATION"}));
    EXPECT_EQ(operations[1]->GetOperationIndex(), 1);
    ASSERT_EQ(operations[0]->GetMountPoints().size(), 1u);
    EXPECT_EQ(operations[0]->GetMountPoints()[0]->GetMountType(), TVC_MountLocationTypes_t::UPPERDIE);
    // The link to the kinematic component has to survive the reload too, not just the names and
    // types.
    ExpectBound(*operations[0]->GetMountPoints()[0]);
    EXPECT_EQ(operations[0]->GetMachineAdjustments()[0]->GetMaxOffset(), 50.0);
}
