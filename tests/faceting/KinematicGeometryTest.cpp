// Faceting kinematic components for collision, the facet holders' lifetime, the display reset and the
// moves of selected geometry onto a component.
#include "FacetTestSupport.hpp"
#include "fixtures/Tarvic_PartFixture.hpp"

#include "tarvicmod/kinematic/ind/Tarvic_QVKimComponent.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_QVKimModel.hpp"
#include "tarvicmod/utilities/ind/Tarvic_KinematicGeometry.hpp"

#include "collision/Velk_Mire.hpp"
#include "display/Velk_Display.hpp"
#include "kinematics/Velk_Faceting.hpp"
#include "kinematics/Velk_Kinematics.hpp"
#include "om/Velk_ObjectManager.hpp"
#include "system/Velk_Error.hpp"
#include "system/Velk_Log.hpp"
#include "update/Velk_Update.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace Velk;
using namespace Velk::Tarvic;

namespace {

constexpr double FacetTolerance = 0.1;

QV_KIM_component* Host(KinematicComponent* component)
{
    return static_cast<QVKimComponent*>(component)->GetKimComponent();
}

void GiveLinearAxis(KinematicComponent& component, std::string const& name)
{
    QV_KIM_component* host = Host(&component);
    QV_KIM_junction* junction = QV_KIM_junction_create(host->GetTag());
    host->AddJunction(junction);
    QV_KIM_degof* degof = QV_KIM_degof_create(host->GetTag());
    degof->SetName(name);
    degof->SetType(QV_KIM_DEGOF_LINEAR);
    degof->SetDirection(QV_KIM_DIRECTION_X);
    degof->SetJunction(junction);
    host->SetDegof(degof);
}

// A press on a fresh part: root R with the punch component A (axis "A_AXIS", the box [0,10]^3 mounted),
// the die component B (axis "B_AXIS", the occurrence of a die part mounted: a box of 30 placed so that
// it fills [100,130] x [-10,20] x [-10,20]) and the stop component C (no axis, the box [200,210] x
// [0,10] x [0,10]). Both axes move along x.
struct Press {
    PART_part* part = nullptr;
    QVKimModel* model = nullptr;
    KinematicComponent* root = nullptr;
    KinematicComponent* a = nullptr;
    KinematicComponent* b = nullptr;
    KinematicComponent* c = nullptr;
    tag_t punch = 0;
    tag_t dieOccurrence = 0;
    tag_t stop = 0;

    Press()
    {
        part = Velk::Test::FreshPartSession("press");
        PART_part* die = Part::CreatePart("die");
        punch = Velk::Test::AddBox(*part, {0, 0, 0}, 10, "punch");
        stop = Velk::Test::AddBox(*part, {200, 0, 0}, 10, "stop");
        Velk::Test::AddBox(*die, {0, -10, -10}, 30, "die");
        dieOccurrence = Velk::Test::OccurrenceOf(
            Velk::Test::AddComponent(*part, *die, Math::TransformMatrix::Translation({100, 0, 0}), "die"));
        model = QVKimModelFactory::Instance(*part);
        root = model->GetRootComponent();
        a = AddComponent("A");
        b = AddComponent("B");
        c = AddComponent("C");
        GiveLinearAxis(*a, "A_AXIS");
        GiveLinearAxis(*b, "B_AXIS");
        a->AddGeometry(punch);
        b->AddGeometry(dieOccurrence);
        c->AddGeometry(stop);
        model->UpdateGeometryComponents();
        EXPECT_EQ(b->GetGeometryResolved(false), std::vector<tag_t>{dieOccurrence});
    }

