// Pair generation of the default models on a small press model tree, the definition reader, and undo.
#include "fixtures/InputMutator.hpp"
#include "fixtures/Tarvic_PartFixture.hpp"
#include "fixtures/TempDirectory.hpp"

#include "om/Velk_ObjectManager.hpp"
#include "system/Velk_Log.hpp"
#include "system/Velk_Memory.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionPairFilterGroup.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionManager.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionModelBuilder.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionPairFilter.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionPairFilterElement.hpp"
#include "tarvicmod/collision/ind/Tarvic_DefaultCollisionModel.hpp"
#include "tarvicmod/collision/ind/Tarvic_TVCDataCollisionElementAdapter.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_KinematicComponent.hpp"
#include "tarvicmod/kinematic/ind/Tarvic_QVKimModel.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_Operation.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_PressGeometry.hpp"
#include "tarvicmod/tvcbase/ind/Tarvic_PressModelRoot.hpp"
#include "undo/Velk_Undo.hpp"
#include "update/Velk_Update.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

using namespace Velk;
using namespace Velk::Tarvic;
using Element = CollisionPairFilterElement;

namespace {

/// Two operations (indexes 0 and 1), each with a slide and a bolster that carry a box.
class PressLine : public ::testing::Test {
protected:
    // The tree is complete before the manager is created, and the geometry trees are built in
    // between, so a test can generate pairs at once. An ASSERT that fails here makes gtest skip
    // the test body.
    void SetUp() override
    {
        part = Velk::Test::FreshPartSession("line");
        model = QVKimModelFactory::Instance(*part);
        root = PressModelRootFactory::Create(part->GetOMTag());
        root->SetKinematicComponent(model->GetRootComponent());
        // Creation order matters: slide 0, bolster 0, slide 1, bolster 1 is also their tag order,
        // and the pair lists expected in the tests rest on it.
        for (int index = 0; index < 2; ++index) {
            Operation* operation = OperationFactory::Create(part->GetOMTag());
            operation->SetOperationIndex(index);
            operation->SetKinematicComponent(Child(*model->GetRootComponent()));
            root->AddLineComponent(operation);
            for (auto type : {TVC_PressComponentTypes_t::SLIDE, TVC_PressComponentTypes_t::BOLSTER}) {
                PressGeometry* geometry = PressGeometryFactory::Create(part->GetOMTag());
                geometry->SetComponentType(type);
                geometry->SetKinematicComponent(Child(*operation->GetKinematicComponent()));
                // The four boxes start at (0, 5, 0), (0, 0, 0), (10, 5, 0) and (10, 0, 0). The
                // tests need each object to have geometry, since one without it gets no pairs.
                geometry->GetKinematicComponent()->AddGeometry(
                    Velk::Test::AddBox(*part, {10.0 * index, type == TVC_PressComponentTypes_t::SLIDE ? 5.0 : 0.0, 0}, 1.0));
                operation->AddPressGeometry(geometry);
                (type == TVC_PressComponentTypes_t::SLIDE ? slides : bolsters).push_back(geometry);
            }
        }
        // Resolved geometry comes from the geometry trees, which the model builds on request.
        model->UpdateGeometryComponents();
        manager = CollisionManagerFactory::Create(root);
        // The operation index is found through the kinematic tree, so this also checks that the
        // slide's component hangs below that of its operation. The next line pins the one model
        // the manager starts with, which the tests count on at index 0.
        ASSERT_EQ(slides[1]->AskOperationIndex(), 1);
        ASSERT_EQ(manager->GetDefaultCollisionModels().size(), 1u);
    }

    // The component is created in the model first and only then moved below its parent, which
    // gives each operation and each geometry a component of its own.
    KinematicComponent* Child(KinematicComponent& parent)
    {
        KinematicComponent* component = model->CreateKinematicComponent();
        model->MoveKinematicComponent(*component, parent);
        return component;
    }

