// The kinematic model over the host kinematics: factories, adapters and their cache, traversals,
// axes, names, re-parenting and the host objects going away.
#include "fixtures/OMSnapshot.hpp"
#include "fixtures/Tarvic_PartFixture.hpp"
#include "fixtures/TempDirectory.hpp"

#include "tarvicmod/kinematic/ind/Tarvic_KinematicAxis.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_QVKimAxis.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_QVKimComponent.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_QVKimModel.hpp"

#include "kinematics/Velk_Kinematics.hpp"
#include "om/Velk_ObjectManager.hpp"
#include "part/Velk_PartFile.hpp"
#include "system/Velk_Error.hpp"
#include "system/Velk_Log.hpp"
#include "undo/Velk_Undo.hpp"

#include <gtest/gtest.h>

#include <numbers>

using namespace Velk;
using namespace Velk::Tarvic;

namespace Velk::Test {

VELK_OM_CLASS_ID(OtherKinematicComponent);

// A kinematic component that is not a host component adapter.
class OtherKinematicComponent : public KinematicComponent {
    VELK_OM_CLASS(OtherKinematicComponent, KinematicComponent)
public:
    VELK_OM_FACTORY_METHOD(OtherKinematicComponent, Make, InitMake)
    void InitMake(KinematicModel& model) { InitInstance(model); }
};

VELK_OM_REGISTER(OtherKinematicComponent, "Velk::Test::OtherKinematicComponent", 1000, 0x0,
                 "Velk::Tarvic::KinematicComponent", "Velk::Test::OtherKinematicComponent", 1,
                 VELK_OM_SIZE(OtherKinematicComponent), OM::LayoutWithoutAttributes);

}  // namespace Velk::Test

namespace {

int RaisedCode(std::function<void()> const& call)
{
    try {
        call();
    } catch (Error::Exception const& error) {
        return error.askCode();
    }
    return 0;
}

std::size_t AdapterCount(tag_t part)
{
    return OM::ObjectsOfClass(part, QVKimComponent::ThisClassId).size();
}

// A model on a fresh part: root R with children A and B made through the model.
struct Model {
    PART_part* part = nullptr;
    QVKimModel* model = nullptr;
    KinematicComponent* root = nullptr;
    KinematicComponent* a = nullptr;
    KinematicComponent* b = nullptr;
};

Model MakeModel()
{
    Model m;
    m.part = Velk::Test::FreshPartSession("owner");
    m.model = QVKimModelFactory::Instance(*m.part);
    m.root = m.model->GetRootComponent();
    m.a = m.model->CreateKinematicComponent();
    m.b = m.model->CreateKinematicComponent();
    m.model->MoveKinematicComponent(*m.a, *m.root);
    m.model->MoveKinematicComponent(*m.b, *m.root);
    m.a->SetIDString("A");
    m.b->SetIDString("B");
    EXPECT_EQ(m.a->GetParentComponent(), m.root);
    EXPECT_EQ(m.b->GetParentComponent(), m.root);
    return m;
}

QV_KIM_degof* GiveAxis(KinematicComponent& component, std::string const& name, int type, Math::Point3 origin,
                       Math::Matrix3 const& orientation)
{
    QV_KIM_component* host = static_cast<QVKimComponent&>(component).GetKimComponent();
    QV_KIM_junction* junction = QV_KIM_junction_create(host->GetTag());
    junction->SetOrigin(origin);
    junction->SetOrientation(orientation);
    host->AddJunction(junction);
    QV_KIM_degof* degof = QV_KIM_degof_create(host->GetTag());
    degof->SetName(name);
    degof->SetType(type);
    degof->SetDirection(type == QV_KIM_DEGOF_LINEAR ? QV_KIM_DIRECTION_X : QV_KIM_DIRECTION_Z);
    degof->SetJunction(junction);
    host->SetDegof(degof);
    return degof;
}

std::vector<UString> Names(KinematicModel const& model)
{
    std::vector<UString> names;
    model.TraverseOnly([&](KinematicComponent* component) {
        names.push_back(component->GetIDString());
        return false;
    });
    return names;
}

}  // namespace

