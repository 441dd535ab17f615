// An undo of a delete at 100k entries beside the delete itself (into the recycle bin) and one
// plain walk of the ledger, in one run, so their ratio reads off directly. The ledger is written
// byte by byte from the format's tables; the operations use the real file access, flushes
// included, as the program does.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "bench/bench_folder.h"
#include "ledger/settings/categories.h"
#include "ledger/entries/entry_changes.h"
#include "ledger/writer/entry_writer.h"
#include "ledger/safety/recycle_bin.h"
#include "ledger/entries/text_list.h"
#include "ledger/history/undo_history.h"
#include "store/record_store.h"
#include "tests/ledger/entry_file.h"

namespace {

constexpr char kDeletedAt[] = "2026-12-12 20:00";

struct Ledger {
    BenchFolder dir{"undo_bench"};
    store::RecordStore store;
    std::unique_ptr<ledger::RecycleBin> bin;
    ledger::EntryChanges feed;
    std::unique_ptr<ledger::EntryWriter> writer;
    ledger::Categories categories;
    ledger::TextList box;
    std::unique_ptr<ledger::UndoHistory> history;

    explicit Ledger(int entries) {
        std::vector<ledger::Entry> all(static_cast<size_t>(entries));
        for (int i = 0; i < entries; ++i) {
            ledger::Entry& e = all[static_cast<size_t>(i)];
            e.income = i % 3 == 0;
            e.date = {2024, i % 12 + 1, i % 28 + 1};
            e.time = ledgertest::kFixtureTime;
            e.item = "item" + std::to_string(i);
            e.amount = 12.5f;
            e.category = "cat";
        }
        const std::string path = dir / "Database.edb";
        std::ofstream(path, std::ios::binary) << ledgertest::ledgerFileBytes(all);
        store.open(path);
        bin = std::make_unique<ledger::RecycleBin>(store::systemFileAccess(),
                                                   dir / ledger::kRecycleFile);
        categories.settingsPath = dir / "pz.ini";
        writer = std::make_unique<ledger::EntryWriter>(store, bin.get(), feed);
        history = std::make_unique<ledger::UndoHistory>(*writer, store, categories, box);
    }
    ~Ledger() {
        history.reset();
        writer.reset();
        bin.reset();
        store.close();
    }

    // The entry in the middle of the file, as a walk reads it.
    ledger::Entry middle() {
        const int32_t at = store.recordCount() / 2;
        ledger::Entry found;
        ledger::readEntries(store, [&](const ledger::EntryView& e) {
            if (e.index() != at) return true;
            found = e.entry();
            return false;
        });
        return found;
    }

    bool deleteMiddle() {
        const ledger::Entry e = middle();
        return writer->remove(e, kDeletedAt, {}).status == store::Status::Ok;
    }
};

void BM_UndoOfADelete(benchmark::State& state) {
    Ledger l(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        if (!l.deleteMiddle()) state.SkipWithError("delete failed");
        state.ResumeTiming();
        if (!l.history->undoNow(kDeletedAt).done) state.SkipWithError("undo failed");
    }
}

void BM_DeleteIntoTheBin(benchmark::State& state) {
    Ledger l(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        const ledger::Entry e = l.middle();
        state.ResumeTiming();
        if (l.writer->remove(e, kDeletedAt, {}).status != store::Status::Ok) {
            state.SkipWithError("delete failed");
        }
        state.PauseTiming();
        l.history->undoNow(kDeletedAt);  // keeps the ledger at its size
        state.ResumeTiming();
    }
}

void BM_OneWalkOfTheLedger(benchmark::State& state) {
    Ledger l(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        int64_t n = 0;
        ledger::readEntries(l.store, [&](const ledger::EntryView& e) {
            n += e.serial() & 1;
            return true;
        });
        benchmark::DoNotOptimize(n);
    }
}

}  // namespace

BENCHMARK(BM_UndoOfADelete)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DeleteIntoTheBin)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneWalkOfTheLedger)->Arg(100000)->Unit(benchmark::kMillisecond);
