#include "fixtures/OMSnapshot.hpp"
#include "fixtures/OMTestClasses.hpp"

#include "om/Velk_ObjectManager.hpp"
#include "om/Velk_PartUnload.hpp"
#include "part/Velk_Part.hpp"
#include "system/Velk_Error.hpp"
#include "system/Velk_Log.hpp"
#include "undo/Velk_Undo.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace Velk;
using namespace Velk::Test;

namespace {

class ObjectManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureTestClasses();
        part = FreshSession();
        ASSERT_EQ(OM::LiveObjectCount(), 1u);  // the part itself
    }
    PART_part* part = nullptr;
};

template <class F>
Error::Exception Raised(F&& f)
{
    try {
        f();
    } catch (Error::Exception const& e) {
        return e;
    }
    ADD_FAILURE() << "nothing raised";
    return Error::Exception(0, "", "", 0);
}

}  // namespace

TEST_F(ObjectManager, RegistrationIsKeptVerbatimAndConsistent)
{
    EXPECT_TRUE(OM::RegistrationProblems().empty()) << OM::RegistrationProblems().front();
    OM::ClassRecord const* record = OM::FindClassRecord("Velk::Test::Gadget");
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->classNumber, 2000u);
    EXPECT_EQ(record->parentName, "Velk::Test::Widget");
    EXPECT_EQ(record->schemaName, "Velk::Test::Widget");
    EXPECT_EQ(record->perSchemaNumber, 7u);
    EXPECT_EQ(record->layoutNumber, 2718281828u);
    EXPECT_EQ(record->attributes.size(), 20u);
    EXPECT_EQ(record->attributes.back().number, 0xC00007D0u);
    EXPECT_EQ(record->classIdVariable, &GadgetClassId);
    EXPECT_NE(record->sizeFunction, nullptr);
    EXPECT_EQ(OM::FindClassRecord("Velk::Test::Widget")->sizeFunction, nullptr);
    EXPECT_STREQ(OM_ask_class_name(GadgetClassId), "Velk::Test::Gadget");
    EXPECT_EQ(OM::ClassIdOf("Velk::KRX_BUILDER"), KRX_BUILDERClassId);
    EXPECT_NE(OM::ClassIdOf("Velk::QV_storable_entity"), 0);
    EXPECT_EQ(Gadget::m_countAttId, OM::FindAttribute(GadgetClassId, "m_count"));
}

// A class registered before its parent still knows its ancestors.
TEST_F(ObjectManager, IsOfClassAcrossAClassRegisteredBeforeItsParent)
{
    Gadget* gadget = Gadget::Create(part->GetTag());
    EXPECT_TRUE(gadget->IsOfClass(GadgetClassId));
    EXPECT_TRUE(gadget->IsOfClass(WidgetClassId));
    EXPECT_TRUE(gadget->IsOfClass(OM::VersionedObjectClassId));
    EXPECT_TRUE(gadget->IsOfClass(OM::TaggedObjectClassId));
    EXPECT_FALSE(gadget->IsOfClass(ProbeClassId));
    EXPECT_EQ(Gadget::initialiserRuns, 1);
    EXPECT_EQ(PART_ask_part_of_object_p(gadget), part);
}

TEST_F(ObjectManager, TypedCastsAndError68)
{
    Gadget* gadget = Gadget::Create(part->GetTag());
    tag_t const tag = gadget->GetTag();
    EXPECT_EQ(OM::TagCast<Gadget>(tag), gadget);
    EXPECT_EQ(OM::TagCast<Widget>(tag), gadget);
    EXPECT_EQ(OM::TagToTypedPointer(tag, ProbeClassId), nullptr);
    EXPECT_EQ(TAG_ask_pointer_of_tag(tag), gadget);

    Error::Exception zero = Raised([] { OM::TagCast<Gadget>(0); });
    EXPECT_EQ(zero.askCode(), 68);
    EXPECT_TRUE(zero.isSevere());
    EXPECT_EQ(zero.askText(), ERROR_decode(68));
    Error::Exception wrong = Raised([&] { OM::TagCast<Probe>(tag); });
    EXPECT_EQ(wrong.askCode(), 68);
    EXPECT_EQ(wrong.askText(), "Tag " + std::to_string(tag) + " resolves to nullptr");
}

TEST_F(ObjectManager, ClassChecksAssertOnlyOnWrongClasses)
{
    Gadget* gadget = Gadget::Create(part->GetTag());
    System::LogCapture log;
    EXPECT_EQ(OM_check_tag_class(__FILE__, __LINE__, gadget->GetTag(), WidgetClassId), gadget->GetTag());
    OM_assert_ptr_class(gadget, WidgetClassId);
    EXPECT_TRUE(log.Lines().empty());
    OM_check_tag_class(__FILE__, __LINE__, gadget->GetTag(), ProbeClassId);
    OM_assert_ptr_class(gadget, ProbeClassId);
    EXPECT_EQ(log.Lines().size(), 2u);
}