    /// A model with one rule slide against bolster at the offset.
    DefaultCollisionModel* SlideBolsterModel(int offset)
    {
        // Both sides get the clearance 4.0, so the value expected on a pair does not depend on
        // which side the rule takes it from.
        auto element = [&](const char* name, int subType) {
            Element* e = CollisionPairFilterElementFactory::Create(manager, UString(name));
            e->SetObjectTypeFilter(Element::PressGeometry);
            e->SetObjectSubTypeFilter(subType);
            e->SetClearance(4.0);
            return e;
        };
        // C++ leaves the order in which the two element() arguments are evaluated open, so either
        // element may get the lower tag. The position in the call, not the tag, makes the slide
        // the first side.
        CollisionPairFilter* rule = CollisionPairFilterFactory::Create(manager, element("s", Element::Slide), element("b", Element::Bolster));
        // Offset 0 pairs objects of the same operation, -1 objects of different operations.
        rule->SetStationOffset(offset);
        DefaultCollisionModel* rules = DefaultCollisionModelFactory::Create(manager);
        rules->AddCollisionPairFilter(rule);
        // The new model goes behind those already there, so the manager's own model keeps index 0.
        manager->AddDefaultCollisionModelInternal(rules);
        return rules;
    }

    // Pairs are returned in the order the model holds them, so comparing the result also checks
    // the order of generation. The casts are unchecked: they hold because the pairs in these tests
    // are generated from press objects, whose elements are adapters.
    static std::vector<std::pair<TVCData*, TVCData*>> Targets(CollisionModel const& model)
    {
        std::vector<std::pair<TVCData*, TVCData*>> targets;
        for (CollisionPair* pair : model.GetCollisionPairsRange())
            targets.emplace_back(static_cast<TVCDataCollisionElementAdapter*>(pair->GetFirstElement())->GetTarget(),
                                 static_cast<TVCDataCollisionElementAdapter*>(pair->GetSecondElement())->GetTarget());
        return targets;
    }

    PART_part* part = nullptr;
    QVKimModel* model = nullptr;
    PressModelRoot* root = nullptr;
    CollisionManager* manager = nullptr;
    // Both vectors are filled in operation order, so slides[1] and bolsters[1] belong to the
    // operation with index 1.
    std::vector<PressGeometry*> slides, bolsters;
};

}  // namespace

// The rules pick the pairs; a second run adds nothing; the first model has no rules and no pairs.
TEST_F(PressLine, PairsFollowTheRulesAndAreNotAddedTwice)
{
    // Two slides and two bolsters give four combinations. This model takes the two within one
    // operation, the next one the two across operations, so no combination is in both.
    DefaultCollisionModel* same = SlideBolsterModel(0);
    DefaultCollisionModel* cross = SlideBolsterModel(-1);
    // The return value tells whether the run changed any pairs, which is why the second run below
    // has to give false.
    EXPECT_TRUE(manager->UpdateDefaultCollisionModels());
    using Pairs = std::vector<std::pair<TVCData*, TVCData*>>;
    EXPECT_EQ(Targets(*same), (Pairs{{slides[0], bolsters[0]}, {slides[1], bolsters[1]}}));
    // In tag order: the earlier object of a qualifying pair comes first.
    EXPECT_EQ(Targets(*cross), (Pairs{{slides[0], bolsters[1]}, {bolsters[0], slides[1]}}));
    EXPECT_EQ(same->GetCollisionPairs()[0]->GetClearance(), 4.0);
    EXPECT_EQ(manager->GetDefaultCollisionModels()[0]->GetCollisionPairCount(), 0);
    // One adapter per object, shared by both models.
    EXPECT_EQ(same->GetCollisionPairs()[0]->GetFirstElement(), cross->GetCollisionPairs()[0]->GetFirstElement());
    // Counted after the first run, so the pairs and adapters made by it are in the baseline. An
    // equal count afterwards shows that the second run left no extra object behind, even one that
    // is in no model.
    std::size_t const objects = OM::LiveObjectCount();
    EXPECT_FALSE(manager->UpdateDefaultCollisionModels());
    EXPECT_EQ(OM::LiveObjectCount(), objects);
}

