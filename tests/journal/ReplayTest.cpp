// Replaying journals: a recorded session replayed into a fresh one records the same journal again;
// checking names the record that differs; damaged journals are refused with their line.
#include "JournalTestClasses.hpp"

#include "journal/Velk_HostAutomation.hpp"
#include "journal/Velk_Journal.hpp"

#include "display/Velk_Display.hpp"
#include "expressions/Velk_Expression.hpp"
#include "features/Velk_Direction.hpp"
#include "fixtures/TempDirectory.hpp"
#include "om/Velk_ObjectManager.hpp"
#include "features/Velk_Features.hpp"
#include "part/Velk_Part.hpp"
#include "part/Velk_PartFile.hpp"
#include "system/Velk_Memory.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

using namespace Velk;
using namespace Velk::Korr;
using json = nlohmann::json;

namespace {

// Every element ends with a newline, the last one too, so element i of the vector is line i + 1 of
// the joined text. The tests below rely on this when they turn an index into the line number a
// replay reports.
std::string Join(std::vector<std::string> const& lines)
{
    std::string text;
    for (std::string const& line : lines)
        text += line + "\n";
    return text;
}

std::string Messages(ReplayResult const& result)
{
    return Join(result.messages);
}

// GoogleTest makes a new fixture object for each test, so each one also gets its own m_folder, and
// files with equal names such as again.jnl do not meet between tests.
class ReplayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Objects an earlier test left in the session would spoil the counts per class and the
        // allocation figures compared below.
        OM::ResetSession();
        Velk::Test::Arrow::EnsureRegistered();
    }
    // This runs even when a failed ASSERT leaves a test early, so a recording begun in the test
    // body does not go on into the next test.
    void TearDown() override { Journal::StopRecording(); }

    std::vector<std::string> RecordSession() { return Velk::Test::Arrow::RecordSampleSession(m_folder.Path()); }

    TempDirectory m_folder;
};

// The round trip is judged in three ways: the replay's own check of the recorded results, a second
// journal written during the replay and compared as text, and the objects found in the session
// afterwards.
TEST_F(ReplayTest, AReplayIntoAFreshSessionRecordsTheSameJournal)
{
    std::vector<std::string> const first = RecordSession();
    ASSERT_GT(first.size(), 12u);
    // The count is taken while the recorded session still holds its objects. After the reset and
    // the replay the same objects should be alive again, so an equal count means the replay itself
    // left no allocation behind.
    long long const live = SM_ask_live_allocations();

    OM::ResetSession();
    std::filesystem::path const again = m_folder.Path() / "again.jnl";
    ReplayOptions options;
    options.check = true;
    options.recordPath = again.string();
    ReplayResult result = ReplayJournalText(Join(first), options);
    EXPECT_EQ(result.exitCode, 0) << Messages(result);
    EXPECT_EQ(SM_ask_live_allocations(), live);

    std::ifstream in(again);
    std::vector<std::string> second;
    for (std::string line; std::getline(in, line);)
        second.push_back(line);
    // The comment is not replayed; everything else is equal, line by line.
    std::vector<std::string> expected;
    // Index 0 is passed over here and the first line of the second journal is erased below, so the
    // two opening lines are not compared. With an opening line, a comment and two records in the
    // first journal, expected holds just the two records.
    for (std::size_t i = 1; i < first.size(); ++i)
        if (first[i][0] != '#')
            expected.push_back(first[i]);
    // Erasing begin() of an empty vector is undefined, so a journal that was not written has to
    // end the test here.
    ASSERT_FALSE(second.empty());
    second.erase(second.begin());
    EXPECT_EQ(second, expected);

    // The replayed session holds what the recorded one made: a part with two directions (the one made
    // directly and the commit's) and a point.
    PART_part* part = Part::FindPartByFileName((m_folder.Path() / "line.vprt").string());
    // The part is dereferenced in the next lines, so a missing one must stop the test and not
    // merely be noted.
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(OM::ObjectsOfClass(part->GetTag(), DIRECTION_entityClassId).size(), 2u);
    EXPECT_EQ(OM::ObjectsOfClass(part->GetTag(), POINTClassId).size(), 1u);
}

