// Closing a set-up press line through the real module: closing every open part leaves the session as
// a fresh one leaves it (objects, host allocations, collision toolkit objects and facet lists, kernel
// bodies), and the line opened again from its file steps as it did before it was closed (and as the same
// file opened in a fresh session). A journal that closes a part and opens its file again replays and
// checks, and the closed part's handle then names nothing.
#include "PressCycle.hpp"
#include "ReplayProgram.hpp"

#include "fixtures/SetUpPressLine.hpp"

#include "collision/Velk_Mire.hpp"
#include "journal/Velk_HostAutomation.hpp"
#include "journal/Velk_Journal.hpp"
#include "om/Velk_ObjectManager.hpp"
#include "part/Velk_PartFile.hpp"
#include "solid/Velk_Kernel.hpp"
#include "system/Velk_Memory.hpp"
#include "tarvicmod/collision/ind/Tarvic_CollisionCrash.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace Velk;
using namespace Velk::Tarvic;

struct Counters {
    std::size_t objects;
    long long allocations;
    long toolkitObjects, facetLists;
    std::size_t kernelBodies;
    bool operator==(Counters const&) const = default;
};

Counters Now()
{
    MIRE_Statistics_s const toolkit = MIRE_AskStatistics();
    return {OM::LiveObjectCount(), SM_ask_live_allocations(), toolkit.liveObjects, toolkit.liveFacetLists,
            Solid::AskLiveKernelBodyCount()};
}

std::ostream& operator<<(std::ostream& out, Counters const& c)
{
    return out << c.objects << " objects, " << c.allocations << " allocations, " << c.toolkitObjects
               << " toolkit objects, " << c.facetLists << " facet lists, " << c.kernelBodies << " kernel bodies";
}

/// The axis values and crashes of each 10-degree step of the line's cycle, with a checker on "Press"; the
/// driver and the checker stay in the line's part.
std::vector<std::string> StepCycle(PART_part& line)
{
    auto const [driver, checker] = Velk::Test::DrivePressCycle(line);
    if (driver == nullptr)
        return {};
    std::vector<std::string> steps;
    for (int i = 0; i < 36; ++i) {
        driver->StepForward();
        std::string step = std::to_string(std::lround(driver->GetCurrentAngle().GetValue())) + ":";
        for (auto const& [name, value] : driver->GetSimulationController()->GetCurrentAxesValues())
            step += " " + name.utf8() + "=" + std::to_string(value);
        step += " |";
        for (CollisionCrash const* crash : checker->GetCollisionCrashes()) {
            auto const [first, second] = crash->GetCrashName();
            step += " " + first.utf8() + " / " + second.utf8();
        }
        steps.push_back(step + (checker->HasCollisionCrashesChanged() ? " (changed)" : ""));
    }
    return steps;
}

/// Closes the open parts, each once no other open part uses it (the line before its press model part).
void CloseEveryPart()
{
    for (bool closed = true; closed;) {
        closed = false;
        for (PART_part* part : Part::OpenParts())
            if (!closed && PART_close(part->GetTag()) == 0)
                closed = true;
    }
    EXPECT_TRUE(Part::OpenParts().empty());
}

TEST(ClosePart, ClosingEveryPartOfASetUpLineFreesWhatItHeldAndItsFileStepsTheSame)
{
    TempDirectory directory;
    Velk::Test::SamplePressLinePaths const paths = Velk::Test::WriteSamplePressModelPart(directory, "press_line_crash");
    Counters const fresh = Now();
    ASSERT_EQ(fresh.objects, 0u);

    PART_part* line = Velk::Test::SetUpPressLine(paths);
    std::string const file = (directory.Path() / "line.vprt").string();
    Part::SavePart(*line, file);
    std::vector<std::string> const stepped = StepCycle(*line);
    ASSERT_EQ(stepped.size(), 36u);
    EXPECT_NE(stepped[14].find("| OP10 lower die / OP10 upper die (changed)"), std::string::npos) << stepped[14];
    ASSERT_NE(Now(), fresh);

    // The driver, the checker and their toolkit objects go with the line.
    CloseEveryPart();
    EXPECT_EQ(Now(), fresh);

    // Opened again (its press model part with it, as a component): the same steps and crashes.
    std::vector<std::string> const reopened = StepCycle(*Part::LoadPart(file));
    EXPECT_EQ(reopened, stepped);
    CloseEveryPart();
    EXPECT_EQ(Now(), fresh);

    OM::ResetSession();
    EXPECT_EQ(StepCycle(*Part::LoadPart(file)), reopened);
    OM::ResetSession();
}

