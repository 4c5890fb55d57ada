/*
 * Checks a manager that holds links to axis columns and signals: adding, filtering by the external
 * flag, searching by predicate, and deleting. Its lists are separate from the controller tree, so
 * adding an item here puts it under no unit; only the reset test places items in both. Each test
 * gets a new manager in the part made by the controller fixture. List results are mostly compared
 * by display name, which checks content and order together.
 */
#include "ControllerTestSupport.hpp"

#include "tarvicmod/simulationcontroller/ind/Tarvic_ControlItemManager.hpp"
#include "system/Velk_Memory.hpp"
#include "update/Velk_Update.hpp"

using namespace ControllerTest;

namespace {

class ControlItems : public ControllerFixture {
protected:
    void SetUp() override
    {
        // Has to run first: it resets the session and creates the part that owns the manager.
        ControllerFixture::SetUp();
        items = ControlItemManagerFactory::Create(part);
    }

    // Only creates the signal; the test still has to pass it to AddSignal.
    SignalRecordImpl* MakeSignal(const char* name, bool external)
    {
        SignalRecordImpl* signal = SignalRecordImplFactory::Create(part, UString(name));
        signal->SetExternal(external);
        return signal;
    }

    ControlItemManager* items = nullptr;
};

// A template, so that the column and signal lists share it; the item type needs only
// GetDisplayName.
template <class T>
std::vector<std::string> Names(std::vector<T*> const& list)
{
    std::vector<std::string> names;
    for (T* item : list)
        names.push_back(item->GetDisplayName().utf8());
    return names;
}

}  // namespace

TEST_F(ControlItems, ItemsAreRegisteredOnce)
{
    AxisControlColumn* column = MakeRamp(part, "a", 4, 360);
    SignalRecordImpl* signal = MakeSignal("s", false);
    // The result tells whether a link was added: a repeat gives false and the list keeps its one
    // entry.
    EXPECT_TRUE(items->AddAxisControlColumn(column));
    EXPECT_FALSE(items->AddAxisControlColumn(column));
    EXPECT_TRUE(items->AddSignal(signal));
    EXPECT_FALSE(items->AddSignal(signal));
    EXPECT_EQ(items->GetAxisControlColumns().size(), 1u);
    EXPECT_EQ(items->GetSignalsRange().size(), 1u);
    items->ClearAxisControlColumns();
    items->ClearSignals();
    EXPECT_TRUE(items->GetAxisControlColumns().empty());
    EXPECT_NE(OM::TagToPointer(column->GetOMTag()), nullptr);  // dropping a link deletes nothing
    char* name = items->ask_journal_class_name();
    EXPECT_STREQ(name, "VornOpen.Tarvic.ControlItemManager");
    SM_free(name);
}

// Internal keeps the items that are not external, External the others, any other scope everything,
// always in link order.
TEST_F(ControlItems, FilteredListsByScope)
{
    // The external item stands in the middle, so the internal list a, c also shows that order
    // survives the gap. Column and signal share name and flag, so one expected list serves both
    // filters.
    for (auto [name, external] : {std::pair{"a", false}, {"b", true}, {"c", false}}) {
        AxisControlColumn* column = MakeRamp(part, name, 4, 360);
        column->SetExternal(external);
        items->AddAxisControlColumn(column);
        items->AddSignal(MakeSignal(name, external));
    }
    struct Case {
        int scope;
        std::vector<std::string> names;
    };
    for (Case const& c : {Case{0, {"a", "b", "c"}}, Case{1, {"a", "c"}}, Case{2, {"b"}}, Case{7, {"a", "b", "c"}},
                          Case{-1, {"a", "b", "c"}}}) {
        EXPECT_EQ(Names(items->GetAxisControlColumnsFiltered(c.scope)), c.names) << "scope " << c.scope;
        EXPECT_EQ(Names(items->GetSignalsFiltered(c.scope)), c.names) << "scope " << c.scope;
    }
}

TEST_F(ControlItems, FindByPredicate)
{
    // The inner lambda takes auto*, so one predicate works on columns and signals alike. It keeps
    // only the pointer to the text, which must outlive it, as the literals used here do.
    auto named = [](const char* wanted) { return [wanted](auto* item) { return item->GetDisplayName() == wanted; }; };
    EXPECT_EQ(items->FindFirstAxis(named("a")), nullptr);
    EXPECT_EQ(items->FindFirstSignal(named("a")), nullptr);
    AxisControlColumn* first = MakeRamp(part, "slide", 4, 360);
    // Two columns may share a name, since a repeat is judged by the object and not its name. The
    // first linked is the one FindFirstAxis returns.
    AxisControlColumn* second = MakeRamp(part, "slide", 4, 360);
    items->AddAxisControlColumn(first);
    items->AddAxisControlColumn(second);
    items->AddSignal(MakeSignal("clamp", false));
    EXPECT_EQ(items->FindFirstAxis(named("slide")), first);
    EXPECT_EQ(items->FindAxes(named("slide")), (std::vector<AxisControlColumn*>{first, second}));
    EXPECT_EQ(items->FindFirstAxis(named("none")), nullptr);
    EXPECT_EQ(Names(items->FindSignals(named("clamp"))), (std::vector<std::string>{"clamp"}));
}

// Reset deletes every registered item at its one update, and the items leave the units that
// controlled them.
TEST_F(ControlItems, ResetDeletesTheItems)
{
    items->Reset();  // empty: still one update, nothing left pending
    EXPECT_EQ(Update::PendingDeleteCount(), 0u);

    ControllerNode* fallback = controller->GetDefaultControllerUnit();
    AxisControlColumn* column = MakeRamp(part, "a", 4, 360);
    SignalRecordImpl* signal = MakeSignal("s", false);
    // Puts the items under a unit as well as in the manager, so that the checks after Reset can
    // see the unit's links go too.
    ASSERT_TRUE(tree->AddAxis(column, fallback));
    ASSERT_TRUE(tree->AddSignal(signal, fallback));
    items->AddAxisControlColumn(column);
    items->AddSignal(signal);
    // The tags are taken before Reset, because afterwards the pointers refer to deleted objects; a
    // tag can still be looked up and gives null.
    tag_t const columnTag = column->GetOMTag();
    tag_t const signalTag = signal->GetOMTag();
    items->Reset();
    EXPECT_EQ(OM::TagToPointer(columnTag), nullptr);
    EXPECT_EQ(OM::TagToPointer(signalTag), nullptr);
    EXPECT_TRUE(fallback->GetAxesInternal().empty());
    EXPECT_TRUE(fallback->GetSignalsInternal().empty());
    EXPECT_TRUE(items->GetAxisControlColumns().empty());
    EXPECT_TRUE(controller->GetCurrentAxesValues().empty());
}
