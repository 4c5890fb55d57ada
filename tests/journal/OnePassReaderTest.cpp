// Call records read in one pass: the records the writer writes are read so, and every journal replays
// with the same outcome, messages and re-recorded journal as when the general reader reads each record,
// for hand-written forms, forms only the general reader takes, and damaged copies alike.
#include "JournalTestClasses.hpp"

#include "journal/Velk_Journal.hpp"

#include "fixtures/TempDirectory.hpp"
#include "om/Velk_ObjectManager.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <random>

using namespace Velk;
using namespace Velk::Korr;

namespace {

// What one replay leaves behind, gathered so that two replays of the same text can be compared
// field by field. The count of records read in one pass tells which reader did the work and is
// asserted separately, since it differs between the two replays by design.
struct Outcome {
    int exitCode = 0;
    std::vector<std::string> messages;
    int replayed = 0;
    int line = 0;
    // The journal recorded while the replay ran. A value that was misread without causing a
    // message can still show up here.
    std::vector<std::string> recorded;
    int readInOnePass = 0;
};

// Puts a newline after every line, the last one included, so a list of lines becomes journal text.
// An empty list gives an empty string.
std::string Join(std::vector<std::string> const& lines)
{
    std::string text;
    for (std::string const& line : lines)
        text += line + "\n";
    return text;
}

// Each test compares replays of one text with the one-pass reader switched on and off. The
// session, the reader switch and the recorder are global state, so the fixture sets them up and
// puts them back around every test.
class OnePassReaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        OM::ResetSession();
        // Registration is done here once per test. Replay resets the session again but does not
        // repeat this call.
        Velk::Test::Arrow::EnsureRegistered();
    }
    void TearDown() override
    {
        // Replay already turns the switch back on. Doing it here as well covers a test that leaves
        // Replay early through an exception, which would otherwise hand the next test a session
        // reading with the general reader only.
        Testing::ReadRecordsInOnePass(true);
        Journal::StopRecording();
    }

    // Runs the text in a fresh session with the chosen reader and records the calls it makes. With
    // check set, the results written in the journal take part in the outcome: a get whose recorded
    // value matches the live one is needed for exit code 0.
    Outcome Replay(std::string const& text, bool check, bool onePass)
    {
        // The reset comes first so that objects made by an earlier replay cannot influence this
        // one. Without it the second of two compared replays would start from a different state.
        OM::ResetSession();
        Testing::ReadRecordsInOnePass(onePass);
        ReplayOptions options;
        options.check = check;
        // Relative file names in the journals, such as hand.vprt, are meant to be resolved against
        // the test's own temporary folder.
        options.baseFolder = m_folder.Path().string();
        // Recording has to start before the replay, or the replayed calls would be missing from
        // the lines, and it stops before the lines are fetched below.
        Journal::StartRecordingToMemory();
        ReplayResult const result = ReplayJournalText(text, options);
        Journal::StopRecording();
        Testing::ReadRecordsInOnePass(true);
        // The members are filled in the order Outcome declares them, so a field added or moved
        // there must be matched here. The one-pass count is read after the switch was set back to
        // true, which relies on that switch leaving the count alone.
        return {result.exitCode, result.messages, result.replayed, result.line, Journal::RecordedLines(),
                Testing::RecordsReadInOnePass()};
    }

    /// Replays the journal both ways, checked and not, and expects the same of each.
    void ExpectTheSameBothWays(std::string const& text, std::string const& what)
    {
        // Four replays in all: each setting of check is run with both readers. Unchecked replays
        // compare how the calls are read and made, and checked ones also compare how differing
        // results are reported.
        for (bool const check : {false, true}) {
            Outcome const quick = Replay(text, check, true);
            Outcome const general = Replay(text, check, false);
            // Proves that the switch really turned the one-pass reader off. If this were not zero,
            // the comparisons below would partly compare that reader with itself.
            EXPECT_EQ(general.readInOnePass, 0) << what;
            EXPECT_EQ(quick.exitCode, general.exitCode) << what << "\n" << text;
            // The messages must match in text and order, so a record that the one-pass reader
            // gives up on has to end in the same wording as if it had never been tried.
            EXPECT_EQ(quick.messages, general.messages) << what << "\n" << text;
            EXPECT_EQ(quick.replayed, general.replayed) << what << "\n" << text;
            EXPECT_EQ(quick.line, general.line) << what << "\n" << text;
            // Compares the re-recorded journals line by line, which catches a wrong value even
            // where exit code and messages agree.
            EXPECT_EQ(quick.recorded, general.recorded) << what << "\n" << text;
        }
    }

    TempDirectory m_folder;
};

