// The host machine kinematics: tree, names, placements, traversal, undo, deletion and part files.
#include "fixtures/OMSnapshot.hpp"
#include "fixtures/Tarvic_PartFixture.hpp"
#include "fixtures/TempDirectory.hpp"

#include "kinematics/Velk_Kinematics.hpp"
#include "om/Velk_ObjectManager.hpp"
#include "part/Velk_PartFile.hpp"
#include "system/Velk_Error.hpp"
#include "system/Velk_LibraryCallback.hpp"
#include "undo/Velk_Undo.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <numbers>
#include <set>
#include <string>
#include <vector>

using namespace Velk;

namespace {

constexpr double kTight = 1e-12;

void ExpectPlacement(Math::TransformMatrix const& actual, std::array<double, 16> const& expected)
{
    for (std::size_t i = 0; i < 16; ++i)
        EXPECT_NEAR(actual[i], expected[i], kTight) << "element " << i;
}

// A part with a kinematics: root R; C under R with a linear axis "C_AXIS" in a junction at (10,0,0)
// whose x axis is +y; G under C with a rotary axis "G_AXIS" in a junction at the origin; A under R
// without axis; F made for the kinematics but hanging nowhere.
struct Machine {
    PART_part* part = nullptr;
    SIM_KIM_main* main = nullptr;
    SIM_KIM* kim = nullptr;
    QV_KIM_component* root = nullptr;
    QV_KIM_component* c = nullptr;
    QV_KIM_component* g = nullptr;
    QV_KIM_component* a = nullptr;
    QV_KIM_component* free = nullptr;
};

QV_KIM_degof* AddAxis(QV_KIM_component& component, std::string const& name, int type, int direction,
                      Math::Point3 origin, Math::Matrix3 const& orientation)
{
    QV_KIM_junction* junction = QV_KIM_junction_create(component.GetTag());
    junction->SetOrigin(origin);
    junction->SetOrientation(orientation);
    component.AddJunction(junction);
    QV_KIM_degof* degof = QV_KIM_degof_create(component.GetTag());
    degof->SetName(name);
    degof->SetType(type);
    degof->SetDirection(direction);
    degof->SetJunction(junction);
    component.SetDegof(degof);
    return degof;
}

Machine MakeMachine()
{
    Machine m;
    m.part = Velk::Test::FreshPartSession("machine");
    m.main = SIM_KIM_mainFactory::object(m.part->GetTag(), false);
    m.kim = SIM_KIMFactory::object(m.part->GetTag(), false);
    m.main->SetKim(m.kim);
    auto make = [&](const char* name) {
        QV_KIM_component* component = QV_KIM_componentFactory::object(m.kim->GetTag(), false);
        component->SetName(name);
        return component;
    };
    m.root = make("R");
    m.kim->SetRootComponent(0, m.root);
    m.c = make("C");
    m.g = make("G");
    m.a = make("A");
    m.free = make("F");
    EXPECT_EQ(m.root->AttachChild(m.c, 0, 0), 0);
    EXPECT_EQ(m.c->AttachChild(m.g, 0, 0), 0);
    EXPECT_EQ(m.root->AttachChild(m.a, 0, 0), 0);
    Math::Matrix3 turned;
    turned.values = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    AddAxis(*m.c, "C_AXIS", QV_KIM_DEGOF_LINEAR, QV_KIM_DIRECTION_X, {10, 0, 0}, turned);
    AddAxis(*m.g, "G_AXIS", QV_KIM_DEGOF_ROTARY, QV_KIM_DIRECTION_Z, {0, 0, 0}, Math::Matrix3::Identity());
    EXPECT_EQ(m.kim->GetComponents().size(), 5u);
    EXPECT_EQ(m.free->GetKim(), m.kim);
    EXPECT_EQ(m.free->GetParent(), nullptr);
    return m;
}

std::vector<std::string> VisitOrder(QV_KIM_component& start, std::string const& stopAt = {})
{
    std::vector<std::string> names;
    start.ForEach([&](QV_KIM_component* component) {
        names.push_back(component->GetNameUtf8());
        return component->GetNameUtf8() == stopAt;
    });
    return names;
}

std::map<std::string, Math::TransformMatrix> Placements(QV_KIM_component& start)
{
    std::map<std::string, Math::TransformMatrix> placements;
    start.TraverseWithPlacements(
        [](QV_KIM_component* component, Math::TransformMatrix* placement, void* context) {
            (*static_cast<std::map<std::string, Math::TransformMatrix>*>(context))[component->GetNameUtf8()] = *placement;
            return false;
        },
        &placements);
    return placements;
}

}  // namespace

// P(c) = P(parent) J M(v) J^-1: linear along the junction x axis, rotary about its z axis, nested.
TEST(Kinematics, PlacementsFollowTheJunctionFrames)
{
    Machine m = MakeMachine();
    for (auto const& [name, placement] : Placements(*m.root))
        ExpectPlacement(placement, Math::TransformMatrix::Identity().values);

    m.root->FindDegofByName("C_AXIS")->SetValue(5.0);
    m.root->FindDegofByName("G_AXIS")->SetValue(std::numbers::pi / 2);
    auto placements = Placements(*m.root);
    ASSERT_EQ(placements.size(), 4u);  // the free component is not below the root
    ExpectPlacement(placements["R"], Math::TransformMatrix::Identity().values);
    ExpectPlacement(placements["A"], Math::TransformMatrix::Identity().values);
    ExpectPlacement(placements["C"], {1, 0, 0, 0, 0, 1, 0, 5, 0, 0, 1, 0, 0, 0, 0, 1});
    ExpectPlacement(placements["G"], {0, -1, 0, 0, 1, 0, 0, 5, 0, 0, 1, 0, 0, 0, 0, 1});
    // A walk that starts below the root starts from the component's absolute placement.
    ExpectPlacement(Placements(*m.g)["G"], placements["G"].values);
    ExpectPlacement(m.g->ComputePlacement(), placements["G"].values);

    // A rotation about a junction off the origin turns about that point: (11,0,0) goes to (10,1,0).
    m.root->FindDegofByName("C_AXIS")->SetValue(0.0);
    m.g->GetDegof()->GetJunction()->SetOrigin({10, 0, 0});
    Math::TransformMatrix const g = Placements(*m.root)["G"];
    ExpectPlacement(g, {0, -1, 0, 10, 1, 0, 0, -10, 0, 0, 1, 0, 0, 0, 0, 1});
    Math::Point3 const moved = Math::TransformPoint(g, {11, 0, 0});
    EXPECT_NEAR(moved.x, 10.0, kTight);
    EXPECT_NEAR(moved.y, 1.0, kTight);
}

// A component's own placement is the one a walk from the root gives it, bit for bit, at every depth of
// a long chain (each link a linear axis along x with its own value, one in three with a turned frame).
TEST(Kinematics, OwnPlacementIsTheWalksAtEveryDepth)
{
    Machine m = MakeMachine();
    Math::Matrix3 turned;
    turned.values = {0, 1, 0, -1, 0, 0, 0, 0, 1};
    std::vector<QV_KIM_component*> chain{m.a};
    for (int depth = 1; depth <= 70; ++depth) {
        QV_KIM_component* link = QV_KIM_componentFactory::object(m.kim->GetTag(), false);
        link->SetName("L" + std::to_string(depth));
        ASSERT_EQ(chain.back()->AttachChild(link, 0, 0), 0);
        AddAxis(*link, "L_AXIS" + std::to_string(depth), QV_KIM_DEGOF_LINEAR, QV_KIM_DIRECTION_X,
                {static_cast<double>(depth), 0, 0}, depth % 3 == 0 ? turned : Math::Matrix3::Identity())
            ->SetValue(0.25 * depth);
        chain.push_back(link);
    }
    auto const placements = Placements(*m.root);
    for (QV_KIM_component const* link : chain) {
        Math::TransformMatrix const own = link->ComputePlacement();
        EXPECT_EQ(own.values, placements.at(link->GetNameUtf8()).values) << link->GetNameUtf8();
    }
    // 70 links: 23 move along y (turned frames), the others along x.
    double x = 0.0, y = 0.0;
    for (int depth = 1; depth <= 70; ++depth)
        (depth % 3 == 0 ? y : x) += 0.25 * depth;
    EXPECT_NEAR(chain.back()->ComputePlacement()(0, 3), x, 1e-9);
    EXPECT_NEAR(chain.back()->ComputePlacement()(1, 3), y, 1e-9);
}

