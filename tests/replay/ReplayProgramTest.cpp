// tarvic-replay run as the built program on journals of the host's own classes: recorded journals
// replay and check, re-recording gives the same records, damaged copies are refused with their line,
// and path names are read against the journal's folder.
#include "ReplayProgram.hpp"

#include "fixtures/TempDirectory.hpp"
#include "journal/Velk_HostAutomation.hpp"
#include "journal/Velk_Journal.hpp"
#include "om/Velk_ObjectManager.hpp"
#include "system/Velk_Memory.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

using namespace Velk;
using namespace Velk::Korr;

// The code starts at -1, which is no exit status a program can give, so an outcome that was never
// filled in matches none of the codes 0, 1 and 2 the tests expect.
struct Outcome {
    int code = -1;
    std::string out, err;
};

// Binary mode keeps the bytes as the program wrote them, so carriage returns survive for
// comparison. A file that cannot be opened gives an empty string, not an error.
std::string ReadText(std::filesystem::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Undoes Join: the newline after the last line ends that line and adds no empty one, so "a\nb\n"
// gives two lines.
std::vector<std::string> Lines(std::string const& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The last line gets its newline too, so the text is a complete journal file and
// Lines(Join(lines)) gives the same lines back, as long as none holds a newline itself.
std::string Join(std::vector<std::string> const& lines)
{
    std::string text;
    for (std::string const& line : lines)
        text += line + "\n";
    return text;
}

// Google Test builds a new fixture object for each test, so each has its own folder and no file of
// one test can satisfy an existence check in another.
class ReplayProgramTest : public ::testing::Test {
protected:
    /// Runs the built program with the arguments (each quoted) in the test's folder.
    Outcome Run(std::vector<std::string> const& arguments) const
    {
        // The cd makes relative names in the arguments, such as "session.jnl", mean files in the
        // test's folder. The single quotes keep the shell from splitting or expanding an argument,
        // which therefore must not contain a single quote.
        std::string command = "cd '" + folder.Path().string() + "' && '" + TARVIC_REPLAY_PROGRAM + "'";
        for (std::string const& argument : arguments)
            command += " '" + argument + "'";
        // Each run overwrites these two files, so their text is copied into the Outcome before
        // returning and earlier outcomes stay valid after a later run.
        std::string const out = (folder.Path() / "stdout.txt").string(), err = (folder.Path() / "stderr.txt").string();
        int const status = std::system((command + " >'" + out + "' 2>'" + err + "'").c_str());
        Outcome outcome;
        // On POSIX std::system returns a wait status, not the exit code: on Linux an exit with 2
        // comes back as 512, from which WEXITSTATUS takes the 2.
        outcome.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        outcome.out = ReadText(out);
        outcome.err = ReadText(err);
        return outcome;
    }

    /// A session recorded through the host's interfaces: a new part, a point and a direction in it, the
    /// part saved, a look-up that fails. Every record carries its results.
    std::vector<std::string> RecordSession() const
    {
        // Starts from an empty session, so that nothing an earlier test left open in this process
        // mixes with the recorded part.
        OM::ResetSession();
        Journal::StartRecordingToMemory();
        // Becomes a line starting with '#', which takes a line of the journal but is not one of
        // its records.
        Journal::WriteComment("a session of the host's own classes");
        auto* session = ClassInitializer::GetJournalled<ISessionInterface>(SessionClassName);
        auto* partFace = ClassInitializer::GetJournalled<IPartInterface>(PartClassName);
        PART_part* part = nullptr;
        EXPECT_EQ(session->NewPart((folder.Path() / "session.vprt").c_str(), &part), 0);
        // The third coordinate is the double that 0.1 + 0.2 gives, not the one nearest 0.3. It
        // needs all 17 digits in the text to be read back as the same value.
        Point3d const origin{0.1, 0.2, 0.30000000000000004};
        Point3d const along{0, 0, 1};
        tag_t made = 0;
        EXPECT_EQ(partFace->CreatePoint(part, &origin, &made), 0);
        EXPECT_EQ(partFace->CreateDirection(part, &origin, &along, &made), 0);
        EXPECT_EQ(session->SavePart(part, nullptr), 0);
        tag_t found = 0;
        // The fifth call, so its record is seq 5. Its failure code is the one
        // DamagedCopiesAreRefusedWithTheirRecord turns into 0.
        EXPECT_EQ(partFace->FindObject(part, "nothing", "Velk::DIRECTION_entity", &found), KORR_OBJECT_NOT_FOUND);
        Journal::StopRecording();
        std::vector<std::string> lines = Journal::RecordedLines();
        OM::ResetSession();
        return lines;
    }

    TempDirectory folder;
};

TEST_F(ReplayProgramTest, CommandLine)
{
    // None of the journals named here is in the folder. The option, journal count and module
    // errors must therefore be reported even where the journal could not be read either.
    struct Case {
        std::vector<std::string> arguments;
        int code;
        const char* out;
        const char* err;
    } const cases[] = {
        {{"--help"}, 0, "usage: tarvic-replay", ""},
        {{}, 2, "", "no journal given"},
        {{"--fast", "a.jnl"}, 2, "", "unknown option --fast"},
        {{"a.jnl", "--record"}, 2, "", "--record needs a file name"},
        {{"--record", "again.jnl", "a.jnl", "b.jnl"}, 2, "", "--record takes the replay of one journal, not of 2"},
        {{"--module", "/nonexistent/libtarvicmod.so", "a.jnl"}, 2, "", "cannot load the module /nonexistent/libtarvicmod.so"},
        {{"missing.jnl"}, 2, "", "cannot read the journal"},
    };
    for (Case const& c : cases) {
        Outcome const outcome = Run(c.arguments);
        // Labels a failure by the first argument; front() must not be called on the empty list of
        // the second case.
        std::string const shown = c.arguments.empty() ? "(none)" : c.arguments.front();
        EXPECT_EQ(outcome.code, c.code) << shown << "\n" << outcome.err;
        EXPECT_NE(outcome.out.find(c.out), std::string::npos) << shown << "\n" << outcome.out;
        EXPECT_NE(outcome.err.find(c.err), std::string::npos) << shown << "\n" << outcome.err;
    }
    EXPECT_NE(Run({"--help"}).out.find("examples:"), std::string::npos);
}

TEST_F(ReplayProgramTest, ARecordedJournalChecksAndRecordsTheSameRecordsAgain)
{
    std::vector<std::string> const recorded = RecordSession();
    std::string const journal = folder.Write("session.jnl", Join(recorded));
    // Recording has already saved this file. With it gone, finding it after the run proves that
    // the replay itself saved the part.
    std::filesystem::remove(folder.Path() / "session.vprt");

    // The five records are NewPart, CreatePoint, CreateDirection, SavePart and FindObject; the
    // header and the comment are not counted.
    Outcome const checked = Run({"--check", "--record", "again.jnl", "session.jnl"});
    EXPECT_EQ(checked.code, 0) << checked.err;
    EXPECT_NE(checked.out.find("session.jnl: 5 records replayed, 0 steps, every code and result as recorded"), std::string::npos)
        << checked.out;
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "session.vprt"));

    // The comment is not replayed; every other line comes back as it was.
    std::vector<std::string> expected;
    for (std::string const& line : recorded)
        if (line[0] != '#')
            expected.push_back(line);
    EXPECT_EQ(Lines(ReadText(folder.Path() / "again.jnl")), expected);
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "again.jnl.partial"));

    // The part file from the run above is still there, so this replay also has to accept a path
    // whose file exists.
    Outcome const quiet = Run({"--check", "--quiet", "session.jnl"});
    EXPECT_EQ(quiet.code, 0) << quiet.err;
    EXPECT_EQ(quiet.out, "");
    EXPECT_EQ(quiet.err, "");
}

