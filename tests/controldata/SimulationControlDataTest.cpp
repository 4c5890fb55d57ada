/*
 * Checks the control data as a model in memory: finding, creating, cloning, moving and removing
 * columns, then undo and a round trip through a saved part. Each case starts from the fixture's
 * reset session, with a new part and a control data without columns, and fills the list through
 * Add. Columns are objects with tags, and one that the data deletes leaves the list at once but
 * lives until UPDATE_do_update. Cases therefore note the tag first, run the update and then ask
 * Alive. The undo and save cases compare text snapshots of the whole part taken before and after.
 */
#include "ControlDataTestSupport.hpp"

#include "fixtures/OMSnapshot.hpp"
#include "part/Velk_PartFile.hpp"
#include "undo/Velk_Undo.hpp"
#include "update/Velk_Update.hpp"

#include <cmath>
#include <filesystem>

using namespace Velk;
using namespace Velk::Tarvic;
using namespace ControlDataTest;

namespace {

// Takes a tag because a pointer to a deleted object can no longer be used, while its tag can still
// be looked up and then gives null.
bool Alive(tag_t tag)
{
    return OM::TagToPointer(tag) != nullptr;
}

}  // namespace

TEST_F(ControlDataFixture, NewDataHoldsOneCycleAndNoColumn)
{
    EXPECT_EQ(data->GetMaxAngle(), 360.0);
    EXPECT_EQ(data->GetNumberOfCycles(), 1u);
    EXPECT_EQ(data->GetStepSize(), 1.0);
    EXPECT_EQ(data->GetCurrentAngle(), 0.0);
    EXPECT_EQ(data->GetStrokesPerMinute(), 0.0);
    EXPECT_EQ(data->GetRootKimComp(), nullptr);
    EXPECT_TRUE(data->GetControlledAxisNames().empty());
    // The look-up returns a void pointer, so it has to be the address of the interface part of the
    // object. The inner cast moves to that part first, since it may lie at another address than
    // data itself.
    EXPECT_EQ(data->GetInterfaceByTypeInfo(typeid(IControlledAxesData)),
              static_cast<void*>(static_cast<IControlledAxesData*>(data)));
}

// Look-ups go by name without regard to case; the first column of a name in list order answers.
TEST_F(ControlDataFixture, LookupIgnoresCaseAndTakesTheFirstOfEqualNames)
{
    // The value equals the degree, so a value read back tells which degree was used.
    ControlColumn* slide = Add("Slide", [](int i) { return i; });
    ControlColumn* cushion = Add("Cushion", [](int) { return 4.0; });
    ControlColumn* secondSlide = Add("SLIDE", [](int) { return -1.0; });
    EXPECT_EQ(data->GetControlColumnByName("slide"), slide);
    EXPECT_EQ(data->GetControlColumnByName("CUSHION"), cushion);
    EXPECT_EQ(data->GetControlColumnByName("Transfer"), nullptr);
    EXPECT_EQ(data->GetControlColumnByName(""), nullptr);
    EXPECT_TRUE(data->HasAxisControlData("sLiDe"));
    EXPECT_FALSE(data->HasAxisControlData(""));
    EXPECT_EQ(data->GetAxisControlData("Cushion"), static_cast<IAxisControlData*>(cushion));
    EXPECT_EQ(data->GetAxisControlData("none"), nullptr);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Slide", "Cushion", "SLIDE"}));
    EXPECT_EQ(data->GetControlColumn(2), secondSlide);

    // The angle 90.2 takes the value stored for degree 90. Interpolating between 90 and 91 would
    // give 90.2 on this column.
    EXPECT_EQ(data->GetSynchronizedAxisValue("slide", 90.2), 90.0);
    // An axis without a column gives 0.0 rather than an error.
    EXPECT_EQ(data->GetSynchronizedAxisValue("transfer", 90.2), 0.0);
    slide->SetEnable(false);
    // A disabled column drives its axis with 0.0; the later column of the same name does not step in.
    EXPECT_EQ(data->GetSynchronizedAxisValue("slide", 90.2), 0.0);
    // A negative angle is accepted. The column is constant, so this does not depend on which
    // degree is picked.
    EXPECT_EQ(data->GetSynchronizedAxisValue("Cushion", -5.0), 4.0);
}