// Values are not clamped to the limits and write no undo; structural edits are undone exactly.
TEST(Kinematics, ValuesAreNotClampedNorUndoneButEditsAre)
{
    Machine m = MakeMachine();
    QV_KIM_degof* axis = m.c->GetDegof();
    axis->SetLowerLimit(0, -1.0);
    axis->SetUpperLimit(0, 1.0);
    std::string const before = Velk::Test::Snapshot(m.part->GetTag());

    UNDO_HM_mark_t const mark = UNDO_HM_set_mark("\"Edit Mark\"");
    axis->SetValue(250.0);
    EXPECT_EQ(axis->GetValue(), 250.0);
    EXPECT_EQ(Undo::JournalSize(), 0u);
    m.root->DetachComponent(m.c);
    EXPECT_EQ(m.a->AttachChild(m.c, 0, 0), 0);
    m.c->SetName("C2");
    m.c->add_user_class("TVC_SYS");
    m.a->MountGeometry(m.g->GetTag(), 0);
    ASSERT_EQ(UNDO_HM_undo_to_mark(mark, "\"Edit Mark\""), 0);
    UNDO_HM_delete_mark(mark, "\"Edit Mark\"");

    // The value stays as set: only the attributes logged for the structural edits come back.
    EXPECT_EQ(axis->GetValue(), 250.0);
    axis->SetValue(0.0);
    EXPECT_EQ(Velk::Test::Snapshot(m.part->GetTag()), before);
    EXPECT_EQ(VisitOrder(*m.root), (std::vector<std::string>{"R", "C", "G", "A"}));
}

// The tree can never hold a cycle; a refused attach changes nothing.
TEST(Kinematics, AttachRefusesWhatWouldBreakTheTree)
{
    Machine m = MakeMachine();
    PART_part* other = Part::CreatePart("other");
    SIM_KIM* otherKim = SIM_KIMFactory::object(other->GetTag(), false);
    QV_KIM_component* foreign = QV_KIM_componentFactory::object(otherKim->GetTag(), false);

    std::string const before = Velk::Test::Snapshot(m.part->GetTag());
    struct Case {
        const char* what;
        QV_KIM_component* parent;
        QV_KIM_component* child;
        int expected;
    } const cases[] = {
        {"null child", m.a, nullptr, QV_KIM_component::AttachNoChild},
        {"itself", m.a, m.a, QV_KIM_component::AttachToItself},
        {"child with a parent", m.a, m.g, QV_KIM_component::AttachChildHasParent},
        {"root under its grandchild", m.g, m.root, QV_KIM_component::AttachWouldMakeCycle},
        {"other kinematics", m.a, foreign, QV_KIM_component::AttachOtherKinematics},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.parent->AttachChild(c.child, 0, 0), c.expected);
        EXPECT_EQ(Velk::Test::Snapshot(m.part->GetTag()), before);
    }
    EXPECT_FALSE(m.g->IsAncestorOf(m.root));
    EXPECT_TRUE(m.root->IsAncestorOf(m.g));

    // A free component attaches at a position among the children; a root that gets a parent stops
    // being a root.
    EXPECT_EQ(m.root->AttachChildAt(m.free, 1), 0);
    EXPECT_EQ(VisitOrder(*m.root), (std::vector<std::string>{"R", "C", "G", "F", "A"}));
    QV_KIM_component* second = QV_KIM_componentFactory::object(m.kim->GetTag(), false);
    m.kim->SetRootComponent(1, second);
    EXPECT_EQ(m.kim->AskRootComponentCount(), 2);
    EXPECT_EQ(m.a->AttachChild(second, 0, 0), 0);
    EXPECT_EQ(m.kim->AskRootComponentCount(), 1);
}

// Pre-order, children in attach order; a true answer ends the whole walk.
TEST(Kinematics, TraversalIsPreOrderAndEndsOnTrue)
{
    Machine m = MakeMachine();
    EXPECT_EQ(VisitOrder(*m.root), (std::vector<std::string>{"R", "C", "G", "A"}));
    EXPECT_EQ(VisitOrder(*m.root, "C"), (std::vector<std::string>{"R", "C"}));
    EXPECT_EQ(VisitOrder(*m.c), (std::vector<std::string>{"C", "G"}));

    QV_KIM_component* found = nullptr;
    EXPECT_EQ(m.root->FindComponentByAxisName("G_AXIS", &found), 0);
    EXPECT_EQ(found, m.g);
    m.root->FindComponentByAxisName("NOPE", &found);
    EXPECT_EQ(found, nullptr);
    EXPECT_EQ(m.root->FindDegofByName("NOPE"), nullptr);
    std::vector<QV_KIM_degof*> const degofs = m.root->FindDegofsByName({"G_AXIS", "NOPE", "C_AXIS", "G_AXIS"});
    EXPECT_EQ(degofs, (std::vector<QV_KIM_degof*>{m.g->GetDegof(), nullptr, m.c->GetDegof(), m.g->GetDegof()}));

    m.a->MountGeometry(m.free->GetTag(), 0);
    EXPECT_EQ(m.root->FindComponentOfGeometry(m.free->GetTag()), m.a);
    EXPECT_EQ(m.c->FindComponentOfGeometry(m.free->GetTag()), nullptr);
}

// The degrees of freedom of a list of names, short or long: the first axis of a name in traversal order
// (A's axis has C's name and comes later), null for a name no axis carries, a repeated name answered
// like its first place.
TEST(Kinematics, DegreesOfFreedomOfManyNamesInOneWalk)
{
    Machine m = MakeMachine();
    AddAxis(*m.a, "C_AXIS", QV_KIM_DEGOF_LINEAR, QV_KIM_DIRECTION_X, {0, 0, 0}, Math::Matrix3::Identity());
    QV_KIM_degof* const c = m.c->GetDegof();
    QV_KIM_degof* const g = m.g->GetDegof();
    for (std::size_t missing : {0u, 2u, 6u, 12u}) {
        SCOPED_TRACE(missing);
        std::vector<std::string> names{"G_AXIS", "NOPE", "C_AXIS", "G_AXIS"};
        for (std::size_t i = 0; i < missing; ++i)
            names.push_back("MISSING_" + std::to_string(i));
        names.push_back("C_AXIS");
        std::vector<std::string_view> const views(names.begin(), names.end());
        std::vector<QV_KIM_degof*> expected{g, nullptr, c, g};
        expected.resize(4 + missing, nullptr);
        expected.push_back(c);
        EXPECT_EQ(m.root->FindDegofsByName(views), expected);
    }
    EXPECT_EQ(m.a->FindDegofsByName({"C_AXIS", "G_AXIS"}), (std::vector<QV_KIM_degof*>{m.a->GetDegof(), nullptr}));
}

// Default names are unique over every component of the kinematics, attached or free.
TEST(Kinematics, DefaultNamesAreUniqueOverFreeComponentsToo)
{
    Machine m = MakeMachine();
    UString first;
    ASSERT_EQ(QV_KIM_create_default_comp_name(m.kim, nullptr, "TVC_", first), 0);
    EXPECT_EQ(first, "TVC_1");
    QV_KIM_component* one = QV_KIM_componentFactory::object(m.part->GetTag(), false);  // belongs to no kinematics
    one->SetName(first);
    UString second;
    QV_KIM_create_default_comp_name(m.kim, nullptr, "TVC_", second);
    EXPECT_EQ(second, "TVC_2");
    // The component being named does not count against itself.
    UString again;
    QV_KIM_create_default_comp_name(m.kim, one, "TVC_", again);
    EXPECT_EQ(again, "TVC_1");
    EXPECT_EQ(QV_KIM_create_default_comp_name(nullptr, nullptr, "TVC_", again), OM::OM_INVALID_TAG);
    // The lowest free number, whatever else the names hold: a gap is filled, and names that only look
    // numbered ("TVC_03", "TVC_2x", another prefix) take no number.
    for (const char* taken : {"TVC_03", "TVC_2x", "TVC2", "TVC_3", "TVC_"}) {
        QV_KIM_component* other = QV_KIM_componentFactory::object(m.part->GetTag(), false);
        other->SetName(UString(taken));
    }
    UString gap;
    QV_KIM_create_default_comp_name(m.kim, nullptr, "TVC_", gap);
    EXPECT_EQ(gap, "TVC_2");

    QV_KIM_junction* j1 = m.c->GetDegof()->GetJunction();
    QV_KIM_junction* j2 = m.g->GetDegof()->GetJunction();
    UString name;
    QV_KIM_create_default_junction_name(m.kim, j1, "AXIS_JUNC", &name);
    EXPECT_EQ(name, "AXIS_JUNC");
    QV_KIM_create_default_junction_name(m.kim, j2, "AXIS_JUNC", &name);
    EXPECT_EQ(name, "AXIS_JUNC_1");
    EXPECT_EQ(j2->GetName(), "AXIS_JUNC_1");
}

