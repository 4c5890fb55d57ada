/*
 * Checks classification masks and their names, the defaults of new objects, and how the press-line
 * objects are walked, notified, finalized, deleted and created anew. The two classification tests
 * call static functions and need no session. The others run on a fixture that starts a fresh
 * session and hands them its part, in which they build small object graphs, several of them shared
 * or cyclic on purpose. Deletion through RemoveAndDelete has two stages: the call itself clears
 * the notifiers, and the objects go when UPDATE_do_update runs.
 */
#include "fixtures/TvcTestClasses.hpp"

#include "om/Velk_ClassRegistrant.hpp"
#include "system/Velk_Error.hpp"
#include "system/Velk_Log.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_Operation.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_PressGeometry.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_PressModelRoot.hpp"
#include "update/Velk_Update.hpp"

#include <gtest/gtest.h>

using namespace Velk;
using namespace Velk::Tarvic;
using Velk::Test::GeometryObserver;
using Velk::Test::SlaveHolder;

namespace {

// Turns the names of a mask into std::string, in the order they were delivered, so that a whole
// list can be compared in one expectation.
std::vector<std::string> Names(std::uint64_t mask)
{
    std::vector<UString> names;
    TVCData::GetClassificationStrings(mask, names);
    std::vector<std::string> texts;
    for (UString const& name : names)
        texts.push_back(name.utf8());
    return texts;
}

// Runs f and answers the code of the Error::Exception it raises. 0 means that nothing was raised,
// and an exception of another type passes through to the test.
template <class F>
int RaisedCode(F&& f)
{
    try {
        f();
    } catch (Error::Exception const& e) {
        return e.askCode();
    }
    return 0;
}

// gtest builds a new fixture object for each test, so part is set again by SetUp and is never
// carried over from another test.
class TVCDataFixture : public ::testing::Test {
protected:
    void SetUp() override { part = Velk::Test::FreshTvcSession(); }
    PART_part* part = nullptr;
};

}  // namespace

// Bits 0 to 21 are written in bit order; bits 22, 23 and above never are.
TEST(TVCData, ClassificationNamesOfMasks)
{
    struct Case {
        std::uint64_t mask;
        std::vector<std::string> names;
    };
    // 0xC00801 has bits 0, 11, 22 and 23 set, but only bits 0 and 11 give names: TVC_SYS and
    // TVC_COMP. The last case sets the whole upper half as well as bit 20, and only bit 20 is
    // named.
    const Case cases[] = {
        {0x0, {}},
        {0x1, {"TVC_SYS"}},
        {0xC00801, {"TVC_SYS", "TVC_COMP"}},
        {0x200001, {"TVC_SYS", "TVC_OPER"}},
        {0x600, {"TVC_ADJ", "TVC_CON"}},
        {0xFFFFFFFF00000000ull | 0x100000, {"TVC_TFT"}},
    };
    for (Case const& c : cases)
        EXPECT_EQ(Names(c.mask), c.names) << std::hex << c.mask;
    // 0x3FFFFF sets bits 0 to 21, one name each, so there are 22 names and the last one belongs to
    // bit 21.
    EXPECT_EQ(Names(0x3FFFFF).size(), 22u);
    EXPECT_EQ(Names(0x3FFFFF).back(), "TVC_OPER");
}

// Reading is exact and case-sensitive over all 24 names; every written name reads back as its bit.
TEST(TVCData, ClassificationBitsOfNames)
{
    for (int bit = 0; bit < Classification::WrittenBitCount; ++bit)
        EXPECT_EQ(TVCData::GetClassificationBit(TVCData::GetClassificationName(bit)), std::uint64_t{1} << bit) << bit;
    // The two names of bits 22 and 23 are understood on reading although no mask is ever written
    // with them. TVC_PSP is a prefix of both and has its own bit 14 (0x4000), so a match on the
    // beginning of a name would mix them up.
    EXPECT_EQ(TVCData::GetClassificationBit("TVC_PSP_IN"), 0x400000u);
    EXPECT_EQ(TVCData::GetClassificationBit("TVC_PSP_OUT"), 0x800000u);
    EXPECT_EQ(TVCData::GetClassificationBit("TVC_PSP"), 0x4000u);
    // 0 is the value of no bit and so serves as the answer for an unknown name. The near misses
    // cover case, a trailing blank, a bare prefix and a surplus letter.
    for (const char* text : {"tvc_sys", "TVC_SYS ", "", "TVC_", "TVC_OPERX"})
        EXPECT_EQ(TVCData::GetClassificationBit(text), 0u) << text;
    EXPECT_TRUE(TVCData::GetClassificationName(22).empty());
    EXPECT_TRUE(TVCData::GetClassificationName(23).empty());
}

