#include "ledger/days/range_report.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "ledger/days/day_stepping.h"
#include "ledger/entries/entry.h"
#include "ledger/entries/value_texts.h"
#include "ledger/settings/categories.h"

namespace ledger {

namespace {

// The report's own texts, GBK bytes.
constexpr char kDayBalance[] = "\xb5\xb1\xcc\xec\xbd\xe1\xd3\xe0\xa3\xba";  // 当天结余：
// 当天总收入： after 9 spaces in a block followed by another, after 11 in the last block.
constexpr char kDayIncome[] = "         \xb5\xb1\xcc\xec\xd7\xdc\xca\xd5\xc8\xeb\xa3\xba";
constexpr char kLastDayIncome[] = "           \xb5\xb1\xcc\xec\xd7\xdc\xca\xd5\xc8\xeb\xa3\xba";
constexpr char kDayExpense[] =
    "         \xb5\xb1\xcc\xec\xd7\xdc\xbf\xaa\xd6\xa7\xa3\xba";            // 当天总开支：
constexpr char kDaysWalked[] = "\xb2\xe9\xd1\xaf\xd7\xdc\xcc\xec\xca\xfd";  // 查询总天数
constexpr char kDaysWithEntries[] = "\xd3\xd0\xca\xd5\xd6\xa7\xcc\xec\xca\xfd";  // 有收支天数
constexpr char kDaysWithout[] = "\xce\xde\xca\xd5\xd6\xa7\xcc\xec\xca\xfd";      // 无收支天数
constexpr char kDays[] = "\xcc\xec";                                             // 天
constexpr char kTotalIncome[] =
    "           \xb2\xe9\xd1\xaf\xd7\xdc\xca\xd5\xc8\xeb\xa3\xba";  // 查询总收入：
constexpr char kTotalExpense[] =
    "           \xb2\xe9\xd1\xaf\xd7\xdc\xbf\xaa\xd6\xa7\xa3\xba";  // 查询总开支：
constexpr char kTotalBalance[] =
    "           \xb2\xe9\xd1\xaf\xd7\xdc\xbd\xe1\xd3\xe0\xa3\xba";  // 查询总结余：
constexpr char kAverageIncome[] =
    "         \xc6\xbd\xbe\xf9\xc3\xbf\xcc\xec\xbd\xf8\xd5\xca\xa3\xba";  // 平均每天进帐：
constexpr char kAverageExpense[] =
    "         \xc6\xbd\xbe\xf9\xc3\xbf\xcc\xec\xbf\xaa\xd6\xa7\xa3\xba";  // 平均每天开支：
constexpr char kAverageBalance[] =
    "         \xc6\xbd\xbe\xf9\xc3\xbf\xcc\xec\xbd\xe1\xd3\xe0\xa3\xba";  // 平均每天结余：
// 日期选择错误，请重选择!
constexpr char kDateMessage[] =
    "\xc8\xd5\xc6\xda\xd1\xa1\xd4\xf1\xb4\xed\xce\xf3\xa3\xac\xc7\xeb\xd6\xd8\xd1\xa1\xd4\xf1!";

// Columns of a report row.
constexpr int kColumnNumber = 0;
constexpr int kColumnDate = 1;
constexpr int kColumnIncomeItem = 3;
constexpr int kColumnIncomeAmount = 4;
constexpr int kColumnExpenseItem = 5;
constexpr int kColumnExpenseAmount = 6;

// A day as one ordered number: year, month and day compare in that order.
int64_t dayKey(int64_t year, int64_t month, int64_t day) {
    return (year * 100 + month) * 100 + day;
}

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// An entry's day and kind in one number, as the walk over the days needs them: the day's number
// (a date of the query's range, at most 8 digits) doubled, plus 1 for income.
uint32_t dayAndKind(int64_t key, bool income) {
    return static_cast<uint32_t>(key) << 1 | (income ? 1u : 0u);
}
int64_t dayOf(uint32_t dayAndKind) { return dayAndKind >> 1; }
bool isIncomeEntry(uint32_t dayAndKind) { return (dayAndKind & 1) != 0; }

ReportRow balanceRow(float dayIncome, float dayExpense, bool last) {
    ReportRow row;
    row.texts[1] = kDayBalance;
    row.texts[2] = amountText(static_cast<double>(dayIncome) - static_cast<double>(dayExpense));
    row.texts[3] = last ? kLastDayIncome : kDayIncome;
    row.texts[4] = amountText(dayIncome);
    row.texts[5] = kDayExpense;
    row.texts[6] = amountText(dayExpense);
    return row;
}

ReportRow summaryRow(std::string label, std::string days, const char* totalLabel, double total,
                     const char* averageLabel, double average) {
    ReportRow row;
    row.texts[1] = std::move(label);
    row.texts[2] = std::move(days);
    row.texts[3] = totalLabel;
    row.texts[4] = amountText(total);
    row.texts[5] = averageLabel;
    row.texts[6] = amountText(average);
    return row;
}

}  // namespace

RangeReport::RangeReport(store::RecordStore& store, WindowPort& window, ReportList& list,
                         WorkQueue& queue)
    : store_(store), window_(window), list_(list), queue_(queue) {}

void RangeReport::run() {
    queue_.run(WorkQueue::Work::Report, [this] { runNow(); });
}

void RangeReport::runNow() {
    using Clock = std::chrono::steady_clock;

    // A failed run leaves the list empty, so the rows go before the inputs are checked.
    list_.removeAll();

    const Date start = chosenDay(window_.startDate());
    const Date end = chosenDay(window_.endDate());
    const std::string filter = window_.filterText();
    // The filter's first fixed item means no filter.
    const bool filtered = filter != kAllCategories;
    const int64_t dayCount = daysFromCivil(end.year, end.month, end.day) -
                             daysFromCivil(start.year, start.month, start.day) + 1;
    if (dayCount < 1) {
        window_.showMessage(kDateMessage, MessageIcon::Error, kPromptTitle);
        return;
    }

    // Collect: one pass over the entries (an index, or the store under its lock), keeping only the
    // entries of the range in the filter's category. Nothing here may let the window run.
    const int64_t firstKey = dayKey(start.year, start.month, start.day);
    const int64_t lastKey = dayKey(end.year, end.month, end.day);
    // The entries of the range: their texts as the list will keep them, and beside them their
    // days and kinds, which only the walk needs.
    ReportEntries texts;
    std::vector<uint32_t> days;
    // A household's items and amounts repeat: each distinct item is kept once, and each distinct
    // stored amount is turned into the amount the report counts and its text once per run.
    std::unordered_map<std::string, uint32_t> itemIds;
    std::unordered_map<uint32_t, uint32_t> amountIds;
    std::vector<float> shownAmounts;  // by amount number
    std::string lastItem;
    uint32_t lastItemId = UINT32_MAX;
    auto itemId = [&](std::string_view item) {
        if (lastItemId != UINT32_MAX && item == lastItem) return lastItemId;
        lastItem.assign(item);
        auto [it, added] = itemIds.try_emplace(lastItem, static_cast<uint32_t>(texts.items.size()));
        if (added) texts.items.push_back(lastItem);
        return lastItemId = it->second;
    };
    auto amountId = [&](float stored) {
        uint32_t bits;
        std::memcpy(&bits, &stored, sizeof bits);
        auto [it, added] = amountIds.try_emplace(bits, static_cast<uint32_t>(shownAmounts.size()));
        if (added) {
            // Amounts go through their text as the report has always counted them. A stored
            // infinity or NaN shows as invalid and counts as 0, as in the day view (its text
            // would otherwise read back as 0.00元).
            if (isUsableAmount(stored)) {
                shownAmounts.push_back(parseNumber(floatText(stored)));
                texts.amounts.push_back(amountText(shownAmounts.back()));
            } else {
                shownAmounts.push_back(0);
                texts.amounts.push_back(kInvalidAmountText);
            }
        }
        return it->second;
    };
    auto take = [&](int64_t year, int64_t month, int64_t day, std::string_view category,
                    std::string_view item, float amount, bool income) {
        if (year < start.year || year > end.year || month < 1 || month > 12 || day < 1 ||
            day > 31) {
            return;
        }
        const int64_t key = dayKey(year, month, day);
        if (key < firstKey || key > lastKey) return;
        if (filtered && category != filter) return;
        texts.cells.push_back({itemId(item), amountId(amount)});
        days.push_back(dayAndKind(key, income));
    };
    bool read = false;
    if (source_) {
        // A transfer is neither income nor expense: no column of the report holds it, and its
        // totals and averages leave it out.
        read = source_->forEachEntry({start, end}, [&](const EntryRef& e) {
            if (e.isTransfer() || !account_.passes(e.account, e.toAccount)) return true;
            take(e.date.year, e.date.month, e.date.day, e.category, e.item, e.amount, e.income);
            return true;
        });
    } else {
        read = readEntries(store_, [&](const EntryView& entry) {
            if (entry.isTransfer() || !account_.passes(entry.account(), entry.toAccount())) {
                return true;
            }
            take(entry.year(), entry.month(), entry.day(), entry.category(), entry.item(),
                 entry.amount(), entry.income());
            return true;
        });
    }
    itemIds = {};
    amountIds = {};
    if (!read) {
        days.clear();
        texts = {};
    }
    // Within a day the entries keep their store order. An index hands them in day order
    // already; the store's walk in store order.
    auto earlierDay = [&](uint32_t a, uint32_t b) { return dayOf(days[a]) < dayOf(days[b]); };
    if (!std::is_sorted(days.begin(), days.end(),
                        [](uint32_t a, uint32_t b) { return dayOf(a) < dayOf(b); })) {
        std::vector<uint32_t> order(days.size());
        for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
        std::stable_sort(order.begin(), order.end(), earlierDay);
        std::vector<uint32_t> sortedDays(days.size());
        std::vector<ReportEntries::Cell> sortedCells(days.size());
        for (size_t i = 0; i < order.size(); ++i) {
            sortedDays[i] = days[order[i]];
            sortedCells[i] = texts.cells[order[i]];
        }
        days = std::move(sortedDays);
        texts.cells = std::move(sortedCells);
    }
    // The list shows the entries by their number in day order.
    list_.setEntries(std::move(texts));
    const std::vector<ReportEntries::Cell>& cells = list_.entries().cells;

    // Room for every row at once, so the list never moves its rows while it grows; entries of
    // days the walk passes over make this an upper bound.
    {
        size_t rows = 5;
        for (size_t i = 0; i < days.size();) {
            size_t incomes = 0;
            size_t expenses = 0;
            const size_t first = i;
            for (; i < days.size() && dayOf(days[i]) == dayOf(days[first]); ++i) {
                ++(isIncomeEntry(days[i]) ? incomes : expenses);
            }
            rows += std::max(incomes, expenses) + 3;
        }
        list_.reserve(static_cast<int>(std::min<size_t>(rows, 1u << 30)));
    }

    // Rows of finished days wait here and reach the list in batches, each time the window is let
    // run, so the view sees whole days only and gets one insert signal per batch. A line names
    // its entries; only the rows with texts of their own (a day's first, its balance, the
    // summary) are kept whole.
    std::vector<ReportLine> pending;
    std::vector<ReportRow> whole;
    auto addWhole = [&](ReportRow row) {
        pending.push_back({static_cast<int32_t>(whole.size()), kNoEntry, kNoEntry});
        whole.push_back(std::move(row));
    };
    auto lastEvents = Clock::now();
    auto flush = [&] {
        list_.appendLines(std::move(pending), std::move(whole));
        pending.clear();
        whole.clear();
    };
    auto letWindowRun = [&](bool flushRows) {
        if (Clock::now() - lastEvents < eventInterval_) return;
        if (flushRows) flush();
        window_.processEvents();
        lastEvents = Clock::now();
    };
    letWindowRun(true);

    int32_t blockCount = 0;
    int32_t daysWalked = 0;
    float dayIncome = 0;
    float dayExpense = 0;
    float totalIncome = 0;
    float totalExpense = 0;
    size_t next = 0;

    // Walk the days by the calendar the day page steps by; the walk ends when the day after the
    // one just walked reads as the day after the end date.
    const std::string pastEndText = dateText(end.year, end.month, end.day + 1);
    Date walked = start;
    for (int64_t budget = dayCount; budget >= 0; --budget) {
        const int64_t key = dayKey(walked.year, walked.month, walked.day);
        // Entries of days the walk never visits (a 30 February) are passed over.
        while (next < days.size() && dayOf(days[next]) < key) ++next;
        const size_t first = next;
        size_t incomes = 0;
        size_t expenses = 0;
        for (; next < days.size() && dayOf(days[next]) == key; ++next) {
            ++(isIncomeEntry(days[next]) ? incomes : expenses);
        }
        if (next > first) {
            ++blockCount;
            if (blockCount > 1) {
                addWhole(balanceRow(dayIncome, dayExpense, false));
                pending.emplace_back();  // an empty row between blocks
            }
            // The i-th income and the i-th expense share the block's i-th row; one spare row
            // ends the block.
            const size_t base = pending.size();
            ReportRow head;
            head.texts[kColumnNumber] = integerText(blockCount);
            head.images[kColumnNumber] = kReportImage;
            head.texts[kColumnDate] = dateText(walked.year, walked.month, walked.day);
            addWhole(std::move(head));
            pending.resize(base + std::max(incomes, expenses) + 1);
            dayIncome = 0;
            dayExpense = 0;
            size_t incomeRow = base;
            size_t expenseRow = base;
            for (size_t i = first; i < next; ++i) {
                const bool income = isIncomeEntry(days[i]);
                const float amount = shownAmounts[cells[i].amount];
                ReportLine& line = pending[income ? incomeRow++ : expenseRow++];
                (income ? line.income : line.expense) = static_cast<uint32_t>(i);
                if (income) {
                    dayIncome += amount;
                    totalIncome += amount;
                } else {
                    dayExpense += amount;
                    totalExpense += amount;
                }
                if (((i - first) & 1023) == 1023) letWindowRun(false);
            }
        }

        if (dateText(walked.year, walked.month, walked.day + 1) == pastEndText) break;
        walked = nextDate(walked);
        ++daysWalked;
        letWindowRun(true);
    }

    // The last block's balance row, also when no block was opened; then the summary.
    addWhole(balanceRow(dayIncome, dayExpense, true));
    ++daysWalked;
    ReportRow separator;
    for (int c = 1; c <= 6; ++c) separator.images[c] = kReportImage;
    addWhole(std::move(separator));
    const double income = totalIncome;
    const double expense = totalExpense;
    addWhole(summaryRow(kDaysWalked, integerText(daysWalked) + kDays, kTotalIncome, income,
                        kAverageIncome, income / daysWalked));
    addWhole(summaryRow(kDaysWithEntries, integerText(blockCount) + kDays, kTotalExpense, expense,
                        kAverageExpense, expense / daysWalked));
    addWhole(summaryRow(
        kDaysWithout, realText(static_cast<double>(daysWalked - blockCount)) + kDays, kTotalBalance,
        income - expense, kAverageBalance, (income - expense) / daysWalked));
    flush();
}

}  // namespace ledger
