// The host faceting: what each kind of tag gives, in which coordinates, and that a failure leaves
// nothing allocated.
#include "FacetTestSupport.hpp"
#include "fixtures/Tarvic_PartFixture.hpp"

#include "collision/Velk_Mire.hpp"
#include "kinematics/Velk_Faceting.hpp"
#include "om/Velk_ObjectManager.hpp"
#include "solid/Velk_SolidBody.hpp"
#include "system/Velk_Error.hpp"
#include "system/Velk_Log.hpp"
#include "system/Velk_Memory.hpp"
#include "undo/Velk_Undo.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

using namespace Velk;

namespace {

// Owns what one call handed out, as a caller must.
struct Faceted {
    SIM_KIM_facets_t* records = nullptr;
    int count = 0;
    ~Faceted()
    {
        for (int i = 0; i < count; ++i)
            MIRE_FreeFacets(records[i].facets);
        SM_free(records);
    }
    SIM_KIM_facets_t const& operator[](int i) const { return records[i]; }
};

std::unique_ptr<Faceted> Facet(std::vector<unsigned> tags, double tolerance = 0.1)
{
    auto result = std::make_unique<Faceted>();
    result->records = SIM_KIM_facet_solids(static_cast<int>(tags.size()), tags.data(), tolerance, &result->count);
    return result;
}

void ExpectBounds(MIRE_Facet_s const& facets, Math::Point3 minimum, Math::Point3 maximum)
{
    Velk::Test::FacetBounds const bounds = Velk::Test::BoundsOf(facets);
    EXPECT_NEAR(bounds.minimum.x, minimum.x, 1e-9);
    EXPECT_NEAR(bounds.minimum.y, minimum.y, 1e-9);
    EXPECT_NEAR(bounds.minimum.z, minimum.z, 1e-9);
    EXPECT_NEAR(bounds.maximum.x, maximum.x, 1e-9);
    EXPECT_NEAR(bounds.maximum.y, maximum.y, 1e-9);
    EXPECT_NEAR(bounds.maximum.z, maximum.z, 1e-9);
}

// An assembly with a box of its own, and a die part (two boxes) inside a holder part inside it:
// assembly -> holder (placed at x 100) -> die (placed at y 50 in the holder, turned a quarter about z).
struct Assembly {
    PART_part* assembly = nullptr;
    tag_t box = 0;
    tag_t dieBoxA = 0;
    tag_t dieBoxB = 0;
    tag_t holderOccurrence = 0;
    tag_t dieOccurrence = 0;
};

Assembly MakeAssembly()
{
    Assembly a;
    a.assembly = Velk::Test::FreshPartSession("assembly");
    PART_part* holder = Part::CreatePart("holder");
    PART_part* die = Part::CreatePart("die");
    a.box = Velk::Test::AddBox(*a.assembly, {0, 0, 0}, 10, "box");
    a.dieBoxA = Velk::Test::AddBox(*die, {0, 0, 0}, 10, "dieA");
    a.dieBoxB = Velk::Test::AddBox(*die, {20, 0, 0}, 5, "dieB");
    Math::TransformMatrix dieInHolder = Math::TransformMatrix::RotationAboutZ(std::numbers::pi / 2);
    dieInHolder(1, 3) = 50;
    Velk::Test::AddComponent(*holder, *die, dieInHolder, "die");
    a.holderOccurrence = Velk::Test::OccurrenceOf(Velk::Test::AddComponent(*a.assembly, *holder, Math::TransformMatrix::Translation({100, 0, 0}), "holder"));
    std::vector<tag_t> children;
    OCC::GetChildrenOfPartOcc(static_cast<OCC_part_occurrence*>(OM::TagToPointer(a.holderOccurrence)),
                              OCC::OCC_traversal_immediate_children, children);
    EXPECT_EQ(children.size(), 1u);
    a.dieOccurrence = children.empty() ? 0 : children[0];
    return a;
}

}  // namespace