// A mismatch is a milder outcome than a damaged journal: the replay gives exit code 1, reports the
// record and still runs to the end, whereas a journal it cannot follow gives 2 and stops.
TEST_F(ReplayTest, ACheckNamesTheRecordWhoseValueDiffers)
{
    std::vector<std::string> lines = RecordSession();
    // The getter's recorded result: change it.
    std::size_t changed = 0;
    int seq = 0;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        // The search is on raw text, so it depends on the recorder writing kind directly before
        // member with no space between them.
        if (lines[i].find("\"kind\":\"get\",\"member\":\"Length\"") == std::string::npos)
            continue;
        json record = json::parse(lines[i]);
        seq = record["seq"];
        // Exact equality is meant: the journal must write a double with enough digits to read back
        // as the very same value.
        EXPECT_EQ(record["args"][0]["value"], 1.0 / 3.0);
        record["args"][0]["value"] = 0.3333;
        // dump() without an indent gives a single line, so the edited record keeps its place and
        // the line count does not change.
        lines[i] = record.dump();
        changed = i;
    }
    ASSERT_NE(changed, 0u);
    OM::ResetSession();
    ReplayOptions check;
    check.check = true;
    ReplayResult result = ReplayJournalText(Join(lines), check);
    EXPECT_EQ(result.exitCode, 1);
    // One changed value must give one message; a second would mean that the wrong value had spread
    // to other records.
    ASSERT_EQ(result.messages.size(), 1u) << Messages(result);
    // The space after the number keeps a short one from matching the start of a longer one: "seq 1
    // " is not found in "seq 12 ".
    EXPECT_NE(result.messages[0].find("seq " + std::to_string(seq) + " "), std::string::npos) << result.messages[0];
    EXPECT_NE(result.messages[0].find("expected 0.3333, replayed 0.3333333333333333"), std::string::npos)
        << result.messages[0];
    // The whole journal was replayed all the same.
    EXPECT_EQ(result.replayed, 16);

    // Without checking the same journal matches; within a tolerance too.
    OM::ResetSession();
    // The default options do not compare results, so the altered getter value goes unnoticed.
    EXPECT_EQ(ReplayJournalText(Join(lines)).exitCode, 0);
    OM::ResetSession();
    // 1/3 and 0.3333 differ by about 0.000033, well inside 0.001, so the same altered record now
    // passes the check.
    check.tolerance = 1e-3;
    EXPECT_EQ(ReplayJournalText(Join(lines), check).exitCode, 0);
}

TEST_F(ReplayTest, AHandleNeverBoundStopsTheReplayWithItsLine)
{
    std::vector<std::string> lines = RecordSession();
    std::size_t at = 0;
    // There is no break, so the last match wins. The depth is tested as well because only a
    // top-level Commit is replayed from its own record; a nested one runs inside the call that
    // made it.
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (lines[i].find("\"member\":\"Commit\"") != std::string::npos && lines[i].find("\"depth\":0") != std::string::npos)
            at = i;
    ASSERT_NE(at, 0u);
    json record = json::parse(lines[at]);
    // No record of the sample session binds @99, so the replay has no object to call Commit on.
    record["this"]["tag"] = "@99";
    lines[at] = record.dump();
    OM::ResetSession();
    ReplayResult result = ReplayJournalText(Join(lines), {});
    EXPECT_EQ(result.exitCode, 2);
    // The index counts from 0 and the reported line from 1, hence at + 1.
    EXPECT_NE(Messages(result).find("line " + std::to_string(at + 1) + ": handle @99 is used before it is bound"),
              std::string::npos)
        << Messages(result);
    EXPECT_EQ(result.line, static_cast<int>(at + 1));
    // Nothing after the faulty record ran: the builder was never destroyed.
    EXPECT_EQ(OM::ObjectsOfClass(0, Velk::Test::ArrowBuilderClassId).size(), 1u);
}

