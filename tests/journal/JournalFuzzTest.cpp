// The journal reader under a bounded mutation loop: damaged copies of a recorded journal are replayed
// into fresh sessions; every replay ends with an exit code, a balanced record stack and no host memory
// left allocated.
#include "JournalTestClasses.hpp"

#include "journal/Velk_Journal.hpp"

#include "fixtures/TempDirectory.hpp"
#include "om/Velk_ObjectManager.hpp"
#include "system/Velk_Memory.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <random>

using namespace Velk;
using namespace Velk::Korr;

namespace {

// A few seconds at most, however slow the machine (sanitizers included).
constexpr auto TimeBudget = std::chrono::seconds(3);
constexpr int MaxRounds = 3000;

std::string Mutate(std::vector<std::string> lines, std::mt19937& random)
{
    auto pick = [&](std::size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    static char const* const tokens[] = {"\"@99\"", "null", "0", "-1", "1e308", "\"nan\"", "{}", "[]", "\"\"", "2147483648",
                                         "true", "\"tag\"", "{\"count\":1000000,\"values\":[]}", ",", "\\u0000", "\"\\ud800\""};
    int const edits = 1 + static_cast<int>(pick(3));
    for (int e = 0; e < edits && !lines.empty(); ++e) {
        std::string& line = lines[pick(lines.size())];
        switch (pick(7)) {
        case 0:  // flip a byte
            if (!line.empty())
                line[pick(line.size())] = static_cast<char>(pick(256));
            break;
        case 1:  // cut the line
            line.resize(pick(line.size() + 1));
            break;
        case 2:  // drop a range
            if (!line.empty()) {
                std::size_t at = pick(line.size());
                line.erase(at, pick(line.size() - at + 1));
            }
            break;
        case 3:  // put in a token
            line.insert(pick(line.size() + 1), tokens[pick(std::size(tokens))]);
            break;
        case 4:  // duplicate a line
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(pick(lines.size())), line);
            break;
        case 5:  // swap two lines
            std::swap(line, lines[pick(lines.size())]);
            break;
        case 6:  // drop a line
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(pick(lines.size())));
            break;
        }
    }
    std::string text;
    for (std::string const& line : lines)
        text += line + "\n";
    return text;
}

TEST(JournalFuzzTest, DamagedJournalsEndWithACodeABalancedStackAndNoLeak)
{
    OM::ResetSession();
    Velk::Test::Arrow::EnsureRegistered();
    TempDirectory folder;
    std::vector<std::string> const journal = Velk::Test::Arrow::RecordSampleSession(folder.Path());
    std::mt19937 random(20261229);
    int counts[3] = {0, 0, 0};
    auto const start = std::chrono::steady_clock::now();
    int rounds = 0;
    for (; rounds < MaxRounds && std::chrono::steady_clock::now() - start < TimeBudget; ++rounds) {
        std::string const text = Mutate(journal, random);
        OM::ResetSession();
        long long const live = SM_ask_live_allocations();
        ReplayOptions options;
        options.check = rounds % 2 == 0;
        ReplayResult result = ReplayJournalText(text, options);
        ASSERT_GE(result.exitCode, 0) << text;
        ASSERT_LE(result.exitCode, 2) << text;
        ASSERT_EQ(result.exitCode == 0, result.messages.empty()) << text;
        ++counts[result.exitCode];
        ASSERT_EQ(Testing::OpenRecordDepth(), 0) << text;
        ASSERT_FALSE(JournalPauser::IsPaused()) << text;
        ASSERT_EQ(SM_ask_live_allocations(), live) << text;
    }
    // The loop reached every outcome.
    EXPECT_GT(rounds, 100);
    EXPECT_GT(counts[0], 0);
    EXPECT_GT(counts[1], 0);
    EXPECT_GT(counts[2], 0);
}

}  // namespace