TEST(ClosePart, AJournalThatClosesAPartAndOpensItsFileAgainReplays)
{
    using namespace Velk::Korr;
    TempDirectory folder;
    std::string const file = (folder.Path() / "session.vprt").string();
    OM::ResetSession();
    Journal::StartRecordingToMemory();
    auto* session = ClassInitializer::GetJournalled<ISessionInterface>(SessionClassName);
    auto* partFace = ClassInitializer::GetJournalled<IPartInterface>(PartClassName);
    PART_part* part = nullptr;
    EXPECT_EQ(session->NewPart(file.c_str(), &part), 0);
    Point3d const origin{1, 2, 3}, along{0, 0, 1};
    tag_t made = 0;
    EXPECT_EQ(partFace->CreateDirection(part, &origin, &along, &made), 0);
    EXPECT_EQ(session->SavePart(part, nullptr), 0);
    tag_t const closed = part->GetTag();
    EXPECT_EQ(session->ClosePart(part), 0);
    PART_part* reopened = nullptr;
    EXPECT_EQ(session->OpenPart(file.c_str(), &reopened), 0);
    ASSERT_NE(reopened, nullptr);
    EXPECT_NE(reopened->GetTag(), closed);  // loaded from the file, not the part that was open
    EXPECT_EQ(OM::ObjectsOfClass(reopened->GetTag(), OM::ClassIdOf("Velk::DIRECTION_entity")).size(), 1u);
    Journal::StopRecording();
    std::vector<std::string> const recorded = Journal::RecordedLines();
    OM::ResetSession();

    auto write = [&folder](const char* name, std::vector<std::string> const& lines) {
        std::string text;
        for (std::string const& line : lines)
            text += line + "\n";
        return folder.Write(name, text);
    };
    std::string const journal = write("session.jnl", recorded);
    std::string const again = (folder.Path() / "again.jnl").string();
    std::ostringstream out, err;
    EXPECT_EQ(Replay::RunReplayProgram({"--check", "--record", again, journal}, out, err), 0) << err.str();
    EXPECT_NE(out.str().find("every code and result as recorded"), std::string::npos) << out.str();
    std::ifstream in(again);
    std::vector<std::string> replayed;
    for (std::string line; std::getline(in, line);)
        replayed.push_back(line);
    EXPECT_EQ(replayed, recorded);

    // Calls on the closed part's handle, as a journal written by hand may have them (a caller's pointer to
    // the part is as void as after a deletion, so only a journal can name it again): the handle names
    // nothing now, each call answers so, and the check names both records.
    std::vector<std::string> stale = recorded;
    stale.push_back(R"({"seq":6,"depth":0,"class":"VornOpen.Session","kind":"method","member":"SavePart","this":null,)"
                    R"("args":[{"dir":"in","kind":"ptr","name":"part","class":"VornOpen.Part","value":"@1"},)"
                    R"({"dir":"in","kind":"pathname","name":"filename","value":null}],"code":68,"status":"ok"})");
    stale.push_back(R"({"seq":7,"depth":0,"class":"VornOpen.Session","kind":"method","member":"ClosePart","this":null,)"
                    R"("args":[{"dir":"in","kind":"ptr","name":"part","class":"VornOpen.Part","value":"@1"}],)"
                    R"("code":68,"status":"ok"})");
    std::ostringstream staleOut, staleErr;
    EXPECT_EQ(Replay::RunReplayProgram({"--check", write("stale.jnl", stale)}, staleOut, staleErr), 1);
    for (const char* record : {"seq 6 (line 7, VornOpen.Session.SavePart): argument \"part\" is @1, an object deleted or closed "
                               "before this call",
                               "seq 7 (line 8, VornOpen.Session.ClosePart): argument \"part\" is @1, an object deleted or closed "
                               "before this call"})
        EXPECT_NE(staleErr.str().find(record), std::string::npos) << staleErr.str();
    EXPECT_EQ(staleErr.str().find("code expected"), std::string::npos) << staleErr.str();
    OM::ResetSession();
}

}  // namespace
