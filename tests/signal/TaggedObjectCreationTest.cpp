#include "fixtures/SignalTestClasses.hpp"

#include "om/Velk_ObjectManager.hpp"
#include "part/Velk_Part.hpp"
#include "tarvicmod/signal/ind/Tarvic_SignalSynchronizer.hpp"
#include "tarvicmod/signal/ind/Tarvic_TaggedObjectCreation.hpp"
#include "undo/Velk_Undo.hpp"

#include <gtest/gtest.h>

using namespace Velk;
using namespace Velk::Tarvic;

namespace {

enum class Which { None, Work, Other };

struct PlacementCase {
    char const* name;
    Which workPart;  // the work part before the call
    Which owner;     // the part the owner is in; None: no owner
    Which expected;  // the part the new object lands in
};

class TaggedObjectCreation : public ::testing::TestWithParam<PlacementCase> {
protected:
    void SetUp() override
    {
        Velk::Test::EnsureSignalTestClasses();
        OM::ResetSession();
        work = Part::CreatePart("work");
        other = Part::CreatePart("other");
    }
    void TearDown() override { OM::ResetSession(); }

    tag_t TagOf(Which which) const
    {
        return which == Which::Work ? work->GetTag() : which == Which::Other ? other->GetTag() : 0;
    }

    PART_part* work = nullptr;
    PART_part* other = nullptr;
};

}  // namespace

// The new object lands in its owner's part (the work part without an owner), the work part is the
// same after the call as before it, whether or not the owner's part was the work part already, and an
// undo to a mark set before takes the object back without touching the work part.
TEST_P(TaggedObjectCreation, LandsInTheOwnersPartAndLeavesTheWorkPart)
{
    PlacementCase const& c = GetParam();
    OM::Object const* owner = c.owner == Which::None ? nullptr : (c.owner == Which::Work ? work : other);
    Part::Context::SetWorkPart(TagOf(c.workPart));
    UNDO_HM_mark_t const mark = UNDO_HM_set_mark("create");

    SignalSynchronizer* made = Detail::CreateTaggedInOwnerPart<SignalSynchronizer>(owner);
    ASSERT_NE(made, nullptr);
    tag_t const tag = made->GetOMTag();
    EXPECT_EQ(made->GetOMPartTag(), TagOf(c.expected));
    EXPECT_EQ(Part::Context::GetWorkPartTag(), TagOf(c.workPart));

    ASSERT_EQ(UNDO_HM_undo_to_mark(mark, "create"), 0);
    EXPECT_EQ(OM::TagToPointer(tag), nullptr);
    EXPECT_EQ(Part::Context::GetWorkPartTag(), TagOf(c.workPart));
    UNDO_HM_delete_mark(mark, nullptr);
}

INSTANTIATE_TEST_SUITE_P(Owners, TaggedObjectCreation,
                         ::testing::Values(PlacementCase{"OwnerInTheWorkPart", Which::Work, Which::Work, Which::Work},
                                           PlacementCase{"OwnerInAnotherPart", Which::Work, Which::Other, Which::Other},
                                           PlacementCase{"OwnerInAPartWithoutWorkPart", Which::None, Which::Other,
                                                         Which::Other},
                                           PlacementCase{"NoOwner", Which::Other, Which::None, Which::Other}),
                         [](auto const& info) { return std::string(info.param.name); });
