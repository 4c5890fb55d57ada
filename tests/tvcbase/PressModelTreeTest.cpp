// A press model tree bound to the components of a press model's kinematics, cloned into an owning part
// as the press-line set-up does it.
#include "fixtures/TvcTestClasses.hpp"

#include "kinematics/Velk_Kinematics.hpp"
#include "om/Velk_ObjectManager.hpp"
#include "fixtures/TempDirectory.hpp"
#include "part/Velk_Assembly.hpp"
#include "part/Velk_PartFile.hpp"
#include "system/Velk_Log.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_QVKimComponent.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_QVKimModel.hpp"
#include "tarvicmod/simulationsetup/ind/Tarvic_SimulationSetup.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_Operation.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_PressGeometry.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_PressModelRoot.hpp"
#include "tarvicmod/utilities/ind/Tarvic_UtilObjectQueries.hpp"
#include "undo/Velk_Undo.hpp"
#include "update/Velk_Update.hpp"

#include <gtest/gtest.h>

#include <map>

using namespace Velk;
using namespace Velk::Tarvic;
using Velk::Test::SlaveHolder;

namespace {

// Returns the names in the component's own order, so the comparisons below check the order of the
// classes as well as their presence.
std::vector<std::string> UserClasses(QV_KIM_component const* component)
{
    std::vector<std::string> names;
    for (UString const& name : component->GetUserClasses())
        names.push_back(name.utf8());
    return names;
}

/// The press model part's kinematics: ROOT with OP10 (below it SLIDE, with a linear axis) and OP20
/// (below it FEEDER and the hanging MOUNT), cloned into the owning part through the press model's
/// component.
class PressModelTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        owner = Velk::Test::FreshTvcSession();
        pressModel = Part::CreatePart("press_model");
        QVKimModel* source = QVKimModelFactory::Instance(*pressModel);
        SIM_KIM* kim = source->GetKinematicMain()->GetKim();
        // The kinematics already has a root component; it is only named here, while the other six
        // are created below it.
        QV_KIM_component* root = kim->AskRootComponent(0);
        root->SetName("ROOT");
        // Returns the new component so that calls can be nested. It uses EXPECT because an ASSERT
        // macro returns without a value, which does not compile in a lambda that returns a
        // pointer.
        auto add = [&](QV_KIM_component* parent, const char* name) {
            QV_KIM_component* component = QV_KIM_componentFactory::object(kim->GetTag(), false);
            component->SetName(name);
            EXPECT_EQ(parent->AttachChild(component, 0, 0), 0);
            return component;
        };
        QV_KIM_component* op10 = add(root, "OP10");
        QV_KIM_component* slide = add(op10, "SLIDE");
        QV_KIM_degof* axis = QV_KIM_degof::Create(slide);
        axis->SetName("SLIDE_AXIS");
        axis->SetType(QV_KIM_DEGOF_LINEAR);
        // SLIDE is the one component with an axis. That is what later gives it "TVC_CON", and its
        // absence takes the class away from MOUNT.
        slide->SetDegof(axis);
        QV_KIM_component* op20 = add(root, "OP20");
        add(op20, "FEEDER");
        // The inner call puts MOUNT below OP20 and the outer one puts HANGING below MOUNT, which
        // gives the tree a level deeper than the operations' direct children.
        add(add(op20, "MOUNT"), "HANGING");

        Part::Context::SetWorkPart(owner->GetOMTag());
        OCC::InstanceCreationData* data = OCC::InstanceCreationDataFactory::NewInstance(
            PART_ask_occ_part_of_part(owner->GetOMTag()), PART_ask_occ_part_of_part(pressModel->GetOMTag()),
            Math::TransformMatrix::Identity(), "", "PRESS_MODEL", -1, false);
        ASSERT_EQ(ASSY_add_part_to_assembly(data, true), 0);
        // The instance exists only once the part has been added to the assembly, so its tag is
        // read after that call succeeded. The creation data itself is logged for deletion
        // afterwards.
        tag_t const instance = data->GetCreatedInstanceTag();
        UPDATE_log_object_to_delete(data);
        // The clone is made of new components in the owner. The pointers created above still refer
        // to the press model's components and are not used from here on.
        model = QVKimModelFactory::CloneFromSIMKIM(owner, *source->GetKinematicMain(), instance);
        for (QV_KIM_component* component : model->GetKinematicMain()->GetKim()->GetComponents())
            hosts[component->GetName().utf8()] = component;
        // The map is keyed by name, so a lost component or two with the same name would leave
        // fewer than seven entries.
        ASSERT_EQ(hosts.size(), 7u);
        // These checks stop the set-up if the clone lost the hierarchy, the axis or its place in
        // the owning part, since every test builds on them.
        ASSERT_EQ(hosts["SLIDE"]->GetParent(), hosts["OP10"]);
        ASSERT_NE(hosts["SLIDE"]->GetDegof(), nullptr);
        for (auto const& [name, host] : hosts)
            ASSERT_EQ(host->GetOMPartTag(), owner->GetOMTag()) << name;