TEST(QVKimModel, InstanceMakesAnEmptyMachine)
{
    PART_part* part = Velk::Test::FreshPartSession("owner");
    QVKimModel* model = QVKimModelFactory::Instance(*part);
    SIM_KIM_main* main = model->GetKinematicMain();
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->GetOMPartTag(), part->GetTag());
    EXPECT_EQ(main->GetKim()->GetName(), "NO_NAME");
    KinematicComponent* root = model->GetRootComponent();
    ASSERT_NE(root, nullptr);
    EXPECT_TRUE(root->GetGeometry(true).empty());
    EXPECT_EQ(root->GetKinematicAxis(), nullptr);
    EXPECT_EQ(root->GetParentComponent(), nullptr);
    EXPECT_EQ(static_cast<QVKimComponent*>(root)->GetKimComponent()->AskChildCount(), 0);
    EXPECT_EQ(SIM_KIM_ask_main_of_part(part->GetTag()), main);
}

// One adapter per host component, whatever happens to the cache, and also after a load.
TEST(QVKimModel, OneAdapterPerHostComponent)
{
    TempDirectory directory;
    Model m = MakeModel();
    KinematicComponent* root = m.model->GetRootComponent();
    m.model->ResetAdapterCache();
    EXPECT_EQ(m.model->GetRootComponent(), root);
    std::size_t visited = 0;
    m.model->TraverseOnly([&](KinematicComponent*) { return ++visited, false; });
    EXPECT_EQ(visited, 3u);
    EXPECT_EQ(AdapterCount(m.part->GetTag()), 3u);
    EXPECT_EQ(m.model->GetKinematicComponents().size(), 3u);

    std::string const path = (directory.Path() / "owner.vprt").string();
    Part::SavePart(*m.part, path);
    OM::ResetSession();
    PART_part* loaded = Part::LoadPart(path);
    auto* model = static_cast<QVKimModel*>(OM::ObjectsOfClass(loaded->GetTag(), QVKimModel::ThisClassId).front());
    EXPECT_EQ(Names(*model), (std::vector<UString>{"", "A", "B"}));
    EXPECT_EQ(AdapterCount(loaded->GetTag()), 3u);
    EXPECT_EQ(model->GetKinematicComponents().size(), 3u);
}

// Two new components get different "TVC_" names and hang nowhere until they are moved.
TEST(QVKimModel, CreateAndMoveComponents)
{
    Model m = MakeModel();
    KinematicComponent* c1 = m.model->CreateKinematicComponent();
    KinematicComponent* c2 = m.model->CreateKinematicComponent();
    EXPECT_TRUE(c1->GetIDString().startsWith("TVC_"));
    EXPECT_TRUE(c2->GetIDString().startsWith("TVC_"));
    EXPECT_NE(c1->GetIDString(), c2->GetIDString());
    EXPECT_EQ(c1->GetParentComponent(), nullptr);
    EXPECT_EQ(Names(*m.model).size(), 3u);
    EXPECT_TRUE(m.model->GenerateUniqueComponentName("TVC_").startsWith("TVC_"));
    EXPECT_NE(m.model->GenerateUniqueComponentName("TVC_"), c1->GetIDString());

    // A component under a parent that hangs nowhere itself has no parent in the model yet.
    m.model->MoveKinematicComponent(*c2, *c1);
    EXPECT_EQ(c2->GetParentComponent(), nullptr);
    m.model->MoveKinematicComponent(*c1, *m.a);
    EXPECT_EQ(c1->GetParentComponent(), m.a);
    EXPECT_EQ(c2->GetParentComponent(), c1);
    EXPECT_EQ(Names(*m.model).size(), 5u);
    // Moving on: from under A to under B.
    m.model->MoveKinematicComponent(*c1, *m.b);
    EXPECT_EQ(c1->GetParentComponent(), m.b);
}

