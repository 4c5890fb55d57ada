// The registries and the recorder: records by name, registrations at load, the recorded lines of host
// and test calls, nesting, pauses, the exception hand-back and the entry guard.
#include "JournalTestClasses.hpp"

#include "journal/Velk_HostAutomation.hpp"
#include "journal/Velk_Journal.hpp"
#include "journal/Velk_Property.hpp"

#include "display/Velk_Display.hpp"
#include "expressions/Velk_Expression.hpp"
#include "features/Velk_Direction.hpp"
#include "om/Velk_ObjectManager.hpp"
#include "part/Velk_Part.hpp"
#include "system/Velk_Log.hpp"
#include "system/Velk_Memory.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace Velk;
using namespace Velk::Korr;
using json = nlohmann::json;

namespace {

// Shared setup for the recorder tests. Each starts from a reset session with an empty in-memory
// recording and compares the lines its own calls leave behind.
class RecorderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        OM::ResetSession();
        Velk::Test::Arrow::EnsureRegistered();
        // Started last, so the first journalled call of a test takes sequence number 1 and the
        // first object it makes the handle @1.
        Journal::StartRecordingToMemory();
    }
    void TearDown() override { Journal::StopRecording(); }

    /// The recorded records (header and binds left out), parsed.
    static std::vector<json> Records()
    {
        // Parses the lines anew on each call, so the result is a snapshot: ask again after further
        // calls. A line that is not valid JSON throws and fails the test.
        std::vector<json> records;
        for (std::string const& line : Journal::RecordedLines()) {
            json record = json::parse(line);
            if (record.contains("seq"))
                records.push_back(record);
        }
        return records;
    }

    PART_part* NewPart()
    {
        PART_part* part = nullptr;
        // Goes through the journalled interface, so the new part is itself the first record and
        // needs no bind line. Tests using this helper therefore find their own calls from index 1
        // on.
        auto* session = ClassInitializer::GetJournalled<ISessionInterface>(SessionClassName);
        EXPECT_EQ(session->NewPart("/tmp/unsaved/line.vprt", &part), 0);
        return part;
    }
};

TEST_F(RecorderTest, LookupsAndCreatesOfOneNameGiveOneRecordThatOutlivesItsDestruction)
{
    // A lookup makes the record but does not count as creating the class; the later create fills
    // in that same record.
    Korr_type_class_s* looked = Korr_lookup_or_create_class("Test.Records.Child");
    EXPECT_FALSE(Korr_is_class_created("Test.Records.Child"));
    // A class may be created before its parent exists.
    Korr_type_class_s* created = Korr_create_class("Test.Records.Child", "Test.Records.Parent");
    EXPECT_EQ(looked, created);
    EXPECT_TRUE(Korr_is_class_created("Test.Records.Child"));
    EXPECT_EQ(Korr_ask_parent_class_name("Test.Records.Child"), "Test.Records.Parent");
    Korr_create_class("Test.Records.Parent", "VornOpen.Object");
    // The chain is followed by name when asked, so creating the parent after the child is enough:
    // Child, Parent, VornOpen.Object.
    EXPECT_TRUE(Korr_class_derives_from("Test.Records.Child", "VornOpen.Object"));

    Korr_destroy_class("Test.Records.Child", "Test.Records.Parent");
    EXPECT_FALSE(Korr_is_class_created("Test.Records.Child"));
    // Destroying only takes back the created state. The record keeps its address, so pointers got
    // from earlier lookups still lead to it.
    EXPECT_EQ(Korr_lookup_or_create_class("Test.Records.Child"), looked);

    Korr_type_enum_s* type = Korr_lookup_or_create_enum("Test.Records.Kind", 4);
    Korr_add_enum_member(type, "Linear", 0);
    Korr_add_enum_member(type, "Rotary", 1);
    System::LogCapture log;
    // The second "Rotary" is logged and dropped: the member stays at 1 and does not become 5.
    Korr_add_enum_member(type, "Rotary", 5);
    EXPECT_TRUE(log.Contains("keeps value 1"));
    int value = -1;
    EXPECT_TRUE(Korr_ask_enum_member_value(type, "Rotary", &value));
    EXPECT_EQ(value, 1);
    EXPECT_EQ(Korr_lookup_or_create_enum("Test.Records.Kind", 4), type);
}

