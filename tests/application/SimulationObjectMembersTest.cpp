// The automation members of the simulation objects on the sample press line: the setup's links, the
// axis columns' value tables, the control item manager's finds and scope filters, the signal record and
// the client data store.
#include "fixtures/HostResults.hpp"
#include "fixtures/SetUpPressLine.hpp"

#include "system/Velk_Error.hpp"
#include "system/Velk_Memory.hpp"
#include "tarvicmod/client/ind/Tarvic_ClientDataStore.hpp"
#include "tarvicmod/client/ind/kr_tarvic_client_data_store_korr.hpp"
#include "tarvicmod/signal/ind/kr_tarvic_signal_record_korr.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_AxisControlColumn.hpp"
#include "tarvicmod/simulationcontroller/ind/Tarvic_ControlItemManager.hpp"
#include "tarvicmod/simulationcontroller/ind/kr_tarvic_axis_control_column_korr.hpp"
#include "tarvicmod/simulationcontroller/ind/kr_tarvic_control_item_manager_korr.hpp"
#include "tarvicmod/simulationsetup/ind/Tarvic_SimulationSetup.hpp"
#include "tarvicmod/simulationsetup/ind/kr_tarvic_simulation_setup_korr.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Velk;
using namespace Velk::Tarvic;
using Test::Take;

// Reduces the records to UTF-8 display names in the order given, so one comparison with a literal
// list checks which signals are there and how they are ordered.
std::vector<std::string> Names(std::vector<SignalRecordImpl*> const& signals)
{
    std::vector<std::string> names;
    for (SignalRecordImpl* signal : signals)
        names.push_back(signal->GetDisplayName().utf8());
    return names;
}

// Gives every test the control item manager of the sample line with a known set of signals, so the
// tests may address signals by index.
class SimulationObjectMembers : public Test::SetUpPressLineFixture {
protected:
    void SetUp() override
    {
        // The base set-up has to come first, because the next line already asks LineSetup() for
        // the setup of the line.
        SetUpPressLineFixture::SetUp();
        items = LineSetup()->GetControlItemManager();
        // This order is what later tests rely on: index 0 is the OP10 clamp, index 1 the OP20
        // clamp. A failed ASSERT in SetUp makes GoogleTest skip the test body, so no test indexes
        // into a different list.
        ASSERT_EQ(Names(items->GetSignals()), (std::vector<std::string>{"OP10 clamp", "OP20 clamp", "transfer grip"}));
    }

    // Borrowed from the line's setup; the fixture does not delete it.
    ControlItemManager* items = nullptr;
};

TEST_F(SimulationObjectMembers, SetupHandsOutItsLinksAndRefusesANullSetup)
{
    ControlItemManager* manager = nullptr;
    // The address 0x1 is a marker that is compared but not dereferenced. It tells an output that
    // was left alone from one that was set to null.
    ClientDataStore* store = reinterpret_cast<ClientDataStore*>(0x1);
    // A null setup is answered with the return code 80000122 and no exception, and the outputs
    // stay as they were.
    EXPECT_EQ(SimulationSetupJournalImpl::GetControlItemManager(nullptr, &manager), 80000122);
    EXPECT_EQ(SimulationSetupJournalImpl::GetClientDataStore(nullptr, &store), 80000122);
    EXPECT_EQ(SimulationSetupJournalImpl::SetClientDataStore(nullptr, nullptr), 80000122);
    EXPECT_EQ(store, reinterpret_cast<ClientDataStore*>(0x1));

    ASSERT_EQ(SimulationSetupJournalImpl::GetControlItemManager(LineSetup(), &manager), 0);
    EXPECT_EQ(manager, items);
    // The setup starts without a store. That is a success with null as the answer, and the marker
    // from above must be overwritten by it.
    ASSERT_EQ(SimulationSetupJournalImpl::GetClientDataStore(LineSetup(), &store), 0);
    EXPECT_EQ(store, nullptr);
    ClientDataStore* made = ClientDataStoreFactory::Create(owner);
    ASSERT_EQ(SimulationSetupJournalImpl::SetClientDataStore(LineSetup(), made), 0);
    ASSERT_EQ(SimulationSetupJournalImpl::GetClientDataStore(LineSetup(), &store), 0);
    // Pointer equality shows that the setup links the very object it was given, not a copy.
    EXPECT_EQ(store, made);

    // A part whose setup has no registry yet answers null, not an error.
    PART_part* bare = Part::CreatePart("bare");
    // manager still holds the line's manager here, so the null checked below must have been
    // written by this call.
    ASSERT_EQ(SimulationSetupJournalImpl::GetControlItemManager(SimulationSetup::GetInstance(*bare), &manager), 0);
    EXPECT_EQ(manager, nullptr);
}