    KinematicComponent* AddComponent(std::string const& name)
    {
        KinematicComponent* component = model->CreateKinematicComponent();
        model->MoveKinematicComponent(*component, *root);
        component->SetIDString(name);
        return component;
    }
};

struct Collision {
    int idA;
    int idB;
    double distance;
};

// Toolkit components made from faceted kinematic components, with one model per clearance, placed at
// each step by the kinematic placements exactly as the traversal gives them.
class CollisionRig {
public:
    CollisionRig() { MIRE_InitLib(); }
    ~CollisionRig()
    {
        for (MIRE_Handle_t handle : m_geometries)
            MIRE_DeleteObject(handle);
        for (auto const& [component, handle] : m_components)
            MIRE_DeleteObject(handle);
        for (auto const& [clearance, model] : m_models)
            MIRE_DeleteObject(model);
        MIRE_CloseLib();
    }
    CollisionRig(CollisionRig const&) = delete;
    CollisionRig& operator=(CollisionRig const&) = delete;

    void Add(KinematicComponent* component, int id, std::vector<FacetHolder> const& holders)
    {
        MIRE_Handle_t handle = MIRE_CreateComp();
        MIRE_SetCompID(handle, id);
        m_components[component] = handle;
        for (FacetHolder const& holder : holders) {
            MIRE_Handle_t geometry = MIRE_CreateGeom();
            m_geometries.push_back(geometry);
            MIRE_SetFacets(geometry, holder.GetFacets());
            MIRE_SetGeomType(geometry, holder.GetGeometryType());
            MIRE_AddCompGeom(handle, geometry);
            m_holders.push_back(holder);
        }
    }

    void Pair(KinematicComponent* first, KinematicComponent* second, double clearance)
    {
        if (!m_models.contains(clearance))
            m_models[clearance] = MIRE_CreateCollModel();
        MIRE_AddCollisionPair(m_models[clearance], m_components.at(first), m_components.at(second), clearance);
    }

    /// Sets the axes, places every toolkit component and gives the collision list of each clearance.
    std::map<double, std::vector<Collision>> Step(KinematicModel& model, AxisValueMap const& axes)
    {
        model.SetAxesValues(axes);
        MIRE_StartMove();
        model.Traverse([&](KinematicComponent* component, Math::TransformMatrix* placement) {
            if (auto found = m_components.find(component); found != m_components.end())
                MIRE_MoveLinearAbs(found->second, *placement);
        });
        MIRE_Update();
        std::map<double, std::vector<Collision>> result;
        for (auto const& [clearance, handle] : m_models) {
            std::vector<Collision>& list = result[clearance];
            for (int i = 1; i <= MIRE_GetCollisionCount(handle); ++i) {
                Collision collision{};
                collision.distance = MIRE_GetCollision(handle, i, &collision.idA, &collision.idB);
                list.push_back(collision);
            }
        }
        MIRE_EndMove();
        return result;
    }

private:
    std::map<KinematicComponent*, MIRE_Handle_t> m_components;
    std::map<double, MIRE_Handle_t> m_models;
    std::vector<MIRE_Handle_t> m_geometries;
    std::vector<FacetHolder> m_holders;
};

int FacetNoteCount(System::LogCapture const& log)
{
    auto const& lines = log.Lines();
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [](std::string const& line) {
        return line.find("Failed to facet") != std::string::npos;
    }));
}

constexpr int HookCode = 1234;

struct FailureHookScope {
    explicit FailureHookScope(tag_t tag)
    {
        ERROR_register_message(HookCode, "The faceting was refused for the test.");
        SIM_KIM_set_facet_failure(HookCode, tag);
    }
    ~FailureHookScope() { SIM_KIM_clear_facet_failure(); }
};

struct CheckingLevelScope {
    explicit CheckingLevelScope(int level) : saved(MACH__checking_level) { MACH__checking_level = level; }
    ~CheckingLevelScope() { MACH__checking_level = saved; }
    int saved;
};

}  // namespace

// ---------------------------------------------------------------------------------------------------
// Faceted components collide as their axes place them.

struct PlacementCase {
    const char* name;
    double punchTravel;  // A_AXIS
    double dieTravel;    // B_AXIS
    bool collides;               // clearance 0
    bool collidesWithClearance;  // clearance 2
    double distanceWithClearance;
};

class FacetedComponents : public testing::TestWithParam<PlacementCase> {};