TEST_F(TVCDataFixture, NewObjectsCarryTheirClassDefaults)
{
    PressModelRoot* root = PressModelRootFactory::Create(part->GetOMTag());
    Operation* operation = OperationFactory::Create(part->GetOMTag());
    PressGeometry* slide = PressGeometryFactory::Create(part->GetOMTag());
    SlaveHolder* holder = SlaveHolder::Create(part->GetOMTag());
    EXPECT_EQ(root->GetClassificationBits(), 0x1u);
    EXPECT_EQ(operation->GetClassificationBits(), 0x1u);
    // 0x801 is bit 0 plus bit 11, TVC_SYS and TVC_COMP in the table of masks above.
    EXPECT_EQ(slide->GetClassificationBits(), 0x801u);
    EXPECT_EQ(holder->GetClassificationBits(), 0x2u);
    EXPECT_EQ(operation->GetLineComponentType(), LineComponentType::NONE);
    EXPECT_FALSE(holder->IsSlaveInterfaceObject());
    EXPECT_EQ(operation->GetDisplayName().utf8(), "");
    EXPECT_EQ(operation->GetKinematicComponent(), nullptr);
    EXPECT_EQ(operation->GetOMPartTag(), part->GetOMTag());
    // Objects outside any operation answer -1; the object's own class id and subtype 0.
    EXPECT_EQ(holder->AskOperationIndex(), -1);
    EXPECT_EQ(holder->GetTvcClassId(), Velk::Test::SlaveHolderClassId);
    EXPECT_EQ(holder->GetSubType(), 0);
    // The subtype of a press geometry follows its component type: BOLSTER reads back as 2.
    slide->SetComponentType(TVC_PressComponentTypes_t::BOLSTER);
    EXPECT_EQ(slide->GetSubType(), 2);
    // Interfaces by name and by type, in the class's order, then the base's.
    EXPECT_NE(operation->GetInterfaceByName("Velk::Tarvic::IMachineAdjustmentParent"), nullptr);
    EXPECT_NE(operation->GetInterfaceByName("Velk::Tarvic::ICollisionClassificator"), nullptr);
    // An interface the class does not have is answered with null, not with an exception.
    EXPECT_EQ(operation->GetInterfaceByName("Velk::Tarvic::ILineComponentParent"), nullptr);
    // With several base classes an interface may lie at an offset inside the object, so the result
    // is compared with the address static_cast gives, not with the plain object address.
    EXPECT_EQ(OM::Pattern::GetInterface<ILineComponentParent>(root), static_cast<ILineComponentParent*>(root));
    EXPECT_EQ(OM::Pattern::GetInterface<IKinematicGeometryChangedObserver>(slide),
              static_cast<IKinematicGeometryChangedObserver*>(slide));
}

TEST_F(TVCDataFixture, AbstractMethodsRaise580203WithTheirTexts)
{
    // Counted before the failing creation, so that an object left behind by it would show as a
    // difference of one.
    std::size_t const before = OM::LiveObjectCount();
    try {
        // The class gives no default classifications, and its creation asks for them, so the error
        // already comes out of Create.
        Velk::Test::UnclassifiedObject::Create(part->GetOMTag());
        ADD_FAILURE() << "nothing raised";
    } catch (Error::Exception const& e) {
        EXPECT_EQ(e.askCode(), 580203);
        EXPECT_NE(e.askText().find("Attempt to invoke abstract method TVCData::GetDefaultClassifications on &"),
                  std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("of class Velk::Test::UnclassifiedObject"), std::string::npos);
    }
    EXPECT_EQ(OM::LiveObjectCount(), before);  // the factory deleted the half-made object

    // This class can be created. The error comes only when its type name is asked for.
    auto* unnamed = Velk::Test::UnnamedInterfaceObject::Create(part->GetOMTag());
    EXPECT_EQ(RaisedCode([&] { unnamed->AskObjectTypeName(); }), 580203);
}

TEST_F(TVCDataFixture, SetClassificationsWithoutComponentStoresTheMask)
{
    Operation* operation = OperationFactory::Create(part->GetOMTag());
    operation->SetClassifications(0x200001);
    EXPECT_EQ(operation->GetClassificationBits(), 0x200001u);
}