// This fixes how little a record needs: seq, depth and code may be absent, comments may come
// before the header or be indented, blank lines are skipped, and handles may be words such as
// @part.
TEST_F(ReplayTest, HandWrittenJournalsNeedNoSequenceResultsOrCodes)
{
    // A result with a value, such as @part, names the object for later records, while the
    // direction's result has none and so is neither named nor compared. The struct's class may
    // stand beside the value or inside it as "struct". Infinity is written as the string "inf"
    // because JSON has no number for it.
    std::string const journal = R"(# written by hand
{"korr_journal":1}

{"class":"VornOpen.Session","member":"NewPart","args":[{"kind":"pathname","name":"filename","value":"hand.vprt"},{"dir":"result","kind":"ptr","name":"part","value":"@part"}]}
  # a direction
{"class":"VornOpen.Part","member":"CreateDirection","this":{"ptr":"@part"},"args":[{"kind":"struct","name":"point","class":"VornOpen.Point3d","value":{"values":[0,0,0]}},{"kind":"struct","name":"direction","value":{"struct":"VornOpen.Point3d","values":[0,1,0]}},{"dir":"result","kind":"tag","name":"direction"}]}
{"class":"Test.ArrowFactory","member":"CreateArrowBuilder","args":[{"kind":"ptr","name":"part","value":"@part"},{"dir":"result","kind":"tag","name":"builder","value":"@b"}]}
{"class":"Test.ArrowBuilder","kind":"set","member":"Length","this":{"ptr":"@b"},"args":[{"kind":"double","name":"length","value":"inf"}]}
{"class":"Test.ArrowBuilder","kind":"get","member":"Length","this":{"ptr":"@b"},"args":[{"dir":"result","kind":"double","name":"length","value":"inf"}],"code":0}
)";
    ReplayOptions check;
    check.check = true;
    // The journal names its part just hand.vprt; the lookup further down shows that such a
    // relative path is taken from this folder.
    check.baseFolder = m_folder.Path().string();
    ReplayResult result = ReplayJournalText(journal, check);
    EXPECT_EQ(result.exitCode, 0) << Messages(result);
    EXPECT_EQ(result.replayed, 5);
    // This must be an ASSERT, since the next line takes element 0 and casts it.
    ASSERT_EQ(OM::ObjectsOfClass(0, Velk::Test::ArrowBuilderClassId).size(), 1u);
    auto* arrow = static_cast<Velk::Test::ArrowBuilder*>(OM::ObjectsOfClass(0, Velk::Test::ArrowBuilderClassId)[0]);
    EXPECT_TRUE(std::isinf(arrow->GetLength()));
    PART_part* part = Part::FindPartByFileName((m_folder.Path() / "hand.vprt").string());
    ASSERT_NE(part, nullptr);
    EXPECT_EQ(OM::ObjectsOfClass(part->GetTag(), DIRECTION_entityClassId).size(), 1u);
}

TEST_F(ReplayTest, BindRecordsFindObjectsOfASavedPartAfterItIsLoadedAgain)
{
    // A part saved with a direction, then reopened: the journal starts with objects it did not make.
    std::string const path = (m_folder.Path() / "saved.vprt").string();
    {
        PART_part* part = Part::CreatePart("saved");
        double const p[3] = {0, 0, 0};
        double const d[3] = {1, 0, 0};
        tag_t direction = 0;
        // Both directions have the same origin and vector, so only their order in the part tells
        // them apart. The journal uses the second one, which makes the final comparison fail if a
        // locator settles for the first match.
        DIRR_create_doubles(part->GetTag(), p, d, 0, &direction);
        DIRR_create_doubles(part->GetTag(), p, d, 0, &direction);
        Part::SavePart(*part, path);
    }
    OM::ResetSession();
    // The part is loaded and the list made before recording starts, so no recorded call creates
    // them and the journal has to bind them by locator.
    PART_part* part = Part::LoadPart(path);
    auto* list = SELECT_OBJECT_listFactory::Create(part);
    tag_t const second = OM::ObjectsOfClass(part->GetTag(), DIRECTION_entityClassId).at(1)->GetOMTag();
    Journal::StartRecordingToMemory();
    auto* listFace = ClassInitializer::GetJournalled<ISelectObjectListInterface>(SelectObjectListClassName);
    bool added = false;
    ASSERT_EQ(listFace->Add(list, second, &added), 0);
    auto* partFace = ClassInitializer::GetJournalled<IPartInterface>(PartClassName);
    Point3d const p{0, 0, 0};
    tag_t point = 0;
    ASSERT_EQ(partFace->CreatePoint(part, &p, &point), 0);
    Journal::StopRecording();
    std::string const journal = Join(Journal::RecordedLines());
    EXPECT_NE(journal.find("\"locator\":\"part:" + path + "\""), std::string::npos) << journal;

    // A fresh session: the bind of the part opens the file; the selection list is made again by the
    // session (lists are transient here), so bind it to the new one by giving it the same place.
    OM::ResetSession();
    PART_part* reopened = Part::LoadPart(path);
    // The journal holds no call that makes the list, so it must exist before the replay reaches
    // the record that binds it.
    auto* newList = SELECT_OBJECT_listFactory::Create(reopened);
    ReplayOptions check;
    check.check = true;
    ReplayResult result = ReplayJournalText(journal, check);
    EXPECT_EQ(result.exitCode, 0) << Messages(result);
    // The expected tag is looked up in the reopened part and not taken from the first session,
    // whose tags belong to objects that the reset removed.
    EXPECT_EQ(newList->GetObjects(),
              std::vector<tag_t>{OM::ObjectsOfClass(reopened->GetTag(), DIRECTION_entityClassId).at(1)->GetOMTag()});
}

