#include "fixtures/Tarvic_PartFixture.hpp"

#include "tarvicmod/geometry/ind/Tarvic_GeometryAdapter.hpp"
#include "tarvicmod/geometry/ind/Tarvic_GeometryComposite.hpp"

#include "system/Velk_Error.hpp"
#include "system/Velk_Log.hpp"
#include "update/Velk_Update.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace Velk::Tarvic {
namespace {

using Test::AddBox;
using Test::AddComponent;
using Test::EntityOccurrenceOf;
using Test::OccurrenceOf;

std::vector<tag_t> Sorted(std::vector<tag_t> tags)
{
    std::sort(tags.begin(), tags.end());
    return tags;
}

std::vector<tag_t> Collected(GeometryComponent const& root)
{
    std::set<tag_t> set;
    root.CollectGeometry(set);
    return {set.begin(), set.end()};
}

/// assembly <- sub (bodies b1, b2) <- inner (body b3): the mounted occurrence O of sub, with its body
/// occurrences e1, e2 and its child occurrence O2 (holding e3).
struct Fixture {
    PART_part* assembly = Velk::Test::FreshPartSession("assembly");
    PART_part* sub = Part::CreatePart("sub");
    PART_part* inner = Part::CreatePart("inner");
    tag_t b1 = AddBox(*sub, {0, 0, 0}, 1.0, "b1");
    tag_t b2 = AddBox(*sub, {2, 0, 0}, 1.0, "b2");
    tag_t b3 = AddBox(*inner, {0, 0, 0}, 1.0, "b3");
    tag_t innerInstance = AddComponent(*sub, *inner, {}, "inner");
    tag_t O = OccurrenceOf(AddComponent(*assembly, *sub, {}, "sub"));
    tag_t e1 = EntityOccurrenceOf(O, b1);
    tag_t e2 = EntityOccurrenceOf(O, b2);
    tag_t O2 = [&] {
        std::vector<tag_t> children;
        OCC::GetChildrenOfPartOcc(static_cast<OCC_part_occurrence*>(OM::TagToPointer(O)),
                                  OCC::OCC_traversal_immediate_children, children);
        return children.at(0);
    }();
    tag_t e3 = EntityOccurrenceOf(O2, b3);

