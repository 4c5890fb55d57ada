// Part files against raw SQLite: 100,000 objects with an int, a double, a string and a reference,
// saved and loaded, and the same rows inserted and selected with plain SQLite in the same run; then
// parts of 100, 1,000 and 10,000 objects saved and loaded for the cost of one more object (beyond a part
// of one object). The inputs of the load and select runs are made once and kept until the program
// ends, so --benchmark_repetitions can run them again. The part and its raw counterpart are timed side
// by side, and the ratios are the medians of the ratios of those pairs.
#include "om/Velk_ObjectManager.hpp"
#include "om/Velk_PersistentClass.hpp"
#include "part/Velk_PartFile.hpp"

#include "BenchReport.hpp"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace Velk::Bench {

VELK_OM_CLASS_ID(Row);

class Row : public OM::VersionedObject {
    VELK_OM_CLASS(Row, OM::VersionedObject)
public:
    VELK_OM_ATTRIBUTE_ID(m_index);
    VELK_OM_ATTRIBUTE_ID(m_value);
    VELK_OM_ATTRIBUTE_ID(m_name);
    VELK_OM_ATTRIBUTE_ID(m_next);
    void Fill(int i, Row* next)
    {
        OM::Pattern::SetValue(this, m_indexAttId, m_index, i);
        OM::Pattern::SetValue(this, m_valueAttId, m_value, i * 0.5);
        OM::Pattern::SetUtf8(this, m_nameAttId, "row " + std::to_string(i));
        OM::Pattern::SetReference(this, m_nextAttId, next);
    }

private:
    int m_index = 0;
    double m_value = 0.0;
    OM::Utf8String m_name;
    OM::Object* m_next = nullptr;
};