        tag_t const p = owner->GetOMTag();
        pressModelRoot = PressModelRootFactory::Create(p);
        first = OperationFactory::Create(p);
        second = OperationFactory::Create(p);
        slideGeometry = PressGeometryFactory::Create(p);
        mount = SlaveHolder::Create(p);
        Bind(pressModelRoot, "ROOT", Classification::SYS);
        Bind(first, "OP10", Classification::SYS | Classification::OPER);
        Bind(second, "OP20", Classification::SYS | Classification::OPER);
        Bind(slideGeometry, "SLIDE", Classification::SYS | Classification::COMP);
        // CON is asked for, but MOUNT has no degree of freedom, so the stored mask ends up as 0x2,
        // which is IFC alone.
        Bind(mount, "MOUNT", Classification::IFC | Classification::CON);
        first->SetOperationIndex(10);
        second->SetOperationIndex(20);
        for (Operation* operation : {first, second}) {
            pressModelRoot->AddLineComponent(operation);
            operation->SetParent(pressModelRoot);
            // Both operations link the same slide geometry, although its component SLIDE hangs
            // below OP10 only. Links and component tree therefore disagree on purpose, and tests
            // can tell which of them a query follows.
            operation->AddPressGeometry(slideGeometry);
            slideGeometry->AddParent(operation);
        }
        SimulationSetup::GetInstance(*owner)->SetPressModelRoot(pressModelRoot);
        SimulationSetup::GetInstance(*owner)->SetKinematicModel(model);
    }

    void Bind(TVCData* object, const char* component, std::uint64_t mask)
    {
        // The component is bound first so that the classification has a host to write its user
        // classes to. Looking it up with at() throws on a misspelt name, where operator[] would
        // insert a null entry.
        object->SetKinematicComponent(model->GetComponentAdapter(hosts.at(component)));
        object->SetDisplayName(component);
        object->SetClassifications(mask);
        object->Finalize();
    }

    PART_part* owner = nullptr;
    PART_part* pressModel = nullptr;
    QVKimModel* model = nullptr;
    // The cloned components by name. Like the other pointers here, they become invalid when the
    // object is deleted or the session is reset.
    std::map<std::string, QV_KIM_component*> hosts;
    PressModelRoot* pressModelRoot = nullptr;
    Operation* first = nullptr;
    Operation* second = nullptr;
    PressGeometry* slideGeometry = nullptr;
    SlaveHolder* mount = nullptr;
};

}  // namespace

