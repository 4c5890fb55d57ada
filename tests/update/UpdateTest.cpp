/*
 * Checks the update queue: the order of updates and deletions, nested and failing runs, immediate
 * deletion, builders and their guard, and what undo does to pending entries. The Updatable objects
 * append a line to the shared g_events when they are updated or deleted, and most queue tests
 * compare that list to prove the order. Logging an object only queues it; the work happens in
 * UPDATE_do_update, except for UPDATE_delete_objects_immediately, which does not wait.
 */
#include "fixtures/OMTestClasses.hpp"

#include "system/Velk_Error.hpp"
#include "update/Velk_Builder.hpp"
#include "undo/Velk_Undo.hpp"
#include "update/Velk_Update.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace Velk;
using namespace Velk::Test;

namespace {

// Shared by all Updatable objects, so that events of different objects end up in one sequence.
// SetUp empties it for each test.
std::vector<std::string> g_events;

VELK_OM_CLASS_ID(Updatable);

/// A transient object whose update() runs a test-given action.
class Updatable : public OM::TaggedObject {
    VELK_OM_CLASS(Updatable, OM::TaggedObject)
public:
    VELK_OM_FACTORY_METHOD(Updatable, Create, InitCreate)
    void InitCreate(std::string name) { m_name = std::move(name); }
    // May stay empty. It runs after the event is recorded, so an action that raises still leaves
    // its "update" line.
    std::function<void()> onUpdate;
    OM::UpdateResult update() override
    {
        g_events.push_back("update " + m_name);
        if (onUpdate)
            onUpdate();
        return {1, 0xFFFF};
    }
    void cascade_destroy() override
    {
        // Recorded before the base class goes on with the deletion, while m_name can still be
        // read.
        g_events.push_back("delete " + m_name);
        OM::TaggedObject::cascade_destroy();
    }

private:
    std::string m_name;  // not an attribute: plain C++ state of the test class
};

VELK_OM_REGISTER(Updatable, "Velk::Test::Updatable", 0x80000000, 0x1000, "Velk::OM::TaggedObject",
                 "Velk::Test::Updatable", 0, VELK_OM_SIZE(Updatable), 0);

VELK_OM_CLASS_ID(CountingBuilder);

// A builder whose outcome the test chooses through failure: 0 lets it succeed, any other value
// becomes its error code.
class CountingBuilder : public KRX_BUILDER {
    VELK_OM_CLASS(CountingBuilder, KRX_BUILDER)
public:
    VELK_OM_FACTORY_METHOD(CountingBuilder, Create, InitCreate)
    void InitCreate(PART_part* part) { init_object(part); }
    int failure = 0;
    int validate_nothrow() override
    {
        // An error found by the base class goes first; failure counts only when the base reports
        // 0.
        if (int base = KRX_BUILDER::validate_nothrow())
            return base;
        return failure;
    }
    tag_t commit() override
    {
        // commit returns a tag, so an error code can leave it only as an exception. Without an
        // edited object the result is 0.
        if (failure)
            ERROR_raise(__FILE__, __LINE__, failure);
        return GetObject() ? GetObject()->GetOMTag() : 0;
    }
};

VELK_OM_REGISTER(CountingBuilder, "Velk::Test::CountingBuilder", 0x80000000, 0x1000, "Velk::KRX_BUILDER",
                 "Velk::Test::CountingBuilder", 0, VELK_OM_SIZE(CountingBuilder), 0);

class UpdateService : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureTestClasses();
        part = FreshSession();
        // Emptied after the session is set up, so that nothing recorded until then counts for the
        // test.
        g_events.clear();
    }
    PART_part* part = nullptr;
};

}  // namespace

// Updates logged by an update() run in the same UPDATE_do_update; a nested call returns at once;
// deletions run after every update; duplicates and deleted objects are skipped.
TEST_F(UpdateService, DrainsNestedLogsAndDeletesLast)
{
    Updatable* a = Updatable::Create("a");
    Updatable* b = Updatable::Create("b");
    Updatable* c = Updatable::Create("c");
    Updatable* gone = Updatable::Create("gone");
    // While a is updated, b is logged for deletion although its own update is still pending. That
    // update runs all the same, followed by the new entry c, and only then is b deleted.
    a->onUpdate = [&] {
        UPDATE_log_object_to_delete(b);
        UPDATE_log_object_to_update(c);
        EXPECT_EQ(UPDATE_do_update(), 0);  // nested: drains into this call
        EXPECT_TRUE(Velk::Update::IsRunning());
    };
    UPDATE_log_object_to_update(a);
    UPDATE_log_object_to_update(b);
    // The second entry for a is a duplicate: "update a" is expected once, at its first place.
    UPDATE_log_object_to_update(a);
    UPDATE_log_object_to_update(gone);
    // Deleted directly while its update is pending, so "delete gone" comes first and no update of
    // it follows.
    OM_delete_object(gone);
    EXPECT_EQ(UPDATE_do_update(), 0);
    EXPECT_EQ(g_events, (std::vector<std::string>{"delete gone", "update a", "update b", "update c", "delete b"}));
    EXPECT_EQ(Velk::Update::PendingUpdateCount() + Velk::Update::PendingDeleteCount(), 0u);
    EXPECT_FALSE(Velk::Update::IsRunning());
}

