#include "app/cli/command_line.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "app/cli/account_option.h"
#include "app/cli/balances_command.h"
#include "app/cli/options.h"
#include "app/cli/process_io.h"
#include "exchange/bill_import.h"
#include "exchange/exchange_files.h"
#include "exchange/import_flow.h"
#include "exchange/import_plan.h"
#include "exchange/ledger_export.h"
#include "ledger/entries/gbk.h"
#include "ledger/entries/ledger_open.h"
#include "ledger/entries/ledger_schema.h"
#include "ledger/entries/value_texts.h"
#include "ledger/insight/search.h"
#include "ledger/insight/statistics.h"
#include "ledger/place/ledger_folder.h"
#include "ledger/safety/instance_lock.h"
#include "ledger/session/session.h"
#include "ledger/settings/categories.h"
#include "store/file_access.h"
#include "store/record_store.h"
#include "tamvelo_version.h"

namespace cli {

namespace {

namespace fs = std::filesystem;

constexpr int kFailed = 1;
constexpr int kUsage = 2;

int fail(const std::string& utf8) {
    writeErr(utf8 + "\n");
    return kFailed;
}

int usage(const std::string& utf8) {
    writeErr(utf8 + "\n用法见 --help\n");
    return kUsage;
}

std::string lowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// "2026-03": a month as the summaries name it.
std::string monthText(int year, int month) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d", year, month);
    return text;
}

// A day written YYYY-MM-DD that the calendar has (year 1 to 9999).
std::optional<ledger::Date> readDay(const std::string& text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    for (size_t i = 0; i < text.size(); ++i) {
        if (i != 4 && i != 7 && (text[i] < '0' || text[i] > '9')) return std::nullopt;
    }
    const ledger::Date d{std::stoi(text.substr(0, 4)), std::stoi(text.substr(5, 2)),
                         std::stoi(text.substr(8, 2))};
    const bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
    const int lengths[] = {31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (d.year < 1 || d.month < 1 || d.month > 12 || d.day < 1 || d.day > lengths[d.month - 1]) {
        return std::nullopt;
    }
    return d;
}

// The options of each program, in the order the help lists them.
std::vector<Option> optionsOf(const Program& program) {
    std::vector<Option> options = {
        {{"h", "help"}, "", "Displays help on commandline options."},
        {{"help-all"}, "", "Displays help including Qt specific options."},
        {{"v", "version"}, "", "Displays version information."},
        {{"export"}, "FILE", "把账目导出到 FILE，格式按扩展名（.csv 或 .xlsx）。"},
        {{"from"}, "YYYY-MM-DD", "导出或统计从这一天起的账目。"},
        {{"to"}, "YYYY-MM-DD", "导出或统计到这一天为止的账目。"},
        {{"report"},
         "FILE",
         program.window ? "把查询页的报表（范围见 --from 和 --to，类别见 --category）打印为 PDF "
                          "文件 FILE，不需要显示器。"
                        : "PDF 报表由窗口程序打印：tamvelo --report FILE。"},
        {{"category"}, "NAME", "只导出或报表这个类别的账目。"},
        {{"account"},
         "NAME",
         "只导出、搜索、统计或报表这个账户的账目（也列出转入、转出它的转账，合计不计转账）。"},
        {{"encoding"}, "utf-8|gbk", "CSV 的编码：utf-8（默认，带 BOM）或 gbk。"},
        {{"import"}, "FILE", "导入 FILE：本程序导出的 CSV、微信支付账单或支付宝账单。"},
        {{"dry-run"}, "", "只报告导入会添加什么，不改动账本。"},
        {{"search"},
         "TEXT",
         "列出项目、备注或类别含有 TEXT 的账目，新的在前，以制表符分隔，第一行为列名。"},
        {{"summary"}, "", "按类别或按月份列出收支合计（制表符分隔），范围见 --from 和 --to。"},
        {{"by"},
         "category|month|year-month",
         "--summary 的分组：category（类别）、month（月份）或 year-month"
         "（各月为列、各类别为行的年度表，含合计与净收入）。"},
        {{"balances"},
         "",
         "列出各账户的余额和净资产（制表符分隔，第一行为列名），截至 --date 那天。"},
        {{"date"}, "YYYY-MM-DD", "--balances 截至这一天（默认今天）。"},
        {{"data"},
         "DIR",
         program.window ? "账本所在的文件夹；只带这个选项时在这个文件夹的账本上打开窗口。"
                        : "账本所在的文件夹。"},
    };
    // Only the window program has toolkit options to list.
    if (!program.window) options.erase(options.begin() + 1);
    return options;
}

std::string descriptionOf(const Program& program) {
    const std::string userData = ledger::processEnvironment().windows
                                     ? "%LOCALAPPDATA%\\Tamvelo"
                                     : "$XDG_DATA_HOME/Tamvelo，默认为 ~/.local/share/Tamvelo";
    const std::string place =
        "账本所在的文件夹：程序所在文件夹可写且有 Database.edb 或 portable 文件时在程序旁边，"
        "否则是在设置页选择过的文件夹，或用户数据文件夹（" +
        userData + "）。";
    if (program.window) {
        return "家庭记账本。不带参数（或只带 --data DIR）时打开窗口；带命令时不开窗口，"
               "在账本所在的文件夹（或 --data 指定的文件夹）上运行。" +
               place;
    }
    return "家庭记账本的命令行：不开窗口，在账本所在的文件夹（或 --data 指定的文件夹）上运行"
           "一个命令。" +
           place;
}

struct Paths {
    std::string ledger;
    std::string settings;
};

// The command's file access: the system's, the one every program file goes through.
const std::shared_ptr<store::FileAccess>& fileAccess() {
    static const std::shared_ptr<store::FileAccess> access = store::systemFileAccess();
    return access;
}

store::FileAccess& files() { return *fileAccess(); }

store::PathKind kindOf(const std::string& path) {
    store::PathInfo info;
    return files().stat(store::pathFromUtf8(path), info) == store::Status::Ok
               ? info.kind
               : store::PathKind::Missing;
}

// Names on standard error what the open's repair of `path` changed, with where its copy is.
void reportRepair(const store::RepairReport& repair, const std::string& path) {
    const std::vector<std::string> lines = ledger::repairLines(repair);
    if (lines.empty()) return;
    std::string text = "数据库文件已修复：" + path + "\n";
    for (const std::string& line : lines) text += ledger::gbkToUtf8(line) + "\n";
    text += "修复前的原文件已完整复制为：" + repair.copyPath + "\n";
    writeErr(text);
}

// Opens the ledger as the window does: a file of another layout is refused and left as it is, and
// a repair keeps its copy aside and is named on standard error with where the copy is.
bool openLedgerFor(store::RecordStore& store, const std::string& path) {
    // A command holds the ledger open as a window does, so that no restore replaces the file
    // under it; the hold lasts until the process ends.
    static ledger::InstanceLock instance(files());
    instance.acquire(path);
    if (!ledger::openLedger(store, path)) return false;
    reportRepair(store.lastRepair(), path);
    return true;
}

// The store's last failure on `path` as the command line says it: "<what> <path>：<reason>".
int storeFailure(const char* what, const std::string& path) {
    return fail(std::string(what) + " " + path + "：" +
                ledger::gbkToUtf8(store::errorText(store::RecordStore::lastError())));
}

// Opens the ledger a command reads, which must be there already; returns 0, or the exit code
// after saying why not. A ledger still of the table written before entries had accounts is read
// as it is, every entry in 现金: only the window converts it, at its start, and a command that
// reads writes nothing.
int openExistingLedger(store::RecordStore& store, const std::string& path) {
    if (kindOf(path) == store::PathKind::Missing) return fail("找不到账本：" + path);
    if (openLedgerFor(store, path)) return 0;
    if (store::RecordStore::lastError() == static_cast<int32_t>(store::Status::NotADatabase)) {
        if (ledger::openNineFieldLedgerToRead(store, path)) return 0;
        // A nine-field file that needs a repair first: the open above left the reason.
    }
    return storeFailure("无法打开账本", path);
}

// Reads --account (GBK into `account`; empty without it) against the ledger's accounts.
int accountOf(const ParsedOptions& p, store::RecordStore& store, const Paths& paths,
              std::string& account) {
    return accountOption(p.value("account"), store, files(), paths.settings, account);
}

// Reads --from and --to into `first` and `last`; returns 0, or the exit code of a wrong command
// line after saying what is wrong (a date not in YYYY-MM-DD, an end before the start).
int readRange(const ParsedOptions& p, std::optional<ledger::Date>& first,
              std::optional<ledger::Date>& last) {
    for (const char* name : {"from", "to"}) {
        if (!p.isSet(name)) continue;
        const std::string text = p.value(name);
        const auto day = readDay(text);
        if (!day) return usage("--" + std::string(name) + " 的日期应写作 YYYY-MM-DD：" + text);
        (std::string(name) == "from" ? first : last) = day;
    }
    if (first && last && ledger::dayKey(*first) > ledger::dayKey(*last)) {
        return usage("--to 的日期早于 --from 的日期");
    }
    return 0;
}

int runExport(const ParsedOptions& p, const Paths& paths) {
    const std::string file = p.value("export");
    exchange::ExportFilter filter;
    if (const int wrong = readRange(p, filter.from, filter.to)) return wrong;
    if (p.isSet("category")) {
        const auto gbk = ledger::utf8ToGbk(p.value("category"));
        if (!gbk) return usage("类别名含有 GBK 无法表示的字符");
        filter.category = *gbk;
    }
    exchange::CsvEncoding encoding = exchange::CsvEncoding::Utf8;
    const std::string enc = lowerAscii(p.value("encoding"));
    if (enc == "gbk") {
        encoding = exchange::CsvEncoding::Gbk;
    } else if (!enc.empty() && enc != "utf-8" && enc != "utf8") {
        return usage("--encoding 只能是 utf-8 或 gbk：" + enc);
    }
    if (!exchange::formatFromPath(file)) {
        return usage(file + "：导出文件的扩展名应为 .csv 或 .xlsx");
    }
    store::RecordStore store;
    if (const int failed = openExistingLedger(store, paths.ledger)) return failed;
    if (const int wrong = accountOf(p, store, paths, filter.account)) return wrong;
    const auto result = exchange::exportToFile(store, filter, file, encoding);
    if (!result.ok) return fail(result.error);
    writeOut("导出 " + std::to_string(result.count) + " 条到 " + file + "\n");
    return 0;
}

int runImport(const ParsedOptions& p, const Paths& paths) {
    const std::string file = p.value("import");
    const bool dryRun = p.isSet("dry-run");
    const std::shared_ptr<store::FileAccess>& access = fileAccess();
    exchange::PreparedImport prepared;
    std::string error;
    if (!exchange::readBill(*access, file, file, prepared.parsed, error)) return fail(error);
    // A trial run on a folder without a ledger plans against an empty one and writes nothing.
    exchange::PrivateTempDir scratch;
    std::string ledgerPath = paths.ledger;
    std::string folder = store::utf8FromPath(store::pathFromUtf8(paths.ledger).parent_path());
    if (kindOf(ledgerPath) == store::PathKind::Missing) {
        if (dryRun) {
            if (scratch.path().empty()) return fail("无法创建临时文件夹");
            folder = scratch.path();
            ledgerPath =
                store::utf8FromPath(store::pathFromUtf8(scratch.path()) / ledger::kLedgerFileName);
        }
        // As the window's first start: the empty ledger, written whole or not at all, and never
        // over a ledger the window made meanwhile.
        const store::Status made = ledger::writeEmptyDatabase(*access, ledgerPath);
        if (made != store::Status::Ok && made != store::Status::AccessDenied) {
            return fail("无法创建账本 " + ledgerPath + "：" +
                        ledger::gbkToUtf8(store::errorText(made)));
        }
    }
    // The same session of use cases as the window's: its instance lock, its categories, its
    // one entry writer.
    ledger::Session session(folder, access);
    if (session.openLedger() != 0) return storeFailure("无法打开账本", ledgerPath);
    reportRepair(session.lastRepair(), ledgerPath);
    if (!exchange::planBill(session, prepared, error)) return fail(error);
    const exchange::ImportPlan& plan = prepared.plan;
    if (!dryRun) {
        std::vector<ledger::Entry> entries;
        entries.reserve(plan.toAdd.size());
        for (const auto& planned : plan.toAdd) entries.push_back(planned.entry);
        if (!exchange::addPlannedCategories(session, plan.newCategories, error)) return fail(error);
        if (!exchange::commitImport(session, entries, error)) return fail(error);
    }
    std::string line = "导入 " + std::to_string(plan.toAdd.size()) + " 条，跳过重复 " +
                       std::to_string(plan.duplicates) + " 条，另有 " +
                       std::to_string(plan.leftOut) + " 条不导入";
    if (dryRun) line += "（试运行，账本未改动）";
    writeOut(line + "\n");
    return 0;
}

// A tab, CR or LF in a stored text (a file edited by hand) would split the line or the cell.
std::string cell(const std::string& gbk) {
    std::string utf8 = ledger::gbkToUtf8(gbk);
    for (char& c : utf8) {
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    }
    return utf8;
}

std::string tableLine(const std::vector<std::string>& cells) {
    std::string line;
    for (const std::string& c : cells) line += (line.empty() ? "" : "\t") + c;
    return line + "\n";
}

// Every line goes out at once, once all is known, so a failure prints no half table.
int printTable(const std::string& table) {
    return writeOut(table) && flushOut() ? 0 : fail("无法写出结果");
}

// The month grid: a header of the months, a line per category, the two totals and the net income.
int printMonthGrid(ledger::EntrySource& source, const ledger::DayRange& days,
                   const ledger::AccountFilter& account, const Paths& paths) {
    const ledger::MonthGrid grid = ledger::computeMonthGrid(source, days, account);
    if (!grid.complete) return storeFailure("无法读取账本", paths.ledger);
    std::vector<std::string> header = {"收支", "类别"};
    for (const ledger::MonthGrid::Month& m : grid.months) {
        header.push_back(monthText(m.year, m.month));
    }
    header.push_back("合计");
    std::string table = tableLine(header);
    for (const ledger::MonthGridRow& row : grid.rows) {
        std::vector<std::string> cells = ledger::monthGridRowTexts(row);
        for (std::string& c : cells) c = cell(c);
        table += tableLine(cells);
    }
    return printTable(table);
}

int runSummary(const ParsedOptions& p, const Paths& paths) {
    const std::string by = p.value("by");
    if (by != "category" && by != "month" && by != "year-month") {
        return usage("--summary 需要 --by category、--by month 或 --by year-month");
    }
    ledger::DayRange days;
    if (const int wrong = readRange(p, days.first, days.last)) return wrong;
    store::RecordStore store;
    if (const int failed = openExistingLedger(store, paths.ledger)) return failed;
    std::string name;
    if (const int wrong = accountOf(p, store, paths, name)) return wrong;
    const ledger::AccountFilter account(name);
    ledger::StoreEntrySource source(store);
    if (by == "year-month") return printMonthGrid(source, days, account, paths);
    const ledger::Statistics s = ledger::computeStatistics(source, days, account);
    if (!s.complete) return storeFailure("无法读取账本", paths.ledger);
    std::string table;
    if (by == "category") {
        table = tableLine({"收支", "类别", "笔数", "金额"});
        for (const ledger::CategoryTotal& row : s.byCategory) {
            std::vector<std::string> cells = ledger::categoryRowTexts(row);
            cells.pop_back();  // the share is the page's
            for (std::string& c : cells) c = cell(c);
            table += tableLine(cells);
        }
    } else {
        table = tableLine({"月份", "收入", "开支", "净收入"});
        for (const ledger::MonthTotal& row : s.byMonth) {
            std::vector<std::string> cells = ledger::monthRowTexts(row);
            cells.pop_back();  // the running balance is the page's
            cells[0] = monthText(row.year, row.month);
            table += tableLine(cells);
        }
    }
    return printTable(table);
}

// Every entry whose item, note or category holds the text, newest first, as tab-separated UTF-8
// lines after a header line. The lines are printed only once the walk has read the whole ledger.
int runSearch(const ParsedOptions& p, const Paths& paths) {
    const auto text = ledger::utf8ToGbk(p.value("search"));
    if (!text) return usage("搜索的文字含有 GBK 无法表示的字符");
    store::RecordStore store;
    if (const int failed = openExistingLedger(store, paths.ledger)) return failed;
    std::string account;
    if (const int wrong = accountOf(p, store, paths, account)) return wrong;
    ledger::StoreEntrySource source(store);
    ledger::SearchQuery query;
    query.text = *text;
    query.account = ledger::AccountFilter(account);
    const ledger::SearchResult found = ledger::searchEntries(source, query);
    std::vector<ledger::Entry> entries;
    if (!found.complete || !ledger::fetchHits(source, found.hits, entries)) {
        return storeFailure("无法读取账本", paths.ledger);
    }
    // Another program that changed a found entry between the two reads: its line would be wrong.
    if (std::any_of(entries.begin(), entries.end(),
                    [](const ledger::Entry& e) { return e.serial == 0; })) {
        return fail("搜索时账本被改动了，请再搜索一次");
    }
    std::string out = "日期\t收支\t项目\t金额\t类别\t备注\n";
    for (const ledger::Entry& e : entries) {
        char date[48];
        std::snprintf(date, sizeof date, "%04d-%02d-%02d", e.date.year, e.date.month, e.date.day);
        const std::string amount = ledger::isUsableAmount(e.amount)
                                       ? ledger::formatNumber(static_cast<double>(e.amount), 2)
                                       : ledger::kInvalidAmountText;
        const char* kind = e.isTransfer() ? "转账" : e.income ? "收入" : "开支";
        out += std::string(date) + '\t' + kind + '\t' + cell(e.item) + '\t' + cell(amount) + '\t' +
               cell(e.category) + '\t' + cell(e.note) + '\n';
    }
    return writeOut(out) && flushOut() ? 0 : kFailed;
}

int runReport(const ParsedOptions& p, const Paths& paths, const std::string& folder,
              const Program& program) {
    const std::string file = p.value("report");
    ledger::DayRange days;
    if (const int wrong = readRange(p, days.first, days.last)) return wrong;
    std::optional<std::string> category;
    if (p.isSet("category")) {
        category = ledger::utf8ToGbk(p.value("category"));
        if (!category) return usage("类别名含有 GBK 无法表示的字符");
    }
    if (!endsWith(lowerAscii(file), ".pdf")) return usage(file + "：报表文件的扩展名应为 .pdf");
    store::RecordStore store;
    if (const int failed = openExistingLedger(store, paths.ledger)) return failed;
    std::string account;
    if (const int wrong = accountOf(p, store, paths, account)) return wrong;
    return program.report(ReportRequest{store, days, category, file, folder, account});
}

// Each account's balance and the net worth as of --date (today when it is not given).
int runBalancesCommand(const ParsedOptions& p, const Paths& paths) {
    ledger::Date day = today();
    if (p.isSet("date")) {
        const auto d = readDay(p.value("date"));
        if (!d) return usage("--date 的日期应写作 YYYY-MM-DD：" + p.value("date"));
        day = *d;
    }
    store::RecordStore store;
    if (const int failed = openExistingLedger(store, paths.ledger)) return failed;
    return runBalances(store, files(), paths.settings, day);
}

bool startsWith(const std::string& text, const char* start) {
    return text.compare(0, std::char_traits<char>::length(start), start) == 0;
}

// Checks that the command line asks for one command with only the options it takes; returns 0,
// or the exit code of a wrong command line after saying what is wrong.
int checkCombination(const ParsedOptions& p) {
    // An option whose value was left out takes the next option as its value (`--search --data
    // DIR` would search for "--data"); an empty file or folder would mean the working folder.
    for (const std::string name : {"export", "from", "to", "category", "encoding", "import",
                                   "search", "by", "data", "report", "date", "account"}) {
        if (!p.isSet(name)) continue;
        const std::string value = p.value(name);
        const bool mustName =
            name == "data" || name == "export" || name == "import" || name == "report";
        if (startsWith(value, "--") || (mustName && value.empty())) {
            return usage("--" + name + " 缺少它的值");
        }
    }
    if (!p.positional().empty()) {
        std::string extra;
        for (const std::string& a : p.positional()) extra += (extra.empty() ? "" : " ") + a;
        return usage("多余的参数：" + extra);
    }
    const bool exporting = p.isSet("export");
    const bool importing = p.isSet("import");
    const bool summing = p.isSet("summary");
    const bool searching = p.isSet("search");
    const bool reporting = p.isSet("report");
    const bool balancing = p.isSet("balances");
    const int commands = int{exporting} + int{importing} + int{summing} + int{searching} +
                         int{reporting} + int{balancing};
    if (commands != 1) {
        return usage(commands > 1 ? "--export、--import、--summary、--search、--report 和 "
                                    "--balances 不能同时使用"
                                  : "需要 --export FILE、--import FILE、--summary、"
                                    "--search TEXT、--report FILE 或 --balances");
    }
    if (!balancing && p.isSet("date")) return usage("--date 只用于 --balances");
    for (const std::string name :
         {"from", "to", "category", "encoding", "by", "dry-run", "account"}) {
        if (balancing && p.isSet(name)) return usage("--" + name + " 不用于 --balances");
    }
    for (const std::string name : {"category", "encoding", "dry-run"}) {
        if (summing && p.isSet(name)) return usage("--" + name + " 不用于 --summary");
    }
    for (const std::string name : {"from", "to", "category", "encoding"}) {
        if ((importing || searching) && p.isSet(name))
            return usage("--" + name + " 只用于 --export");
    }
    if (reporting && p.isSet("encoding")) return usage("--encoding 不用于 --report");
    if (!summing && p.isSet("by")) return usage("--by 只用于 --summary");
    if (!importing && p.isSet("dry-run")) return usage("--dry-run 只用于 --import");
    if (importing && p.isSet("account")) return usage("--account 不用于 --import");
    return 0;
}

}  // namespace

bool wantsCommand(const std::vector<std::string>& args) {
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--data" && i + 1 < args.size() && !startsWith(args[i + 1], "--")) {
            ++i;  // its folder
            continue;
        }
        if (startsWith(args[i], "--data=")) continue;
        if (startsWith(args[i], "--") || args[i] == "-h" || args[i] == "-v" || args[i] == "-?") {
            return true;
        }
    }
    return false;
}

