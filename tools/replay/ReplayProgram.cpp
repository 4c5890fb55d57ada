/*
 * Replays journals against a module loaded with dlopen and reports the simulation steps they make.
 * RunReplayProgram parses the arguments, loads the module, notes how many host allocations are
 * live and gives each journal to ReplayOne, keeping the highest exit code. ReplayOne resets the
 * session and records the replay into memory; StepOfRecord and FormatStep build the table from
 * those new lines, so it shows replayed results and not the ones in the file. The same lines are
 * what --record writes. LoadModule and WriteWhole return the text of a problem, empty when all
 * went well.
 */
#include "ReplayProgram.hpp"

#include "journal/Velk_Journal.hpp"
#include "om/Velk_ObjectManager.hpp"
#include "system/Velk_Memory.hpp"

#include <nlohmann/json.hpp>

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <variant>

namespace Velk::Replay {

namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;

// The exit codes and the default module name are written out by hand here, so a change to either
// in the code below needs the same change in this text.
constexpr const char* Usage = R"(usage: tarvic-replay [options] JOURNAL...

Replays each journal through the host, with the module loaded as the host loads it, and prints a table
of the simulation steps the journal makes: the angle, the axis values and the colliding pairs. Path
names in a journal are read against the journal's folder. Each journal starts in a fresh session.

options:
  --check          compare every recorded code and result with the replayed one
  --record FILE    write the journal of the replay to FILE (one journal only); written whole, or not at all
  --quiet          print no step table and no summary, only what went wrong
  --module PATH    the module to load (default: libtarvicmod.so beside this program)
  --help           this text

exit codes: 0 every journal replayed (and matched), 1 a code or result differs from the recorded one,
2 a journal that cannot be read or bound, a module that cannot be loaded, or a wrong command line.

examples:
  tarvic-replay build/examples/journals/01_press_line_cycle.jnl
  tarvic-replay --check build/examples/journals/*.jnl
  tarvic-replay --record again.jnl build/examples/journals/04_press_line_crash.jnl
)";

// The parsed command line. An empty recordPath or modulePath means the option was not given.
struct Options {
    bool check = false;
    bool quiet = false;
    bool help = false;
    std::string recordPath;
    std::string modulePath;
    std::vector<std::string> journals;
};

/// The command line, or the text of what is wrong with it.
std::variant<Options, std::string> ParseArguments(std::vector<std::string> const& arguments)
{
    Options options;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string const& argument = arguments[i];
        if (argument == "--check") {
            options.check = true;
        } else if (argument == "--quiet") {
            options.quiet = true;
        } else if (argument == "--help" || argument == "-h") {
            options.help = true;
        } else if (argument == "--record" || argument == "--module") {
            // The next argument is the value and is taken as it stands, even if it begins with a
            // dash. An empty one is refused because an empty path means "not given" in Options.
            if (i + 1 >= arguments.size() || arguments[i + 1].empty())
                return argument + " needs a file name";
            (argument == "--record" ? options.recordPath : options.modulePath) = arguments[++i];
        } else if (argument == "--") {
            // Everything after "--" is a journal name, so a file whose name starts with a dash can
            // still be replayed. The break keeps those names from being read as options.
            options.journals.insert(options.journals.end(), arguments.begin() + static_cast<long>(i) + 1, arguments.end());
            break;
        } else if (argument.size() > 1 && argument[0] == '-') {
            // The size test above lets a lone "-" through as a journal name.
            return "unknown option " + argument;
        } else {
            options.journals.push_back(argument);
        }
    }
    // Help needs no journal, so it is answered before the checks below. An unknown option or a
    // missing value has already returned from the loop, and so wins over --help.
    if (options.help)
        return options;
    if (options.journals.empty())
        return std::string("no journal given");
    // Several replays would overwrite each other in the one output file.
    if (!options.recordPath.empty() && options.journals.size() > 1)
        return std::string("--record takes the replay of one journal, not of ") + std::to_string(options.journals.size());
    return options;
}

/// Loads the module once per process; later calls return the first outcome. The module stays loaded:
/// its classes are registered with the host for as long as the host runs, as in an interactive session.
std::string LoadModule(std::string const& path)
{
    // Maps each path to its outcome, with empty text for success. A failure is remembered too, so
    // a second call with the same path does not try again.
    static std::map<std::string, std::string> loaded;
    auto known = loaded.find(path);
    if (known != loaded.end())
        return known->second;
    std::string problem;
    // RTLD_NOW resolves the module's functions at once, so a missing one fails here and not in the
    // middle of a replay. RTLD_GLOBAL offers its symbols to libraries loaded later. The handle is
    // dropped, so nothing here can unload the module.
    if (::dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL) == nullptr) {
        // dlerror clears its message when read, so it is called once and the text kept. It may
        // also be null, which must not reach the string concatenation.
        const char* text = ::dlerror();
        problem = "cannot load the module " + path + ": " + (text != nullptr ? text : "unknown error");
    }
    loaded.emplace(path, problem);
    return problem;
}

// JSON has no way to write NaN or infinity as numbers, so the strings "nan", "inf" and "-inf" are
// accepted for them. Any other string, even "1.5", and any other type give no value.
std::optional<double> NumberOf(json const& value)
{
    if (value.is_number())
        return value.get<double>();
    if (value.is_string()) {
        std::string const text = value.get<std::string>();
        if (text == "nan")
            return std::nan("");
        if (text == "inf")
            return INFINITY;
        if (text == "-inf")
            return -INFINITY;
    }
    return std::nullopt;
}

/// The values of an array result ({"count":n,"values":[...]}), empty for null.
json const* ArrayValues(json const& value)
{
    // The result points into value, so it is valid only while the parsed record lives. The count
    // is not consulted; callers go by the size of the array itself.
    if (!value.is_object())
        return nullptr;
    auto values = value.find("values");
    return values != value.end() && values->is_array() ? &*values : nullptr;
}

std::string PlainName(std::string const& path)
{
    return fs::path(path).filename().string();
}

/// Writes lines to path whole: into a file beside it that is renamed over it only once everything is
/// written, so a failed write leaves what was there before.
std::string WriteWhole(std::string const& path, std::vector<std::string> const& lines)
{
    // The partial file sits in the same folder because a rename cannot cross file systems. A
    // leftover one from an earlier run is overwritten.
    std::string const partial = path + ".partial";
    {
        // The inner block closes the stream before the rename, so the file is complete when it
        // takes its final name.
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        for (std::string const& line : lines)
            out << line << '\n';
        // Buffered data may fail only when it is really written, so the flush comes before the
        // test. The test also catches a file that could not be opened, since every write to it
        // fails.
        out.flush();
        if (!out) {
            std::error_code ignored;
            fs::remove(partial, ignored);
            return "cannot write " + path;
        }
    }
    std::error_code error;
    // The rename replaces an existing file in one step, so a reader finds either the old content
    // or the new.
    fs::rename(partial, path, error);
    if (error) {
        fs::remove(partial, error);
        return "cannot write " + path;
    }
    return {};
}

/// Journals of at least this many lines show a progress line.
constexpr int LongJournalLines = 100;

// Reads the file once in full, before the replay does. A last line without a line break counts
// too, and a file that cannot be opened gives 0, which is too few for a progress line.
int CountLines(std::string const& path)
{
    std::ifstream in(path, std::ios::binary);
    int lines = 0;
    for (std::string line; std::getline(in, line);)
        ++lines;
    return lines;
}

/// "name: line 120 of 411" on one terminal line, rewritten at most ten times a second and at the last
/// line, and erased when the replay ends.
class ProgressLine {
public:
    ProgressLine(std::ostream& err, std::string name, int total) : m_err(err), m_name(std::move(name)), m_total(total) {}
    // Goes back to the start of the line and erases to its end, so later output does not follow
    // remains of the progress text. Nothing is sent if no progress was shown.
    ~ProgressLine()
    {
        if (m_shown)
            m_err << "\r\033[K" << std::flush;
    }
    // A copy would erase the line a second time from its own destructor.
    ProgressLine(ProgressLine const&) = delete;
    ProgressLine& operator=(ProgressLine const&) = delete;

    void Show(int line)
    {
        auto const now = std::chrono::steady_clock::now();
        if (m_shown && line < m_total && now - m_last < std::chrono::milliseconds(100))
            return;
        m_last = now;
        m_shown = true;
        m_err << "\r" << m_name << ": line " << line << " of " << m_total << std::flush;
    }

private:
    std::ostream& m_err;
    std::string m_name;
    int m_total;
    bool m_shown = false;
    std::chrono::steady_clock::time_point m_last;
};

// Replays one journal and returns its exit code. The checks, the replay, the table, the optional
// file and the allocation count follow in that order; baseline is the number of live host
// allocations before the first journal.
int ReplayOne(std::string const& journal, Options const& options, long long baseline, std::ostream& out, std::ostream& err,
              bool errIsTerminal)
{
    // Compares the files themselves, so another spelling of the same path is caught too. If the
    // record file does not exist yet the comparison fails, and the ignored error then counts as
    // "different".
    std::error_code ignored;
    if (!options.recordPath.empty() && fs::equivalent(journal, options.recordPath, ignored)) {
        err << PlainName(journal) << ": the replay cannot be recorded into the journal it reads\n";
        return 2;
    }
    OM::ResetSession();
    if (!options.quiet)
        out << "journal " << journal << "\n";
    Korr::ReplayOptions replay;
    replay.check = options.check;
    // Lives outside the if because the callback holds a reference to it and is called during the
    // replay below.
    std::optional<ProgressLine> progress;
    if (errIsTerminal && !options.quiet)
        if (int const lines = CountLines(journal); lines >= LongJournalLines) {
            progress.emplace(err, PlainName(journal), lines);
            replay.progress = [&progress](int line) { progress->Show(line); };
        }
    // Recording is on before the replay starts, so every call the replay makes is captured.
    Korr::Journal::StartRecordingToMemory();
    Korr::ReplayResult const result = Korr::ReplayJournalFile(journal, replay);
    // The lines are copied out before the recording is stopped, and used for both the table and
    // --record.
    std::vector<std::string> const recorded = Korr::Journal::RecordedLines();
    Korr::Journal::StopRecording();
    // Erases the progress line before the table and the messages are printed.
    progress.reset();
    int steps = 0;
    for (std::string const& line : recorded) {
        // Most of a journal may be set-up calls; lines that are no step are passed over. Steps are
        // counted under --quiet as well, only not printed.
        std::optional<SimulationStep> step = StepOfRecord(line);
        if (!step)
            continue;
        ++steps;
        if (!options.quiet)
            out << FormatStep(*step) << "\n";
    }
    for (std::string const& message : result.messages)
        err << PlainName(journal) << ": " << message << "\n";
    if (!options.recordPath.empty()) {
        // A replay that stopped early has only part of the calls, so no file is written. With exit
        // code 1 the replay ran through and its lines are still written, differences included.
        if (result.exitCode == 2) {
            err << PlainName(journal) << ": " << options.recordPath << " not written: the replay stopped\n";
        } else if (std::string problem = WriteWhole(options.recordPath, recorded); !problem.empty()) {
            err << PlainName(journal) << ": " << problem << "\n";
            return 2;
        }
    }
    // The reset comes before the count, so objects the journal left in the session are not counted
    // as still live. The baseline was taken after a reset as well.
    OM::ResetSession();
    // With a baseline of 120 and 123 allocations now, 3 are left. The message does not change the
    // exit code, and since one baseline serves the whole run, what one journal leaves behind also
    // shows up in the count of the next.
    long long const left = SM_ask_live_allocations() - baseline;
    if (left != 0 && options.check)
        err << PlainName(journal) << ": " << left << " host allocations still live after the replay\n";
    if (!options.quiet) {
        // The middle part appears only under --check: code 0 reports a match and code 1
        // differences, while code 2 adds nothing there and names the line where the replay
        // stopped.
        out << PlainName(journal) << ": " << result.replayed << " records replayed, " << steps << " steps";
        if (options.check)
            out << (result.exitCode == 0 ? ", every code and result as recorded" : result.exitCode == 1 ? ", differences" : "");
        if (result.exitCode == 2)
            out << ", stopped at line " << result.line;
        out << "\n";
    }
    return result.exitCode;
}

}  // namespace

std::optional<SimulationStep> StepOfRecord(std::string const& line)
{
    // A quick look at the first character saves parsing for blank lines, comments and other text.
    std::size_t const first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] != '{')
        return std::nullopt;
    // With exceptions switched off, broken JSON gives a discarded value, which is not an object
    // and so ends at the next test.
    json const record = json::parse(line, nullptr, false);
    // A missing depth counts as 0, the top level. Calls made inside another call are skipped, so a
    // step is not listed twice.
    if (!record.is_object() || record.value("depth", 0) != 0)
        return std::nullopt;
    auto args = record.find("args");
    if (args == record.end() || !args->is_array())
        return std::nullopt;
    // Holds pointers into record, which outlives the map. If a name occurs twice, the first one is
    // kept.
    std::map<std::string, json const*> results;
    // An argument without a direction counts as an input, so only those marked "result" are
    // collected.
    for (json const& argument : *args)
        if (argument.is_object() && argument.value("dir", "in") == "result" && argument.contains("value") &&
            argument.contains("name") && argument["name"].is_string())
            results.emplace(argument["name"].get<std::string>(), &argument["value"]);
    // The angle alone decides whether the record is a step; the results read below are optional.
    auto angle = results.find("angle");
    if (angle == results.end())
        return std::nullopt;
    std::optional<double> angleValue = NumberOf(*angle->second);
    if (!angleValue)
        return std::nullopt;
    SimulationStep step;
    step.angle = *angleValue;
    auto names = results.find("axisnames"), values = results.find("axisvalues");
    if (names != results.end() && values != results.end()) {
        json const* nameList = ArrayValues(*names->second);
        json const* valueList = ArrayValues(*values->second);
        // Names and values are paired by position up to the shorter list: 3 names with 2 values
        // give 2 axes. A name that is no string becomes "?" and an unreadable value NaN, so the
        // later pairs stay aligned.
        if (nameList != nullptr && valueList != nullptr)
            for (std::size_t i = 0; i < nameList->size() && i < valueList->size(); ++i) {
                std::optional<double> value = NumberOf((*valueList)[i]);
                step.axes.emplace_back((*nameList)[i].is_string() ? (*nameList)[i].get<std::string>() : "?",
                                       value.value_or(std::nan("")));
            }
    }
    if (auto crashes = results.find("crashes"); crashes != results.end())
        if (json const* list = ArrayValues(*crashes->second))
            for (json const& crash : *list)
                if (crash.is_string())
                    step.crashes.push_back(crash.get<std::string>());
    // Left empty when the record has no logical result of this name, which differs from a recorded
    // false.
    if (auto changed = results.find("changed"); changed != results.end() && changed->second->is_boolean())
        step.changed = changed->second->get<bool>();
    return step;
}

std::string FormatStep(SimulationStep const& step)
{
    // Shared by the pieces of the row. snprintf never writes past its end; a piece longer than 95
    // characters is cut.
    char text[96];
    // Fixed widths keep the columns in line: 150 prints as "angle  150.0 |" and an axis value of
    // 529.8131 as "  529.813".
    std::snprintf(text, sizeof text, "angle %6.1f |", step.angle);
    std::string row = text;
    for (auto const& [name, value] : step.axes) {
        std::snprintf(text, sizeof text, " %s %9.3f", name.c_str(), value);
        row += text;
    }
    row += " |";
    if (step.crashes.empty())
        row += " no collision";
    // The first pair follows a space and later ones a comma, as in "| A / B, C / D".
    for (std::size_t i = 0; i < step.crashes.size(); ++i)
        row += (i == 0 ? " " : ", ") + step.crashes[i];
    // A missing flag reads like an unchanged one; neither adds anything to the row.
    if (step.changed.value_or(false))
        row += " (changed)";
    return row;
}

std::string DefaultModulePath()
{
    // /proc/self/exe links to the running program on Linux, so the result does not depend on the
    // current folder or on how the program was started.
    std::error_code error;
    fs::path const program = fs::read_symlink("/proc/self/exe", error);
    if (!error) {
        // For a program in /opt/x/bin this tries /opt/x/bin/libtarvicmod.so first and then
        // /opt/x/lib/libtarvicmod.so. Passing error keeps a failed lookup from throwing; it just
        // counts as not there.
        for (fs::path const& candidate : {program.parent_path() / "libtarvicmod.so",
                                         program.parent_path().parent_path() / "lib" / "libtarvicmod.so"})
            if (fs::exists(candidate, error))
                return candidate.string();
    }
    // A name without a slash makes dlopen search the loader's own library paths.
    return "libtarvicmod.so";
}

int RunReplayProgram(std::vector<std::string> const& arguments, std::ostream& out, std::ostream& err, bool errIsTerminal)
{
    std::variant<Options, std::string> parsed = ParseArguments(arguments);
    // The variant holds either the options or the problem text, so get_if gives null exactly when
    // parsing succeeded.
    if (std::string const* problem = std::get_if<std::string>(&parsed)) {
        err << "tarvic-replay: " << *problem << "\n" << "try tarvic-replay --help\n";
        return 2;
    }
    Options const& options = std::get<Options>(parsed);
    if (options.help) {
        out << Usage;
        return 0;
    }
    std::string const module = options.modulePath.empty() ? DefaultModulePath() : options.modulePath;
    // The module is loaded before the baseline is taken below, so allocations it makes while
    // loading are not charged to a journal.
    if (std::string problem = LoadModule(module); !problem.empty()) {
        err << "tarvic-replay: " << problem << "\n";
        return 2;
    }
    OM::ResetSession();
    long long const baseline = SM_ask_live_allocations();
    int exitCode = 0;
    // Every journal is replayed even after one has failed, and the worst code wins: 1, 0 and 2
    // give 2.
    for (std::string const& journal : options.journals)
        exitCode = std::max(exitCode, ReplayOne(journal, options, baseline, out, err, errIsTerminal));
    return exitCode;
}

}  // namespace Velk::Replay