TEST_F(RecorderTest, RegistrationsKeepTheFirstOfTwoAndNeverThrow)
{
    // Both objects give the same hash, so only their addresses can show which of the two was kept.
    static struct Face final : IKRInterface {
        std::uint32_t GetInterfaceHash() const override { return 7; }
    } first, second;
    System::LogCapture log;
    {
        // Both names are registered twice within this scope, and the destructors at its end take
        // the registrations back, which the checks after it look at.
        ClassInitializer one("Test.Registrations.Twice", &first, &first);
        ClassInitializer two("Test.Registrations.Twice", &second, &second);
        EXPECT_EQ(ClassInitializer::GetJournalledInterface("Test.Registrations.Twice"), &first);
        EXPECT_TRUE(log.Contains("registered twice"));
        FileInitializer file("Test.Registrations.File", nullptr, nullptr);
        FileInitializer again("Test.Registrations.File", nullptr, nullptr);
        EXPECT_TRUE(FileInitializer::IsRegistered("Test.Registrations.File"));
    }
    // Both go with the first registration.
    EXPECT_EQ(ClassInitializer::GetJournalledInterface("Test.Registrations.Twice"), nullptr);
    EXPECT_FALSE(FileInitializer::IsRegistered("Test.Registrations.File"));
    // Initialising a name that is not registered answers false.
    EXPECT_FALSE(FileInitializer::Initialize("Test.Registrations.File"));

    auto creators = Korr_ask_creator_method_names();
    // Counted rather than searched for, so that a double entry would show. The count is 1 before
    // and after registering the same pair again.
    EXPECT_EQ(std::count(creators.begin(), creators.end(),
                         std::pair<std::string, std::string>(Velk::Test::Arrow::FactoryClass, "CreateArrowBuilder")),
              1);
    Korr_register_creator_method_name(Velk::Test::Arrow::FactoryClass, "CreateArrowBuilder");
    creators = Korr_ask_creator_method_names();
    EXPECT_EQ(std::count(creators.begin(), creators.end(),
                         std::pair<std::string, std::string>(Velk::Test::Arrow::FactoryClass, "CreateArrowBuilder")),
              1);
}

TEST_F(RecorderTest, HostCallsAreRecordedWithTheirArgumentsResultsAndHandles)
{
    PART_part* part = NewPart();
    auto* partFace = ClassInitializer::GetJournalled<IPartInterface>(PartClassName);
    Point3d const origin{1, 2, 3};
    Point3d const along{0.1, 0, 0};
    tag_t direction = 0;
    ASSERT_EQ(partFace->CreateDirection(part, &origin, &along, &direction), 0);
    // A zero vector gives no direction, so this call is refused and serves as the failed record.
    Point3d const zero{0, 0, 0};
    tag_t refused = 0;
    EXPECT_NE(partFace->CreateDirection(part, &origin, &zero, &refused), 0);

    std::vector<json> records = Records();
    // NewPart, the accepted CreateDirection and the refused one: a failed call is recorded too.
    // Asserted because the lines below index into the vector.
    ASSERT_EQ(records.size(), 3u);
    json const& made = records[1];
    EXPECT_EQ(made["seq"], 2);
    EXPECT_EQ(made["depth"], 0);
    EXPECT_EQ(made["class"], "VornOpen.Part");
    EXPECT_EQ(made["member"], "CreateDirection");
    EXPECT_EQ(made["this"]["ptr"], "@1");
    EXPECT_EQ(made["args"][0]["kind"], "struct");
    // Compared as parsed values, so it does not matter whether the numbers were written as 1 or
    // 1.0.
    EXPECT_EQ(made["args"][0]["value"]["values"], json::parse("[1,2,3]"));
    // The written text must read back as exactly the same double, so no digits may be lost.
    EXPECT_EQ(made["args"][1]["value"]["values"][0], 0.1);
    EXPECT_EQ(made["args"][2]["dir"], "result");
    // The part took @1 when it was made, so the new direction is the second handle.
    EXPECT_EQ(made["args"][2]["value"], "@2");
    EXPECT_EQ(made["code"], 0);
    EXPECT_EQ(made["status"], "ok");
    // A failed call keeps its code and writes no result value.
    EXPECT_NE(records[2]["code"], 0);
    EXPECT_FALSE(records[2]["args"][2].contains("value"));
    // The header is compared as raw text, so the order of its keys and its spacing count as well.
    EXPECT_EQ(Journal::RecordedLines().front(), R"({"korr_journal":1,"host":"velk","module":"libtarvicmod"})");
}