TEST_F(ObjectManager, CreationAppliesDefaultsAndRefusesAbstractClasses)
{
    Gadget* gadget = Gadget::Create(part->GetTag());
    EXPECT_EQ(gadget->GetCount(), 7);
    EXPECT_EQ(gadget->GetTolerance(), 0.5);
    EXPECT_TRUE(gadget->GetEnabled());
    EXPECT_EQ(gadget->GetTransientCount(), 3);
    EXPECT_EQ(gadget->GetName(), "");
    EXPECT_STREQ(gadget->GetFile(), "");
    EXPECT_FALSE(gadget->HasPrecision());
    EXPECT_EQ(gadget->GetValuesLength(), 0);
    EXPECT_EQ(Raised([] { OM::ObjectFactory::CreateObject(WidgetClassId, 1, nullptr); }).askCode(),
              OM::OM_CANNOT_CREATE_CLASS);
    EXPECT_EQ(Raised([] { OM::ObjectFactory::CreateObject(OM::ClassIdOf("Velk::QV_KIM"), 1, nullptr); }).askCode(),
              OM::OM_CANNOT_CREATE_CLASS);
}

// Limits are inclusive lower bounds; NaN breaks them; a refused value is neither logged nor stored.
TEST_F(ObjectManager, LimitsAreInclusiveAndRefuseNaN)
{
    Gadget* gadget = Gadget::Create(part->GetTag());
    gadget->SetTolerance(0.0);
    EXPECT_EQ(gadget->GetTolerance(), 0.0);
    gadget->SetCount(0);
    for (double bad : {-1e-300, -1.0, std::numeric_limits<double>::quiet_NaN()}) {
        EXPECT_EQ(Raised([&] { gadget->SetTolerance(bad); }).askCode(), OM::OM_ATTRIBUTE_OUT_OF_RANGE);
        EXPECT_EQ(gadget->GetTolerance(), 0.0);
    }
    EXPECT_EQ(Raised([&] { gadget->SetCount(-1); }).askCode(), OM::OM_ATTRIBUTE_OUT_OF_RANGE);
    EXPECT_EQ(gadget->GetCount(), 0);
    EXPECT_EQ(Raised([&] { gadget->SetPrecision(-0.5); }).askCode(), OM::OM_ATTRIBUTE_OUT_OF_RANGE);
    EXPECT_FALSE(gadget->HasPrecision());
    gadget->SetPrecision(0.25);
    EXPECT_EQ(gadget->GetPrecision(), 0.25);
    EXPECT_FALSE(gadget->CheckAttributeValue(Gadget::m_toleranceAttId, std::nan("")));
    EXPECT_TRUE(gadget->CheckAttributeValue(Gadget::m_maskAttId, -5.0));  // no limit
}

TEST_F(ObjectManager, StringsReferencesAndInterfaces)
{
    Gadget* gadget = Gadget::Create(part->GetTag());
    Gadget* other = Gadget::Create(part->GetTag());
    Probe* probe = Probe::Create();
    gadget->SetName("Presse \xC3\x84");
    EXPECT_EQ(gadget->GetName().utf8(), "Presse \xC3\x84");
    gadget->SetFile("curves.csv");
    EXPECT_STREQ(gadget->GetFile(), "curves.csv");

    gadget->SetParent(other);
    EXPECT_EQ(gadget->GetParent(), other);
    gadget->SetProbe(probe);  // stored as the object behind the interface
    EXPECT_EQ(OM::AskReferencedObject(gadget, Gadget::m_probeAttId), probe);
    EXPECT_EQ(gadget->GetProbe()->Ping(), 42);
    // A reference to an object that does not implement the interface reads back as null.
    OM::SetReferencedObject(gadget, Gadget::m_probeAttId, other);
    EXPECT_EQ(gadget->GetProbe(), nullptr);
    gadget->SetParent(nullptr);
    EXPECT_EQ(gadget->GetParent(), nullptr);

    EXPECT_EQ(OM::Pattern::GetInterface<ICounter>(gadget)->Count(), 7);
    EXPECT_EQ(static_cast<ICounter*>(gadget->GetInterfaceByName("Velk::Test::ICounter")), gadget);
    EXPECT_EQ(gadget->GetInterfaceByName("Velk::Test::IProbe"), nullptr);
    EXPECT_EQ(static_cast<IProbe*>(probe->GetInterfaceByName("Velk::Test::IProbe")), probe);
    EXPECT_EQ(static_cast<IProbe*>(probe)->GetBaseOMObject(), probe);
    EXPECT_EQ(static_cast<ICounter const*>(gadget)->GetBaseOMObject(), gadget);
}