TEST_F(ReplayProgramTest, DamagedCopiesAreRefusedWithTheirRecord)
{
    std::vector<std::string> const recorded = RecordSession();
    // Replaces the first match only. The pattern must match the recorded text exactly, key order
    // and spacing included; a pattern that is not found fails the test instead of silently leaving
    // the copy undamaged.
    auto copy = [&](const char* name, std::string const& from, std::string const& to) {
        std::string text = Join(recorded);
        std::size_t const at = text.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        if (at != std::string::npos)
            text.replace(at, from.size(), to);
        folder.Write(name, text);
    };
    // The failed look-up is recorded as a success: its record (seq 5) differs.
    copy("changed.jnl", "\"code\":1900011", "\"code\":0");
    // The part handle of SavePart is one the journal never binds.
    copy("unbound.jnl", "\"member\":\"SavePart\",\"this\":null,\"args\":[{\"dir\":\"in\",\"kind\":\"ptr\",\"name\":\"part\",\"class\":\"VornOpen.Part\",\"value\":\"@1\"",
         "\"member\":\"SavePart\",\"this\":null,\"args\":[{\"dir\":\"in\",\"kind\":\"ptr\",\"name\":\"part\",\"class\":\"VornOpen.Part\",\"value\":\"@9\"");
    folder.Write("unknown.jnl", "{\"korr_journal\":1}\n# nothing yet\n{\"class\":\"VornOpen.Nothing\",\"member\":\"X\"}\n");

    // Code 1 means the replay ran but a result differed; the two journals below give 2 because a
    // record could not be replayed at all.
    Outcome const changed = Run({"--check", "changed.jnl"});
    EXPECT_EQ(changed.code, 1) << changed.err;
    EXPECT_NE(changed.err.find("changed.jnl: "), std::string::npos) << changed.err;
    EXPECT_NE(changed.err.find("seq 5"), std::string::npos) << changed.err;

    Outcome const unbound = Run({"--check", "--record", "again.jnl", "unbound.jnl"});
    EXPECT_EQ(unbound.code, 2) << unbound.err;
    EXPECT_NE(unbound.err.find("@9"), std::string::npos) << unbound.err;
    EXPECT_NE(unbound.err.find("again.jnl not written"), std::string::npos) << unbound.err;
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "again.jnl"));

    Outcome const unknown = Run({"unknown.jnl"});
    EXPECT_EQ(unknown.code, 2);
    EXPECT_NE(unknown.err.find("unknown.jnl: line 3: unknown class VornOpen.Nothing"), std::string::npos) << unknown.err;
    EXPECT_NE(unknown.out.find("stopped at line 3"), std::string::npos) << unknown.out;

    // Several journals: each is replayed, the worst outcome is the program's.
    EXPECT_EQ(Run({"--check", "changed.jnl", "unknown.jnl"}).code, 2);
}