TEST_F(OnePassReaderTest, TheWritersRecordsAreReadInOnePassAndReplayAsTheGeneralReaderReadsThem)
{
    std::vector<std::string> const journal = Velk::Test::Arrow::RecordSampleSession(m_folder.Path());
    // Calls whose texts hold escapes or bytes outside ASCII (the label) go to the general reader.
    int plain = 0;
    int calls = 0;
    // Counts the call records and, among them, those expected to be read in one pass. The
    // expectation is worked out from the bytes of each line, independently of the reader being
    // tested.
    for (std::string const& line : journal) {
        // A starts-with test: rfind with position 0 can match only at the front. It leaves out the
        // header and the comment line, which are not calls.
        if (line.rfind("{\"seq\":", 0) != 0)
            continue;
        ++calls;
        // The cast matters because char may be signed. A byte such as 0xC3 would then be negative
        // and would never compare as 0x80 or more.
        bool const escapes = std::any_of(line.begin(), line.end(), [](char c) {
            return c == '\\' || static_cast<unsigned char>(c) >= 0x80;
        });
        plain += escapes ? 0 : 1;
    }
    // These two guards keep the exact count below meaningful: the session must hold more than ten
    // plain calls and at least one that is not plain, so both readers get work. They are
    // assertions that end the test, as the rest would prove little without them.
    ASSERT_GT(plain, 10);
    ASSERT_LT(plain, calls);
    Outcome const checked = Replay(Join(journal), true, true);
    EXPECT_EQ(checked.exitCode, 0) << Join(checked.messages);
    EXPECT_EQ(checked.readInOnePass, plain);
    std::vector<std::string> records;
    // The replay does not record comment lines again, so they are dropped before comparing. The
    // header stays, because the recorded lines begin with one too.
    std::copy_if(journal.begin(), journal.end(), std::back_inserter(records), [](std::string const& line) { return line[0] != '#'; });
    EXPECT_EQ(checked.recorded, records);
    ExpectTheSameBothWays(Join(journal), "the recorded session");
}

// One form of the final record. Whether it is read in one pass is independent of whether it
// replays well: a differing value is still read in one pass, while a repeated key is acceptable
// input that goes to the general reader.
struct Variant {
    const char* name;
    std::string line;  // the last line: a record that sets the length again
    bool onePass;      // read in one pass
};