// A refused move changes nothing: the component stays where it hung.
TEST(QVKimModel, RefusedMovesLeaveTheComponentWhereItWas)
{
    Model m = MakeModel();
    KinematicComponent* c1 = m.model->CreateKinematicComponent();
    m.model->MoveKinematicComponent(*c1, *m.a);
    auto* other = Velk::Test::OtherKinematicComponent::Make(*m.model);
    std::string const before = Velk::Test::Snapshot(m.part->GetTag());

    EXPECT_EQ(RaisedCode([&] { m.model->MoveKinematicComponent(*other, *m.a); }), TVC_MOVE_NOT_A_HOST_COMPONENT);
    EXPECT_EQ(RaisedCode([&] { m.model->MoveKinematicComponent(*m.a, *other); }), TVC_MOVE_NOT_A_HOST_COMPONENT);
    // Under itself, and under what lies below it: a cycle.
    EXPECT_EQ(RaisedCode([&] { m.model->MoveKinematicComponent(*m.a, *m.a); }), TVC_MOVE_ATTACH_REFUSED);
    EXPECT_EQ(RaisedCode([&] { m.model->MoveKinematicComponent(*m.a, *c1); }), TVC_MOVE_ATTACH_REFUSED);
    EXPECT_EQ(RaisedCode([&] { m.model->MoveKinematicComponent(*m.root, *m.b); }), TVC_MOVE_ATTACH_REFUSED);
    EXPECT_EQ(Velk::Test::Snapshot(m.part->GetTag()), before);
    EXPECT_EQ(m.a->GetParentComponent(), m.root);
    EXPECT_EQ(c1->GetParentComponent(), m.a);

    // The host refusing after the detach: a component of another machine cannot hang here. It goes
    // back under its old parent, at its old place.
    PART_part* otherPart = Part::CreatePart("other");
    QVKimModel* otherModel = QVKimModelFactory::Instance(*otherPart);
    KinematicComponent* foreignRoot = otherModel->GetRootComponent();
    KinematicComponent* foreign = otherModel->CreateKinematicComponent();
    otherModel->MoveKinematicComponent(*foreign, *foreignRoot);
    EXPECT_EQ(RaisedCode([&] { m.model->MoveKinematicComponent(*m.a, *foreign); }), TVC_MOVE_ATTACH_REFUSED);
    EXPECT_EQ(m.a->GetParentComponent(), m.root);
    EXPECT_EQ(Names(*m.model), (std::vector<UString>{"", "A", c1->GetIDString(), "B"}));
}

// Axis values by name move the components; an unknown name is ignored without a message.
TEST(QVKimModel, AxisValuesByName)
{
    Model m = MakeModel();
    KinematicComponent* g = m.model->CreateKinematicComponent();
    m.model->MoveKinematicComponent(*g, *m.a);
    Math::Matrix3 turned;
    turned.values = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    GiveAxis(*m.a, "A_AXIS", QV_KIM_DEGOF_LINEAR, {10, 0, 0}, turned);
    GiveAxis(*g, "G_AXIS", QV_KIM_DEGOF_ROTARY, {0, 0, 0}, Math::Matrix3::Identity());

    System::LogCapture log;
    m.model->SetAxesValues({{"A_AXIS", 5.0}, {"G_AXIS", std::numbers::pi / 2}, {"NOPE", 1.0}});
    EXPECT_TRUE(log.Lines().empty());
    std::map<UString, Math::TransformMatrix> placements;
    m.model->Traverse([&](KinematicComponent* component, Math::TransformMatrix* placement) {
        placements[component->GetIDString()] = *placement;
    });
    ASSERT_EQ(placements.size(), 4u);
    std::array<double, 16> const expectA{1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1, 0, 0, 0, 0, 1};
    std::array<double, 16> const expectG{0, -1, 0, 0, 1, 0, 0, 5, 0, 0, 1, 0, 0, 0, 0, 1};
    for (std::size_t i = 0; i < 16; ++i) {
        EXPECT_NEAR(placements["A"][i], expectA[i], 1e-12);
        EXPECT_NEAR(placements[g->GetIDString()][i], expectG[i], 1e-12);
        EXPECT_EQ(placements["B"][i], Math::TransformMatrix::Identity()[i]);
    }

    m.model->SetAxisValue("NOPE", 3.0);
    m.model->SetAxisValue("A_AXIS", -2.0);
    EXPECT_EQ(static_cast<QVKimComponent*>(m.a)->GetKimComponent()->GetDegof()->GetValue(), -2.0);
    EXPECT_EQ(m.model->SearchComponentByAxisName("G_AXIS"), g);
    EXPECT_EQ(m.model->SearchComponentByAxisName("NOPE"), nullptr);
    m.model->ResetValuators();
    EXPECT_EQ(static_cast<QVKimComponent*>(m.a)->GetKimComponent()->GetDegof()->GetValue(), 0.0);
    EXPECT_TRUE(log.Lines().empty());
}