TEST_F(ObjectManager, LinkSetsKeepOrderAndReportChanges)
{
    Gadget* root = Gadget::Create(part->GetTag());
    Gadget* a = Gadget::Create(part->GetTag());
    Gadget* b = Gadget::Create(part->GetTag());
    Gadget* c = Gadget::Create(part->GetTag());
    EXPECT_TRUE(root->AddChild(c));
    EXPECT_TRUE(root->AddChild(a));
    EXPECT_FALSE(root->AddChild(c));
    EXPECT_TRUE(root->AddChild(b));
    EXPECT_FALSE(root->RemoveChild(root));
    EXPECT_EQ(root->GetChildren(), (std::vector<Gadget*>{c, a, b}));
    EXPECT_TRUE(root->RemoveChild(a));
    std::vector<Gadget*> ranged;
    for (Gadget* g : root->GetChildrenRange())
        ranged.push_back(g);
    EXPECT_EQ(ranged, (std::vector<Gadget*>{c, b}));
    EXPECT_EQ(OM_ask_link_count(root, Gadget::m_childrenAttId), 2);
    EXPECT_TRUE(OM_has_link(root, Gadget::m_childrenAttId, b));
    EXPECT_EQ(OM::AskReferencingObjects(b), (std::vector<OM::Object*>{root}));
    OM_remove_all_links(root, Gadget::m_childrenAttId);
    EXPECT_TRUE(root->GetChildren().empty());
    EXPECT_TRUE(OM::AskReferencingObjects(b).empty());
}

// Adding many links at once gives what one OM_add_link per target gives: the same members in the same
// order, nulls and members already there (or twice in the list) skipped, one back reference each, and an
// undo takes the additions back.
TEST_F(ObjectManager, LinksAddedTogetherAreThoseAddedOneByOne)
{
    Gadget* together = Gadget::Create(part->GetTag());
    Gadget* oneByOne = Gadget::Create(part->GetTag());
    Gadget* a = Gadget::Create(part->GetTag());
    Gadget* b = Gadget::Create(part->GetTag());
    Gadget* c = Gadget::Create(part->GetTag());
    for (Gadget* root : {together, oneByOne})
        root->AddChild(b);
    std::vector<OM::Object*> const targets{c, nullptr, b, a, c, together};
    UNDO_HM_mark_t const mark = UNDO_HM_set_mark("links");
    EXPECT_EQ(OM_add_links(together, Gadget::m_childrenAttId, targets), 3);
    int added = 0;
    for (OM::Object* target : targets)
        added += OM_add_link(oneByOne, Gadget::m_childrenAttId, target) ? 1 : 0;
    EXPECT_EQ(added, 3);
    EXPECT_EQ(together->GetChildren(), (std::vector<Gadget*>{b, c, a, together}));
    EXPECT_EQ(oneByOne->GetChildren(), together->GetChildren());
    EXPECT_EQ(OM::AskReferencingObjects(together), (std::vector<OM::Object*>{together, oneByOne}));
    EXPECT_EQ(OM::AskReferencingObjects(c), (std::vector<OM::Object*>{together, oneByOne}));
    EXPECT_EQ(OM_add_links(together, Gadget::m_childrenAttId, {a, nullptr}), 0);

    UNDO_HM_undo_to_mark(mark, "links");
    EXPECT_EQ(together->GetChildren(), (std::vector<Gadget*>{b}));
    EXPECT_TRUE(OM::AskReferencingObjects(a).empty());
    EXPECT_TRUE(OM::AskReferencingObjects(c).empty());
    std::vector<OM::Object*> referencers = OM::AskReferencingObjects(b);
    std::sort(referencers.begin(), referencers.end());
    std::vector<OM::Object*> expected{together, oneByOne};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(referencers, expected);
}

// An object referred to by more and more objects, then by fewer (from the middle, the newest and the
// oldest): its referencers come in the order they first referred to it at every count, the few kept in
// the object and the many beyond them alike.
TEST_F(ObjectManager, BackReferencesKeepTheirOrderAsTheyGrowAndShrink)
{
    Gadget* target = Gadget::Create(part->GetTag());
    std::vector<OM::Object*> referencers;
    for (int i = 0; i < 9; ++i) {
        Gadget* g = Gadget::Create(part->GetTag());
        g->SetParent(target);
        referencers.push_back(g);
        ASSERT_EQ(OM::AskReferencingObjects(target), referencers) << i;
    }
    for (std::size_t at : {4u, 7u, 0u, 2u, 4u, 0u, 1u, 0u, 0u}) {
        static_cast<Gadget*>(referencers[at])->SetParent(nullptr);
        referencers.erase(referencers.begin() + static_cast<std::ptrdiff_t>(at));
        ASSERT_EQ(OM::AskReferencingObjects(target), referencers) << referencers.size();
    }
}

