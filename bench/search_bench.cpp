// A search over every entry of ledgers of 100k and 1,000,000 entries spread over ten years: a
// Chinese text, which a byte search rules out in most entries, and an ASCII text, which is
// compared character by character with case and width folded; side by side in one run with the
// walk alone.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <system_error>

#include "bench/bench_folder.h"
#include "bench/child_peak.h"
#include "bench/unflushed_access.h"
#include "ledger/days/day_stepping.h"
#include "ledger/entries/entry.h"
#include "ledger/entries/ledger_schema.h"
#include "ledger/index/entry_source.h"
#include "ledger/insight/search.h"
#include "store/record_store.h"

namespace {

using ledger::Date;

constexpr Date kFirstDay{2015, 1, 1};

std::filesystem::path benchDir() {
    static const BenchFolder dir("search_bench");
    return dir.path();
}

// Ten years of a household's entries, about n / 3653 a day, written once per size and kept for
// the run. One entry in 500 is a fridge (冰箱) and one in 500 is bought at a shop named in
// full-width letters (ＡＢＣ超市); the rest hold everyday Chinese texts and some ASCII.
std::string ledgerOf(int n) {
    static std::map<int, std::string> made;
    auto it = made.find(n);
    if (it != made.end()) return it->second;
    static const std::array<const char*, 6> kItems{
        "\xce\xe7\xb7\xb9",                  // 午饭
        "\xb3\xb5\xb7\xd1",                  // 车费
        "\xb3\xac\xca\xd0\xb2\xc9\xb9\xba",  // 超市采购
        "\xcb\xae\xb5\xe7\xb7\xd1",          // 水电费
        "\xb9\xa4\xd7\xca",                  // 工资
        "Taxi \xb3\xb5\xb7\xd1",             // Taxi 车费
    };
    const std::string path = (benchDir() / ("ledger_" + std::to_string(n) + ".edb")).string();
    std::ofstream(path, std::ios::binary) << ledger::emptyLedgerDatabase();
    store::RecordStore s(bench::unflushed());  // the fixture only: flushes cost a run its time
    if (!s.open(path)) std::abort();
    const int64_t days = 3653;
    Date day = kFirstDay;
    int64_t dayIndex = 0;
    for (int i = 0; i < n; ++i) {
        for (const int64_t want = int64_t{i} * days / n; dayIndex < want; ++dayIndex) {
            day = ledger::nextDate(day);
        }
        ledger::Entry e;
        e.income = i % 5 == 0;
        e.date = day;
        e.time = ledger::hourMinuteText(8 + i % 12, i % 60);
        e.item = i % 500 == 7 ? "\xb1\xf9\xcf\xe4" : kItems[(i * 7) % kItems.size()];  // 冰箱
        e.amount = static_cast<float>((i * 37) % 20000) / 8.0f;
        e.category = e.income ? "\xb9\xa4\xd7\xca\xca\xd5\xc8\xeb"           // 工资收入
                              : "\xc9\xfa\xbb\xee\xbf\xaa\xd6\xa7";          // 生活开支
        e.note = i % 500 == 11 ? "\xa3\xc1\xa3\xc2\xa3\xc3\xb3\xac\xca\xd0"  // ＡＢＣ超市
                               : "\xb1\xb8\xd7\xa2 note";                    // 备注 note
        if (ledger::appendEntry(s, e) == 0) std::abort();
    }
    s.close();
    made[n] = path;
    return path;
}

void runSearch(benchmark::State& state, const std::string& text) {
    const int n = static_cast<int>(state.range(0));
    store::RecordStore s;
    if (!s.open(ledgerOf(n))) std::abort();
    ledger::StoreEntrySource source(s);
    ledger::SearchQuery q;
    q.text = text;
    size_t found = 0;
    for (auto _ : state) {
        const ledger::SearchResult r = ledger::searchEntries(source, q);
        found = r.hits.size();
        benchmark::DoNotOptimize(r.expenseFen);
    }
    if (found != static_cast<size_t>(n / 500)) state.SkipWithError("wrong number of matches");
    state.counters["matches"] = static_cast<double>(found);
}

// The source's walk alone, visiting every entry and matching nothing: what any search costs at
// least, beside which the matching's own share shows.
void BM_WalkOnly(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    store::RecordStore s;
    if (!s.open(ledgerOf(n))) std::abort();
    ledger::StoreEntrySource source(s);
    int visited = 0;
    for (auto _ : state) {
        visited = 0;
        source.forEachEntry({}, [&](const ledger::EntryRef&) { return ++visited > 0; });
        benchmark::DoNotOptimize(visited);
    }
    if (visited != n) state.SkipWithError("wrong number of entries");
}

// A search every entry matches (an empty text), run in a child process: the result keeps each hit
// as a small reference and only the first page whole, so the child's peak resident memory
// (`peak_MB`, wait4's ru_maxrss for that child alone) grows by 16 bytes a hit, not by an entry.
void BM_SearchEveryEntryPeak(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const std::string path = ledgerOf(n);
    double peakMb = 0;
    for (auto _ : state) {
        const std::optional<double> peak = peakMegabytesInChild([&] {
            store::RecordStore s;
            if (!s.open(path)) return false;
            ledger::StoreEntrySource source(s);
            const ledger::SearchResult r = ledger::searchEntries(source, {});
            return r.complete && r.hits.size() == static_cast<size_t>(n);
        });
        if (!peak) {
            state.SkipWithError("search failed");
            break;
        }
        peakMb = *peak;
    }
    state.counters["peak_MB"] = peakMb;
}

void BM_SearchChinese(benchmark::State& state) { runSearch(state, "\xb1\xf9\xcf\xe4"); }  // 冰箱

void BM_SearchAsciiFolded(benchmark::State& state) { runSearch(state, "abc"); }

}  // namespace

BENCHMARK(BM_WalkOnly)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchChinese)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchAsciiFolded)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchEveryEntryPeak)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
