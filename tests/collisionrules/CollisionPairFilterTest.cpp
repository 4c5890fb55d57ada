// The collision pair rules: station test, the two roles of the sides, element and group qualification,
// and the clearance selectors.
#include "fixtures/TvcTestClasses.hpp"

#include "om/Velk_ObjectManager.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionPairFilter.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionPairFilterElement.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionPairFilterGroup.hpp"
#include "tarvicmod/collision/ind/Tarvic_DefaultCollisionModel.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_PressGeometry.hpp"

#include <gtest/gtest.h>

#include <limits>

using namespace Velk;
using namespace Velk::Tarvic;
using Element = CollisionPairFilterElement;

namespace {

/// A press-line object as the rules see it.
struct Classified : ICollisionClassificator {
    // Operation, class and subtype are passed in directly, so a rule can be tried on combinations
    // for which no object exists in the part. The constructor is not explicit, which lets Slide
    // and Bolster return a braced list.
    Classified(int operation, int classId, int subType) : operation(operation), classId(classId), subType(subType) {}
    int AskOperationIndex() const override { return operation; }
    int GetSubType() const override { return subType; }
    int GetTvcClassId() const override { return classId; }
    // No stored object stands behind this stand-alone classificator, so both overloads return
    // null.
    OM::Object* GetBaseOMObject() override { return nullptr; }
    OM::Object const* GetBaseOMObject() const override { return nullptr; }
    int operation, classId, subType;
};

class Rules : public ::testing::Test {
protected:
    // Each test starts from a fresh session, so rules and elements made by one test cannot affect
    // the next.
    void SetUp() override { part = Velk::Test::FreshTvcSession(); }

    // The element is created in the fixture's part, so SetUp must have run. A negative clearance
    // makes this helper throw, which SubtypesAndTypesMapToTheObjectsNumbers relies on.
    Element* MakeElement(const char* name, int type, int subType, double clearance)
    {
        Element* element = CollisionPairFilterElementFactory::Create(part, UString(name));
        element->SetObjectTypeFilter(type);
        element->SetObjectSubTypeFilter(subType);
        element->SetClearance(clearance);
        return element;
    }

    PART_part* part = nullptr;
};

// The literals 1 and 2 here and in Bolster are the objects' own subtype numbers, not the rule's
// enumerators; ObjectSubTypeOf translates between the two.
Classified Slide(int operation) { return {operation, PressGeometryClassId, 1}; }
Classified Bolster(int operation) { return {operation, PressGeometryClassId, 2}; }

}  // namespace

// The station offset holds in either direction; an object outside every operation counts as standing in
// the other's; -1 asks for different operations.
TEST_F(Rules, StationOffsetTable)
{
    // The same unrestricted element is used on both sides, so the station test alone decides each
    // row.
    Element* any = MakeElement("any", Element::any, Element::None, 0.0);
    CollisionPairFilter* filter = CollisionPairFilterFactory::Create(part, any, any);
    struct Case {
        int offset, a, b;
        bool passes;
    };
    // Offset 1 accepts 2, 3 and 3, 2 because only the distance counts. With operations -1 and 5
    // the first object is taken to stand in 5, so the distance is 0: offset 0 passes and offset 1
    // fails. Offset -1 accepts -1 with 3, but refuses two objects that are both outside every
    // operation.
    for (Case const c : {Case{0, 2, 2, true}, Case{0, 2, 3, false}, Case{1, 2, 3, true}, Case{1, 3, 2, true},
                         Case{-1, 2, 2, false}, Case{-1, -1, 3, true}, Case{0, -1, 5, true}, Case{1, -1, 5, false},
                         Case{2, 0, 2, true}, Case{-1, -1, -1, false}}) {
        // One filter serves all rows, so a new offset must take effect at the next query.
        filter->SetStationOffset(c.offset);
        EXPECT_EQ(filter->QualifiesForCollisionPair(Slide(c.a), Slide(c.b)), c.passes)
            << "offset " << c.offset << " operations " << c.a << ", " << c.b;
    }
}