// Moving a link set's members into another set of the same object gives what emptying the one and
// adding its members to the other gives: the same members in the same order (those already in the
// other set where they were), the same back references in the same order, the same count; an undo
// brings both sets back. Moving a set into itself keeps its members.
TEST_F(ObjectManager, LinksMovedToAnotherSetAreThoseRemovedAndAdded)
{
    Gadget* moved = Gadget::Create(part->GetTag());
    Gadget* byHand = Gadget::Create(part->GetTag());
    Gadget* a = Gadget::Create(part->GetTag());
    Gadget* b = Gadget::Create(part->GetTag());
    Gadget* c = Gadget::Create(part->GetTag());
    for (Gadget* holder : {moved, byHand}) {
        for (Gadget* friendOf : {a, b, c})
            holder->AddFriend(friendOf);
        holder->AddChild(b);
    }
    // a is referenced by another object after the links it gets moved: its back references keep order.
    c->AddFriend(a);

    UNDO_HM_mark_t const mark = UNDO_HM_set_mark("move");
    EXPECT_EQ(OM_move_all_links(moved, Gadget::m_friendsAttId, Gadget::m_childrenAttId), 2);
    std::vector<OM::Object*> const members{a, b, c};
    OM_remove_all_links(byHand, Gadget::m_friendsAttId);
    EXPECT_EQ(OM_add_links(byHand, Gadget::m_childrenAttId, members), 2);

    for (Gadget* holder : {moved, byHand}) {
        EXPECT_TRUE(holder->GetFriends().empty());
        EXPECT_EQ(holder->GetChildren(), (std::vector<Gadget*>{b, a, c}));
    }
    EXPECT_EQ(OM::AskReferencingObjects(a), (std::vector<OM::Object*>{c, moved, byHand}));
    for (Gadget* target : {a, b, c}) {
        EXPECT_FALSE(OM_has_link(moved, Gadget::m_friendsAttId, target));
        EXPECT_TRUE(OM_has_link(moved, Gadget::m_childrenAttId, target));
    }
    EXPECT_EQ(OM_move_all_links(moved, Gadget::m_friendsAttId, Gadget::m_childrenAttId), 0);

    UNDO_HM_undo_to_mark(mark, "move");
    EXPECT_EQ(moved->GetFriends(), (std::vector<Gadget*>{a, b, c}));
    EXPECT_EQ(moved->GetChildren(), (std::vector<Gadget*>{b}));
    EXPECT_TRUE(OM_has_link(moved, Gadget::m_friendsAttId, a));
    EXPECT_FALSE(OM_has_link(moved, Gadget::m_childrenAttId, a));

    EXPECT_EQ(OM_move_all_links(moved, Gadget::m_friendsAttId, Gadget::m_friendsAttId), 3);
    EXPECT_EQ(moved->GetFriends(), (std::vector<Gadget*>{a, b, c}));
    EXPECT_TRUE(OM_has_link(moved, Gadget::m_friendsAttId, b));
    // Deleting a moved member clears it from the set it was moved into.
    OM_move_all_links(moved, Gadget::m_friendsAttId, Gadget::m_childrenAttId);
    OM_delete_object(c);
    EXPECT_EQ(moved->GetChildren(), (std::vector<Gadget*>{b, a}));
    EXPECT_FALSE(OM::HasReferencingObjects(moved));
    EXPECT_TRUE(OM::HasReferencingObjects(a));
}

TEST_F(ObjectManager, ArraysGrowByOneAndRaiseBeyond)
{
    Gadget* gadget = Gadget::Create(part->GetTag());
    gadget->SetValue(0, 1.5);
    EXPECT_EQ(gadget->GetValuesLength(), 1);
    for (int bad : {2, -1})
        EXPECT_EQ(Raised([&] { gadget->SetValue(bad, 9.0); }).askCode(), OM::OM_INDEX_OUT_OF_RANGE);
    EXPECT_EQ(gadget->GetValuesLength(), 1);
    for (int bad : {1, -1})
        EXPECT_EQ(Raised([&] { gadget->GetValue(bad); }).askCode(), OM::OM_INDEX_OUT_OF_RANGE);
    gadget->SetValue(1, 2.5);
    gadget->SetValue(0, 0.5);
    EXPECT_EQ(gadget->GetValue(0), 0.5);
    EXPECT_EQ(gadget->GetValue(1), 2.5);
    gadget->SetValuesLength(4);
    EXPECT_EQ(gadget->GetValue(3), 0.0);

    Gadget* item = Gadget::Create(part->GetTag());
    gadget->SetItem(0, item);
    gadget->SetNotifier(0, item->GetTag());
    EXPECT_EQ(gadget->GetItem(0), item);
    EXPECT_EQ(gadget->GetNotifier(0), item->GetTag());

    gadget->SetMatrix(15, 1.0);
    EXPECT_EQ(gadget->GetMatrix(15), 1.0);
    for (int bad : {16, -1})
        EXPECT_EQ(Raised([&] { gadget->SetMatrix(bad, 1.0); }).askCode(), OM::OM_INDEX_OUT_OF_RANGE);
}