TEST_F(RecorderTest, ObjectsTheJournalDidNotMakeAreBoundByLocator)
{
    // Made directly and not through a journalled interface, so the journal meets this part for the
    // first time as part of the recorded call.
    PART_part* part = Part::CreatePart("press_line");
    tag_t direction = 0;
    double const p[3] = {0, 0, 0};
    double const d[3] = {0, 0, 1};
    ASSERT_EQ(DIRR_create_doubles(part->GetTag(), p, d, 0, &direction), 0);
    // The second call overwrites the tag, so direction is now the later of two equal objects. Its
    // locator must end in #1, as they are counted from 0.
    ASSERT_EQ(DIRR_create_doubles(part->GetTag(), p, d, 0, &direction), 0);
    auto* select = SELECT_OBJECT_listFactory::Create(part);
    bool added = false;
    ASSERT_EQ(ClassInitializer::GetJournalled<ISelectObjectListInterface>(SelectObjectListClassName)
                  ->Add(select, direction, &added),
              0);
    EXPECT_TRUE(added);

    auto const& lines = Journal::RecordedLines();
    // The header, three binds and one call. The binds come before the call that uses their
    // handles: the part, then the list the call is made on, then its argument.
    ASSERT_EQ(lines.size(), 5u);
    // The part is bound first: the locators of its objects name it.
    EXPECT_EQ(json::parse(lines[1]), json::parse(R"({"bind":"@1","class":"VornOpen.Part",
              "locator":"part-name:press_line","name":"press_line"})"));
    EXPECT_EQ(json::parse(lines[2]), json::parse(R"({"bind":"@2","class":"VornOpen.SelectObjectList",
              "locator":"@1/Velk::SELECT_OBJECT_list#0"})"));
    EXPECT_EQ(json::parse(lines[3])["locator"], "@1/Velk::DIRECTION_entity#1");
    json call = json::parse(lines[4]);
    EXPECT_EQ(call["this"]["ptr"], "@2");
    EXPECT_EQ(call["args"][0]["value"], "@3");
    EXPECT_EQ(call["args"][1]["value"], true);
}

TEST_F(RecorderTest, NestedCallsAreWrittenWithTheirTopLevelCallInStartOrder)
{
    PART_part* part = NewPart();
    tag_t builder = 0;
    ASSERT_EQ(Velk::Test::Arrow::CreateArrowBuilder(part, &builder), 0);
    auto* arrow = OM::TagCast<Velk::Test::ArrowBuilder>(builder);
    // The creator's initialisation wrote the defaults, paused.
    EXPECT_EQ(arrow->GetLength(), 10.0);
    // These values were set by calls during creation; the record count further down shows that
    // none of them was written.
    EXPECT_EQ(arrow->GetOffset()->GetValue(), 2.5);
    EXPECT_FALSE(arrow->initialising);
    tag_t made = 0;
    ASSERT_EQ(ClassInitializer::GetJournalled<IBuilderInterface>(BuilderClassName)->Commit(builder, &made), 0);
    EXPECT_NE(made, 0u);

    std::vector<json> records = Records();
    // NewPart, CreateArrowBuilder, Commit and the CreateDirection made inside Commit.
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[1]["member"], "CreateArrowBuilder");
    EXPECT_EQ(records[2]["member"], "Commit");
    EXPECT_EQ(records[2]["depth"], 0);
    EXPECT_EQ(records[3]["member"], "CreateDirection");
    EXPECT_EQ(records[3]["depth"], 1);
    // The inner call ends before Commit does, yet stands after it, because the lines follow the
    // order of starting. Its parent field holds the sequence number of Commit.
    EXPECT_EQ(records[3]["parent"], records[2]["seq"]);
    EXPECT_EQ(records[3]["args"][0]["value"]["values"], json::parse("[0,0,2.5]"));
    // Commit hands back the very object its nested call made, so both records must show the same
    // handle.
    EXPECT_EQ(records[2]["args"][0]["value"], records[3]["args"][2]["value"]);
    EXPECT_EQ(Testing::OpenRecordDepth(), 0);
}

