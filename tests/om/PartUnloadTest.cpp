// OM::UnloadPart on its own, without the host's refusal: objects that stay lose their references into
// the part as a deletion of its objects would have them lose them, an object held outside the object
// manager stays valid for its owner, and the part-unload hooks see the part's objects before they go.
#include "fixtures/OMTestClasses.hpp"

#include "om/Velk_OMInternal.hpp"
#include "om/Velk_ObjectManager.hpp"
#include "om/Velk_ObjectMap.hpp"
#include "om/Velk_PartUnload.hpp"
#include "om/Velk_SessionHooks.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using namespace Velk;
using namespace Velk::Test;

namespace {

class PartUnload : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureTestClasses();
        kept = FreshSession();
        unloaded = Part::CreatePart("unloaded");
        inside = Gadget::Create(unloaded->GetTag());
        alsoInside = Gadget::Create(unloaded->GetTag());
    }
    void TearDown() override { OM::ResetSession(); }

    PART_part* kept = nullptr;
    PART_part* unloaded = nullptr;
    Gadget* inside = nullptr;
    Gadget* alsoInside = nullptr;
};

TEST_F(PartUnload, ObjectsThatStayLoseTheirReferencesIntoThePartAsByADeletion)
{
    Gadget* staying = Gadget::Create(kept->GetTag());
    Gadget* other = Gadget::Create(kept->GetTag());
    staying->SetParent(inside);
    staying->AddChild(inside);
    staying->AddChild(other);
    staying->SetItem(0, alsoInside);
    staying->SetItem(1, other);
    staying->SetNotifier(0, inside->GetTag());
    staying->SetNotifier(1, other->GetTag());
    // A map entry goes as a whole when its key goes.
    OM_object_map* map = OM_object_mapFactory::create(kept);
    map->set_value(inside, other);
    map->set_value(other, other);
    // A holder cannot live without its target: it goes with it.
    Part::Context::SetWorkPart(kept->GetTag());
    Holder* holder = Holder::Create(inside);
    tag_t const holderTag = holder->GetTag();
    ASSERT_EQ(holder->GetOMPartTag(), kept->GetTag());
    tag_t const part = unloaded->GetTag();
    EXPECT_EQ(OM::ReferencersOfPart(part), (std::vector<OM::Object*>{staying, map, holder}));

    std::uint64_t const stamp = map->ask_change_stamp();
    OM::UnloadPart(part);
    EXPECT_NE(map->ask_change_stamp(), stamp);
    EXPECT_EQ(staying->GetParent(), nullptr);
    EXPECT_EQ(staying->GetChildren(), std::vector<Gadget*>{other});
    EXPECT_EQ(staying->GetItemsLength(), 1);
    EXPECT_EQ(staying->GetItem(0), other);
    EXPECT_EQ(staying->GetNotifiersLength(), 1);
    EXPECT_EQ(staying->GetNotifier(0), other->GetTag());
    EXPECT_EQ(map->ask_entries(), (std::vector<std::pair<OM::Object*, OM::Object*>>{{other, other}}));
    EXPECT_EQ(OM::TagToPointer(holderTag), nullptr);
    EXPECT_TRUE(OM::ReferencersOfPart(part).empty());
    // other's referencers are exactly what still refers to it.
    EXPECT_THAT(OM::AskReferencingObjects(other), ::testing::UnorderedElementsAre(staying, map));
}

TEST_F(PartUnload, AnObjectHeldOutsideStaysForItsOwnerAndHooksSeeThePartFirst)
{
    Probe* held = Probe::Create();
    OM::Internal::Session::Get().MovePart(held, unloaded->GetTag());
    OM::HoldOutside(held);
    held->SetHits(4);
    inside->SetProbe(held);

    std::vector<std::size_t> seen;
    OM::Internal::PartUnloadHook const hook([&](tag_t part) {
        seen.push_back(OM::ObjectsOfClass(part, GadgetClassId).size());
    });
    tag_t const heldTag = held->GetTag();
    OM::UnloadPart(unloaded->GetTag());
    EXPECT_EQ(seen, std::vector<std::size_t>{2});
    EXPECT_EQ(OM::TagToPointer(heldTag), nullptr);
    EXPECT_EQ(held->GetHits(), 4);  // still the owner's memory
    OM::ReleaseHeldOutside(held);
    EXPECT_EQ(OM::LiveObjectCount(), 1u);  // the kept part
}

}  // namespace
