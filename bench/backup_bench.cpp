// The day's backup of a 100k-entry ledger (30 MB) beside what the start does anyway, in one run:
// the open of the ledger (its checks and the walk a repair check makes), the copy read under the
// whole-file lock (what another instance waits for meanwhile), and the whole backup (the copy,
// the settings copy, two atomic replaces with their flushes, the rotation's listing). The
// backup's share of the start is BM_DailyBackup against BM_OpenLedger.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "bench/bench_folder.h"
#include "bench/unflushed_access.h"
#include "ledger/entries/entry.h"
#include "ledger/entries/ledger_open.h"
#include "ledger/entries/ledger_schema.h"
#include "ledger/safety/backups.h"
#include "store/record_store.h"

namespace {

namespace fs = std::filesystem;
constexpr int kEntries = 100000;
const ledger::Date kToday{2026, 12, 11};

struct Fixture {
    BenchFolder dir{"backup_bench"};
    std::string database = dir / "Database.edb";
    std::string settings = dir / "pz.ini";
    std::string folder = dir / "backup";

    Fixture() {
        std::string bytes = ledger::emptyLedgerDatabase();
        std::ofstream(database, std::ios::binary).write(bytes.data(), bytes.size());
        std::ofstream(settings, std::ios::binary) << "[\xd7\xdc]\r\n1=1\r\n[\xc0\xe0]\r\n1=a\r\n";
        store::RecordStore s(bench::unflushed());
        ledger::openLedger(s, database);
        for (int i = 0; i < kEntries; ++i) {
            ledger::Entry e;
            e.income = i % 3 == 0;
            e.date = {2024, i % 12 + 1, i % 28 + 1};
            e.time =
                "09\xca\xb1"
                "05\xb7\xd6";
            e.item = "item " + std::to_string(i);
            e.amount = 12.5f;
            e.note = "note";
            e.category = "cat";
            ledger::appendEntry(s, e);
        }
        s.close();
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_OpenLedger(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        store::RecordStore s;
        benchmark::DoNotOptimize(ledger::openLedger(s, f.database));
        s.close();
    }
}

void BM_CopyUnderWholeFileLock(benchmark::State& state) {
    Fixture& f = fixture();
    store::RecordStore s;
    ledger::openLedger(s, f.database);
    std::string bytes;
    for (auto _ : state) benchmark::DoNotOptimize(s.copyWholeFile(bytes, size_t{1} << 31));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(bytes.size()));
}

void BM_DailyBackup(benchmark::State& state) {
    Fixture& f = fixture();
    store::RecordStore s;
    ledger::openLedger(s, f.database);
    auto files = store::systemFileAccess();
    for (auto _ : state) {
        state.PauseTiming();
        std::error_code ec;
        fs::remove(fs::path(f.folder) / ledger::dailyDatabaseName(kToday), ec);
        fs::remove(fs::path(f.folder) / ledger::dailySettingsName(kToday), ec);
        state.ResumeTiming();
        if (ledger::makeDailyBackup(*files, s, f.folder, f.settings, kToday) != store::Status::Ok) {
            state.SkipWithError("backup failed");
        }
    }
}

}  // namespace

BENCHMARK(BM_OpenLedger)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyUnderWholeFileLock)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DailyBackup)->Unit(benchmark::kMillisecond);