// An object that loses its geometry loses its pairs at the manager's next update, keeps its adapter,
// and gets its pairs back with the geometry.
TEST_F(PressLine, PairsFollowGeometryThroughTheUpdate)
{
    DefaultCollisionModel* same = SlideBolsterModel(0);
    manager->UpdateDefaultCollisionModels();
    // Kept to compare at the end: finding the same pointer again shows that the adapter survived
    // the time without geometry and was not made anew.
    TVCDataCollisionElementAdapter* adapter = manager->FindAdapter(bolsters[1]);
    ASSERT_NE(adapter, nullptr);
    // This copy has to be taken before the removal, because the same body is attached again
    // further down.
    std::vector<tag_t> const geometry = bolsters[1]->GetAssociatedGeometry(false);
    bolsters[1]->GetKinematicComponent()->RemoveAllGeometry();
    // Removing the geometry from the component is not enough: the manager goes by resolved
    // geometry, which changes when the trees are rebuilt.
    model->UpdateGeometryComponents();
    // Here the pairs are brought up to date by the update of the logged manager instead of a
    // direct call, so the test covers that path too. Of the two pairs, the one with bolsters[1]
    // goes and one is left.
    UPDATE_log_object_to_update(manager);
    UPDATE_do_update();
    ASSERT_EQ(same->GetCollisionPairCount(), 1);
    // If generation and clean-up judged the missing geometry differently, one could add the pair
    // and the other remove it, and a run would keep reporting a change. Two runs also catch a
    // change that shows only every other time.
    for (int run = 0; run < 2; ++run)
        EXPECT_FALSE(manager->UpdateDefaultCollisionModels()) << "no pair churn for an object without geometry";
    // at(0) throws when the saved list is empty, so a wrong setup ends the test here instead of
    // reading past the end.
    bolsters[1]->GetKinematicComponent()->AddGeometry(geometry.at(0));
    model->UpdateGeometryComponents();
    EXPECT_TRUE(manager->UpdateDefaultCollisionModels());
    EXPECT_EQ(same->GetCollisionPairCount(), 2);
    EXPECT_EQ(manager->FindAdapter(bolsters[1]), adapter);
}

// Generated pairs are undone with the mark; the current model follows SetCurrentCollisionModel.
TEST_F(PressLine, UndoAndCurrentModel)
{
    DefaultCollisionModel* same = SlideBolsterModel(0);
    // The tag is kept because it identifies the model across the undo, after which the object is
    // looked up again by it.
    tag_t const sameTag = same->GetTag();
    // Set after the model and its rule exist, so undoing to the mark takes back the generated
    // pairs but leaves the model that is asked for its count.
    UNDO_HM_mark_t mark = UNDO_HM_set_mark("\"Pairs\"");
    manager->UpdateDefaultCollisionModels();
    ASSERT_EQ(same->GetCollisionPairCount(), 2);
    ASSERT_EQ(UNDO_HM_undo_to_mark(mark, nullptr), 0);
    EXPECT_EQ(OM::TagCast<DefaultCollisionModel>(sameTag)->GetCollisionPairCount(), 0);

    // Making one model current also switches the others off, as the check on the first model
    // shows. Passing null leaves no model current and switches off the one that was.
    manager->SetCurrentCollisionModel(same);
    EXPECT_EQ(manager->GetCurrentCollisionModel(), same);
    EXPECT_FALSE(manager->GetDefaultCollisionModels()[0]->IsEnabled());
    manager->SetCurrentCollisionModel(nullptr);
    EXPECT_EQ(manager->GetCurrentCollisionModel(), nullptr);
    EXPECT_FALSE(same->IsEnabled());
}