TEST_F(OnePassReaderTest, HandWrittenAndFaultyRecordsReplayAsTheGeneralReaderReadsThem)
{
    // A header and three records. The result arguments introduce the names @p and @b, which later
    // records use as targets or arguments, so the order of these lines matters. The last record
    // sets the length to 0.25, which the first record of the tail reads back.
    std::string const head = R"({"korr_journal":1}
{"class":"VornOpen.Session","member":"NewPart","args":[{"kind":"pathname","name":"filename","value":"hand.vprt"},{"dir":"result","kind":"ptr","name":"part","value":"@p"}]}
{"class":"Test.ArrowFactory","member":"CreateArrowBuilder","args":[{"kind":"ptr","name":"part","value":"@p"},{"dir":"result","kind":"tag","name":"builder","value":"@b"}]}
{"class":"Test.ArrowBuilder","kind":"set","member":"Length","this":{"ptr":"@b"},"args":[{"kind":"double","name":"length","value":0.25}]}
)";
    // Four more records. The direction record mixes spellings on purpose: the struct's class
    // stands once beside the value and once inside it, and numbers appear as -0 and 1e0. The last
    // two introduce @t and put @d into that list, ready for the variants that read its objects.
    std::string const tail =
        R"({"class":"Test.ArrowBuilder","kind":"get","member":"Length","this":{"ptr":"@b"},"args":[{"dir":"result","kind":"double","name":"length","value":0.25}],"code":0}
{"class":"VornOpen.Part","member":"CreateDirection","this":{"ptr":"@p"},"args":[{"kind":"struct","name":"point","class":"VornOpen.Point3d","value":{"values":[0,0,-0]}},{"kind":"struct","name":"direction","value":{"struct":"VornOpen.Point3d","values":[0,1e0,0]}},{"dir":"result","kind":"tag","name":"direction","value":"@d"}]}
{"class":"Test.ArrowBuilder","kind":"get","member":"Targets","this":{"ptr":"@b"},"args":[{"dir":"result","kind":"ptr","name":"targets","value":"@t"}]}
{"class":"VornOpen.SelectObjectList","member":"Add","this":{"ptr":"@t"},"args":[{"kind":"tag","name":"object","value":"@d"},{"dir":"result","kind":"logical","name":"changed","value":true}]}
)";
    // Stops right after the value key, so each variant supplies the array value and all the
    // closing brackets itself.
    std::string const objects = R"({"class":"VornOpen.SelectObjectList","member":"GetObjects","this":{"ptr":"@t"},"args":[{"dir":"result","kind":"tag_array","name":"objects","value":)";
    std::string const set = R"({"class":"Test.ArrowBuilder","kind":"set","member":"Length",)";
    Variant const variants[] = {
        {"as written", set + R"("this":{"ptr":"@b"},"args":[{"kind":"double","name":"length","value":0.25}]})", true},
        {"keys in another order, the value first",
         R"({"args":[{"value":0.25,"name":"length","kind":"double"}],"this":{"ptr":"@b"},"member":"Length","kind":"set","class":"Test.ArrowBuilder"})",
         true},
        {"space between every token",
         " { \"class\" : \"Test.ArrowBuilder\" , \"kind\" : \"set\" , \"member\" : \"Length\" , \"this\" : { \"ptr\" : \"@b\" } , "
         "\"args\" : [ { \"kind\" : \"double\" , \"name\" : \"length\" , \"value\" : 2.5e-1 } ] }\r",
         true},
        {"keys the reader does not know",
         set + R"("note":{"a":[1,true,null,"x"]},"this":{"ptr":"@b"},"args":[{"kind":"double","extra":[],"name":"length","value":0.25}],"status":"ok"})",
         true},
        {"a value that differs", set + R"("this":{"ptr":"@b"},"args":[{"kind":"double","name":"length","value":0.5}]})", true},
        {"an integer for a double", set + R"("this":{"ptr":"@b"},"args":[{"kind":"double","name":"length","value":-0}]})", true},
        {"an array without its values", objects + R"({"count":1,"values":null}}]})", true},
        {"an array's values before its count", objects + R"({"values":["@d"],"count":1}}]})", true},
        {"an array naming another object", objects + R"({"count":1,"values":["@p"]}}]})", true},
        {"an array's count that is no integer", objects + R"({"count":"1","values":["@d"]}}]})", false},
        {"a long text", R"({"class":"Test.ArrowBuilder","kind":"set","member":"Label","this":{"ptr":"@b"},"args":[{"dir":"in","kind":"string","name":"label","value":"a label long enough to be read eight bytes at a time"}]})",
         true},
        {"a byte outside ASCII far into a text",
         R"({"class":"Test.ArrowBuilder","kind":"set","member":"Label","this":{"ptr":"@b"},"args":[{"dir":"in","kind":"string","name":"label","value":"a label long enough )" "\xC3\xA9" R"("}]})",
         false},
        {"a control character far into a text",
         R"({"class":"Test.ArrowBuilder","kind":"set","member":"Label","this":{"ptr":"@b"},"args":[{"dir":"in","kind":"string","name":"label","value":"a label long enough )" "\x01" R"("}]})",
         false},
        {"an escaped text", R"({"class":"Test.ArrowBuilder","kind":"s\u0065t","member":"Length","this":{"ptr":"@b"},"args":[{"kind":"double","name":"length","value":0.25}]})",
         false},
        {"a repeated key (the last counts)",
         set + R"("this":{"ptr":"@b"},"args":[{"kind":"double","name":"length","value":9,"value":0.25}]})", false},
        {"a seq that is no integer", R"({"seq":1.0,"class":"Test.ArrowBuilder","kind":"set","member":"Length"})", false},
        {"a seq out of range", R"({"seq":9223372036854775808,"class":"Test.ArrowBuilder","member":"Length"})", false},
        {"a number too large", set + R"("this":{"ptr":"@b"},"args":[{"kind":"double","name":"length","value":1e999}]})", false},
        {"a text for a double", set + R"("this":{"ptr":"@b"},"args":[{"kind":"double","name":"length","value":"1"}]})", false},
        {"no kind", R"({"class":"Test.ArrowBuilder","member":"Length","this":{"ptr":"@b"},"args":[{"name":"length","value":0.25}]})", false},
        {"an input without a value", set + R"("this":{"ptr":"@b"},"args":[{"kind":"double","name":"length"}]})", false},
        {"a target of two keys", set + R"("this":{"ptr":"@b","tag":"@b"},"args":[{"kind":"double","name":"length","value":0.25}]})", false},
        {"text after the record", set + R"("this":{"ptr":"@b"},"args":[{"kind":"double","name":"length","value":0.25}]} x)", false},
        {"a record cut short", set + R"("this":{"ptr":"@b"},"args":[{"kind":"double","name":"len)", false},
        {"a second header", R"({"korr_journal":1,"class":"Test.ArrowBuilder","member":"Length"})", false},
    };
    for (Variant const& v : variants) {
        std::string const text = head + tail + v.line + "\n";
        ExpectTheSameBothWays(text, v.name);
        // The records before it are plain.
        EXPECT_EQ(Replay(text, false, true).readInOnePass, v.onePass ? 8 : 7) << v.name;
    }
}