// The default name as the rule gives it, from every component of the part each time: the lowest n >= 1
// for which head followed by n names no other component of the kinematics or of no kinematics.
std::string DefaultNameFromEveryComponent(QV_KIM* kim, QV_KIM_component const* except, std::string const& head)
{
    std::set<std::string> taken;
    for (OM::Object* object : OM::ObjectsOfClass(kim->GetOMPartTag(), QV_KIM_componentClassId)) {
        auto const* other = static_cast<QV_KIM_component const*>(object);
        if (other != except && (other->GetKim() == nullptr || other->GetKim() == kim))
            taken.insert(other->GetNameUtf8());
    }
    for (int n = 1;; ++n)
        if (!taken.count(head + std::to_string(n)))
            return head + std::to_string(n);
}

// A few heads, one that ends in a digit ("TVC_12" takes 2 after "TVC_1").
void ExpectDefaultNamesAsFromEveryComponent(QV_KIM* kim, std::vector<QV_KIM_component*> const& excepts,
                                            std::string const& when)
{
    std::vector<std::string> const heads{"TVC_", "TVC_1", "OP_", "B"};
    for (QV_KIM_component const* except : excepts)
        for (std::string const& head : heads) {
            UString name;
            ASSERT_EQ(QV_KIM_create_default_comp_name(kim, const_cast<QV_KIM_component*>(except), UString(head), name), 0);
            EXPECT_EQ(name.utf8(), DefaultNameFromEveryComponent(kim, except, head))
                << when << ", head " << head << ", except " << (except ? except->GetNameUtf8() : "none");
        }
}

// Names given while components come and go, are renamed, change kinematics, are undone, saved and
// loaded are the rule's over every component as it is at that moment.
TEST(Kinematics, DefaultNamesFollowEveryChangeOfTheComponents)
{
    TempDirectory directory;
    std::string const path = (directory.Path() / "named.vprt").string();
    Machine m = MakeMachine();
    SIM_KIM* other = SIM_KIMFactory::object(m.part->GetTag(), false);
    std::vector<QV_KIM_component*> made;
    auto makeNamed = [&](QV_KIM* kim, std::string const& head) {
        QV_KIM_component* component = QV_KIM_componentFactory::object(kim->GetTag(), false);
        UString name;
        QV_KIM_create_default_comp_name(kim, component, UString(head), name);
        component->SetName(name);
        made.push_back(component);
        return component;
    };
    for (int i = 0; i < 12; ++i)
        makeNamed(m.kim, i % 3 == 0 ? "OP_" : "TVC_");
    EXPECT_EQ(made[11]->GetNameUtf8(), "TVC_8");
    ExpectDefaultNamesAsFromEveryComponent(m.kim, {nullptr, made[2], m.free}, "after the first names");

    made[7]->SetName("TVC_12");
    made[3]->SetName("B1");
    QV_KIM_component* loose = QV_KIM_componentFactory::object(m.part->GetTag(), false);  // in no kinematics
    loose->SetName("TVC_9");
    makeNamed(other, "TVC_");  // the other kinematics' names take no number from this one
    ExpectDefaultNamesAsFromEveryComponent(m.kim, {nullptr, made[7], loose}, "after renames");

    UNDO_HM_mark_t const mark = UNDO_HM_set_mark("\"Names\"");
    OM_delete_object(made[2]);
    ExpectDefaultNamesAsFromEveryComponent(m.kim, {nullptr, made[1]}, "after a deletion");
    made[5]->SetName("OP_1");
    other->AdoptComponent(loose);
    for (int i = 0; i < 3; ++i)
        makeNamed(m.kim, "TVC_");
    ExpectDefaultNamesAsFromEveryComponent(m.kim, {nullptr, made[5]}, "after a rename, a move and new names");
    ASSERT_EQ(UNDO_HM_undo_to_mark(mark, "\"Names\""), 0);
    made.resize(made.size() - 3);
    ExpectDefaultNamesAsFromEveryComponent(m.kim, {nullptr, made[2], loose}, "after the undo");
    // Done again after the undo, then more changes between two names than any list of changes keeps.
    OM_delete_object(made[2]);
    made[5]->SetName("OP_1");
    other->AdoptComponent(loose);
    made[1]->SetName("OP_9");
    for (int i = 0; i < 5000; ++i)
        made[6]->SetName(UString("OP_" + std::to_string(i % 9 + 1)));
    ExpectDefaultNamesAsFromEveryComponent(m.kim, {nullptr, made[6]}, "after it was done again");
    UNDO_HM_delete_mark(mark, "\"Names\"");

    Part::SavePart(*m.part, path);
    OM::ResetSession();
    PART_part* loaded = Part::LoadPart(path);
    SIM_KIM* kim = SIM_KIM_ask_main_of_part(loaded->GetTag())->GetKim();
    std::vector<QV_KIM_component*> components = kim->GetComponents();
    ExpectDefaultNamesAsFromEveryComponent(kim, {nullptr, components.back()}, "after the load");
    UNDO_HM_mark_t const afterLoad = UNDO_HM_set_mark("\"Loaded\"");
    for (QV_KIM_component* component : components)
        if (component->GetNameUtf8().starts_with("TVC_"))
            OM_delete_object(component);
    ExpectDefaultNamesAsFromEveryComponent(kim, {nullptr}, "after deleting the loaded TVC_ names");
    ASSERT_EQ(UNDO_HM_undo_to_mark(afterLoad, "\"Loaded\""), 0);
    UNDO_HM_delete_mark(afterLoad, "\"Loaded\"");
    ExpectDefaultNamesAsFromEveryComponent(kim, {nullptr, components.front()}, "after undoing those deletions");
}

// The default junction name as the rule gives it, from every junction of every component of the
// kinematics: the base, else the first of base_1, base_2, ... that no junction but except carries.
std::string JunctionNameFromEveryComponent(QV_KIM* kim, QV_KIM_junction const* except, std::string const& base)
{
    std::set<std::string> taken;
    for (QV_KIM_component const* component : kim->GetComponents())
        for (int i = 0; i < component->AskJunctionCount(); ++i)
            if (QV_KIM_junction const* other = component->AskJunction(i); other != nullptr && other != except)
                taken.insert(other->GetNameUtf8());
    std::string name = base;
    for (int n = 1; taken.count(name); ++n)
        name = base + "_" + std::to_string(n);
    return name;
}

// Default junction names (each junction of excepts given one, then its own name put back), every
// degree-of-freedom index up to a few beyond the highest and the first free index, against the rule over
// every component.
void ExpectJunctionNamesAndIndicesAsFromEveryComponent(QV_KIM* kim, std::vector<QV_KIM_junction*> const& excepts,
                                                       std::string const& when)
{
    for (QV_KIM_junction* except : excepts)
        for (std::string const base : {"J", "J_1", "AX_JUNC"}) {
            std::string const expected = JunctionNameFromEveryComponent(kim, except, base);
            UString const before = except->GetName();
            UString name;
            ASSERT_EQ(QV_KIM_create_default_junction_name(kim, except, UString(base), &name), 0);
            EXPECT_EQ(name.utf8(), expected) << when << ", base " << base << ", for " << before.utf8();
            EXPECT_EQ(except->GetName(), name);
            except->SetName(before);
        }
    std::set<int> taken;
    for (QV_KIM_component const* component : kim->GetComponents())
        if (QV_KIM_degof const* degof = component->GetDegof())
            taken.insert(degof->GetIndex());
    for (int index = -1; index <= (taken.empty() ? 0 : *taken.rbegin()) + 2; ++index)
        EXPECT_EQ(kim->IsDegofIndexTaken(index), taken.count(index) == 1) << when << ", index " << index;
    int firstFree = 1;
    while (taken.count(firstFree))
        ++firstFree;
    EXPECT_EQ(kim->AskFirstFreeDegofIndex(), firstFree) << when;
}