// Bodies stay in their part's coordinates, occurrences are carried into the holding part, and a part
// occurrence stands for every body below it.
TEST(FacetSolids, FacetsAreInPartCoordinatesAtModelPosition)
{
    Assembly a = MakeAssembly();
    auto const faceted = Facet({a.box, a.holderOccurrence, Velk::Test::EntityOccurrenceOf(a.dieOccurrence, a.dieBoxB)});
    ASSERT_EQ(faceted->count, 4) << "the box, two die boxes through the holder, one die box";
    for (int i = 0; i < faceted->count; ++i) {
        EXPECT_EQ((*faceted)[i].geometryType, MIRE_GEOM_TYPE_SOLID);
        EXPECT_EQ((*faceted)[i].facets->count, 12) << "a box meshes to two triangles a face";
    }
    ExpectBounds(*(*faceted)[0].facets, {0, 0, 0}, {10, 10, 10});
    // (x, y) of the die goes to (100 - y, 50 + x).
    ExpectBounds(*(*faceted)[1].facets, {90, 50, 0}, {100, 60, 10});
    ExpectBounds(*(*faceted)[2].facets, {95, 70, 0}, {100, 75, 5});
    ExpectBounds(*(*faceted)[3].facets, {95, 70, 0}, {100, 75, 5});
}

// The geometry type follows the body; an empty body gives an empty list; tags that stand for no body
// give nothing but a note, and zero tags nothing at all.
TEST(FacetSolids, EachKindOfTagGivesWhatItStandsFor)
{
    PART_part* part = Velk::Test::FreshPartSession("part");
    tag_t empty = 0;
    ASSERT_EQ(ES_create_solid_body(part->GetTag(), Solid::Body(), "empty", &empty), 0);
    tag_t const closedMesh = Velk::Test::AddLightweightBody(*part, RM_lightweight_solid_subtype, "closed");
    tag_t const openMesh = Velk::Test::AddLightweightBody(*part, RM_lightweight_sheet_subtype, "open");
    System::LogCapture log;
    auto const faceted = Facet({empty, 0, closedMesh, openMesh, part->GetTag(), 999999});
    ASSERT_EQ(faceted->count, 3);
    EXPECT_EQ((*faceted)[0].facets->count, 0);
    EXPECT_EQ((*faceted)[1].geometryType, MIRE_GEOM_TYPE_MESH);
    EXPECT_EQ((*faceted)[1].facets->count, 1);
    EXPECT_EQ((*faceted)[2].geometryType, MIRE_GEOM_TYPE_SHEET);
    EXPECT_TRUE(log.Contains("Tag " + std::to_string(part->GetTag()) + " is no body or occurrence"));
    EXPECT_TRUE(log.Contains("Tag 999999 is no body or occurrence"));

    int count = -1;
    EXPECT_EQ(SIM_KIM_facet_solids(0, nullptr, 0.1, &count), nullptr);
    EXPECT_EQ(count, 0);
}

// A failure, from the hook or from bad arguments, raises and leaves no list behind, also when lists
// were made for earlier tags.
TEST(FacetSolids, FailureRaisesAndLeavesNothingAllocated)
{
    Assembly a = MakeAssembly();
    long const listsBefore = MIRE_AskStatistics().liveFacetLists;
    auto raisedCode = [](std::vector<unsigned> tags, double tolerance) {
        try {
            Facet(tags, tolerance);
        } catch (Error::Exception const& error) {
            return error.askCode();
        }
        return 0;
    };
    SIM_KIM_set_facet_failure(1234, a.holderOccurrence);
    EXPECT_EQ(raisedCode({a.box, a.holderOccurrence}, 0.1), 1234);
    EXPECT_EQ(MIRE_AskStatistics().liveFacetLists, listsBefore);
    EXPECT_EQ(raisedCode({a.box}, 0.1), 0) << "other tags still facet";
    SIM_KIM_set_facet_failure(1235);
    EXPECT_EQ(raisedCode({a.box}, 0.1), 1235);
    SIM_KIM_clear_facet_failure();
    EXPECT_EQ(raisedCode({a.box}, 0.0), Solid::Message::InvalidArgument);
    EXPECT_EQ(raisedCode({a.box}, std::numeric_limits<double>::quiet_NaN()), Solid::Message::InvalidArgument);
    EXPECT_EQ(MIRE_AskStatistics().liveFacetLists, listsBefore);
}