// A press geometry shared by two operations is visited once; false keeps the walk out of the children.
TEST_F(TVCDataFixture, TraverseVisitsEachObjectOnceInPreOrder)
{
    PressModelRoot* root = PressModelRootFactory::Create(part->GetOMTag());
    Operation* first = OperationFactory::Create(part->GetOMTag());
    Operation* second = OperationFactory::Create(part->GetOMTag());
    PressGeometry* shared = PressGeometryFactory::Create(part->GetOMTag());
    PressGeometry* own = PressGeometryFactory::Create(part->GetOMTag());
    // The graph is root to first and second, first to shared, second to own and then shared. The
    // order of these calls is the order the walk is expected to follow.
    root->AddLineComponent(first);
    root->AddLineComponent(second);
    first->AddPressGeometry(shared);
    second->AddPressGeometry(own);
    second->AddPressGeometry(shared);

    std::vector<TVCData*> visited;
    root->Traverse([&](TVCData* object) {
        visited.push_back(object);
        return true;
    });
    EXPECT_EQ(visited, (std::vector<TVCData*>{root, first, shared, second, own}));

    visited.clear();
    // With false for first, its child shared is not reached through it. Shared therefore still
    // counts as unvisited and appears below second, after own, instead of directly after first.
    root->Traverse([&](TVCData* object) {
        visited.push_back(object);
        return object != first;
    });
    EXPECT_EQ(visited, (std::vector<TVCData*>{root, first, second, own, shared}));

    visited.clear();
    root->Traverse([&](TVCData* object) {
        visited.push_back(object);
        return false;
    });
    EXPECT_EQ(visited, (std::vector<TVCData*>{root}));
}

TEST_F(TVCDataFixture, GeometryObserversAreToldInLinkOrderFromACopy)
{
    Operation* operation = OperationFactory::Create(part->GetOMTag());
    GeometryObserver* first = GeometryObserver::Create();
    GeometryObserver* second = GeometryObserver::Create();
    // Linking first twice and linking null must add nothing: the expected order below holds first
    // once, then second.
    operation->AddGeometryChangedObserver(first);
    operation->AddGeometryChangedObserver(first);
    operation->AddGeometryChangedObserver(second);
    operation->AddGeometryChangedObserver(nullptr);

    // The first observer unlinks itself and the second while it is told: the second is still told this
    // time (the walk runs over a copy), and neither is told the next time.
    std::vector<GeometryObserver*> order;
    first->onNotify = [&] {
        order.push_back(first);
        operation->RemoveGeometryChangedObserver(first);
        operation->RemoveGeometryChangedObserver(second);
    };
    second->onNotify = [&] { order.push_back(second); };
    operation->OnKinematicGeometryChanged();
    EXPECT_EQ(order, (std::vector<GeometryObserver*>{first, second}));
    operation->OnKinematicGeometryChanged();
    EXPECT_EQ(first->notified, 1);
    EXPECT_EQ(second->notified, 1);

    // An observer deleted while linked is dropped from the set by the object manager.
    operation->AddGeometryChangedObserver(second);
    // The action is taken away before the deletion. The call after it has no expectation of its
    // own; it checks that the walk no longer meets the deleted observer.
    second->onNotify = nullptr;
    OM_delete_object(second);
    operation->OnKinematicGeometryChanged();
}

TEST_F(TVCDataFixture, ObserverThatIsNoManagedObjectIsRefused)
{
    Operation* operation = OperationFactory::Create(part->GetOMTag());
    Velk::Test::LooseObserver loose;
    // Opened before the observer is offered, because the refusal shows as a logged condition and
    // not as an exception.
    System::LogCapture log;
    operation->AddGeometryChangedObserver(&loose);
    EXPECT_TRUE(log.Contains("Always condition false: allowedObserver != nullptr")) << log.Lines().size();
    operation->RemoveGeometryChangedObserver(&loose);
    operation->OnKinematicGeometryChanged();  // nothing linked, nothing told
}

// Slaves that name each other (or the master) are finalized once each, and the walk ends.
TEST_F(TVCDataFixture, FinalizeReachesEverySlaveOnceAlsoInACycle)
{
    SlaveHolder* master = SlaveHolder::Create(part->GetOMTag());
    SlaveHolder* a = SlaveHolder::Create(part->GetOMTag());
    SlaveHolder* b = SlaveHolder::Create(part->GetOMTag());
    // The links run from master to a to b, and from b back to both a and master. Without a check
    // for objects already reached, Finalize would go round without end.
    master->AddSlave(a);
    a->AddSlave(b);
    b->AddSlave(a);
    b->AddSlave(master);
    // Gives the notifiers a length other than 0, so that the 0 expected after Finalize shows a
    // real change.
    master->SetUpdateNotifiersLength(2);
    master->Finalize();
    EXPECT_EQ(master->finalized, 1);
    EXPECT_EQ(a->finalized, 1);
    EXPECT_EQ(b->finalized, 1);
    EXPECT_TRUE(master->IsOutOfDate());
    EXPECT_TRUE(b->IsOutOfDate());
    // Without a host component there is no geometry to copy into the notifiers.
    EXPECT_EQ(master->GetUpdateNotifiersLength(), 0);
    // A second, separate call finalizes again.
    master->Finalize();
    EXPECT_EQ(b->finalized, 2);
}