TEST_F(OnePassReaderTest, RepeatedLinesReadAsEachLineSays)
{
    // Runs of the same line among lines that differ from them by one byte, a line only the general
    // reader takes, repeated lines with a struct, and a repeated seq.
    std::string const head = R"({"korr_journal":1}
{"class":"VornOpen.Session","member":"NewPart","args":[{"kind":"pathname","name":"filename","value":"same.vprt"},{"dir":"result","kind":"ptr","name":"part","value":"@p"}]}
{"class":"Test.ArrowFactory","member":"CreateArrowBuilder","args":[{"kind":"ptr","name":"part","value":"@p"},{"dir":"result","kind":"tag","name":"builder","value":"@b"}]}
)";
    // The value is passed as text, so the journal holds exactly these characters. Going from 0.25
    // to 0.75 changes a single byte and keeps the line length, which is the hardest change to
    // notice for a reader that compares a line with the one before.
    auto const setLength = [](char const* value) {
        return std::string(R"({"class":"Test.ArrowBuilder","kind":"set","member":"Length","this":{"ptr":"@b"},"args":[{"kind":"double","name":"length","value":)") +
               value + "}]}\n";
    };
    auto const getLength = [](char const* value) {
        return std::string(R"({"class":"Test.ArrowBuilder","kind":"get","member":"Length","this":{"ptr":"@b"},"args":[{"dir":"result","kind":"double","name":"length","value":)") +
               value + "}],\"code\":0}\n";
    };
    std::string const escaped =
        R"({"class":"Test.ArrowBuilder","kind":"s\u0065t","member":"Length","this":{"ptr":"@b"},"args":[{"kind":"double","name":"length","value":0.25}]})"
        "\n";
    // The result argument has no value here, so the line binds no name and can be repeated
    // unchanged, although each replayed copy makes its own call.
    std::string const direction =
        R"({"class":"VornOpen.Part","member":"CreateDirection","this":{"ptr":"@p"},"args":[{"kind":"struct","name":"point","class":"VornOpen.Point3d","value":{"values":[0,0,0]}},{"kind":"struct","name":"direction","class":"VornOpen.Point3d","value":{"values":[0,1,0]}},{"dir":"result","kind":"tag","name":"direction"}]})"
        "\n";
    std::string runs;
    // Ten values with a set and a get each give 20 records, and the head's two make the 22
    // expected below. Sets and gets alternate, so no line equals the one directly before it, only
    // the one two lines back.
    for (char const* value : {"0.25", "0.25", "0.25", "0.25", "0.75", "0.75", "0.75", "0.25", "0.25", "0.25"})
        runs += setLength(value) + getLength(value);
    std::string lengths;
    // Seven sets followed by one get make eight records, ten with the head. Here equal lines do
    // follow each other directly, and the value changes once in the middle.
    for (char const* value : {"0.25", "0.25", "0.25", "0.75", "0.75", "0.75", "0.75"})
        lengths += setLength(value);
    lengths += getLength("0.75");
    std::string const seq = R"({"seq":40,"class":"Test.ArrowBuilder","kind":"get","member":"Length","this":{"ptr":"@b"},"args":[{"dir":"result","kind":"double","name":"length","value":0.75}],"code":0})"
                            "\n";
    struct Case {
        const char* name;
        std::string body;
        int onePass;  // records read in one pass, the head's two with them
    };
    // In the third case six of the seven lines are read in one pass, since the escaped one is not,
    // and the head's two make 8. In the last case only the first of three lines with seq 40
    // counts, because a seq that does not go up is left to the general reader: 2 + 1 = 3.
    Case const cases[] = {
        {"a set and a get over and over, the value changed in runs", runs, 22},
        {"runs of sets, the value changed by one byte", lengths, 10},
        {"the same line on both sides of one the general reader takes",
         setLength("0.75") + setLength("0.75") + setLength("0.75") + escaped + setLength("0.75") + setLength("0.75") + getLength("0.25"),
         8},
        {"the same line with a struct argument", direction + direction + direction + direction, 6},
        {"the same seq twice", seq + seq + seq, 3},
    };
    for (Case const& c : cases) {
        std::string const text = head + c.body;
        ExpectTheSameBothWays(text, c.name);
        EXPECT_EQ(Replay(text, false, true).readInOnePass, c.onePass) << c.name;
    }
    // The last length is the one the journal sets last.
    Outcome const checked = Replay(head + lengths, true, true);
    // The last set gives 0.75 and the closing get records 0.75, so the checked replay must
    // succeed. Had a changed line been taken for the earlier 0.25 line, the check would fail.
    EXPECT_EQ(checked.exitCode, 0) << Join(checked.messages);
    Outcome const wrong = Replay(head + lengths.substr(0, lengths.rfind("{")) + getLength("0.25"), true, true);
    EXPECT_NE(wrong.exitCode, 0);
}