// Junction names and free axis indices given while components, junctions and degrees of freedom come
// and go, are renamed, re-indexed, moved between kinematics, undone, saved and loaded are the rule's
// over every component as it is at that moment.
TEST(Kinematics, JunctionNamesAndAxisIndicesFollowEveryChange)
{
    TempDirectory directory;
    std::string const path = (directory.Path() / "junctions.vprt").string();
    Machine m = MakeMachine();
    SIM_KIM* other = SIM_KIMFactory::object(m.part->GetTag(), false);
    // Components with an axis each, named and indexed as a model builder does.
    auto addAxis = [&](QV_KIM* kim, std::string const& name) {
        QV_KIM_component* component = QV_KIM_componentFactory::object(kim->GetTag(), false);
        component->SetName(name);
        QV_KIM_degof* degof = AddAxis(*component, name + "_AXIS", QV_KIM_DEGOF_LINEAR, QV_KIM_DIRECTION_X, {0, 0, 0},
                                      Math::Matrix3::Identity());
        QV_KIM_create_default_junction_name(kim, degof->GetJunction(), "J");
        int index = 1;
        while (kim->IsDegofIndexTaken(index))
            ++index;
        degof->SetIndex(index);
        return component;
    };
    std::vector<QV_KIM_component*> made;
    for (int i = 0; i < 6; ++i)
        made.push_back(addAxis(m.kim, "M" + std::to_string(i)));
    EXPECT_EQ(made[5]->AskJunction(0)->GetNameUtf8(), "J_5");
    EXPECT_EQ(made[5]->GetDegof()->GetIndex(), 6);  // C and G carry index 0
    auto junction = [&](std::size_t i) { return made[i]->AskJunction(0); };
    ExpectJunctionNamesAndIndicesAsFromEveryComponent(m.kim, {junction(0), junction(3), m.c->AskJunction(0)},
                                                      "after the first axes");

    // The other kinematics' and a loose component's names and indices count only for their own.
    QV_KIM_component* foreign = addAxis(other, "O");
    QV_KIM_component* loose = QV_KIM_componentFactory::object(m.part->GetTag(), false);
    QV_KIM_degof* looseAxis = AddAxis(*loose, "L_AXIS", QV_KIM_DEGOF_ROTARY, QV_KIM_DIRECTION_Z, {0, 0, 0},
                                      Math::Matrix3::Identity());
    looseAxis->GetJunction()->SetName("AX_JUNC");
    looseAxis->SetIndex(9);
    junction(1)->SetName("X");
    junction(4)->SetName("J_9");
    made[2]->GetDegof()->SetIndex(12);  // nothing else changes before the next question
    ExpectJunctionNamesAndIndicesAsFromEveryComponent(m.kim, {junction(0), junction(4)}, "after renames");
    ExpectJunctionNamesAndIndicesAsFromEveryComponent(other, {foreign->AskJunction(0)}, "the other kinematics");

    UNDO_HM_mark_t const mark = UNDO_HM_set_mark("\"Axes\"");
    auto changes = [&] {
        m.kim->AdoptComponent(loose);                   // its junction and index count now
        made[3]->RemoveJunction(junction(3));           // J_3 is no junction of the kinematics any more
        made[0]->AddJunction(foreign->AskJunction(0));  // the other kinematics' junction, now also here
        OM_delete_object(junction(2));
        OM_delete_object(made[4]);
        made[1]->SetDegof(looseAxis);
        made[0]->GetDegof()->SetIndex(2);
        ExpectJunctionNamesAndIndicesAsFromEveryComponent(m.kim, {junction(0)}, "while changing");
        looseAxis->SetIndex(4);  // held by two components of the kinematics
        made[5]->GetDegof()->SetIndex(1);
    };
    changes();
    ExpectJunctionNamesAndIndicesAsFromEveryComponent(m.kim, {junction(0), junction(5)}, "after the changes");
    ASSERT_EQ(UNDO_HM_undo_to_mark(mark, "\"Axes\""), 0);
    ExpectJunctionNamesAndIndicesAsFromEveryComponent(m.kim, {junction(0), junction(3), junction(4)}, "after the undo");
    // Done again after the undo, then more renames between two questions than any list of changes keeps.
    changes();
    for (int i = 0; i < 5000; ++i) {
        junction(5)->SetName(UString("J_" + std::to_string(i % 7 + 1)));
        made[5]->GetDegof()->SetIndex(i % 7 + 1);
    }
    ExpectJunctionNamesAndIndicesAsFromEveryComponent(m.kim, {junction(0), junction(5)}, "after it was done again");
    UNDO_HM_delete_mark(mark, "\"Axes\"");

    Part::SavePart(*m.part, path);
    OM::ResetSession();
    PART_part* loaded = Part::LoadPart(path);
    SIM_KIM* kim = SIM_KIM_ask_main_of_part(loaded->GetTag())->GetKim();
    std::vector<QV_KIM_junction*> junctions;
    for (QV_KIM_component* component : kim->GetComponents())
        if (component->AskJunctionCount() > 0)
            junctions.push_back(component->AskJunction(0));
    ASSERT_GE(junctions.size(), 4u);
    std::size_t const components = kim->GetComponents().size();
    ExpectJunctionNamesAndIndicesAsFromEveryComponent(kim, junctions, "after the load");
    UNDO_HM_mark_t const afterLoad = UNDO_HM_set_mark("\"Loaded\"");
    for (QV_KIM_component* component : kim->GetComponents())
        if (QV_KIM_degof* degof = component->GetDegof(); degof != nullptr && degof->GetIndex() % 2 == 1)
            OM_delete_object(component);
    ExpectJunctionNamesAndIndicesAsFromEveryComponent(kim, {junctions.front()}, "after deleting loaded components");
    ASSERT_EQ(UNDO_HM_undo_to_mark(afterLoad, "\"Loaded\""), 0);
    UNDO_HM_delete_mark(afterLoad, "\"Loaded\"");
    EXPECT_EQ(kim->GetComponents().size(), components);
    ExpectJunctionNamesAndIndicesAsFromEveryComponent(kim, junctions, "after undoing those deletions");
}

// Mounting and unmounting a list at once leaves the mounted geometry as one tag after another would,
// with the same count: repeats, 0, tags not mounted (stopping there or not), a tag mounted twice.
TEST(Kinematics, GeometryListsMountAsOneTagAfterAnother)
{
    Machine m = MakeMachine();
    std::vector<tag_t> boxes;
    for (int i = 0; i < 5; ++i)
        boxes.push_back(Velk::Test::AddBox(*m.part, {10.0 * i, 0, 0}, 1.0, "box" + std::to_string(i)));
    auto const [b0, b1, b2, b3, b4] = std::array<tag_t, 5>{boxes[0], boxes[1], boxes[2], boxes[3], boxes[4]};
    struct Case {
        std::vector<tag_t> mounted;  // the component's list before (written as it is, repeats kept)
        std::vector<tag_t> mount;
        std::vector<tag_t> unmount;
        bool stopAtMissing;
    };
    std::vector<Case> const cases{
        {{b0}, {b1, b1, 0, b0, b2}, {}, false},
        {{b0, b1, b2, b3}, {}, {b2, b0, b2}, false},
        {{b0, b1, b2, b3}, {}, {b2, b4, b0}, true},
        {{b0, b1, b2, b3}, {}, {b2, b4, b0}, false},
        {{b0, b1, b0, b2}, {}, {b0, b0, b0, b2}, true},
        {{b0, b1, b0, b2}, {}, {0, b1}, true},
        {{b0, b1}, {b2, b3}, {b1, b3}, false},
    };
    for (std::size_t c = 0; c < cases.size(); ++c) {
        Case const& test = cases[c];
        QV_KIM_component* one = QV_KIM_componentFactory::object(m.kim->GetTag(), false);
        QV_KIM_component* all = QV_KIM_componentFactory::object(m.kim->GetTag(), false);
        for (QV_KIM_component* component : {one, all})
            for (std::size_t i = 0; i < test.mounted.size(); ++i)
                OM::SetArrayElement(component, QV_KIM_component::m_geometryAttId, static_cast<int>(i), test.mounted[i]);
        int mountedOne = 0;
        for (tag_t tag : test.mount) {
            bool const had = one->HasGeometry(tag);
            one->MountGeometry(tag, 0);
            mountedOne += !had && one->HasGeometry(tag) ? 1 : 0;
        }
        int unmountedOne = 0;
        for (tag_t tag : test.unmount) {
            if (one->UnmountGeometry(tag))
                ++unmountedOne;
            else if (test.stopAtMissing)
                break;
        }
        EXPECT_EQ(all->MountGeometries(test.mount), mountedOne) << "case " << c;
        EXPECT_EQ(all->UnmountGeometries(test.unmount, test.stopAtMissing), unmountedOne) << "case " << c;
        EXPECT_EQ(all->GetGeometry(), one->GetGeometry()) << "case " << c;
    }
    // A deleted body leaves a list changed at once like any other; an undo puts the list back.
    QV_KIM_component* component = m.a;
    UNDO_HM_mark_t const mark = UNDO_HM_set_mark("\"Geometry\"");
    EXPECT_EQ(component->MountGeometries({b0, b1, b2}), 3);
    OM_delete_object(OM::TagToPointer(b1));
    EXPECT_EQ(component->GetGeometry(), (std::vector<tag_t>{b0, b2}));
    EXPECT_EQ(component->UnmountGeometries({b2}, true), 1);
    ASSERT_EQ(UNDO_HM_undo_to_mark(mark, "\"Geometry\""), 0);
    UNDO_HM_delete_mark(mark, "\"Geometry\"");
    EXPECT_TRUE(component->GetGeometry().empty());
    EXPECT_NE(OM::TagToPointer(b1), nullptr);
}

TEST(Kinematics, NameValidationVerdicts)
{
    struct Case {
        std::string name;
        int verdict;
    } const cases[] = {
        {"OP10_SLIDE", 0}, {"TVC_1", 0}, {"Ümlaut", 0}, {"", 1}, {std::string(129, 'a'), 2},
        {std::string(128, 'a'), 0}, {"two words", 3}, {"tab\there", 3}, {"a/b", 4}, {"a:b", 4},
        {"a\"b", 4}, {"bad\xff", 5}, {"cut\xc3", 5},
    };
    for (Case const& c : cases)
        EXPECT_EQ(QV_KIM_name_validate(c.name), c.verdict) << c.name;
}