VELK_OM_REGISTER(Row, "Velk::Bench::Row", 1000, 0x0, "Velk::OM::VersionedObject", "Velk::Bench::Row", 1,
                 VELK_OM_SIZE(Row), 1u,
                 VELK_OM_ATT(Row, m_index, 1001, 0x0, 0x3, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(Row, m_value, 1002, 0x0, 0x6, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(Row, m_name, 1003, 0x10000200, 0x10, 0x0, nullptr, nullptr),
                 VELK_OM_ATT(Row, m_next, 1004, 0x404000, 0x4, 0x10000, "Velk::Bench::Row", nullptr));

}  // namespace Velk::Bench

namespace {

using TarvicBench::SecondsSince;

constexpr int kObjects = 100000;
std::map<std::pair<std::string, long>, TarvicBench::Samples> g_samples;

// The files go to memory (/dev/shm) where the machine has it, unless TMPDIR names a folder: a disk's
// flush times vary by milliseconds, more than a hundred objects cost, and the same for both sides.
std::filesystem::path Folder()
{
    std::error_code error;
    if (!std::getenv("TMPDIR") && std::filesystem::is_directory("/dev/shm", error))
        return "/dev/shm";
    return std::filesystem::temp_directory_path();
}

std::string Path(std::string const& name, long objects)
{
    return (Folder() /
            (name + std::to_string(objects) + "_" + std::to_string(::getpid())))
        .string();
}

// Every file a run makes, removed before the program ends (a repetition must find its input again).
std::vector<std::string>& Made()
{
    static std::vector<std::string> paths;
    return paths;
}

void RemoveMade()
{
    for (std::string const& path : Made())
        std::filesystem::remove(path);
}

// A part of that many rows, in a new session or beside the parts made before.
Velk::PART_part* MakePart(long objects, bool newSession = true)
{
    using namespace Velk;
    if (newSession)
        OM::ResetSession();
    PART_part* part = Part::CreatePart("bench");
    Part::Context::SetWorkPart(part->GetTag());  // where the rows are made
    Bench::Row* next = nullptr;
    for (long i = 0; i < objects; ++i) {
        auto* row = static_cast<Bench::Row*>(OM::ObjectFactory::CreateObject(Bench::RowClassId, 1, nullptr));
        row->Fill(static_cast<int>(i), next);
        next = row;
    }
    return part;
}

void Record(benchmark::State& state, char const* name, double seconds)
{
    long const objects = state.range(0);
    g_samples[{name, objects}].Add(seconds);
    if (objects > 0)
        state.counters["ns_per_object"] = seconds * 1e9 / static_cast<double>(objects);
}

void Exec(sqlite3* db, const char* sql)
{
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// The same rows with plain SQLite, the same pragmas and one transaction.
void RawInsert(std::string const& path, long objects)
{
    std::filesystem::remove(path);
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    Exec(db, "PRAGMA journal_mode=OFF");
    Exec(db, "PRAGMA synchronous=FULL");
    Exec(db, "BEGIN");
    Exec(db, "CREATE TABLE t (tag INTEGER PRIMARY KEY, serial INTEGER, a0, a1, a2, a3)");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?, ?, ?, ?, ?, ?)", -1, &insert, nullptr);
    for (long i = 0; i < objects; ++i) {
        std::string const name = "row " + std::to_string(i);
        sqlite3_reset(insert);
        sqlite3_bind_int64(insert, 1, i + 2);
        sqlite3_bind_int64(insert, 2, i + 2);
        sqlite3_bind_int64(insert, 3, i);
        sqlite3_bind_double(insert, 4, static_cast<double>(i) * 0.5);
        sqlite3_bind_text(insert, 5, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(insert, 6, i + 1);
        sqlite3_step(insert);
    }
    sqlite3_finalize(insert);
    Exec(db, "COMMIT");
    sqlite3_close(db);
}

// The inputs of the load and select benchmarks, made once per size and kept until the program ends.
std::string const& PartInput(long objects)
{
    static std::map<long, std::string> inputs;
    auto [it, added] = inputs.try_emplace(objects, Path("bench_part_in_", objects));
    if (added) {
        Velk::Part::SavePart(*MakePart(objects), it->second);
        Velk::OM::ResetSession();
        Made().push_back(it->second);
    }
    return it->second;
}

std::string const& RawInput(long objects)
{
    static std::map<long, std::string> inputs;
    auto [it, added] = inputs.try_emplace(objects, Path("bench_raw_in_", objects));
    if (added) {
        RawInsert(it->second, objects);
        Made().push_back(it->second);
    }
    return it->second;
}

void BM_RawInsert(benchmark::State& state)
{
    std::string const path = Path("bench_raw_out_", state.range(0));
    Made().push_back(path);
    for (auto _ : state) {
        auto const start = std::chrono::steady_clock::now();
        RawInsert(path, state.range(0));
        Record(state, "raw insert", SecondsSince(start));
    }
}

// The least a load of these rows does: every column read by its type (tag, serial, the int, the double,
// the string copied out of SQLite's buffer, the reference), on a connection without SQLite's mutex as
// the part file's own.
void RawSelect(std::string const& path)
{
    struct Fields {
        std::int64_t tag, serial, index, next;
        double value;
        std::string name;
    } fields;
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM t", -1, &select, nullptr);
    std::size_t sum = 0;
    while (sqlite3_step(select) == SQLITE_ROW) {
        fields.tag = sqlite3_column_int64(select, 0);
        fields.serial = sqlite3_column_int64(select, 1);
        fields.index = sqlite3_column_int64(select, 2);
        fields.value = sqlite3_column_double(select, 3);
        auto const* text = reinterpret_cast<const char*>(sqlite3_column_text(select, 4));
        fields.name.assign(text, static_cast<std::size_t>(sqlite3_column_bytes(select, 4)));
        fields.next = sqlite3_column_int64(select, 5);
        benchmark::DoNotOptimize(fields);
        sum += fields.name.size();
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    benchmark::DoNotOptimize(sum);
}

void BM_RawSelect(benchmark::State& state)
{
    std::string const& path = RawInput(state.range(0));
    for (auto _ : state) {
        auto const start = std::chrono::steady_clock::now();
        RawSelect(path);
        Record(state, "raw select", SecondsSince(start));
    }
}

// The goal size: the large part saved beside the same rows inserted with plain SQLite, and loaded beside
// the same rows selected, each in nine pairs of single timed runs, each run after an untimed one of its
// own (which goes first alternates; see TarvicBench::BlockPairs). The ratios are the medians of the
// pairs' ratios.
constexpr int kGoalPairs = 9;
TarvicBench::BlockPairs g_saveBesideInsert, g_loadBesideSelect;

void PerObjectCounters(benchmark::State& state, TarvicBench::BlockPairs const& pairs, char const* path,
                       char const* baseline)
{
    state.counters[std::string("ns_per_object_") + path] = pairs.PathMedian() * 1e9 / kObjects;
    state.counters[std::string("ns_per_object_") + baseline] = pairs.BaselineMedian() * 1e9 / kObjects;
}

void BM_PartSaveBesideRawInsert(benchmark::State& state)
{
    Velk::PART_part* part = MakePart(kObjects);
    std::string const path = Path("bench_part_out_", kObjects);
    std::string const rawPath = Path("bench_raw_out_", kObjects);
    Made().push_back(path);
    Made().push_back(rawPath);
    for (auto _ : state)
        for (int pair = 0; pair < kGoalPairs; ++pair)
            g_saveBesideInsert.Time(
                pair, 1, [&] { Velk::Part::SavePart(*part, path); }, [&] { RawInsert(rawPath, kObjects); });
    PerObjectCounters(state, g_saveBesideInsert, "save", "raw_insert");
    Velk::OM::ResetSession();
}

// Each load into a new session, the session's reset untimed.
void BM_PartLoadBesideRawSelect(benchmark::State& state)
{
    std::string const& path = PartInput(kObjects);
    std::string const& rawPath = RawInput(kObjects);
    auto load = [&] {
        Velk::OM::ResetSession();
        auto const start = std::chrono::steady_clock::now();
        Velk::Part::LoadPart(path);
        return SecondsSince(start);
    };
    for (auto _ : state)
        for (int pair = 0; pair < kGoalPairs; ++pair)
            g_loadBesideSelect.Time(pair, 1, load, [&] { RawSelect(rawPath); });
    PerObjectCounters(state, g_loadBesideSelect, "load", "raw_select");
    Velk::OM::ResetSession();
}

BENCHMARK(BM_PartSaveBesideRawInsert)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PartLoadBesideRawSelect)->Iterations(1)->Unit(benchmark::kMillisecond);

// The raw insert and select at the scaling sizes, for information.
void ScalingSizes(benchmark::internal::Benchmark* b)
{
    b->Arg(1)->Arg(100)->Arg(1000)->Arg(10000)->Iterations(61);
}

BENCHMARK(BM_RawInsert)->Apply(ScalingSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawSelect)->Apply(ScalingSizes)->Unit(benchmark::kMillisecond);

// The cost of one more object at each scaling size: a part of that size and a part of one object saved
// or loaded right after each other (which goes first alternates), the pair's difference over the
// objects between them. The sizes take turns in rounds, one pair of each a round, so that a disturbed
// moment of the machine weighs on one pair of a size, and the sizes' pairs are spread over the same
// stretch of time; the cost per object is the median of a size's pairs. A part of one object already
// pays what is paid once per file and once per stored class (opening the file, reading the class's
// table and its schema, the commit), which an empty part, with no class table, does not.
constexpr long kScalingSizes[] = {100, 1000, 10000};
constexpr int kScalingRounds = 61;
std::map<std::pair<std::string, long>, std::vector<double>> g_beyondOne;

// Each timed save or load comes right after an untimed one of the same part: what a save or load leaves
// behind (the heap's free memory, the file it replaces) is then that of its own size, as when the same
// part is saved or loaded again, and not that of the other size of the pair.
template <class Timed>
void PairsBeyondOne(char const* name, Timed&& timed)
{
    auto again = [&](long objects) {
        timed(objects);
        return timed(objects);
    };
    for (int round = 0; round < kScalingRounds; ++round)
        for (long objects : kScalingSizes) {
            bool const oneFirst = (round + objects) % 2 == 0;
            double const first = again(oneFirst ? 1 : objects);
            double const second = again(oneFirst ? objects : 1);
            double const one = oneFirst ? first : second;
            double const sized = oneFirst ? second : first;
            g_samples[{name, 1}].Add(one);
            g_samples[{name, objects}].Add(sized);
            g_beyondOne[{name, objects}].push_back((sized - one) / static_cast<double>(objects - 1));
        }
}

// Every part saved to a file of its own, all parts held in one session.
void BM_PartSaveBeyondOne(benchmark::State& state)
{
    std::map<long, Velk::PART_part*> parts;
    Velk::OM::ResetSession();
    parts[1] = MakePart(1, false);
    for (long objects : kScalingSizes)
        parts[objects] = MakePart(objects, false);
    std::map<long, std::string> paths;
    for (auto const& [objects, part] : parts) {
        paths[objects] = Path("bench_part_out_", objects);
        Made().push_back(paths[objects]);
    }
    for (auto _ : state)
        PairsBeyondOne("save", [&](long objects) {
            auto const start = std::chrono::steady_clock::now();
            Velk::Part::SavePart(*parts.at(objects), paths.at(objects));
            return SecondsSince(start);
        });
    Velk::OM::ResetSession();
}

// Each load into a new session, as the goal size's.
void BM_PartLoadBeyondOne(benchmark::State& state)
{
    for (long objects : {1L, 100L, 1000L, 10000L})
        PartInput(objects);
    for (auto _ : state)
        PairsBeyondOne("load", [](long objects) {
            std::string const& path = PartInput(objects);
            Velk::OM::ResetSession();
            auto const start = std::chrono::steady_clock::now();
            Velk::Part::LoadPart(path);
            return SecondsSince(start);
        });
    Velk::OM::ResetSession();
}

BENCHMARK(BM_PartSaveBeyondOne)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PartLoadBeyondOne)->Iterations(1)->Unit(benchmark::kMillisecond);

double MedianSeconds(char const* name, long objects)
{
    auto const found = g_samples.find({name, objects});
    return found == g_samples.end() ? std::nan("") : found->second.Median();
}

double BeyondOnePerObject(char const* name, long objects)
{
    auto const found = g_beyondOne.find({name, objects});
    return found == g_beyondOne.end() ? std::nan("") : TarvicBench::Median(found->second);
}

}  // namespace

int main(int argc, char** argv)
{
    if (!TarvicBench::RunBenchmarks(argc, argv))
        return 1;
    RemoveMade();
    std::printf("\nper object (median of the runs, %d objects): save %.0f ns, load %.0f ns, raw insert %.0f ns, "
                "raw select %.0f ns\n",
                kObjects, 1e9 * g_saveBesideInsert.PathMedian() / kObjects,
                1e9 * g_loadBesideSelect.PathMedian() / kObjects, 1e9 * g_saveBesideInsert.BaselineMedian() / kObjects,
                1e9 * g_loadBesideSelect.BaselineMedian() / kObjects);
    TarvicBench::ReportGoal("part save / raw SQLite insert", g_saveBesideInsert.Ratio(), 2.0);
    TarvicBench::ReportGoal("part load / raw SQLite select", g_loadBesideSelect.Ratio(), 1.5);
    for (long objects : {1L, 100L, 1000L, 10000L})
        std::printf("a part of %ld objects: save %.3f ms, load %.3f ms (medians)\n", objects,
                    1e3 * MedianSeconds("save", objects), 1e3 * MedianSeconds("load", objects));
    for (char const* path : {"save", "load"}) {
        std::vector<std::pair<long, double>> scaling;
        for (long objects : kScalingSizes)
            scaling.emplace_back(objects, BeyondOnePerObject(path, objects));
        TarvicBench::ReportScaling(std::string("part ") + path + " beyond a part of one object", scaling);
    }
    return 0;
}