// The masks land on the host components as "TVC_" user classes, in bit order, and read back; a
// component with a degree of freedom gains "TVC_CON", one without loses it.
TEST_F(PressModelTree, ClassificationsLandOnTheHostComponents)
{
    EXPECT_EQ(UserClasses(hosts["ROOT"]), (std::vector<std::string>{"TVC_SYS"}));
    EXPECT_EQ(UserClasses(hosts["OP10"]), (std::vector<std::string>{"TVC_SYS", "TVC_OPER"}));
    EXPECT_EQ(UserClasses(hosts["SLIDE"]), (std::vector<std::string>{"TVC_SYS", "TVC_CON", "TVC_COMP"}));
    EXPECT_EQ(UserClasses(hosts["MOUNT"]), (std::vector<std::string>{"TVC_IFC"}));
    // 0xC01 is 0x1 for SYS, 0x400 for CON and 0x800 for COMP. The set-up gave only SYS and COMP;
    // CON came from the axis.
    EXPECT_EQ(slideGeometry->GetClassificationBits(), 0xC01u);
    EXPECT_EQ(mount->GetClassificationBits(), 0x2u);
    EXPECT_EQ(Util::GetTVCClassification(hosts["OP20"]), 0x200001u);
    EXPECT_EQ(Util::GetTVCClassification(hosts["SLIDE"]), slideGeometry->GetClassificationBits());
    // Nothing was bound to FEEDER, so it has no user classes and reads as zero.
    EXPECT_EQ(Util::GetTVCClassification(hosts["FEEDER"]), 0u);

    // With "TVC_ADJ" on a component with a degree of freedom the mask stays as given, and the host's
    // user classes are rewritten all the same.
    slideGeometry->SetClassifications(Classification::SYS | Classification::ADJ);
    // 0x201 is SYS with ADJ at 0x200; the 0x400 of CON is not added this time, despite the axis.
    EXPECT_EQ(slideGeometry->GetClassificationBits(), 0x201u);
    EXPECT_EQ(UserClasses(hosts["SLIDE"]), (std::vector<std::string>{"TVC_SYS", "TVC_ADJ"}));
    // Bits 22 and 23 are never written; a zero mask leaves no user class.
    TVCData::SetClassificationsInKimComp(0xC00801, hosts["FEEDER"]);
    // 0xC00801 without bits 22 and 23 (0xC00000) leaves 0x801, which is SYS and COMP.
    EXPECT_EQ(UserClasses(hosts["FEEDER"]), (std::vector<std::string>{"TVC_SYS", "TVC_COMP"}));
    hosts["FEEDER"]->add_user_class("TVC_PSP_OUT");
    hosts["FEEDER"]->add_user_class("tvc_ld");
    // Reading also takes in classes added by hand: the two together raise 0x801 by 0x800000, which
    // is bit 23, one of the bits that writing leaves out.
    EXPECT_EQ(Util::GetTVCClassification(hosts["FEEDER"]), 0x800801u);
    TVCData::SetClassificationsInKimComp(0, hosts["FEEDER"]);
    // The zero mask clears the two classes added by hand along with the ones written from a mask.
    EXPECT_TRUE(UserClasses(hosts["FEEDER"]).empty());
}

TEST_F(PressModelTree, ObjectsFindTheOperationAboveTheirComponent)
{
    EXPECT_EQ(first->AskOperation(), first);
    // The answer comes from walking up the components: SLIDE is below OP10, so the first operation
    // is found, even though the second links the same geometry.
    EXPECT_EQ(slideGeometry->AskOperation(), first);
    EXPECT_EQ(slideGeometry->AskOperationIndex(), 10);
    EXPECT_EQ(mount->AskOperationIndex(), 20);
    // The root sits above the operations, so the walk meets none and -1 stands for "no operation".
    EXPECT_EQ(pressModelRoot->AskOperationIndex(), -1);
    EXPECT_EQ(mount->AskMountPoint(), nullptr);
    EXPECT_EQ(hosts["MOUNT"]->GetTvcData(), mount);
    EXPECT_EQ(first->GetKimComp(), hosts["OP10"]);
    // Bound objects observe their component's geometry changes.
    KinematicComponent* component = first->GetKinematicComponent();
    EXPECT_EQ(component->GetKinematicGeometryChangedObservers(), (std::vector<OM::Object*>{first}));
    // Nothing is mounted: nothing associated, and the updates notifiers are empty after Finalize.
    EXPECT_TRUE(first->GetAssociatedGeometry(true).empty());
    EXPECT_FALSE(first->IsGeometryAssociated(0, false));
    EXPECT_EQ(first->GetUpdateNotifiersLength(), 0);
    // The press model queries see the tree through the setup.
    EXPECT_EQ(Util::FindPressModelRoot(owner), pressModelRoot);
    EXPECT_EQ(Util::FindOperations(owner), (std::vector<Operation*>{first, second}));
    // The geometry is listed once although both operations refer to it.
    EXPECT_EQ(Util::FindPressGeometry(owner), (std::vector<PressGeometry*>{slideGeometry}));
    EXPECT_EQ(Util::FindRootKimComp(owner), hosts["ROOT"]);
    // The first argument is the upper component. HANGING is two levels below OP20, so depth does
    // not matter, and a component counts as its own child. Swapping the arguments gives false, as
    // does a null upper component.
    EXPECT_TRUE(Util::IsChildComp(hosts["OP20"], hosts["HANGING"]));
    EXPECT_TRUE(Util::IsChildComp(hosts["OP20"], hosts["OP20"]));
    EXPECT_FALSE(Util::IsChildComp(hosts["HANGING"], hosts["OP20"]));
    EXPECT_FALSE(Util::IsChildComp(nullptr, hosts["OP20"]));
}

