// Properties by name: values and lists, the property mapper's lazily resolved parents and root owner,
// Korr_set_named_attribute_value along accessors, Korr_traverse_builder_objects over a builder list,
// and the autotest printer walking up the class chain.
#include "JournalTestClasses.hpp"

#include "journal/Velk_HostAutomation.hpp"
#include "journal/Velk_Journal.hpp"
#include "journal/Velk_Property.hpp"

#include "expressions/Velk_Expression.hpp"
#include "om/Velk_ObjectManager.hpp"
#include "part/Velk_Part.hpp"
#include "system/Velk_Log.hpp"
#include "update/Velk_BuilderList.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace Velk;
using namespace Velk::Korr;
using Velk::Test::ArrowBuilder;
using json = nlohmann::json;

namespace {

// Shared setup for the property tests: a reset session, a part named "props" and one ArrowBuilder,
// held both as a tag and as the pointer behind it, because the functions under test take one or
// the other.
class PropertyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        OM::ResetSession();
        Velk::Test::Arrow::EnsureRegistered();
        part = Part::CreatePart("props");
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use builder
        // without checking it for null.
        ASSERT_EQ(Velk::Test::Arrow::CreateArrowBuilder(part, &builderTag), 0);
        builder = OM::TagCast<ArrowBuilder>(builderTag);
    }
    // Runs after each test, including those that started no recording, and after a fatal
    // assertion, so a recording cannot stay on into the next test.
    void TearDown() override { Journal::StopRecording(); }

    PART_part* part = nullptr;
    tag_t builderTag = 0;
    ArrowBuilder* builder = nullptr;
};

/// An owner that knows one name and answers its class for it.
class NamedOwner final : public TaggedObjectPropertyOwner {
public:
    // Keeps the bare pointers, not copies of the text, so the strings must outlive the owner; the
    // tests pass literals. The parent is given by name only and need not be registered yet.
    NamedOwner(const char* className, const char* parent, const char* property)
        : m_className(className), m_property(property)
    {
        PropertyMapper::RegisterPropertyOwner(className, parent, this);
    }
    void ListProperties(OM::Object* object, Property::List& list) override
    {
        // Adds its own name before asking upwards, which fixes the order: the most derived class
        // comes first in the list.
        list.SetValue(m_property, std::make_unique<Property::String>(m_className));
        // The parent is looked up on each call and used without a null check. That relies on the
        // mapper answering with the root owner when the named parent is missing.
        PropertyMapper::GetSuperclassOwner(this)->ListProperties(object, list);
    }
    void ApplyProperties(OM::Object*, Property::List&) override {}
    std::unique_ptr<Property::Value> GetPropertyValue(OM::Object* object, const char* name) override
    {
        // Compares the text, not the pointers, so name must not be null. The value handed back is
        // the class name, which lets a test see which owner in the chain answered.
        if (std::string(name) == m_property)
            return std::make_unique<Property::String>(m_className);
        return PropertyMapper::GetSuperclassOwner(this)->GetPropertyValue(object, name);
    }
    int SetPropertyValue(OM::Object* object, const char* name, Property::Value const* value) override
    {
        // Its own property is accepted with 0 and the value is not stored. Other names take the
        // code of the next owner up, which ends in KORR_UNKNOWN_PROPERTY at the root.
        return std::string(name) == m_property ? 0 : PropertyMapper::GetSuperclassOwner(this)->SetPropertyValue(object, name, value);
    }

private:
    const char* m_className;
    const char* m_property;
};

