// The argument kinds the Parts use that the host classes do not: enums in and out, UTF-8 text results,
// double arrays in and out, pointer arrays out. A wrapper of every kind is recorded, replayed with
// checking into a fresh session and recorded again, equal line by line.
#include "JournalTestClasses.hpp"

#include "journal/Velk_HostAutomation.hpp"
#include "journal/Velk_Journal.hpp"

#include "fixtures/TempDirectory.hpp"
#include "om/Velk_ObjectManager.hpp"
#include "part/Velk_Part.hpp"
#include "system/Velk_Memory.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>

using namespace Velk;
using namespace Velk::Korr;
using json = nlohmann::json;

namespace {

enum Shape : int { Round = 0, Square = 1 };

// Both records are null until InitializeKinds has run, so the test initialises "Test.Kinds" before
// its first Echo.
Korr_type_class_s* s_kinds = nullptr;
Korr_type_enum_s* s_shape = nullptr;

// Declared ahead because the two functions need each other: Echo hands this one to the recorder,
// and it calls Echo again on replay.
void ReplayEcho(Call& call);

/// Echo(shape, values) -> the other shape, its name, the values doubled, the parts of the session.
int Echo(Shape shape, int count, double const* values, Shape* other, TEXT_s** name, int* doubledCount, double** doubled,
         int* partCount, OM::Object*** parts)
{
    *other = Round;
    *name = nullptr;
    *doubledCount = 0;
    *doubled = nullptr;
    *partCount = 0;
    *parts = nullptr;
    try {
        // The order of the declarations below fixes the argument indices 0 to 5 that ReplayEcho
        // uses. Results are declared by address before they have values, so they must be filled in
        // before Korr_end_call.
        Korr_start_call(s_kinds, "Echo", &ReplayEcho);
        Korr_this_implicit();
        Korr_in_enum(s_shape, &shape, "shape");
        Korr_in_double_array(count, values, "values");
        Korr_result_enum(s_shape, other, "other");
        Korr_result_utf8_string(name, "name");
        Korr_out_double_array(doubledCount, doubled, "doubled");
        Korr_out_ptr_array(Korr_lookup_or_create_class(PartClassName), partCount, parts, "parts");
        Korr_end_of_arguments();
        *other = shape == Round ? Square : Round;
        *name = UString(*other == Round ? "r\xC3\xBCnd" : "square").copy();
        // With no values the array stays null and its count 0, which the caller can free just the
        // same.
        if (count > 0) {
            *doubled = static_cast<double*>(SM_alloc(sizeof(double) * static_cast<std::size_t>(count)));
            for (int i = 0; i < count; ++i)
                (*doubled)[i] = 2 * values[i];
            *doubledCount = count;
        }
        // One element more than needed is allocated, so that a session without parts does not ask
        // for zero bytes.
        std::vector<PART_part*> open = Part::OpenParts();
        *parts = static_cast<OM::Object**>(SM_alloc(sizeof(OM::Object*) * (open.size() + 1)));
        for (std::size_t i = 0; i < open.size(); ++i)
            (*parts)[i] = open[i];
        *partCount = static_cast<int>(open.size());
        Korr_end_call(0);
        return 0;
    } catch (std::exception const& caught) {
        // Turns the exception into a return code, so that no standard exception leaves the
        // wrapper.
        return Korr_hand_back_exception(caught, "tests/journal/ArgumentKindsTest", __LINE__);
    }
}

void ReplayEcho(Call& call)
{
    // An array and its count share one index: 1 for the values, 4 for the doubled ones, 5 for the
    // parts. The cast of the enum result relies on Shape having int as its underlying type.
    call.SetCode(Echo(static_cast<Shape>(call.InEnum(0)), call.InDoubleArrayCount(1), call.InDoubleArray(1),
                      reinterpret_cast<Shape*>(call.ResultEnum(2)), call.ResultUtf8String(3), call.ResultCount(4),
                      call.ResultDoubleArray(4), call.ResultCount(5), call.OutPtrArray<OM::Object>(5)));
}

void InitializeKinds()
{
    s_kinds = Korr_create_class("Test.Kinds", ObjectClassName);
    s_shape = Korr_lookup_or_create_enum("Test.Kinds.Shape", 4);
    Korr_add_enum_member(s_shape, "Round", Round);
    Korr_add_enum_member(s_shape, "Square", Square);
    // The class, kind and name given here must match those that Echo records, since a replay finds
    // its function by them.
    Korr_register_replay_function("Test.Kinds", CallKind::Method, "Echo", 0, nullptr, &ReplayEcho);
}

FileInitializer s_file("Test.Kinds", &InitializeKinds, nullptr);

void FreeResults(TEXT_s* name, double* doubled, OM::Object** parts)
{
    SM_free(name);
    SM_free(doubled);
    SM_free(parts);
}

TEST(ArgumentKindsTest, EveryKindIsRecordedReplayedAndRecordedAgainAlike)
{
    OM::ResetSession();
    // Must follow the session reset and come before the first Echo, which uses the class and enum
    // records.
    FileInitializer::Initialize("Test.Kinds");
    Journal::StartRecordingToMemory();
    auto* session = ClassInitializer::GetJournalled<ISessionInterface>(SessionClassName);
    PART_part* part = nullptr;
    ASSERT_EQ(session->NewPart("/tmp/kinds/one.vprt", &part), 0);
    double const values[] = {0.5, -1e-300, 1e300};
    for (Shape shape : {Round, Square}) {
        Shape other;
        TEXT_s* name;
        int doubledCount, partCount;
        double* doubled;
        OM::Object** parts;
        // Round is sent with three values and Square with none, so both enum members and the empty
        // array are covered in two calls.
        ASSERT_EQ(Echo(shape, shape == Round ? 3 : 0, values, &other, &name, &doubledCount, &doubled, &partCount, &parts), 0);
        FreeResults(name, doubled, parts);
    }
    Journal::StopRecording();
    std::vector<std::string> const first = Journal::RecordedLines();
    // The header, NewPart and the two Echo calls; first[2] is therefore the Round call and
    // first[3] the Square one.
    ASSERT_EQ(first.size(), 4u);
    json const echo = json::parse(first[2]);
    EXPECT_EQ(echo["args"][0]["value"], json::parse(R"({"value":0,"member":"Round"})"));
    EXPECT_EQ(echo["args"][1]["value"]["values"][1], -1e-300);
    EXPECT_EQ(echo["args"][2]["value"]["member"], "Square");
    EXPECT_EQ(echo["args"][3]["kind"], "utf8");
    EXPECT_EQ(echo["args"][3]["value"], "square");
    EXPECT_EQ(echo["args"][4]["dir"], "out");
    EXPECT_EQ(echo["args"][4]["value"]["values"][2], 2e300);
    // The one open part is written as a reference to the object that the NewPart record
    // introduced, not as an address.
    EXPECT_EQ(echo["args"][5]["value"], json::parse(R"({"count":1,"values":["@1"]})"));
    EXPECT_EQ(json::parse(first[3])["args"][3]["value"], "r\xC3\xBCnd");

    OM::ResetSession();
    // Taken after the reset, so that the comparison after the replay covers just what the replay
    // allocated and did not free.
    long long const live = SM_ask_live_allocations();
    TempDirectory folder;
    ReplayOptions options;
    options.check = true;
    options.recordPath = (folder.Path() / "again.jnl").string();
    std::string text;
    for (std::string const& line : first)
        text += line + "\n";
    ReplayResult result = ReplayJournalText(text, options);
    EXPECT_EQ(result.exitCode, 0) << (result.messages.empty() ? "" : result.messages.front());
    EXPECT_EQ(SM_ask_live_allocations(), live);
    std::ifstream in(options.recordPath);
    std::vector<std::string> second;
    for (std::string line; std::getline(in, line);)
        second.push_back(line);
    // The replay recorded itself through the same wrappers, so equal lines show that no argument
    // lost anything on the way, not even 1e300 or -1e-300.
    EXPECT_EQ(second, first);

    // An enum given by its member name in a hand-written record is read through the enum record.
    OM::ResetSession();
    std::string handWritten = "{\"korr_journal\":1}\n" + first[1] + "\n" + first[2] + "\n";
    std::size_t at = handWritten.find("{\"value\":0,\"member\":\"Round\"}");
    ASSERT_NE(at, std::string::npos);
    // Replaces the first match alone, which is the input of the Round call. The number is gone, so
    // the replay has to derive 0 from "Round".
    handWritten.replace(at, std::string("{\"value\":0,\"member\":\"Round\"}").size(), "{\"member\":\"Round\"}");
    ReplayOptions check;
    check.check = true;
    EXPECT_EQ(ReplayJournalText(handWritten, check).exitCode, 0);
}

}  // namespace