// A top-level call that makes objects and names them first in its nested calls: the journal writes no
// bind record inside the group (nothing could find those objects before the call is replayed); the
// replay binds them from the replayed nested call, and later top-level calls use and check them.
TEST_F(ReplayTest, ObjectsFirstNamedByANestedCallAreBoundFromTheReplayedCall)
{
    // Recording begins before the part is made, so every object used here comes from a recorded
    // call and none needs a bind record.
    Journal::StartRecordingToMemory();
    auto* session = ClassInitializer::GetJournalled<ISessionInterface>(SessionClassName);
    auto* listFace = ClassInitializer::GetJournalled<ISelectObjectListInterface>(SelectObjectListClassName);
    PART_part* part = nullptr;
    ASSERT_EQ(session->NewPart((m_folder.Path() / "gather.vprt").c_str(), &part), 0);
    ASSERT_EQ(Velk::Test::Arrow::Gather(part), 0);
    auto lists = OM::ObjectsOfClass(part->GetTag(), OM::ClassIdOf("Velk::SELECT_OBJECT_list"));
    ASSERT_EQ(lists.size(), 1u);
    auto* list = dynamic_cast<SELECT_OBJECT_list*>(lists.front());
    tag_t const direction = OM::ObjectsOfClass(part->GetTag(), DIRECTION_entityClassId).at(0)->GetOMTag();
    int count = 0;
    tag_t* objects = nullptr;
    ASSERT_EQ(listFace->GetObjects(list, &count, &objects), 0);
    // The array that GetObjects hands out belongs to the caller and is released with SM_free.
    SM_free(objects);
    // It starts as true so that the false expected below can only come from the call, which finds
    // the direction already in the list.
    bool added = true;
    ASSERT_EQ(listFace->Add(list, direction, &added), 0);
    EXPECT_FALSE(added);
    Journal::StopRecording();
    std::vector<std::string> const recorded = Journal::RecordedLines();

    std::vector<json> records;
    for (std::size_t i = 1; i < recorded.size(); ++i)
        records.push_back(json::parse(recorded[i]));
    // NewPart, Gather with its nested Add (no bind between them), GetObjects, Add.
    ASSERT_EQ(records.size(), 5u) << Join(recorded);
    for (json const& record : records)
        EXPECT_FALSE(record.contains("bind")) << record.dump();
    EXPECT_EQ(records[1]["member"], "Gather");
    EXPECT_EQ(records[2]["member"], "Add");
    EXPECT_EQ(records[2]["depth"], 1);
    // These two handles appear for the first time in the nested Add. The later top-level records
    // must use the same ones, or the replay could not link them to the objects Gather makes.
    std::string const listHandle = records[2]["this"]["ptr"];
    std::string const directionHandle = records[2]["args"][0]["value"];
    EXPECT_EQ(records[3]["this"]["ptr"], listHandle);
    EXPECT_EQ(records[3]["args"][0]["value"]["values"], json::array({directionHandle}));
    EXPECT_EQ(records[4]["args"][0]["value"], directionHandle);

    // Into a fresh session, checked and recorded again: the same records.
    OM::ResetSession();
    std::filesystem::path const again = m_folder.Path() / "again.jnl";
    ReplayOptions options;
    options.check = true;
    options.recordPath = again.string();
    ReplayResult result = ReplayJournalText(Join(recorded), options);
    EXPECT_EQ(result.exitCode, 0) << Messages(result);
    // Four and not five: the nested Add has no replay of its own, because Gather runs it again.
    EXPECT_EQ(result.replayed, 4);
    std::ifstream in(again);
    std::vector<std::string> second;
    for (std::string line; std::getline(in, line);)
        second.push_back(line);
    // Here the journals are compared whole, the opening line included, as this recording holds no
    // comment that the replay would drop.
    EXPECT_EQ(second, recorded);

    // A handle bound from the nested call is checked where the journal names it again: a list said to
    // hold the part instead of the direction the nested call added is reported at its record.
    Journal::StopRecording();
    OM::ResetSession();
    std::vector<std::string> damaged = recorded;
    // Element 0 of the recorded lines is the header, so damaged[4] is records[3], the GetObjects
    // call.
    json listed = json::parse(damaged[4]);
    // The second argument of NewPart is the part's handle. It is bound and valid, so the replay
    // can run to the end and only the comparison of the list's contents fails.
    listed["args"][0]["value"]["values"] = json::array({records[0]["args"][1]["value"]});
    damaged[4] = listed.dump();
    ReplayOptions check;
    check.check = true;
    result = ReplayJournalText(Join(damaged), check);
    EXPECT_EQ(result.exitCode, 1) << Messages(result);
    ASSERT_EQ(result.messages.size(), 1u) << Messages(result);
    EXPECT_NE(result.messages[0].find("seq " + std::to_string(records[3]["seq"].get<int>()) + " "), std::string::npos)
        << result.messages[0];
}