TEST_F(PropertyTest, EnumValuesKnowTheirMembersAndListsKeepTheirOrder)
{
    // The members come from one comma-separated text, and the blank after the comma does not
    // become part of "All". The value below gets raw pointers to the vector and the map; both are
    // declared before it and so are destroyed after it.
    std::unique_ptr<Property::Enum::StringVector> names(Property::Enum::CreateStringVector("OnlyUnmounted, All"));
    std::unique_ptr<Property::Enum::EnumMap> map(Property::Enum::CreateEnumMap(names.get()));
    EXPECT_EQ(*names, (Property::Enum::StringVector{"OnlyUnmounted", "All"}));
    Property::Enum value(names.get(), map.get());
    // Member values count from 0 in text order, so 1 is "All" and "OnlyUnmounted" is 0.
    value.SetValue(1);
    EXPECT_STREQ(value.GetMemberName(), "All");
    int member = -1;
    EXPECT_TRUE(value.FindMember("OnlyUnmounted", &member));
    EXPECT_EQ(member, 0);
    // A value outside the members is kept, not refused: 7 has no name among the two, so the name
    // is null and Describe falls back to the number.
    value.SetValue(7);
    EXPECT_EQ(value.GetMemberName(), nullptr);
    EXPECT_EQ(value.Describe(), "7");

    Property::List list;
    list.SetValue("B", std::make_unique<Property::Double>(1.5));
    list.SetValue("A", std::make_unique<Property::String>(nullptr));
    // Setting "B" again replaces the value, even by one of another kind, but keeps its first
    // place: the order stays B, A.
    list.SetValue("B", std::make_unique<Property::Logical>(true));
    EXPECT_EQ(list.Names(), (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ(list.GetProperty("B")->GetKind(), Property::Kind::Logical);
    // A property holding a null string is present in the list and says so itself; a name that was
    // not set, such as "C", gives a null pointer instead.
    EXPECT_TRUE(static_cast<Property::String*>(list.GetProperty("A"))->IsNull());
    EXPECT_EQ(list.GetProperty("C"), nullptr);
}

TEST_F(PropertyTest, ParentOwnersAreResolvedWhenAskedAndTheChainEndsInTheRootOwner)
{
    // Must exist before the duplicate registration further down, whose refusal can only be seen in
    // the log.
    System::LogCapture log;
    auto child = std::make_unique<NamedOwner>("Test.Props.Child", "Test.Props.Parent", "own");
    // The parent is not there yet: the root owner answers.
    EXPECT_EQ(PropertyMapper::GetSuperclassOwner(child.get()), PropertyMapper::GetRootOwner());
    // The root owner answers an unknown name with a null value and an unknown set with a code;
    // neither throws.
    EXPECT_EQ(child->GetPropertyValue(builder, "inherited"), nullptr);
    EXPECT_EQ(child->SetPropertyValue(builder, "inherited", nullptr), KORR_UNKNOWN_PROPERTY);
    {
        // The inner scope destroys the parent while the child lives on, so the same child is asked
        // before, during and after the parent's registration.
        NamedOwner parent("Test.Props.Parent", "VornOpen.Builder", "inherited");
        EXPECT_EQ(PropertyMapper::GetSuperclassOwner(child.get()), &parent);
        auto value = child->GetPropertyValue(builder, "inherited");
        ASSERT_NE(value, nullptr);
        // The child does not know "inherited" and passes the question on; the parent's class name
        // as value proves that the parent answered.
        EXPECT_STREQ(static_cast<Property::String*>(value.get())->GetValue(), "Test.Props.Parent");
        Property::List list;
        child->ListProperties(builder, list);
        // Exactly two names: the owners above the parent add nothing of their own.
        EXPECT_EQ(list.Names(), (std::vector<std::string>{"own", "inherited"}));
        // A second owner for a class is refused without throwing.
        NamedOwner again("Test.Props.Parent", "VornOpen.Builder", "other");
        EXPECT_TRUE(log.Contains("a second property owner for Test.Props.Parent"));
        EXPECT_EQ(PropertyMapper::GetOwner("Test.Props.Parent"), &parent);
    }
    // Gone with its destruction.
    EXPECT_EQ(PropertyMapper::GetSuperclassOwner(child.get()), PropertyMapper::GetRootOwner());
}

TEST_F(PropertyTest, NamedAttributesAreFollowedThroughAccessorsAndReadAsTheirKind)
{
    // Started only after the fixture made the builder, so its creation is not among the lines
    // checked below.
    Journal::StartRecordingToMemory();
    Korr_set_named_attribute_value(builder, "Length", "+12.5");
    // The path is matched without regard to case. Its first part is an accessor giving the
    // expression, its last part the attribute set on it; "-3e2" is read as -300.
    Korr_set_named_attribute_value(builder, "offset.value", "-3e2");
    // The attribute decides how the text is read: Length needs a number, while Label takes the
    // text as it stands.
    Korr_set_named_attribute_value(builder, "Label", "plain text");
    EXPECT_EQ(builder->GetLength(), 12.5);
    EXPECT_EQ(builder->GetOffset()->GetValue(), -300.0);
    EXPECT_EQ(builder->GetLabel(), "plain text");
    // Sets through the journalled setters are recorded; the accessor's getter is not.
    std::vector<std::string> members;
    // The header and the bind lines carry no "seq" and have no member to read, so they are passed
    // over.
    for (std::string const& line : Journal::RecordedLines())
        if (line.find("\"seq\"") != std::string::npos)
            members.push_back(json::parse(line)["class"].get<std::string>() + "." + json::parse(line)["member"].get<std::string>());
    EXPECT_EQ(members, (std::vector<std::string>{"Test.ArrowBuilder.Length", "VornOpen.Expression.Value", "Test.ArrowBuilder.Label"}));

    struct Bad {
        const char* path;
        const char* text;
    };
    // In turn: a comma instead of a point, an empty text, a number beyond the range of double, an
    // unknown attribute, an unknown accessor, a path ending in a dot, and a text that is no
    // number. They share one code, so the message is printed to tell them apart.
    for (Bad const& bad : {Bad{"Length", "12,5"}, Bad{"Length", ""}, Bad{"Length", "1e999"}, Bad{"Nothing", "1"},
                           Bad{"Nothing.Value", "1"}, Bad{"Offset.", "1"}, Bad{"Offset.Value", "x"}}) {
        try {
            Korr_set_named_attribute_value(builder, bad.path, bad.text);
            ADD_FAILURE() << bad.path << " = " << bad.text << " was accepted";
        } catch (Error::Exception const& e) {
            EXPECT_EQ(e.askCode(), KORR_BAD_ATTRIBUTE_VALUE) << bad.path << " = " << bad.text << ": " << e.askText();
        }
    }
    // A refused text must leave the old value whole: "12,5" may not set the 12 it starts with.
    EXPECT_EQ(builder->GetLength(), 12.5);
    EXPECT_EQ(builder->GetOffset()->GetValue(), -300.0);
}

// A list builder's entries get the entry class's initialisation when the list builder is traversed.
ReplayFunction ListGetterFor(UICOMPKR_list* list)
{
    // Being static, the list can be used by the lambda without a capture. There is one slot for
    // all getters, so a second call would change what the earlier getter answers.
    static UICOMPKR_list* s_list = nullptr;
    s_list = list;
    return [](Call& call) {
        *call.ResultPtr<UICOMPKR_list>(0) = s_list;
        call.SetCode(0);
    };
}

TEST_F(PropertyTest, TraversingABuilderInitialisesTheEntryBuildersOfItsLists)
{
    UICOMPKR_list* list = UICOMPKR_listFactory::object(part->GetTag());
    ArrowBuilder* first = ArrowBuilder::Create(part);
    ArrowBuilder* second = ArrowBuilder::Create(part);
    list->append(first);
    // A null entry in the middle: the traversal has to step over it and still reach the second
    // builder.
    list->append(nullptr);
    list->append(second);
    // The list class names the class of its entries, and the next line ties the list object to
    // that list class. Together they tell the traversal which initialisation the entries need.
    Korr_lookup_or_create_template_class("Test.ArrowBuilderList", ObjectListClassName, "Test.ArrowBuilder");
    Korr_note_object_class(list->GetOMTag(), "Test.ArrowBuilderList");
    Korr_type_class_s* listBuilder = Korr_create_class("Test.ArrowListBuilder", BuilderClassName);
    Korr_declare_ptr_property_accessor(listBuilder, "Builders", ListGetterFor(list), 0, true);
    // ArrowBuilder::Create alone sets no defaults. This check makes sure the 10 seen below comes
    // from the traversal.
    EXPECT_EQ(first->GetLength(), 0.0);
    // The fixture's builder stands in as the traversed object; the getter answers with the list
    // whatever object it is asked about.
    Korr_traverse_builder_objects(listBuilder, builderTag, true);
    EXPECT_EQ(first->GetLength(), 10.0);
    EXPECT_EQ(second->GetOffset()->GetValue(), 2.5);
    EXPECT_FALSE(JournalPauser::IsPaused());
}

TEST_F(PropertyTest, TheAutotestPrintWalksUpTheClassChainAndIntoSubobjects)
{
    Autotest::m_subobjectNesting = 1;
    std::vector<std::string> lines = Autotest::Print("Test.ArrowBuilder", builderTag, "builder");
    // The nesting is a static that outlives the test, and the second print below depends on its
    // being 0 again.
    Autotest::m_subobjectNesting = 0;
    std::string all;
    for (std::string const& line : lines)
        all += line + "\n";
    EXPECT_EQ(lines.front(), "OBJECT builder @1") << all;
    // The closing line break belongs to the search: without it, length=100 would match as well.
    EXPECT_NE(all.find("  PROP double length=10\n"), std::string::npos) << all;
    EXPECT_NE(all.find("  SUBOBJECT Offset @2 VornOpen.Expression\n"), std::string::npos) << all;
    EXPECT_NE(all.find("PROP double value=2.5\n"), std::string::npos) << all;
    EXPECT_NE(all.find("  CLASS VornOpen.Builder\n"), std::string::npos) << all;
    EXPECT_NE(all.find("  CLASS VornOpen.Object\n"), std::string::npos) << all;
    EXPECT_EQ(lines.back(), "END") << all;
    // Without nesting no subobjects; printing is off outside a print run.
    std::vector<std::string> flat = Autotest::Print("Test.ArrowBuilder", builderTag, "builder");
    for (std::string const& line : flat)
        EXPECT_EQ(line.find("SUBOBJECT"), std::string::npos) << line;
    EXPECT_FALSE(Autotest::APIPrintEnabled("Test.ArrowBuilder"));
}

}  // namespace

namespace {

TEST_F(PropertyTest, AnAccessorWhoseGetterDoesNotFitLeavesLaterErrorsHandedBackAsCodes)
{
    // A tag accessor whose getter asks for a pointer result: the path cannot be followed.
    Korr_type_class_s* cls = Korr_create_class("Test.Props.Misdeclared", Velk::Test::Arrow::BuilderClass);
    Korr_declare_tag_property_accessor(cls, "Wrong", [](Call& call) { *call.ResultPtr<OM::Object>(0) = nullptr; }, 0, false);
    // The path is looked up from the class noted for the object, so the builder is given the class
    // that declares "Wrong".
    Korr_note_object_class(builderTag, "Test.Props.Misdeclared");
    ASSERT_EQ(Korr_ask_object_class(builderTag), "Test.Props.Misdeclared");
    try {
        Korr_set_named_attribute_value(builder, "Wrong.Value", "1");
        ADD_FAILURE() << "a path through a misdeclared accessor was followed";
    } catch (Error::Exception const& e) {
        EXPECT_EQ(e.askCode(), KORR_BAD_ATTRIBUTE_VALUE);
        // Other bad paths give the same code; only the text shows that the accessor was found but
        // led to no object.
        EXPECT_NE(e.askText().find("gives no object"), std::string::npos) << e.askText();
    }
    // The framework's failure did not travel on: a failing call still answers its code.
    EXPECT_EQ(Velk::Test::Arrow::Fail(66), 66);
    EXPECT_EQ(Testing::OpenRecordDepth(), 0);
}

}  // namespace