TEST_P(FacetedComponents, CollisionListFollowsTheAxes)
{
    PlacementCase const& p = GetParam();
    Press press;
    CollisionRig rig;
    std::vector<FacetHolder> const punch = Util::FacetComponentForMire(press.a, FacetTolerance, false);
    std::vector<FacetHolder> const die = Util::FacetComponentForMire(press.b, FacetTolerance, false);
    ASSERT_EQ(punch.size(), 1u);
    ASSERT_EQ(die.size(), 1u) << "the die occurrence stands for its one body";
    rig.Add(press.a, 1, punch);
    rig.Add(press.b, 2, die);
    rig.Pair(press.a, press.b, 0.0);
    rig.Pair(press.a, press.b, 2.0);

    auto const result = rig.Step(*press.model, {{"A_AXIS", p.punchTravel}, {"B_AXIS", p.dieTravel}});
    ASSERT_EQ(result.at(0.0).size(), p.collides ? 1u : 0u);
    ASSERT_EQ(result.at(2.0).size(), p.collidesWithClearance ? 1u : 0u);
    if (p.collides) {
        EXPECT_EQ(result.at(0.0)[0].idA, 1);
        EXPECT_EQ(result.at(0.0)[0].idB, 2);
    }
    if (p.collidesWithClearance) {
        EXPECT_NEAR(result.at(2.0)[0].distance, p.distanceWithClearance, 1e-6);
    }
}

// The punch fills [t, t + 10] in x, the die [100 + d, 130 + d].
INSTANTIATE_TEST_SUITE_P(
    Placements, FacetedComponents,
    testing::Values(PlacementCase{"Apart", 0, 0, false, false, 0},
                    PlacementCase{"Touching", 90, 0, true, true, 0},
                    PlacementCase{"Overlapping", 95, 0, true, true, 0},
                    PlacementCase{"PunchInsideDie", 110, 0, true, true, 0},
                    PlacementCase{"WithinClearance", 89, 0, false, true, 1},
                    PlacementCase{"OutsideClearance", 87, 0, false, false, 0},
                    PlacementCase{"BothMovedTouching", 80, -10, true, true, 0},
                    PlacementCase{"DieMovedAway", 95, 20, false, false, 0}),
    [](testing::TestParamInfo<PlacementCase> const& info) { return std::string(info.param.name); });

// A component that cannot be faceted is left out with one note and collides with nothing; the others
// are faceted and collide as before.
TEST(KinematicGeometry, ComponentThatCannotBeFacetedIsIgnoredForCollision)
{
    Press press;
    CollisionRig rig;
    System::LogCapture log;
    std::optional<FailureHookScope> hook(std::in_place, press.dieOccurrence);
    std::vector<FacetHolder> const punch = Util::FacetComponentForMire(press.a, FacetTolerance, false);
    std::vector<FacetHolder> const die = Util::FacetComponentForMire(press.b, FacetTolerance, false);
    std::vector<FacetHolder> const stop = Util::FacetComponentForMire(press.c, FacetTolerance, false);
    EXPECT_EQ(punch.size(), 1u);
    EXPECT_TRUE(die.empty());
    EXPECT_EQ(stop.size(), 1u);
    EXPECT_EQ(FacetNoteCount(log), 1);
    EXPECT_TRUE(log.Contains("Failed to facet B: The faceting was refused for the test. (1234). Component ignored for "
                             "collision."));

    rig.Add(press.a, 1, punch);
    rig.Add(press.b, 2, die);
    rig.Add(press.c, 3, stop);
    rig.Pair(press.a, press.b, 0.0);
    rig.Pair(press.a, press.c, 0.0);
    EXPECT_TRUE(rig.Step(*press.model, {{"A_AXIS", 110}}).at(0.0).empty()) << "inside the die, which has no facets";
    auto const atStop = rig.Step(*press.model, {{"A_AXIS", 195}}).at(0.0);
    ASSERT_EQ(atStop.size(), 1u);
    EXPECT_EQ(atStop[0].idB, 3);

    // The host-component form names the host component; the list form lets the failure through.
    log.Clear();
    EXPECT_TRUE(Util::FacetComponentForMire(Host(press.root), FacetTolerance, true).empty())
        << "the failure comes with the die, after the punch's list was made, and takes it along";
    EXPECT_TRUE(log.Contains("Failed to facet " + Host(press.root)->GetNameUtf8() + ": "));
    EXPECT_EQ(FacetNoteCount(log), 1);
    EXPECT_THROW(Util::FacetGeometryForMire({press.dieOccurrence}, FacetTolerance), Error::Exception);
    hook.reset();
    EXPECT_EQ(Util::FacetComponentForMire(Host(press.root), FacetTolerance, true).size(), 3u);
    EXPECT_TRUE(Util::FacetComponentForMire(static_cast<KinematicComponent*>(nullptr), FacetTolerance, true).empty());
    EXPECT_TRUE(Util::FacetComponentForMire(static_cast<QV_KIM_component*>(nullptr), FacetTolerance, true).empty());
}