TEST_F(TVCDataFixture, RemoveAndDeleteTakesTheSlavesAtTheNextUpdate)
{
    SlaveHolder* master = SlaveHolder::Create(part->GetOMTag());
    SlaveHolder* a = SlaveHolder::Create(part->GetOMTag());
    SlaveHolder* other = SlaveHolder::Create(part->GetOMTag());
    master->AddSlave(a);
    a->AddSlave(master);
    // The tags are kept because the pointers must not be used once the objects are deleted, while
    // a tag can still be looked up and then gives null.
    tag_t const masterTag = master->GetOMTag(), aTag = a->GetOMTag();
    // other is linked only as a notifier, not as a slave, so it must survive the deletion that
    // takes master and a.
    master->SetUpdateNotifiers(0, other->GetOMTag());
    master->RemoveAndDelete();
    EXPECT_EQ(master->GetUpdateNotifiersLength(), 0);
    EXPECT_NE(OM::TagToPointer(masterTag), nullptr);  // deleted only at the next update
    UPDATE_do_update();
    EXPECT_EQ(OM::TagToPointer(masterTag), nullptr);
    EXPECT_EQ(OM::TagToPointer(aTag), nullptr);
    EXPECT_NE(OM::TagToPointer(other->GetOMTag()), nullptr);
}

TEST_F(TVCDataFixture, UpdateMarksOutOfDateAndReportsAChange)
{
    Operation* operation = OperationFactory::Create(part->GetOMTag());
    EXPECT_FALSE(operation->IsOutOfDate());
    // Called directly and not through the update queue, so that the returned status and detail can
    // be read.
    OM::UpdateResult const result = operation->update();
    EXPECT_EQ(result.status, 1u);
    EXPECT_EQ(result.detail, 0xFFFFu);
    EXPECT_TRUE(operation->IsOutOfDate());
}

namespace {

// create_object of every press-line container: a fresh object of the same class in the work part, in
// the state its factory gives (the source's edits are not copied).
template <class T>
class PressLineCreateObject : public TVCDataFixture {};

// Maps each container type to its factory. The general template is only declared, so a type added
// to the list without its own specialization does not compile.
template <class T>
struct Made;
template <>
struct Made<PressModelRoot> {
    static PressModelRoot* Source(tag_t part) { return PressModelRootFactory::Create(part); }
};
template <>
struct Made<Operation> {
    static Operation* Source(tag_t part) { return OperationFactory::Create(part); }
};
template <>
struct Made<PressGeometry> {
    static PressGeometry* Source(tag_t part) { return PressGeometryFactory::Create(part); }
};

using Containers = ::testing::Types<PressModelRoot, Operation, PressGeometry>;
TYPED_TEST_SUITE(PressLineCreateObject, Containers);

}  // namespace

TYPED_TEST(PressLineCreateObject, MakesAFreshObjectInTheWorkPart)
{
    // The source lives in a part other than the work part; otherwise the part check below could
    // not tell which of the two decides where the new object goes.
    PART_part* other = Part::CreatePart("other");
    TypeParam* source = Made<TypeParam>::Source(other->GetTag());
    // 0x3 is the default mask of none of the three classes (0x1, 0x1 and 0x801), so a copied mask
    // would be noticed.
    source->SetClassificationBits(0x3);
    Part::Context::SetWorkPart(this->part->GetTag());

    TypeParam* made = source->create_object();
    // Asserted, not just expected, because the lines below dereference the new object.
    ASSERT_NE(made, nullptr);
    EXPECT_NE(made, source);
    EXPECT_EQ(made->GetOMClassId(), TypeParam::ThisClassId);
    EXPECT_EQ(made->GetOMPartTag(), this->part->GetTag());
    EXPECT_EQ(made->GetClassificationBits(), made->GetDefaultClassifications());
    EXPECT_EQ(source->GetClassificationBits(), 0x3u);
}