TEST(QVKimModel, AxisAdaptersAndTypes)
{
    Model m = MakeModel();
    EXPECT_EQ(m.a->GetKinematicAxis(), nullptr);
    EXPECT_EQ(m.a->GetKinematicAxis(), nullptr);
    EXPECT_EQ(OM::ObjectsOfClass(m.part->GetTag(), QVKimAxis::ThisClassId).size(), 0u);

    QV_KIM_degof* degof = GiveAxis(*m.a, "A_AXIS", QV_KIM_DEGOF_LINEAR, {}, Math::Matrix3::Identity());
    KinematicAxis* axis = m.a->GetKinematicAxis();
    ASSERT_NE(axis, nullptr);
    EXPECT_EQ(m.a->GetKinematicAxis(), axis);
    EXPECT_EQ(axis->GetIDString(), "A_AXIS");
    struct Case {
        int hostType;
        KinematicAxisType expected;
    } const cases[] = {{1, KINEMATIC_AXIS_LINEAR}, {2, KINEMATIC_AXIS_ROTARY}, {0, KINEMATIC_AXIS_NONE}, {7, KINEMATIC_AXIS_NONE}};
    for (Case const& c : cases) {
        degof->SetType(c.hostType);
        EXPECT_EQ(axis->GetAxisType(), c.expected) << c.hostType;
    }

    // A new degree of freedom replaces the old one, and its adapter with it.
    tag_t const oldAxis = axis->GetTag();
    GiveAxis(*m.a, "A_AXIS_2", QV_KIM_DEGOF_ROTARY, {}, Math::Matrix3::Identity());
    EXPECT_EQ(OM::TagToPointer(oldAxis), nullptr);
    KinematicAxis* replaced = m.a->GetKinematicAxis();
    ASSERT_NE(replaced, nullptr);
    EXPECT_EQ(replaced->GetIDString(), "A_AXIS_2");
    EXPECT_EQ(replaced->GetAxisType(), KINEMATIC_AXIS_ROTARY);
}

// Deleting a host component deletes its adapter and empties the cache; the rest stays as it was.
TEST(QVKimModel, DeletedHostComponentTakesItsAdapter)
{
    Model m = MakeModel();
    tag_t const b = m.b->GetTag();
    KinematicComponent* root = m.root;
    KinematicComponent* a = m.a;
    OM_delete_object(static_cast<QVKimComponent*>(m.b)->GetKimComponent());
    EXPECT_EQ(OM::TagToPointer(b), nullptr);
    EXPECT_EQ(m.model->GetRootComponent(), root);
    EXPECT_EQ(Names(*m.model), (std::vector<UString>{"", "A"}));
    EXPECT_EQ(AdapterCount(m.part->GetTag()), 2u);
    EXPECT_EQ(a->GetParentComponent(), root);
    EXPECT_EQ(m.model->GetKinematicComponents().size(), 2u);
}

