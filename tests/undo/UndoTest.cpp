#include "fixtures/OMSnapshot.hpp"
#include "fixtures/OMTestClasses.hpp"

#include "om/Velk_ObjectManager.hpp"
#include "system/Velk_Error.hpp"
#include "undo/Velk_Undo.hpp"
#include "undo/Velk_UndoJournal.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace Velk;
using namespace Velk::Test;

namespace {

class UndoService : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureTestClasses();
        part = FreshSession();
    }
    void TearDown() override { OM::ResetSession(); }

    PART_part* part = nullptr;
    Gadget* root = nullptr;
    Gadget* a = nullptr;
    Gadget* b = nullptr;
    Gadget* watcher = nullptr;
};

void BuildScene(PART_part* part, Gadget*& root, Gadget*& a, Gadget*& b, Gadget*& watcher)
{
    root = Gadget::Create(part->GetTag());
    a = Gadget::Create(part->GetTag());
    b = Gadget::Create(part->GetTag());
    watcher = Gadget::Create(part->GetTag());
    root->SetName("root");
    a->SetName("a");
    b->SetName("b");
    root->AddChild(a);
    root->AddChild(b);
    a->AddChild(Gadget::Create(part->GetTag()));
    watcher->SetParent(a);
    watcher->AddFriend(b);
    watcher->AddFriend(a);
    watcher->SetItem(0, a);
    watcher->SetPartner(a->GetTag());
    watcher->SetNotifier(0, b->GetTag());
    watcher->SetValue(0, 1.0);
    watcher->SetPrecision(0.125);
}

}  // namespace

