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

void BM_BareParse(benchmark::State& state)
{
    Prepared& p = Journal();
    for (auto _ : state) {
        auto const start = std::chrono::steady_clock::now();
        std::size_t fields = 0;
        for (std::string const& line : p.lines)
            fields += nlohmann::json::parse(line).size();
        g_samples["parse"].Add(TarvicBench::SecondsSince(start));
        benchmark::DoNotOptimize(fields);
    }
}

void BM_Replay(benchmark::State& state)
{
    Prepared& p = Journal();
    Korr::ReplayOptions options;
    options.check = true;
    for (auto _ : state) {
        auto const start = std::chrono::steady_clock::now();
        Korr::ReplayResult result = Korr::ReplayJournalText(p.text, options);
        g_samples["replay"].Add(TarvicBench::SecondsSince(start));
        if (result.exitCode != 0 || result.replayed != kCalls)
            state.SkipWithError(result.messages.empty() ? "replay failed" : result.messages.front().c_str());
    }
}

void BM_Record(benchmark::State& state)
{
    Prepared& p = Journal();
    for (auto _ : state) {
        Korr::Journal::StartRecordingToMemory();
        auto const start = std::chrono::steady_clock::now();
        for (int i = 0; i < kCalls; ++i)
            SetValue(p.gauge, ValueOf(i));
        g_samples["record"].Add(TarvicBench::SecondsSince(start));
        Korr::Journal::StopRecording();
    }
}

void BM_FormatOnly(benchmark::State& state)
{
    Prepared& p = Journal();
    // The records as the recorder holds them when it writes them.
    Korr::Internal::Record record;
    record.cls = s_gauge;
    record.kind = Korr::CallKind::Set;
    record.member = "Value";
    record.thisForm = Korr::Internal::ThisForm::Ptr;
    record.thisId = Korr::IdentityOf(p.gauge);
    record.codePresent = true;
    record.status = Korr::Internal::Status::Ok;
    Korr::Internal::Argument& arg = record.args.emplace_back();
    arg.dir = Korr::ArgDir::In;
    arg.kind = Korr::ArgKind::Double;
    arg.name = "value";
    arg.value.present = true;
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto const start = std::chrono::steady_clock::now();
        for (int i = 0; i < kCalls; ++i) {
            record.seq = i + 1;
            arg.value.number = ValueOf(i);
            bytes += Korr::Internal::FormatRecordForTest(record).size();
        }
        g_samples["format"].Add(TarvicBench::SecondsSince(start));
    }
    benchmark::DoNotOptimize(bytes);
}

BENCHMARK(BM_DirectCalls)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareParse)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Replay)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Record)->Iterations(10)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FormatOnly)->Iterations(10)->Unit(benchmark::kMillisecond);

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
                kCalls, 1e9 * Median("direct") / kCalls, 1e9 * Median("parse") / kCalls, 1e9 * Median("replay") / kCalls,
                1e9 * Median("record") / kCalls, 1e9 * Median("format") / kCalls);
    std::printf("replay machinery beyond parsing and the calls themselves: %.0f ns per call\n",
                1e9 * (Median("replay") - Median("parse") - Median("direct")) / kCalls);
    TarvicBench::ReportGoal("journal replay / bare JSON parse of the same lines", Median("replay") / Median("parse"), 2.0);
    TarvicBench::ReportGoal("journalled call recorded / its record formatted alone", Median("record") / Median("format"), 2.0);
    return 0;
}