// Deleting the main object takes its kinematics, components, junctions and degrees of freedom.
TEST(Kinematics, DeletingTheMainObjectDeletesItsKinematics)
{
    Machine m = MakeMachine();
    tag_t const degof = m.c->GetDegof()->GetTag();
    tag_t const junction = m.c->AskJunction(0)->GetTag();
    tag_t const freeComponent = m.free->GetTag();
    tag_t const kim = m.kim->GetTag();
    tag_t const root = m.root->GetTag();
    std::size_t const live = OM::LiveObjectCount();
    OM_delete_object(m.main);
    for (tag_t gone : {kim, root, freeComponent, degof, junction})
        EXPECT_EQ(OM::TagToPointer(gone), nullptr) << gone;
    EXPECT_EQ(OM::LiveObjectCount(), live - 11);  // main, model, 5 components, 2 junctions, 2 axes
}

// Replacing a degree of freedom deletes the old one; deleting a mounted object unmounts it.
TEST(Kinematics, OwnedAndLinkedParts)
{
    Machine m = MakeMachine();
    QV_KIM_degof* old = m.g->GetDegof();
    tag_t const oldTag = old->GetTag();
    m.g->SetDegof(QV_KIM_degof_create(m.g->GetTag()));
    EXPECT_EQ(OM::TagToPointer(oldTag), nullptr);
    m.g->ClearDegof();
    EXPECT_EQ(m.g->GetDegof(), nullptr);

    tag_t const box = Velk::Test::AddBox(*m.part, {0, 0, 0}, 1.0);
    m.a->MountGeometry(box, 0);
    m.a->MountGeometry(box, 0);
    EXPECT_EQ(m.a->GetGeometry(), std::vector<tag_t>{box});
    OM_delete_object(OM::TagToPointer(box));
    EXPECT_TRUE(m.a->GetGeometry().empty());
    EXPECT_FALSE(m.a->UnmountGeometry(box));
}

// Everything of the kinematics survives a save and a load.
TEST(Kinematics, SaveAndLoadKeepsEverything)
{
    TempDirectory directory;
    std::string const path = (directory.Path() / "machine.vprt").string();
    Machine m = MakeMachine();
    tag_t const box = Velk::Test::AddBox(*m.part, {1, 2, 3}, 4.0, "plate");
    m.c->MountGeometry(box, 0);
    m.c->add_user_class("TVC_SYS");
    m.c->add_user_class("TVC_UD");
    QV_KIM_degof* axis = m.c->GetDegof();
    axis->SetLowerLimit(1, -7.5);
    axis->SetUpperLimit(1, 7.5);
    axis->SetSetting(3, 250.0);
    axis->SetDirectField(60.0);
    axis->SetIndex(4);
    axis->SetFlag(true);
    axis->SetValue(3.25);
    m.c->AskJunction(0)->SetCsys(box);  // any object of the part stands for its coordinate system here
    std::string const before = Velk::Test::Snapshot(m.part->GetTag(), false, false);
    Part::SavePart(*m.part, path);

    OM::ResetSession();
    PART_part* loaded = Part::LoadPart(path);
    EXPECT_EQ(Velk::Test::Snapshot(loaded->GetTag(), false, false), before);
    SIM_KIM_main* main = SIM_KIM_ask_main_of_part(loaded->GetTag());
    ASSERT_NE(main, nullptr);
    auto* quenta = System::LibraryCallbackRegistrant::GetInterface<Tooling::IQuentaUtilityInterface>("libquenta");
    ASSERT_NE(quenta, nullptr);
    EXPECT_EQ(quenta->AskKinematicsMainOfPart(loaded->GetTag()), main);
    tag_t entity = 0;
    EXPECT_EQ(ES_cycle_entities_by_subtype(loaded->GetTag(), 106, 13, &entity), 0);
    EXPECT_EQ(entity, main->GetTag());
    QV_KIM_component* root = main->GetKim()->AskRootComponent(0);
    EXPECT_EQ(VisitOrder(*root), (std::vector<std::string>{"R", "C", "G", "A"}));
    QV_KIM_component* c = nullptr;
    root->FindComponentByAxisName("C_AXIS", &c);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetUserClasses(), (std::vector<UString>{"TVC_SYS", "TVC_UD"}));
    EXPECT_EQ(c->GetDegof()->GetValue(), 3.25);
    ASSERT_EQ(c->AskGeometryCount(), 1);
    EXPECT_EQ(RM_ask_entity_type(c->AskGeometry(0)), RM_solid_body_type);
    ExpectPlacement(c->ComputePlacement(), {1, 0, 0, 0, 0, 1, 0, 3.25, 0, 0, 1, 0, 0, 0, 0, 1});
    EXPECT_EQ(main->GetKim()->GetComponents().size(), 5u);
}

// The copy of a kinematics inside one part context keeps names, classes, frames, axes and tree.
TEST(Kinematics, InitFromPartCopiesEverything)
{
    Machine m = MakeMachine();
    m.c->add_user_class("TVC_OPER");
    m.c->GetDegof()->SetValue(2.0);
    m.c->GetDegof()->SetUpperLimit(0, 9.0);
    tag_t const box = Velk::Test::AddBox(*m.part, {0, 0, 0}, 1.0);
    m.g->MountGeometry(box, 0);
    m.kim->SetName("MODEL");

    SIM_KIM_main* copy = SIM_KIM_mainFactory::object(m.part->GetTag(), false);
    copy->init_from_part(*m.main, 0);
    SIM_KIM* kim = copy->GetKim();
    ASSERT_NE(kim, nullptr);
    EXPECT_NE(kim, m.kim);
    EXPECT_EQ(kim->GetName(), "MODEL");
    EXPECT_EQ(kim->GetComponents().size(), 5u);
    QV_KIM_component* root = kim->AskRootComponent(0);
    ASSERT_NE(root, nullptr);
    EXPECT_NE(root, m.root);
    EXPECT_EQ(VisitOrder(*root), (std::vector<std::string>{"R", "C", "G", "A"}));
    QV_KIM_component* c = root->AskChild(0);
    EXPECT_EQ(c->GetUserClasses(), std::vector<UString>{"TVC_OPER"});
    EXPECT_NE(c->GetDegof(), m.c->GetDegof());
    EXPECT_EQ(c->GetDegof()->GetUpperLimit(0), 9.0);
    EXPECT_EQ(c->GetDegof()->GetJunction(), c->AskJunction(0));
    auto original = Placements(*m.root);
    auto copied = Placements(*root);
    for (auto const& [name, placement] : original)
        ExpectPlacement(copied.at(name), placement.values);
    EXPECT_EQ(c->AskChild(0)->GetGeometry(), std::vector<tag_t>{box});
    EXPECT_EQ(kim->GetComponents().back()->GetNameUtf8(), "F");
    EXPECT_EQ(kim->GetComponents().back()->GetParent(), nullptr);
    EXPECT_THROW(copy->init_from_part(*copy, 0), Velk::Error::Exception);
}

namespace {

struct Visit {
    std::string name;
    Math::TransformMatrix placement;
};

std::vector<Visit> Walk(QV_KIM_component& start)
{
    std::vector<Visit> visits;
    start.TraverseWithPlacements(
        [](QV_KIM_component* component, Math::TransformMatrix* placement, void* context) {
            static_cast<std::vector<Visit>*>(context)->push_back({component->GetNameUtf8(), *placement});
            return false;
        },
        &visits);
    return visits;
}

// P(c) = P(parent) J M(v) J^-1 read from the objects as they are now, in the products' order.
Math::TransformMatrix PlacementAfresh(QV_KIM_component const& component)
{
    QV_KIM_component const* parent = component.GetParent();
    if (parent == nullptr)
        return {};
    Math::TransformMatrix const above = PlacementAfresh(*parent);
    QV_KIM_degof const* degof = component.GetDegof();
    if (degof == nullptr || degof->GetValue() == 0.0)
        return above;
    QV_KIM_junction const* junction = degof->GetJunction();
    if (junction == nullptr)
        return above * degof->GetLocalMotion();
    return above * junction->GetFrame() * degof->GetLocalMotion() * Math::InvertRigid(junction->GetFrame());
}

// A walk with placements visits what the plain walk visits, in its order, each with the placement its own
// chain of parents gives when computed afresh, bit for bit; so does each component's own placement.
void ExpectWalkAsComputedAfresh(QV_KIM_component& root)
{
    std::vector<QV_KIM_component*> components;
    root.ForEach([&](QV_KIM_component* component) { return components.push_back(component), false; });
    std::vector<Visit> const visits = Walk(root);
    ASSERT_EQ(visits.size(), components.size());
    for (std::size_t i = 0; i < visits.size(); ++i) {
        EXPECT_EQ(visits[i].name, components[i]->GetNameUtf8());
        EXPECT_EQ(visits[i].placement.values, PlacementAfresh(*components[i]).values) << visits[i].name;
        EXPECT_EQ(components[i]->ComputePlacement().values, PlacementAfresh(*components[i]).values) << visits[i].name;
    }
}

bool SamePlacements(std::vector<Visit> const& a, std::vector<Visit> const& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](Visit const& x, Visit const& y) { return x.name == y.name && x.placement == y.placement; });
}