struct BadJournal {
    const char* name;
    std::string text;
    int line;
    const char* message;
};

TEST_F(ReplayTest, DamagedJournalsAreRefusedWithTheirLineAndNothingAfterRuns)
{
    std::string const header = "{\"korr_journal\":1}\n";
    std::string const newPart =
        R"({"class":"VornOpen.Session","member":"NewPart","args":[{"kind":"pathname","name":"filename","value":"/tmp/x/a.vprt"},{"dir":"result","kind":"ptr","name":"part","value":"@1"}]})"
        "\n";
    // This record follows the fault in several cases. If the replay went on, it would leave a
    // point behind, which the loop looks for; alone after the header it is itself the fault, as
    // nothing has bound @1.
    std::string const point = R"({"class":"VornOpen.Part","member":"CreatePoint","this":{"ptr":"@1"},"args":[{"kind":"struct","name":"point","class":"VornOpen.Point3d","value":{"values":[1,2,3]}},{"dir":"result","kind":"tag","name":"point"}]})"
                              "\n";
    BadJournal const cases[] = {
        {"empty", "", 0, "no header"},
        {"no header", newPart, 1, "no journal header"},
        {"other version", "{\"korr_journal\":2}\n" + newPart, 1, "version 2 is not version 1"},
        {"truncated", header + newPart + newPart.substr(0, 40), 3, "not a JSON record"},
        {"not json", header + "hello\n" + newPart, 2, "not a JSON record"},
        {"unknown class", header + R"({"class":"VornOpen.Nothing","member":"X"})" "\n" + newPart, 2, "unknown class VornOpen.Nothing"},
        {"unknown member", header + R"({"class":"VornOpen.Session","member":"Explode"})" "\n", 2, "unknown member method VornOpen.Session.Explode"},
        {"wrong kind", header + R"({"class":"VornOpen.Session","member":"NewPart","args":[{"kind":"double","name":"filename","value":1},{"dir":"result","kind":"ptr","name":"part"}]})" "\n", 2, "is in double"},
        {"too few", header + R"({"class":"VornOpen.Session","member":"NewPart","args":[{"kind":"pathname","name":"filename","value":"/tmp/x/b.vprt"}]})" "\n" + point, 2, "the record has no argument 2"},
        {"wrong order", header + newPart + R"({"class":"VornOpen.Part","member":"CreatePoint","this":{"ptr":"@1"},"args":[{"dir":"result","kind":"tag","name":"point"},{"kind":"struct","name":"point","class":"VornOpen.Point3d","value":{"values":[1,2,3]}}]})" "\n", 3, "argument 2 (\"point\") is in struct, not result tag"},
        {"value of wrong type", header + newPart + R"({"class":"VornOpen.Part","member":"CreatePoint","this":{"ptr":"@1"},"args":[{"kind":"struct","name":"point","class":"VornOpen.Point3d","value":{"values":[1,"x",3]}},{"dir":"result","kind":"tag","name":"point"}]})" "\n", 3, "is no number"},
        {"struct too short", header + newPart + R"({"class":"VornOpen.Part","member":"CreatePoint","this":{"ptr":"@1"},"args":[{"kind":"struct","name":"point","class":"VornOpen.Point3d","value":{"values":[1,2]}},{"dir":"result","kind":"tag","name":"point"}]})" "\n", 3, "holds 2 values, not the 3"},
        {"unbound handle", header + point, 2, "handle @1 is used before it is bound"},
        {"huge line", header + "{\"x\":\"" + std::string(JournalMaxLineBytes, 'a') + "\"}\n" + newPart, 2, "longer than"},
        {"non-finite number", header + newPart + R"({"class":"VornOpen.Part","member":"CreatePoint","this":{"ptr":"@1"},"args":[{"kind":"struct","name":"point","class":"VornOpen.Point3d","value":{"values":[1,1e999,3]}},{"dir":"result","kind":"tag","name":"point"}]})" "\n", 3, "number overflow"},
        {"non-finite seq", header + R"({"seq":"inf","class":"VornOpen.Session","member":"X"})" "\n", 2, "seq is no integer"},
        {"nested without top", header + R"({"seq":1,"depth":1,"class":"VornOpen.Session","member":"NewPart"})" "\n", 2, "without its top-level call"},
        {"seq backwards", header + R"({"seq":5,"class":"VornOpen.Session","member":"X"})" "\n" R"({"seq":3,"class":"VornOpen.Session","member":"X"})" "\n", 3, "does not follow"},
        {"bind without locator", header + R"({"bind":"@1","class":"VornOpen.Part"})" "\n" + point, 2, "has no locator"},
        {"bind to nothing", header + R"({"bind":"@1","class":"VornOpen.Part","locator":"part-name:absent"})" "\n" + point, 2, "no object at part-name:absent"},
    };
    for (BadJournal const& c : cases) {
        // Some cases run a good NewPart before their fault, so without a reset its part would
        // still be there for the next case.
        OM::ResetSession();
        ReplayResult result = ReplayJournalText(c.text, {});
        EXPECT_EQ(result.exitCode, 2) << c.name;
        std::string const messages = Messages(result);
        EXPECT_NE(messages.find(c.message), std::string::npos) << c.name << ": " << messages;
        if (c.line > 0) {
            EXPECT_NE(messages.find("line " + std::to_string(c.line) + ":"), std::string::npos) << c.name << ": " << messages;
            EXPECT_EQ(result.line, c.line) << c.name;
        }
        // Nothing after the faulty record ran: no point was made.
        EXPECT_TRUE(OM::ObjectsOfClass(0, POINTClassId).empty()) << c.name;
        // A refused record must not leave a call open in the recorder, or records written later
        // would count as nested.
        EXPECT_EQ(Testing::OpenRecordDepth(), 0) << c.name;
    }
}