// Zero tags never reach the host, empty lists are released at once, and a list lives exactly as long
// as its last holder.
TEST(FacetHolder, LastCopyReleasesTheList)
{
    Press press;
    tag_t empty = 0;
    ASSERT_EQ(ES_create_solid_body(press.part->GetTag(), Solid::Body(), "empty", &empty), 0);
    long const listsBefore = MIRE_AskStatistics().liveFacetLists;
    SIM_KIM_reset_facet_statistics();

    std::optional<std::vector<FacetHolder>> holders = Util::FacetGeometryForMire({0, press.punch, 0, empty}, FacetTolerance);
    EXPECT_EQ(SIM_KIM_ask_facet_statistics().tagsPassed, 2);
    ASSERT_EQ(holders->size(), 1u);
    EXPECT_EQ(MIRE_AskStatistics().liveFacetLists, listsBefore + 1) << "the empty list is gone already";
    EXPECT_EQ((*holders)[0].GetGeometryType(), MIRE_GEOM_TYPE_SOLID);
    MIRE_Facet_s* const list = (*holders)[0].GetFacets();
    EXPECT_EQ(list->count, 12);

    std::optional<FacetHolder> first = (*holders)[0];
    holders.reset();
    FacetHolder second = *first;
    FacetHolder third(SIM_KIM_facets_t{nullptr, 0});
    third = second;
    FacetHolder moved(std::move(second));
    first.reset();
    EXPECT_EQ(third.GetFacets(), list);
    EXPECT_EQ(moved.GetFacets(), list);
    EXPECT_EQ(MIRE_AskStatistics().liveFacetLists, listsBefore + 1);
    third = FacetHolder(SIM_KIM_facets_t{nullptr, 0});
    EXPECT_EQ(MIRE_AskStatistics().liveFacetLists, listsBefore + 1);
    moved = FacetHolder(SIM_KIM_facets_t{nullptr, 0});
    EXPECT_EQ(MIRE_AskStatistics().liveFacetLists, listsBefore);

    SIM_KIM_reset_facet_statistics();
    EXPECT_TRUE(Util::FacetGeometryForMire({0, 0}, FacetTolerance).empty());
    EXPECT_EQ(SIM_KIM_ask_facet_statistics().calls, 1);
    EXPECT_EQ(SIM_KIM_ask_facet_statistics().tagsPassed, 0);
}

// Resolved geometry is what the component form facets; the collections pick mounted or resolved.
TEST(KinematicGeometry, CollectionsFollowTheSearchType)
{
    Press press;
    TagSet collected;
    Util::CollectKimComponentGeometry(press.root, true, KINEMATIC_GEOMETRY_MOUNTED, collected);
    EXPECT_EQ(collected, (TagSet{press.punch, press.dieOccurrence, press.stop}));
    collected.clear();
    Util::CollectKimComponentGeometry(press.b, true, KINEMATIC_GEOMETRY_RESOLVED, collected);
    EXPECT_EQ(collected, TagSet{press.dieOccurrence});
    Util::CollectKimComponentGeometry(press.a, true, static_cast<KinematicGeometrySearchType>(2), collected);
    EXPECT_EQ(collected, TagSet{press.dieOccurrence}) << "search type 2 adds nothing";
}

// ---------------------------------------------------------------------------------------------------
// Display reset.

