// The manager's pair generation against the definition it follows: every ordered pair of different
// objects with geometry, in tag order, tried against every model, the first qualifying order kept, with
// the clearance of the model's first qualifying rule. Rules of every station offset kind (-1, 0, 1, 2 and
// -2), sides of every kind (element, any, group), a rule with a missing side, objects outside every
// operation and a gap in the operation indexes.
#include "fixtures/Tarvic_PartFixture.hpp"

#include "tarvicmod/collision/ind/Tarvic_CollisionManager.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionPair.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionPairFilter.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionPairFilterElement.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionPairFilterGroup.hpp"
#include "tarvicmod/collision/ind/Tarvic_DefaultCollisionModel.hpp"
#include "tarvicmod/collision/ind/Tarvic_TVCDataCollisionElementAdapter.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_KinematicComponent.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_QVKimModel.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_Operation.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_PressGeometry.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_PressModelRoot.hpp"
#include "tarvicmod/utilities/ind/Tarvic_UtilObjectQueries.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <tuple>

using namespace Velk;
using namespace Velk::Tarvic;
using Element = CollisionPairFilterElement;

namespace {

using Pair = std::tuple<TVCData*, TVCData*, double>;

// Keeps the model's order and adds the clearance, so one comparison of two lists covers partners,
// their order within the pair, the order of the pairs and the distance. The casts hold because
// generated pairs have adapters on both sides.
std::vector<Pair> PairsOf(CollisionModel const& model)
{
    std::vector<Pair> pairs;
    for (CollisionPair* pair : model.GetCollisionPairsRange())
        pairs.emplace_back(static_cast<TVCDataCollisionElementAdapter*>(pair->GetFirstElement())->GetTarget(),
                           static_cast<TVCDataCollisionElementAdapter*>(pair->GetSecondElement())->GetTarget(),
                           pair->GetClearance());
    return pairs;
}

// Anything is an element with the wildcard type, Both a group of the slide and the bolster
// element, and Missing a null side.
enum class Side { Slide, Bolster, Anything, Both, Missing };
// One rule as plain data: a table is made before any part exists, so it cannot hold the elements
// themselves. AddModels turns the sides into components.
struct RuleRow {
    Side first;
    Side second;
    int offset;
    int selector;
};
/// The rules of each added model.
using RuleTable = std::vector<std::vector<RuleRow>>;

class PairQualification : public ::testing::TestWithParam<RuleTable> {
protected:
    void SetUp() override
    {
        part = Velk::Test::FreshPartSession("line");
        model = QVKimModelFactory::Instance(*part);
        root = PressModelRootFactory::Create(part->GetOMTag());
        root->SetKinematicComponent(model->GetRootComponent());
        double x = 0.0;
        // x is captured by reference and raised before use, so the twelve boxes stand at 10, 20
        // and so on up to 120 and no two share a place.
        auto addGeometry = [&](KinematicComponent& parent, TVC_PressComponentTypes_t type, Operation* operation) {
            PressGeometry* geometry = PressGeometryFactory::Create(part->GetOMTag());
            geometry->SetComponentType(type);
            geometry->SetKinematicComponent(Child(parent));
            geometry->GetKinematicComponent()->AddGeometry(Velk::Test::AddBox(*part, {x += 10.0, 0, 0}, 1.0));
            operation->AddPressGeometry(geometry);
        };
        // Indexes 3, 0, 5, 1 and 2 in tag order; the bolster of operation 2 comes before its slide.
        Operation* last = nullptr;
        // The order differs from the index order, so generation that walked the operations by
        // index would give another pair order and fail. With 4 left out, indexes one apart are
        // 0-1, 1-2 and 2-3, and indexes two apart are 0-2, 1-3 and 3-5; operation 5 has no direct
        // neighbour.
        for (int index : {3, 0, 5, 1, 2}) {
            Operation* operation = OperationFactory::Create(part->GetOMTag());
            operation->SetOperationIndex(index);
            operation->SetKinematicComponent(Child(*model->GetRootComponent()));
            root->AddLineComponent(operation);
            // Putting the bolster first here gives it the lower tag, so in this operation the
            // bolster is the first element of a pair, while in the other four it is the slide.
            if (index == 2)
                addGeometry(*operation->GetKinematicComponent(), TVC_PressComponentTypes_t::BOLSTER, operation);
            addGeometry(*operation->GetKinematicComponent(), TVC_PressComponentTypes_t::SLIDE, operation);
            if (index != 2)
                addGeometry(*operation->GetKinematicComponent(), TVC_PressComponentTypes_t::BOLSTER, operation);
            last = operation;
        }
        // In the line but outside the kinematics of every operation: index -1.
        addGeometry(*model->GetRootComponent(), TVC_PressComponentTypes_t::SLIDE, last);
        // The operation passed in lists the geometry, but the component hangs directly below the
        // model's root. The index follows the component, so being in the list of operation 2 does
        // not give this object index 2.
        addGeometry(*model->GetRootComponent(), TVC_PressComponentTypes_t::BOLSTER, last);
        // Has to run after the last geometry is added, because trees built earlier would not
        // contain it and the object would count as having none.
        model->UpdateGeometryComponents();
        manager = CollisionManagerFactory::Create(root);
    }