TEST_F(ReplayTest, TheReplayRefusesToRecordIntoTheJournalItReads)
{
    std::string const path = (m_folder.Path() / "self.jnl").string();
    // The stream is a temporary that is destroyed at the end of this statement, which closes the
    // file before the replay opens it.
    std::ofstream(path) << "{\"korr_journal\":1}\n";
    ReplayOptions options;
    options.recordPath = path;
    ReplayResult result = ReplayJournalFile(path, options);
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_NE(Messages(result).find("cannot be recorded into the journal it reads"), std::string::npos);
    // A journal that cannot be opened gives the same exit code as a damaged one.
    EXPECT_EQ(ReplayJournalFile((m_folder.Path() / "missing.jnl").string()).exitCode, 2);
}

}  // namespace

namespace {

TEST_F(ReplayTest, AnAutotestReplayPrintsTheObjectsItsCallsReturn)
{
    std::vector<std::string> const journal = RecordSession();
    OM::ResetSession();
    std::vector<std::string> printed;
    ReplayOptions options;
    options.autotest = true;
    // The options keep only a pointer, so the vector must outlive the replay that fills it.
    options.autotestLines = &printed;
    ReplayResult result = ReplayJournalText(Join(journal), options);
    EXPECT_EQ(result.exitCode, 0) << Messages(result);
    std::string all = Join(printed);
    // The creator's builder, printed through its class and the classes above it.
    EXPECT_NE(all.find("OBJECT builder @1\n  PROP double length=10\n"), std::string::npos) << all;
    EXPECT_NE(all.find("  CLASS VornOpen.Builder\n"), std::string::npos) << all;
    // The offset is numbered @1 just as the builder is, so the numbers are not one running count
    // over the whole print.
    EXPECT_NE(all.find("OBJECT offset @1\n  PROP double value=2.5\n"), std::string::npos) << all;
}

}  // namespace