// A body's faceting is kept per tolerance: it follows a new body, an undo back to the old one and a
// change of tolerance, each time the same as the body's own mesh made afresh.
TEST(FacetSolids, KeptFacetingFollowsTheBody)
{
    PART_part* part = Velk::Test::FreshPartSession("part");
    tag_t cylinder = 0;
    ASSERT_EQ(ES_create_solid_body(part->GetTag(), Solid::Body::MakeCylinder({0, 0, 0}, {0, 0, 1}, 10, 20), "cylinder",
                                   &cylinder),
              0);
    auto* body = static_cast<SOLID_body*>(OM::TagToPointer(cylinder));
    // The list holds the body's own mesh of this moment, vertex for vertex.
    auto expectFreshMesh = [&](double tolerance, Math::Point3 minimum, Math::Point3 maximum) {
        auto const faceted = Facet({cylinder}, tolerance);
        ASSERT_EQ(faceted->count, 1);
        MIRE_Facet_s const& facets = *(*faceted)[0].facets;
        Solid::TriangleMesh const fresh = body->GetBody().Mesh(tolerance);
        ASSERT_EQ(facets.count, static_cast<int>(fresh.triangles.size())) << tolerance;
        ASSERT_EQ(facets.vertexCount, static_cast<int>(fresh.vertices.size())) << tolerance;
        for (std::size_t i = 0; i < fresh.vertices.size(); ++i) {
            EXPECT_EQ(facets.vertices[3 * i], fresh.vertices[i].x);
            EXPECT_EQ(facets.vertices[3 * i + 1], fresh.vertices[i].y);
            EXPECT_EQ(facets.vertices[3 * i + 2], fresh.vertices[i].z);
        }
        for (std::size_t t = 0; t < fresh.triangles.size(); ++t)
            for (std::size_t k = 0; k < 3; ++k)
                EXPECT_EQ(facets.triangles[3 * t + k], static_cast<std::int32_t>(fresh.triangles[t][k]));
        Velk::Test::FacetBounds const bounds = Velk::Test::BoundsOf(facets);
        EXPECT_NEAR(bounds.minimum.z, minimum.z, 1e-9);
        EXPECT_NEAR(bounds.maximum.z, maximum.z, 1e-9);
        EXPECT_NEAR(bounds.maximum.x, maximum.x, 1e-9);
        EXPECT_GE(bounds.minimum.x, minimum.x - 1e-9);
    };
    expectFreshMesh(0.5, {-10, -10, 0}, {10, 10, 20});
    expectFreshMesh(0.5, {-10, -10, 0}, {10, 10, 20});
    expectFreshMesh(0.01, {-10, -10, 0}, {10, 10, 20});
    EXPECT_LT(Facet({cylinder}, 0.5)->records[0].facets->count, Facet({cylinder}, 0.01)->records[0].facets->count);

    UNDO_HM_mark_t const mark = UNDO_HM_set_mark("edit");
    body->SetBody(Solid::Body::MakeBox({5, 5, 5}, 1, 2, 3));
    expectFreshMesh(0.5, {5, 5, 5}, {6, 7, 8});
    EXPECT_EQ(Facet({cylinder}, 0.5)->records[0].facets->count, 12);
    ASSERT_EQ(UNDO_HM_undo_to_mark(mark, "edit"), 0);
    expectFreshMesh(0.5, {-10, -10, 0}, {10, 10, 20});
    expectFreshMesh(0.01, {-10, -10, 0}, {10, 10, 20});
}
