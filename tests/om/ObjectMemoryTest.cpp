#include "fixtures/OMTestClasses.hpp"

#include "om/Velk_ObjectManager.hpp"
#include "om/Velk_PartUnload.hpp"
#include "part/Velk_Part.hpp"
#include "undo/Velk_Undo.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace Velk;
using namespace Velk::Test;

namespace {

class ObjectMemory : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureTestClasses();
        part = FreshSession();
    }
    void TearDown() override { OM::ResetSession(); }

    /// A gadget with every kind of attribute written, a child and a friend of root and root its friend.
    Gadget* Written(Gadget* root)
    {
        Gadget* g = Gadget::Create(part->GetTag());
        g->SetCount(7);
        g->SetTolerance(0.5);
        g->SetEnabled(true);
        g->SetMask(0xF0F0u);
        g->SetPartner(root->GetOMTag());
        g->SetName("written");
        g->SetFile("a.prt");
        g->SetParent(root);
        root->AddChild(g);
        g->AddFriend(root);
        root->AddFriend(g);
        g->SetValuesLength(3);
        g->SetValue(2, 4.5);
        g->SetMatrix(5, 9.0);
        g->SetPrecision(0.25);
        return g;
    }

    PART_part* part = nullptr;
};

/// Everything a gadget holds that a new one starts without.
std::string StateOf(Gadget const* g)
{
    std::ostringstream out;
    out << g->GetCount() << ' ' << g->GetTolerance() << ' ' << g->GetEnabled() << ' ' << g->GetMask() << ' '
        << g->GetPartner() << " '" << g->GetName().utf8() << "' '" << (g->GetFile() ? g->GetFile() : "") << "' "
        << g->GetParent() << ' ' << g->GetChildren().size() << ' ' << g->GetFriends().size() << ' '
        << g->GetValuesLength() << ' ' << g->GetNotifiersLength() << ' ' << g->GetItemsLength() << ' '
        << g->GetPrecision() << ' ' << g->GetCache() << ' ' << g->GetHeaderFlags();
    for (int i = 0; i < 16; ++i)
        out << ' ' << g->GetMatrix(i);
    return out.str();
}

// The sanitizer build gives every object memory of its own from the allocator (so that a use after free
// is caught): where objects lie is checked only in the other builds.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool MemoryIsPooled = false;
#else
constexpr bool MemoryIsPooled = true;
#endif

std::uintptr_t Address(void const* object) { return reinterpret_cast<std::uintptr_t>(object); }

template <typename T>
std::set<std::uintptr_t> AddressesOf(std::vector<T*> const& objects)
{
    std::set<std::uintptr_t> addresses;
    for (T const* object : objects)
        addresses.insert(Address(object));
    return addresses;
}

bool Names(std::vector<Gadget*> const& list, Gadget const* g)
{
    return std::find(list.begin(), list.end(), g) != list.end();
}

}  // namespace

// An object made where a deleted one lived starts as fresh as one made in new memory: no attribute,
// link or back reference of the deleted one, a new tag, and the old tag finds nothing.
TEST_F(ObjectMemory, AnObjectMadeInFreedMemoryStartsFresh)
{
    Gadget* root = Gadget::Create(part->GetTag());
    std::string const fresh = StateOf(Gadget::Create(part->GetTag()));
    Gadget* old = Written(root);
    ASSERT_NE(StateOf(old), fresh);
    [[maybe_unused]] void const* const oldMemory = old;  // compared only where freed memory is reused
    tag_t const oldTag = old->GetOMTag();
    OM_delete_object(old);

    Gadget* made = Gadget::Create(part->GetTag());
#if !defined(__SANITIZE_ADDRESS__)
    EXPECT_EQ(static_cast<void const*>(made), oldMemory);  // the freed memory is taken again
#endif
    EXPECT_EQ(StateOf(made), fresh);
    EXPECT_NE(made->GetOMTag(), oldTag);
    EXPECT_EQ(OM::TagToPointer(oldTag), nullptr);
    EXPECT_FALSE(Names(root->GetFriends(), made));
    EXPECT_FALSE(Names(root->GetChildren(), made));
    OM_delete_object(root);
    EXPECT_EQ(StateOf(made), fresh);  // root's deletion finds no stale reference to it either
}

