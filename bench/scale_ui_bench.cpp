// The window on ledgers of 1k, 100k and 1M entries spread over ten years (2015 to 2024), side by
// side in one run: a day step with the file unchanged, a day step after another instance changed
// an amount in place (beside one bare batch read of the whole file, its ceiling), a day step
// after this instance's own add, one add and one save with and without the index's mark carried
// across it, startup to an idle window, the ten-year report shown in the list, and the peak
// memory of a process that starts the window and shows the ten-year report (measured in a child
// process, so the fixtures' memory does not count); and the balance strip's figures at 100k and
// 1M, every entry walked beside the sums the session keeps per day.
//
//   build/bench/scale_ui_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//
// The 1M ledger is about 300 MB; it is written once per run in a temporary folder, without
// flushes, and removed when the run ends.

#include <benchmark/benchmark.h>
#include <stdio.h>
#include <unistd.h>

#include <QApplication>
#include <QDate>
#include <QFile>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_application.h"
#include "bench/ten_year_ledger.h"
#include "ledger/entries/entry.h"
#include "ledger/entries/ledger_schema.h"
#include "ledger/insight/balances.h"
#include "ledger/session/session.h"
#include "ledger/settings/accounts.h"
#include "store/record_store.h"
#include "tests/ledger/entry_file.h"
#include "tests/ledger/session_parts.h"
#include "ui/lunar_date_box.h"
#include "ui/main_window.h"