// Rebinding moves the back reference: the old host component no longer finds the object.
TEST_F(PressModelTree, RebindingClearsTheOldBackReference)
{
    std::vector<tag_t> found;
    // The search starts at the given component and covers those below it, so from ROOT it reaches
    // MOUNT, which is two levels down.
    InterfaceObject::FindAllOfType(hosts["ROOT"], Velk::Test::SlaveHolderClassId, false, true, 0, found);
    EXPECT_EQ(found, (std::vector<tag_t>{mount->GetTag()}));

    mount->SetKinematicComponent(model->GetComponentAdapter(hosts["FEEDER"]));
    EXPECT_EQ(hosts["MOUNT"]->GetTvcData(), nullptr);
    EXPECT_EQ(hosts["FEEDER"]->GetTvcData(), mount);
    // The observer must leave the old component too; otherwise the object would still be told of
    // geometry changes on a component it no longer uses.
    EXPECT_TRUE(model->GetComponentAdapter(hosts["MOUNT"])->GetKinematicGeometryChangedObservers().empty());
    found.clear();
    InterfaceObject::FindAllOfType(hosts["MOUNT"], Velk::Test::SlaveHolderClassId, false, true, 0, found);
    EXPECT_TRUE(found.empty());

    // Binding to null releases the component. With no component there is nothing to walk up from,
    // hence -1 below.
    mount->SetKinematicComponent(nullptr);
    EXPECT_EQ(hosts["FEEDER"]->GetTvcData(), nullptr);
    EXPECT_EQ(mount->AskOperationIndex(), -1);
}

TEST_F(PressModelTree, FindAllOfTypeFiltersByClassSlaveAndMask)
{
    tag_t const p = owner->GetOMTag();
    auto* slave = SlaveHolder::Create(p);
    auto* derived = Velk::Test::SlaveHolderKind::Create(p);
    // The three candidates sit on FEEDER, MOUNT and HANGING. Results are expected in tree order,
    // so the derived object on FEEDER comes first although it was created last.
    slave->SetKinematicComponent(model->GetComponentAdapter(hosts["HANGING"]));
    slave->SetIsSlaveInterfaceObject(true);
    derived->SetKinematicComponent(model->GetComponentAdapter(hosts["FEEDER"]));
    derived->SetClassifications(Classification::IFC | Classification::TOOL);
    int const holder = Velk::Test::SlaveHolderClassId;
    // The expected lists compare whole results, including order. An exact search for
    // InterfaceObjectClassId finds nothing because the bound objects are of classes below it;
    // allowing derived classes finds them.
    struct Case {
        const char* what;
        int classId;
        bool allowDerived, includeSlaves;
        std::uint64_t excludeMask;
        std::vector<tag_t> expected;
    };
    const Case cases[] = {
        {"exact class, slaves", holder, false, true, 0, {mount->GetTag(), slave->GetTag()}},
        {"exact class, no slaves", holder, false, false, 0, {mount->GetTag()}},
        {"derived too", holder, true, true, 0, {derived->GetTag(), mount->GetTag(), slave->GetTag()}},
        {"derived, TOOL excluded", holder, true, true, Classification::TOOL, {mount->GetTag(), slave->GetTag()}},
        {"interface objects exactly", InterfaceObjectClassId, false, true, 0, {}},
        {"interface objects and below", InterfaceObjectClassId, true, false, 0, {derived->GetTag(), mount->GetTag()}},
    };
    for (Case const& c : cases) {
        // A new vector for each case keeps the tags found by one search out of the next
        // comparison.
        std::vector<tag_t> found;
        InterfaceObject::FindAllOfType(hosts["ROOT"], c.classId, c.allowDerived, c.includeSlaves, c.excludeMask, found);
        EXPECT_EQ(found, c.expected) << c.what;
    }
    std::vector<tag_t> none;
    // A null start component is accepted and finds nothing.
    InterfaceObject::FindAllOfType(nullptr, holder, true, true, 0, none);
    EXPECT_TRUE(none.empty());
}

