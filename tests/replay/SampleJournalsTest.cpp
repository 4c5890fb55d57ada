// The sample journals of examples/journals, replayed by the built program in the build tree (beside the
// press line parts they open): each checks against its recorded results and records the same records
// again; a changed axis value and a handle never bound are caught; the colliding line's checker results
// appear in the replayed records; each replays alike whichever reader reads its records; no host
// allocation outlives a replay.
#include "ReplayProgram.hpp"

#include "fixtures/TempDirectory.hpp"
#include "journal/Velk_Korr.hpp"
#include "system/Velk_Memory.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;

fs::path const JournalFolder = fs::path(TARVIC_BUILD_ROOT) / "examples" / "journals";

std::vector<std::string> ReadLines(fs::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<fs::path> SampleJournals()
{
    std::vector<fs::path> journals;
    for (auto const& entry : fs::directory_iterator(JournalFolder))
        if (entry.path().extension() == ".jnl")
            journals.push_back(entry.path());
    std::sort(journals.begin(), journals.end());
    return journals;
}

struct Outcome {
    int code = -1;
    std::string out, err;
};

/// Runs the built program in the sample journals' folder.
Outcome RunProgram(std::string const& arguments, TempDirectory const& scratch)
{
    std::string const out = (scratch.Path() / "stdout.txt").string(), err = (scratch.Path() / "stderr.txt").string();
    std::string const command = "cd '" + JournalFolder.string() + "' && '" + TARVIC_REPLAY_PROGRAM + "' " + arguments +
                                " >'" + out + "' 2>'" + err + "'";
    int const status = std::system(command.c_str());
    auto text = [](std::string const& path) {
        std::ifstream in(path);
        std::ostringstream all;
        all << in.rdbuf();
        return all.str();
    };
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text(out), text(err)};
}

std::vector<std::string> Records(std::vector<std::string> const& lines)
{
    std::vector<std::string> records;
    for (std::string const& line : lines)
        if (!line.empty() && line[0] != '#')
            records.push_back(line);
    return records;
}

TEST(SampleJournals, EachChecksAndRecordsTheSameRecordsAgain)
{
    std::vector<fs::path> const journals = SampleJournals();
    ASSERT_GE(journals.size(), 2u);
    TempDirectory scratch;
    for (fs::path const& journal : journals) {
        std::string const again = (scratch.Path() / "again.jnl").string();
        Outcome const outcome = RunProgram("--check --record '" + again + "' " + journal.filename().string(), scratch);
        EXPECT_EQ(outcome.code, 0) << journal << "\n" << outcome.err;
        EXPECT_EQ(outcome.err, "") << journal;
        EXPECT_NE(outcome.out.find("every code and result as recorded"), std::string::npos) << outcome.out;
        EXPECT_EQ(ReadLines(again), Records(ReadLines(journal))) << journal;
    }
}

TEST(SampleJournals, AChangedAxisValueAndAnUnboundHandleAreCaught)
{
    TempDirectory scratch;
    std::vector<std::string> lines = ReadLines(JournalFolder / "01_press_line_cycle.jnl");
    // The tenth step: its OP10 slide value (the second axis) is recorded 1 mm off.
    int seq = 0;
    std::vector<std::string> changed = lines;
    for (std::string& line : changed) {
        if (line.empty() || line[0] != '{' || line.find("\"member\":\"Step\"") == std::string::npos)
            continue;
        json record = json::parse(line);
        if (record["seq"].get<int>() != 14)
            continue;
        seq = record["seq"];
        for (json& argument : record["args"])
            if (argument["name"] == "axisvalues")
                argument["value"]["values"][1] = argument["value"]["values"][1].get<double>() + 1.0;
        line = record.dump();
    }
    ASSERT_EQ(seq, 14);
    std::string changedText, unboundText;
    for (std::string const& line : changed)
        changedText += line + "\n";
    // The driver's handle is never bound: it stands for nothing the journal made or located.
    for (std::string line : lines) {
        if (line.find("\"member\":\"SetStepSize\"") != std::string::npos) {
            json record = json::parse(line);
            record["this"]["tag"] = "@999";
            line = record.dump();
        }
        unboundText += line + "\n";
    }
    // The press model part named by the set-up is missing.
    std::string missingText;
    for (std::string line : lines) {
        if (std::size_t at = line.find("../press_models/press_line.vprt"); at != std::string::npos)
            line.replace(at, 31, "../press_models/missing.vprt");
        missingText += line + "\n";
    }
    // The copies sit beside the samples, so that their path names resolve as the samples' do.
    fs::path const changedPath = JournalFolder / "changed.copy", unboundPath = JournalFolder / "unbound.copy",
                   missingPath = JournalFolder / "missing.copy";
    std::ofstream(changedPath) << changedText;
    std::ofstream(unboundPath) << unboundText;
    std::ofstream(missingPath) << missingText;
    Outcome const differs = RunProgram("--check --quiet changed.copy", scratch);
    Outcome const unbound = RunProgram("--check --quiet unbound.copy", scratch);
    Outcome const missing = RunProgram("--check --quiet missing.copy", scratch);
    fs::remove(changedPath);
    fs::remove(unboundPath);
    fs::remove(missingPath);

    EXPECT_EQ(differs.code, 1) << differs.err;
    EXPECT_NE(differs.err.find("seq 14"), std::string::npos) << differs.err;
    EXPECT_NE(differs.err.find("axisvalues"), std::string::npos) << differs.err;
    EXPECT_EQ(unbound.code, 2) << unbound.err;
    EXPECT_NE(unbound.err.find("@999"), std::string::npos) << unbound.err;
    EXPECT_NE(unbound.err.find("line "), std::string::npos) << unbound.err;
    // The set-up's commit fails where the journal has it succeed, and the setup it would have made cannot
    // be bound: the replay stops there.
    EXPECT_EQ(missing.code, 2) << missing.err;
    EXPECT_NE(missing.err.find("VornOpen.Builder.Commit): code expected 0"), std::string::npos) << missing.err;
    EXPECT_NE(missing.err.find("no object at"), std::string::npos) << missing.err;
}