namespace {

const char* gSelf = nullptr;

// The ledgers every case runs on, side by side: 1k, 100k and 1M entries.
const std::vector<int64_t> kSizes = {1000, 100000, 1000000};

QApplication* app() { return benchApplication("scale_ui_bench"); }

// Waits until the day page shows the entries of the day the box holds (the index may still be
// building when the window first shows).
void settleUntilShown(ledger::Session& session, int minimumRows) {
    settle();
    for (int i = 0; i < 100000 && session.dayPage().dayList().rowCount() < minimumRows; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

// The day's expected expense rows: entries are spread evenly, three in four are expenses.
int rowsPerDay(int entries) { return entries / 3653 * 3 / 4 - 1; }

// A click on "后一天 >" until the window is idle again.
void BM_DayStep(benchmark::State& state) {
    app();
    const int n = static_cast<int>(state.range(0));
    const bool otherInstanceWrites = state.range(1) != 0;
    LedgerDir& dir = ledgerOf(n);
    ledger::Session session(dir.path());
    ui::MainWindow w(session, quietHooks(QDate(2020, 6, 15)));
    w.show();
    settleUntilShown(session, rowsPerDay(n));
    w.onToolbarClick(ui::ToolbarSlot::Expense);
    settleUntilShown(session, rowsPerDay(n));
    auto* next = w.findChild<QPushButton*>(QStringLiteral("按钮_后"));
    store::RecordStore other;
    if (!other.open(dir.ledgerPath())) {
        state.SkipWithError("the second instance could not open the ledger");
        return;
    }
    float amount = 1;
    double refreshMs = 0;
    for (auto _ : state) {
        if (otherInstanceWrites) {
            state.PauseTiming();
            other.goTo(1);
            other.writeField(ledger::entry_fields::kAmount, store::StoreValue::ofFloat(amount));
            amount += 1;
            state.ResumeTiming();
        }
        // The click runs the refresh (the ledger's work and the list's new rows); the window
        // draws them in the events that follow.
        const auto clicked = std::chrono::steady_clock::now();
        next->click();
        refreshMs +=
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - clicked)
                .count();
        settle();
    }
    if (session.dayPage().dayList().rowCount() < rowsPerDay(n)) state.SkipWithError("no rows");
    state.counters["rows"] = session.dayPage().dayList().rowCount();
    state.counters["refresh_ms"] =
        benchmark::Counter(refreshMs, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DayStep)
    ->ArgNames({"entries", "otherWrites"})
    ->ArgsProduct({kSizes, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// One batch read of the whole ledger: each record looked at for its day only, as a day step
// without an index did, or with every field of it read (texts measured), as any read that keeps
// the entries must. What a day step after another instance's change may cost.
void BM_BatchRead(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const bool everyField = state.range(1) != 0;
    store::RecordStore s;
    if (!s.open(ledgerOf(n).ledgerPath())) {
        state.SkipWithError("the ledger could not be opened");
        return;
    }
    const ledger::Date day{2020, 6, 15};
    for (auto _ : state) {
        int64_t seen = 0;
        ledger::readEntries(s, [&](const ledger::EntryView& e) {
            if (!everyField) {
                seen += e.isOn(day) ? 1 : 0;
                return true;
            }
            seen += e.serial() + e.income() + e.year() + e.month() + e.day() +
                    static_cast<int64_t>(e.amount()) + static_cast<int64_t>(e.time().size()) +
                    static_cast<int64_t>(e.item().size()) +
                    static_cast<int64_t>(e.category().size()) +
                    static_cast<int64_t>(e.note().size());
            return true;
        });
        benchmark::DoNotOptimize(seen);
    }
}
BENCHMARK(BM_BatchRead)
    ->ArgNames({"entries", "everyField"})
    ->ArgsProduct({kSizes, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// The window on `n` entries, idle on the expense day view of 2020-06-15.
struct IdleWindow {
    explicit IdleWindow(int n)
        : session(ledgerOf(n).path()), window(session, quietHooks(QDate(2020, 6, 15))) {
        window.show();
        settleUntilShown(session, rowsPerDay(n));
        window.onToolbarClick(ui::ToolbarSlot::Expense);
        settleUntilShown(session, rowsPerDay(n));
    }
    // Types an entry into the inputs and adds it, as the add button does.
    void add() {
        ledger::DayPage& page = session.dayPage();
        page.entryInputs().item = "\xce\xe7\xb7\xb9";  // 午饭
        page.entryInputs().amount = "12.5";
        page.addOrSave();
    }
    ledger::Session session;
    ui::MainWindow window;
};

// A click on "后一天 >" right after this instance added an entry on the day shown: the index
// learns of the add from the write itself, so the step reads no file.
void BM_DayStepAfterOwnAdd(benchmark::State& state) {
    app();
    const int n = static_cast<int>(state.range(0));
    IdleWindow w(n);
    auto* next = w.window.findChild<QPushButton*>(QStringLiteral("按钮_后"));
    const auto& index = dynamic_cast<ledger::EntryIndex&>(w.session.entrySource());
    const int64_t readsBefore = index.reads();
    for (auto _ : state) {
        state.PauseTiming();
        w.add();
        state.ResumeTiming();
        next->click();
        settle();
    }
    if (w.session.dayPage().dayList().rowCount() < rowsPerDay(n)) state.SkipWithError("no rows");
    state.counters["rows"] = w.session.dayPage().dayList().rowCount();
    // Whole-file reads per step: 0 when every add kept the index current.
    state.counters["reads"] = benchmark::Counter(static_cast<double>(index.reads() - readsBefore),
                                                 benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DayStepAfterOwnAdd)
    ->ArgName("entries")
    ->ArgsProduct({kSizes})
    ->Unit(benchmark::kMillisecond);

// One add through the day page, with the index's read mark carried across the write (which
// waits out the clock's tick after it) or without one (the next refresh then reads the file).
void BM_OwnAdd(benchmark::State& state) {
    app();
    const int n = static_cast<int>(state.range(0));
    const bool carried = state.range(1) != 0;
    IdleWindow w(n);
    for (auto _ : state) {
        if (!carried) {
            state.PauseTiming();
            ledger::SessionParts::store(w.session).dropCarriedMark();
            state.ResumeTiming();
        }
        w.add();
    }
}
BENCHMARK(BM_OwnAdd)
    ->ArgNames({"entries", "carried"})
    ->ArgsProduct({kSizes, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// One save through the day page: the first shown entry double-clicked, its amount changed and
// saved, with the index's read mark carried across the save's writes (which wait out the clock's
// tick once for the four fields) or with the index not following its own writes (it reads the
// file again before the next save, untimed, until the read is one it trusts, so that the save's
// own locate reads nothing). Below 100,000 entries the session's index carries no mark either way.
void BM_OwnSave(benchmark::State& state) {
    app();
    const int n = static_cast<int>(state.range(0));
    const bool carried = state.range(1) != 0;
    IdleWindow w(n);
    ledger::DayPage& page = w.session.dayPage();
    auto& index = dynamic_cast<ledger::EntryIndex&>(w.session.entrySource());
    if (!carried) index.followOwnWrites(false);
    // The smallest ledger holds no entry on the day shown.
    if (page.dayList().rowCount() == 0) w.add();
    int amount = 0;
    for (auto _ : state) {
        state.PauseTiming();
        page.dayList().select(0);
        page.beginModify();
        amount = amount % 997 + 1;
        page.entryInputs().amount = std::to_string(amount);
        for (int64_t reads = -1; !carried && reads != index.reads();) {
            reads = index.reads();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            index.refresh();
        }
        state.ResumeTiming();
        page.addOrSave();
    }
    if (page.dayList().rowCount() == 0 || page.dayList().entry(0).amount != amount) {
        state.SkipWithError("the save did not change the entry");
    }
}
BENCHMARK(BM_OwnSave)
    ->ArgNames({"entries", "carried"})
    ->ArgsProduct({kSizes, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// From creating the session and the window to the window idle with the first day's entries shown.
void BM_StartupToIdle(benchmark::State& state) {
    app();
    const int n = static_cast<int>(state.range(0));
    LedgerDir& dir = ledgerOf(n);
    for (auto _ : state) {
        auto session = std::make_unique<ledger::Session>(dir.path());
        auto w = std::make_unique<ui::MainWindow>(*session, quietHooks(QDate(2020, 6, 15)));
        w->show();
        settle();
        benchmark::DoNotOptimize(session->dayPage().dayList().rowCount());
        state.PauseTiming();
        w.reset();
        session.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartupToIdle)
    ->ArgName("entries")
    ->ArgsProduct({kSizes})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Starts the window on `folder`, shows the ten-year report and repaints its list.
int showTenYearReport(const std::string& folder, int* rows) {
    ledger::Session session(folder);
    ui::MainWindow w(session, quietHooks(QDate(2024, 12, 31)));
    w.show();
    settle();
    w.onToolbarClick(ui::ToolbarSlot::Query);
    w.findChild<ui::LunarDateBox*>(QStringLiteral("农历日期框2"))->setDate(QDate(2015, 1, 1));
    w.findChild<ui::LunarDateBox*>(QStringLiteral("农历日期框3"))->setDate(QDate(2024, 12, 31));
    auto* view = w.findChild<QTableView*>(QStringLiteral("超级列表框_查"));
    settle();
    session.rangeReport().run();
    view->repaint();
    *rows = view->model()->rowCount();
    return 0;
}

// "查询" over the ten years, until the list has shown the report.
void BM_TenYearReport(benchmark::State& state) {
    app();
    const int n = static_cast<int>(state.range(0));
    LedgerDir& dir = ledgerOf(n);
    ledger::Session session(dir.path());
    ui::MainWindow w(session, quietHooks(QDate(2024, 12, 31)));
    w.show();
    settle();
    w.onToolbarClick(ui::ToolbarSlot::Query);
    w.findChild<ui::LunarDateBox*>(QStringLiteral("农历日期框2"))->setDate(QDate(2015, 1, 1));
    w.findChild<ui::LunarDateBox*>(QStringLiteral("农历日期框3"))->setDate(QDate(2024, 12, 31));
    auto* view = w.findChild<QTableView*>(QStringLiteral("超级列表框_查"));
    settle();
    int rows = 0;
    for (auto _ : state) {
        session.rangeReport().run();
        view->repaint();
        rows = view->model()->rowCount();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_TenYearReport)
    ->ArgName("entries")
    ->ArgsProduct({kSizes})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The peak resident memory of a fresh process that starts the window and shows the ten-year
// report, beside one that only starts the window: this program run again as a child, which
// reports its own high-water mark.
void BM_TenYearReportPeakMemory(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const bool report = state.range(1) != 0;
    LedgerDir& dir = ledgerOf(n);
    double peakMb = 0;
    for (auto _ : state) {
        // The child says its own high-water mark: the kernel's count for a forked child would
        // start from the memory of this process, which holds the fixtures.
        const std::string command =
            std::string(gSelf) + (report ? " --child-report " : " --child-startup ") + dir.path();
        FILE* child = popen(command.c_str(), "r");
        long kib = 0;
        if (child == nullptr || fscanf(child, "%ld", &kib) != 1 || pclose(child) != 0) {
            state.SkipWithError("the child process failed");
            return;
        }
        peakMb = static_cast<double>(kib) / 1024.0;
    }
    state.counters["peakMB"] = peakMb;
}
BENCHMARK(BM_TenYearReportPeakMemory)
    ->ArgNames({"entries", "report"})
    ->ArgsProduct({kSizes, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The balance strip's figures for one day after another from 2020-06-15, with the session's
// entries in memory: every entry up to the day walked (kept 0: balancesOn, as the strip first
// did), or the session's sums per account and day (kept 1). The ledger's entries have no account,
// so they all count under 现金 beside the starter set's other three. Medians of five
// repetitions on the 2-core build machine: walked 1.30 ms at 100k and 11.5 ms at 1M, kept 20 us
// at either (docs/performance.md).
void BM_Balances(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    const bool kept = state.range(1) != 0;
    ledger::Session session(ledgerOf(n).path());
    if (session.openLedger() != 0) {
        state.SkipWithError("the ledger could not be opened");
        return;
    }
    const std::vector<ledger::Account>& accounts = ledger::starterAccounts();
    auto balances = [&](const QDate& d) {
        const ledger::Date day{d.year(), d.month(), d.day()};
        return kept ? session.balancesOn(accounts, day)
                    : ledger::balancesOn(session.entrySource(), accounts, day);
    };
    QDate day(2020, 6, 15);
    balances(day);  // the entries read into memory, and the sums built, untimed
    for (auto _ : state) {
        const ledger::Balances b = balances(day);
        benchmark::DoNotOptimize(b.netWorthFen);
        if (!b.complete) state.SkipWithError("the balances are incomplete");
        day = day.addDays(1);
    }
}
BENCHMARK(BM_Balances)
    ->ArgNames({"entries", "kept"})
    ->ArgsProduct({{100000, 1000000}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// The process's peak resident memory in KiB, as /proc tells it (VmHWM); 0 when unknown.
long peakResidentKib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    gSelf = argv[0];
    if (argc == 3 && (std::strcmp(argv[1], "--child-report") == 0 ||
                      std::strcmp(argv[1], "--child-startup") == 0)) {
        app();
        bool ok = true;
        if (std::strcmp(argv[1], "--child-startup") == 0) {
            ledger::Session session(argv[2]);
            ui::MainWindow w(session, quietHooks(QDate(2024, 12, 31)));
            w.show();
            settle();
        } else {
            int rows = 0;
            ok = showTenYearReport(argv[2], &rows) == 0 && rows > 0;
        }
        printf("%ld\n", peakResidentKib());
        return ok ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