TEST_F(ControlDataFixture, CreateReturnsTheExistingColumnOrAppendsAZeroOne)
{
    ControlColumn* slide = Add("Slide", [](int) { return 2.0; }, 7);
    // The search ignores case, so "SLIDE" finds the existing column and the list does not grow.
    EXPECT_EQ(data->CreateAxisControlData("SLIDE"), static_cast<IAxisControlData*>(slide));
    EXPECT_EQ(data->GetControlColumnsLength(), 1);

    IAxisControlData* created = data->CreateAxisControlData("Transfer");
    ASSERT_NE(created, nullptr);
    ASSERT_EQ(data->GetControlColumnsLength(), 2);
    ControlColumn* column = data->GetControlColumn(1);
    EXPECT_EQ(created, static_cast<IAxisControlData*>(column));
    EXPECT_EQ(column->GetAxisName(), "Transfer");
    // A created column has its full cycle of 360 values, all 0.0, and the signals compared below
    // are all zero too.
    EXPECT_EQ(column->GetDataOfCycle(0), std::vector<double>(360, 0.0));
    Signals signals{};
    column->GetSignals(signals);
    EXPECT_EQ(signals, Signals{});
}

TEST_F(ControlDataFixture, CloneCopiesValuesAndSignalsOntoTheTarget)
{
    // The source's signals start at 100 and the target's at 0, so a copied signal can be told from
    // the target's own.
    ControlColumn* slide = Add("Slide", [](int i) { return i * 0.5; }, 100);
    ControlColumn* cushion = Add("Cushion", [](int) { return 0.0; }, 0);

    EXPECT_EQ(data->CloneAxisControlData("missing", "Slide"), nullptr);
    // The same name exactly: the source itself, nothing written.
    EXPECT_EQ(data->CloneAxisControlData("Slide", "Slide"), static_cast<IAxisControlData*>(slide));
    // Names differing only in case find the source as the target: it is copied onto itself.
    EXPECT_EQ(data->CloneAxisControlData("Slide", "SLIDE"), static_cast<IAxisControlData*>(slide));
    EXPECT_EQ(data->GetControlColumnsLength(), 2);
    EXPECT_EQ(slide->GetAxisName(), "Slide");
    // The value 359 * 0.5 = 179.5 is still there, so copying the column onto itself did not clear
    // it.
    EXPECT_EQ(slide->GetValue(359), 179.5);

    // An existing target keeps its identity and name and takes both arrays.
    EXPECT_EQ(data->CloneAxisControlData("slide", "cushion"), static_cast<IAxisControlData*>(cushion));
    EXPECT_EQ(cushion->GetAxisName(), "Cushion");
    EXPECT_EQ(cushion->GetDataOfCycle(0), slide->GetDataOfCycle(0));
    // The source has 100 + 10 at degree 10, where the target had 10 before.
    EXPECT_EQ(cushion->GetSignal(10), 110u);

    // A missing target is appended.
    IAxisControlData* copy = data->CloneAxisControlData("Slide", "Copy");
    ASSERT_EQ(data->GetControlColumnsLength(), 3);
    EXPECT_EQ(copy, static_cast<IAxisControlData*>(data->GetControlColumn(2)));
    EXPECT_EQ(data->GetControlColumn(2)->GetAxisName(), "Copy");
    EXPECT_EQ(copy->GetDataOfCycle(0), slide->GetDataOfCycle(0));
    // The last degree, 100 + 359, shows that the signals were copied to the end.
    EXPECT_EQ(data->GetControlColumn(2)->GetSignal(359), 459u);
}

TEST_F(ControlDataFixture, MoveRenamesTheSourceAndReplacesTheTarget)
{
    ControlColumn* slide = Add("Slide", [](int) { return 1.0; });
    ControlColumn* cushion = Add("Cushion", [](int) { return 2.0; });
    // The tag is noted before the move, because the target column is deleted by it and its pointer
    // must not be used after the update.
    tag_t const cushionTag = cushion->GetOMTag();

    EXPECT_EQ(data->MoveAxisControlData("missing", "Slide"), nullptr);
    EXPECT_EQ(data->MoveAxisControlData("Slide", "Slide"), static_cast<IAxisControlData*>(slide));

    // The result is the source column, now under the target's name. The old target has already
    // left the list here, although its object goes only with the update below.
    EXPECT_EQ(data->MoveAxisControlData("slide", "Cushion"), static_cast<IAxisControlData*>(slide));
    EXPECT_EQ(Names(), (std::vector<std::string>{"Cushion"}));
    EXPECT_EQ(data->GetControlColumnByName("cushion"), slide);
    UPDATE_do_update();
    EXPECT_FALSE(Alive(cushionTag));
    EXPECT_TRUE(Alive(slide->GetOMTag()));
}