TEST_F(RecorderTest, PausedCallsAndCallsNestedUnderThemAreNotWritten)
{
    PART_part* part = NewPart();
    tag_t builder = 0;
    {
        JournalPauser pauser;
        // Pauses are counted: two taken and one released leave one, so the journal is still
        // paused. Leaving the scope gives back the rest.
        pauser.Pause();
        pauser.Pause();
        pauser.ReleasePause();
        EXPECT_TRUE(JournalPauser::IsPaused());
        ASSERT_EQ(Velk::Test::Arrow::CreateArrowBuilder(part, &builder), 0);
        tag_t made = 0;
        // Commit makes a nested CreateDirection, which has to stay out of the journal along with
        // it.
        ASSERT_EQ(ClassInitializer::GetJournalled<IBuilderInterface>(BuilderClassName)->Commit(builder, &made), 0);
    }
    EXPECT_FALSE(JournalPauser::IsPaused());
    auto* arrow = OM::TagCast<Velk::Test::ArrowBuilder>(builder);
    ASSERT_EQ(Velk::Test::Arrow::SetLength(arrow, 3.0), 0);
    std::vector<json> records = Records();
    // Only NewPart and the Length set after the pause are left.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[1]["member"], "Length");
    EXPECT_EQ(records[1]["kind"], "set");
    // Suppressed calls take no sequence numbers.
    EXPECT_EQ(records[1]["seq"], 2);
    // The unjournalled interface records nothing.
    PART_part* other = nullptr;
    // The call does its work all the same: the part is made, while the number of records stays at
    // 2.
    ClassInitializer::GetUnjournalled<ISessionInterface>(SessionClassName)->NewPart("/tmp/other.vprt", &other);
    EXPECT_NE(other, nullptr);
    EXPECT_EQ(Records().size(), 2u);
}

TEST_F(RecorderTest, ErrorsAreHandedBackAsCodesInTheOrderTheHostExpects)
{
    auto& trace = Error::Testing::HandBackTrace();
    struct Case {
        int code;
        std::vector<std::string> calls;
    };
    // The expected hand-back calls per code, in order. A plain 65 is handed back without a report;
    // the other codes are reported first.
    Case const cases[] = {
        {65, {"location", "handback 65 2"}},
        {66, {"location", "report 66", "handback 66 2"}},
        {80000122, {"location", "report 80000122", "handback 80000122 2"}},
        {0, {"location", "handback 65 2"}},  // a std::runtime_error, converted to 65
    };
    for (Case const& c : cases) {
        // The trace is shared and keeps growing, so it is emptied before each case.
        trace.clear();
        int const expected = c.code == 0 ? 65 : c.code;
        EXPECT_EQ(Velk::Test::Arrow::Fail(c.code), expected);
        // Asserted, since the lines below index the trace by the expected length.
        ASSERT_EQ(trace.size(), c.calls.size()) << c.code;
        // The location entry also holds a position that shifts when the source is edited, so only
        // its beginning and its level are compared; the entries after it must match exactly.
        EXPECT_EQ(trace[0].rfind("location tests/journal/JournalTestClasses:", 0), 0u) << trace[0];
        EXPECT_NE(trace[0].find(" level 2"), std::string::npos);
        for (std::size_t i = 1; i < c.calls.size(); ++i)
            EXPECT_EQ(trace[i], c.calls[i]);
        EXPECT_EQ(Records().back()["code"], expected);
        EXPECT_EQ(Testing::OpenRecordDepth(), 0);
    }
    // When the framework itself failed, the error travels on and the record is closed for it.
    Testing::ForceHadException(true);
    EXPECT_THROW(Velk::Test::Arrow::Fail(66), Error::Exception);
    // Taken back at once: while it is set, Fail throws instead of answering its code, which would
    // upset later calls.
    Testing::ForceHadException(false);
    EXPECT_EQ(Records().back()["status"], "rethrown");
    EXPECT_EQ(Testing::OpenRecordDepth(), 0);
}

