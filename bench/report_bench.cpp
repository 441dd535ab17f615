// The range report over ledgers of 100k and 10k entries spread over ten years, and the one-year
// report the way it used to be built (every collected line searched for every day's date text)
// side by side with today's on the same 10k file.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "ledger/days/range_report.h"
#include "ledger/days/report_list.h"
#include "ledger/days/window_port.h"
#include "ledger/days/work_queue.h"
#include "ledger/entries/entry.h"
#include "ledger/entries/value_texts.h"
#include "store/record_store.h"
#include "tests/ledger/entry_file.h"

namespace {

using ledger::Date;
using ledger::DateTime;

// Stands in for the window the report reads its range, filter and clock from. Every date it gives
// sits at 23:59:59 on `start` or `end`, except now(), which is noon on `start`. Questions are
// always answered no, and messages and focus requests are dropped.
class BenchWindow : public ledger::WindowPort {
  public:
    Date start;
    Date end;
    std::string filter = "\xc8\xab\xb2\xbf\xca\xfd\xbe\xdd";  // 全部数据
    // Counts the processEvents calls the report makes; reportBench reports it averaged per
    // iteration.
    int events = 0;
    DateTime dayDate() const override { return {start, 23, 59, 59}; }
    bool setDayDate(const Date&) override { return true; }
    DateTime startDate() const override { return {start, 23, 59, 59}; }
    DateTime endDate() const override { return {end, 23, 59, 59}; }
    std::string filterText() const override { return filter; }
    bool askYesNo(const std::string&, const std::string&) override { return false; }
    void showMessage(const std::string&, ledger::MessageIcon, const std::string&) override {}
    void focusItemInput() override {}
    // DoNotOptimize keeps the increment, so the count stays real even though nothing else reads
    // it.
    void processEvents() override { benchmark::DoNotOptimize(++events); }
    DateTime now() const override { return {start, 12, 0, 0}; }
};

// A household's ten years, 2015 to 2024, entries in the order they were added, day by day.
class Ledger {
  public:
    // Amounts repeat as a household's do (20000 different ones), or with `distinctAmounts` no two
    // are alike.
    Ledger(int entries, bool distinctAmounts) {
        // If mkdtemp fails, dir_ keeps its "/tmp" default and the file is written straight into
        // it.
        char dir[] = "/tmp/report_benchXXXXXX";
        if (mkdtemp(dir) != nullptr) dir_ = dir;
        path_ = dir_ + "/Database.edb";
        static const std::array<const char*, 6> kItems{
            "\xce\xe7\xb7\xb9",                  // 午饭
            "\xb3\xb5\xb7\xd1",                  // 车费
            "\xb3\xac\xca\xd0\xb2\xc9\xb9\xba",  // 超市采购
            "\xcb\xae\xb5\xe7\xb7\xd1",          // 水电费
            "\xb9\xa4\xd7\xca",                  // 工资
            "\xbd\xb1\xbd\xf0",                  // 奖金
        };
        static const std::array<const char*, 3> kCategories{
            "\xb2\xcd\xd2\xfb\xbf\xaa\xd6\xa7",  // 餐饮开支
            "\xbd\xbb\xcd\xa8\xbf\xaa\xd6\xa7",  // 交通开支
            "",
        };
        std::vector<ledger::Entry> all;
        all.reserve(entries);
        // The days from 2015-01-01 to 2024-12-31, both ends counted: ten years of 365 days plus
        // the leap days of 2016, 2020 and 2024.
        const int64_t days = 3653;
        for (int i = 0; i < entries; ++i) {
            ledger::Entry e;
            // Entry i falls on day i * 3653 / entries, so dates never go backwards and each day
            // gets about the same share. At 100k entries, entry 50000 lands on day 1826, about 27
            // entries a day.
            e.date = dayAfter({2015, 1, 1}, static_cast<int>(int64_t{i} * days / entries));
            e.time = ledgertest::kFixtureTime;
            e.income = i % 5 == 0;
            // Because 7 leaves 1 when divided by 6, (i * 7) % 6 equals i % 6, and the six items
            // come in turn whatever the entry's income flag.
            e.item = kItems[(i * 7) % kItems.size()];
            // Shared amounts are (i * 37) % 20000 / 8, giving 20000 values from 0 to 2499.875. For
            // i = 1000 that is 17000 / 8 = 2125.
            e.amount = distinctAmounts ? static_cast<float>(i) * 0.37f
                                       : static_cast<float>((i * 37) % 20000) / 8.0f;
            e.category = e.income ? "\xb9\xa4\xd7\xca\xca\xd5\xc8\xeb"  // 工资收入
                                  : kCategories[i % kCategories.size()];
            e.note = i % 3 == 0 ? "\xb1\xb8\xd7\xa2" : "";  // 备注
            all.push_back(std::move(e));
        }
        ledgertest::writeLedgerFile(path_, all);
        store_.open(path_);
    }
    ~Ledger() {
        store_.close();
        std::remove(path_.c_str());
        rmdir(dir_.c_str());
    }
    store::RecordStore& store() { return store_; }