TEST_F(OnePassReaderTest, LinesLikeTheLineBeforeReadAsEachLineSays)
{
    // Each line after two lines of the same form, and before it, differing from them in a value or in
    // the bytes around one (a line is read against the form the two lines before it share).
    std::string const head = R"({"korr_journal":1}
{"class":"VornOpen.Session","member":"NewPart","args":[{"kind":"pathname","name":"filename","value":"like.vprt"},{"dir":"result","kind":"ptr","name":"part","value":"@p"}]}
{"class":"Test.ArrowFactory","member":"CreateArrowBuilder","args":[{"kind":"ptr","name":"part","value":"@p"},{"dir":"result","kind":"tag","name":"builder","value":"@b"}]}
)";
    // The seq text is put in directly after the opening brace and must bring its own trailing
    // comma. When it is left out, the record has no seq at all.
    auto const length = [](std::string const& value, std::string const& seq = "") {
        return "{" + seq + R"("class":"Test.ArrowBuilder","kind":"set","member":"Length","this":{"ptr":"@b"},"args":[{"dir":"in","kind":"double","name":"length","value":)" +
               value + "}]}";
    };
    // The caller supplies the quotes as part of the value, which allows null, a bare number or an
    // unclosed text to be placed here.
    auto const label = [](std::string const& value) {
        return R"({"class":"Test.ArrowBuilder","kind":"set","member":"Label","this":{"ptr":"@b"},"args":[{"dir":"in","kind":"string","name":"label","value":)" +
               value + "}]}";
    };
    auto const got = [](std::string const& value, std::string const& code = "0") {
        return R"({"class":"Test.ArrowBuilder","kind":"get","member":"Length","this":{"ptr":"@b"},"args":[{"dir":"result","kind":"double","name":"length","value":)" +
               value + "}],\"code\":" + code + "}";
    };
    // A value before its kind, or with no direction, is read when its argument ends.
    auto const later = [](std::string const& value) {
        return R"({"class":"Test.ArrowBuilder","kind":"set","member":"Length","this":{"ptr":"@b"},"args":[{"value":)" + value +
               R"(,"dir":"in","kind":"double","name":"length"}]})";
    };
    // Leaves out the direction key, so the argument is an input by default.
    auto const undirected = [](std::string const& value) {
        return R"({"class":"Test.ArrowBuilder","kind":"set","member":"Length","this":{"ptr":"@b"},"args":[{"kind":"double","name":"length","value":)" +
               value + "}]}";
    };
    struct Case {
        const char* name;
        std::string pattern;  // on both sides of the line
        std::string line;
        bool onePass;        // the line read in one pass
        // Needed for the seq cases. Repeating a pattern with seq 7 would itself send the second
        // copy to the general reader, so these cases start with seq 5, then 7, and then the tested
        // line.
        std::string before{};  // the line before the pattern when it is not the pattern again
    };
    // Each case changes one thing against its pattern. The seq 2147483648 is one more than a
    // signed 32-bit integer holds, and 4.9e-324 is about the smallest double above zero. The
    // record cut short keeps 100 bytes and so ends just after the direction of its argument,
    // before any kind or value.
    Case const cases[] = {
        {"a longer number", length("0.25"), length("0.125"), true},
        {"a shorter number", length("0.125"), length("2"), true},
        {"an exponent and signs", length("0.25"), length("-2.5E+2"), true},
        {"minus zero", length("0.25"), length("-0"), true},
        {"a tiny number", length("0.25"), length("4.9e-324"), true},
        {"infinity as the journal spells it", length("0.25"), length(R"("inf")"), true},
        {"nan as the journal spells it", length("0.25"), length(R"("nan")"), true},
        {"a space before the value", length("0.25"), length(" 0.5"), true},
        {"a space after the value", length("0.25"), length("0.5 "), true},
        {"a value where the pattern has a space", length(" 0.25"), length("0.5"), true},
        {"more digits than a number takes", length("0.25"), length("0.25.5"), false},
        {"a plus sign", length("0.25"), length("+1"), false},
        {"a leading zero", length("0.25"), length("01"), false},
        {"a point without digits", length("0.25"), length("1."), false},
        {"an exponent without digits", length("0.25"), length("1e"), false},
        {"a number too large", length("0.25"), length("1e999"), false},
        {"a text for a double", length("0.25"), length(R"("1")"), false},
        {"null for a double", length("0.25"), length("null"), false},
        {"a value cut short", length("0.25"), length("-"), false},
        {"a seq that goes on", length("0.25", R"("seq":7,)"), length("0.5", R"("seq":8,)"), true, length("0.25", R"("seq":5,)")},
        {"a seq that goes back", length("0.25", R"("seq":7,)"), length("0.5", R"("seq":6,)"), false, length("0.25", R"("seq":5,)")},
        {"a seq out of range", length("0.25", R"("seq":7,)"), length("0.5", R"("seq":2147483648,)"), false, length("0.25", R"("seq":5,)")},
        {"a seq that is no integer", length("0.25", R"("seq":7,)"), length("0.5", R"("seq":8.0,)"), false, length("0.25", R"("seq":5,)")},
        {"another code", got("0.25"), got("0.25", "3"), true},
        {"a code that is no integer", got("0.25"), got("0.25", "0.5"), false},
        {"a result that differs", got("0.25"), got("0.5"), true},
        {"a value read after its kind", later("0.25"), later("0.5"), true},
        {"a value with no direction", undirected("0.25"), undirected("-2.5E+2"), true},
        {"a value with no direction after one with", length("0.25"), undirected("0.25"), true},
        {"a longer text", label(R"("abc")"), label(R"("a label long enough to be read eight bytes at a time")"), true},
        {"an empty text", label(R"("abc")"), label(R"("")"), true},
        {"a null text", label(R"("abc")"), label("null"), true},
        {"a text where the pattern has null", label("null"), label(R"("abc")"), true},
        {"an escape in the text", label(R"("abc")"), label(R"("a\tc")"), false},
        {"a byte outside ASCII in the text", label(R"("abc")"), label("\"caf\xC3\xA9\""), false},
        {"a text not closed", label(R"("abc")"), label(R"("abc)"), false},
        {"a number for a text", label(R"("abc")"), label("1"), false},
        {"text after the record", length("0.25"), length("0.5") + " x", false},
        {"space after the record", length("0.25"), length("0.5") + " \r", true},
        {"a record cut short", length("0.25"), length("0.5").substr(0, 100), false},
        {"another member", length("0.25"), label(R"("abc")"), true},
    };
    // A get at the end of every text, so that the length the tested line left behind is read
    // again. Where that line set another length, the checked replays differ from the recorded
    // 0.25, and both readers must report it alike.
    std::string const check = got("0.25") + "\n";
    for (Case const& c : cases) {
        std::string const before = c.before.empty() ? c.pattern : c.before;
        std::string const text = head + before + "\n" + c.pattern + "\n" + c.line + "\n" + check;
        ExpectTheSameBothWays(text, c.name);
        // The same material turned round: the tested line comes twice and sets the form, and the
        // pattern is then read after it. This covers forms that are unusual themselves, such as a
        // space before the value, as the thing compared against.
        ExpectTheSameBothWays(head + c.line + "\n" + c.line + "\n" + c.pattern + "\n" + check, c.name);
        // The head's two records, the two before the line, the line and the closing get make 6. If
        // the line is not read in one pass, at most 5 remain, and fewer if the replay does not get
        // as far as the get, so only an upper bound is asserted.
        if (c.onePass)
            EXPECT_EQ(Replay(text, false, true).readInOnePass, 6) << c.name;
        else
            EXPECT_LT(Replay(text, false, true).readInOnePass, 6) << c.name;
    }
}

