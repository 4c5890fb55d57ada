// The kinematic abstraction's own logic: resolved geometry through the geometry trees, their upkeep at
// model updates, and the observers told when a tree changed.
#include "fixtures/Tarvic_PartFixture.hpp"

#include "tarvicmod/geometry/ind/Tarvic_GeometryComponent.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_KinematicGeometryUtil.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_QVKimComponent.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_QVKimModel.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_IKinematicGeometryChangedObserver.hpp"

#include "kinematics/Velk_Kinematics.hpp"
#include "om/Velk_ObjectManager.hpp"
#include "system/Velk_Log.hpp"
#include "update/Velk_Update.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace Velk;
using namespace Velk::Tarvic;

namespace Velk::Test {

VELK_OM_CLASS_ID(GeometryObserver);

// Counts the notifications it gets.
class GeometryObserver : public OM::VersionedObject, public IKinematicGeometryChangedObserver {
    VELK_OM_CLASS(GeometryObserver, OM::VersionedObject)
public:
    VELK_OM_INTERFACES(OM::VersionedObject, IKinematicGeometryChangedObserver)
    VELK_OM_BASE_OBJECT()
    VELK_OM_FACTORY_METHOD(GeometryObserver, Make, InitMake)
    void InitMake() {}
    void OnKinematicGeometryChanged() override
    {
        ++notifications;
        if (whenTold)
            whenTold();
    }
    int notifications = 0;
    std::function<void()> whenTold;  // what the observer does to the set (or to others) when it is told
};

VELK_OM_REGISTER(GeometryObserver, "Velk::Test::GeometryObserver", 0x80000000, 0x1000, "Velk::OM::VersionedObject",
                 "Velk::Test::GeometryObserver", 0, VELK_OM_SIZE(GeometryObserver), 0u);

// An interface implementation that no object-manager object carries.
class LooseObserver : public IKinematicGeometryChangedObserver {
public:
    OM::Object* GetBaseOMObject() override { return nullptr; }
    OM::Object const* GetBaseOMObject() const override { return nullptr; }
    void OnKinematicGeometryChanged() override {}
};

}  // namespace Velk::Test

namespace {

std::vector<tag_t> Sorted(std::vector<tag_t> tags)
{
    std::sort(tags.begin(), tags.end());
    return tags;
}

/// An owning part with the occurrence O of a sub part (bodies b1, b2; child occurrence O2 of an inner
/// part with body b3), and a kinematic model with root R and children A and B, each with an observer.
struct Fixture {
    PART_part* assembly = Velk::Test::FreshPartSession("assembly");
    PART_part* sub = Part::CreatePart("sub");
    PART_part* inner = Part::CreatePart("inner");
    tag_t b1 = Velk::Test::AddBox(*sub, {0, 0, 0}, 1.0, "b1");
    tag_t b2 = Velk::Test::AddBox(*sub, {2, 0, 0}, 1.0, "b2");
    tag_t b3 = Velk::Test::AddBox(*inner, {0, 0, 0}, 1.0, "b3");
    tag_t innerInstance = Velk::Test::AddComponent(*sub, *inner, {}, "inner");
    tag_t O = Velk::Test::OccurrenceOf(Velk::Test::AddComponent(*assembly, *sub, {}, "sub"));
    tag_t e1 = Velk::Test::EntityOccurrenceOf(O, b1);
    tag_t e2 = Velk::Test::EntityOccurrenceOf(O, b2);
    tag_t O2 = [&] {
        std::vector<tag_t> children;
        OCC::GetChildrenOfPartOcc(static_cast<OCC_part_occurrence*>(OM::TagToPointer(O)),
                                  OCC::OCC_traversal_immediate_children, children);
        return children.at(0);
    }();
    tag_t e3 = Velk::Test::EntityOccurrenceOf(O2, b3);

    QVKimModel* model = QVKimModelFactory::Instance(*assembly);
    KinematicComponent* root = model->GetRootComponent();
    KinematicComponent* a = Child("A");
    KinematicComponent* b = Child("B");
    Velk::Test::GeometryObserver* rootObserver = Observe(*root);
    Velk::Test::GeometryObserver* aObserver = Observe(*a);
    Velk::Test::GeometryObserver* bObserver = Observe(*b);

    Fixture() { EXPECT_TRUE(e1 && e2 && O2 && e3); }

    KinematicComponent* Child(const char* name)
    {
        KinematicComponent* component = model->CreateKinematicComponent();
        model->MoveKinematicComponent(*component, *root);
        component->SetIDString(name);
        return component;
    }
    static Velk::Test::GeometryObserver* Observe(KinematicComponent& component)
    {
        auto* observer = Velk::Test::GeometryObserver::Make();
        EXPECT_TRUE(component.AddKinematicGeometryChangedObserver(observer));
        return observer;
    }
    void ResetCounts() { rootObserver->notifications = aObserver->notifications = bObserver->notifications = 0; }
};

}  // namespace