// Elements set one at a time, on a plain array and on arrays that refer to objects: an undo gives back
// every array as it was, and the referring arrays keep their back references as the whole-array setters do.
TEST_F(ObjectManager, ElementSettersAreUndoneAndKeepBackReferences)
{
    Gadget* gadget = Gadget::Create(part->GetTag());
    Gadget* first = Gadget::Create(part->GetTag());
    Gadget* second = Gadget::Create(part->GetTag());
    gadget->SetValue(0, 1.5);
    gadget->SetItem(0, first);
    gadget->SetNotifier(0, first->GetTag());

    UNDO_HM_mark_t const mark = UNDO_HM_set_mark("elements");
    for (int k = 1; k < 50; ++k)
        gadget->SetValue(k, k * 0.25);
    gadget->SetValue(0, -1.0);
    gadget->SetItem(0, second);
    gadget->SetNotifier(1, second->GetTag());
    EXPECT_EQ(gadget->GetValuesLength(), 50);
    EXPECT_EQ(gadget->GetValue(0), -1.0);
    EXPECT_EQ(gadget->GetValue(49), 12.25);
    EXPECT_EQ(OM::AskReferencingObjects(first), (std::vector<OM::Object*>{gadget}));  // the notifier tag
    EXPECT_EQ(OM::AskReferencingObjects(second), (std::vector<OM::Object*>{gadget}));

    UNDO_HM_undo_to_mark(mark, "elements");
    EXPECT_EQ(gadget->GetValuesLength(), 1);
    EXPECT_EQ(gadget->GetValue(0), 1.5);
    EXPECT_EQ(gadget->GetItem(0), first);
    EXPECT_EQ(gadget->GetNotifier(0), first->GetTag());
    EXPECT_EQ(OM::AskReferencingObjects(first), (std::vector<OM::Object*>{gadget}));
    EXPECT_TRUE(OM::AskReferencingObjects(second).empty());
}

// Removing an element of a reference or linked-tag array drops that element's back reference only: its
// target stays referenced while another element names it, deleting a target no longer named leaves the
// arrays alone, and undo puts elements and back references back.
TEST_F(ObjectManager, RemovedArrayElementsTakeTheirBackReferenceAlong)
{
    Gadget* gadget = Gadget::Create(part->GetTag());
    Gadget* a = Gadget::Create(part->GetTag());
    Gadget* b = Gadget::Create(part->GetTag());
    gadget->SetItem(0, a);
    gadget->SetItem(1, b);
    gadget->SetItem(2, a);
    gadget->SetNotifier(0, b->GetTag());
    gadget->SetNotifier(1, a->GetTag());
    std::string const before = Snapshot();

    UNDO_HM_mark_t const mark = UNDO_HM_set_mark("remove");
    OM::RemoveArrayElement(gadget, Gadget::m_itemsAttId, 0);
    EXPECT_EQ(gadget->GetItem(0), b);
    EXPECT_EQ(OM::AskReferencingObjects(a), (std::vector<OM::Object*>{gadget}));
    OM::RemoveArrayElement(gadget, Gadget::m_itemsAttId, 1);
    OM::RemoveArrayElement(gadget, Gadget::m_notifiersAttId, 1);
    EXPECT_TRUE(OM::AskReferencingObjects(a).empty());
    EXPECT_THROW(OM::RemoveArrayElement(gadget, Gadget::m_itemsAttId, 1), Error::Exception);
    OM_delete_object(a);
    EXPECT_EQ(gadget->GetItemsLength(), 1);
    EXPECT_EQ(gadget->GetNotifiersLength(), 1);
    OM::RemoveArrayElement(gadget, Gadget::m_notifiersAttId, 0);
    OM_delete_object(b);
    EXPECT_EQ(gadget->GetItemsLength(), 0);  // b went with its deletion, the only element left

    UNDO_HM_undo_to_mark(mark, "remove");
    UNDO_HM_delete_mark(mark, "remove");
    EXPECT_EQ(Snapshot(), before);
    OM_delete_object(a);
    EXPECT_EQ(gadget->GetItemsLength(), 1);
    EXPECT_EQ(gadget->GetNotifiersLength(), 1);
}

TEST_F(ObjectManager, AbstractMethodRaises580203WithClassAndObject)
{
    Gadget* gadget = Gadget::Create(part->GetTag());
    Error::Exception e = Raised([&] { gadget->Widget::Describe(); });
    EXPECT_EQ(e.askCode(), 580203);
    char expected[200];
    std::snprintf(expected, sizeof expected, "Attempt to invoke abstract method Widget::Describe on &%p of class %s",
                  static_cast<void*>(gadget), "Velk::Test::Gadget");
    EXPECT_EQ(e.askText(), expected);
}

