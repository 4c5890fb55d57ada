#include "fixtures/OMTestClasses.hpp"

#include "om/Velk_ObjectManager.hpp"
#include "part/Velk_Part.hpp"
#include "undo/Velk_Undo.hpp"

#include <gtest/gtest.h>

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