// Operations on an adapter without host objects log the broken condition and return the neutral result.
TEST(QVKimModel, MissingHostObjectsGiveNeutralResults)
{
    PART_part* part = Velk::Test::FreshPartSession("owner");
    SIM_KIM_main* main = SIM_KIM_mainFactory::object(part->GetTag(), false);
    QVKimModel* model = QVKimModelFactory::CreateFromSIMKIM(*main);
    System::LogCapture log;
    EXPECT_EQ(model->GetRootComponent(), nullptr);
    EXPECT_TRUE(log.Contains("Never condition true: jobKim == nullptr"));
    EXPECT_EQ(model->GenerateUniqueComponentName("TVC_"), "");
    EXPECT_TRUE(log.Contains("Never condition true: kim == nullptr"));
    EXPECT_EQ(model->CreateKinematicComponent(), nullptr);
    model->SetAxesValues({{"X", 1.0}});
    model->TraverseOnly([](KinematicComponent*) { ADD_FAILURE() << "nothing to visit"; return false; });
    EXPECT_EQ(model->CheckIfValidComponentName("a b"), KINEMATIC_NAME_HAS_BLANK);
    EXPECT_EQ(model->CheckIfValidComponentName("OP10"), KINEMATIC_NAME_VALID);
}

// Deleting a model deletes the machine it made for itself (and so its host components and adapters);
// undoing the deletion brings everything back. A model over a main object it did not make leaves it.
TEST(QVKimModel, DeletingTheModelDeletesItsOwnMachine)
{
    Model m = MakeModel();
    tag_t const main = m.model->GetKinematicMain()->GetTag();
    tag_t const hostRoot = static_cast<QVKimComponent*>(m.root)->GetKimComponent()->GetTag();
    std::string const before = Velk::Test::Snapshot(m.part->GetTag());
    UNDO_HM_mark_t const mark = UNDO_HM_set_mark("\"Delete Model\"");
    OM_delete_object(m.model);
    EXPECT_EQ(OM::TagToPointer(main), nullptr);
    EXPECT_EQ(OM::TagToPointer(hostRoot), nullptr);
    EXPECT_EQ(SIM_KIM_ask_main_of_part(m.part->GetTag()), nullptr);
    EXPECT_EQ(AdapterCount(m.part->GetTag()), 0u);
    ASSERT_EQ(UNDO_HM_undo_to_mark(mark, "\"Delete Model\""), 0);
    UNDO_HM_delete_mark(mark, "\"Delete Model\"");
    EXPECT_EQ(Velk::Test::Snapshot(m.part->GetTag()), before);

    SIM_KIM_main* shared = SIM_KIM_mainFactory::object(m.part->GetTag(), false);
    QVKimModel* over = QVKimModelFactory::CreateFromSIMKIM(*shared);
    tag_t const sharedTag = shared->GetTag();
    OM_delete_object(over);
    EXPECT_NE(OM::TagToPointer(sharedTag), nullptr);
}

// A walk with placements hands out, for each host component, the adapter the model has for it now, also
// when an adapter went away or came back while the host structure stayed as it was.
TEST(QVKimModel, WalksHandOutTheLiveAdapterOfEachComponent)
{
    Model m = MakeModel();
    GiveAxis(*m.a, "A_AXIS", QV_KIM_DEGOF_LINEAR, {1, 0, 0}, Math::Matrix3::Identity());
    m.model->SetAxesValues({{"A_AXIS", 2.0}});
    QV_KIM_component* const hostA = static_cast<QVKimComponent*>(m.a)->GetKimComponent();
    // Each visit against the adapters alive in the part, checked before anything is asked of the adapter.
    auto expectLiveAdapters = [&](const char* when) {
        SCOPED_TRACE(when);
        std::vector<KinematicComponent*> visited;
        std::vector<double> heights;
        m.model->Traverse([&](KinematicComponent* component, Math::TransformMatrix* placement) {
            visited.push_back(component);
            heights.push_back((*placement)[3]);
        });
        ASSERT_EQ(visited.size(), 3u);
        std::vector<OM::Object*> const live = OM::ObjectsOfClass(m.part->GetTag(), QVKimComponent::ThisClassId);
        for (KinematicComponent* component : visited)
            ASSERT_NE(std::find(live.begin(), live.end(), component), live.end());
        EXPECT_EQ(static_cast<QVKimComponent*>(visited[1])->GetKimComponent(), hostA);
        EXPECT_EQ(visited[1], m.model->GetComponentAdapter(hostA));
        EXPECT_EQ(visited[1]->GetIDString(), "A");
        EXPECT_EQ(heights, (std::vector<double>{0.0, 2.0, 0.0}));
    };
    expectLiveAdapters("first walk");
    tag_t const adapterA = m.a->GetTag();

    UNDO_HM_mark_t const mark = UNDO_HM_set_mark("\"Adapters\"");
    OM_delete_object(m.a);  // the adapter alone: the host component stays
    expectLiveAdapters("adapter deleted");
    EXPECT_NE(m.model->GetComponentAdapter(hostA)->GetTag(), adapterA);
    ASSERT_EQ(UNDO_HM_undo_to_mark(mark, "\"Adapters\""), 0);
    UNDO_HM_delete_mark(mark, "\"Adapters\"");
    // The adapter made in the step is gone again and the deleted one is back.
    expectLiveAdapters("undone");
    EXPECT_EQ(m.model->GetComponentAdapter(hostA)->GetTag(), adapterA);
    m.model->ResetAdapterCache();
    expectLiveAdapters("cache reset");
}

