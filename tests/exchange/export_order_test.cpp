// The export's order without holding the entries: date order and the source's order within a
// day, whatever the number of walks the rows take, and a ledger changed between walks refused.

#include "exchange/export_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "exchange/ledger_export.h"
#include "ledger/entries/gbk.h"
#include "tests/exchange/exchange_test_support.h"
#include "tests/ledger/entry_list_source.h"
#include "testsupport/fault_file_access.h"
#include "testsupport/memory_file_access.h"

namespace {

using exchangetest::gbk;
using ledger::testing::EntryListSource;

ledger::Entry at(int month, int day, int serial) {
    ledger::Entry e;
    e.date = {2026, month, day};
    e.item = gbk("项目") + std::to_string(serial);
    e.amount = static_cast<float>(serial) + 0.5f;
    e.category = serial % 2 ? gbk("生活开支") : gbk("交通开支");
    e.serial = serial;
    return e;
}

// The order an export must write: a stable sort by date of the source's order.
std::vector<int> expectedSerials(std::vector<ledger::Entry> entries) {
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return ledger::dayKey(a.date) < ledger::dayKey(b.date);
    });
    std::vector<int> serials;
    for (const auto& e : entries) serials.push_back(e.serial);
    return serials;
}

struct Ledger {
    const char* name;
    std::vector<ledger::Entry> entries;
};

std::vector<Ledger> ledgers() {
    return {
        {"empty", {}},
        {"in date order", {at(1, 1, 1), at(1, 1, 2), at(1, 2, 3), at(2, 1, 4), at(3, 5, 5)}},
        {"out of order, days shared",
         {at(3, 1, 1), at(1, 2, 2), at(3, 1, 3), at(1, 1, 4), at(1, 2, 5), at(2, 9, 6),
          at(1, 1, 7)}},
        {"newest first", {at(5, 1, 1), at(4, 1, 2), at(3, 1, 3), at(2, 1, 4), at(1, 1, 5)}},
        {"one day", {at(6, 6, 1), at(6, 6, 2), at(6, 6, 3)}},
    };
}

// Every span size gives the sorted order, in one walk after the first when the source is in
// order and one walk per span otherwise; the file's bytes do not depend on the span.
TEST(ExportOrder, EverySpanSizeGivesDateOrderAndTheSameFile) {
    for (const Ledger& l : ledgers()) {
        SCOPED_TRACE(l.name);
        const std::vector<int> expected = expectedSerials(l.entries);
        const bool inOrder =
            std::is_sorted(l.entries.begin(), l.entries.end(), [](const auto& a, const auto& b) {
                return ledger::dayKey(a.date) < ledger::dayKey(b.date);
            });
        std::string reference;
        for (const size_t span : {size_t{1}, size_t{2}, size_t{3}, size_t{1000}}) {
            SCOPED_TRACE(span);
            EntryListSource source;
            source.entries = l.entries;
            std::vector<ledger::Entry> got;
            std::string error;
            ASSERT_TRUE(exchange::collectEntries(source, {}, got, error, span)) << error;
            std::vector<int> serials;
            for (const auto& e : got) serials.push_back(e.serial);
            EXPECT_EQ(serials, expected);
            const size_t n = l.entries.size();
            const int spans = static_cast<int>((n + span - 1) / span);
            EXPECT_EQ(source.walks, 1 + (inOrder || n == 0 ? 1 : spans));

            testsupport::MemoryFileAccess files;
            ASSERT_EQ(files.createFolder("/out"), store::Status::Ok);
            const auto result = exchange::exportToFile(source, {}, "/out/a.csv",
                                                       exchange::CsvEncoding::Utf8, files, span);
            ASSERT_TRUE(result.ok) << result.error;
            EXPECT_EQ(result.count, static_cast<int>(n));
            if (reference.empty()) reference = files.bytes("/out/a.csv");
            EXPECT_EQ(files.bytes("/out/a.csv"), reference);
        }
    }
}