// The machine with every axis away from 0 and a third component with an axis of its own under A.
Machine MakeMovedMachine()
{
    Machine m = MakeMachine();
    AddAxis(*m.a, "A_AXIS", QV_KIM_DEGOF_ROTARY, QV_KIM_DIRECTION_Z, {3, 4, 0}, Math::Matrix3::Identity());
    m.c->GetDegof()->SetValue(5.0);
    m.g->GetDegof()->SetValue(0.3);
    m.a->GetDegof()->SetValue(-0.7);
    return m;
}

}  // namespace

// Every kind of structural edit of the moved machine; each changes some placement.
struct StructuralEdit {
    const char* what;
    std::function<void(Machine&)> edit;
};

std::vector<StructuralEdit> StructuralEdits()
{
    Math::Matrix3 tilted;
    MTX3_init_x({1.0, 0.2, 0.1}, tilted);
    return {
        {"junction origin", [](Machine& m) { m.g->GetDegof()->GetJunction()->SetOrigin({1, 2, 3}); }},
        {"junction orientation", [tilted](Machine& m) { m.g->GetDegof()->GetJunction()->SetOrientation(tilted); }},
        {"axis in another junction",
         [](Machine& m) {
             QV_KIM_junction* other = QV_KIM_junction_create(m.g->GetTag());
             other->SetOrigin({0, 7, 0});
             m.g->AddJunction(other);
             m.g->GetDegof()->SetJunction(other);
         }},
        {"junction deleted", [](Machine& m) { OM_delete_object(m.c->GetDegof()->GetJunction()); }},
        {"axis direction", [](Machine& m) { m.c->GetDegof()->SetDirection(QV_KIM_DIRECTION_MINUS_Y); }},
        {"axis type", [](Machine& m) { m.g->GetDegof()->SetType(QV_KIM_DEGOF_LINEAR); }},
        {"axis replaced",
         [](Machine& m) {
             QV_KIM_degof* other = QV_KIM_degof_create(m.g->GetTag());
             other->SetType(QV_KIM_DEGOF_LINEAR);
             other->SetDirection(QV_KIM_DIRECTION_Z);
             other->SetValue(2.0);
             m.g->SetDegof(other);
         }},
        {"axis removed", [](Machine& m) { m.c->ClearDegof(); }},
        {"reparented",
         [](Machine& m) {
             m.root->DetachComponent(m.a);
             ASSERT_EQ(m.g->AttachChild(m.a, 0, 0), 0);
         }},
        {"child order", [](Machine& m) {
             m.root->DetachComponent(m.c);
             ASSERT_EQ(m.root->AttachChild(m.c, 0, 0), 0);
         }},
        {"new component", [](Machine& m) {
             ASSERT_EQ(m.g->AttachChild(m.free, 0, 0), 0);
             AddAxis(*m.free, "F_AXIS", QV_KIM_DEGOF_LINEAR, QV_KIM_DIRECTION_X, {0, 0, 1}, Math::Matrix3::Identity())
                 ->SetValue(1.5);
         }},
        {"component deleted", [](Machine& m) { OM_delete_object(m.c); }},
    };
}

// Walks follow every kind of structural edit, and its undo, as if nothing were kept between them: each
// edit changes some placement, the walk after it agrees with the chains computed afresh, and the walk
// after the undo is the walk before the edit.
TEST(Kinematics, WalksFollowStructuralEditsAndTheirUndo)
{
    for (StructuralEdit const& c : StructuralEdits()) {
        SCOPED_TRACE(c.what);
        Machine m = MakeMovedMachine();
        std::vector<Visit> const before = Walk(*m.root);
        UNDO_HM_mark_t const mark = UNDO_HM_set_mark("\"Structure\"");
        EXPECT_TRUE(SamePlacements(Walk(*m.root), before));
        c.edit(m);
        EXPECT_FALSE(SamePlacements(Walk(*m.root), before));
        ExpectWalkAsComputedAfresh(*m.root);
        ASSERT_EQ(UNDO_HM_undo_to_mark(mark, "\"Structure\""), 0);
        UNDO_HM_delete_mark(mark, "\"Structure\"");
        EXPECT_TRUE(SamePlacements(Walk(*m.root), before));
        ExpectWalkAsComputedAfresh(*m.root);
    }
}

// Resetting the valuators puts every axis of the subtree back to +0.0 and leaves every other axis as it
// is, before and after each structural edit and its undo, whether or not the subtree's axes were reset
// before the edit.
TEST(Kinematics, ResetValuatorsFollowStructuralEditsAndTheirUndo)
{
    for (StructuralEdit const& c : StructuralEdits()) {
        SCOPED_TRACE(c.what);
        Machine m = MakeMovedMachine();
        tag_t const cTag = m.c->GetTag();
        auto expectResetBelow = [&](tag_t top) {
            auto* start = static_cast<QV_KIM_component*>(OM::TagToPointer(top));
            if (start == nullptr)
                return;
            std::set<QV_KIM_degof const*> below;
            start->ForEach([&](QV_KIM_component* component) {
                below.insert(component->GetDegof());
                return false;
            });
            std::vector<QV_KIM_degof*> every;
            for (QV_KIM_component* component : m.kim->GetComponents())
                if (QV_KIM_degof* degof = component->GetDegof())
                    every.push_back(degof), degof->SetValue(-0.0);
            start->ResetValuators();
            for (QV_KIM_degof const* degof : every)
                EXPECT_EQ(std::bit_cast<std::uint64_t>(degof->GetValue()),
                          std::bit_cast<std::uint64_t>(below.count(degof) != 0 ? 0.0 : -0.0))
                    << start->GetNameUtf8() << " " << degof->GetNameUtf8();
        };
        auto expectResets = [&] {
            expectResetBelow(m.root->GetTag());
            expectResetBelow(cTag);
        };
        expectResets();
        UNDO_HM_mark_t const mark = UNDO_HM_set_mark("\"Structure\"");
        c.edit(m);
        expectResets();
        ASSERT_EQ(UNDO_HM_undo_to_mark(mark, "\"Structure\""), 0);
        UNDO_HM_delete_mark(mark, "\"Structure\"");
        expectResets();
    }
}

// A walk from a root takes exactly the components that hang below it, whatever holds them: not the free
// component's children nor another root's tree, but a component of another kinematics linked in below
// it (its own children with it), before and after that component goes again.
TEST(Kinematics, WalksOfATreeTakeWhatHangsBelowItWhereverItIsHeld)
{
    Machine m = MakeMovedMachine();
    auto make = [](QV_storable_entity& owner, const char* name) {
        QV_KIM_component* component = QV_KIM_componentFactory::object(owner.GetTag(), false);
        component->SetName(name);
        return component;
    };
    ASSERT_EQ(m.free->AttachChild(make(*m.kim, "H"), 0, 0), 0);
    SIM_KIM* other = SIM_KIMFactory::object(m.part->GetTag(), false);
    QV_KIM_component* foreign = make(*other, "X");
    QV_KIM_component* belowForeign = make(*other, "Y");
    ASSERT_EQ(foreign->AttachChild(belowForeign, 0, 0), 0);
    AddAxis(*foreign, "X_AXIS", QV_KIM_DEGOF_ROTARY, QV_KIM_DIRECTION_X, {2, 0, 0}, Math::Matrix3::Identity())->SetValue(0.4);
    AddAxis(*belowForeign, "Y_AXIS", QV_KIM_DEGOF_LINEAR, QV_KIM_DIRECTION_Z, {0, 3, 0}, Math::Matrix3::Identity())->SetValue(1.0);
    auto expectWalks = [&](std::vector<std::string> const& order) {
        EXPECT_EQ(VisitOrder(*m.root), order);
        ExpectWalkAsComputedAfresh(*m.root);
        EXPECT_EQ(m.root->FindDegofByName("Y_AXIS"), std::find(order.begin(), order.end(), "Y") != order.end()
                                                         ? belowForeign->GetDegof()
                                                         : nullptr);
    };

    expectWalks({"R", "C", "G", "A"});
    OM_add_link(m.g, QV_KIM_component::m_childrenAttId, foreign);
    OM::SetReferencedObject(foreign, QV_KIM_component::m_parentAttId, m.g);
    ASSERT_EQ(foreign->GetKim(), other);
    expectWalks({"R", "C", "G", "X", "Y", "A"});

    // A second root, with a tree of its own.
    QV_KIM_component* second = make(*m.kim, "S");
    m.kim->SetRootComponent(1, second);
    QV_KIM_component* underSecond = make(*m.kim, "T");
    ASSERT_EQ(second->AttachChild(underSecond, 0, 0), 0);
    AddAxis(*underSecond, "T_AXIS", QV_KIM_DEGOF_LINEAR, QV_KIM_DIRECTION_Y, {0, 1, 0}, Math::Matrix3::Identity())->SetValue(4.0);
    expectWalks({"R", "C", "G", "X", "Y", "A"});
    EXPECT_EQ(VisitOrder(*second), (std::vector<std::string>{"S", "T"}));
    ExpectWalkAsComputedAfresh(*second);

    OM_delete_object(foreign);
    m.kim->SetRootComponent(1, nullptr);
    expectWalks({"R", "C", "G", "A"});
    ExpectWalkAsComputedAfresh(*second);
}