// After each kind of change of the host structure, and of the adapters with it, a walk with placements
// hands out for each host component, in the host's order, the live adapter the model has for it: what
// the walks before met serves only where it still fits (the same component at the same place, its
// adapter alive), also for the model's root, and in a new session whose tags are those of the last one.
TEST(QVKimModel, WalksHandOutTheAdapterOfEachComponentAfterStructuralChanges)
{
    TempDirectory directory;
    Model m = MakeModel();
    KinematicComponent* c = m.model->CreateKinematicComponent();
    m.model->MoveKinematicComponent(*c, *m.a);
    c->SetIDString("C");
    GiveAxis(*m.a, "A_AXIS", QV_KIM_DEGOF_LINEAR, {1, 0, 0}, Math::Matrix3::Identity());
    GiveAxis(*m.b, "B_AXIS", QV_KIM_DEGOF_ROTARY, {0, 2, 0}, Math::Matrix3::Identity());
    m.model->SetAxesValues({{"A_AXIS", 2.0}, {"B_AXIS", 0.5}});
    auto hostOf = [](KinematicComponent* adapter) { return static_cast<QVKimComponent*>(adapter)->GetKimComponent(); };
    auto expectAdapters = [](QVKimModel& model, const char* when) {
        SCOPED_TRACE(when);
        QV_KIM_component* root = model.GetKinematicMain()->GetKim()->AskRootComponent(0);
        ASSERT_NE(root, nullptr);
        std::vector<QV_KIM_component*> hosts;
        root->ForEach([&](QV_KIM_component* host) { return hosts.push_back(host), false; });
        std::vector<KinematicComponent*> visited;
        model.Traverse([&](KinematicComponent* component, Math::TransformMatrix*) { visited.push_back(component); });
        ASSERT_EQ(visited.size(), hosts.size());
        std::vector<OM::Object*> const live = OM::ObjectsOfClass(model.GetOMPartTag(), QVKimComponent::ThisClassId);
        for (std::size_t i = 0; i < visited.size(); ++i) {
            ASSERT_NE(std::find(live.begin(), live.end(), visited[i]), live.end()) << i;
            EXPECT_EQ(static_cast<QVKimComponent*>(visited[i])->GetKimComponent(), hosts[i]) << i;
            EXPECT_EQ(visited[i], model.GetComponentAdapter(hosts[i])) << i;
        }
    };
    expectAdapters(*m.model, "first walk");
    expectAdapters(*m.model, "second walk");
    m.model->MoveKinematicComponent(*m.b, *c);
    expectAdapters(*m.model, "reparented");
    KinematicComponent* d = m.model->CreateKinematicComponent();
    m.model->MoveKinematicComponent(*d, *m.root);
    expectAdapters(*m.model, "new component");
    QV_KIM_component* const hostA = hostOf(m.a);
    OM_delete_object(m.a);
    hostOf(m.b)->GetDegof()->GetJunction()->SetOrigin({0, 3, 0});
    expectAdapters(*m.model, "adapter deleted with a junction changed");
    OM_delete_object(m.model->GetComponentAdapter(hostA->GetParent()));
    expectAdapters(*m.model, "root adapter deleted");

    UNDO_HM_mark_t const mark = UNDO_HM_set_mark("\"Structure\"");
    OM_delete_object(hostOf(c));
    expectAdapters(*m.model, "component deleted");
    ASSERT_EQ(UNDO_HM_undo_to_mark(mark, "\"Structure\""), 0);
    UNDO_HM_delete_mark(mark, "\"Structure\"");
    expectAdapters(*m.model, "deletion undone");
    m.model->ResetAdapterCache();
    hostA->SetName(hostA->GetName());
    expectAdapters(*m.model, "cache reset and a rename");

    SIM_KIM* kim = m.model->GetKinematicMain()->GetKim();
    QV_KIM_component* const oldRoot = kim->AskRootComponent(0);
    KinematicComponent* newRoot = m.model->CreateKinematicComponent();
    kim->SetRootComponent(0, hostOf(newRoot));
    ASSERT_EQ(hostOf(d)->GetParent(), oldRoot);
    oldRoot->DetachComponent(hostOf(d));
    ASSERT_EQ(hostOf(newRoot)->AttachChild(hostOf(d), 0, 0), 0);
    expectAdapters(*m.model, "another root");

    std::string const path = (directory.Path() / "owner.vprt").string();
    Part::SavePart(*m.part, path);
    OM::ResetSession();
    PART_part* loaded = Part::LoadPart(path);
    auto* model = static_cast<QVKimModel*>(OM::ObjectsOfClass(loaded->GetTag(), QVKimModel::ThisClassId).front());
    expectAdapters(*model, "loaded in a new session");
}