TEST_F(OnePassReaderTest, DamagedCopiesReplayAsTheGeneralReaderReadsThem)
{
    std::vector<std::string> const journal = Velk::Test::Arrow::RecordSampleSession(m_folder.Path());
    // The fixed seed makes the sequence of edits repeatable with the same standard library. Each
    // round draws from the same generator, so a failing round can be reached again only by running
    // the rounds before it.
    std::mt19937 random(1229);
    // Gives an index from 0 to n - 1, and 0 for an empty range, where n - 1 would wrap round to a
    // huge number.
    auto pick = [&](std::size_t n) { return n == 0 ? 0 : std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
    // Fragments chosen to upset structure, keys and numbers: brackets, an unknown key with its
    // comma on either side, 1e400, which overflows a double, and 2147483648. None holds a newline,
    // so an edit never splits a line in two.
    static char const* const pieces[] = {" ", "\"x\":1,", ",\"x\":1", "null", "0", "-0", "1.5", "1e400", "\"@1\"", "\"\\u0041\"",
                                         "{", "}", "[", "]", ",", ":", "\"", "2147483648", "\"nan\"", "true"};
    auto const start = std::chrono::steady_clock::now();
    int rounds = 0;
    // Ends after 400 rounds or about two seconds, whichever comes first. The time is checked
    // between rounds only, so a round that has begun is always finished.
    for (; rounds < 400 && std::chrono::steady_clock::now() - start < std::chrono::seconds(2); ++rounds) {
        std::vector<std::string> lines = journal;
        // The index starts at 1, so the header is never damaged and every copy is still recognised
        // as a journal. The comment line can be picked.
        std::string& line = lines[1 + pick(lines.size() - 1)];
        // One or two edits on the same line, the second working on the result of the first.
        for (int edit = 0, edits = 1 + static_cast<int>(pick(2)); edit < edits; ++edit) {
            // The position may equal the length, which allows a piece to be added at the end.
            // Nothing can be erased there, so that position always inserts. Elsewhere about one
            // edit in three erases one to four bytes, and erase stops at the end of the line by
            // itself.
            std::size_t const at = pick(line.size() + 1);
            if (pick(3) == 0 && at < line.size())
                line.erase(at, 1 + pick(4));
            else
                line.insert(at, pieces[pick(std::size(pieces))]);
        }
        ExpectTheSameBothWays(Join(lines), "round " + std::to_string(rounds));
        // Stops at the first round that fails, so the output shows one damaged journal and not
        // hundreds.
        if (HasFailure())
            break;
    }
    // Keeps the time limit from emptying the test: if the rounds run so slowly that 20 or fewer
    // fit, the test fails and does not pass on almost no evidence.
    EXPECT_GT(rounds, 20);
}

}  // namespace
