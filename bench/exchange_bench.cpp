// Import and export at the sizes a family reaches after years, and past them: CSV and XLSX
// export of 1k, 100k and 1M entries through the real file layer (walk, order, render, atomic
// write), each run in a child process whose peak resident memory is reported as `peak_MB`; and a
// 10,000-row WeChat Pay bill imported into a 100k-entry ledger (parse, the duplicate check
// against every entry, the category choice), once parsed only, planned only, and with the
// entries added as the import adds them; and the same bill as the XLSX workbook WeChat Pay sends
// now, read through the real file layer, planned (the dry run) and added with every flush.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/child_peak.h"
#include "exchange/bill_import.h"
#include "exchange/exchange_files.h"
#include "exchange/import_flow.h"
#include "exchange/import_plan.h"
#include "exchange/ledger_export.h"
#include "ledger/entries/gbk.h"
#include "ledger/writer/entry_writer.h"
#include "tests/ledger/entry_file.h"
#include "testsupport/fault_file_access.h"

namespace {

constexpr int kLedgerEntries = 100000;
constexpr int kBillRows = 10000;

std::string gbk(const char* utf8) { return ledger::utf8ToGbk(utf8).value(); }

const exchange::PrivateTempDir& scratch() {
    static exchange::PrivateTempDir dir;
    return dir;
}

// A ledger of `n` entries over six years, with varied items, categories and notes, in no date
// order (as an import of old bills leaves it), so an export sorts.
std::string ledgerBytes(int n) {
    const std::vector<std::string> items = {gbk("早饭"),     gbk("午饭,和同事"), gbk("公交"),
                                            gbk("超市买菜"), gbk("工资"),        gbk("水电费")};
    const std::vector<std::string> categories = {gbk("生活开支"), gbk("交通开支"), gbk("工资收入")};
    std::vector<ledger::Entry> entries(n);
    for (int i = 0; i < n; ++i) {
        auto& e = entries[i];
        e.income = i % 7 == 0;
        e.date = {2020 + i % 6, i % 12 + 1, i % 28 + 1};
        e.time = ledgertest::kFixtureTime;
        e.item = items[i % items.size()] + std::to_string(i % 500);
        e.amount = static_cast<float>(i % 10000) / 4.0f;
        e.category = categories[i % categories.size()];
        e.note = i % 3 ? gbk("备注") : "";
    }
    return ledgertest::ledgerFileBytes(entries);
}

// The ledger file of `n` entries, made once per size; nothing of it is kept in memory, so that a
// child forked for an export starts small.
std::string ledgerOf(int n) {
    static std::map<int, std::string> made;
    auto it = made.find(n);
    if (it != made.end()) return it->second;
    const std::string path = scratch().path() + "/ledger" + std::to_string(n) + ".edb";
    {
        const std::string bytes = ledgerBytes(n);
        std::ofstream(path, std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    malloc_trim(0);
    made[n] = path;
    return path;
}

// A copy of the 100k-entry ledger for an import to add to.
std::string freshLedger() {
    const std::string path = scratch().path() + "/Database.edb";
    std::filesystem::copy_file(ledgerOf(kLedgerEntries), path,
                               std::filesystem::copy_options::overwrite_existing);
    return path;
}

// One export of the ledger of state.range(0) entries to `name` per iteration, each in a child
// process: the child's own peak resident memory (wait4's ru_maxrss, so no earlier child's peak
// counts) is `peak_MB`, the last iteration's; `start_MB` is what it shared with this process at
// the fork, counted in its peak.
void exportInChild(benchmark::State& state, const char* name) {
    const int n = static_cast<int>(state.range(0));
    const std::string ledgerPath = ledgerOf(n);
    const std::string out = scratch().path() + "/" + name;
    double peakMb = 0;
    // What the child starts with: the pages of this process it shares at the fork.
    long startKb = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        long pages = 0, resident = 0;
        if (std::fscanf(f, "%ld %ld", &pages, &resident) == 2) {
            startKb = resident * (sysconf(_SC_PAGESIZE) / 1024);
        }
        std::fclose(f);
    }
    for (auto _ : state) {
        const std::optional<double> peak = peakMegabytesInChild([&] {
            store::RecordStore s;
            if (!s.open(ledgerPath)) return false;
            const auto result = exchange::exportToFile(s, {}, out, exchange::CsvEncoding::Utf8);
            return result.ok && result.count == n;
        });
        if (!peak) {
            state.SkipWithError("export failed");
            break;
        }
        peakMb = *peak;
    }
    state.counters["peak_MB"] = peakMb;
    state.counters["start_MB"] = static_cast<double>(startKb) / 1024.0;
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_CsvExport(benchmark::State& state) { exportInChild(state, "out.csv"); }
void BM_XlsxExport(benchmark::State& state) { exportInChild(state, "out.xlsx"); }

// A WeChat Pay bill of 10,000 payments, one in ten already in the ledger's wording, so that the
// duplicate check finds work on both of its paths.
const std::string& billBytes() {
    static const std::string bytes = [] {
        std::string b =
            "\xEF\xBB\xBF微信支付账单明细,,,\r\n"
            "----------------------微信支付账单明细列表--------------------,,,\r\n"
            "交易时间,交易类型,交易对方,商品,收/支,金额(元),支付方式,当前状态,交易单号,商户单号,"
            "备注\r\n";
        char line[512];
        for (int i = 0; i < kBillRows; ++i) {
            std::snprintf(line, sizeof line,
                          "2027-%02d-%02d %02d:%02d:00,商户消费,店铺%d\t,商品%d,%s,¥%d.%02d,零钱,"
                          "支付成功,42000%d\t,100%d\t,/\r\n",
                          i % 12 + 1, i % 28 + 1, i % 24, i % 60, i % 300, i % 1000,
                          i % 9 ? "支出" : "收入", i % 500 + 1, i % 100, i,
                          i);  // never 0: no import takes a row of 0
            b += line;
        }
        return b;
    }();
    return bytes;
}

const std::vector<std::string>& categories() {
    static const std::vector<std::string> c = {gbk("工资收入"), gbk("生活开支"), gbk("餐饮开支"),
                                               gbk("交通开支")};
    return c;
}

// The bill read alone: what an import would cost if writing were free.
void BM_ImportBill10kParse(benchmark::State& state) {
    for (auto _ : state) {
        exchange::ParsedFile parsed;
        exchange::ImportError bad;
        if (!exchange::parseImportFile(billBytes(), parsed, bad) ||
            parsed.rows.size() != kBillRows) {
            state.SkipWithError("parse failed");
        }
    }
}

// Reads the bill into `parsed`, through `files` where it is a file; false when it cannot.
using BillReader = bool (*)(store::FileAccess& files, exchange::ParsedFile& parsed);

bool readCsvBill(store::FileAccess& /*files*/, exchange::ParsedFile& parsed) {
    exchange::ImportError bad;
    return exchange::parseImportFile(billBytes(), parsed, bad);
}

// The 10,000-row bill as a workbook in its 2026 placement (the table one row lower): times as
// date cells, amounts as numbers, texts as shared strings. Written once.
const std::string& xlsxBillPath() {
    static const std::string path = [] {
        const std::string p = scratch().path() + "/bill.xlsx";
        lxw_workbook* book = workbook_new(p.c_str());
        lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
        lxw_format* when = workbook_add_format(book);
        format_set_num_format(when, "yyyy-mm-dd hh:mm:ss");
        worksheet_write_string(sheet, 0, 0, "微信支付账单明细", nullptr);
        const char* header[] = {"交易时间", "交易类型", "交易对方", "商品",     "收/支", "金额(元)",
                                "支付方式", "当前状态", "交易单号", "商户单号", "备注"};
        for (int c = 0; c < 11; ++c) worksheet_write_string(sheet, 17, c, header[c], nullptr);
        char text[64];
        for (int i = 0; i < kBillRows; ++i) {
            const lxw_row_t r = static_cast<lxw_row_t>(18 + i);
            lxw_datetime t = {2027, i % 12 + 1, i % 28 + 1, i % 24, i % 60, 0};
            worksheet_write_datetime(sheet, r, 0, &t, when);
            worksheet_write_string(sheet, r, 1, "商户消费", nullptr);
            std::snprintf(text, sizeof text, "店铺%d", i % 300);
            worksheet_write_string(sheet, r, 2, text, nullptr);
            std::snprintf(text, sizeof text, "商品%d", i % 1000);
            worksheet_write_string(sheet, r, 3, text, nullptr);
            worksheet_write_string(sheet, r, 4, i % 9 ? "支出" : "收入", nullptr);
            worksheet_write_number(sheet, r, 5, i % 500 + 1 + (i % 100) / 100.0, nullptr);
            worksheet_write_string(sheet, r, 6, "零钱", nullptr);
            worksheet_write_string(sheet, r, 7, "支付成功", nullptr);
            std::snprintf(text, sizeof text, "42000%d", i);
            worksheet_write_string(sheet, r, 8, text, nullptr);
            std::snprintf(text, sizeof text, "100%d", i);
            worksheet_write_string(sheet, r, 9, text, nullptr);
            worksheet_write_string(sheet, r, 10, "/", nullptr);
        }
        workbook_close(book);
        return p;
    }();
    return path;
}

bool readXlsxBill(store::FileAccess& files, exchange::ParsedFile& parsed) {
    std::string error;
    return exchange::readBill(files, xlsxBillPath(), "bill.xlsx", parsed, error);
}

// The dry run: the bill read and planned against the ledger.
void planBill(benchmark::State& state, BillReader read) {
    const std::string ledgerPath = freshLedger();
    store::RecordStore s;
    if (!s.open(ledgerPath)) state.SkipWithError("open failed");
    auto files = store::systemFileAccess();
    for (auto _ : state) {
        exchange::ParsedFile parsed;
        exchange::ImportPlan plan;
        std::string error;
        if (!read(*files, parsed) || !exchange::planImport(s, categories(), parsed, plan, error) ||
            plan.toAdd.size() != kBillRows) {
            state.SkipWithError("import failed");
        }
    }
}

// The whole import as the window and the command line make it: read, planned against the ledger,
// and the entries added through the entry writer as one batch, on the real file layer with every
// flush (counted through a fault layer that injects nothing).
void appendBill(benchmark::State& state, BillReader read) {
    int flushes = 0;
    {
        exchange::ParsedFile warm;  // the bill made once, outside the timing
        read(*store::systemFileAccess(), warm);
    }
    for (auto _ : state) {
        state.PauseTiming();
        const std::string ledgerPath = freshLedger();
        auto files = std::make_shared<testsupport::FaultFileAccess>();
        state.ResumeTiming();
        store::RecordStore s(files);
        exchange::ParsedFile parsed;
        exchange::ImportPlan plan;
        std::string error;
        std::vector<ledger::Entry> entries;
        if (!s.open(ledgerPath) || !read(*files, parsed) ||
            !exchange::planImport(s, categories(), parsed, plan, error)) {
            state.SkipWithError("import failed");
            break;
        }
        for (const auto& p : plan.toAdd) entries.push_back(p.entry);
        ledger::EntryChanges feed;
        ledger::EntryWriter writer(s, nullptr, feed);
        const int before = files->counts().syncs;
        if (writer.addMany(entries, exchange::kImportStep) != store::Status::Ok) {
            state.SkipWithError("append failed");
        }
        flushes = files->counts().syncs - before;
    }
    state.counters["flushes"] = flushes;
}

void BM_ImportBill10kPlan(benchmark::State& state) { planBill(state, readCsvBill); }
void BM_ImportBill10kAppend(benchmark::State& state) { appendBill(state, readCsvBill); }
void BM_ImportXlsxBill10kPlan(benchmark::State& state) { planBill(state, readXlsxBill); }
void BM_ImportXlsxBill10kAppend(benchmark::State& state) { appendBill(state, readXlsxBill); }

BENCHMARK(BM_CsvExport)->Arg(1000)->Arg(100000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CsvExport)->Arg(1000000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XlsxExport)->Arg(1000)->Arg(100000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XlsxExport)->Arg(1000000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportBill10kParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportBill10kPlan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportBill10kAppend)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportXlsxBill10kPlan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportXlsxBill10kAppend)->Unit(benchmark::kMillisecond);

}  // namespace