// Deleting an object clears every reference and link to it, deletes owned children that no survivor
// holds, and runs cascade_destroy on each deleted object.
TEST_F(ObjectManager, DeletionClearsReferencesAndCascadesOverOwnedChildren)
{
    Gadget* ownerA = Gadget::Create(part->GetTag());
    Gadget* ownerB = Gadget::Create(part->GetTag());
    Gadget* shared = Gadget::Create(part->GetTag());
    Gadget* only = Gadget::Create(part->GetTag());
    Gadget* grandchild = Gadget::Create(part->GetTag());
    Gadget* watcher = Gadget::Create(part->GetTag());
    ownerA->SetName("A");
    shared->SetName("shared");
    only->SetName("only");
    grandchild->SetName("grandchild");
    ownerA->AddChild(shared);
    ownerB->AddChild(shared);
    ownerA->AddChild(only);
    only->AddChild(grandchild);
    watcher->SetParent(only);
    watcher->AddFriend(grandchild);
    watcher->AddFriend(ownerB);
    watcher->SetItem(0, only);
    watcher->SetItem(1, ownerB);
    watcher->SetPartner(grandchild->GetTag());
    watcher->SetPlainTag(grandchild->GetTag());
    watcher->SetNotifier(0, only->GetTag());
    tag_t const onlyTag = only->GetTag();
    tag_t const sharedTag = shared->GetTag();

    OM_delete_object(ownerA);

    EXPECT_EQ(Gadget::destroyed, (std::vector<std::string>{"A", "only", "grandchild"}));
    EXPECT_EQ(TAG_ask_pointer_of_tag(onlyTag), nullptr);
    EXPECT_EQ(ownerB->GetChildren(), (std::vector<Gadget*>{shared}));  // a child held by two owners survives
    EXPECT_EQ(watcher->GetParent(), nullptr);
    EXPECT_EQ(watcher->GetFriends(), (std::vector<Gadget*>{ownerB}));
    EXPECT_EQ(watcher->GetItemsLength(), 1);
    EXPECT_EQ(watcher->GetItem(0), ownerB);
    EXPECT_EQ(watcher->GetPartner(), 0u);                          // a linked tag is cleared
    EXPECT_NE(watcher->GetPlainTag(), 0u);                         // a plain tag is only a number
    EXPECT_EQ(watcher->GetNotifiersLength(), 0);
    EXPECT_EQ(OM::LiveObjectCount(), 4u);

    OM_delete_object(ownerB);
    EXPECT_EQ(TAG_ask_pointer_of_tag(sharedTag), nullptr);
    EXPECT_EQ(OM::LiveObjectCount(), 2u);  // the part and the watcher: the shared child went with its last owner
}

TEST_F(ObjectManager, ActionFourDeletesTheReferencer)
{
    Gadget* target = Gadget::Create(part->GetTag());
    Holder* holder = Holder::Create(target);
    Gadget* bystander = Gadget::Create(part->GetTag());
    bystander->AddFriend(target);
    tag_t const holderTag = holder->GetTag();
    target->destroy();
    EXPECT_EQ(TAG_ask_pointer_of_tag(holderTag), nullptr);
    EXPECT_TRUE(bystander->GetFriends().empty());
}

TEST_F(ObjectManager, ObjectsOfClassInCreationOrderPerPart)
{
    PART_part* second = Part::CreatePart("second");
    Gadget* a = Gadget::Create(part->GetTag());
    Gadget* b = Gadget::Create(second->GetTag());
    Gadget* c = Gadget::Create(part->GetTag());
    Probe::Create();
    BaseTypes::IteratorByClass inFirst(*part, WidgetClassId);
    EXPECT_EQ(std::vector<OM::Object*>(inFirst.begin(), inFirst.end()), (std::vector<OM::Object*>{a, c}));
    EXPECT_EQ(BaseTypes::IteratorByClass(*second, GadgetClassId).First(), b);
    EXPECT_EQ(PART_ask_part_of_object(b->GetTag()), second->GetTag());
    EXPECT_EQ(PART_ask_part_of_object(second->GetTag()), second->GetTag());
}

// A class query on a part whose object list an undo has left out of order must not drop the objects of
// other classes from the part's list, nor a class's objects in other parts from the class's list.
TEST_F(ObjectManager, ClassQueriesKeepThePartsOtherObjects)
{
    Gadget* first = Gadget::Create(part->GetTag());
    Gadget* second = Gadget::Create(part->GetTag());
    Holder* holder = Holder::Create(first);
    PART_part* other = Part::CreatePart("other");
    for (int i = 0; i < 8; ++i)
        Gadget::Create(other->GetTag());  // more gadgets than the part has objects
    UNDO_HM_mark_t const mark = UNDO_HM_set_mark("delete");
    OM_delete_object(second);
    UNDO_HM_undo_to_mark(mark, "delete");
    UNDO_HM_delete_mark(mark, "delete");
    EXPECT_EQ(OM::ObjectsOfClass(part->GetTag(), GadgetClassId), (std::vector<OM::Object*>{first, second}));
    EXPECT_EQ(OM::ObjectsOfClass(part->GetTag(), HolderClassId), (std::vector<OM::Object*>{holder}));
    std::vector<OM::Object*> const all = OM::ObjectsOfClass(part->GetTag(), OM::ObjectClassId);
    EXPECT_EQ(std::count(all.begin(), all.end(), holder), 1);

    // The same for a class's list, read for a part that has more objects than the class.
    for (int i = 0; i < 40; ++i)
        Probe::Create();
    UNDO_HM_mark_t const again = UNDO_HM_set_mark("delete again");
    OM_delete_object(first);
    UNDO_HM_undo_to_mark(again, "delete again");
    UNDO_HM_delete_mark(again, "delete again");
    EXPECT_EQ(OM::ObjectsOfClass(part->GetTag(), GadgetClassId), (std::vector<OM::Object*>{first, second}));
    EXPECT_EQ(OM::ObjectsOfClass(0, GadgetClassId).size(), 10u);
    EXPECT_EQ(OM::ObjectsOfClass(other->GetTag(), GadgetClassId).size(), 8u);
}

