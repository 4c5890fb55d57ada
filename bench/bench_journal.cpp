// The journal against its baselines, in one run: a journal of 10,000 setter calls replayed (with
// checking) against the same 10,000 calls made directly in C++ and against a bare parse of the same lines
// with the JSON library; and recording the 10,000 journalled calls against formatting their records
// alone. Goals: the replay at most twice the bare parse (the machinery beyond parsing costs no more than
// the parse), recording a call at most twice formatting its record.
#include "journal/Velk_Journal.hpp"
#include "journal/Velk_KorrInternal.hpp"

#include "om/Velk_ObjectManager.hpp"
#include "om/Velk_PersistentClass.hpp"
#include "part/Velk_Part.hpp"

#include "BenchReport.hpp"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <vector>

namespace Velk::Bench {

VELK_OM_CLASS_ID(Gauge);

/// An object with one double, set through a journalled automation setter ("Bench.Gauge" Value).
class Gauge : public OM::VersionedObject {
    VELK_OM_CLASS(Gauge, OM::VersionedObject)
public:
    VELK_OM_ATTRIBUTE_ID(m_value);
    void SetValue(double value) { OM::Pattern::SetValue(this, m_valueAttId, m_value, value); }
    double GetValue() const { return m_value; }

private:
    double m_value = 0.0;
};

VELK_OM_REGISTER(Gauge, "Velk::Bench::Gauge", 0x80000000, 0x1000, "Velk::OM::VersionedObject", "Velk::Bench::Gauge", 0,
                 VELK_OM_SIZE(Gauge), 0, VELK_OM_ATT(Gauge, m_value, 0x80000000, 0x1, 0x6, 0x0, nullptr, nullptr));

namespace {

constexpr int kCalls = 10000;
constexpr const char* GaugeClass = "Bench.Gauge";

Korr_type_class_s* s_gauge = nullptr;

void ReplaySetValue(Korr::Call& call);

int SetValue(Gauge* gauge, double value)
{
    try {
        Korr_start_property_call(s_gauge, 2, "Value", &ReplaySetValue);
        Korr_this_ptr(gauge);
        Korr_in_double(&value, "value", 0);
        Korr_end_of_arguments();
        int code = 0;
        if (gauge == nullptr)
            code = 68;
        else
            gauge->SetValue(value);
        Korr_end_call(code);
        return code;
    } catch (std::exception const& caught) {
        return Korr_hand_back_exception(caught, "bench/bench_journal", __LINE__);
    }
}

void ReplaySetValue(Korr::Call& call)
{
    call.SetCode(SetValue(call.ThisPtr<Gauge>(), call.InDouble(0)));
}

void InitializeClass()
{
    s_gauge = Korr_create_class(GaugeClass, "VornOpen.VornObject");
    Korr_register_replay_function(GaugeClass, Korr::CallKind::Set, "Value", 0, nullptr, &ReplaySetValue);
}

Korr::FileInitializer s_file(GaugeClass, &InitializeClass, nullptr);

double ValueOf(int i)
{
    return 0.1 * i + 1.0 / 3.0;
}

struct Prepared {
    PART_part* part = nullptr;
    Gauge* gauge = nullptr;
    std::vector<std::string> lines;  // the journal, header first
    std::string text;
};

// A session with a gauge, and the journal of kCalls setter calls on it (the gauge made in the journal
// by a bind record of its part).
Prepared& Journal()
{
    static Prepared prepared = [] {
        Prepared p;
        OM::ResetSession();
        Korr::FileInitializer::Initialize(GaugeClass);
        p.part = Part::CreatePart("bench");
        p.gauge = OM::Pattern::CreateInitialized<Gauge>([&](Gauge& g) { g.init_object(p.part); });
        Korr::Journal::StartRecordingToMemory();
        for (int i = 0; i < kCalls; ++i)
            SetValue(p.gauge, ValueOf(i));
        Korr::Journal::StopRecording();
        p.lines = Korr::Journal::RecordedLines();
        for (std::string const& line : p.lines)
            p.text += line + "\n";
        return p;
    }();
    return prepared;
}

std::map<std::string, TarvicBench::Samples> g_samples;

void BM_DirectCalls(benchmark::State& state)
{
    Prepared& p = Journal();
    for (auto _ : state) {
        auto const start = std::chrono::steady_clock::now();
        for (int i = 0; i < kCalls; ++i)
            p.gauge->SetValue(ValueOf(i));
        g_samples["direct"].Add(TarvicBench::SecondsSince(start));
    }
    benchmark::DoNotOptimize(p.gauge->GetValue());
}

// The replay (with checking) timed beside a bare parse of the same lines, and recording the calls beside
// formatting their records alone, each in pairs of runs, each run after an untimed one of its own (which
// goes first alternates; see TarvicBench::BlockPairs). The ratios are the medians of the pairs' ratios.
constexpr int kReplayPairs = 5;
constexpr int kRecordPairs = 10;
TarvicBench::BlockPairs g_replayBesideParse, g_recordBesideFormat;

void BM_ReplayBesideBareParse(benchmark::State& state)
{
    Prepared& p = Journal();
    auto parse = [&] {
        std::size_t fields = 0;
        for (std::string const& line : p.lines)
            fields += nlohmann::json::parse(line).size();
        benchmark::DoNotOptimize(fields);
    };
    Korr::ReplayOptions options;
    options.check = true;
    bool replayed = true;
    std::string message;
    auto replay = [&] {
        auto const start = std::chrono::steady_clock::now();
        Korr::ReplayResult result = Korr::ReplayJournalText(p.text, options);
        double const seconds = TarvicBench::SecondsSince(start);
        if (replayed && (result.exitCode != 0 || result.replayed != kCalls)) {
            replayed = false;
            message = result.messages.empty() ? "replay failed" : result.messages.front();
        }
        return seconds;
    };
    for (auto _ : state)
        for (int pair = 0; pair < kReplayPairs; ++pair)
            g_replayBesideParse.Time(pair, 1, replay, parse);
    if (!replayed)
        state.SkipWithError(message.c_str());
}

void BM_RecordBesideFormat(benchmark::State& state)
{
    Prepared& p = Journal();
    auto record = [&] {
        Korr::Journal::StartRecordingToMemory();
        auto const start = std::chrono::steady_clock::now();
        for (int i = 0; i < kCalls; ++i)
            SetValue(p.gauge, ValueOf(i));
        double const seconds = TarvicBench::SecondsSince(start);
        Korr::Journal::StopRecording();
        return seconds;
    };
    // The records as the recorder holds them when it writes them.
    Korr::Internal::Record formatted;
    formatted.cls = s_gauge;
    formatted.kind = Korr::CallKind::Set;
    formatted.member = "Value";
    formatted.thisForm = Korr::Internal::ThisForm::Ptr;
    formatted.thisId = Korr::IdentityOf(p.gauge);
    formatted.codePresent = true;
    formatted.status = Korr::Internal::Status::Ok;
    Korr::Internal::Argument& arg = formatted.args.emplace_back();
    arg.dir = Korr::ArgDir::In;
    arg.kind = Korr::ArgKind::Double;
    arg.name = "value";
    arg.value.present = true;
    std::size_t bytes = 0;
    auto format = [&] {
        for (int i = 0; i < kCalls; ++i) {
            formatted.seq = i + 1;
            arg.value.number = ValueOf(i);
            bytes += Korr::Internal::FormatRecordForTest(formatted).size();
        }
    };
    for (auto _ : state)
        for (int pair = 0; pair < kRecordPairs; ++pair)
            g_recordBesideFormat.Time(pair, 1, record, format);
    benchmark::DoNotOptimize(bytes);
}

BENCHMARK(BM_DirectCalls)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReplayBesideBareParse)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordBesideFormat)->Iterations(1)->Unit(benchmark::kMillisecond);