// Every mounted geometry and junction below the component gets the identity, then the display is
// made current.
TEST(KinematicGeometry, ResetDisplayPutsEverythingAtModelPosition)
{
    Press press;
    Display::ClearRecordedCalls();
    Util::ResetDisplayToModelPosition(nullptr);
    EXPECT_TRUE(Display::RecordedCalls().empty());

    Util::ResetDisplayToModelPosition(Host(press.root));
    std::vector<tag_t> expected{press.punch, Host(press.a)->AskJunction(0)->GetTag(), press.dieOccurrence,
                                Host(press.b)->AskJunction(0)->GetTag(), press.stop};
    auto const& calls = Display::RecordedCalls();
    ASSERT_EQ(calls.size(), expected.size() + 1);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(calls[i].kind, Display::RecordedCall::Kind::SetTransformation);
        EXPECT_EQ(calls[i].object, expected[i]);
        EXPECT_EQ(calls[i].transformation, Math::TransformMatrix::Identity());
    }
    EXPECT_EQ(calls.back().kind, Display::RecordedCall::Kind::MakeDisplayCurrent);
}

// ---------------------------------------------------------------------------------------------------
// Selection moves.

namespace {

// R mounts r1, A mounts a1 and a2, B mounts b1; A has a child D that mounts d1; Q, under R, has a child P.
struct Selection {
    PART_part* part = nullptr;
    QVKimModel* model = nullptr;
    KinematicComponent* root = nullptr;
    KinematicComponent* a = nullptr;
    KinematicComponent* b = nullptr;
    KinematicComponent* d = nullptr;
    KinematicComponent* q = nullptr;
    KinematicComponent* p = nullptr;
    tag_t r1 = 0, a1 = 0, a2 = 0, b1 = 0, d1 = 0, loose = 0;

    Selection()
    {
        part = Velk::Test::FreshPartSession("selection");
        model = QVKimModelFactory::Instance(*part);
        root = model->GetRootComponent();
        a = Child(root);
        b = Child(root);
        d = Child(a);
        q = Child(root);
        p = Child(q);
        r1 = Box("r1", root);
        a1 = Box("a1", a);
        a2 = Box("a2", a);
        b1 = Box("b1", b);
        d1 = Box("d1", d);
        loose = Box("loose", nullptr);
    }
    KinematicComponent* Child(KinematicComponent* parent)
    {
        KinematicComponent* component = model->CreateKinematicComponent();
        model->MoveKinematicComponent(*component, *parent);
        return component;
    }
    tag_t Box(std::string const& name, KinematicComponent* mountOn)
    {
        tag_t const body = Velk::Test::AddBox(*part, {0, 0, 0}, 1, name);
        if (mountOn != nullptr)
            mountOn->AddGeometry(body);
        return body;
    }
    SELECT_OBJECT_list* List(std::vector<tag_t> const& tags)
    {
        SELECT_OBJECT_list* list = SELECT_OBJECT_listFactory::Create(part);
        for (tag_t tag : tags)
            list->Add(tag);
        return list;
    }
};

std::vector<tag_t> Mounted(KinematicComponent* component)
{
    return component->GetGeometry(false);
}

}  // namespace

// The selection becomes the component's geometry: what it had goes to its parent, selected tags leave
// their components, and the trees follow at the next update.
TEST(KinematicGeometry, SelectionBecomesTheComponentGeometry)
{
    Selection s;
    Util::ResolveSelectionForComponentGeometry(*s.model, *s.a, TagSet{s.b1, s.a2});
    EXPECT_EQ(Mounted(s.root), (std::vector<tag_t>{s.r1, s.a1}));
    EXPECT_EQ(Mounted(s.a), (std::vector<tag_t>{s.a2, s.b1}));
    EXPECT_TRUE(Mounted(s.b).empty());
    EXPECT_EQ(Mounted(s.d), std::vector<tag_t>{s.d1}) << "children keep theirs";
    EXPECT_TRUE(s.a->GetGeometryResolved(false).empty()) << "not before the update";
    UPDATE_do_update();
    EXPECT_EQ(s.a->GetGeometryResolved(false), (std::vector<tag_t>{s.a2, s.b1}));

    // An empty selection (here a null list) hands everything to the parent; on the root it just goes.
    Util::ResolveSelectionForComponentGeometry(*s.model, *s.a, static_cast<SELECT_OBJECT_list const*>(nullptr));
    EXPECT_EQ(Mounted(s.root), (std::vector<tag_t>{s.r1, s.a1, s.a2, s.b1}));
    EXPECT_TRUE(Mounted(s.a).empty());
    Util::ResolveSelectionForComponentGeometry(*s.model, *s.root, s.List({s.d1}));
    EXPECT_EQ(Mounted(s.root), std::vector<tag_t>{s.d1});
    EXPECT_TRUE(Mounted(s.d).empty());
}