  private:
    // Moves forward one day at a time, n times. Treating every year divisible by 4 as leap is
    // right for all years from 2015 to 2024.
    static Date dayAfter(Date d, int n) {
        static const int kLength[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        while (n-- > 0) {
            const bool leap = d.year % 4 == 0;
            const int length = d.month == 2 && leap ? 29 : kLength[d.month - 1];
            if (++d.day > length) {
                d.day = 1;
                if (++d.month > 12) {
                    d.month = 1;
                    ++d.year;
                }
            }
        }
        return d;
    }

    std::string dir_ = "/tmp";
    std::string path_;
    store::RecordStore store_;
};

// Builds each (entries, distinctAmounts) ledger once, on first use, and hands the same one to
// every later benchmark. The file lives until static destruction, when ~Ledger closes it and
// removes it.
Ledger& ledgerOf(int entries, bool distinctAmounts = false) {
    static std::map<std::pair<int, bool>, std::unique_ptr<Ledger>> ledgers;
    auto& slot = ledgers[{entries, distinctAmounts}];
    if (!slot) slot = std::make_unique<Ledger>(entries, distinctAmounts);
    return *slot;
}

// The old report: every entry of the range's years as one text line joined by "*?*", and for
// every day a search of every line for the day's date text, with window events before each.
namespace lineSearch {

const std::string kSeparator = "*?*";

// Splits t on sep and always returns at least one part; an empty t gives one empty part.
std::vector<std::string> textSplit(const std::string& t, const std::string& sep) {
    std::vector<std::string> parts;
    size_t from = 0;
    size_t i = 0;
    while (i < t.size()) {
        if (t.compare(i, sep.size(), sep) == 0) {
            parts.push_back(t.substr(from, i - from));
            i += sep.size();
            from = i;
        } else {
            // A byte at or above 0x80 is taken as the first of a two-byte character, so a
            // separator is never matched starting on a character's second byte.
            i += static_cast<unsigned char>(t[i]) >= 0x80 ? 2 : 1;
        }
    }
    // A two-byte step at the last byte can push i past the end; from never moves past the end, and
    // the guard keeps substr in range.
    parts.push_back(t.substr(from < t.size() ? from : t.size()));
    return parts;
}

// Fills row r with a day's balance: the income minus the expense, worked out in double, beside
// both totals. `last` only picks between two label texts that differ in their leading spaces.
void writeBalance(ledger::ReportList& list, int r, float income, float expense, bool last) {
    list.setText(r, 1, "\xb5\xb1\xcc\xec\xbd\xe1\xd3\xe0\xa3\xba");
    list.setText(r, 2, ledger::amountText(static_cast<double>(income) - expense));
    list.setText(r, 3,
                 last ? "           \xb5\xb1\xcc\xec\xd7\xdc\xca\xd5\xc8\xeb\xa3\xba"
                      : "         \xb5\xb1\xcc\xec\xd7\xdc\xca\xd5\xc8\xeb\xa3\xba");
    list.setText(r, 4, ledger::amountText(income));
    list.setText(r, 5, "         \xb5\xb1\xcc\xec\xd7\xdc\xbf\xaa\xd6\xa7\xa3\xba");
    list.setText(r, 6, ledger::amountText(expense));
}

// Runs in two passes. First, every entry of the range's whole years becomes one line of six
// fields. Then each day's date text is searched for in every line, one processEvents call per
// line. The cost is days × lines: the 10k year case does about 366 × 1000 searches.
void run(store::RecordStore& store, ledger::WindowPort& window, ledger::ReportList& list) {
    list.removeAll();
    const Date s = ledger::chosenDay(window.startDate());
    const Date e = ledger::chosenDay(window.endDate());
    const std::string filter = window.filterText();
    const std::string startText = ledger::dateText(s.year, s.month, s.day);

    std::vector<std::string> lines;
    ledger::readEntries(store, [&](const ledger::EntryView& entry) {
        const int64_t year = entry.year();
        if (year >= s.year && year <= e.year) {
            const Date d = entry.date();
            std::string line = entry.income() ? "1" : "0";
            line += kSeparator;
            line += ledger::dateText(d.year, d.month, d.day);
            line += kSeparator;
            line += entry.item();
            line += kSeparator + ledger::floatText(entry.amount());
            line += kSeparator;
            line += entry.note();
            line += kSeparator;
            line += entry.category();
            lines.push_back(std::move(line));
        }
        return true;
    });

    std::string lastDayText = startText;
    bool newDay = true;
    int32_t blockCount = 0, daysWalked = 0;
    float dayIncome = 0, dayExpense = 0, totalIncome = 0, totalExpense = 0;
    int incomeRow = 0, expenseRow = 0;
    int32_t y = s.year, m = s.month, d = s.day;
    // The loop below compares the day against this text before rolling it over, so day+1 needs no
    // month or year fix-up. Ending on 2020-12-31, the walk steps to (2020, 12, 32), matches, and
    // stops.
    const std::string pastEnd = ledger::dateText(e.year, e.month, e.day + 1);
    // Both dates read back at midnight; both ends count.
    auto serialDay = [](const Date& t) {
        const int64_t yy = t.year - (t.month <= 2);
        const int64_t era = (yy >= 0 ? yy : yy - 399) / 400;
        const int64_t yoe = yy - era * 400;
        const int64_t doy = (153 * (t.month + (t.month > 2 ? -3 : 9)) + 2) / 5 + t.day - 1;
        return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy;
    };
    // Counts days from a March-based year, so a leap day falls at the end of its year, in 400-year
    // eras of 146097 days. For 2020-01-01 to 2020-12-31 this gives 365 + 1 = 366.
    const int64_t dayCount = serialDay(e) - serialDay(s) + 1;
    // A start after the end leaves the list emptied.
    if (dayCount < 1) return;
    // The budget allows dayCount + 1 passes and only caps the walk; the normal exit is the break
    // on pastEnd.
    for (int64_t budget = dayCount; budget >= 0; --budget) {
        const std::string dayText = ledger::dateText(y, m, d);
        for (const std::string& line : lines) {
            window.processEvents();
            // The date text may match anywhere in the line, not only in its date field.
            if (ledger::textFind(line, dayText) == -1) continue;
            std::vector<std::string> parts = textSplit(line, kSeparator);
            // Drops any line that does not split into exactly six fields, such as one whose item
            // or note holds the separator.
            if (parts.size() != 6) continue;
            // Compares against the same bytes as BenchWindow's default filter; with that default,
            // no line is dropped by category.
            if (filter != "\xc8\xab\xb2\xbf\xca\xfd\xbe\xdd" && parts[5] != filter) continue;
            if (lastDayText != dayText) {
                lastDayText = dayText;
                newDay = true;
            }
            if (newDay) {
                newDay = false;
                ++blockCount;
                // Every block but the first is preceded by the previous day's balance row and then
                // a blank row.
                if (list.rowCount() > 0) {
                    int r = list.appendRow();
                    writeBalance(list, r, dayIncome, dayExpense, false);
                    list.appendRow();
                }
                int f = list.appendRow();
                list.setImage(f, 0, 0);
                list.setText(f, 0, ledger::integerText(blockCount));
                list.setText(f, 1, parts[1]);
                dayIncome = dayExpense = 0;
                // The header row counts as the first row of both columns, so the day's first
                // income and first expense sit on it.
                incomeRow = expenseRow = f;
            }
            const float amount = ledger::parseNumber(parts[3]);
            if (parts[0] == "1") {
                // A row is appended only when this column has caught up with the other. With two
                // incomes and one expense: header f; income 1 appends f+1 and writes f; the
                // expense writes f; income 2 appends f+2 and writes f+1.
                if (incomeRow >= expenseRow) list.appendRow();
                list.setText(incomeRow, 3, parts[2]);
                list.setText(incomeRow, 4, ledger::amountText(amount));
                ++incomeRow;
                dayIncome += amount;
                totalIncome += amount;
            } else {
                if (expenseRow >= incomeRow) list.appendRow();
                list.setText(expenseRow, 5, parts[2]);
                list.setText(expenseRow, 6, ledger::amountText(amount));
                ++expenseRow;
                dayExpense += amount;
                totalExpense += amount;
            }
        }
        ++d;
        if (ledger::dateText(y, m, d) == pastEnd) break;
        if (m == 2) {
            // Past the 29th in a leap year, or the 28th otherwise. The y % 400 test adds nothing
            // to y % 4 == 0.
            if (d == (y % 400 == 0 || y % 4 == 0 ? 30 : 29)) d = 1, m = 3;
        } else if (m == 1 || m == 3 || m == 5 || m == 7 || m == 8 || m == 10 || m == 12) {
            if (d == 32) d = 1, ++m;
        } else if (d == 31) {
            d = 1, ++m;
        }
        if (m == 13) m = 1, ++y;
        ++daysWalked;
    }
    // The last day's balance, which no following block closes.
    int r = list.appendRow();
    writeBalance(list, r, dayIncome, dayExpense, true);
    ++daysWalked;
    int sep = list.appendRow();
    for (int c = 1; c <= 6; ++c) list.setImage(sep, c, 0);
    // The summary rows cost nothing beside the walk; three rows keep the row count comparable.
    for (int i = 0; i < 3; ++i) list.appendRow();
    benchmark::DoNotOptimize(totalIncome + totalExpense + daysWalked);
}

}  // namespace lineSearch

struct Range {
    Date start;
    Date end;
};

const Range kMonth{{2020, 3, 1}, {2020, 3, 31}};
const Range kYear{{2020, 1, 1}, {2020, 12, 31}};
const Range kTenYears{{2015, 1, 1}, {2024, 12, 31}};

// Builds the report once and runs it each iteration on the same list, so every run replaces the
// previous run's rows.
void reportBench(benchmark::State& state, int entries, Range range, bool distinctAmounts = false) {
    Ledger& ledger = ledgerOf(entries, distinctAmounts);
    if (!ledger.store().isOpen()) {
        state.SkipWithError("the benchmark ledger could not be opened");
        return;
    }
    BenchWindow window;
    window.start = range.start;
    window.end = range.end;
    ledger::ReportList list;
    ledger::WorkQueue queue;
    ledger::RangeReport report(ledger.store(), window, list, queue);
    for (auto _ : state) {
        report.run();
        benchmark::DoNotOptimize(list.rowCount());
    }
    state.counters["rows"] = list.rowCount();
    state.counters["events"] =
        benchmark::Counter(window.events, benchmark::Counter::kAvgIterations);
}

// Only the old way is timed. It is checked first against RangeReport so that both are measured
// producing the same list.
void lineSearchBench(benchmark::State& state, int entries, Range range) {
    Ledger& ledger = ledgerOf(entries);
    if (!ledger.store().isOpen()) {
        state.SkipWithError("the benchmark ledger could not be opened");
        return;
    }
    BenchWindow window;
    window.start = range.start;
    window.end = range.end;
    ledger::ReportList old;
    ledger::ReportList now;
    ledger::WorkQueue queue;
    // Both ways must show the same rows for these ordinary entries (the summary rows aside).
    lineSearch::run(ledger.store(), window, old);
    ledger::RangeReport(ledger.store(), window, now, queue).run();
    if (old.rowCount() != now.rowCount() ||
        !std::equal(old.rows().begin(), old.rows().end() - 3, now.rows().begin())) {
        state.SkipWithError("the two reports differ");
        return;
    }
    for (auto _ : state) {
        lineSearch::run(ledger.store(), window, old);
        benchmark::DoNotOptimize(old.rowCount());
    }
    state.counters["rows"] = old.rowCount();
}

BENCHMARK_CAPTURE(reportBench, month_100k, 100000, kMonth)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(reportBench, year_100k, 100000, kYear)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(reportBench, tenYears_100k, 100000, kTenYears)->Unit(benchmark::kMillisecond);
// Ten years where no two amounts are alike, beside the same range with the repeating amounts.
BENCHMARK_CAPTURE(reportBench, tenYears_100k_distinctAmounts, 100000, kTenYears, true)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(reportBench, year_10k, 10000, kYear)->Unit(benchmark::kMillisecond);
// Uses the same 10k file and one-year range as year_10k above, so the two figures compare
// directly.
BENCHMARK_CAPTURE(lineSearchBench, year_10k, 10000, kYear)->Unit(benchmark::kMillisecond);

}  // namespace