// A target that differs from the source only in case names the source itself: it is renamed and
// stays, however the search for a column to replace comes out.
TEST_F(ControlDataFixture, MoveToADifferentCaseOfItsNameOnlyRenames)
{
    // The name "slide" fits both the first and the third column, so the move has to tell the
    // source from a column to replace by identity and not by name.
    ControlColumn* slide = Add("Slide", [](int) { return 1.0; });
    ControlColumn* other = Add("Transfer", [](int) { return 2.0; });
    ControlColumn* laterSlide = Add("SLIDE", [](int) { return 3.0; });
    tag_t const laterTag = laterSlide->GetOMTag();

    EXPECT_EQ(data->MoveAxisControlData("Slide", "slide"), static_cast<IAxisControlData*>(slide));
    UPDATE_do_update();
    ASSERT_TRUE(Alive(slide->GetOMTag()));
    EXPECT_EQ(slide->GetAxisName(), "slide");
    EXPECT_EQ(slide->GetValue(0), 1.0);
    // Any other column of the target's name goes.
    EXPECT_FALSE(Alive(laterTag));
    // The renamed column keeps its place, and "Transfer" moves neither its place nor its values'
    // owner.
    EXPECT_EQ(Names(), (std::vector<std::string>{"slide", "Transfer"}));
    EXPECT_EQ(data->GetControlColumn(1), other);
}

TEST_F(ControlDataFixture, RemoveClearsTheEntryCompactsAndDeletesOnRequest)
{
    ControlColumn* a = Add("A", [](int) { return 1.0; });
    ControlColumn* b = Add("B", [](int) { return 2.0; });
    ControlColumn* c = Add("C", [](int) { return 3.0; });
    tag_t const aTag = a->GetOMTag();
    tag_t const bTag = b->GetOMTag();

    // A null column is ignored, even with deletion requested.
    data->RemoveControlColumn(nullptr, true);
    EXPECT_EQ(data->GetControlColumnsLength(), 3);

    // Without the deletion flag the column leaves the list but stays an object of the part, which
    // the look-up after the update shows.
    data->RemoveControlColumn(b, false);
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "C"}));
    UPDATE_do_update();
    EXPECT_TRUE(Alive(bTag));  // only taken off the list

    data->DeleteAxisControlData("a");
    data->DeleteAxisControlData("missing");
    EXPECT_EQ(Names(), (std::vector<std::string>{"C"}));
    // Logged for deletion: it goes at the next update.
    EXPECT_TRUE(Alive(aTag));
    UPDATE_do_update();
    EXPECT_FALSE(Alive(aTag));
    EXPECT_EQ(data->GetControlColumn(0), c);
}

TEST_F(ControlDataFixture, CompressKeepsTheOrderOfTheSetEntries)
{
    ControlColumn* a = Add("A", [](int) { return 1.0; });
    ControlColumn* b = Add("B", [](int) { return 2.0; });
    // Lengthening the list adds null entries behind A and B. Clearing entry 0 and putting A at 3
    // then leaves gaps before, between and after the set entries, with A now behind B.
    data->SetControlColumnsLength(5);
    data->SetControlColumn(0, nullptr);
    data->SetControlColumn(3, a);
    // Entries: null, B, null, A, null.
    data->CompressControlColumns();
    ASSERT_EQ(data->GetControlColumnsLength(), 2);
    EXPECT_EQ(data->GetControlColumn(0), b);
    EXPECT_EQ(data->GetControlColumn(1), a);
    // Two entries are left, so 0 and 1 are the valid indices and 2 is the first one refused.
    EXPECT_EQ(CodeOf([&] { data->GetControlColumn(2); }), OM::OM_INDEX_OUT_OF_RANGE);
    EXPECT_EQ(CodeOf([&] { data->SetControlColumnsLength(-1); }), OM::OM_INDEX_OUT_OF_RANGE);

    // AddControlColumn compacts first, so the new column follows the set entries.
    data->SetControlColumnsLength(4);
    ControlColumn* c = Add("C", [](int) { return 3.0; });
    ASSERT_EQ(data->GetControlColumnsLength(), 3);
    EXPECT_EQ(data->GetControlColumn(2), c);
}

TEST_F(ControlDataFixture, RemoveAllDeletesEveryColumnAndDeletingTheDataTakesItsColumns)
{
    std::vector<tag_t> tags;
    for (const char* name : {"A", "B", "C"})
        tags.push_back(Add(name, [](int) { return 1.0; })->GetOMTag());
    data->DeleteAllAxisControlData();
    EXPECT_EQ(data->GetControlColumnsLength(), 0);
    UPDATE_do_update();
    for (tag_t tag : tags)
        EXPECT_FALSE(Alive(tag));

    // The columns are owned by the data.
    tag_t const kept = Add("Kept", [](int) { return 1.0; })->GetOMTag();
    // No update is run here: deleting the data directly takes its column along at once. The
    // fixture's data pointer is invalid from here on, and the next SetUp sets a new one.
    OM_delete_object(data);
    EXPECT_FALSE(Alive(kept));
}