// Deleting one operation keeps the press geometry it shares with the other; its host component hands
// its children to its parent and goes at the next update.
TEST_F(PressModelTree, DeletingOneOperationKeepsTheSharedPressGeometry)
{
    tag_t const firstTag = first->GetTag();
    tag_t const op10 = hosts["OP10"]->GetTag();
    first->RemoveAndDelete();
    // The children move up at once, before the update, so SLIDE is already below ROOT while the
    // operation and its component still exist.
    EXPECT_EQ(hosts["SLIDE"]->GetParent(), hosts["ROOT"]);
    EXPECT_NE(OM::TagToPointer(firstTag), nullptr);
    UPDATE_do_update();
    EXPECT_EQ(OM::TagToPointer(firstTag), nullptr);
    // The operation's host component is deleted with it, in the same update.
    EXPECT_EQ(OM::TagToPointer(op10), nullptr);
    EXPECT_EQ(pressModelRoot->GetLineComponents(), (std::vector<Operation*>{second}));
    EXPECT_EQ(second->GetPressGeometries(), (std::vector<PressGeometry*>{slideGeometry}));
    EXPECT_EQ(slideGeometry->GetParents(), (std::vector<OM::MethodicObject*>{second}));
    EXPECT_EQ(slideGeometry->GetKimComp(), hosts["SLIDE"]);
    EXPECT_EQ(slideGeometry->AskOperationIndex(), -1);  // OP10 is gone from above it
    // Moving to another parent leaves SLIDE's axis and user classes alone; it still has "TVC_CON".
    EXPECT_EQ(UserClasses(hosts["SLIDE"]), (std::vector<std::string>{"TVC_SYS", "TVC_CON", "TVC_COMP"}));
}

// Deleting an object with an axis takes the axis and its junction along with the host component.
TEST_F(PressModelTree, DeletingAnObjectWithAnAxisTakesTheAxis)
{
    QV_KIM_degof* axis = hosts["SLIDE"]->GetDegof();
    // The junction is referred to by both the component and the axis, so the test shows that it
    // goes with them despite two references.
    QV_KIM_junction* junction = QV_KIM_junction::Create(hosts["SLIDE"]);
    hosts["SLIDE"]->AddJunction(junction);
    axis->SetJunction(junction);
    tag_t const axisTag = axis->GetTag(), junctionTag = junction->GetTag(), slideTag = hosts["SLIDE"]->GetTag();
    // The geometry is unlinked from both operations before it is deleted, so that neither still
    // holds it when the update runs.
    second->RemovePressGeometry(slideGeometry);
    first->RemovePressGeometry(slideGeometry);
    slideGeometry->RemoveAndDelete();
    UPDATE_do_update();
    EXPECT_EQ(OM::TagToPointer(axisTag), nullptr);
    EXPECT_EQ(OM::TagToPointer(junctionTag), nullptr);
    EXPECT_EQ(OM::TagToPointer(slideTag), nullptr);
    // Only SLIDE is gone from the tree: OP10 remains and simply has no children left.
    EXPECT_TRUE(hosts["OP10"]->GetChildren().empty());
}

// The root of the machine kinematics is never deleted with an object bound to it: the rest of the
// model hangs below it.
TEST_F(PressModelTree, TheKinematicsRootSurvivesTheObjectBoundToIt)
{
    tag_t const rootTag = hosts["ROOT"]->GetTag();
    System::LogCapture log;
    pressModelRoot->DeleteKimComp();
    // The refusal shows up as a broken assertion in the log; the number of captured lines is
    // printed if the text is not found.
    EXPECT_TRUE(log.Contains("Never condition true")) << log.Lines().size();
    // Deletions can wait for the next update, so the root is looked up after one has run; an
    // earlier check could pass although the root was about to go.
    UPDATE_do_update();
    EXPECT_NE(OM::TagToPointer(rootTag), nullptr);
    EXPECT_EQ(hosts["OP20"]->GetParent(), hosts["ROOT"]);
}

