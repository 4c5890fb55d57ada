// What every benchmark program reports beside Google Benchmark's own table: the ratios it holds against
// its goals and the cost per element at each size it was run at. Each row is printed at once and, when
// TARVIC_BENCH_GOALS names a file, appended to it, so that `make bench` can print every program's rows
// in one table at the end.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace TarvicBench {

// Google Benchmark's own main, for programs that report their rows after the runs: false for arguments
// the library does not know (the program then exits with 1).
inline bool RunBenchmarks(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return false;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return true;
}

inline double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

inline double Median(std::vector<double> samples)
{
    if (samples.empty())
        return std::nan("");
    std::sort(samples.begin(), samples.end());
    std::size_t const middle = samples.size() / 2;
    return samples.size() % 2 == 1 ? samples[middle] : 0.5 * (samples[middle - 1] + samples[middle]);
}

// The range that holds the median of the samples' population with about 95% confidence: the samples
// at the ranks n/2 -+ 0.98 sqrt(n) of the sorted samples (the normal approximation of the binomial).
inline std::pair<double, double> MedianInterval(std::vector<double> samples)
{
    if (samples.empty())
        return {std::nan(""), std::nan("")};
    std::sort(samples.begin(), samples.end());
    double const n = static_cast<double>(samples.size());
    double const half = 0.98 * std::sqrt(n);
    auto rank = [&](double r) { return static_cast<std::size_t>(std::clamp(std::floor(r), 0.0, n - 1.0)); };
    return {samples[rank(n / 2.0 - half)], samples[rank(n / 2.0 + half)]};
}

// The median of each size's samples.
template <class Size>
std::map<Size, double> MediansBySize(std::map<Size, std::vector<double>> const& samples)
{
    std::map<Size, double> medians;
    for (auto const& [size, seconds] : samples)
        medians[size] = Median(seconds);
    return medians;
}

// One block of a path: an untimed run, then timed timed runs, each sample in seconds. The untimed run
// makes each block start warm from a run of its own, as the path is when it is used over and over. A run
// that returns a double times itself and returns its seconds (for one that must do something untimed
// before the timed part, such as clearing the session a load goes into).
template <class Run>
std::vector<double> TimedBlock(int timed, Run&& run)
{
    run();
    std::vector<double> seconds;
    for (int i = 0; i < timed; ++i) {
        if constexpr (std::is_same_v<std::invoke_result_t<Run&>, double>) {
            seconds.push_back(run());
        } else {
            auto const start = std::chrono::steady_clock::now();
            run();
            seconds.push_back(SecondsSince(start));
        }
    }
    return seconds;
}

// A path timed beside its baseline. The shared machine runs code at two speeds that change within a
// second or so, and not every path slows alike in the slow spells: a path timed in one window and its
// baseline in another read high or low by the windows they fell in. So each block of the path is timed
// right beside a block of the baseline (which goes first alternates from pair to pair), and the ratio is
// the median of the block pairs' ratios, the pairs spread over the whole run.
struct BlockPairs {
    std::vector<double> path, baseline;  // every timed run of each side, in seconds
    std::vector<double> ratios;          // each block of the path over the block of the baseline beside it

    // One pair of blocks of timed runs each; the path goes first in the even pairs.
    template <class Path, class Baseline>
    void Time(int pair, int timed, Path&& runPath, Baseline&& runBaseline)
    {
        std::vector<double> pathSeconds, baselineSeconds;
        if (pair % 2 == 0) {
            pathSeconds = TimedBlock(timed, runPath);
            baselineSeconds = TimedBlock(timed, runBaseline);
        } else {
            baselineSeconds = TimedBlock(timed, runBaseline);
            pathSeconds = TimedBlock(timed, runPath);
        }
        ratios.push_back(TarvicBench::Median(pathSeconds) / TarvicBench::Median(baselineSeconds));
        path.insert(path.end(), pathSeconds.begin(), pathSeconds.end());
        baseline.insert(baseline.end(), baselineSeconds.begin(), baselineSeconds.end());
    }

    double Ratio() const { return TarvicBench::Median(ratios); }
    double PathMedian() const { return TarvicBench::Median(path); }
    double BaselineMedian() const { return TarvicBench::Median(baseline); }
};

// Times of one measured path, one sample per timed run; the median is what is reported.
class Samples {
public:
    void Add(double seconds) { m_seconds.push_back(seconds); }
    double Median() const { return TarvicBench::Median(m_seconds); }
    std::pair<double, double> MedianInterval() const { return TarvicBench::MedianInterval(m_seconds); }
    bool Empty() const { return m_seconds.empty(); }

private:
    std::vector<double> m_seconds;
};