// Undoing to a mark restores every object exactly: values, strings, references, link sets and their
// order, arrays, optional attributes, creations and deletions (with every link to the deleted objects).
TEST_F(UndoService, UndoToMarkRestoresEverything)
{
    BuildScene(part, root, a, b, watcher);
    std::string const before = Snapshot();
    tag_t const aTag = a->GetTag();
    std::size_t const count = OM::LiveObjectCount();

    int error = -1;
    UNDO_HM_mark_t const mark = UNDO_HM_set_mark(1, "\"Edit\"", &error);
    ASSERT_EQ(error, 0);
    watcher->SetName("renamed, and long enough not to fit in a small-string buffer at all");
    watcher->SetName("renamed twice");
    watcher->SetCount(99);
    watcher->SetMask(0xFFFFFFFFFFull);
    watcher->SetFile("other.csv");
    watcher->SetMatrix(3, 2.0);
    watcher->SetValue(1, 2.0);
    watcher->SetValue(0, -1.0);
    watcher->SetPrecision(4.0);
    watcher->RemoveFriend(b);
    watcher->AddFriend(b);  // same members, new order
    watcher->SetParent(b);
    std::vector<int> cache{1};
    watcher->SetCache(&cache);
    Gadget* fresh = Gadget::Create(part->GetTag());
    fresh->SetName("fresh");
    root->AddChild(fresh);
    watcher->SetItem(1, fresh);
    OM_delete_object(a);  // takes the grandchild and clears watcher's references to a
    ASSERT_EQ(TAG_ask_pointer_of_tag(aTag), nullptr);
    ASSERT_NE(Snapshot(), before);

    ASSERT_EQ(UNDO_HM_undo_to_mark(mark, "\"Edit\""), 0);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(OM::LiveObjectCount(), count);
    EXPECT_EQ(TAG_ask_pointer_of_tag(aTag), a);
    EXPECT_EQ(watcher->GetParent(), a);
    EXPECT_EQ(OM::AskReferencingObjects(a), (std::vector<OM::Object*>{root, watcher}));
    // The restored links are live: deleting a again clears them again.
    OM_delete_object(a);
    EXPECT_EQ(watcher->GetParent(), nullptr);
    EXPECT_EQ(watcher->GetFriends(), (std::vector<Gadget*>{b}));
    ASSERT_EQ(UNDO_HM_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(UNDO_HM_delete_mark(mark, nullptr), 0);
    EXPECT_EQ(Velk::Undo::OpenMarkCount(), 0);
    EXPECT_EQ(Velk::Undo::JournalSize(), 0u);
}

TEST_F(UndoService, MarksNest)
{
    BuildScene(part, root, a, b, watcher);
    UNDO_HM_mark_t const outer = UNDO_HM_set_mark("outer");
    watcher->SetCount(1);
    UNDO_HM_mark_t const inner = UNDO_HM_set_mark("inner");
    watcher->SetCount(2);
    Gadget* made = Gadget::Create(part->GetTag());
    tag_t const madeTag = made->GetTag();
    ASSERT_EQ(UNDO_HM_undo_to_mark(inner, "inner"), 0);
    EXPECT_EQ(watcher->GetCount(), 1);
    EXPECT_EQ(TAG_ask_pointer_of_tag(madeTag), nullptr);
    watcher->SetCount(3);  // a new step after the undo logs again
    ASSERT_EQ(UNDO_HM_undo_to_mark(inner, "inner"), 0);
    EXPECT_EQ(watcher->GetCount(), 1);
    ASSERT_EQ(UNDO_HM_undo_to_mark(outer, "outer"), 0);
    EXPECT_EQ(watcher->GetCount(), 7);
    EXPECT_EQ(UNDO_HM_undo_to_mark(inner, "inner"), 1);  // dropped by undoing to the outer mark
    EXPECT_EQ(UNDO_HM_delete_mark(inner, "inner"), 1);
    EXPECT_EQ(UNDO_HM_delete_mark(outer, "outer"), 0);
}

// Header flag 4: one pre-image per object and step; nothing at all while no mark is open.
TEST_F(UndoService, LogsOncePerStepAndNothingWithoutAMark)
{
    BuildScene(part, root, a, b, watcher);
    watcher->SetCount(5);
    EXPECT_EQ(Velk::Undo::JournalSize(), 0u);
    EXPECT_FALSE(watcher->GetHeaderFlags() & OM::Object::HeaderLogged);

    UNDO_HM_mark_t const first = UNDO_HM_set_mark("first");
    watcher->SetCount(6);
    watcher->SetName("x");
    watcher->AddFriend(root);
    EXPECT_EQ(Velk::Undo::JournalSize(), 1u);
    EXPECT_TRUE(watcher->GetHeaderFlags() & OM::Object::HeaderLogged);
    Gadget* made = Gadget::Create(part->GetTag());
    made->SetCount(1);  // created in this step: no pre-image
    EXPECT_EQ(Velk::Undo::JournalSize(), 2u);
    UNDO_HM_mark_t const second = UNDO_HM_set_mark("second");
    watcher->SetCount(8);
    made->SetCount(2);
    EXPECT_EQ(Velk::Undo::JournalSize(), 4u);
    EXPECT_EQ(UNDO_HM_delete_mark(second, nullptr), 0);
    EXPECT_EQ(UNDO_HM_delete_mark(first, nullptr), 0);
    EXPECT_EQ(Velk::Undo::JournalSize(), 0u);
    EXPECT_EQ(watcher->GetCount(), 8);  // deleting marks keeps the changes
}

// A refused value leaves no journal entry.
TEST_F(UndoService, RefusedValueIsNotLogged)
{
    BuildScene(part, root, a, b, watcher);
    UNDO_HM_mark_t const mark = UNDO_HM_set_mark("limits");
    EXPECT_THROW(watcher->SetTolerance(-1.0), Error::Exception);
    EXPECT_EQ(Velk::Undo::JournalSize(), 0u);
    UNDO_HM_delete_mark(mark, nullptr);
}

namespace {

/// Sets the history bound for one test and puts the host's back afterwards.
class ScopedMarkLimit {
public:
    explicit ScopedMarkLimit(std::size_t limit) : m_previous(Velk::Undo::MarkLimit()) { Velk::Undo::SetMarkLimit(limit); }
    ~ScopedMarkLimit() { Velk::Undo::SetMarkLimit(m_previous); }
    ScopedMarkLimit(ScopedMarkLimit const&) = delete;
    ScopedMarkLimit& operator=(ScopedMarkLimit const&) = delete;

private:
    std::size_t m_previous;
};

}  // namespace

// The history keeps the newest marks up to its limit: older marks are gone, the journal stops growing,
// deletions behind the oldest kept mark become final, and undo to every kept mark still restores exactly.
TEST_F(UndoService, BoundedHistoryKeepsTheNewestMarks)
{
    BuildScene(part, root, a, b, watcher);
    ScopedMarkLimit const limit(3);
    std::vector<UNDO_HM_mark_t> marks;
    std::vector<std::string> states;
    std::vector<std::size_t> sizes;
    for (int step = 0; step < 8; ++step) {
        states.push_back(Snapshot());
        marks.push_back(UNDO_HM_set_mark("step"));
        sizes.push_back(Velk::Undo::JournalSize());
        watcher->SetCount(100 + step);
        watcher->SetName("step " + std::to_string(step));
        Gadget* made = Gadget::Create(part->GetTag());
        root->AddChild(made);
        OM_delete_object(made);
        if (step == 1)
            OM_delete_object(b);  // its kept memory is freed once no mark can bring it back
    }
    EXPECT_EQ(Velk::Undo::OpenMarkCount(), 3);
    EXPECT_EQ(sizes[7], sizes[6]);  // the journal holds the last marks' entries only
    EXPECT_EQ(UNDO_HM_undo_to_mark(marks[4], "step"), 1);
    EXPECT_EQ(UNDO_HM_delete_mark(marks[0], "step"), 1);

    for (int step = 7; step >= 5; --step) {
        ASSERT_EQ(UNDO_HM_undo_to_mark(marks[static_cast<std::size_t>(step)], "step"), 0) << step;
        EXPECT_EQ(Snapshot(), states[static_cast<std::size_t>(step)]) << step;
    }

    // Lowering the limit drops marks at once; a limit of 0 is refused and changes nothing.
    Velk::Undo::SetMarkLimit(1);
    EXPECT_EQ(Velk::Undo::OpenMarkCount(), 1);
    EXPECT_THROW(Velk::Undo::SetMarkLimit(0), Error::Exception);
    EXPECT_EQ(Velk::Undo::MarkLimit(), 1u);
    EXPECT_EQ(UNDO_HM_undo_to_mark(marks[5], "step"), 0);
    EXPECT_EQ(Snapshot(), states[5]);
}

// Whether changes are journaled follows the open marks through every way marks come and go: set,
// nested, undone to, deleted (inner, then the last), dropped by the history bound and cleared with the
// session. A creation is journaled exactly while a mark is open.
TEST_F(UndoService, JournalingFollowsTheOpenMarks)
{
    ScopedMarkLimit const limit(2);
    UNDO_HM_mark_t first = 0;
    UNDO_HM_mark_t second = 0;
    struct Step {
        char const* what;
        std::function<void()> run;
        bool open;
    };
    std::vector<Step> const steps = {
        {"no mark yet", [] {}, false},
        {"first mark", [&] { first = UNDO_HM_set_mark("first"); }, true},
        {"nested mark", [&] { second = UNDO_HM_set_mark("second"); }, true},
        {"undo to the first", [&] { ASSERT_EQ(UNDO_HM_undo_to_mark(first, "first"), 0); }, true},
        {"last mark deleted", [&] { ASSERT_EQ(UNDO_HM_delete_mark(first, nullptr), 0); }, false},
        {"three marks over a bound of two", [&] {
             UNDO_HM_set_mark("a");
             first = UNDO_HM_set_mark("b");
             second = UNDO_HM_set_mark("c");
         }, true},
        {"inner mark deleted", [&] { ASSERT_EQ(UNDO_HM_delete_mark(second, nullptr), 0); }, true},
        {"last kept mark deleted", [&] { ASSERT_EQ(UNDO_HM_delete_mark(first, nullptr), 0); }, false},
        {"a mark again", [&] { UNDO_HM_set_mark("again"); }, true},
        {"fresh session", [&] { part = FreshSession(); }, false},
    };
    for (Step const& step : steps) {
        step.run();
        EXPECT_EQ(Velk::Undo::Internal::Active(), step.open) << step.what;
        std::size_t const before = Velk::Undo::JournalSize();
        Gadget::Create(part->GetTag());
        EXPECT_EQ(Velk::Undo::JournalSize(), before + (step.open ? 1u : 0u)) << step.what;
    }
}