    KinematicComponent* Child(KinematicComponent& parent)
    {
        KinematicComponent* component = model->CreateKinematicComponent();
        model->MoveKinematicComponent(*component, parent);
        return component;
    }

    // The name "e" can be the same for every element, as the rules refer to elements by pointer.
    Element* MakeElement(int type, int subType, double clearance)
    {
        Element* element = CollisionPairFilterElementFactory::Create(manager, UString("e"));
        element->SetObjectTypeFilter(type);
        element->SetObjectSubTypeFilter(subType);
        element->SetClearance(clearance);
        return element;
    }

    // The rule is added behind those already in the model. That position counts: when several
    // rules accept a pair, the first of them gives the clearance. Either side may be null.
    void AddRule(DefaultCollisionModel& rules, CollisionPairFilterComponent* first, CollisionPairFilterComponent* second,
                 int offset, int selector)
    {
        CollisionPairFilter* rule = CollisionPairFilterFactory::Create(manager, first, second);
        rule->SetStationOffset(offset);
        rule->SetClearanceSelector(selector);
        rules.AddCollisionPairFilter(rule);
    }

    // The manager already has a model of its own, so the first one added here gets index 1.
    DefaultCollisionModel* AddModel()
    {
        DefaultCollisionModel* rules = DefaultCollisionModelFactory::Create(manager);
        manager->AddDefaultCollisionModelInternal(rules);
        return rules;
    }

    /// The pairs each model should have after one generation, by the definition.
    std::vector<std::vector<Pair>> Expected() const
    {
        // The set is ordered by address, which can change from run to run, so the objects are
        // copied out and sorted by tag.
        std::set<TVCData*> const all = Util::CollectAllTVCData(root);
        std::vector<TVCData*> objects(all.begin(), all.end());
        std::sort(objects.begin(), objects.end(), [](TVCData* a, TVCData* b) { return a->GetTag() < b->GetTag(); });
        // Done once before the loops, so an object without geometry cannot turn up on either side
        // of an expected pair.
        std::erase_if(objects, [](TVCData* object) { return object->GetAssociatedGeometry(true).empty(); });
        std::vector<DefaultCollisionModel*> const models = manager->GetDefaultCollisionModels();
        // One list per model, including the manager's own, so that the index m means the same
        // model here and in the comparison.
        std::vector<std::vector<Pair>> expected(models.size());
        for (TVCData* a : objects)
            for (TVCData* b : objects)
                for (std::size_t m = 0; m < models.size(); ++m) {
                    // The decision is left to the model's own answer for a single ordered pair.
                    // The test thus checks how the manager walks the objects and not whether a
                    // rule is judged rightly.
                    if (a == b || !models[m]->QualifiesForCollisionPair(*a, *b))
                        continue;
                    // A pair counts as known in either order. With a rule of anything against
                    // anything, slide and bolster of operation 3 qualify first as (slide,
                    // bolster); when the loops reach (bolster, slide), it is dropped.
                    bool const known = std::any_of(expected[m].begin(), expected[m].end(), [&](Pair const& pair) {
                        return (std::get<0>(pair) == a && std::get<1>(pair) == b) ||
                               (std::get<0>(pair) == b && std::get<1>(pair) == a);
                    });
                    // The clearance is asked for in the order that qualified first, the order in
                    // which the pair is kept.
                    if (!known)
                        expected[m].emplace_back(a, b, models[m]->GetClearance(*a, *b));
                }
        return expected;
    }