// The steps build on each other: the sample table is replaced by three values, the refused calls
// must leave those three, and a count of 0 then empties the table. Changing the order breaks the
// length checks.
TEST_F(SimulationObjectMembers, ColumnValuesGoOutAndInAsWholeTables)
{
    // The column is looked up by its reference name, which is a different text from the display
    // name used by the journal finds.
    AxisControlColumn* slide = items->FindFirstAxis(
        [](AxisControlColumn const* axis) { return axis->GetReferenceName() == UString("OP10_SLIDE_AXIS"); });
    ASSERT_NE(slide, nullptr);
    // The expected values are copied before SetValues replaces the table, and they are read from
    // the column directly, so GetValues is checked against a second way of reading.
    std::vector<double> stored;
    for (double value : slide->GetValuesRange())
        stored.push_back(value);
    // With more than three values stored, setting three must shorten the table; a leftover tail
    // would show in the next comparison.
    ASSERT_GT(stored.size(), 3u);

    int count = -1;
    double* values = nullptr;
    ASSERT_EQ(AxisControlColumnJournalImpl::GetValues(slide, &count, &values), 0);
    EXPECT_EQ(Take(count, values), stored);

    double const three[3] = {1.5, -2.0, 7.25};
    ASSERT_EQ(AxisControlColumnJournalImpl::SetValues(slide, 3, three), 0);
    ASSERT_EQ(AxisControlColumnJournalImpl::GetValues(slide, &count, &values), 0);
    EXPECT_EQ(Take(count, values), (std::vector<double>{1.5, -2.0, 7.25}));

    // Refused without touching the table: a negative count, and values missing for a positive one.
    EXPECT_EQ(AxisControlColumnJournalImpl::SetValues(slide, -1, three), 68);
    EXPECT_EQ(AxisControlColumnJournalImpl::SetValues(slide, 2, nullptr), 68);
    // Still the 3 of the last accepted set, not the 2 of the refused one.
    EXPECT_EQ(slide->GetValuesLength(), 3);

    // Null values are allowed when the count is 0, though the same null was refused above for a
    // count of 2. This is how a table is emptied.
    ASSERT_EQ(AxisControlColumnJournalImpl::SetValues(slide, 0, nullptr), 0);
    EXPECT_EQ(slide->GetValuesLength(), 0);
    // Both outputs start with wrong values, so the 0 and the null below prove that GetValues wrote
    // them. An empty table comes back as a null array.
    count = -1;
    values = reinterpret_cast<double*>(0x1);
    ASSERT_EQ(AxisControlColumnJournalImpl::GetValues(slide, &count, &values), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(values, nullptr);

    // The period passes the attribute's range check or nothing is stored.
    double angle = 0.0;
    ASSERT_EQ(AxisControlColumnJournalImpl::GetMaxAngle(slide, &angle), 0);
    EXPECT_EQ(angle, 360.0);
    // An angle out of range is reported by an exception, whereas a bad count in SetValues is
    // reported by the return code 68. Callers have to be ready for both.
    EXPECT_THROW(AxisControlColumnJournalImpl::SetMaxAngle(slide, -1.0), Error::Exception);
    EXPECT_EQ(slide->GetMaxAngle().GetValue(), 360.0);
    // A period longer than one turn of 360 is accepted.
    ASSERT_EQ(AxisControlColumnJournalImpl::SetMaxAngle(slide, 720.0), 0);
    ASSERT_EQ(AxisControlColumnJournalImpl::GetMaxAngle(slide, &angle), 0);
    EXPECT_EQ(angle, 720.0);
}

// Finds compare display names exactly and take the first record in registry order.
TEST_F(SimulationObjectMembers, FindsTakeTheFirstRecordOfTheExactName)
{
    // The twin is added after the sample's signals, so two records now match "OP20 clamp" and the
    // expected hit is the earlier one at index 1.
    SignalRecordImpl* twin = SignalRecordImplFactory::Create(owner, UString("OP20 clamp"));
    items->AddSignal(twin);
    SignalRecordImpl* found = reinterpret_cast<SignalRecordImpl*>(0x1);
    // A null name returns 0 and leaves the output untouched, while a name that matches nothing
    // writes null, as the table below shows.
    EXPECT_EQ(ControlItemManagerJournalImpl::FindSignalRecordByDisplayName(items, nullptr, &found), 0);
    EXPECT_EQ(found, reinterpret_cast<SignalRecordImpl*>(0x1));
    // Different case, a trailing blank and an empty name all miss. The output variable is shared
    // by the rows, so the first miss must replace the hit of the row before it.
    for (auto const& [name, expected] : std::vector<std::pair<const char*, SignalRecordImpl*>>{
             {"OP20 clamp", items->GetSignals()[1]}, {"op20 clamp", nullptr}, {"OP20 clamp ", nullptr}, {"", nullptr}}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(ControlItemManagerJournalImpl::FindSignalRecordByDisplayName(items, name, &found), 0);
        EXPECT_EQ(found, expected);
    }
    EXPECT_NE(found, twin);

    AxisControlColumn* axis = reinterpret_cast<AxisControlColumn*>(0x1);
    EXPECT_EQ(ControlItemManagerJournalImpl::FindAxisControlColumnByDisplayName(items, nullptr, &axis), 0);
    EXPECT_EQ(axis, reinterpret_cast<AxisControlColumn*>(0x1));
    AxisControlColumn* first = items->GetAxisControlColumns().at(0);
    // Searching by the first column's own name ties the expected result to registry order instead
    // of to a literal from the sample.
    ASSERT_EQ(ControlItemManagerJournalImpl::FindAxisControlColumnByDisplayName(
                  items, first->GetDisplayName().utf8_str(), &axis),
              0);
    EXPECT_EQ(axis, first);
    ASSERT_EQ(ControlItemManagerJournalImpl::FindAxisControlColumnByDisplayName(items, "no such axis", &axis), 0);
    EXPECT_EQ(axis, nullptr);
}

// The angles are stored as they come, outside the cycle too, and the synchronised partner does not follow.
TEST_F(SimulationObjectMembers, SignalAnglesAreStoredUnchanged)
{
    std::vector<SignalRecordImpl*> const signals = items->GetSignals();
    // Read before the sets, so the last check compares the partner's angle with its earlier value.
    double const partnerOn = signals[1]->GetOnAngle().GetValue();
    ASSERT_EQ(SignalRecordJournalImpl::SetOnAngle(signals[0], 400.0), 0);
    ASSERT_EQ(SignalRecordJournalImpl::SetOffAngle(signals[0], -30.0), 0);
    double angle = 0.0;
    // One variable serves both reads; the two angles differ, so the second check cannot pass on
    // the first result.
    ASSERT_EQ(SignalRecordJournalImpl::GetOnAngle(signals[0], &angle), 0);
    EXPECT_EQ(angle, 400.0);
    ASSERT_EQ(SignalRecordJournalImpl::GetOffAngle(signals[0], &angle), 0);
    EXPECT_EQ(angle, -30.0);
    EXPECT_EQ(signals[1]->GetOnAngle().GetValue(), partnerOn);
}

TEST_F(SimulationObjectMembers, ScopesFilterSignalsAndColumnsByTheirExternalFlag)
{
    std::vector<SignalRecordImpl*> const signals = items->GetSignals();
    // One external signal among three splits the list, so scopes 1 and 2 give different answers
    // that are not empty.
    signals[1]->SetExternal(true);
    struct Case {
        int scope;
        std::vector<std::string> names;
    };
    // Scope 1 keeps the signals that are not external, scope 2 the external ones. Scope 0 gives
    // the whole list, and so does 7: an unknown scope is neither an error nor an empty result.
    // Registry order is kept in every case.
    for (Case const& c : std::vector<Case>{{1, {"OP10 clamp", "transfer grip"}},
                                           {2, {"OP20 clamp"}},
                                           {0, {"OP10 clamp", "OP20 clamp", "transfer grip"}},
                                           {7, {"OP10 clamp", "OP20 clamp", "transfer grip"}}}) {
        SCOPED_TRACE(c.scope);
        int count = -1;
        SignalRecordImpl** array = nullptr;
        ASSERT_EQ(ControlItemManagerJournalImpl::GetSignals(items, c.scope, &count, &array), 0);
        EXPECT_EQ(Names(Take(count, array)), c.names);
    }

    std::vector<AxisControlColumn*> const columns = items->GetAxisControlColumns();
    ASSERT_FALSE(columns.empty());
    int count = -1;
    AxisControlColumn** axes = reinterpret_cast<AxisControlColumn**>(0x1);
    // No column is external yet, so the filter leaves nothing: the answer is success with count 0
    // and a null array, which replaces both preset values.
    ASSERT_EQ(ControlItemManagerJournalImpl::GetAxisControlColumns(items, 2, &count, &axes), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(axes, nullptr);
    columns.back()->SetExternal(true);
    ASSERT_EQ(ControlItemManagerJournalImpl::GetAxisControlColumns(items, 2, &count, &axes), 0);
    EXPECT_EQ(Take(count, axes), std::vector<AxisControlColumn*>{columns.back()});
    ASSERT_EQ(ControlItemManagerJournalImpl::GetAxisControlColumns(items, 0, &count, &axes), 0);
    // Scope 0 still lists the column just marked external, and in its old place.
    EXPECT_EQ(Take(count, axes), columns);
}

TEST_F(SimulationObjectMembers, ClientDataStoreKeepsTextsAndRefusesNullKeys)
{
    // The store is used on its own here, without being linked to a setup.
    ClientDataStore* store = ClientDataStoreFactory::Create(owner);
    int count = -1;
    char** keys = reinterpret_cast<char**>(0x1);
    ASSERT_EQ(ClientDataStoreJournalImpl::GetKeys(store, &count, &keys), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(keys, nullptr);

    char* value = nullptr;
    ASSERT_EQ(ClientDataStoreJournalImpl::Get(store, "never set", &value), 0);
    // A key that was never set reads as an empty text with code 0, so a caller has to ask Exists
    // to learn whether the key is there.
    EXPECT_EQ(Take(value), "");
    // "b" is set before "a" on purpose: the listing further down expects "a", "b", so keys do not
    // come back in the order they were set.
    ASSERT_EQ(ClientDataStoreJournalImpl::Set(store, "b", "two"), 0);
    ASSERT_EQ(ClientDataStoreJournalImpl::Set(store, "a", "one"), 0);
    EXPECT_EQ(ClientDataStoreJournalImpl::Set(store, "a", nullptr), 80000143);
    EXPECT_EQ(ClientDataStoreJournalImpl::Set(store, nullptr, "x"), 80000143);
    // The refused set with a null value must not have erased or changed the text stored before it.
    ASSERT_EQ(ClientDataStoreJournalImpl::Get(store, "a", &value), 0);
    EXPECT_EQ(Take(value), "one");
    bool exists = false;
    ASSERT_EQ(ClientDataStoreJournalImpl::Exists(store, "b", &exists), 0);
    EXPECT_TRUE(exists);
    EXPECT_EQ(ClientDataStoreJournalImpl::Get(store, nullptr, &value), 80000143);
    EXPECT_EQ(ClientDataStoreJournalImpl::Exists(store, nullptr, &exists), 80000143);
    EXPECT_EQ(ClientDataStoreJournalImpl::Delete(store, nullptr), 80000143);

    ASSERT_EQ(ClientDataStoreJournalImpl::GetKeys(store, &count, &keys), 0);
    // Fatal on a mismatch, because the loop below indexes the array by this count.
    ASSERT_EQ(count, 2);
    std::vector<std::string> listed;
    // The keys are separate strings beside the array that points to them. They are taken first and
    // the array is freed afterwards; freed earlier, its pointers could no longer be read.
    for (int i = 0; i < count; ++i)
        listed.push_back(Take(keys[i]));
    SM_free(keys);
    EXPECT_EQ(listed, (std::vector<std::string>{"a", "b"}));

    // Deleting "a" leaves "b" behind, so Clear still has an entry to remove.
    ASSERT_EQ(ClientDataStoreJournalImpl::Delete(store, "a"), 0);
    ASSERT_EQ(ClientDataStoreJournalImpl::Exists(store, "a", &exists), 0);
    EXPECT_FALSE(exists);
    ASSERT_EQ(ClientDataStoreJournalImpl::Clear(store), 0);
    ASSERT_EQ(ClientDataStoreJournalImpl::GetKeys(store, &count, &keys), 0);
    EXPECT_EQ(count, 0);
}

}  // namespace