double Median(const char* name)
{
    auto found = g_samples.find(name);
    return found == g_samples.end() ? std::nan("") : found->second.Median();
}

}  // namespace

}  // namespace Velk::Bench

int main(int argc, char** argv)
{
    using namespace Velk::Bench;
    if (!TarvicBench::RunBenchmarks(argc, argv))
        return 1;
    std::printf("\nper call (median of the runs, %d calls): direct %.0f ns, bare parse %.0f ns, replay %.0f ns, "
                "record %.0f ns, format alone %.0f ns\n",
                kCalls, 1e9 * Median("direct") / kCalls, 1e9 * g_replayBesideParse.BaselineMedian() / kCalls,
                1e9 * g_replayBesideParse.PathMedian() / kCalls, 1e9 * g_recordBesideFormat.PathMedian() / kCalls,
                1e9 * g_recordBesideFormat.BaselineMedian() / kCalls);
    std::printf("replay machinery beyond parsing and the calls themselves: %.0f ns per call\n",
                1e9 * (g_replayBesideParse.PathMedian() - g_replayBesideParse.BaselineMedian() - Median("direct")) / kCalls);
    TarvicBench::ReportGoal("journal replay / bare JSON parse of the same lines", g_replayBesideParse.Ratio(), 2.0);
    TarvicBench::ReportGoal("journalled call recorded / its record formatted alone", g_recordBesideFormat.Ratio(), 2.0);
    return 0;
}