// Saved and loaded, the tree still sits on the cloned components: classes, bindings and back references.
TEST_F(PressModelTree, SaveAndLoadKeepTheTreeOnItsComponents)
{
    ::TempDirectory folder;
    // The line part contains an instance of the press model part, so both files are written to the
    // same folder, though only the line part is loaded by name below.
    Part::SavePart(*pressModel, (folder.Path() / "press_model.vprt").string());
    Part::SavePart(*owner, (folder.Path() / "line.vprt").string());
    // All pointers of the fixture, including hosts, are invalid after this; the checks below start
    // again from the loaded part.
    OM::ResetSession();
    PART_part* loaded = Part::LoadPart((folder.Path() / "line.vprt").string());
    ASSERT_NE(loaded, nullptr);
    ASSERT_TRUE(SimulationSetup::HasInstance(*loaded));
    SimulationSetup* setup = SimulationSetup::GetInstance(*loaded);
    PressModelRoot* root = setup->GetPressModelRoot();
    ASSERT_NE(root, nullptr);
    ASSERT_NE(setup->GetKinematicModel(), nullptr);
    std::vector<Operation*> const operations = root->GetLineComponents();
    ASSERT_EQ(operations.size(), 2u);
    QV_KIM_component* op10 = operations[0]->GetKimComp();
    ASSERT_NE(op10, nullptr);
    EXPECT_EQ(op10->GetName().utf8(), "OP10");
    // Checks the binding from the component's side, as the line before the name check did from the
    // operation's side; a load could restore one without the other.
    EXPECT_EQ(op10->GetTvcData(), operations[0]);
    EXPECT_EQ(UserClasses(op10), (std::vector<std::string>{"TVC_SYS", "TVC_OPER"}));
    PressGeometry* slide = operations[1]->GetPressGeometries().at(0);
    // The slide is reached through the second operation's links, yet its component still lies
    // below OP10, so the first operation is reported after the load too.
    EXPECT_EQ(slide->AskOperation(), operations[0]);
    EXPECT_EQ(slide->AskOperationIndex(), 10);
    EXPECT_EQ(Util::GetTVCClassification(slide->GetKimComp()), 0xC01u);
    // Exactly one observer is expected: a missing one would leave the slide deaf to geometry
    // changes, and a second would mean it was registered twice.
    EXPECT_EQ(slide->GetKinematicComponent()->GetKinematicGeometryChangedObservers(), (std::vector<OM::Object*>{slide}));
}

// A classification change and a deletion undone to their mark leave mask, host user classes and tree as
// they were.
TEST_F(PressModelTree, UndoRestoresClassesAndTheTree)
{
    UNDO_HM_mark_t const mark = UNDO_HM_set_mark("\"Edit Press Model Mark\"");
    second->SetClassifications(Classification::SYS | Classification::DST);
    // The new mask replaces the old classes: DST takes the place of OPER and is not added to it.
    EXPECT_EQ(UserClasses(hosts["OP20"]), (std::vector<std::string>{"TVC_SYS", "TVC_DST"}));
    tag_t const firstTag = first->GetTag();
    first->RemoveAndDelete();
    UPDATE_do_update();
    // Makes sure the deletion was really carried out, so that undo has to bring the object back
    // and not merely cancel a pending request.
    ASSERT_EQ(OM::TagToPointer(firstTag), nullptr);
    EXPECT_EQ(UNDO_HM_undo_to_mark(mark, nullptr), 0);
    UNDO_HM_delete_mark(mark, nullptr);
    EXPECT_EQ(second->GetClassificationBits(), 0x200001u);
    EXPECT_EQ(UserClasses(hosts["OP20"]), (std::vector<std::string>{"TVC_SYS", "TVC_OPER"}));
    // The object returns under the same tag and at the same address. The pointers held by the
    // fixture are therefore valid again and can be used in the checks that follow.
    ASSERT_EQ(OM::TagToPointer(firstTag), first);
    // The first operation is back in its old place ahead of the second, not appended at the end.
    EXPECT_EQ(pressModelRoot->GetLineComponents(), (std::vector<Operation*>{first, second}));
    // Undo also reverses the move of SLIDE up to ROOT, which is why the operation index below is
    // 10 again and not -1.
    EXPECT_EQ(hosts["SLIDE"]->GetParent(), hosts["OP10"]);
    EXPECT_EQ(hosts["OP10"]->GetTvcData(), first);
    EXPECT_EQ(slideGeometry->AskOperationIndex(), 10);
}