    void AddModels(RuleTable const& table)
    {
        Element* slide = MakeElement(Element::PressGeometry, Element::Slide, 1.0);
        Element* bolster = MakeElement(Element::PressGeometry, Element::Bolster, 2.0);
        Element* anything = MakeElement(Element::any, 0, 3.0);
        auto* both = CollisionPairFilterGroupFactory::Create(manager, UString("g"),
                                                             std::vector<CollisionPairFilterComponent*>{slide, bolster});
        // The clearances 1, 2, 3 and 7 all differ, so a pair that takes its value from the wrong
        // rule or side tends to show it in the comparison.
        both->SetClearance(7.0);
        // The return type is spelled out because the branches return an element, a group or a null
        // pointer, from which no common type could be deduced.
        auto component = [&](Side side) -> CollisionPairFilterComponent* {
            switch (side) {
            case Side::Slide: return slide;
            case Side::Bolster: return bolster;
            case Side::Anything: return anything;
            case Side::Both: return both;
            case Side::Missing: return nullptr;
            }
            // Not reached for the five enumerators; it keeps the function returning a value when
            // control gets past the switch.
            return nullptr;
        };
        // The four components are shared by every rule of every model, so two rules on the same
        // sides differ only in offset and selector.
        for (std::vector<RuleRow> const& rules : table) {
            DefaultCollisionModel* added = AddModel();
            for (RuleRow const& row : rules)
                AddRule(*added, component(row.first), component(row.second), row.offset, row.selector);
        }
    }

    PART_part* part = nullptr;
    QVKimModel* model = nullptr;
    PressModelRoot* root = nullptr;
    CollisionManager* manager = nullptr;
};

using F = CollisionPairFilter;
RuleRow const kSameStation{Side::Slide, Side::Bolster, 0, F::groupMin};
RuleRow const kNextStation{Side::Bolster, Side::Slide, 1, F::elementMax};
RuleRow const kOtherStations{Side::Anything, Side::Bolster, -1, F::elementMin};
// In the tables below this rule shares its model with kTwoApart, so that model has pairs, as the
// test demands of each added one, even if this rule gives none.
RuleRow const kHalfRule{Side::Slide, Side::Missing, 0, F::groupMax};
// The same group is on both sides, so slide to slide, bolster to bolster and the mixed
// combinations are all covered by one rule.
RuleRow const kTwoApart{Side::Both, Side::Both, 2, F::groupMax};
RuleRow const kTwoApartNegative{Side::Slide, Side::Slide, -2, F::elementMin};
RuleRow const kBolsterAnything{Side::Bolster, Side::Anything, 0, F::elementMax};
// The broadest same-station rule: it accepts slide with bolster whichever of the two has the lower
// tag, operation 2 included.
RuleRow const kAnythingSameStation{Side::Anything, Side::Anything, 0, F::elementMax};

}  // namespace

// Each rule kind alone (where another rule would hide a partner it misses), then all of them over three
// models, where the order of the models and of their rules decides each pair's clearance.
INSTANTIATE_TEST_SUITE_P(
    RuleKinds, PairQualification,
    ::testing::Values(RuleTable{{kSameStation}}, RuleTable{{kNextStation}}, RuleTable{{kOtherStations}},
                      RuleTable{{kHalfRule, kTwoApart}}, RuleTable{{kTwoApartNegative}}, RuleTable{{kBolsterAnything}},
                      RuleTable{{kAnythingSameStation}},
                      RuleTable{{kSameStation, kNextStation, kOtherStations},
                                {kHalfRule, kTwoApart, kTwoApartNegative, kBolsterAnything},
                                {kAnythingSameStation}}));

// The expected lists are worked out before the manager generates anything, so they cannot be
// influenced by pairs that already exist.
TEST_P(PairQualification, PairsAndTheirOrderAreThoseOfEveryOrderedPair)
{
    AddModels(GetParam());
    std::vector<std::vector<Pair>> const expected = Expected();
    EXPECT_TRUE(manager->UpdateDefaultCollisionModels());
    std::vector<DefaultCollisionModel*> const models = manager->GetDefaultCollisionModels();
    ASSERT_EQ(models.size(), expected.size());
    for (std::size_t m = 0; m < models.size(); ++m) {
        EXPECT_EQ(PairsOf(*models[m]), expected[m]) << "model " << m;
        // The manager's own first model has no rules; every added one pairs something.
        EXPECT_EQ(expected[m].empty(), m == 0) << "model " << m;
    }
    // With nothing changed in between, a second run has to find each pair in place and report no
    // change.
    EXPECT_FALSE(manager->UpdateDefaultCollisionModels());
}

// The objects outside every operation take part in pairs of the same-station rules.
TEST_F(PairQualification, ObjectsOutsideTheOperationsArePaired)
{
    // The table is given directly because GetParam works only in a TEST_P body. The added model is
    // at index 1 below.
    AddModels({{kAnythingSameStation}});
    EXPECT_TRUE(manager->UpdateDefaultCollisionModels());
    int outside = 0;
    for (auto const& [a, b, clearance] : PairsOf(*manager->GetDefaultCollisionModels()[1]))
        outside += a->AskOperationIndex() < 0 && b->AskOperationIndex() < 0;
    // Exactly one slide and one bolster have a negative index, so one pair is expected: 0 would
    // mean they were skipped, 2 that both orders were kept.
    EXPECT_EQ(outside, 1);
}