// The shipped definition reads into default models that are not current; pairs of the press model
// follow.
TEST_F(PressLine, ShippedDefinitionGivesDefaultModels)
{
    // Remembered before the definition is read, to show that reading it does not move the current
    // model.
    CollisionModel* first = manager->GetCurrentCollisionModel();
    manager->CreateDefaultModels();
    std::vector<DefaultCollisionModel*> const models = manager->GetDefaultCollisionModels();
    // The manager's own model plus two from the definition. The read models follow it, so "Press"
    // is at index 1.
    ASSERT_EQ(models.size(), 3u);
    EXPECT_EQ(models[1]->GetDisplayName().utf8(), "Press");
    EXPECT_FALSE(models[1]->IsEnabled());
    EXPECT_EQ(manager->GetCurrentCollisionModel(), first);
    EXPECT_EQ(models[1]->GetCollisionPairCount(), 2);  // slide against bolster in each press
    // Reset also removes the model the manager started with, so the list ends up empty and not
    // back at one.
    manager->Reset();
    EXPECT_TRUE(manager->GetCollisionModels().empty());
}

// A definition that is refused names the reason and leaves the part as it was.
TEST_F(PressLine, RefusedDefinitionsChangeNothing)
{
    TempDirectory folder;
    // Wraps the three fragments in a document with a single model "m". The fragments go in as they
    // are, without escaping, and an empty string leaves its section empty.
    auto definition = [](std::string const& elements, std::string const& groups, std::string const& pairs) {
        return "<CollisionModelDefinition><CollisionElements>" + elements + "</CollisionElements><CollisionGroups>" +
               groups + "</CollisionGroups><CollisionModels><CollisionModel name=\"m\">" + pairs +
               "</CollisionModel></CollisionModels></CollisionModelDefinition>";
    };
    std::string const slide = R"(<CollisionElement ID="S" elementClass="PressGeometry:Slide" clearance="1"/>)";
    std::string const pair = R"(<CollisionPair><FirstElement>S</FirstElement><SecondElement>S</SecondElement></CollisionPair>)";
    // The error has to carry exactly this code, while its text need only contain the words in
    // says, which name the offending part of the input.
    struct Case {
        const char* name;
        std::string text;
        int code;
        const char* says;
    };
    for (Case const& c : {
             // An unknown word before the colon is a type error (80000155), an unknown or absent
             // one after it a subtype error (80000156). The other cases share 80000152 and differ
             // in the text. 1e400 is well-formed but beyond the range of a double, which ends near
             // 1.8e308; "1 station" starts with a number but is not one as a whole; X and Y are
             // IDs that no element defines.
             Case{"type", definition(R"(<CollisionElement ID="S" elementClass="Spindle:LowerDie" clearance="1"/>)", "", ""), 80000155, "Spindle"},
             Case{"subtype", definition(R"(<CollisionElement ID="S" elementClass="MountPoint:Spindle" clearance="1"/>)", "", ""), 80000156, "Spindle"},
             Case{"short", definition(R"(<CollisionElement ID="S" elementClass="MountPoint" clearance="1"/>)", "", ""), 80000156, "MountPoint"},
             Case{"nan", definition(R"(<CollisionElement ID="S" elementClass="PressGeometry:Slide" clearance="NaN"/>)", "", ""), 80000152, "clearance"},
             Case{"infinite", definition(R"(<CollisionElement ID="S" elementClass="PressGeometry:Slide" clearance="1e400"/>)", "", ""), 80000152, "\"1e400\" is out of range"},
             Case{"offset", definition(slide, "", R"(<CollisionPair stationOffset="1 station"><FirstElement>S</FirstElement><SecondElement>S</SecondElement></CollisionPair>)"), 80000152, "station offset of the collision pair of \"S\" and \"S\""},
             Case{"member", definition(slide, R"(<CollisionGroup ID="G" clearance="1">S X</CollisionGroup>)", ""), 80000152, "\"X\""},
             Case{"pair", definition(slide, "", R"(<CollisionPair><FirstElement>S</FirstElement><SecondElement>Y</SecondElement></CollisionPair>)"), 80000152, "\"Y\""},
             Case{"schema", "<Other/>", 80000152, "Collision model xml reader: "},
         }) {
        SCOPED_TRACE(c.name);
        CollisionModelBuilder* builder = CollisionModelBuilderFactory::Create(*part, manager, root);
        builder->SetCollisionModelXMLFile(UString(folder.Write(std::string(c.name) + ".xml", c.text)));
        // Validation passes for every case because the file exists and manager and root are given;
        // what is wrong with the content comes out at the commit.
        EXPECT_EQ(builder->validate_nothrow(), 0);
        // Counted once the builder exists, so the builder is in both counts. It may therefore be
        // deleted only after the comparison below.
        std::size_t const objects = OM::LiveObjectCount();
        try {
            // ADD_FAILURE does not throw, so an accepted file is reported and the loop goes on to
            // the next case. An exception of another type is not caught here and fails the test.
            builder->commit();
            ADD_FAILURE() << "accepted";
        } catch (Error::Exception const& error) {
            EXPECT_EQ(error.askCode(), c.code);
            EXPECT_NE(error.askText().find(c.says), std::string::npos) << error.askText();
        }
        EXPECT_EQ(OM::LiveObjectCount(), objects);
        EXPECT_EQ(manager->GetDefaultCollisionModels().size(), 1u);
        OM_delete_object(builder);
    }

    // A pretty-printed file with a member list across lines, a wildcard in capitals and a cam class.
    CollisionModelBuilder* builder = CollisionModelBuilderFactory::Create(*part, manager, root);
    // The member list "S\n   ANY\tC" must split at line breaks, spaces and tabs into three IDs.
    // The second element called S, a bolster with clearance 9, must not replace the first, and the
    // values "bogus" and "+1" are accepted.
    builder->SetCollisionModelXMLFile(UString(folder.Write("good.xml", definition(
        slide + "\n  <CollisionElement ID=\"ANY\" elementClass=\"PressGeometry:Slide\" clearance=\"2\"/>\n"
                "  <CollisionElement ID=\"C\" elementClass=\"Cam:Linear\" clearance=\"2\"/>"
                "<CollisionElement ID=\"S\" elementClass=\"PressGeometry:Bolster\" clearance=\"9\"/>",
        "<CollisionGroup ID=\"G\" clearance=\"+3\" stationClass=\"press\">S\n   ANY\tC</CollisionGroup>",
        "\n  " + pair + "\n  <CollisionPair useClearance=\"bogus\" stationOffset=\"+1\">\n    <FirstElement>G</FirstElement>\n"
                        "    <SecondElement>C</SecondElement>\n  </CollisionPair>\n"))));
    builder->commit();
    OM_delete_object(builder);
    std::vector<DefaultCollisionModel*> const models = manager->GetDefaultCollisionModels();
    ASSERT_EQ(models.size(), 2u);
    // Rules keep the order of the file: rules[0] is S against S, rules[1] the group G against C.
    // The casts below depend on that, as the first side is an element in one and a group in the
    // other.
    std::vector<CollisionPairFilter*> const rules = models[1]->GetCollisionPairFilters();
    ASSERT_EQ(rules.size(), 2u);
    auto* s = static_cast<Element*>(rules[0]->GetFisrtComponent());
    EXPECT_EQ(s->GetTVCSubType(), 1);
    EXPECT_EQ(s->GetClearance(), 1.0) << "the first definition of an ID stands";
    EXPECT_EQ(rules[1]->GetClearanceSelector(), 4);
    // A leading '+' reads as the schema's xs:double allows, and as the integer rule reads it.
    EXPECT_EQ(rules[1]->GetStationOffset(), 1);
    auto* group = static_cast<CollisionPairFilterGroup*>(rules[1]->GetFisrtComponent());
    ASSERT_EQ(group->GetMembers().size(), 3u);
    auto* any = static_cast<Element*>(group->GetMembers()[1]);
    // The ID ANY makes this a wildcard although its class says slide; the class text is still kept
    // as it was written.
    EXPECT_EQ(any->GetObjectTypeFilter(), Element::any);
    EXPECT_EQ(any->GetClassName().utf8(), "PressGeometry:Slide");
    auto* cam = static_cast<Element*>(group->GetMembers()[2]);
    // For a cam the word after the colon becomes the type filter itself and the subtype stays
    // None, unlike "PressGeometry:Slide", where the two words fill type and subtype.
    EXPECT_EQ(cam->GetObjectTypeFilter(), Element::Linear);
    EXPECT_EQ(cam->GetObjectSubTypeFilter(), Element::None);
    EXPECT_EQ(group->GetStationClass(), 0);
    EXPECT_EQ(group->GetClearance(), 3.0);
}

