// The statistics of ten years (by category and by month, the whole ledger) at 100k and at
// 1,000,000 entries, beside a bare walk of the same entries that sums nothing, so the cost of
// the sums shows as the ratio of the two. The fixtures are written once per run, unflushed.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ledger/entries/entry.h"
#include "ledger/entries/fen.h"
#include "ledger/index/entry_source.h"
#include "ledger/insight/budgets.h"
#include "ledger/insight/statistics.h"
#include "store/record_store.h"
#include "tests/ledger/entry_file.h"

namespace {

// 2015 to 2024, entries spread evenly over the days, a fifth of them income, eight expense
// categories and some entries without one.
class TenYears {
  public:
    explicit TenYears(int entries) {
        char dir[] = "/tmp/statistics_benchXXXXXX";
        if (mkdtemp(dir) != nullptr) dir_ = dir;
        path_ = dir_ + "/Database.edb";
        static const std::array<const char*, 9> kExpense{
            "\xb2\xcd\xd2\xfb\xbf\xaa\xd6\xa7",  // 餐饮开支
            "\xbd\xbb\xcd\xa8\xbf\xaa\xd6\xa7",  // 交通开支
            "\xc9\xfa\xbb\xee\xbf\xaa\xd6\xa7",  // 生活开支
            "\xbc\xd2\xcd\xa5\xcc\xed\xd6\xc3",  // 家庭添置
            "\xd2\xbd\xc1\xc6\xbf\xaa\xd6\xa7",  // 医疗开支
            "\xbd\xcc\xd3\xfd\xbf\xaa\xd6\xa7",  // 教育开支
            "\xc8\xcb\xc7\xe9\xbf\xaa\xd6\xa7",  // 人情开支
            "\xc6\xe4\xcb\xfc\xbf\xaa\xd6\xa7",  // 其它开支
            "",
        };
        std::vector<ledger::Entry> all(static_cast<size_t>(entries));
        for (int i = 0; i < entries; ++i) {
            ledger::Entry& e = all[static_cast<size_t>(i)];
            const int day = static_cast<int>(int64_t{i} * 3650 / entries);
            e.date = {2015 + day / 365, 1 + (day % 365) / 31 % 12, 1 + (day % 365) % 28};
            e.time = ledgertest::kFixtureTime;
            e.income = i % 5 == 0;
            e.item = "\xce\xe7\xb7\xb9";  // 午饭
            e.amount = static_cast<float>((i * 37) % 20000) / 8.0f;
            e.category = e.income ? "\xb9\xa4\xd7\xca\xca\xd5\xc8\xeb"  // 工资收入
                                  : kExpense[static_cast<size_t>(i) % kExpense.size()];
            e.note = i % 3 == 0 ? "\xb1\xb8\xd7\xa2" : "";  // 备注
        }
        ledgertest::writeLedgerFile(path_, all);
        store_.open(path_);
    }
    ~TenYears() {
        store_.close();
        std::remove(path_.c_str());
        rmdir(dir_.c_str());
    }
    ledger::EntrySource& source() { return source_; }

  private:
    std::string dir_ = "/tmp";
    std::string path_;
    store::RecordStore store_;
    ledger::StoreEntrySource source_{store_};
};

TenYears& ledgerOf(int entries) {
    static std::map<int, std::unique_ptr<TenYears>> ledgers;
    auto& slot = ledgers[entries];
    if (!slot) slot = std::make_unique<TenYears>(entries);
    return *slot;
}

// The sums are checked against an exact sum of every amount's fen, as the lists show them:
// `exact` is 1 when the statistics' totals and every month's equal it to the fen.
void BM_StatisticsOfTenYears(benchmark::State& state) {
    TenYears& l = ledgerOf(static_cast<int>(state.range(0)));
    int64_t incomeFen = 0, expenseFen = 0;
    std::map<int32_t, int64_t> monthExpenseFen;
    l.source().forEachEntry({}, [&](const ledger::EntryRef& e) {
        const int64_t fen = ledger::toFen(e.amount);
        (e.income ? incomeFen : expenseFen) += fen;
        if (!e.income) monthExpenseFen[e.date.year * 100 + e.date.month] += fen;
        return true;
    });
    bool exact = true;
    for (auto _ : state) {
        const ledger::Statistics s = ledger::computeStatistics(l.source(), {});
        if (!s.complete || s.byMonth.size() != 120) state.SkipWithError("incomplete statistics");
        exact = std::llround(s.income * 100) == incomeFen &&
                std::llround(s.expense * 100) == expenseFen;
        for (const ledger::MonthTotal& m : s.byMonth) {
            exact =
                exact && std::llround(m.expense * 100) == monthExpenseFen[m.year * 100 + m.month];
        }
        benchmark::DoNotOptimize(s.expense);
    }
    if (!exact) state.SkipWithError("the sums differ from the exact sum of the fen");
    state.counters["exact"] = exact ? 1 : 0;
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_StatisticsOfTenYears)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The same walk handing out every entry and summing nothing: what any work over the whole
// ledger costs through this source.
void BM_BareWalkOfTenYears(benchmark::State& state) {
    TenYears& l = ledgerOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        int64_t n = 0;
        l.source().forEachEntry({}, [&](const ledger::EntryRef&) {
            ++n;
            return true;
        });
        benchmark::DoNotOptimize(n);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BareWalkOfTenYears)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The budget page's month: one month's spending per category out of the whole ledger.
void BM_BudgetLinesOfAMonth(benchmark::State& state) {
    TenYears& l = ledgerOf(static_cast<int>(state.range(0)));
    const std::vector<ledger::Budget> budgets = {{"\xc9\xfa\xbb\xee\xbf\xaa\xd6\xa7", 800},
                                                 {std::string(ledger::kTotalBudgetKey), 5000}};
    std::vector<ledger::BudgetLine> lines;
    for (auto _ : state) {
        ledger::budgetLines(l.source(), budgets, {2024, 6, 15}, lines);
        benchmark::DoNotOptimize(lines.data());
    }
}
BENCHMARK(BM_BudgetLinesOfAMonth)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