TEST(SampleJournals, TheCollidingLinesCrashesAppearStayAndClear)
{
    TempDirectory scratch;
    std::string const again = (scratch.Path() / "again.jnl").string();
    Outcome const outcome = RunProgram("--check --record '" + again + "' 04_press_line_crash.jnl", scratch);
    ASSERT_EQ(outcome.code, 0) << outcome.err;
    struct Step {
        double angle;
        std::size_t crashes;
        bool changed;
    };
    std::vector<Step> steps;
    for (std::string const& line : ReadLines(again)) {
        std::optional<Velk::Replay::SimulationStep> step = Velk::Replay::StepOfRecord(line);
        if (step)
            steps.push_back({step->angle, step->crashes.size(), step->changed.value_or(false)});
    }
    ASSERT_EQ(steps.size(), 36u);
    // 10 degrees a step from 10: index 13 is 140 degrees, 14 is 150.
    EXPECT_EQ(steps[13].crashes, 0u);
    EXPECT_EQ(steps[14].crashes, 1u);
    EXPECT_TRUE(steps[14].changed) << "the crash is reported where it starts";
    EXPECT_EQ(steps[15].crashes, 1u);
    EXPECT_FALSE(steps[15].changed) << "the same pair the next step is no change";
    EXPECT_EQ(steps[27].crashes, 0u);
    EXPECT_TRUE(steps[27].changed) << "the change is reported where the crashes stop";
    EXPECT_FALSE(steps[28].changed);
    // The table shows them too.
    EXPECT_NE(outcome.out.find("angle  150.0 |"), std::string::npos);
    EXPECT_NE(outcome.out.find("| OP10 lower die / OP10 upper die (changed)"), std::string::npos) << outcome.out;
}

TEST(SampleJournals, EachReplaysAlikeWhicheverReaderReadsItsRecords)
{
    // A copy of the cycle in other forms the readers take: arguments with their value first, arrays with
    // their values before their count, and one step's axis values left out (null), which a check passes.
    std::string forms;
    for (std::string line : ReadLines(JournalFolder / "01_press_line_cycle.jnl")) {
        line = std::regex_replace(line, std::regex(R"(\{"dir":"result","kind":"double","name":"angle","value":([^}]*)\})"),
                                  R"({"value":$1,"name":"angle","dir":"result","kind":"double"})");
        line = std::regex_replace(line, std::regex(R"(\{"count":([0-9]+),"values":(\[[^\]]*\])\})"), R"({"values":$2,"count":$1})");
        if (line.rfind("{\"seq\":14,", 0) == 0)
            line = std::regex_replace(line, std::regex(R"("name":"axisvalues","value":\{"values":\[[^\]]*\],)"),
                                      R"("name":"axisvalues","value":{"values":null,)");
        forms += line + "\n";
    }
    ASSERT_NE(forms.find(R"("axisvalues","value":{"values":null,"count":4})"), std::string::npos);
    fs::path const formsPath = JournalFolder / "forms.copy";
    std::ofstream(formsPath) << forms;
    std::vector<fs::path> journals = SampleJournals();
    journals.push_back(formsPath);
    TempDirectory scratch;
    for (fs::path const& journal : journals) {
        struct Run {
            int code;
            std::string out, err;
            std::vector<std::string> recorded;
        };
        auto run = [&](bool onePass) {
            std::string const again = (scratch.Path() / "again.jnl").string();
            std::ostringstream out, err;
            Velk::Korr::Testing::ReadRecordsInOnePass(onePass);
            int const code = Velk::Replay::RunReplayProgram({"--check", "--record", again, journal.string()}, out, err);
            Velk::Korr::Testing::ReadRecordsInOnePass(true);
            return Run{code, out.str(), err.str(), ReadLines(again)};
        };
        Run const quick = run(true);
        Run const general = run(false);
        EXPECT_EQ(quick.code, 0) << journal << "\n" << quick.err;
        EXPECT_EQ(quick.code, general.code) << journal;
        EXPECT_EQ(quick.out, general.out) << journal;
        EXPECT_EQ(quick.err, general.err) << journal;
        EXPECT_EQ(quick.recorded, general.recorded) << journal;
    }
    fs::remove(formsPath);
}

TEST(SampleJournals, NoHostAllocationOutlivesAReplay)
{
    for (fs::path const& journal : SampleJournals()) {
        long long const before = SM_ask_live_allocations();
        std::ostringstream out, err;
        EXPECT_EQ(Velk::Replay::RunReplayProgram({"--check", "--quiet", journal.string()}, out, err), 0) << err.str();
        EXPECT_EQ(SM_ask_live_allocations(), before) << journal;
    }
}

}  // namespace