// Values flow into every walk while the structure stays: each walk reads every axis value again.
TEST(Kinematics, WalksReadTheValuesOfTheirTime)
{
    Machine m = MakeMovedMachine();
    std::vector<Visit> const first = Walk(*m.root);
    for (double value : {0.0, 1e-300, -2.5, 0.3}) {
        m.g->GetDegof()->SetValue(value);
        ExpectWalkAsComputedAfresh(*m.root);
        ExpectWalkAsComputedAfresh(*m.c);  // a walk from below the root, kept on its own
    }
    EXPECT_TRUE(SamePlacements(Walk(*m.root), first));
}

// A walk's placements are the products computed afresh bit for bit, whatever the values make of them:
// signed zeros, tiny and huge values, overflow to infinities and NaNs carried down the tree, in walks from
// the root and from below it, through junctions turned off the axes. (Which of two NaNs a sum keeps is
// the compiler's choice, as for the own placement: a NaN matches any NaN.)
TEST(Kinematics, WalksKeepEveryBitOfTheProductsAtExtremeValues)
{
    Machine m = MakeMovedMachine();
    QV_KIM_component* h = QV_KIM_componentFactory::object(m.kim->GetTag(), false);
    h->SetName("H");
    ASSERT_EQ(m.g->AttachChild(h, 0, 0), 0);
    Math::Matrix3 tilted;
    MTX3_init_x({1.0, 0.2, 0.1}, tilted);
    AddAxis(*h, "H_AXIS", QV_KIM_DEGOF_LINEAR, QV_KIM_DIRECTION_MINUS_Y, {0.5, -2, 5}, tilted);
    double const inf = std::numeric_limits<double>::infinity();
    double const nan = std::numeric_limits<double>::quiet_NaN();
    struct Values {
        double c, g, h, a;
    };
    Values const cases[] = {{-0.0, 0.3, 2, -0.7},    {5, -0.0, -0.0, 0.0},  {1e-300, 1e-300, 1e-300, 1e-300},
                            {1e308, 0.3, 1e308, 1e308}, {inf, 0.3, 2, -inf}, {5, inf, 2, -0.7},
                            {5, 0.3, -inf, nan},     {nan, 0.3, 2, -0.7},   {5, nan, 1, 0.2}};
    for (Values const& v : cases) {
        SCOPED_TRACE(testing::Message() << v.c << " " << v.g << " " << v.h << " " << v.a);
        m.c->GetDegof()->SetValue(v.c);
        m.g->GetDegof()->SetValue(v.g);
        h->GetDegof()->SetValue(v.h);
        m.a->GetDegof()->SetValue(v.a);
        for (QV_KIM_component* start : {m.root, m.c}) {
            std::vector<QV_KIM_component*> components;
            start->ForEach([&](QV_KIM_component* component) { return components.push_back(component), false; });
            std::vector<Visit> const visits = Walk(*start);
            ASSERT_EQ(visits.size(), components.size());
            for (std::size_t i = 0; i < visits.size(); ++i) {
                Math::TransformMatrix const afresh = PlacementAfresh(*components[i]);
                for (std::size_t k = 0; k < 16; ++k)
                    EXPECT_TRUE(std::memcmp(&visits[i].placement.values[k], &afresh.values[k], sizeof(double)) == 0 ||
                                (std::isnan(visits[i].placement[k]) && std::isnan(afresh[k])))
                        << visits[i].name << " " << k << ": " << visits[i].placement[k] << " " << afresh[k];
            }
        }
    }
}

// A component's own placement is composed again from the first link whose value changed since the last
// call, with shortcuts for frames along the axes and linear motions: it stays the chain computed afresh,
// signed zeros included, whichever values change, back and forth, up to values that overflow.
TEST(Kinematics, OwnPlacementFollowsEveryValueOfItsChain)
{
    Machine m = MakeMovedMachine();
    QV_KIM_component* h = QV_KIM_componentFactory::object(m.kim->GetTag(), false);
    h->SetName("H");
    ASSERT_EQ(m.g->AttachChild(h, 0, 0), 0);
    AddAxis(*h, "H_AXIS", QV_KIM_DEGOF_LINEAR, QV_KIM_DIRECTION_MINUS_Y, {0, 0, 5}, Math::Matrix3::Identity());
    auto same = [](Math::TransformMatrix const& a, Math::TransformMatrix const& b) {
        for (std::size_t i = 0; i < 16; ++i)
            if (std::memcmp(&a.values[i], &b.values[i], sizeof(double)) != 0 && !(std::isnan(a[i]) && std::isnan(b[i])))
                return false;
        return true;
    };
    double const inf = std::numeric_limits<double>::infinity();
    struct Values {
        double c, g, h;
    };
    // The parent moved while the axis is at zero, then the axis alone: its frame is composed afresh.
    Values const steps[] = {{5, 0.3, 2},     {5, 0.3, 2.5},  {5, -1.2, 2.5},   {-4, -1.2, 2.5},    {5, 0.3, 2},
                            {5, 0.3, -0.0},  {5, 0.0, -0.0}, {5, 0.0, 7},      {0.0, 0.0, 7},      {-0.0, 0.3, 7},
                            {1e308, 0.3, 1e308}, {1e308, 0.3, 2}, {5, 0.3, inf}, {5, 0.3, 1e-300}, {inf, 0.3, 1},
                            {5, 0.3, 2}};
    // Along each axis of the turned frame above it, either way.
    for (int direction = QV_KIM_DIRECTION_X; direction <= QV_KIM_DIRECTION_MINUS_Z; ++direction) {
        h->GetDegof()->SetDirection(direction);
        for (Values const& v : steps) {
            SCOPED_TRACE(testing::Message() << direction << ": " << v.c << " " << v.g << " " << v.h);
            m.c->GetDegof()->SetValue(v.c);
            m.g->GetDegof()->SetValue(v.g);
            h->GetDegof()->SetValue(v.h);
            EXPECT_TRUE(same(h->ComputePlacement(), PlacementAfresh(*h)));
            EXPECT_TRUE(same(m.g->ComputePlacement(), PlacementAfresh(*m.g)));
            EXPECT_TRUE(same(h->ComputePlacement(), PlacementAfresh(*h)));
        }
    }
}

// Two components placed in turn each get their own chain of the time: the edits change the placements
// of both (G directly, A by its new place below G), and whichever of the two is asked first after the
// edit, or after its undo, gets the placement composed afresh.
TEST(Kinematics, OwnPlacementsOfTwoComponentsInTurnFollowStructuralEdits)
{
    struct Case {
        const char* what;
        std::function<void(Machine&)> edit;
    };
    std::vector<Case> const cases = {
        {"junction origin", [](Machine& m) { m.g->GetDegof()->GetJunction()->SetOrigin({1, 2, 3}); }},
        {"axis removed above", [](Machine& m) { m.c->ClearDegof(); }},
        {"reparented",
         [](Machine& m) {
             m.root->DetachComponent(m.a);
             ASSERT_EQ(m.g->AttachChild(m.a, 0, 0), 0);
         }},
    };
    for (Case const& c : cases) {
        for (bool gFirst : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.what << (gFirst ? ", G first" : ", A first"));
            Machine m = MakeMovedMachine();
            auto expectInTurn = [&](QV_KIM_component* first, QV_KIM_component* second) {
                for (QV_KIM_component* component : {first, second, first, second})
                    EXPECT_EQ(component->ComputePlacement().values, PlacementAfresh(*component).values)
                        << component->GetNameUtf8();
            };
            QV_KIM_component* const first = gFirst ? m.g : m.a;
            QV_KIM_component* const second = gFirst ? m.a : m.g;
            expectInTurn(m.a, m.g);
            Math::TransformMatrix const a = m.a->ComputePlacement();
            Math::TransformMatrix const g = m.g->ComputePlacement();
            UNDO_HM_mark_t const mark = UNDO_HM_set_mark("\"Structure\"");
            c.edit(m);
            expectInTurn(first, second);
            EXPECT_TRUE(m.a->ComputePlacement() != a || m.g->ComputePlacement() != g);
            ASSERT_EQ(UNDO_HM_undo_to_mark(mark, "\"Structure\""), 0);
            UNDO_HM_delete_mark(mark, "\"Structure\"");
            expectInTurn(first, second);
            EXPECT_EQ(m.a->ComputePlacement(), a);
            EXPECT_EQ(m.g->ComputePlacement(), g);
        }
    }
}