inline void AppendRow(std::string const& row)
{
    std::printf("%s\n", row.c_str());
    if (char const* file = std::getenv("TARVIC_BENCH_GOALS"); file && *file) {
        if (std::FILE* out = std::fopen(file, "a")) {
            std::fprintf(out, "%s\n", row.c_str());
            std::fclose(out);
        }
    }
}

inline std::string Format(char const* format, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// One goal: a measured ratio that must not exceed its goal. Rows are tab-separated: what, measured,
// goal, verdict.
inline void ReportGoal(std::string const& what, double measured, double goal)
{
    char const* verdict = !std::isfinite(measured) ? "not measured" : measured <= goal ? "met" : "MISSED";
    AppendRow(what + "\t" + Format("%.2f", measured) + "\t<= " + Format("%.2f", goal) + "\t" + verdict);
}

// The cost of one element at each size, and whether it stays flat: the largest cost per element over
// the smallest must stay within the given spread.
inline void ReportScaling(std::string const& what, std::vector<std::pair<long, double>> const& secondsPerElement,
                          double spreadGoal = 1.5)
{
    std::string sizes;
    double lowest = INFINITY;
    double highest = 0.0;
    bool measured = !secondsPerElement.empty();
    for (auto const& [size, seconds] : secondsPerElement) {
        measured = measured && std::isfinite(seconds) && seconds > 0.0;
        sizes += (sizes.empty() ? "" : ", ") + std::to_string(size) + ": " + Format("%.3g us", seconds * 1e6);
        lowest = std::min(lowest, seconds);
        highest = std::max(highest, seconds);
    }
    AppendRow(what + " per element (" + sizes + ")");
    ReportGoal(what + ", largest over smallest cost per element", measured ? highest / lowest : std::nan(""), spreadGoal);
}

// ReportScaling for costs per element taken as differences of two times (the path beside the elements
// less the path without them), with each size's samples. A path that the elements cost nothing gives
// differences about zero, of either sign (a few microseconds of layout luck, at every size alike),
// whose ratio says nothing. When what the elements add at every size, the upper end of the 95% range of
// its median times the size, stays under a hundredth of the path's own time without them, the row says
// that they add nothing measurable: the cost per element is flat (none). Otherwise, when every size's
// median is above zero, the row is ReportScaling's ratio of the medians; anything else is not measured.
inline void ReportScalingOfDifferences(std::string const& what, std::vector<std::pair<long, Samples>> const& perElement,
                                       double secondsWithout, double spreadGoal = 1.5)
{
    constexpr double negligible = 0.01;
    bool negligibleAtEverySize = !perElement.empty() && secondsWithout > 0.0;
    std::vector<std::pair<long, double>> medians;
    std::string sizes;
    for (auto const& [size, samples] : perElement) {
        auto const [low, high] = samples.MedianInterval();
        negligibleAtEverySize = negligibleAtEverySize && high * static_cast<double>(size) < negligible * secondsWithout;
        medians.emplace_back(size, samples.Median());
        sizes += (sizes.empty() ? "" : ", ") + std::to_string(size) + ": " + Format("%.3g", low * 1e6) + " to " +
                 Format("%.3g us", high * 1e6);
    }
    if (!negligibleAtEverySize) {
        ReportScaling(what, medians, spreadGoal);
        AppendRow(what + " per element, the ranges of the medians (" + sizes + ")");
        return;
    }
    std::string listed;
    for (auto const& [size, seconds] : medians)
        listed += (listed.empty() ? "" : ", ") + std::to_string(size) + ": " + Format("%.3g us", seconds * 1e6);
    AppendRow(what + " per element (" + listed + "), the ranges of the medians (" + sizes + ")");
    AppendRow(what + ", largest over smallest cost per element\tnone\t<= " + Format("%.2f", spreadGoal) +
              "\tmet (under 1% of the path's time at every size)");
}

// An absolute limit, for the few goals that are times rather than ratios.
inline void ReportTimeGoal(std::string const& what, double seconds, double goalSeconds)
{
    char const* verdict = !std::isfinite(seconds) ? "not measured" : seconds <= goalSeconds ? "met" : "MISSED";
    AppendRow(what + "\t" + Format("%.3g s", seconds) + "\t<= " + Format("%.3g s", goalSeconds) + "\t" + verdict);
}

}  // namespace TarvicBench