// Values by name reach the axes that carry the names when they are given: after a rename, a replaced
// degree of freedom, an undo, with other sets of names in between, and for two models of one part.
TEST(QVKimModel, AxisValuesReachTheAxesOfTheirTime)
{
    Model m = MakeModel();
    QV_KIM_degof* const a = GiveAxis(*m.a, "A_AXIS", QV_KIM_DEGOF_LINEAR, {1, 0, 0}, Math::Matrix3::Identity());
    QV_KIM_degof* const b = GiveAxis(*m.b, "B_AXIS", QV_KIM_DEGOF_ROTARY, {0, 0, 0}, Math::Matrix3::Identity());
    QVKimModel* other = QVKimModelFactory::Instance(*m.part);
    KinematicComponent* otherA = other->CreateKinematicComponent();
    other->MoveKinematicComponent(*otherA, *other->GetRootComponent());
    QV_KIM_degof* const otherAxis = GiveAxis(*otherA, "A_AXIS", QV_KIM_DEGOF_LINEAR, {0, 0, 0}, Math::Matrix3::Identity());
    AxisValueMap const both{{"A_AXIS", 1.0}, {"B_AXIS", 2.0}};

    m.model->SetAxesValues(both);
    other->SetAxesValues({{"A_AXIS", 7.0}});
    m.model->SetAxesValues({{"B_AXIS", 3.0}});
    EXPECT_EQ(a->GetValue(), 1.0);
    EXPECT_EQ(b->GetValue(), 3.0);
    EXPECT_EQ(otherAxis->GetValue(), 7.0);
    m.model->SetAxesValues(both);
    EXPECT_EQ(b->GetValue(), 2.0);
    m.model->SetAxesValues({{"A_AXIS", 8.0}});
    m.model->SetAxesValues({{"B_AXIS", 9.0}});  // as many names as the last map, other ones
    EXPECT_EQ(a->GetValue(), 8.0);
    EXPECT_EQ(b->GetValue(), 9.0);
    m.model->SetAxesValues(both);

    UNDO_HM_mark_t const mark = UNDO_HM_set_mark("\"Rename\"");
    a->SetName("RENAMED");
    m.model->SetAxesValues({{"A_AXIS", 4.0}, {"B_AXIS", 5.0}});
    EXPECT_EQ(a->GetValue(), 1.0);
    EXPECT_EQ(b->GetValue(), 5.0);
    EXPECT_EQ(otherAxis->GetValue(), 7.0);
    ASSERT_EQ(UNDO_HM_undo_to_mark(mark, "\"Rename\""), 0);
    UNDO_HM_delete_mark(mark, "\"Rename\"");
    m.model->SetAxesValues({{"A_AXIS", 4.0}, {"B_AXIS", 5.0}});
    EXPECT_EQ(a->GetValue(), 4.0);

    QV_KIM_degof* const replaced = GiveAxis(*m.b, "B_AXIS", QV_KIM_DEGOF_LINEAR, {0, 0, 0}, Math::Matrix3::Identity());
    m.model->SetAxesValues({{"A_AXIS", 4.0}, {"B_AXIS", 6.0}});
    EXPECT_EQ(replaced->GetValue(), 6.0);
    EXPECT_EQ(static_cast<QVKimComponent*>(m.b)->GetKimComponent()->GetDegof(), replaced);
}

