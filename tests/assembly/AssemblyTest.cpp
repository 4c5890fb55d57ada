/*
 * Checks how components placed in one part show up as occurrences in the parts above it, on a
 * small assembly of three levels. The fixture starts a fresh session, makes the parts with their
 * boxes and links them from the bottom up. From an instance tag, OccurrenceOf leads to the part
 * occurrence, and EntityOccurrenceOf from there to the occurrence of a body. The tests then read
 * placements through these tags, add and remove bodies and components, try links that must be
 * refused, and save and reload the whole. The last test needs a single part and checks entity
 * types and cycling.
 */
#include "fixtures/Tarvic_PartFixture.hpp"

#include "part/Velk_PartFile.hpp"
#include "system/Velk_Error.hpp"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

namespace Velk::Test {
namespace {

// The right factor acts first: a point is turned about z and then moved. With a quarter turn and
// offset (10,0,0), the point (1,0,0) goes to (0,1,0) and ends at (10,1,0).
Math::TransformMatrix Placement(double angleRadians, Math::Vector3 offset)
{
    return Math::TransformMatrix::Translation(offset) * Math::TransformMatrix::RotationAboutZ(angleRadians);
}

// Part occurrences come first and body occurrences after them, whatever their place in the tree.
// The fixed grouping lets two lists be compared directly, as the save and load test does.
std::vector<tag_t> OccurrencesIn(PART_part const& part)
{
    std::vector<tag_t> tags;
    for (OM::Object* o : OM::ObjectsOfClass(part.GetTag(), OCC_part_occurrenceClassId))
        tags.push_back(o->GetOMTag());
    for (OM::Object* o : OM::ObjectsOfClass(part.GetTag(), OCC_entity_occurrenceClassId))
        tags.push_back(o->GetOMTag());
    return tags;
}

/// assembly <- sub (box b1 at placement P) <- inner (box b2 at placement Q).
struct Fixture {
    // Members are initialised in the order they are declared, and this one must stay first: it
    // starts the session in which the others are made.
    PART_part* assembly = FreshPartSession("assembly");
    PART_part* sub = Part::CreatePart("sub");
    PART_part* inner = Part::CreatePart("inner");
    tag_t b1 = AddBox(*sub, {0, 0, 0}, 1.0, "b1");
    tag_t b2 = AddBox(*inner, {0, 0, 0}, 2.0, "b2");
    Math::TransformMatrix P = Placement(M_PI / 2, {10, 0, 0});
    Math::TransformMatrix Q = Placement(0.0, {0, 5, 0});
    // inner is linked into sub before sub goes into the assembly, so the last step has to bring in
    // two levels of occurrences at once.
    tag_t innerInstance = AddComponent(*sub, *inner, Q, "inner");
    tag_t subInstance = AddComponent(*assembly, *sub, P, "sub");
};

TEST(Assembly, BodyInSubAssemblyReportsItsPlacementThroughItsOccurrence)
{
    Fixture f;
    tag_t const subOcc = OccurrenceOf(f.subInstance);
    ASSERT_TRUE(OCC_is_part_occurrence(subOcc));
    EXPECT_EQ(OCC_ask_prototype_of_occ(subOcc), f.sub->GetTag());
    EXPECT_EQ(OCC_ask_instance_of_part_occ(subOcc), f.subInstance);
    // The occurrence lives in the assembly, although the part it stands for is sub.
    EXPECT_EQ(PART_ask_part_of_object(subOcc), f.assembly->GetTag());

    tag_t const b1Occ = EntityOccurrenceOf(subOcc, f.b1);
    ASSERT_TRUE(OCC_is_entity_occurrence(b1Occ));
    // An occurrence is not an entity itself, yet it reports the type of the body behind it: 70, as
    // a plain box does in the last test.
    EXPECT_FALSE(RM_is_entity(b1Occ));
    EXPECT_EQ(RM_ask_entity_type(b1Occ), 70);
    Math::TransformMatrix transform;
    ASSERT_EQ(OCC_ask_kq_transform_of_occ(b1Occ, transform), 0);
    // One level down nothing is multiplied, so the placement is compared exactly; the composed one
    // below gets a tolerance.
    EXPECT_EQ(transform, f.P);

    // One level deeper the placements compose: the inner placement first, then the outer one.
    auto* sub = static_cast<OCC_part_occurrence*>(OM::TagToPointer(subOcc));
    std::vector<tag_t> children;
    OCC::GetChildrenOfPartOcc(sub, OCC::OCC_traversal_immediate_children, children);
    ASSERT_EQ(children.size(), 1u);
    tag_t const b2Occ = EntityOccurrenceOf(children[0], f.b2);
    ASSERT_EQ(OCC_ask_kq_transform_of_occ(b2Occ, transform), 0);
    // The order of the factors matters. P * Q takes (1,0,0) to (5,1,0), whereas Q * P would take
    // it to (10,6,0).
    EXPECT_LT(Math::MaxDifference(transform, f.P * f.Q), 1e-15);
    Math::Point3 const moved = Math::TransformPoint(transform, {1, 0, 0});
    EXPECT_NEAR(moved.x, 5.0, 1e-12);  // (1,0,0) + (0,5,0), turned a quarter about z, + (10,0,0)
    EXPECT_NEAR(moved.y, 1.0, 1e-12);

    // Entities of the occurrence: its body, then its child part occurrence.
    tag_t entity = 0;
    std::vector<tag_t> cycled;
    // entity is both the place to go on from and the result: 0 starts the cycle, and 0 coming back
    // with code 0 ends it.
    while (OCC_cycle_ents_in_part_occ(subOcc, &entity) == 0 && entity != 0)
        cycled.push_back(entity);
    EXPECT_EQ(cycled, (std::vector<tag_t>{b1Occ, children[0]}));
}

TEST(Assembly, BodiesCreatedLaterAppearInEveryAssemblyAndDeletedOnesLeave)
{
    Fixture f;
    tag_t const innerOcc = OccurrenceOf(f.innerInstance);  // in sub
    // Made after the whole structure exists. The test asks for no synchronisation, so the
    // occurrences in sub and in the assembly must follow from creating the body.
    tag_t const b3 = AddBox(*f.inner, {3, 3, 3}, 1.0, "b3");
    EXPECT_NE(EntityOccurrenceOf(innerOcc, b3), 0u);
    std::vector<tag_t> deep;
    OCC::GetChildrenOfPartOcc(static_cast<OCC_part_occurrence*>(OM::TagToPointer(OccurrenceOf(f.subInstance))),
                              OCC::OCC_traversal_all_descendants, deep);
    // The traversal lists part occurrences and not bodies, so the one descendant of sub is inner.
    ASSERT_EQ(deep.size(), 1u);
    tag_t const b3InAssembly = EntityOccurrenceOf(deep[0], b3);
    ASSERT_NE(b3InAssembly, 0u);
    OM_delete_object(OM::TagToPointer(b3));
    // Deleting the body also removes its occurrence two levels up, and the old tag then resolves
    // to null.
    EXPECT_EQ(OM::TagToPointer(b3InAssembly), nullptr);
}

TEST(Assembly, RemovingAComponentRemovesItsOccurrencesEverywhere)
{
    Fixture f;
    std::size_t const before = OccurrencesIn(*f.assembly).size();
    EXPECT_EQ(before, 4u);  // sub, b1, inner, b2
    ASSERT_EQ(ASSY_remove_component(f.innerInstance), 0);
    // What stays is the occurrence of sub and that of b1. The instance lay in sub, so its removal
    // reaches both sub and the assembly above it.
    EXPECT_EQ(OccurrencesIn(*f.assembly).size(), 2u);
    EXPECT_TRUE(OccurrencesIn(*f.sub).empty());
    ASSERT_EQ(OCC_delete_component(f.subInstance), 0);
    EXPECT_TRUE(OccurrencesIn(*f.assembly).empty());
    // The tag was used up by the deletion before, and a second removal is refused with a code.
    EXPECT_EQ(ASSY_remove_component(f.subInstance), ASSY_ERR_NOT_AN_INSTANCE);
}

TEST(Assembly, RefusesCyclesAndUnusablePlacements)
{
    Fixture f;
    // Counted once the fixture is complete, so the comparison at the end shows that the refused
    // calls left no objects behind.
    std::size_t const objects = OM::LiveObjectCount();
    auto add = [](PART_part& parent, PART_part& child, Math::TransformMatrix const& placement) {
        OCC::InstanceCreationData* data =
            OCC::InstanceCreationDataFactory::NewInstance(parent.GetTag(), child.GetTag(), placement, "", "x", -1, true);
        int const result = ASSY_add_part_to_assembly(data, true);
        EXPECT_EQ(data->GetCreatedInstanceTag(), 0u);
        // The creation data stays with the caller even when the link is refused; without this
        // deletion the object count would grow with every attempt.
        OM_delete_object(data);
        return result;
    };
    // inner already sits below the assembly by way of sub, so this cycle runs over two levels; the
    // next line tries the shortest one, a part in itself.
    EXPECT_EQ(add(*f.inner, *f.assembly, {}), ASSY_ERR_CYCLE);
    EXPECT_EQ(add(*f.sub, *f.sub, {}), ASSY_ERR_CYCLE);
    Math::TransformMatrix sheared;
    // One entry off the diagonal makes the axes oblique, so the matrix is no rigid placement.
    // Linking inner directly into the assembly would form no cycle, which leaves the matrix as the
    // reason for refusal.
    sheared[1] = 0.5;
    EXPECT_EQ(add(*f.assembly, *f.inner, sheared), ASSY_ERR_BAD_PLACEMENT);
    EXPECT_EQ(OM::LiveObjectCount(), objects);
}

// Occurrences are the same objects after save and load: what referred to them still does, and a
// second synchronisation makes nothing new.
TEST(Assembly, SaveAndLoadKeepOccurrencesAndLoadTheComponentParts)
{
    // The process id keeps test runs going on at the same time out of each other's folder.
    auto const folder = std::filesystem::temp_directory_path() / ("velk_assembly_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    std::string const assemblyFile = (folder / "assembly.vprt").string();
    {
        Fixture f;
        // Saving an assembly whose component was never saved is refused.
        EXPECT_THROW(Part::SavePart(*f.assembly, assemblyFile), Error::Exception);
        // Components are saved before the part that uses them, from the bottom up, since the
        // assembly is refused while a component has no file.
        Part::SavePart(*f.inner, (folder / "inner.vprt").string());
        Part::SavePart(*f.sub, (folder / "sub.vprt").string());
        // A persistent object of the assembly that refers to the occurrence of b2 by linked tag.
        std::vector<tag_t> deep;
        OCC::GetChildrenOfPartOcc(static_cast<OCC_part_occurrence*>(OM::TagToPointer(OccurrenceOf(f.subInstance))),
                                  OCC::OCC_traversal_all_descendants, deep);
        auto* holder = OM::Pattern::CreateObjectOf<DATUM_CSYS_PARMS>();
        holder->init_object(f.assembly);
        holder->SetCsysTag(EntityOccurrenceOf(deep.at(0), f.b2));
        Part::SavePart(*f.assembly, assemblyFile);
    }
    // Everything in memory is dropped, so what follows can come from the files alone. Pointers and
    // tags of the block above are not used again.
    OM::ResetSession();
    PART_part* assembly = Part::LoadPart(assemblyFile);
    ASSERT_EQ(Part::OpenParts().size(), 3u);  // the components came with it
    std::vector<tag_t> const occurrences = OccurrencesIn(*assembly);
    EXPECT_EQ(occurrences.size(), 4u);
    OCC::SynchronizeOccurrences();
    // Equal tags in equal order: the synchronisation neither replaced an occurrence nor added one.
    EXPECT_EQ(OccurrencesIn(*assembly), occurrences);

    // Found by class, because the pointer from before the reset is gone; the test made one such
    // object in the assembly.
    auto* holder = static_cast<DATUM_CSYS_PARMS*>(BaseTypes::IteratorByClass(*assembly, DATUM_CSYS_PARMSClassId).First());
    ASSERT_NE(holder, nullptr);
    tag_t const b2Occ = holder->GetCsysTag();
    ASSERT_TRUE(OCC_is_entity_occurrence(b2Occ));
    auto* prototype = static_cast<SOLID_body*>(OM::TagToPointer(OCC_ask_prototype_of_occ(b2Occ)));
    ASSERT_NE(prototype, nullptr);
    EXPECT_EQ(prototype->GetName().utf8(), "b2");
    // b2 was made with size 2, so its volume is 2 * 2 * 2 = 8.
    EXPECT_NEAR(prototype->GetBody().GetMassProperties().volume, 8.0, 1e-9);
    Math::TransformMatrix transform;
    ASSERT_EQ(OCC_ask_kq_transform_of_occ(b2Occ, transform), 0);
    EXPECT_LT(Math::MaxDifference(transform, Placement(M_PI / 2, {10, 0, 0}) * Placement(0.0, {0, 5, 0})), 1e-15);
    OM::ResetSession();
    std::filesystem::remove_all(folder);
}

TEST(Assembly, EntityTypesAndCycling)
{
    PART_part* part = FreshPartSession();
    tag_t const box = AddBox(*part, {0, 0, 0}, 1.0);
    tag_t const sheet = AddLightweightBody(*part, RM_lightweight_sheet_subtype);
    tag_t const display = AddLightweightBody(*part, RM_lightweight_display_subtype);
    // Both lightweight bodies have type 139 and differ in the subtype alone: 3 for the sheet, 1
    // for the display body.
    struct Case {
        tag_t tag;
        int type, subtype;
    } const cases[] = {{box, 70, 0}, {sheet, 139, 3}, {display, 139, 1}};
    for (Case const& c : cases) {
        EXPECT_TRUE(RM_is_entity(c.tag));
        EXPECT_EQ(RM_ask_entity_type(c.tag), c.type);
        EXPECT_EQ(RM_ask_entity_subtype(c.tag), c.subtype);
    }
    EXPECT_FALSE(RM_is_entity(part->GetTag()));
    // Starting from 0 finds the sheet. The second call goes on from it, passes over the display
    // body because of its subtype, and answers 0 as the end, again with code 0.
    tag_t entity = 0;
    ASSERT_EQ(ES_cycle_entities_by_subtype(part->GetTag(), 139, 3, &entity), 0);
    EXPECT_EQ(entity, sheet);
    ASSERT_EQ(ES_cycle_entities_by_subtype(part->GetTag(), 139, 3, &entity), 0);
    EXPECT_EQ(entity, 0u);
    EXPECT_EQ(CONTEXT_ask_root_part(), part->GetTag());
}

}  // namespace
}  // namespace Velk::Test