// A lone object (it owns nothing, nothing refers to it) takes its references along when deleted, with and
// without undo; rewritten references and link sets keep exactly one back reference per value.
TEST_F(ObjectManager, ReferencesOfALoneObjectFollowRewritesDeletionAndUndo)
{
    Gadget* a = Gadget::Create(part->GetTag());
    Gadget* b = Gadget::Create(part->GetTag());
    Holder* holder = Holder::Create(a);
    tag_t const holderTag = holder->GetTag();
    OM::SetReferencedObject(holder, Holder::m_targetAttId, b);
    OM::SetReferencedObject(holder, Holder::m_targetAttId, b);
    EXPECT_TRUE(OM::AskReferencingObjects(a).empty());
    EXPECT_EQ(OM::AskReferencingObjects(b), (std::vector<OM::Object*>{holder}));

    a->AddFriend(b);
    UNDO_HM_mark_t const mark = UNDO_HM_set_mark("rewrite and delete");
    OM_remove_all_links(a, Gadget::m_friendsAttId);
    a->AddFriend(a);
    OM_delete_object(holder);
    EXPECT_EQ(OM::TagToPointer(holderTag), nullptr);
    EXPECT_EQ(OM::AskReferencingObjects(b), std::vector<OM::Object*>{});
    EXPECT_EQ(OM::AskReferencingObjects(a), (std::vector<OM::Object*>{a}));

    UNDO_HM_undo_to_mark(mark, "rewrite and delete");
    EXPECT_EQ(OM::TagToPointer(holderTag), holder);
    EXPECT_EQ(holder->GetTarget(), b);
    EXPECT_EQ(a->GetFriends(), (std::vector<Gadget*>{b}));
    std::vector<OM::Object*> referencers = OM::AskReferencingObjects(b);
    std::sort(referencers.begin(), referencers.end());
    std::vector<OM::Object*> expected{a, holder};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(referencers, expected);
    EXPECT_TRUE(OM::AskReferencingObjects(a).empty());

    OM_delete_object(holder);
    EXPECT_EQ(OM::TagToPointer(holderTag), nullptr);
    EXPECT_EQ(OM::AskReferencingObjects(b), (std::vector<OM::Object*>{a}));
    EXPECT_EQ(OM::LiveObjectCount(), 3u);
}

// The watch groups' stamps move apart: each with its own classes' creation, writes, deletion, undo and
// the closing of a part, and all of them at a fresh session.
TEST_F(ObjectManager, EachWatchGroupsStampMovesOnlyWithItsOwnClasses)
{
    OM::WatchChanges("Velk::Test::Holder", 0);
    OM::WatchChanges("Velk::Test::Gadget", 2);
    using Moved = std::pair<bool, bool>;  // group 0, group 2
    auto moved = [](auto&& change) {
        std::uint64_t const first = OM::AskWatchedChangeStamp(0);
        std::uint64_t const second = OM::AskWatchedChangeStamp(2);
        change();
        return Moved{OM::AskWatchedChangeStamp(0) != first, OM::AskWatchedChangeStamp(2) != second};
    };
    Gadget* gadget = nullptr;
    Gadget* target = nullptr;
    EXPECT_EQ(moved([&] { gadget = Gadget::Create(part->GetTag()); }), Moved(false, true));
    EXPECT_EQ(moved([&] { target = Gadget::Create(part->GetTag()); }), Moved(false, true));
    EXPECT_EQ(moved([&] { gadget->SetCount(3); }), Moved(false, true));
    EXPECT_EQ(moved([&] { gadget->AddFriend(target); }), Moved(false, true));
    Holder* holder = nullptr;
    EXPECT_EQ(moved([&] { holder = Holder::Create(target); }), Moved(true, false));
    EXPECT_EQ(moved([&] { OM::SetReferencedObject(holder, Holder::m_targetAttId, gadget); }), Moved(true, false));
    PART_part* closed = nullptr;
    EXPECT_EQ(moved([&] { closed = Part::CreatePart("closed"); }), Moved(false, false));

    UNDO_HM_mark_t const mark = UNDO_HM_set_mark("delete");
    EXPECT_EQ(moved([&] { OM_delete_object(holder); }), Moved(true, false));
    EXPECT_EQ(moved([&] { OM_delete_object(target); }), Moved(false, true));  // the friend link goes too
    EXPECT_EQ(moved([&] { UNDO_HM_undo_to_mark(mark, "delete"); }), Moved(true, true));
    EXPECT_EQ(gadget->GetFriends(), std::vector<Gadget*>{target});

    Gadget::Create(closed->GetTag());
    EXPECT_EQ(moved([&] { OM::UnloadPart(closed->GetTag()); }), Moved(false, true));
    EXPECT_EQ(moved([] { OM::ResetSession(); }), Moved(true, true));
}