TEST_F(RecorderTest, AnExceptionEscapingANestedCallLeavesTheStackBalanced)
{
    PART_part* part = NewPart();
    // Crash leaves its record open inside Nest; the next nested call closes it as aborted.
    tag_t builder = 0;
    // Nest answers 0 although Crash failed inside it: the nested failure does not become the
    // result of the outer call.
    EXPECT_EQ(Velk::Test::Arrow::Nest(part, &builder), 0);
    EXPECT_EQ(Testing::OpenRecordDepth(), 0);
    std::vector<json> records = Records();
    std::vector<std::string> shape;
    // Member, depth and status in one string, so a mismatch shows the whole sequence at a glance.
    for (json const& r : records)
        shape.push_back(r["member"].get<std::string>() + "/" + std::to_string(r["depth"].get<int>()) + "/" +
                        r["status"].get<std::string>());
    // Length stands at depth 1, not 2: the record Crash left open was closed before Length was
    // placed, so it did not become its parent.
    EXPECT_EQ(shape, (std::vector<std::string>{"NewPart/0/ok", "Nest/0/ok", "CreateArrowBuilder/1/ok", "Crash/1/aborted",
                                               "Length/1/ok", "Commit/1/ok", "CreateDirection/2/ok"}));

    // Through an exported entry point the exception becomes 65 and the record is closed.
    EXPECT_EQ(Velk::Test::Arrow::XKR_TEST_ARROW_FACTORY_Crash(), 65);
    EXPECT_EQ(Testing::OpenRecordDepth(), 0);
    EXPECT_EQ(Records().back()["member"], "Crash");
    EXPECT_EQ(Records().back()["status"], "aborted");
    EXPECT_EQ(Records().back()["code"], 65);

    // Thrown past every wrapper to a caller without a guard, the open record is closed by the next call.
    EXPECT_THROW(Velk::Test::Arrow::Crash(), int);
    // The open record is expected at this point: nothing has run since that could close it.
    EXPECT_EQ(Testing::OpenRecordDepth(), 1);
    EXPECT_EQ(Velk::Test::Arrow::Fail(65), 65);
    EXPECT_EQ(Testing::OpenRecordDepth(), 0);
    records = Records();
    // Second from the end is Crash, closed late; the last is Fail. Its depth of 0 shows that the
    // closing came before Fail was placed.
    EXPECT_EQ(records[records.size() - 2]["status"], "aborted");
    EXPECT_EQ(records.back()["depth"], 0);
}

TEST_F(RecorderTest, AllocationsAreCountedAndFailuresCanBeInjected)
{
    // The count covers the whole process, so the test compares with the value at its start and not
    // with 0.
    long long const before = SM_ask_live_allocations();
    // A request for 0 bytes still counts as a live block and has to be freed like the others.
    void* a = SM_alloc(0);
    char* text = SM_string_copy("x");
    EXPECT_EQ(SM_ask_live_allocations(), before + 2);
    // Lets one allocation through and then fails one: SM_calloc succeeds, SM_alloc gives null, and
    // the copy of "y" succeeds again.
    SM_fail_allocations(1, 1);
    void* ok = SM_calloc(2, 8);
    EXPECT_NE(ok, nullptr);
    EXPECT_EQ(SM_alloc(8), nullptr);
    char* after = SM_string_copy("y");
    ASSERT_NE(after, nullptr);
    // The casts give the list one element type, void*, which the loop needs to deduce it.
    for (void* block : {a, static_cast<void*>(text), ok, static_cast<void*>(after)})
        SM_free(block);
    SM_free(nullptr);
    // Four blocks were made and four freed. Neither the failed allocation nor freeing null may
    // move the count.
    EXPECT_EQ(SM_ask_live_allocations(), before);
}

}  // namespace
