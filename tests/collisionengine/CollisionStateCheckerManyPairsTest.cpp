// The collision state checker on a line of many slides over their bolsters, all of them meeting at
// once: more crashes in a step than the step keeps at hand, recorded, compared and deleted like a few.
#include "../../tools/PressModelBuilder.hpp"

#include "om/Velk_ObjectManager.hpp"
#include "part/Velk_Part.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionCrash.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionModel.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionPair.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionStateChecker.hpp"
#include "tarvicmod/collision/ind/Tarvic_TVCDataCollisionElementAdapter.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_KinematicComponent.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_QVKimModel.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_PressGeometry.hpp"
#include "update/Velk_Update.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using namespace Velk;
using namespace Velk::Tarvic;

namespace {

constexpr int kSlides = 40;

// Slide i hangs 100 above bolster i on an axis that lowers it; lowered by 120 it dips into the bolster.
std::string Description()
{
    std::string text = "kinematics MANY\ncomponent ROOT -\n";
    for (int i = 0; i < kSlides; ++i) {
        std::string const n = std::to_string(i);
        std::string const x = std::to_string(300 * i);
        text += "component S" + n + " ROOT\n";
        text += "axis S" + n + " AX" + n + " linear origin " + x + " 0 500 x 0 0 -1 z 1 0 0\n";
        text += "body S" + n + " SB" + n + " box " + std::to_string(300 * i - 50) + " -50 300 100 100 100\n";
        text += "component B" + n + " ROOT\n";
        text += "body B" + n + " BB" + n + " box " + std::to_string(300 * i - 60) + " -60 0 120 120 200\n";
    }
    return text;
}

class ManySlides : public ::testing::Test {
protected:
    void SetUp() override
    {
        OM::ResetSession();
        PART_part* part = Part::CreatePart("many");
        Tools::PressModel const built = Tools::BuildPressModel(*part, Description());
        model = QVKimModelFactory::CreateFromSIMKIM(*built.main);
        UPDATE_log_object_to_update(model);
        UPDATE_do_update();
        std::map<std::string, KinematicComponent*> byName;
        model->Traverse([&](KinematicComponent* component, Math::TransformMatrix*) {
            byName[component->GetIDString().utf8()] = component;
        });
        auto element = [&](std::string const& name) {
            PressGeometry* object = PressGeometryFactory::Create(part->GetOMTag());
            object->SetKinematicComponent(byName.at(name));
            return TVCDataCollisionElementAdapterFactory::Create(object);
        };
        CollisionModel* collisionModel = CollisionModelFactory::Create(part);
        for (int i = 0; i < kSlides; ++i)
            ASSERT_TRUE(collisionModel->AddCollisionPair(element("S" + std::to_string(i)), element("B" + std::to_string(i)), 0.0));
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