// The memory of a deletion an undo can still take back is not given to new objects: the undo brings
// the deleted object back whole, and the objects made after the mark go.
TEST_F(ObjectMemory, ADeletionKeptForUndoKeepsItsMemory)
{
    Gadget* root = Gadget::Create(part->GetTag());
    Gadget* old = Written(root);
    std::string const written = StateOf(old);
    tag_t const oldTag = old->GetOMTag();
    UNDO_HM_mark_t const mark = UNDO_HM_set_mark("delete");
    OM_delete_object(old);
    std::vector<tag_t> made;
    for (int i = 0; i < 4; ++i) {
        Gadget* g = Gadget::Create(part->GetTag());
        EXPECT_NE(static_cast<void*>(g), static_cast<void*>(old)) << i;
        g->SetCount(100 + i);
        g->SetName("after the mark");
        made.push_back(g->GetOMTag());
    }
    ASSERT_EQ(UNDO_HM_undo_to_mark(mark, "delete"), 0);
    ASSERT_EQ(OM::TagToPointer(oldTag), static_cast<OM::Object*>(old));
    EXPECT_EQ(StateOf(old), written);
    EXPECT_TRUE(Names(root->GetFriends(), old));
    EXPECT_TRUE(Names(root->GetChildren(), old));
    for (tag_t tag : made)
        EXPECT_EQ(OM::TagToPointer(tag), nullptr);
    UNDO_HM_delete_mark(mark, nullptr);
}

// Objects of different sizes made, deleted and made again, more of each than are kept, each hold
// their own values: no two live objects share memory, and none writes into another.
TEST_F(ObjectMemory, ObjectsOfEverySizeMadeAgainHoldTheirOwnValues)
{
    constexpr int Each = 150;
    for (int round = 0; round < 3; ++round) {
        std::vector<Gadget*> gadgets;
        std::vector<Probe*> probes;
        std::vector<Holder*> holders;
        for (int i = 0; i < Each; ++i) {
            gadgets.push_back(Gadget::Create(part->GetTag()));
            probes.push_back(Probe::Create());
            holders.push_back(Holder::Create(gadgets.back()));
            gadgets.back()->SetCount(round * 1000 + i);
            gadgets.back()->SetMatrix(15, i + 0.5);
            probes.back()->SetHits(round * 1000 + i);
        }
        std::set<void const*> memory;
        for (int i = 0; i < Each; ++i) {
            EXPECT_EQ(gadgets[i]->GetCount(), round * 1000 + i);
            EXPECT_EQ(gadgets[i]->GetMatrix(15), i + 0.5);
            EXPECT_EQ(probes[i]->GetHits(), round * 1000 + i);
            EXPECT_EQ(holders[i]->GetTarget(), gadgets[i]);
            memory.insert(gadgets[i]);
            memory.insert(probes[i]);
            memory.insert(holders[i]);
        }
        EXPECT_EQ(memory.size(), 3u * Each);
        // Deleting the gadgets takes the holders along (they cannot live without their target).
        for (int i = Each - 1; i >= 0; i -= 2)
            OM_delete_object(gadgets[i]);
        for (int i = 0; i < Each; i += 2)
            OM_delete_object(gadgets[i]);
        for (Probe* probe : probes)
            OM_delete_object(probe);
        EXPECT_EQ(OM::LiveObjectCount(), 1u);  // the part
    }
}

