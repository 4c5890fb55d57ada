// tarvic-replay: the host's batch mode. Loads the module the way the host does (dlopen), replays
// journals through the host's replayer and prints, per simulation step, the angle, the axis values and
// the colliding pairs.
//
// A simulation step is any top-level record with a double result "angle"; the same record may carry a
// string array result "axisnames" with a double array result "axisvalues", a string array result
// "crashes" (each entry names a colliding pair) and a logical result "changed" (whether the colliding
// pairs differ from the step before).
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace Velk::Replay {

/// One row of the step table.
struct SimulationStep {
    double angle = 0.0;
    std::vector<std::pair<std::string, double>> axes;
    std::vector<std::string> crashes;
    std::optional<bool> changed;
};

/// The step a recorded call line shows, if it is one. Lines that are no JSON object, comments and the
/// header are no steps.
std::optional<SimulationStep> StepOfRecord(std::string const& line);

/// "angle  150.0 | OP10_SLIDE_AXIS  529.813 ... | OP10 lower die / OP10 upper die (changed)".
std::string FormatStep(SimulationStep const& step);

/// The whole program: arguments without the program name; the step table and summaries go to out,
/// messages to err, and when err is a terminal a progress line for journals of 100 lines or more.
/// Returns the exit code: 0 every journal replayed (and matched under --check), 1 a recorded code or
/// result differs, 2 a journal (or the module, or the command line) that cannot be read, bound or loaded.
int RunReplayProgram(std::vector<std::string> const& arguments, std::ostream& out, std::ostream& err,
                     bool errIsTerminal = false);

/// The module tarvic-replay loads when no --module is given: libtarvicmod.so beside the program, else in
/// ../lib beside it, else by the dynamic loader's own search.
std::string DefaultModulePath();

}  // namespace Velk::Replay