// The older form: deselected geometry of the component and of what lies below it goes to the parent,
// selected geometry comes from wherever the parent's tree carries it.
TEST(KinematicGeometry, OlderSelectionFormMovesWithinTheParentTree)
{
    Selection s;
    Util::ResolveSelectionForComponentGeomerty(s.List({s.a2, s.b1}), Host(s.a));
    EXPECT_EQ(Mounted(s.root), (std::vector<tag_t>{s.r1, s.a1, s.d1}));
    EXPECT_EQ(Mounted(s.a), (std::vector<tag_t>{s.a2, s.b1}));
    EXPECT_TRUE(Mounted(s.b).empty());
    EXPECT_TRUE(Mounted(s.d).empty());
    Util::ResolveSelectionForComponentGeomerty(s.List({}), nullptr);
}

// A selected tag that the parent's tree does not carry is refused before anything moves: at every level
// when another component carries it (it would be mounted twice), only while checking when none does
// (without checks it is simply mounted).
TEST(KinematicGeometry, OlderSelectionFormRefusesGeometryFromOutsideTheParentTree)
{
    struct Case {
        const char* name;
        int checkingLevel;
        bool fromOtherBranch;  // else a body mounted nowhere
        bool refused;
    };
    for (Case const& c : {Case{"loose body, checking", 1, false, true}, Case{"loose body, no checks", 0, false, false},
                          Case{"other branch, checking", 1, true, true}, Case{"other branch, no checks", 0, true, true}}) {
        SCOPED_TRACE(c.name);
        Selection s;
        CheckingLevelScope level(c.checkingLevel);
        tag_t const foreign = c.fromOtherBranch ? s.a1 : s.loose;
        // P's parent is Q, whose tree holds neither A's geometry nor the loose body.
        int code = 0;
        try {
            Util::ResolveSelectionForComponentGeomerty(s.List({foreign}), Host(s.p));
        } catch (Error::Exception const& error) {
            code = error.askCode();
            EXPECT_NE(error.askText().find("Geometry " + std::to_string(foreign) + " is not valid. Selected geometry must "
                                           "come from parent comp "),
                      std::string::npos);
        }
        EXPECT_EQ(code, c.refused ? Util::TVC_SELECTION_NOT_IN_PARENT_TREE : 0);
        EXPECT_EQ(Mounted(s.a), (std::vector<tag_t>{s.a1, s.a2}));
        EXPECT_EQ(Mounted(s.p), c.refused ? std::vector<tag_t>{} : std::vector<tag_t>{foreign});
    }
}

// Without a parent the component's own tree stands in: deselected geometry goes to nobody, and
// selected geometry already below the component stays where it is.
TEST(KinematicGeometry, OlderSelectionFormOnTheRoot)
{
    Selection s;
    CheckingLevelScope level(1);
    System::LogCapture log;
    Util::ResolveSelectionForComponentGeomerty(s.List({s.d1, s.b1}), Host(s.root));
    EXPECT_TRUE(log.Contains("parentComp != nullptr"));
    EXPECT_TRUE(Mounted(s.root).empty());
    EXPECT_TRUE(Mounted(s.a).empty());
    EXPECT_EQ(Mounted(s.b), std::vector<tag_t>{s.b1});
    EXPECT_EQ(Mounted(s.d), std::vector<tag_t>{s.d1});
}
