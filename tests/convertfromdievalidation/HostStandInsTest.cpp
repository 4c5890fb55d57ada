// The host services the conversion stands on: linked bodies, layers and reference sets.
#include "fixtures/OMSnapshot.hpp"
#include "fixtures/TempDirectory.hpp"
#include "fixtures/Tarvic_PartFixture.hpp"

#include "om/Velk_ObjectManager.hpp"
#include "part/Velk_Assembly.hpp"
#include "part/Velk_Layers.hpp"
#include "solid/Velk_LinkedBody.hpp"
#include "part/Velk_PartFile.hpp"
#include "solid/Velk_SolidBody.hpp"
#include "undo/Velk_Undo.hpp"

#include <gtest/gtest.h>

using namespace Velk;

namespace {

Solid::BoundingBox BoxOf(tag_t body) { return ES_solid_ask_body(body).GetBoundingBox(); }

// A linked body lies where its source lies in the assembly, follows the source when its associative
// record is updated, and does not without the option.
TEST(LinkedBody, LiesWhereTheSourceIsAndFollowsIt)
{
    PART_part* assembly = Velk::Test::FreshPartSession("assembly");
    PART_part* source = Part::CreatePart("source");
    PART_part* target = Part::CreatePart("target");
    tag_t const body = Velk::Test::AddBox(*source, {0.0, 0.0, 0.0}, 10.0, "BLOCK");
    tag_t const sourceInstance = Velk::Test::AddComponent(*assembly, *source, Math::TransformMatrix::Translation({100.0, 0.0, 0.0}));
    Velk::Test::AddComponent(*assembly, *target, Math::TransformMatrix::Translation({0.0, 50.0, 0.0}));
    tag_t const seen = Velk::Test::EntityOccurrenceOf(Velk::Test::OccurrenceOf(sourceInstance), body);
    ASSERT_NE(seen, 0u);

    tag_t feature = 0, linked = 0;
    ASSERT_EQ(LUMA_create_linked_body(seen, target->GetTag(), 0, &feature, &linked), 0);
    EXPECT_EQ(PART_ask_part_of_object(linked), target->GetTag());
    EXPECT_EQ(LUMA_ask_feature_of_body(linked), feature);
    // In the target's own coordinates: 100 along x from the source, 50 back along y from the target.
    Solid::BoundingBox const box = BoxOf(linked);
    EXPECT_NEAR(box.minimum.x, 100.0, 1e-6);
    EXPECT_NEAR(box.minimum.y, -50.0, 1e-6);

    // Without the associative option an update keeps the copy; with it the copy follows the source.
    static_cast<SOLID_body*>(OM::TagToPointer(body))->SetBody(Solid::Body::MakeBox({0.0, 0.0, 0.0}, 20.0, 10.0, 10.0));
    EXPECT_EQ(LUMA_update_feature(feature), 0);
    EXPECT_NEAR(BoxOf(linked).maximum.x, 110.0, 1e-6);
    ASSERT_EQ(LUMA_set_option(feature, LUMA_option_associative, true), 0);
    EXPECT_EQ(LUMA_update_feature(feature), 0);
    EXPECT_NEAR(BoxOf(linked).maximum.x, 120.0, 1e-6);

    // A body is linked as seen through a context occurrence; a context of another part is refused, and so
    // is a target that does not occur where the source is seen.
    tag_t other = 0;
    EXPECT_EQ(LUMA_create_linked_body(body, target->GetTag(), Velk::Test::OccurrenceOf(sourceInstance), nullptr, &other), 0);
    EXPECT_NEAR(BoxOf(other).minimum.x, 100.0, 1e-6);
    PART_part* lonely = Part::CreatePart("lonely");
    EXPECT_EQ(LUMA_create_linked_body(seen, lonely->GetTag(), 0, nullptr, nullptr), LUMA_ERR_NO_ASSEMBLY_CONTEXT);
    EXPECT_EQ(LUMA_create_linked_body(assembly->GetTag(), target->GetTag(), 0, nullptr, nullptr),
              LUMA_ERR_NOT_A_SOLID_BODY);
    EXPECT_EQ(LUMA_create_linked_body(seen, body, 0, nullptr, nullptr), LUMA_ERR_NOT_A_PART);
}

// Layers, the work layer and reference sets are undone and saved like every attribute.
TEST(Layers, LayersAndReferenceSetsAreUndoneAndSaved)
{
    TempDirectory directory;
    PART_part* part = Velk::Test::FreshPartSession("layered");
    tag_t const body = Velk::Test::AddBox(*part, {0.0, 0.0, 0.0}, 10.0, "BLOCK");
    int layer = 0;
    ASSERT_EQ(OBJ_ask_layer(body, &layer), 0);
    EXPECT_EQ(layer, LAYER_default_layer);
    EXPECT_EQ(PART_ask_model_reference_set(part->GetTag()), 0u);
    EXPECT_EQ(OBJ_set_layer(body, 0), LAYER_ERR_INVALID_LAYER);
    EXPECT_EQ(OBJ_set_layer(body, LAYER_max_layer + 1), LAYER_ERR_INVALID_LAYER);
    EXPECT_EQ(OBJ_set_layer(part->GetTag(), 5), LAYER_ERR_NOT_AN_ENTITY);

    std::string const before = Velk::Test::Snapshot();
    UNDO_HM_mark_t const mark = UNDO_HM_set_mark("\"Layers\"");
    ASSERT_EQ(OBJ_set_layer(body, 300), 0);
    ASSERT_EQ(LAYER_set_work_layer(part->GetTag(), 7), 0);
    tag_t set = 0;
    ASSERT_EQ(REFSET_create(part->GetTag(), REFSET_model_reference_set_name, &set), 0);
    ASSERT_EQ(REFSET_add_members(set, 1, &body), 0);
    ASSERT_EQ(REFSET_add_members(set, 1, &body), 0);
    EXPECT_EQ(static_cast<REFSET_reference_set*>(OM::TagToPointer(set))->GetMembers(), std::vector<tag_t>{body});
    ASSERT_EQ(UNDO_HM_undo_to_mark(mark, "\"Layers\""), 0);
    UNDO_HM_delete_mark(mark, "\"Layers\"");
    EXPECT_EQ(Velk::Test::Snapshot(), before);

    ASSERT_EQ(OBJ_set_layer(body, 300), 0);
    ASSERT_EQ(LAYER_set_work_layer(part->GetTag(), 7), 0);
    ASSERT_EQ(REFSET_create(part->GetTag(), REFSET_model_reference_set_name, &set), 0);
    ASSERT_EQ(REFSET_add_members(set, 1, &body), 0);
    std::string const path = (directory.Path() / "layered.vprt").string();
    Part::SavePart(*part, path);
    OM::ResetSession();
    PART_part* loaded = Part::LoadPart(path);
    tag_t loadedBody = 0;
    ASSERT_EQ(ES_cycle_entities_by_subtype(loaded->GetTag(), RM_solid_body_type, RM_solid_body_subtype, &loadedBody), 0);
    ASSERT_EQ(OBJ_ask_layer(loadedBody, &layer), 0);
    EXPECT_EQ(layer, 300);
    ASSERT_EQ(LAYER_ask_work_layer(loaded->GetTag(), &layer), 0);
    EXPECT_EQ(layer, 7);
    auto const* loadedSet =
        static_cast<REFSET_reference_set const*>(OM::TagToPointer(PART_ask_model_reference_set(loaded->GetTag())));
    ASSERT_NE(loadedSet, nullptr);
    EXPECT_EQ(loadedSet->GetMembers(), std::vector<tag_t>{loadedBody});

    // Deleting the body takes its layer and its membership with it.
    OM_delete_object(OM::TagToPointer(loadedBody));
    EXPECT_TRUE(loadedSet->GetMembers().empty());
    EXPECT_TRUE(OM::ObjectsOfClass(loaded->GetTag(), LAYER_assignmentClassId).empty());
}

}  // namespace