// The filter is applied in every walk alike: a category's entries, in date order, over spans.
TEST(ExportOrder, AFilteredExportKeepsItsOrderOverSpans) {
    EntryListSource source;
    source.entries = ledgers()[2].entries;
    exchange::ExportFilter filter;
    filter.category = gbk("生活开支");
    filter.to = ledger::Date{2026, 3, 1};
    std::vector<ledger::Entry> got;
    std::string error;
    ASSERT_TRUE(exchange::collectEntries(source, filter, got, error, 1)) << error;
    std::vector<int> serials;
    for (const auto& e : got) serials.push_back(e.serial);
    EXPECT_EQ(serials, (std::vector<int>{7, 5, 1, 3}));
}

// A source whose entries another instance changes after the first walk.
class ChangingSource : public EntryListSource {
  public:
    std::function<void(std::vector<ledger::Entry>&)> change;
    bool forEachEntry(const ledger::DayRange& days,
                      const std::function<bool(const ledger::EntryRef&)>& visit) override {
        if (walks == 1 && change) change(entries);
        return EntryListSource::forEachEntry(days, visit);
    }
};

// An entry added, removed or replaced between the walks would put a row in the wrong place or
// leave one out: the export is refused with a reason and the file that was there stays.
TEST(ExportOrder, ALedgerChangedBetweenWalksIsRefusedAndTheOldFileStays) {
    const std::vector<std::pair<const char*, std::function<void(std::vector<ledger::Entry>&)>>>
        changes = {
            {"added at the end", [](auto& v) { v.push_back(at(1, 1, 99)); }},
            {"removed", [](auto& v) { v.erase(v.begin() + 1); }},
            {"replaced", [](auto& v) { v[2].serial = 98; }},
        };
    for (const auto& [name, change] : changes) {
        for (const bool inOrder : {true, false}) {
            SCOPED_TRACE(std::string(name) + (inOrder ? ", in order" : ", out of order"));
            ChangingSource source;
            source.entries = ledgers()[inOrder ? 1 : 2].entries;
            source.change = change;
            testsupport::MemoryFileAccess files;
            files.put("/out/a.csv", "old");
            const auto result = exchange::exportToFile(source, {}, "/out/a.csv",
                                                       exchange::CsvEncoding::Utf8, files, 2);
            EXPECT_FALSE(result.ok);
            EXPECT_NE(result.error.find("改动"), std::string::npos) << result.error;
            EXPECT_EQ(files.bytes("/out/a.csv"), "old");
        }
    }
}

// A write that fails at any point of an export over several spans leaves the file that was there.
TEST(ExportOrder, AFailedWriteAtAnyPointLeavesTheOldFile) {
    EntryListSource source;
    for (int i = 0; i < 3000; ++i) source.entries.push_back(at(1 + i % 12, 1 + i % 28, i + 1));
    auto memory = std::make_shared<testsupport::MemoryFileAccess>();
    testsupport::FaultFileAccess files(memory);
    exchange::ExportResult whole;
    for (int k = 0;; ++k) {
        SCOPED_TRACE(k);
        memory->put("/out/a.csv", "old");
        testsupport::FaultPlan plan;
        plan.failWriteAt = k;
        files.setPlan(plan);
        const auto result = exchange::exportToFile(source, {}, "/out/a.csv",
                                                   exchange::CsvEncoding::Utf8, files, 500);
        if (result.ok) {
            whole = result;
            break;
        }
        EXPECT_EQ(memory->bytes("/out/a.csv"), "old");
        ASSERT_LT(k, 100);
    }
    EXPECT_EQ(whole.count, 3000);
    files.setPlan({});
    testsupport::MemoryFileAccess plain;
    ASSERT_EQ(plain.createFolder("/out"), store::Status::Ok);
    ASSERT_TRUE(
        exchange::exportToFile(source, {}, "/out/b.csv", exchange::CsvEncoding::Utf8, plain).ok);
    EXPECT_EQ(memory->bytes("/out/a.csv"), plain.bytes("/out/b.csv"));
}

}  // namespace