// Sides qualify in either role; a typed element qualifies only its class and subtype.
TEST_F(Rules, ComponentsQualifyInEitherRole)
{
    CollisionPairFilter* filter = CollisionPairFilterFactory::Create(
        part, MakeElement("slide", Element::PressGeometry, Element::Slide, 0), MakeElement("bolster", Element::PressGeometry, Element::Bolster, 0));
    EXPECT_TRUE(filter->QualifiesForCollisionPair(Slide(1), Bolster(1)));
    EXPECT_TRUE(filter->QualifiesForCollisionPair(Bolster(1), Slide(1)));
    // Two slides fail since one of them would have to fill the bolster role.
    EXPECT_FALSE(filter->QualifiesForCollisionPair(Slide(1), Slide(1)));
    // Subtype 2 is right for the bolster side, so the foreign class id alone causes the refusal.
    EXPECT_FALSE(filter->QualifiesForCollisionPair(Slide(1), Classified(1, PressGeometryClassId + 1000, 2)));
}

// The rule's subtype numbering maps to the objects' component and mount types; an unregistered class
// (no mount points, cams or motions in the session) matches nothing.
TEST_F(Rules, SubtypesAndTypesMapToTheObjectsNumbers)
{
    struct Case {
        int ruleSubType, objectSubType;
    };
    // The mapping is not one to one: Slide and LowerDie both become 1, Bolster and UpperDie both
    // become 2. The subtype therefore identifies an object only together with its class. A number
    // outside the enumeration, such as 99, gives 0, the same as None.
    for (Case const c : {Case{Element::None, 0}, Case{Element::Slide, 1}, Case{Element::Bolster, 2},
                         Case{Element::LowerDie, 1}, Case{Element::UpperDie, 2}, Case{Element::UpperCushion, 3},
                         Case{Element::LowerCushion, 4}, Case{Element::PressStationPartIn, 7},
                         Case{Element::TransferTooling, 13}, Case{Element::PressStationPartOut, 14}, Case{99, 0}})
        EXPECT_EQ(Element::ObjectSubTypeOf(c.ruleSubType), c.objectSubType) << c.ruleSubType;
    EXPECT_EQ(Element::ClassIdOfType(Element::PressGeometry), PressGeometryClassId);
    EXPECT_EQ(Element::ClassIdOfType(Element::any), 0);
    // Compared with a lookup by name instead of a constant, so the expectation holds whether or
    // not the class is registered in the session.
    EXPECT_EQ(Element::ClassIdOfType(Element::MountPoint), OM::ClassIdOf("Velk::Tarvic::MountPoint"));
    Element* any = MakeElement("any", Element::any, Element::None, 0);
    // Class 12345 and subtype 77 are arbitrary: an element of type any with subtype None looks at
    // neither.
    EXPECT_TRUE(any->QualifiesForCollisionPair(Classified(-1, 12345, 77)));
    EXPECT_THROW(MakeElement("bad", Element::any, Element::None, -1.0), Error::Exception);
}

