/*
 * Checks that the tracker keeps its reports in the order they were appended and that each item
 * derives its severity and main message from what it was built with. Items are shared pointers, so
 * one can outlive its tracker.
 */
#include "system/Velk_Error.hpp"
#include "tarvicmod/utilities/ind/Tarvic_ErrorTracker.hpp"
#include "tarvicmod/utilities/ind/Tarvic_ErrorTrackerItem.hpp"

#include <gtest/gtest.h>

#include <string>

using Velk::Tarvic::ErrorTracker;
using Velk::Tarvic::ErrorTrackerItem;

TEST(ErrorTracker, KeepsReportsInOrderWithTheirSeverity)
{
    ERROR_register_message(3791011, "The cushion control cannot reach its lift.");
    int object = 0;
    ErrorTracker tracker;
    EXPECT_TRUE(tracker.IsEmpty());
    {
        std::string detail = "Never reached binder lift distance before contact with slide";
        tracker.Append(Velk::Memory::MakeShared<ErrorTrackerItem>(&object, 3791011, Velk::UString(detail), true));
        detail = "overwritten";  // the item keeps its own copy
        tracker.Append(Velk::Memory::MakeShared<ErrorTrackerItem>(nullptr, 3791011, "second", false));
    }
    ASSERT_EQ(tracker.GetCount(), 2u);
    auto const& items = tracker.GetItems();
    // The last constructor argument decides: true gives severity 1, false gives 2.
    EXPECT_EQ(items[0]->GetSeverity(), 1);
    EXPECT_EQ(items[1]->GetSeverity(), 2);
    EXPECT_EQ(items[0]->GetDetailMessage(), "Never reached binder lift distance before contact with slide");
    EXPECT_EQ(items[1]->GetDetailMessage(), "second");
    EXPECT_EQ(items[0]->GetMainMessage(), ERROR_decode_translated(3791011));
    // Compared with the registered text as well, since two equally wrong translations would pass
    // the check above.
    EXPECT_EQ(items[0]->GetMainMessage(), "The cushion control cannot reach its lift.");
}

TEST(ErrorTracker, MainMessageOfAnUnknownNumberIsTheHostTranslation)
{
    // This number is not registered here, so the item has to fall back on the host's own text,
    // which must not be empty.
    ErrorTrackerItem item(nullptr, 987654321, "", true);
    EXPECT_EQ(item.GetMainMessage(), ERROR_decode_translated(987654321));
    EXPECT_FALSE(item.GetMainMessage().empty());
}

TEST(ErrorTracker, ItemOutlivesTheTrackerWhileShared)
{
    ErrorTracker::Item kept;
    {
        ErrorTracker tracker;
        tracker.Append(Velk::Memory::MakeShared<ErrorTrackerItem>(nullptr, 65, "kept", false));
        kept = tracker.GetItems().front();
        // One owner is the tracker's list, the other is kept.
        EXPECT_EQ(kept.use_count(), 2);
    }
    EXPECT_EQ(kept.use_count(), 1);
    EXPECT_EQ(kept->GetDetailMessage(), "kept");
}