std::optional<std::string> dataOption(const std::vector<std::string>& args) {
    std::optional<std::string> folder;
    for (size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--data" && i + 1 < args.size()) {
            folder = args[++i];
        } else if (startsWith(args[i], "--data=")) {
            folder = args[i].substr(7);
        }
    }
    return folder;
}

int runCommand(const std::vector<std::string>& args, const Program& program) {
    const std::vector<Option> options = optionsOf(program);
    ParsedOptions p;
    std::string error;
    const std::vector<std::string> given(args.empty() ? args.end() : args.begin() + 1, args.end());
    if (!parseOptions(options, given, p, error)) return usage(error);
    if (p.isSet("help") || p.isSet("help-all")) {
        const std::string name =
            args.empty() ? (program.window ? "tamvelo" : "tamvelo-cli") : args.front();
        writeOut(helpText(name, descriptionOf(program), options));
        flushOut();
        return 0;
    }
    if (p.isSet("version")) {
        writeOut(std::string("tamvelo ") + tamvelo::kVersion + "\n");
        flushOut();
        return 0;
    }
    if (p.isSet("report") && !program.report) {
        return usage(
            "tamvelo-cli 不打印报表：PDF 报表由窗口程序 tamvelo 打印"
            "（tamvelo --report FILE.pdf）");
    }
    if (const int wrong = checkCombination(p)) return wrong;
    std::optional<std::string> data;
    if (p.isSet("data")) data = p.value("data");
    const ledger::LedgerPlace place =
        ledger::placeLedger(files(), programFolder(), data, ledger::processEnvironment());
    if (!place.notice.empty()) writeErr(place.notice + "\n");
    std::string shown = place.choice.folder;  // as given, without a closing separator
    while (shown.size() > 1 &&
           (shown.back() == '/' || shown.back() == fs::path::preferred_separator)) {
        shown.pop_back();
    }
    if (kindOf(place.choice.folder) != store::PathKind::Folder) {
        return fail("找不到文件夹：" + shown);
    }
    std::error_code noCwd;
    const fs::path folder =
        fs::absolute(store::pathFromUtf8(place.choice.folder), noCwd).lexically_normal();
    if (noCwd) return fail("找不到文件夹：" + shown);
    const Paths paths{store::utf8FromPath(folder / ledger::kLedgerFileName),
                      store::utf8FromPath(folder / ledger::kSettingsFileName)};
    if (p.isSet("summary")) return runSummary(p, paths);
    if (p.isSet("report")) return runReport(p, paths, place.choice.folder, program);
    if (p.isSet("search")) return runSearch(p, paths);
    if (p.isSet("balances")) return runBalancesCommand(p, paths);
    return p.isSet("export") ? runExport(p, paths) : runImport(p, paths);
}

}  // namespace cli