TEST_F(ControlDataFixture, AbstractBaseOperationsRaise)
{
    // The base's own bodies, reached through a qualified call.
    EXPECT_EQ(CodeOf([&] { data->ControlledAxesData::GetMaxAngle(); }), OM::OM_ABSTRACT_METHOD);
    EXPECT_EQ(CodeOf([&] { data->ControlledAxesData::GetAxisControlData("A"); }), OM::OM_ABSTRACT_METHOD);
    EXPECT_EQ(CodeOf([&] { data->ControlledAxesData::MoveAxisControlData("A", "B"); }), OM::OM_ABSTRACT_METHOD);
    // Creating an object of the abstract class fails with a code of its own, different from that
    // of calling one of its methods.
    EXPECT_EQ(CodeOf([&] { OM::ObjectFactory::CreateObject(ControlledAxesDataClassId, 1, nullptr); }),
              OM::OM_CANNOT_CREATE_CLASS);
}

// Edits are undone to a mark like any other object-manager change, removed columns included.
TEST_F(ControlDataFixture, UndoRestoresColumnsAndTheirValues)
{
    Add("A", [](int i) { return i; });
    Add("B", [](int) { return 2.0; });
    // Snapshot and mark both come after the columns are added and before the first edit, so the
    // undo must lead back to exactly this state.
    std::string const before = Velk::Test::Snapshot(part->GetOMTag());
    UNDO_HM_mark_t mark = UNDO_HM_set_mark("\"Control Data Test\"");
    // A takes the name B and the old B is deleted. With the new values and the added column, the
    // undo has to reverse a rename, a deletion, a value change and a creation.
    data->MoveAxisControlData("A", "B");
    data->GetControlColumn(0)->SetDataInCycle(0, std::vector<double>{5.0, 6.0});
    data->CreateAxisControlData("C");
    // The update carries out the deletion of the old B, so the undo has to bring back an object
    // that is really gone.
    UPDATE_do_update();
    // Proves that the edits show in the snapshot; otherwise the equality after the undo would say
    // nothing.
    EXPECT_NE(Velk::Test::Snapshot(part->GetOMTag()), before);
    ASSERT_EQ(UNDO_HM_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(Velk::Test::Snapshot(part->GetOMTag()), before);
    EXPECT_EQ(Names(), (std::vector<std::string>{"A", "B"}));
}

// Stored parts hold this model: saving and loading keeps every column and attribute.
TEST_F(ControlDataFixture, SaveAndLoadKeepTheModel)
{
    // Most sine values have no short decimal form, so exact equality after loading shows that the
    // doubles are not rounded on the way.
    ControlColumn* a = Add("Slide", [](int i) { return std::sin(i * 0.01); }, 1u << 20);
    // Signals this large do not fit a double exactly, so they would change if stored as one. The
    // base plus the degree wraps to 0 at degree 256, which is well defined for unsigned numbers.
    Add("Cushion", [](int) { return -3.25; }, 0xFFFFFFFFFFFFFF00ull);
    a->SetEnable(false);
    data->SetCurrentAngle(12.5);
    data->SetStepSize(0.5);
    data->SetStrokesPerMinute(14.0);
    // The snapshot of the loaded part is made with the same two arguments, as the texts could not
    // be compared otherwise.
    std::string const before = Velk::Test::Snapshot(part->GetOMTag(), false, false);

    std::filesystem::path const file = std::filesystem::temp_directory_path() / "tarvic_controldata_roundtrip.vprt";
    Part::SavePart(*part, file.string());
    // The session is emptied before loading, so what is found afterwards comes from the file. The
    // fixture's pointers belong to the old session and are not used past this line.
    OM::ResetSession();
    Velk::PART_part* loaded = Part::LoadPart(file.string());
    // The file is removed before the result is checked, so a failed load does not leave it behind.
    std::filesystem::remove(file);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(Velk::Test::Snapshot(loaded->GetOMTag(), false, false), before);

    // The data is looked up by its class in the loaded part, and exactly one must be there.
    std::vector<OM::Object*> found = OM::ObjectsOfClass(loaded->GetOMTag(), SimulationControlDataClassId);
    ASSERT_EQ(found.size(), 1u);
    auto* again = static_cast<SimulationControlData*>(found.front());
    EXPECT_EQ(again->GetStepSize(), 0.5);
    EXPECT_EQ(again->GetCurrentAngle(), 12.5);
    ControlColumn* slide = again->GetControlColumnByName("slide");
    ASSERT_NE(slide, nullptr);
    EXPECT_FALSE(slide->IsEnabled());
    EXPECT_EQ(slide->GetValue(100), std::sin(100 * 0.01));
    // The base ends in 00, so degree 3 gives the same number ending in 03, with all 64 bits kept.
    EXPECT_EQ(again->GetControlColumnByName("cushion")->GetSignal(3), 0xFFFFFFFFFFFFFF03ull);
}