TEST_F(UpdateService, AnUpdateThatRaisesLeavesTheRestPending)
{
    Updatable* a = Updatable::Create("a");
    Updatable* b = Updatable::Create("b");
    a->onUpdate = [] { ERROR_raise(__FILE__, __LINE__, 4711, "boom"); };
    UPDATE_log_object_to_update(a);
    UPDATE_log_object_to_update(b);
    EXPECT_THROW(UPDATE_do_update(), Error::Exception);
    // The running state must end with the exception too, or the next call would be taken for a
    // nested one and return at once.
    EXPECT_FALSE(Velk::Update::IsRunning());
    // The entry of a was taken off the queue before its update raised. Only b remains, and a is
    // not tried again.
    EXPECT_EQ(Velk::Update::PendingUpdateCount(), 1u);
    UPDATE_do_update();
    EXPECT_EQ(g_events.back(), "update b");
}

TEST_F(UpdateService, ImmediateDeletionAndTagForms)
{
    Updatable* a = Updatable::Create("a");
    Updatable* b = Updatable::Create("b");
    UPDATE_log_entity_to_update(a->GetTag());
    UPDATE_log_entity_to_delete(b->GetTag());
    OM::Object* both[] = {a, b};
    // Both objects are still logged by tag at this point, one for update and one for deletion.
    // They are deleted here and now, in array order.
    UPDATE_delete_objects_immediately(2, both);
    EXPECT_EQ(g_events, (std::vector<std::string>{"delete a", "delete b"}));
    UPDATE_do_update();  // both are gone: nothing runs
    EXPECT_EQ(g_events.size(), 2u);
}

TEST_F(UpdateService, BuilderValidatesCommitsAndIsLoggedForDeletionByItsGuard)
{
    Gadget* edited = Gadget::Create(part->GetTag());
    tag_t builderTag = 0;
    {
        CountingBuilder* builder = CountingBuilder::Create(part);
        builderTag = builder->GetTag();
        // Leaving the block logs the builder for deletion, which is why it still exists right
        // after the block and is gone after the update.
        BuilderDeletionGuard guard(builder);
        EXPECT_EQ(builder->ask_owning_part(), part);
        builder->SetObject(edited);
        builder->validate();
        EXPECT_EQ(builder->commit(), edited->GetTag());
    }
    EXPECT_NE(TAG_ask_pointer_of_tag(builderTag), nullptr);
    UPDATE_do_update();
    EXPECT_EQ(TAG_ask_pointer_of_tag(builderTag), nullptr);

    CountingBuilder* failing = CountingBuilder::Create(part);
    failing->failure = 4712;
    builderTag = failing->GetTag();
    try {
        // The guard stands inside the try block, so the exception from validate destroys it on the
        // way out and the failing builder is logged for deletion as well.
        BuilderDeletionGuard guard(failing);
        // The same error comes in two forms: validate_nothrow returns 4712, validate raises it.
        EXPECT_EQ(failing->validate_nothrow(), 4712);
        failing->validate();
        ADD_FAILURE();
    } catch (Error::Exception const& e) {
        EXPECT_EQ(e.askCode(), 4712);
    }
    UPDATE_do_update();
    EXPECT_EQ(TAG_ask_pointer_of_tag(builderTag), nullptr);

    // A builder's edited object may go first: the builder's reference is cleared.
    CountingBuilder* holder = CountingBuilder::Create(part);
    holder->SetObject(edited);
    edited->destroy();
    EXPECT_EQ(holder->GetObject(), nullptr);
    holder->destroy();
}

TEST_F(UpdateService, ExtendedObjectBindsToItsPart)
{
    PART_part* other = Part::CreatePart("other");
    EXPECT_NE(OM::ClassIdOf("Velk::BaseTypes::ExtendedObject"), 0);
    EXPECT_TRUE(OM::FindClassRecord("Velk::BaseTypes::ExtendedObject")->flags & OM::ClassAbstract);
    // The gadget belongs to the part whose tag it was given, although the work part is still the
    // fixture's part.
    Gadget* gadget = Gadget::Create(other->GetTag());
    EXPECT_EQ(PART_ask_part_of_object_p(gadget), other);
    EXPECT_EQ(Part::Context::GetWorkPartTag(), part->GetTag());
}

// Undoing to a mark leaves the queue as it was at the mark: entries logged since are dropped, entries an
// update took since are pending again, in their order.
TEST_F(UpdateService, UndoingToAMarkRestoresTheQueue)
{
    // All four objects are created before the mark, so undoing leaves them alone and changes only
    // the queue.
    Updatable* before = Updatable::Create("before");
    Updatable* doomed = Updatable::Create("doomed");
    Updatable* inside = Updatable::Create("inside");
    Updatable* kept = Updatable::Create("kept");
    UPDATE_log_object_to_update(before);
    UPDATE_log_object_to_update(kept);

    UNDO_HM_mark_t const mark = UNDO_HM_set_mark("\"Queue\"");
    UPDATE_log_object_to_update(inside);
    UPDATE_log_object_to_delete(doomed);
    // Drops inside and doomed, both logged after the mark. The two updates logged before it stay.
    ASSERT_EQ(UNDO_HM_undo_to_mark(mark, "\"Queue\""), 0);
    EXPECT_EQ(Velk::Update::PendingUpdateCount(), 2u);
    EXPECT_EQ(Velk::Update::PendingDeleteCount(), 0u);

    UPDATE_do_update();  // takes both entries inside the mark
    ASSERT_EQ(UNDO_HM_undo_to_mark(mark, "\"Queue\""), 0);
    UNDO_HM_delete_mark(mark, "\"Queue\"");
    // The first run has already recorded both updates. Emptying the list shows that the restored
    // entries really run a second time.
    g_events.clear();
    UPDATE_do_update();
    EXPECT_EQ(g_events, (std::vector<std::string>{"update before", "update kept"}));
    // doomed was only logged for deletion, and the first undo dropped that entry, so neither
    // update run deletes it.
    EXPECT_NE(OM::TagToPointer(doomed->GetOMTag()), nullptr);
}