// Missing files and a builder without manager and root fail validation with the logged texts.
TEST(CollisionModelBuilder, ValidationNamesWhatIsMissing)
{
    PART_part* part = Velk::Test::FreshPartSession("empty");
    // Manager and root stay null for the whole test. The second validation therefore also shows
    // that a missing file is reported ahead of them: 80000154 comes back, not 80000157.
    CollisionModelBuilder* builder = CollisionModelBuilderFactory::Create(*part, nullptr, nullptr);
    EXPECT_EQ(builder->validate_nothrow(), 80000157);
    // Started after the first validation, so the text looked for below can only come from the
    // second one.
    System::LogCapture log;
    builder->SetCollisionModelXMLFile(UString("/nonexistent/definition.xml"));
    EXPECT_EQ(builder->validate_nothrow(), 80000154);
    EXPECT_TRUE(log.Contains("Collision model definition file does not exist at /nonexistent/definition.xml."));
    char* name = builder->ask_journal_class_name();
    EXPECT_EQ(std::string(name), "VornOpen.Tarvic.CollisionModelBuilder");
    // The caller owns the returned name and has to free it; the comparison above works on a
    // std::string copy.
    SM_free(name);
}

// A bounded fuzzing run: mutated definitions are read or refused with a host error, never a crash or
// another exception; a refusal leaves every object as it was.
TEST_F(PressLine, MutatedDefinitionsAreReadOrRefusedCleanly)
{
    TempDirectory folder;
    std::ifstream in(std::string(TARVIC_SOURCE_ROOT) + "/src/tarvicmod/collision/ind/Tarvic_CollisionDefaultModelDefinition.xml");
    // The extra parentheses around the first argument keep the compiler from reading this line as
    // a function declaration. A file that cannot be opened gives an empty string, which the next
    // line catches.
    std::string const shipped((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(shipped.empty());
    Velk::Test::InputMutator mutator(4104);
    int read = 0;
    for (int i = 0; i < 300; ++i) {
        std::string const path = folder.Write("mutated.xml", mutator.MutateEither(shipped, i));
        // The mark comes before the builder, so the undo at the end of the round covers the
        // builder's creation and deletion as well as whatever was read.
        UNDO_HM_mark_t const mark = UNDO_HM_set_mark("\"Fuzz\"");
        CollisionModelBuilder* builder = CollisionModelBuilderFactory::Create(*part, manager, root);
        builder->SetCollisionModelXMLFile(UString(path));
        std::size_t const objects = OM::LiveObjectCount();
        try {
            builder->commit();
            ++read;
        } catch (Error::Exception const& error) {
            // Handlers are tried in order, so the host's error gets its own branch and any other
            // standard exception ends the test. Both messages print i to tell which input it was.
            ASSERT_EQ(OM::LiveObjectCount(), objects) << "input " << i << ": " << error.askText();
        } catch (std::exception const& error) {
            FAIL() << "input " << i << ": " << error.what();
        }
        OM_delete_object(builder);
        // What was read goes again, so that every input starts from the same manager.
        ASSERT_EQ(UNDO_HM_undo_to_mark(mark, nullptr), 0);
        // Each round sets a new mark, so it is deleted here to keep 300 of them from piling up.
        UNDO_HM_delete_mark(mark, nullptr);
    }
    // The mutations must leave readable files too, or the run would test the schema only (the reader
    // refuses most: every ID and clearance of this file matters).
    EXPECT_GT(read, 5);
}