// A model given another kinematics main takes the axes of that one at once, the same names in the same
// map as the step before, and the first one again when its main comes back by an undo.
TEST(QVKimModel, AxisValuesFollowTheModelsKinematicsMain)
{
    Model m = MakeModel();
    QV_KIM_degof* const a = GiveAxis(*m.a, "A_AXIS", QV_KIM_DEGOF_LINEAR, {1, 0, 0}, Math::Matrix3::Identity());
    QVKimModel* other = QVKimModelFactory::Instance(*m.part);
    KinematicComponent* otherA = other->CreateKinematicComponent();
    other->MoveKinematicComponent(*otherA, *other->GetRootComponent());
    QV_KIM_degof* const otherAxis = GiveAxis(*otherA, "A_AXIS", QV_KIM_DEGOF_LINEAR, {0, 0, 0}, Math::Matrix3::Identity());
    AxisValueMap values{{"A_AXIS", 1.0}};
    m.model->SetAxesValues(values);
    SIM_KIM_main* const own = m.model->GetKinematicMain();

    UNDO_HM_mark_t const mark = UNDO_HM_set_mark("\"Main\"");
    OM::SetReferencedObject(m.model, QVKimModel::m_kinematicMainAttId, other->GetKinematicMain());
    values.begin()->second = 2.0;
    m.model->SetAxesValues(values);
    EXPECT_EQ(a->GetValue(), 1.0);
    EXPECT_EQ(otherAxis->GetValue(), 2.0);
    ASSERT_EQ(UNDO_HM_undo_to_mark(mark, "\"Main\""), 0);
    UNDO_HM_delete_mark(mark, "\"Main\"");
    ASSERT_EQ(m.model->GetKinematicMain(), own);
    values.begin()->second = 3.0;
    m.model->SetAxesValues(values);
    EXPECT_EQ(a->GetValue(), 3.0);
    EXPECT_EQ(otherAxis->GetValue(), 2.0);
}

// Names of the same length that differ in one byte, wherever it lies, are other names: a map of the other
// name does not take the binding of the last one.
TEST(QVKimModel, AxisNamesDifferingInOneByteAreOtherNames)
{
    for (std::string const first : {"AXIS_01", "AXIS_001", "AXIS_0001", "A_LONG_AXIS_0001", "A_LONG_AXIS_00001"}) {
        for (std::size_t at : {std::size_t{0}, std::size_t{7}, std::size_t{8}, first.size() - 1}) {
            if (at >= first.size())
                continue;
            std::string second = first;
            second[at] = second[at] == 'Z' ? 'Y' : 'Z';
            SCOPED_TRACE(first + " " + second);
            Model m = MakeModel();
            QV_KIM_degof* const a = GiveAxis(*m.a, first, QV_KIM_DEGOF_LINEAR, {1, 0, 0}, Math::Matrix3::Identity());
            QV_KIM_degof* const b = GiveAxis(*m.b, second, QV_KIM_DEGOF_LINEAR, {1, 0, 0}, Math::Matrix3::Identity());
            m.model->SetAxesValues({{UString(first), 1.0}});
            m.model->SetAxesValues({{UString(second), 2.0}});
            m.model->SetAxesValues({{UString(first), 3.0}});
            EXPECT_EQ(a->GetValue(), 3.0);
            EXPECT_EQ(b->GetValue(), 2.0);
        }
    }
}