    Fixture() { EXPECT_TRUE(e1 && e2 && O2 && e3); }
};

TEST(GeometryComposite, ResolvesToTheOccurrenceUntilPartOfItIsMountedElsewhere)
{
    Fixture f;
    GeometryComponent* root = GeometryComponent::PopulateGeometryTree(f.assembly, f.O, {});
    ASSERT_NE(root, nullptr);
    ASSERT_TRUE(root->IsOfClass(GeometryCompositeClassId));
    EXPECT_TRUE(root->IsRootComponent());
    EXPECT_EQ(root->GetChildren().size(), 3u);
    EXPECT_TRUE(root->IsComplete());
    EXPECT_EQ(root->GetGeometryResolved(), std::vector<tag_t>{f.O});
    EXPECT_EQ(Collected(*root), std::vector<tag_t>{f.O});
    EXPECT_FALSE(root->UpdateChildren({}));  // nothing to do twice

    // e1 mounted directly on another component: the occurrence no longer stands for itself.
    EXPECT_TRUE(root->UpdateChildren({f.e1}));
    EXPECT_EQ(root->GetChildren().size(), 2u);
    EXPECT_FALSE(root->IsComplete());
    EXPECT_EQ(Sorted(root->GetGeometryResolved()), Sorted({f.e2, f.O2}));
    EXPECT_EQ(Collected(*root), Sorted({f.e2, f.O2}));

    // Something deeper left out as well: the child occurrence resolves to its own parts (none left).
    EXPECT_TRUE(root->UpdateChildren({f.e1, f.e3}));
    EXPECT_EQ(Collected(*root), std::vector<tag_t>{f.e2});

    // The geometry returns: complete again, back to the occurrence alone.
    EXPECT_TRUE(root->UpdateChildren({}));
    EXPECT_TRUE(root->IsComplete());
    EXPECT_EQ(root->GetGeometryResolved(), std::vector<tag_t>{f.O});
    UPDATE_do_update();
    OM_delete_object(root);
}

TEST(GeometryComposite, FollowsOccurrencesThatGoAndCome)
{
    Fixture f;
    System::LogCapture log;
    GeometryComponent* root = GeometryComponent::PopulateGeometryTree(f.assembly, f.O, {});
    ASSERT_EQ(ASSY_remove_component(f.innerInstance), 0);
    EXPECT_TRUE(root->UpdateChildren({}));
    EXPECT_EQ(root->GetChildren().size(), 2u);
    UPDATE_do_update();  // the removed node is deleted here

    // The component comes back: a new occurrence, and the tree takes it in.
    tag_t const again = AddComponent(*f.sub, *f.inner, {}, "inner");
    EXPECT_TRUE(root->UpdateChildren({}));
    EXPECT_EQ(root->GetChildren().size(), 3u);
    EXPECT_TRUE(root->IsComplete());

    // The mounted occurrence itself goes: its node keeps no dead tag and resolves to nothing.
    (void)again;
    tag_t const subInstance = OCC_ask_instance_of_part_occ(f.O);
    ASSERT_EQ(ASSY_remove_component(subInstance), 0);
    EXPECT_EQ(root->GetGeometry(), 0u);
    EXPECT_TRUE(root->UpdateChildren({}));
    EXPECT_TRUE(log.Contains("Never condition true: nullptr == partOcc"));
    EXPECT_FALSE(root->HasChildren());
    EXPECT_TRUE(root->IsComplete());
    EXPECT_TRUE(Collected(*root).empty());
    EXPECT_TRUE(root->GetGeometryResolved().empty());
    UPDATE_do_update();
    OM_delete_object(root);
}

TEST(GeometryComponent, NodesForBodiesAndTheirKinds)
{
    Fixture f;
    tag_t const sheet = Velk::Test::AddLightweightBody(*f.assembly, RM_lightweight_sheet_subtype);
    tag_t const display = Velk::Test::AddLightweightBody(*f.assembly, RM_lightweight_display_subtype);
    struct Case {
        tag_t tag;
        bool node;
    } const cases[] = {{f.b1, true}, {f.e1, true}, {sheet, true}, {display, false}, {f.assembly->GetTag(), false}, {0, false}};
    for (Case const& c : cases) {
        GeometryComponent* node = GeometryComponent::PopulateGeometryTree(f.assembly, c.tag, {});
        EXPECT_EQ(node != nullptr, c.node) << c.tag;
        if (node == nullptr)
            continue;
        EXPECT_TRUE(node->IsOfClass(GeometryAdapterClassId));
        EXPECT_EQ(node->GetGeometryResolved(), std::vector<tag_t>{c.tag});
        EXPECT_TRUE(node->IsComplete());
        EXPECT_FALSE(node->AddChild(node));
        OM_delete_object(node);
    }
}

TEST(GeometryComposite, TraversalAndChildEdits)
{
    Fixture f;
    GeometryComponent* root = GeometryComponent::PopulateGeometryTree(f.assembly, f.O, {});
    int visits = 0;
    root->Traverse([&](GeometryComponent*) { return ++visits, true; });
    EXPECT_EQ(visits, 1);
    visits = 0;
    root->Traverse([&](GeometryComponent*) { return ++visits, false; });
    EXPECT_EQ(visits, 5);  // O, e1, e2, O2, e3

    GeometryComponent* stray = GeometryAdapterFactory::Create(f.assembly, f.b1);
    EXPECT_TRUE(root->RemoveChild(stray));  // not a child: true, and nothing changes
    EXPECT_EQ(root->GetChildren().size(), 3u);
    EXPECT_FALSE(root->AddChild(nullptr));
    EXPECT_TRUE(root->AddChild(stray));
    EXPECT_EQ(stray->GetParent(), root);
    EXPECT_FALSE(root->AddChild(stray));
    EXPECT_TRUE(root->RemoveChild(stray));
    EXPECT_EQ(stray->GetParent(), nullptr);
    EXPECT_EQ(root->update().status, 1u);
    OM_delete_object(stray);
    OM_delete_object(root);
}

}  // namespace
}  // namespace Velk::Tarvic
