// Kernel partition marks: undoing to a mark ends what was made since and brings back what was deleted
// since, with its geometry; deleting a mark changes nothing.
#include "om/Velk_ObjectManager.hpp"
#include "solid/Velk_Kernel.hpp"

#include <gtest/gtest.h>

using namespace Velk;

TEST(KernelPartitionMark, UndoRestoresTheLiveBodiesOfTheMark)
{
    OM::ResetSession();
    int const kept = Solid::RegisterKernelBody(Solid::Body::MakeBox({0, 0, 0}, 1, 2, 3));
    int const deleted = Solid::RegisterKernelBody(Solid::Body::MakeBox({0, 0, 0}, 2, 2, 2));
    int partition = 0;
    int mark = 0;
    ASSERT_EQ(UNDO_KQ_ask_default_partition(&partition), 0);
    ASSERT_EQ(UNDO_KQ_set_pmark(partition, &mark), 0);

    SR_ENTITY_delete(1, &deleted);
    int made = 0;
    SR_ENTITY_copy(kept, &made);
    int inner = 0;
    ASSERT_EQ(UNDO_KQ_set_pmark(partition, &inner), 0);
    EXPECT_FALSE(Solid::IsKernelBody(deleted));
    EXPECT_TRUE(Solid::IsKernelBody(made));

    ASSERT_EQ(UNDO_KQ_undo_to_pmark(mark), 0);
    EXPECT_TRUE(Solid::IsKernelBody(kept));
    ASSERT_TRUE(Solid::IsKernelBody(deleted));
    EXPECT_NEAR(Solid::AskKernelBody(deleted).GetMassProperties().volume, 8.0, 1e-9);
    EXPECT_FALSE(Solid::IsKernelBody(made));
    // The later mark went with the undo; the mark itself stays until deleted.
    EXPECT_EQ(UNDO_KQ_undo_to_pmark(inner), 1);
    EXPECT_EQ(UNDO_KQ_delete_pmark(mark), 0);
    EXPECT_EQ(UNDO_KQ_undo_to_pmark(mark), 1);
    EXPECT_EQ(Solid::AskLiveKernelBodyCount(), 2u);
}