// Objects of one class made one after the other, with objects of another class and heap strings made in
// between, lie next to each other in making order; after a session reset the class's next objects take
// the same memory again, in the same order.
TEST_F(ObjectMemory, ObjectsOfAClassLieTogetherInTheOrderTheyAreMade)
{
    constexpr int Count = 300;
    std::vector<Gadget*> gadgets;
    for (int i = 0; i < Count; ++i) {
        gadgets.push_back(Gadget::Create(part->GetTag()));
        gadgets.back()->SetName(std::string(100 + i, 'n'));
        Probe::Create()->SetHits(i);
    }
    std::vector<std::uintptr_t> addresses;
    for (Gadget const* g : gadgets)
        addresses.push_back(Address(g));
    if constexpr (MemoryIsPooled) {
        std::uintptr_t const stride = addresses[1] - addresses[0];
        EXPECT_GE(stride, sizeof(Gadget));
        EXPECT_LT(stride, sizeof(Gadget) + 64);
        int together = 0;
        for (int i = 1; i < Count; ++i)
            together += addresses[i] - addresses[i - 1] == stride;
        EXPECT_GE(together, Count - 10);  // a new block of memory now and then
    }

    OM::ResetSession();
    part = FreshSession();
    std::vector<Gadget*> again;
    for (int i = 0; i < Count; ++i) {
        again.push_back(Gadget::Create(part->GetTag()));
        if constexpr (MemoryIsPooled) {
            EXPECT_EQ(Address(again.back()), addresses[i]) << i;
        }
    }
    std::string const fresh = StateOf(Gadget::Create(part->GetTag()));
    for (Gadget const* g : again)
        EXPECT_EQ(StateOf(g), fresh);
}

// Among many objects, two of every three deleted in a scattered order: the class's next objects take
// exactly the freed slots before any new memory, objects of another class never take them, and every
// object keeps its own values.
TEST_F(ObjectMemory, SlotsFreedAmongManyObjectsAreTakenAgainByTheirClassOnly)
{
    constexpr int Count = 3000;
    std::vector<Gadget*> gadgets;
    std::vector<Probe*> probes;
    for (int i = 0; i < Count; ++i) {
        gadgets.push_back(Gadget::Create(part->GetTag()));
        gadgets.back()->SetCount(i);
        probes.push_back(Probe::Create());
        probes.back()->SetHits(i);
    }
    std::vector<Gadget*> freedGadgets, keptGadgets;
    std::vector<Probe*> freedProbes;
    for (int i = 0; i < Count; ++i) {
        int const scattered = (i * 7919) % Count;  // 7919 is prime: every index once
        if (scattered % 3 == 0) {
            keptGadgets.push_back(gadgets[scattered]);
            continue;
        }
        freedGadgets.push_back(gadgets[scattered]);
        OM_delete_object(gadgets[scattered]);
        if (scattered % 2 == 0) {
            freedProbes.push_back(probes[scattered]);
            OM_delete_object(probes[scattered]);
        }
    }
    std::set<std::uintptr_t> const gadgetSlots = AddressesOf(freedGadgets), probeSlots = AddressesOf(freedProbes);

    std::vector<Probe*> newProbes;
    for (std::size_t i = 0; i < freedProbes.size(); ++i) {
        newProbes.push_back(Probe::Create());
        EXPECT_EQ(gadgetSlots.count(Address(newProbes.back())), 0u) << i;
    }
    std::vector<Gadget*> newGadgets;
    for (std::size_t i = 0; i < freedGadgets.size() + 500; ++i) {
        newGadgets.push_back(Gadget::Create(part->GetTag()));
        newGadgets.back()->SetCount(Count + static_cast<int>(i));
    }
    if constexpr (MemoryIsPooled) {
        EXPECT_EQ(AddressesOf(newProbes), probeSlots);
        std::vector<Gadget*> const first(newGadgets.begin(), newGadgets.begin() + freedGadgets.size());
        EXPECT_EQ(AddressesOf(first), gadgetSlots);
    }

    std::set<std::uintptr_t> live;
    for (auto const* list : {&keptGadgets, &newGadgets})
        for (Gadget const* g : *list)
            live.insert(Address(g));
    EXPECT_EQ(live.size(), keptGadgets.size() + newGadgets.size());
    for (Gadget const* g : keptGadgets)
        EXPECT_EQ(g->GetCount() % 3, 0);
    for (std::size_t i = 0; i < newGadgets.size(); ++i)
        EXPECT_EQ(newGadgets[i]->GetCount(), Count + static_cast<int>(i));
    for (int i = 0; i < Count; ++i) {
        if (i % 2 != 0 || i % 3 == 0) {
            EXPECT_EQ(probes[i]->GetHits(), i);
        }
    }
    int const freshHits = Probe::Create()->GetHits();
    for (Probe const* probe : newProbes)
        EXPECT_EQ(probe->GetHits(), freshHits);
}

