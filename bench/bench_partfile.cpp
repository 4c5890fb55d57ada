// Part files against raw SQLite: 100,000 objects with an int, a double, a string and a reference,
// saved and loaded, and the same rows inserted and selected with plain SQLite in the same run.
#include "om/Velk_ObjectManager.hpp"
#include "om/Velk_PersistentClass.hpp"
#include "part/Velk_PartFile.hpp"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>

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

constexpr int kObjects = 100000;
std::map<std::string, double> g_nsPerObject;

std::string Path(const char* name)
{
    return (std::filesystem::temp_directory_path() / (std::string(name) + std::to_string(::getpid()))).string();
}

Velk::PART_part* MakePart()
{
    using namespace Velk;
    OM::ResetSession();
    PART_part* part = Part::CreatePart("bench");
    Bench::Row* next = nullptr;
    for (int i = 0; i < kObjects; ++i) {
        auto* row = static_cast<Bench::Row*>(OM::ObjectFactory::CreateObject(Bench::RowClassId, 1, nullptr));
        row->Fill(i, next);
        next = row;
    }
    return part;
}

void Record(benchmark::State& state, const char* name, double seconds)
{
    double const ns = seconds * 1e9 / kObjects;
    g_nsPerObject[name] = ns;
    state.counters["ns_per_object"] = ns;
}

void BM_PartSave(benchmark::State& state)
{
    Velk::PART_part* part = MakePart();
    std::string const path = Path("bench_part_");
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        Velk::Part::SavePart(*part, path);
        Record(state, "save", std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

void BM_PartLoad(benchmark::State& state)
{
    std::string const path = Path("bench_part_");
    for (auto _ : state) {
        Velk::OM::ResetSession();
        auto start = std::chrono::steady_clock::now();
        Velk::Part::LoadPart(path);
        Record(state, "load", std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::filesystem::remove(path);
    Velk::OM::ResetSession();
}

void Exec(sqlite3* db, const char* sql)
{
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// The same rows with plain SQLite, the same pragmas and one transaction.
void BM_RawInsert(benchmark::State& state)
{
    std::string const path = Path("bench_raw_");
    for (auto _ : state) {
        std::filesystem::remove(path);
        auto start = std::chrono::steady_clock::now();
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        Exec(db, "PRAGMA journal_mode=OFF");
        Exec(db, "PRAGMA synchronous=FULL");
        Exec(db, "BEGIN");
        Exec(db, "CREATE TABLE t (tag INTEGER PRIMARY KEY, serial INTEGER, a0, a1, a2, a3)");
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?, ?, ?, ?, ?, ?)", -1, &insert, nullptr);
        for (int i = 0; i < kObjects; ++i) {
            std::string const name = "row " + std::to_string(i);
            sqlite3_reset(insert);
            sqlite3_bind_int64(insert, 1, i + 2);
            sqlite3_bind_int64(insert, 2, i + 2);
            sqlite3_bind_int64(insert, 3, i);
            sqlite3_bind_double(insert, 4, i * 0.5);
            sqlite3_bind_text(insert, 5, name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int64(insert, 6, i + 1);
            sqlite3_step(insert);
        }
        sqlite3_finalize(insert);
        Exec(db, "COMMIT");
        sqlite3_close(db);
        Record(state, "raw insert", std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

// The least a load of these rows does: every column read by its type (tag, serial, the int, the double,
// the string copied out of SQLite's buffer, the reference), on a connection without SQLite's mutex as
// the part file's own.
void BM_RawSelect(benchmark::State& state)
{
    std::string const path = Path("bench_raw_");
    struct Fields {
        std::int64_t tag, serial, index, next;
        double value;
        std::string name;
    } fields;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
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
        Record(state, "raw select", std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::filesystem::remove(path);
}

BENCHMARK(BM_PartSave)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PartLoad)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawInsert)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawSelect)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("per object: save %.0f ns, load %.0f ns, raw insert %.0f ns, raw select %.0f ns\n",
                g_nsPerObject["save"], g_nsPerObject["load"], g_nsPerObject["raw insert"], g_nsPerObject["raw select"]);
    std::printf("save / raw insert = %.2f, load / raw select = %.2f (goal: within 2)\n",
                g_nsPerObject["save"] / g_nsPerObject["raw insert"], g_nsPerObject["load"] / g_nsPerObject["raw select"]);
    return 0;
}
