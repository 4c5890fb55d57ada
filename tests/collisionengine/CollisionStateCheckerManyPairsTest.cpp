// The collision state checker on a line of many slides over their bolsters, all of them meeting at
// once: more crashes in a step than the step keeps at hand, recorded, compared and deleted like a few.
#include "../../tools/SlidesOverBolsters.hpp"

#include "om/Velk_ObjectManager.hpp"
#include "part/Velk_Part.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionCrash.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionModel.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionPair.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionStateChecker.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_QVKimModel.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace Velk;
using namespace Velk::Tarvic;

namespace {

constexpr int kSlides = 40;

class ManySlides : public ::testing::Test {
protected:
    void SetUp() override
    {
        OM::ResetSession();
        PART_part* part = Part::CreatePart("many");
        Tools::SlidesOverBolsters const line = Tools::BuildSlidesOverBolsters(*part, "MANY", kSlides);
        model = line.model;
        CollisionModel* collisionModel = CollisionModelFactory::Create(part);
        for (std::size_t i = 0; i < kSlides; ++i)
            ASSERT_TRUE(collisionModel->AddCollisionPair(line.slides[i], line.bolsters[i], 0.0));
        pairs = collisionModel->GetCollisionPairs();
        checker = CollisionStateCheckerFactory::CreateFromCollisionModel(*collisionModel, 0.5);
    }

    /// One step with every slide lowered by 120 except the raised ones.
    void Step(std::vector<int> const& raised = {})
    {
        AxisValueMap values;
        for (int i = 0; i < kSlides; ++i)
            values[UString("AX" + std::to_string(i))] =
                std::find(raised.begin(), raised.end(), i) == raised.end() ? 120.0 : 0.0;
        model->SetAxesValues(values);
        checker->UpdateCrashes(*model);
    }

    static std::vector<tag_t> PairTags(std::vector<CollisionCrash*> const& crashes)
    {
        std::vector<tag_t> tags;
        for (CollisionCrash const* crash : crashes)
            tags.push_back(crash->GetCrashID());
        std::sort(tags.begin(), tags.end());
        return tags;
    }

    std::vector<tag_t> PairTagsExcept(std::vector<int> const& raised) const
    {
        std::vector<tag_t> tags;
        for (int i = 0; i < kSlides; ++i)
            if (std::find(raised.begin(), raised.end(), i) == raised.end())
                tags.push_back(pairs[static_cast<std::size_t>(i)]->GetTag());
        std::sort(tags.begin(), tags.end());
        return tags;
    }

    QVKimModel* model = nullptr;
    std::vector<CollisionPair*> pairs;
    CollisionStateChecker* checker = nullptr;
};

TEST_F(ManySlides, EveryPairsCrashIsRecordedComparedAndDeletedInTurn)
{
    ASSERT_EQ(pairs.size(), static_cast<std::size_t>(kSlides));
    Step();
    std::vector<CollisionCrash*> const first = checker->GetCollisionCrashes();
    EXPECT_EQ(PairTags(first), PairTagsExcept({}));
    EXPECT_TRUE(checker->HasCollisionCrashesChanged());

    Step();
    EXPECT_FALSE(checker->HasCollisionCrashesChanged());
    EXPECT_EQ(checker->GetOldCollisionCrashes(), first);
    std::vector<tag_t> firstTags;
    for (CollisionCrash const* crash : first)
        firstTags.push_back(crash->GetTag());

    // One pair more or one pair less changes the set, wherever it stands in the set.
    Step({kSlides - 1});
    EXPECT_TRUE(checker->HasCollisionCrashesChanged());
    EXPECT_EQ(PairTags(checker->GetCollisionCrashes()), PairTagsExcept({kSlides - 1}));
    EXPECT_EQ(checker->GetStoppedCrashGeometry(), pairs.back()->GetGeometry());
    for (tag_t tag : firstTags)
        EXPECT_EQ(OM::TagToPointer(tag), nullptr);

    Step({kSlides - 1});
    EXPECT_FALSE(checker->HasCollisionCrashesChanged());
    Step({0, kSlides - 1});
    EXPECT_TRUE(checker->HasCollisionCrashesChanged());
    Step({0});
    EXPECT_TRUE(checker->HasCollisionCrashesChanged());
    EXPECT_EQ(PairTags(checker->GetCollisionCrashes()), PairTagsExcept({0}));

    // Crashes of two steps are alive at any time, however many a step makes.
    Step({0});
    std::size_t const live = OM::LiveObjectCount();
    Step({0});
    Step({0});
    EXPECT_EQ(OM::LiveObjectCount(), live);
}

}  // namespace
