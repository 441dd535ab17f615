// The one conversion of a nine-field ledger to the table with accounts, on ledgers of 100k and 1M
// entries: the copy aside, the widened file written beside and renamed over, each flushed. The
// peak memory of one conversion is measured in a child (child_peak.h), as counter peak_MB.
//
//   build/bench/conversion_bench --benchmark_repetitions=3 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "bench/child_peak.h"
#include "ledger/entries/entry.h"
#include "ledger/entries/ledger_convert.h"
#include "ledger/entries/ledger_open.h"
#include "tests/ledger/entry_file.h"

namespace {

namespace fs = std::filesystem;

// A folder with a nine-field ledger of `entries` entries, written once; each run converts a
// fresh copy of it.
class NineFieldLedger {
  public:
    explicit NineFieldLedger(int entries) {
        std::string tmpl = (fs::temp_directory_path() / "conversion_bench_XXXXXX").string();
        dir_ = ::mkdtemp(tmpl.data());
        std::ofstream out(original(), std::ios::binary);
        std::string head = ledgertest::emptyNineFieldDatabase();
        ledgertest::putInt(head, 16, entries);
        ledgertest::putInt(head, 20, ledger::kFirstSerial + entries);
        out << head;
        std::string chunk;
        for (int i = 0; i < entries; ++i) {
            ledger::Entry e;
            e.date = {2015 + i % 10, 1 + i % 12, 1 + i % 28};
            e.time = ledgertest::kFixtureTime;
            e.item = i % 2 ? "\xce\xe7\xb7\xb9" : "\xb3\xb5\xb7\xd1";  // 午饭 车费
            e.amount = static_cast<float>(1 + i % 997) / 4.0f;
            std::string record = ledgertest::ledgerFileBytes({e}, {}, true).substr(764);
            ledgertest::putInt(record, 0, ledger::kFirstSerial + i);
            chunk += record;
            if (chunk.size() > (1u << 22)) {
                out << chunk;
                chunk.clear();
            }
        }
        out << chunk;
    }
    ~NineFieldLedger() {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    std::string original() const { return (dir_ / "nine.edb").string(); }
    // A fresh copy to convert, with no copies of earlier runs beside it.
    std::string freshCopy() const {
        const fs::path work = dir_ / "work";
        std::error_code ec;
        fs::remove_all(work, ec);
        fs::create_directory(work);
        fs::copy_file(original(), work / "Database.edb");
        return (work / "Database.edb").string();
    }

  private:
    fs::path dir_;
};

void BM_ConvertNineFieldLedger(benchmark::State& state) {
    const NineFieldLedger ledger(static_cast<int>(state.range(0)));
    auto files = store::systemFileAccess();
    for (auto _ : state) {
        state.PauseTiming();
        const std::string path = ledger.freshCopy();
        state.ResumeTiming();
        store::WidenReport report;
        if (ledger::convertToAccounts(files, path, ledger::nineFieldOpenPolicy(), report) !=
            store::Status::Ok) {
            state.SkipWithError("the conversion failed");
            return;
        }
        benchmark::DoNotOptimize(report.records);
    }
    const std::string path = ledger.freshCopy();
    const auto peak = peakMegabytesInChild([&] {
        store::WidenReport report;
        return ledger::convertToAccounts(files, path, ledger::nineFieldOpenPolicy(), report) ==
               store::Status::Ok;
    });
    if (peak) state.counters["peak_MB"] = *peak;
    state.counters["entries"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_ConvertNineFieldLedger)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

}  // namespace
