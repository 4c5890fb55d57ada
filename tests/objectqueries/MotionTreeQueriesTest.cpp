// The motion-tree queries walk the motions below every mount point of the part, depth first, a motion
// before the motions below it; the class test includes subclasses, so a hydraulic lifter is a linear cam.
#include "fixtures/PressLineFixture.hpp"

#include "tarvicmod/hydrauliclifter/ind/Tarvic_HydraulicLifter.hpp"
#include "tarvicmod/linearcam/ind/Tarvic_LinearCam.hpp"
#include "tarvicmod/mountpoint/ind/Tarvic_MountPoint.hpp"
#include "tarvicmod/rotarycam/ind/Tarvic_RotaryCam.hpp"
#include "tarvicmod/usermotion/ind/Tarvic_UserMotion.hpp"
#include "tarvicmod/utilities/ind/Tarvic_UtilObjectQueries.hpp"

#include <gtest/gtest.h>

namespace {

using namespace Velk;
using namespace Velk::Tarvic;

template <class T>
std::vector<Motion*> AsMotions(std::vector<T*> const& found)
{
    return std::vector<Motion*>(found.begin(), found.end());
}

// upperDie: linear cam A, lifter L (its ram R, with rotary cam C below R), user motion U;
// transfer: rotary cam D, lifter M.
class MotionTreeQueries : public Velk::Test::PressLineFixture {
protected:
    void SetUp() override
    {
        PressLineFixture::SetUp();
        tag_t const p = owner->GetTag();
        a = LinearCamFactory::Create(p);
        l = HydraulicLifterFactory::Create(p);
        r = UserMotionFactory::Create(p);
        c = RotaryCamFactory::Create(p);
        u = UserMotionFactory::Create(p);
        d = RotaryCamFactory::Create(p);
        m = HydraulicLifterFactory::Create(p);
        Link(*upperDie, {a, l, u});
        Link(*l, {r});
        Link(*r, {c});
        Link(*transfer, {d, m});
    }

    static void Link(IMotionParent& parent, std::vector<Motion*> const& children)
    {
        for (Motion* child : children)
            parent.AddChildMotion(child);
    }

    LinearCam* a = nullptr;
    HydraulicLifter* l = nullptr;
    UserMotion* r = nullptr;
    RotaryCam* c = nullptr;
    UserMotion* u = nullptr;
    RotaryCam* d = nullptr;
    HydraulicLifter* m = nullptr;
};

TEST_F(MotionTreeQueries, FindMotionsOfEachClassInWalkOrder)
{
    ASSERT_EQ(Util::FindMountPoints(owner, nullptr), (std::vector<MountPoint*>{upperDie, transfer}));
    struct Case {
        const char* what;
        std::vector<Motion*> found;
        std::vector<Motion*> expected;
    };
    Case const cases[] = {
        {"linear cams, lifters included", AsMotions(Util::FindLinearCams(owner, nullptr)), {a, l, m}},
        {"rotary cams, also below a ram", AsMotions(Util::FindRotaryCams(owner, nullptr)), {c, d}},
        {"hydraulic lifters", AsMotions(Util::FindHydraulicLifters(owner, nullptr)), {l, m}},
        {"user motions, the ram included", AsMotions(Util::FindUserMotions(owner, nullptr)), {r, u}},
        {"a predicate that takes the exact class only",
         AsMotions(Util::FindLinearCams(
             owner, [](LinearCam const* cam) { return cam->GetOMClassId() == LinearCamClassId; })),
         {a}},
        {"a predicate leaves one out",
         AsMotions(Util::FindRotaryCams(owner, [this](RotaryCam const* cam) { return cam != d; })),
         {c}},
        {"no part", AsMotions(Util::FindUserMotions(nullptr, nullptr)), {}},
    };
    for (Case const& each : cases)
        EXPECT_EQ(each.found, each.expected) << each.what;
}

}  // namespace
