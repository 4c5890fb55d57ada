#include "fixtures/OMTestClasses.hpp"
#include "fixtures/Tarvic_PartFixture.hpp"
#include "fixtures/TempDirectory.hpp"

#include "om/Velk_OMInternal.hpp"
#include "om/Velk_ObjectManager.hpp"
#include "part/Velk_Entity.hpp"
#include "part/Velk_Part.hpp"
#include "part/Velk_PartFile.hpp"
#include "undo/Velk_Undo.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace Velk;
using namespace Velk::Test;

namespace {

template <class T>
std::vector<tag_t> TagsOf(std::vector<T*> const& objects)
{
    std::vector<tag_t> tags;
    for (T* o : objects)
        tags.push_back(o->GetOMTag());
    return tags;
}

std::vector<tag_t> GadgetsIn(PART_part* part)
{
    return TagsOf(OM::ObjectsOfClass(part->GetTag(), GadgetClassId));
}

}  // namespace

// A part's objects stay in creation order, each once, through moves away and back, deletions and their
// undo, however many objects come and go.
TEST(Part, ObjectsStayInCreationOrderThroughMovesDeletionsAndUndo)
{
    EnsureTestClasses();
    PART_part* part = FreshSession();
    PART_part* other = Part::CreatePart("other");
    std::vector<Gadget*> gadgets;
    for (int i = 0; i < 300; ++i)
        gadgets.push_back(Gadget::Create(part->GetTag()));
    std::vector<tag_t> const all = TagsOf(gadgets);

    // The first gadget goes away and comes back: still first, once.
    OM::Internal::Session::Get().MovePart(gadgets[0], other->GetTag());
    EXPECT_EQ(GadgetsIn(other), std::vector<tag_t>{all[0]});
    OM::Internal::Session::Get().MovePart(gadgets[0], part->GetTag());
    EXPECT_EQ(GadgetsIn(part), all);
    EXPECT_TRUE(GadgetsIn(other).empty());

    // Deleting most of them (lists compact on the way) and undoing brings every one back, in order.
    int const mark = UNDO_HM_set_mark(nullptr);
    for (int i = 0; i < 290; ++i)
        OM_delete_object(gadgets[static_cast<std::size_t>(i)]);
    EXPECT_EQ(GadgetsIn(part), std::vector<tag_t>(all.begin() + 290, all.end()));
    ASSERT_EQ(UNDO_HM_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(GadgetsIn(part), all);
    EXPECT_EQ(TagsOf(OM::Internal::Session::Get().ObjectsInPart(part->GetTag())).size(), all.size() + 1);  // and the part
    UNDO_HM_delete_mark(mark, nullptr);

    // Every part, and the parts themselves.
    EXPECT_EQ(OM::ObjectsOfClass(0, GadgetClassId).size(), all.size());
    EXPECT_EQ(TagsOf(Part::OpenParts()), (std::vector<tag_t>{part->GetTag(), other->GetTag()}));
    OM::ResetSession();
}

// Cycling goes through the entities of one type and subtype in creation order, each once, from any of
// them; also after an undo has brought a deleted one back (out of order in the part's list), and not
// from an object that is no longer in the part.
TEST(Part, EntityCyclingVisitsEachEntityOfTheSubtypeOnceInCreationOrder)
{
    PART_part* part = FreshPartSession("cycling");
    std::vector<tag_t> sheets;
    for (int i = 0; i < 5; ++i) {
        sheets.push_back(AddLightweightBody(*part, RM_lightweight_sheet_subtype, "sheet" + std::to_string(i)));
        AddLightweightBody(*part, RM_lightweight_display_subtype, "display" + std::to_string(i));
        AddBox(*part, {double(i), 0, 0}, 1.0);
    }
    auto cycle = [&] {
        std::vector<tag_t> seen;
        tag_t entity = 0;
        while (ES_cycle_entities_by_subtype(part->GetTag(), RM_lightweight_body_type, RM_lightweight_sheet_subtype,
                                            &entity) == 0 &&
               entity != 0 && seen.size() <= sheets.size())
            seen.push_back(entity);
        return seen;
    };
    EXPECT_EQ(cycle(), sheets);

    UNDO_HM_mark_t const mark = UNDO_HM_set_mark("delete");
    OM_delete_object(OM::TagToPointer(sheets[1]));
    OM_delete_object(OM::TagToPointer(sheets[3]));
    EXPECT_EQ(cycle(), (std::vector<tag_t>{sheets[0], sheets[2], sheets[4]}));
    tag_t gone = sheets[1];
    EXPECT_EQ(ES_cycle_entities_by_subtype(part->GetTag(), RM_lightweight_body_type, RM_lightweight_sheet_subtype, &gone), 0);
    EXPECT_EQ(gone, 0u);
    UNDO_HM_undo_to_mark(mark, "delete");
    UNDO_HM_delete_mark(mark, "delete");
    EXPECT_EQ(cycle(), sheets);
    OM::ResetSession();
}

// The first entity of a subtype stays right through what can put an earlier one in front of it or take it
// away: a deletion and its undo, an entity moved in from another part, one made where there was none, and
// a fresh session whose part has the old one's tag.
TEST(Part, FirstEntityOfASubtypeFollowsDeletionsUndoMovesAndNewSessions)
{
    auto first = [](PART_part* part, int subtype) {
        tag_t entity = 0;
        EXPECT_EQ(ES_cycle_entities_by_subtype(part->GetTag(), RM_lightweight_body_type, subtype, &entity), 0);
        return entity;
    };
    PART_part* part = FreshPartSession("first");
    tag_t const partTag = part->GetTag();
    PART_part* other = Part::CreatePart("other");
    tag_t const older = AddLightweightBody(*other, RM_lightweight_sheet_subtype, "older");
    tag_t const a = AddLightweightBody(*part, RM_lightweight_sheet_subtype, "a");
    tag_t const b = AddLightweightBody(*part, RM_lightweight_sheet_subtype, "b");
    EXPECT_EQ(first(part, RM_lightweight_sheet_subtype), a);
    EXPECT_EQ(first(part, RM_lightweight_display_subtype), 0u);

    UNDO_HM_mark_t const mark = UNDO_HM_set_mark("delete");
    OM_delete_object(OM::TagToPointer(a));
    EXPECT_EQ(first(part, RM_lightweight_sheet_subtype), b);
    UNDO_HM_undo_to_mark(mark, "delete");
    UNDO_HM_delete_mark(mark, "delete");
    EXPECT_EQ(first(part, RM_lightweight_sheet_subtype), a);

    Part::BindToPartOf(OM::TagToPointer(older), part);
    EXPECT_EQ(first(part, RM_lightweight_sheet_subtype), older);
    tag_t const display = AddLightweightBody(*part, RM_lightweight_display_subtype, "display");
    EXPECT_EQ(first(part, RM_lightweight_display_subtype), display);
    EXPECT_EQ(first(part, RM_lightweight_solid_subtype), 0u);

    OM::ResetSession();
    PART_part* again = FreshPartSession("again");
    ASSERT_EQ(again->GetTag(), partTag);
    EXPECT_EQ(first(again, RM_lightweight_sheet_subtype), 0u);
    tag_t const fresh = AddLightweightBody(*again, RM_lightweight_sheet_subtype, "fresh");
    EXPECT_EQ(first(again, RM_lightweight_sheet_subtype), fresh);
    tag_t const solid = AddLightweightBody(*again, RM_lightweight_solid_subtype, "solid");
    EXPECT_EQ(first(again, RM_lightweight_solid_subtype), solid);
    OM::ResetSession();
}

// A new entity's label is one more than the highest label among the part's entities at that moment,
// through deletions of the highest, undo, moves between parts, a fresh session and a load.
TEST(Part, NewEntityLabelsFollowTheHighestLabelOfThePart)
{
    TempDirectory directory;
    std::string const path = (directory.Path() / "labels.vprt").string();
    auto highest = [](PART_part* part) {
        int label = 0;
        for (OM::Object* object : OM::ObjectsOfClass(part->GetTag(), RM_entityClassId))
            label = std::max(label, static_cast<RM_entity*>(object)->GetEntityLabel());
        return label;
    };
    auto labelOf = [](tag_t entity) { return static_cast<RM_entity*>(OM::TagToPointer(entity))->GetEntityLabel(); };
    // Each label's entity in each part (and in every part: 0) against the first of the part's entities
    // carrying it.
    auto expectFoundByLabel = [&](std::vector<PART_part*> const& parts, std::string const& when) {
        std::vector<tag_t> tags{0};
        for (PART_part* part : parts)
            tags.push_back(part->GetTag());
        for (tag_t part : tags) {
            std::vector<OM::Object*> const entities = OM::ObjectsOfClass(part, RM_entityClassId);
            for (int label = 0; label <= static_cast<int>(entities.size()) + 2; ++label) {
                auto const first = std::find_if(entities.begin(), entities.end(), [&](OM::Object* object) {
                    return static_cast<RM_entity*>(object)->GetEntityLabel() == label;
                });
                RM_entity* const expected = label == 0 || first == entities.end() ? nullptr : static_cast<RM_entity*>(*first);
                EXPECT_EQ(RM_find_entity_by_label(part, label), expected) << when << ", part " << part << ", label " << label;
            }
        }
    };
    int made = 0;
    auto make = [&](PART_part* part) {
        int const expected = highest(part) + 1;
        std::string const name = "e" + std::to_string(made++);
        tag_t const entity = made % 2 == 0 ? AddBox(*part, {double(made), 0, 0}, 1.0, name)
                                           : AddLightweightBody(*part, RM_lightweight_sheet_subtype, name);
        EXPECT_EQ(labelOf(entity), expected) << name;
        return entity;
    };
    PART_part* part = FreshPartSession("labels");
    PART_part* other = Part::CreatePart("other");
    std::vector<tag_t> mine, theirs;
    for (int i = 0; i < 6; ++i) {
        mine.push_back(make(part));
        if (i % 2 == 0)
            theirs.push_back(make(other));
    }
    EXPECT_EQ(labelOf(mine.back()), 6);
    EXPECT_EQ(labelOf(theirs.back()), 3);

    OM_delete_object(OM::TagToPointer(mine[5]));  // the highest: its label is given again
    EXPECT_EQ(labelOf(make(part)), 6);
    OM_delete_object(OM::TagToPointer(mine[2]));  // one below: not
    EXPECT_EQ(labelOf(make(part)), 7);
    expectFoundByLabel({part, other}, "after deletions");

    UNDO_HM_mark_t const mark = UNDO_HM_set_mark("\"Labels\"");
    for (OM::Object* object : OM::ObjectsOfClass(part->GetTag(), RM_entityClassId))
        if (static_cast<RM_entity*>(object)->GetEntityLabel() >= 6)
            OM_delete_object(object);
    make(part);
    make(other);
    expectFoundByLabel({part, other}, "before the undo");
    ASSERT_EQ(UNDO_HM_undo_to_mark(mark, "\"Labels\""), 0);
    UNDO_HM_delete_mark(mark, "\"Labels\"");
    expectFoundByLabel({part, other}, "after the undo");
    EXPECT_EQ(labelOf(make(part)), 8);

    Part::BindToPartOf(OM::TagToPointer(theirs.back()), part);  // label 3 leaves the other part
    make(other);
    Part::BindToPartOf(OM::TagToPointer(mine[4]), other);  // label 5 comes
    make(other);
    make(part);
    Part::BindToPartOf(OM::TagToPointer(theirs[0]), part);  // label 1, as the part's first entity
    expectFoundByLabel({part, other}, "after moves");

    Part::SavePart(*part, path);
    OM::ResetSession();
    PART_part* loaded = Part::LoadPart(path);
    expectFoundByLabel({loaded}, "after the load");
    make(loaded);
    make(Part::CreatePart("empty"));
    OM::ResetSession();
}