// Resolved geometry follows what is mounted directly anywhere in the model.
TEST(KinematicComponent, ResolvedGeometryFollowsDirectMounts)
{
    Fixture f;
    EXPECT_TRUE(f.a->GetGeometryResolved(false).empty());

    EXPECT_TRUE(f.a->AddGeometry(f.O));
    EXPECT_FALSE(f.a->AddGeometry(f.O));
    EXPECT_TRUE(f.a->GetGeometryResolved(false).empty()) << "trees follow at the next model update";
    EXPECT_TRUE(f.model->UpdateGeometryComponents());
    EXPECT_EQ(f.a->GetGeometryResolved(false), std::vector<tag_t>{f.O});
    EXPECT_TRUE(f.a->HasGeometry(f.e1, KINEMATIC_GEOMETRY_RESOLVED));
    EXPECT_FALSE(f.a->HasGeometry(f.e1, KINEMATIC_GEOMETRY_MOUNTED));
    EXPECT_EQ(f.aObserver->notifications, 1);
    EXPECT_EQ(f.bObserver->notifications, 0);

    // One body of the occurrence mounted directly on B: A keeps the rest of the occurrence.
    f.ResetCounts();
    EXPECT_TRUE(f.b->AddGeometry(f.e1));
    EXPECT_TRUE(f.model->UpdateGeometryComponents());
    EXPECT_EQ(f.a->GetGeometryResolved(false), Sorted({f.e2, f.O2}));
    EXPECT_EQ(f.b->GetGeometryResolved(false), std::vector<tag_t>{f.e1});
    EXPECT_FALSE(f.a->HasGeometry(f.e1, KINEMATIC_GEOMETRY_RESOLVED));
    EXPECT_TRUE(f.b->HasGeometry(f.e1, KINEMATIC_GEOMETRY_RESOLVED));
    EXPECT_TRUE(f.a->HasGeometry(f.O, KINEMATIC_GEOMETRY_RESOLVED));
    EXPECT_FALSE(f.a->HasGeometry(f.O, static_cast<KinematicGeometrySearchType>(2)));
    EXPECT_EQ(f.root->GetGeometryResolved(true), Sorted({f.e1, f.e2, f.O2}));
    EXPECT_TRUE(f.root->GetGeometryResolved(false).empty());
    EXPECT_EQ(f.aObserver->notifications, 1);
    EXPECT_EQ(f.bObserver->notifications, 1);
    EXPECT_EQ(f.rootObserver->notifications, 0);

    // Nothing changed: no change reported, nothing logged, nobody told; update reports status 0.
    f.ResetCounts();
    UPDATE_do_update();
    EXPECT_FALSE(f.model->UpdateGeometryComponents());
    EXPECT_EQ(Update::PendingUpdateCount(), 0u);
    EXPECT_EQ(f.model->update().status, 0u);
    EXPECT_EQ(f.a->update().status, 1u);
    EXPECT_EQ(f.aObserver->notifications + f.bObserver->notifications, 0);

    // B takes e3 in place of e1: A gets e1 back, the inner occurrence is incomplete and childless.
    EXPECT_TRUE(f.b->RemoveGeometry(f.e1));
    EXPECT_FALSE(f.b->RemoveGeometry(f.e1));
    f.b->AddGeometry(f.e3);
    f.model->UpdateGeometryComponents();
    EXPECT_EQ(f.a->GetGeometryResolved(false), Sorted({f.e1, f.e2}));

    // B unmounts everything: its tree goes (logged for deletion) and A resolves to O again.
    f.ResetCounts();
    auto const bTree = f.b->GetGeometryComponents();
    ASSERT_EQ(bTree.size(), 1u);
    tag_t const bRoot = bTree.front()->GetTag();
    f.b->RemoveAllGeometry();
    EXPECT_TRUE(f.model->UpdateGeometryComponents());
    EXPECT_TRUE(f.b->GetGeometryComponents().empty());
    EXPECT_EQ(f.a->GetGeometryResolved(false), std::vector<tag_t>{f.O});
    EXPECT_EQ(f.bObserver->notifications, 1);
    UPDATE_do_update();
    EXPECT_EQ(OM::TagToPointer(bRoot), nullptr);
}

// A tag that is neither an occurrence nor an accepted body gets no tree and no message.
TEST(KinematicComponent, UnacceptedGeometryGetsNoTree)
{
    Fixture f;
    System::LogCapture log;
    f.a->AddGeometry(f.innerInstance);
    EXPECT_FALSE(f.model->UpdateGeometryComponents());
    EXPECT_TRUE(f.a->GetGeometryComponents().empty());
    EXPECT_TRUE(f.a->GetGeometryResolved(false).empty());
    EXPECT_EQ(f.a->GetGeometry(false), std::vector<tag_t>{f.innerInstance});
    EXPECT_TRUE(log.Lines().empty());
}