// Every watch group has a header bit and a stamp of its own: the last group's stamp moves with its
// class's creation, writes and deletion, and the other groups' stamps stay.
TEST_F(ObjectManager, TheLastWatchGroupsStampMovesAlone)
{
    unsigned const last = OM::WatchGroupCount - 1;
    OM::WatchChanges("Velk::Test::Probe", last);
    auto movedGroups = [](auto&& change) {
        std::vector<std::uint64_t> before;
        for (unsigned group = 0; group < OM::WatchGroupCount; ++group)
            before.push_back(OM::AskWatchedChangeStamp(group));
        change();
        std::vector<unsigned> moved;
        for (unsigned group = 0; group < OM::WatchGroupCount; ++group)
            if (OM::AskWatchedChangeStamp(group) != before[group])
                moved.push_back(group);
        return moved;
    };
    std::vector<unsigned> const onlyLast{last};
    Probe* probe = nullptr;
    EXPECT_EQ(movedGroups([&] { probe = Probe::Create(); }), onlyLast);
    EXPECT_EQ(movedGroups([&] { probe->SetHits(2); }), onlyLast);
    EXPECT_EQ(movedGroups([&] { OM_delete_object(probe); }), onlyLast);
}

// A change watch of a class notes the arrivals, writes and departures of its subclasses' objects, asked
// again and again, and none of another class's.
// Objects of a class no watch follows are passed over quickly once that is known; a watch made later,
// or ended, changes what is followed from the next change on.
TEST_F(ObjectManager, ChangeWatchMadeOrEndedLaterFollowsAClassPassedOverBefore)
{
    OM::ChangeWatch widgets(WidgetClassId, {Gadget::m_parentAttId});
    std::vector<tag_t> tags;
    widgets.Take(tags);
    auto churn = [&] {
        Holder* holder = Holder::Create(part);
        OM::SetReferencedObject(holder, Holder::m_targetAttId, holder);
        tag_t const tag = holder->GetTag();
        OM_delete_object(holder);
        return tag;
    };
    for (int round = 0; round < 3; ++round)
        churn();
    EXPECT_TRUE(widgets.Take(tags));
    EXPECT_TRUE(tags.empty());

    std::vector<tag_t> expected;
    {
        OM::ChangeWatch holders(HolderClassId, {Holder::m_targetAttId});
        holders.Take(tags);
        for (int round = 0; round < 3; ++round) {
            tag_t const tag = churn();  // arrival, the target set at creation and again, departure
            expected.insert(expected.end(), {tag, tag, tag, tag});
        }
        EXPECT_TRUE(holders.Take(tags));
        EXPECT_EQ(tags, expected);
        EXPECT_TRUE(widgets.Take(tags));
        EXPECT_TRUE(tags.empty());
    }
    // With the holders' watch gone, a widget's changes still reach the widgets' watch.
    churn();
    Gadget* gadget = Gadget::Create(part->GetTag());
    OM::SetReferencedObject(gadget, Gadget::m_parentAttId, gadget);
    EXPECT_TRUE(widgets.Take(tags));
    EXPECT_EQ(tags, (std::vector<tag_t>{gadget->GetTag(), gadget->GetTag()}));
}

TEST_F(ObjectManager, ChangeWatchNotesItsSubclassesOnly)
{
    OM::ChangeWatch watch(WidgetClassId, {Gadget::m_parentAttId});
    std::vector<tag_t> tags;
    watch.Take(tags);
    std::vector<tag_t> expected;
    for (int round = 0; round < 3; ++round) {
        Gadget* gadget = Gadget::Create(part->GetTag());
        Holder* holder = Holder::Create(gadget);
        OM::SetReferencedObject(holder, Holder::m_targetAttId, part);
        OM::SetReferencedObject(gadget, Gadget::m_parentAttId, gadget);
        tag_t const gadgetTag = gadget->GetTag();
        OM_delete_object(holder);
        OM_delete_object(gadget);
        expected.insert(expected.end(), {gadgetTag, gadgetTag, gadgetTag});
    }
    EXPECT_TRUE(watch.Take(tags));
    EXPECT_EQ(tags, expected);
}
