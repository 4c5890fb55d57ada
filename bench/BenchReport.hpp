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

// The median of each size's samples.
template <class Size>
std::map<Size, double> MediansBySize(std::map<Size, std::vector<double>> const& samples)
{
    std::map<Size, double> medians;
    for (auto const& [size, seconds] : samples)
        medians[size] = Median(seconds);
    return medians;
}

// Times of one measured path, one sample per timed run; the median is what is reported.
class Samples {
public:
    void Add(double seconds) { m_seconds.push_back(seconds); }
    double Median() const { return TarvicBench::Median(m_seconds); }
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

// An absolute limit, for the few goals that are times rather than ratios.
inline void ReportTimeGoal(std::string const& what, double seconds, double goalSeconds)
{
    char const* verdict = !std::isfinite(seconds) ? "not measured" : seconds <= goalSeconds ? "met" : "MISSED";
    AppendRow(what + "\t" + Format("%.3g s", seconds) + "\t<= " + Format("%.3g s", goalSeconds) + "\t" + verdict);
}

}  // namespace TarvicBench