// Every object of a class deleted while the undo journal keeps them: their memory stays theirs while
// objects of the class are made and deleted after the mark, and the undo brings them back whole. The
// memory of creations that an undo takes back is taken again by the class's next objects.
TEST_F(ObjectMemory, UndoKeepsTheMemoryOfDeletionsAndReusesThatOfUndoneCreations)
{
    Gadget* root = Gadget::Create(part->GetTag());
    Gadget* old = Written(root);
    std::string const rootState = StateOf(root), oldState = StateOf(old);
    std::set<std::uintptr_t> const deleted = {Address(root), Address(old)};
    UNDO_HM_mark_t const mark = UNDO_HM_set_mark("delete");
    OM_delete_object(old);
    OM_delete_object(root);
    for (int round = 0; round < 2; ++round) {
        std::vector<Gadget*> made;
        for (int i = 0; i < 40; ++i) {
            made.push_back(Gadget::Create(part->GetTag()));
            made.back()->SetName("after the mark");
            EXPECT_EQ(deleted.count(Address(made.back())), 0u) << round << ' ' << i;
        }
        for (Gadget* g : made)
            OM_delete_object(g);
    }
    ASSERT_EQ(UNDO_HM_undo_to_mark(mark, "delete"), 0);
    EXPECT_EQ(StateOf(root), rootState);
    EXPECT_EQ(StateOf(old), oldState);
    EXPECT_TRUE(Names(root->GetChildren(), old));
    EXPECT_TRUE(Names(old->GetFriends(), root));
    UNDO_HM_delete_mark(mark, nullptr);

    UNDO_HM_mark_t const create = UNDO_HM_set_mark("create");
    std::vector<Gadget*> undone;
    std::vector<tag_t> undoneTags;
    for (int i = 0; i < 50; ++i) {
        undone.push_back(Gadget::Create(part->GetTag()));
        undone.back()->SetCount(i + 1);
        undoneTags.push_back(undone.back()->GetOMTag());
    }
    std::set<std::uintptr_t> const undoneSlots = AddressesOf(undone);
    ASSERT_EQ(UNDO_HM_undo_to_mark(create, "create"), 0);
    UNDO_HM_delete_mark(create, nullptr);
    for (tag_t tag : undoneTags)
        EXPECT_EQ(OM::TagToPointer(tag), nullptr);
    std::vector<Gadget*> again;
    for (int i = 0; i < 50; ++i)
        again.push_back(Gadget::Create(part->GetTag()));
    if constexpr (MemoryIsPooled) {
        EXPECT_EQ(AddressesOf(again), undoneSlots);
    }
    std::string const fresh = StateOf(Gadget::Create(part->GetTag()));
    for (Gadget const* g : again)
        EXPECT_EQ(StateOf(g), fresh);
    EXPECT_EQ(AddressesOf(again).count(Address(root)) + AddressesOf(again).count(Address(old)), 0u);
    EXPECT_EQ(StateOf(old), oldState);
}

// Unloading a part frees its objects' slots for the class's next objects; objects of the same class in
// the part that stays keep their memory and values.
TEST_F(ObjectMemory, AnUnloadedPartsSlotsAreTakenAgainAndTheStayingObjectsKeepTheirs)
{
    PART_part* unloaded = Part::CreatePart("unloaded");
    std::vector<Gadget*> staying, going;
    for (int i = 0; i < 100; ++i) {
        staying.push_back(Gadget::Create(part->GetTag()));
        staying.back()->SetCount(i);
        staying.back()->SetName("staying");
        going.push_back(Gadget::Create(unloaded->GetTag()));
        going.back()->SetCount(1000 + i);
    }
    std::set<std::uintptr_t> const goingSlots = AddressesOf(going);
    OM::UnloadPart(unloaded->GetTag());
    std::vector<Gadget*> made;
    for (int i = 0; i < 100; ++i) {
        made.push_back(Gadget::Create(part->GetTag()));
        made.back()->SetCount(2000 + i);
    }
    if constexpr (MemoryIsPooled) {
        EXPECT_EQ(AddressesOf(made), goingSlots);
    }
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(staying[i]->GetCount(), i);
        EXPECT_EQ(staying[i]->GetName().utf8(), "staying");
        EXPECT_EQ(made[i]->GetCount(), 2000 + i);
    }
}