// The name search answers for the structure of its time: renames, replaced and removed axes, undo.
TEST(Kinematics, AxisNamesFollowRenamesAndUndo)
{
    Machine m = MakeMovedMachine();
    QV_KIM_degof* const c = m.c->GetDegof();
    QV_KIM_degof* const a = m.a->GetDegof();
    auto find = [&](std::vector<std::string_view> const& names) { return m.root->FindDegofsByName(names); };
    EXPECT_EQ(find({"C_AXIS", "A_AXIS"}), (std::vector<QV_KIM_degof*>{c, a}));

    UNDO_HM_mark_t const mark = UNDO_HM_set_mark("\"Names\"");
    c->SetName("MOVED");
    a->SetName("C_AXIS");
    EXPECT_EQ(find({"C_AXIS", "MOVED", "A_AXIS"}), (std::vector<QV_KIM_degof*>{a, c, nullptr}));
    // A's axis comes after C's in traversal order: the first name wins again once both carry it.
    c->SetName("C_AXIS");
    EXPECT_EQ(find({"C_AXIS"}), (std::vector<QV_KIM_degof*>{c}));
    m.c->ClearDegof();
    EXPECT_EQ(find({"C_AXIS"}), (std::vector<QV_KIM_degof*>{a}));
    ASSERT_EQ(UNDO_HM_undo_to_mark(mark, "\"Names\""), 0);
    UNDO_HM_delete_mark(mark, "\"Names\"");
    EXPECT_EQ(find({"C_AXIS", "A_AXIS", "MOVED"}), (std::vector<QV_KIM_degof*>{c, a, nullptr}));
}

// A loaded part walks and finds its axes like the part that was saved (the session before it is gone).
TEST(Kinematics, WalksAndNamesAfterALoad)
{
    TempDirectory directory;
    std::string const path = (directory.Path() / "machine.vprt").string();
    Machine m = MakeMovedMachine();
    std::vector<Visit> const before = Walk(*m.root);
    EXPECT_NE(m.root->FindDegofByName("G_AXIS"), nullptr);
    Part::SavePart(*m.part, path);

    OM::ResetSession();
    PART_part* loaded = Part::LoadPart(path);
    QV_KIM_component* root = SIM_KIM_ask_main_of_part(loaded->GetTag())->GetKim()->AskRootComponent(0);
    EXPECT_TRUE(SamePlacements(Walk(*root), before));
    QV_KIM_degof* g = root->FindDegofByName("G_AXIS");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->GetOMPartTag(), loaded->GetTag());
    g->SetValue(1.0);
    EXPECT_FALSE(SamePlacements(Walk(*root), before));
    ExpectWalkAsComputedAfresh(*root);
}

// A visit may change what the walk has still to reach. The walk goes on as the walk over the tree itself
// does: a visit's children are read after it and placed from the placement it leaves, with the values of
// that time; a component already due (a later sibling) is still visited, from its parent's visit. A walk
// inside a visit gives the placements of the walk around it.
TEST(Kinematics, VisitsMayEditWhatTheWalkHasNotReached)
{
    using Placements = std::map<std::string, Math::TransformMatrix>;
    struct Case {
        const char* what;
        const char* at;
        std::function<void(Machine&, Math::TransformMatrix&)> visit;
        std::vector<std::string> order;
        // What changes in the placements of the walk before (which the others keep).
        std::function<void(Machine&, Placements&)> expect;
    };
    std::vector<Case> const cases = {
        {"child attached", "C", [](Machine& m, Math::TransformMatrix&) { ASSERT_EQ(m.c->AttachChild(m.free, 0, 0), 0); },
         {"R", "C", "G", "F", "A"}, [](Machine&, Placements& p) { p["F"] = p["C"]; }},
        {"later sibling detached", "C", [](Machine& m, Math::TransformMatrix&) { m.root->DetachComponent(m.a); },
         {"R", "C", "G", "A"}, {}},
        {"own children detached", "R",
         [](Machine& m, Math::TransformMatrix&) {
             m.root->DetachComponent(m.c);
             m.root->DetachComponent(m.a);
         },
         {"R"}, {}},
        {"axis value below", "C", [](Machine& m, Math::TransformMatrix&) { m.g->GetDegof()->SetValue(1.25); },
         {"R", "C", "G", "A"}, [](Machine& m, Placements& p) { p["G"] = PlacementAfresh(*m.g); }},
        {"placement handed down", "C", [](Machine&, Math::TransformMatrix& placement) { placement[3] += 100.0; },
         {"R", "C", "G", "A"}, {}},
        {"nested walk", "G",
         [](Machine& m, Math::TransformMatrix&) {
             EXPECT_EQ(Walk(*m.root).size(), 4u);
             ExpectWalkAsComputedAfresh(*m.root);
         },
         {"R", "C", "G", "A"}, {}},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        Machine m = MakeMovedMachine();
        Placements expected;
        for (Visit const& visit : Walk(*m.root))  // also a walk kept from before
            expected[visit.name] = visit.placement;
        struct Context {
            Case const* c;
            Machine* m;
            std::vector<Visit> visits;
        } context{&c, &m, {}};
        m.root->TraverseWithPlacements(
            [](QV_KIM_component* component, Math::TransformMatrix* placement, void* data) {
                auto& context = *static_cast<Context*>(data);
                if (component->GetNameUtf8() == context.c->at)
                    context.c->visit(*context.m, *placement);
                context.visits.push_back({component->GetNameUtf8(), *placement});
                return false;
            },
            &context);
        if (c.expect)
            c.expect(m, expected);
        std::vector<std::string> order;
        for (Visit const& visit : context.visits) {
            order.push_back(visit.name);
            if (std::string(c.what) == "placement handed down" && (visit.name == "C" || visit.name == "G"))
                EXPECT_NEAR(visit.placement[3], expected[visit.name][3] + 100.0, 1e-9) << visit.name;
            else
                EXPECT_EQ(visit.placement.values, expected[visit.name].values) << visit.name;
        }
        EXPECT_EQ(order, c.order);
        ExpectWalkAsComputedAfresh(*m.root);
    }
}

// The structure stamp moves with every change of a kinematics object and with nothing else.
TEST(Kinematics, StructureStampMovesWithStructureOnly)
{
    Machine m = MakeMovedMachine();
    TempDirectory directory;
    struct Case {
        const char* what;
        std::function<void()> action;
        bool moves;
    };
    UNDO_HM_mark_t mark = 0;
    std::vector<Case> const cases = {
        {"axis value", [&] { m.c->GetDegof()->SetValue(42.0); }, false},
        {"valuators reset", [&] { m.root->ResetValuators(); }, false},
        {"walk and search", [&] { Walk(*m.root), m.root->FindDegofByName("G_AXIS"); }, false},
        {"body made in the part", [&] { Velk::Test::AddBox(*m.part, {0, 0, 0}, 1.0, "box"); }, false},
        {"mark set", [&] { mark = UNDO_HM_set_mark("\"Stamp\""); }, false},
        {"junction origin", [&] { m.g->GetDegof()->GetJunction()->SetOrigin({0, 0, 1}); }, true},
        {"same origin again, second write in the step", [&] { m.g->GetDegof()->GetJunction()->SetOrigin({0, 0, 1}); }, true},
        {"component name", [&] { m.a->SetName("A2"); }, true},
        {"kinematics name", [&] { m.kim->SetName("K"); }, true},
        {"degree of freedom made", [&] { QV_KIM_degof_create(m.a->GetTag()); }, true},
        {"undo", [&] { UNDO_HM_undo_to_mark(mark, "\"Stamp\""); }, true},
        {"component deleted", [&] { OM_delete_object(m.free); }, true},
        {"part saved", [&] { Part::SavePart(*m.part, (directory.Path() / "m.vprt").string()); }, false},
        {"new session", [&] { OM::ResetSession(); }, true},
        {"part loaded", [&] { Part::LoadPart((directory.Path() / "m.vprt").string()); }, true},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        std::uint64_t const before = QV_KIM_ask_structure_stamp();
        c.action();
        EXPECT_EQ(QV_KIM_ask_structure_stamp() != before, c.moves);
    }
}