// Each selector against a group of clearance 3 (members 5 and 2) and an element of clearance 3.
TEST_F(Rules, ClearanceSelectorTable)
{
    // The members' clearances 5 and 2 lie on either side of the group's own 3, so a result shows
    // whether it came from the group or from its members.
    Element* five = MakeElement("five", Element::PressGeometry, Element::Slide, 5);
    Element* two = MakeElement("two", Element::PressGeometry, Element::Bolster, 2);
    CollisionPairFilterGroup* group = CollisionPairFilterGroupFactory::Create(part, UString("group"),
                                                                              std::vector<CollisionPairFilterComponent*>{five, two});
    group->SetClearance(3);
    Element* three = MakeElement("three", Element::any, Element::None, 3);
    CollisionPairFilter* filter = CollisionPairFilterFactory::Create(part, group, three);
    // Selectors 0 and 1 read the clearances of the two sides, 3 and 3. Selectors 2 and 3 look at
    // the elements 5, 2 and 3 and give the minimum 2 and the maximum 5. Numbers without a meaning,
    // 4 and 17, give 0.
    for (auto const& [selector, expected] : {std::pair{0, 3.0}, {1, 3.0}, {2, 2.0}, {3, 5.0}, {4, 0.0}, {17, 0.0}}) {
        filter->SetClearanceSelector(selector);
        EXPECT_EQ(filter->GetClearance(), expected) << "selector " << selector;
    }
    // One matching member is enough for a group: the slide qualifies through the first member,
    // while the unrestricted element takes the bolster.
    EXPECT_TRUE(filter->QualifiesForCollisionPair(Slide(0), Bolster(0)));
    EXPECT_EQ(group->GetCollisionPairElements().size(), 2u);

    // An empty group's element-min is infinite, which no pair clearance may become.
    CollisionPairFilterGroup* empty = CollisionPairFilterGroupFactory::Create(part, UString("empty"),
                                                                              std::vector<CollisionPairFilterComponent*>{});
    EXPECT_EQ(empty->GetElementMinClearance(), std::numeric_limits<double>::infinity());
    // With no member there is nothing an object could match, so an empty group qualifies nothing,
    // unlike an element of type any.
    EXPECT_FALSE(empty->QualifiesForCollisionPair(Slide(0)));
    CollisionPairFilter* withEmpty = CollisionPairFilterFactory::Create(part, empty, empty);
    withEmpty->SetClearanceSelector(CollisionPairFilter::elementMin);
    // Both sides report infinity here, and the filter turns that into 0 instead of passing it on.
    EXPECT_EQ(withEmpty->GetClearance(), 0.0);
}

// A model takes the clearance of its first qualifying rule; without rules it qualifies nothing.
TEST_F(Rules, ModelTakesTheFirstQualifyingRule)
{
    DefaultCollisionModel* model = DefaultCollisionModelFactory::Create(part);
    // Without a qualifying rule the clearance is 0, which is also a valid clearance; only
    // QualifiesForCollisionPair tells the two cases apart.
    EXPECT_FALSE(model->QualifiesForCollisionPair(Slide(0), Bolster(0)));
    EXPECT_EQ(model->GetClearance(Slide(0), Bolster(0)), 0.0);
    Element* slide = MakeElement("slide", Element::PressGeometry, Element::Slide, 7);
    Element* any = MakeElement("any", Element::any, Element::None, 1);
    // Needs a slide on both sides, so it is skipped for a slide and a bolster although it comes
    // first in the list.
    CollisionPairFilter* never = CollisionPairFilterFactory::Create(part, slide, slide);
    CollisionPairFilter* first = CollisionPairFilterFactory::Create(part, slide, any);
    first->SetClearanceSelector(CollisionPairFilter::groupMax);
    CollisionPairFilter* second = CollisionPairFilterFactory::Create(part, any, any);
    second->SetClearanceSelector(CollisionPairFilter::groupMin);
    // The order of adding is the order of precedence. Both later rules accept a slide with a
    // bolster, so swapping them would change the result from 7 to 1.
    for (CollisionPairFilter* filter : {never, first, second})
        model->AddCollisionPairFilter(filter);
    EXPECT_TRUE(model->QualifiesForCollisionPair(Slide(0), Bolster(0)));
    EXPECT_EQ(model->GetClearance(Slide(0), Bolster(0)), 7.0);
    // Two bolsters fail the first two rules, which need a slide, and fall through to the last one:
    // the smaller of 1 and 1.
    EXPECT_EQ(model->GetClearance(Bolster(0), Bolster(0)), 1.0);
}

// The abstract side raises the host's abstract-method error.
TEST_F(Rules, AbstractComponentRaises)
{
    Element* element = MakeElement("e", Element::any, Element::None, 0);
    CollisionPairFilterComponent& base = *element;
    // The call through the base reference is virtual and reaches the element's own override, which
    // does not raise.
    EXPECT_NO_THROW(base.GetClearance());
    try {
        // Naming the class in the call switches off virtual dispatch, so the base body itself
        // runs.
        base.CollisionPairFilterComponent::GetClearance();
        // Reached only if nothing was thrown. FAIL records a failure and returns; it does not
        // throw, so the handler below is not entered.
        FAIL();
    } catch (Error::Exception const& error) {
        EXPECT_EQ(error.askCode(), 580203);
        EXPECT_NE(error.askText().find("CollisionPairFilterComponent::GetClearance"), std::string::npos);
    }
}