// The model's update runs the upkeep; components whose tree changed are logged for update.
TEST(KinematicComponent, HostUpdateRebuildsTheTrees)
{
    Fixture f;
    f.a->AddGeometry(f.O);
    UPDATE_log_object_to_update(f.model);
    UPDATE_do_update();
    EXPECT_EQ(f.a->GetGeometryResolved(false), std::vector<tag_t>{f.O});
    EXPECT_EQ(f.aObserver->notifications, 1);
}

TEST(KinematicComponent, Observers)
{
    Fixture f;
    System::LogCapture log;
    EXPECT_FALSE(f.a->AddKinematicGeometryChangedObserver(f.aObserver)) << "kept once";
    EXPECT_FALSE(f.a->AddKinematicGeometryChangedObserver(nullptr));
    EXPECT_TRUE(log.Lines().empty());
    Velk::Test::LooseObserver loose;
    EXPECT_FALSE(f.a->AddKinematicGeometryChangedObserver(&loose));
    EXPECT_TRUE(log.Contains("Always condition false: allowedObserver != nullptr"));
    EXPECT_TRUE(f.a->RemoveKinematicGeometryChangedObserver(f.aObserver));
    EXPECT_FALSE(f.a->RemoveKinematicGeometryChangedObserver(f.aObserver));
    f.a->AddGeometry(f.O);
    f.model->UpdateGeometryComponents();
    EXPECT_EQ(f.aObserver->notifications, 0);
    // A deleted observer leaves the set by itself.
    OM_delete_object(f.bObserver);
    EXPECT_TRUE(f.b->GetKinematicGeometryChangedObservers().empty());
}

// Every observer present when the geometry changes is told exactly once, whatever the observers do to the
// set meanwhile: one that unlinks itself does not make the next one skipped, a deleted one is not told,
// and one added while the others are told waits for the next change.
TEST(KinematicComponent, ObserversThatChangeTheSetWhileToldAreEachToldOnce)
{
    Fixture f;
    using Velk::Test::GeometryObserver;
    GeometryObserver* second = GeometryObserver::Make();
    GeometryObserver* third = GeometryObserver::Make();
    GeometryObserver* fourth = GeometryObserver::Make();
    GeometryObserver* late = GeometryObserver::Make();
    for (GeometryObserver* observer : {second, third, fourth})
        ASSERT_TRUE(f.a->AddKinematicGeometryChangedObserver(observer));
    tag_t const fourthTag = fourth->GetTag();
    f.aObserver->whenTold = [&] { f.a->RemoveKinematicGeometryChangedObserver(f.aObserver); };
    third->whenTold = [&] {
        OM_delete_object(fourth);
        f.a->AddKinematicGeometryChangedObserver(late);
        f.a->RemoveKinematicGeometryChangedObserver(second);
        f.a->AddKinematicGeometryChangedObserver(second);
    };

    f.a->AddGeometry(f.O);
    f.model->UpdateGeometryComponents();

    EXPECT_EQ(f.aObserver->notifications, 1);
    EXPECT_EQ(second->notifications, 1);
    EXPECT_EQ(third->notifications, 1);
    EXPECT_EQ(OM::TagToPointer(fourthTag), nullptr);
    EXPECT_EQ(late->notifications, 0);
    EXPECT_EQ(f.a->GetKinematicGeometryChangedObservers(), (std::vector<OM::Object*>{third, late, second}));
}

// Mounted geometry: own tags first, then each child's (pre-order); the set and search-type forms.
TEST(KinematicComponent, MountedGeometryOrder)
{
    Fixture f;
    KinematicComponent* c = f.model->CreateKinematicComponent();
    f.model->MoveKinematicComponent(*c, *f.a);
    f.root->AddGeometry(f.e3);
    f.a->AddGeometry(f.e2);
    c->AddGeometry(f.e1);
    f.b->AddGeometry(f.O2);
    EXPECT_EQ(f.root->GetGeometry(true), (std::vector<tag_t>{f.e3, f.e2, f.e1, f.O2}));
    EXPECT_EQ(f.root->GetGeometry(false), std::vector<tag_t>{f.e3});
    EXPECT_EQ(f.model->GetDirectlyMountedGeometry(), (TagSet{f.e1, f.e2, f.e3, f.O2}));
    TagSet collected;
    Util::CollectKimComponentGeometry(f.a, true, KINEMATIC_GEOMETRY_MOUNTED, collected);
    EXPECT_EQ(collected, (TagSet{f.e1, f.e2}));
    Util::CollectKimComponentGeometry(f.a, true, static_cast<KinematicGeometrySearchType>(2), collected);
    EXPECT_EQ(collected, (TagSet{f.e1, f.e2}));
    EXPECT_EQ(f.a->GetCoordinateSystems(), std::vector<tag_t>{});
}