TEST_F(ReplayProgramTest, PathNamesAreReadAgainstTheJournalsFolder)
{
    // The records carry no seq, code or status, and the check still has to pass. The result
    // argument of NewPart binds @1, the handle by which SavePart then names the part.
    folder.Write("lines/hand.jnl",
                 "{\"korr_journal\":1}\n"
                 R"({"class":"VornOpen.Session","member":"NewPart","args":[{"kind":"pathname","name":"filename","value":"parts/hand.vprt"},{"dir":"result","kind":"ptr","name":"part","value":"@1"}]})"
                 "\n"
                 R"({"class":"VornOpen.Session","member":"SavePart","args":[{"kind":"ptr","name":"part","class":"VornOpen.Part","value":"@1"},{"kind":"pathname","name":"filename","value":""}]})"
                 "\n");
    // Only lines/parts is created. The program runs in the folder above, so reading the name
    // against the working directory would point to parts/hand.vprt there, which the last check
    // rules out.
    std::filesystem::create_directories(folder.Path() / "lines" / "parts");
    Outcome const outcome = Run({"--check", "lines/hand.jnl"});
    EXPECT_EQ(outcome.code, 0) << outcome.err;
    EXPECT_TRUE(std::filesystem::exists(folder.Path() / "lines" / "parts" / "hand.vprt"));
    EXPECT_FALSE(std::filesystem::exists(folder.Path() / "parts" / "hand.vprt"));
}

TEST_F(ReplayProgramTest, TheLibraryEntryLeavesNoHostAllocationBehind)
{
    std::string const journal = folder.Write("session.jnl", Join(RecordSession()));
    // Taken after RecordSession has reset its session, so the difference is the replay's alone.
    // The replay runs in this process because the count of a separate program could not be seen
    // here.
    long long const before = SM_ask_live_allocations();
    std::ostringstream out, err;
    EXPECT_EQ(Replay::RunReplayProgram({"--check", journal}, out, err), 0) << err.str();
    EXPECT_EQ(SM_ask_live_allocations(), before);
    EXPECT_EQ(err.str(), "");
}

TEST_F(ReplayProgramTest, ALongJournalShowsAProgressLineOnATerminalOnly)
{
    std::string text = "{\"korr_journal\":1}\n"
                       R"({"class":"VornOpen.Session","member":"NewPart","args":[{"kind":"pathname","name":"filename","value":"long.vprt"},{"dir":"result","kind":"ptr","name":"part","value":"@1"}]})"
                       "\n";
    for (int i = 0; i < 150; ++i)
        text += R"({"class":"VornOpen.Part","member":"CreatePoint","this":{"ptr":"@1"},"args":[{"kind":"struct","name":"point","class":"VornOpen.Point3d","value":{"values":[1,2,3]}},{"dir":"result","kind":"tag","name":"point"}]})"
                "\n";
    std::string const journal = folder.Write("long.jnl", text);
    // Cuts the text just after the newline that ends the first CreatePoint record, which leaves
    // three whole lines.
    std::string const shortJournal = folder.Write("short.jnl", text.substr(0, text.find('\n', text.find("CreatePoint")) + 1));
    // Each case after the first changes one condition of it: no terminal, --quiet, or a short
    // journal. Any one of them must suppress the progress line.
    struct Case {
        std::vector<std::string> arguments;
        bool terminal;
        bool progress;
    } const cases[] = {
        {{journal}, true, true},
        {{journal}, false, false},
        {{"--quiet", journal}, true, false},
        {{shortJournal}, true, false},
    };
    for (Case const& c : cases) {
        std::ostringstream out, err;
        EXPECT_EQ(Replay::RunReplayProgram(c.arguments, out, err, c.terminal), 0) << err.str();
        // The carriage return puts each update over the previous one, and the journal appears by
        // file name without its folder. The erasing sequence compared below is four characters
        // long: carriage return, escape, '[' and 'K'.
        bool const shown = err.str().find("\rlong.jnl: line 152 of 152") != std::string::npos;
        EXPECT_EQ(shown, c.progress) << c.arguments.back() << " terminal " << c.terminal << ": " << err.str();
        // The line is erased when the replay ends, before the summary.
        if (c.progress)
            EXPECT_EQ(err.str().substr(err.str().size() - 4), "\r\033[K");
        else
            EXPECT_EQ(err.str(), "");
    }
}

}  // namespace
