#include "app/command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "app/balances_command.h"
#include "app/report_command.h"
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

namespace app {

namespace {

constexpr int kFailed = 1;
constexpr int kUsage = 2;

int fail(const std::string& utf8) {
    std::fprintf(stderr, "%s\n", utf8.c_str());
    return kFailed;
}

int usage(const QString& text) {
    std::fprintf(stderr, "%s\n%s\n", text.toUtf8().constData(),
                 QStringLiteral("用法见 --help").toUtf8().constData());
    return kUsage;
}

std::string native(const QString& path) { return QFile::encodeName(path).toStdString(); }

std::optional<ledger::Date> readDay(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})$"));
    const auto m = pattern.match(text);
    if (!m.hasMatch()) return std::nullopt;
    const ledger::Date d{m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()};
    if (!QDate(d.year, d.month, d.day).isValid()) return std::nullopt;
    return d;
}

struct Paths {
    std::string ledger;
    std::string settings;
};

// Names on standard error what the open's repair of `path` changed, with where its copy is.
void reportRepair(const store::RepairReport& repair, const std::string& path) {
    const std::vector<std::string> lines = ledger::repairLines(repair);
    if (lines.empty()) return;
    std::fprintf(stderr, "数据库文件已修复：%s\n", path.c_str());
    for (const std::string& line : lines) {
        std::fprintf(stderr, "%s\n", ledger::gbkToUtf8(line).c_str());
    }
    std::fprintf(stderr, "修复前的原文件已完整复制为：%s\n", repair.copyPath.c_str());
}

// Opens the ledger as the window does: a file of another layout is refused and left as it is, and
// a repair keeps its copy aside and is named on standard error with where the copy is.
bool openLedgerFor(store::RecordStore& store, const std::string& path) {
    // A command holds the ledger open as a window does, so that no restore replaces the file
    // under it; the hold lasts until the process ends.
    static const std::shared_ptr<store::FileAccess> files = store::posixFileAccess();
    static ledger::InstanceLock instance(*files);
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
// after saying why not.
int openExistingLedger(store::RecordStore& store, const std::string& path) {
    if (!QFileInfo::exists(QString::fromStdString(path))) {
        return fail("找不到账本：" + QString::fromStdString(path).toStdString());
    }
    return openLedgerFor(store, path) ? 0 : storeFailure("无法打开账本", path);
}

// Reads --from and --to into `first` and `last`; returns 0, or the exit code of a wrong command
// line after saying what is wrong (a date not in YYYY-MM-DD, an end before the start).
int readRange(const QCommandLineParser& p, std::optional<ledger::Date>& first,
              std::optional<ledger::Date>& last) {
    for (const char* name : {"from", "to"}) {
        if (!p.isSet(QString::fromLatin1(name))) continue;
        const QString text = p.value(QString::fromLatin1(name));
        const auto day = readDay(text);
        if (!day) {
            return usage(QStringLiteral("--%1 的日期应写作 YYYY-MM-DD：%2")
                             .arg(QString::fromLatin1(name), text));
        }
        (std::strcmp(name, "from") == 0 ? first : last) = day;
    }
    if (first && last && ledger::dayKey(*first) > ledger::dayKey(*last)) {
        return usage(QStringLiteral("--to 的日期早于 --from 的日期"));
    }
    return 0;
}

int runExport(const QCommandLineParser& p, const Paths& paths) {
    const QString file = p.value(QStringLiteral("export"));
    exchange::ExportFilter filter;
    if (const int wrong = readRange(p, filter.from, filter.to)) return wrong;
    if (p.isSet(QStringLiteral("category"))) {
        const auto gbk = ledger::utf8ToGbk(p.value(QStringLiteral("category")).toStdString());
        if (!gbk) return usage(QStringLiteral("类别名含有 GBK 无法表示的字符"));
        filter.category = *gbk;
    }
    exchange::CsvEncoding encoding = exchange::CsvEncoding::Utf8;
    const QString enc = p.value(QStringLiteral("encoding")).toLower();
    if (enc == QLatin1String("gbk")) {
        encoding = exchange::CsvEncoding::Gbk;
    } else if (!enc.isEmpty() && enc != QLatin1String("utf-8") && enc != QLatin1String("utf8")) {
        return usage(QStringLiteral("--encoding 只能是 utf-8 或 gbk：%1").arg(enc));
    }
    if (!exchange::formatFromPath(native(file))) {
        return usage(QStringLiteral("%1：导出文件的扩展名应为 .csv 或 .xlsx").arg(file));
    }
    store::RecordStore store;
    if (const int failed = openExistingLedger(store, paths.ledger)) return failed;
    const auto result = exchange::exportToFile(store, filter, native(file), encoding);
    if (!result.ok) return fail(result.error);
    std::printf("%s\n",
                QStringLiteral("导出 %1 条到 %2").arg(result.count).arg(file).toUtf8().constData());
    return 0;
}

int runImport(const QCommandLineParser& p, const Paths& paths) {
    const QString file = p.value(QStringLiteral("import"));
    const bool dryRun = p.isSet(QStringLiteral("dry-run"));
    const std::shared_ptr<store::FileAccess> files = store::posixFileAccess();
    exchange::PreparedImport prepared;
    std::string error;
    if (!exchange::readBill(*files, native(file), file.toStdString(), prepared.parsed, error)) {
        return fail(error);
    }
    // A trial run on a folder without a ledger plans against an empty one and writes nothing.
    exchange::PrivateTempDir scratch;
    std::string ledgerPath = paths.ledger;
    std::string folder =
        QFileInfo(QString::fromStdString(paths.ledger)).absolutePath().toStdString();
    if (!QFileInfo::exists(QString::fromStdString(ledgerPath))) {
        if (dryRun) {
            if (scratch.path().empty()) return fail("无法创建临时文件夹");
            folder = scratch.path();
            ledgerPath = scratch.path() + "/Database.edb";
        }
        // As the window's first start: the empty ledger, written whole or not at all, and never
        // over a ledger the window made meanwhile.
        const store::Status made = ledger::writeEmptyDatabase(*files, ledgerPath);
        if (made != store::Status::Ok && made != store::Status::AccessDenied) {
            return fail("无法创建账本 " + ledgerPath + "：" +
                        ledger::gbkToUtf8(store::errorText(made)));
        }
    }
    // The same session of use cases as the window's: its instance lock, its categories, its
    // one entry writer.
    ledger::Session session(folder, files);
    if (session.openLedger() != 0) return storeFailure("无法打开账本", ledgerPath);
    reportRepair(session.lastRepair(), ledgerPath);
    if (!exchange::planBill(session, prepared, error)) return fail(error);
    const exchange::ImportPlan& plan = prepared.plan;
    if (!dryRun) {
        std::vector<ledger::Entry> entries;
        entries.reserve(plan.toAdd.size());
        for (const auto& planned : plan.toAdd) entries.push_back(planned.entry);
        if (!exchange::commitImport(session, entries, error)) return fail(error);
    }
    QString line = QStringLiteral("导入 %1 条，跳过重复 %2 条，不计收支 %3 条")
                       .arg(plan.toAdd.size())
                       .arg(plan.duplicates)
                       .arg(plan.leftOut);
    if (dryRun) line += QStringLiteral("（试运行，账本未改动）");
    std::printf("%s\n", line.toUtf8().constData());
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

void printLine(const std::vector<std::string>& cells) {
    std::string line;
    for (const std::string& c : cells) line += (line.empty() ? "" : "\t") + c;
    std::printf("%s\n", line.c_str());
}

// The month grid: a header of the months, a line per category, the two totals and the net income.
int printMonthGrid(ledger::EntrySource& source, const ledger::DayRange& days, const Paths& paths) {
    const ledger::MonthGrid grid = ledger::computeMonthGrid(source, days);
    if (!grid.complete) return storeFailure("无法读取账本", paths.ledger);
    std::vector<std::string> header = {"收支", "类别"};
    for (const ledger::MonthGrid::Month& m : grid.months) {
        header.push_back(QStringLiteral("%1-%2")
                             .arg(m.year, 4, 10, QLatin1Char('0'))
                             .arg(m.month, 2, 10, QLatin1Char('0'))
                             .toStdString());
    }
    header.push_back("合计");
    printLine(header);
    for (const ledger::MonthGridRow& row : grid.rows) {
        std::vector<std::string> cells = ledger::monthGridRowTexts(row);
        for (std::string& c : cells) c = cell(c);
        printLine(cells);
    }
    return std::fflush(stdout) == 0 ? 0 : fail("无法写出结果");
}

int runSummary(const QCommandLineParser& p, const Paths& paths) {
    const QString by = p.value(QStringLiteral("by"));
    if (by != QLatin1String("category") && by != QLatin1String("month") &&
        by != QLatin1String("year-month")) {
        return usage(QStringLiteral("--summary 需要 --by category、--by month 或 --by year-month"));
    }
    ledger::DayRange days;
    if (const int wrong = readRange(p, days.first, days.last)) return wrong;
    store::RecordStore store;
    if (const int failed = openExistingLedger(store, paths.ledger)) return failed;
    ledger::StoreEntrySource source(store);
    if (by == QLatin1String("year-month")) return printMonthGrid(source, days, paths);
    const ledger::Statistics s = ledger::computeStatistics(source, days);
    if (!s.complete) {
        return storeFailure("无法读取账本", paths.ledger);
    }
    // Everything is built before the first line goes out, so a failure prints no half table.
    if (by == QLatin1String("category")) {
        printLine({"收支", "类别", "笔数", "金额"});
        for (const ledger::CategoryTotal& row : s.byCategory) {
            std::vector<std::string> cells = ledger::categoryRowTexts(row);
            cells.pop_back();  // the share is the page's
            for (std::string& c : cells) c = cell(c);
            printLine(cells);
        }
    } else {
        printLine({"月份", "收入", "开支", "净收入"});
        for (const ledger::MonthTotal& row : s.byMonth) {
            std::vector<std::string> cells = ledger::monthRowTexts(row);
            cells.pop_back();  // the running balance is the page's
            cells[0] = QStringLiteral("%1-%2")
                           .arg(row.year, 4, 10, QLatin1Char('0'))
                           .arg(row.month, 2, 10, QLatin1Char('0'))
                           .toStdString();
            printLine(cells);
        }
    }
    return std::fflush(stdout) == 0 ? 0 : fail("无法写出结果");
}

// Every entry whose item, note or category holds the text, newest first, as tab-separated UTF-8
// lines after a header line. The lines are printed only once the walk has read the whole ledger.
int runSearch(const QCommandLineParser& p, const Paths& paths) {
    const auto text = ledger::utf8ToGbk(p.value(QStringLiteral("search")).toStdString());
    if (!text) return usage(QStringLiteral("搜索的文字含有 GBK 无法表示的字符"));
    store::RecordStore store;
    if (const int failed = openExistingLedger(store, paths.ledger)) return failed;
    ledger::StoreEntrySource source(store);
    ledger::SearchQuery query;
    query.text = *text;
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
        out += std::string(date) + '\t' + (e.income ? "收入" : "开支") + '\t' + cell(e.item) +
               '\t' + cell(amount) + '\t' + cell(e.category) + '\t' + cell(e.note) + '\n';
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : kFailed;
}

int runReportCommand(const QCommandLineParser& p, const Paths& paths, const std::string& folder) {
    const QString file = p.value(QStringLiteral("report"));
    ledger::DayRange days;
    if (const int wrong = readRange(p, days.first, days.last)) return wrong;
    std::optional<std::string> category;
    if (p.isSet(QStringLiteral("category"))) {
        category = ledger::utf8ToGbk(p.value(QStringLiteral("category")).toStdString());
        if (!category) return usage(QStringLiteral("类别名含有 GBK 无法表示的字符"));
    }
    if (!file.toLower().endsWith(QLatin1String(".pdf"))) {
        return usage(QStringLiteral("%1：报表文件的扩展名应为 .pdf").arg(file));
    }
    store::RecordStore store;
    if (const int failed = openExistingLedger(store, paths.ledger)) return failed;
    return runReport(store, days, category, file, folder);
}

// --balances [--date YYYY-MM-DD] [--data DIR], alone.
int balancesCommand(const QCommandLineParser& p) {
    if (!p.isSet(QStringLiteral("balances")))
        return usage(QStringLiteral("--date 只用于 --balances"));
    for (const QString& other : p.optionNames()) {
        if (other != QStringLiteral("balances") && other != QStringLiteral("date") &&
            other != QStringLiteral("data")) {
            return usage(QStringLiteral("--%1 不用于 --balances").arg(other));
        }
    }
    ledger::Date day{QDate::currentDate().year(), QDate::currentDate().month(),
                     QDate::currentDate().day()};
    if (p.isSet(QStringLiteral("date"))) {
        const auto d = readDay(p.value(QStringLiteral("date")));
        if (!d) {
            return usage(QStringLiteral("--date 的日期应写作 YYYY-MM-DD：%1")
                             .arg(p.value(QStringLiteral("date"))));
        }
        day = *d;
    }
    std::optional<std::string> data;
    if (p.isSet(QStringLiteral("data"))) data = native(p.value(QStringLiteral("data")));
    const ledger::LedgerPlace place = ledger::placeLedger(
        *store::posixFileAccess(), native(QCoreApplication::applicationDirPath()), data,
        ledger::processEnvironment());
    if (!place.notice.empty()) std::fprintf(stderr, "%s\n", place.notice.c_str());
    if (!QDir(QFile::decodeName(QByteArray::fromStdString(place.choice.folder))).exists()) {
        return fail("找不到文件夹：" + place.choice.folder);
    }
    return runBalances(place.choice.folder, day);
}

}  // namespace

bool wantsCommand(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--data") == 0 && i + 1 < argc &&
            std::strncmp(argv[i + 1], "--", 2) != 0) {
            ++i;  // its folder
            continue;
        }
        if (std::strncmp(argv[i], "--data=", 7) == 0) continue;
        if (std::strncmp(argv[i], "--", 2) == 0 || std::strcmp(argv[i], "-h") == 0 ||
            std::strcmp(argv[i], "-v") == 0 || std::strcmp(argv[i], "-?") == 0) {
            return true;
        }
    }
    return false;
}

std::optional<std::string> dataOption(int argc, char** argv) {
    std::optional<std::string> folder;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--data") == 0 && i + 1 < argc) {
            folder = argv[++i];
        } else if (std::strncmp(argv[i], "--data=", 7) == 0) {
            folder = argv[i] + 7;
        }
    }
    return folder;
}

int runCommand(int argc, char** argv) {
    // A report draws its pages with the fonts of the offscreen platform, which needs no display.
    bool reporting = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--report") == 0 || std::strncmp(argv[i], "--report=", 9) == 0) {
            reporting = true;
        }
    }
    std::unique_ptr<QCoreApplication> app;
    if (reporting) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("tamvelo"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(tamvelo::kVersion));
    QCommandLineParser p;
    p.setApplicationDescription(
        QStringLiteral("家庭记账本。不带参数（或只带 --data DIR）时打开窗口；带命令时不开窗口，"
                       "在账本所在的文件夹（或 --data 指定的文件夹）上运行。账本所在的文件夹："
                       "程序所在文件夹可写且有 Database.edb 或 portable 文件时在程序旁边，"
                       "否则是在设置页选择过的文件夹，或用户数据文件夹"
                       "（$XDG_DATA_HOME/Tamvelo，默认为 ~/.local/share/Tamvelo）。"));
    p.addHelpOption();
    p.addVersionOption();
    p.addOptions({
        {QStringLiteral("export"),
         QStringLiteral("把账目导出到 FILE，格式按扩展名（.csv 或 .xlsx）。"),
         QStringLiteral("FILE")},
        {QStringLiteral("from"), QStringLiteral("导出或统计从这一天起的账目。"),
         QStringLiteral("YYYY-MM-DD")},
        {QStringLiteral("to"), QStringLiteral("导出或统计到这一天为止的账目。"),
         QStringLiteral("YYYY-MM-DD")},
        {QStringLiteral("report"),
         QStringLiteral("把查询页的报表（范围见 --from 和 --to，类别见 --category）打印为 PDF "
                        "文件 FILE，不需要显示器。"),
         QStringLiteral("FILE")},
        {QStringLiteral("category"), QStringLiteral("只导出或报表这个类别的账目。"),
         QStringLiteral("NAME")},
        {QStringLiteral("encoding"), QStringLiteral("CSV 的编码：utf-8（默认，带 BOM）或 gbk。"),
         QStringLiteral("utf-8|gbk")},
        {QStringLiteral("import"),
         QStringLiteral("导入 FILE：本程序导出的 CSV、微信支付账单或支付宝账单。"),
         QStringLiteral("FILE")},
        {QStringLiteral("dry-run"), QStringLiteral("只报告导入会添加什么，不改动账本。")},
        {QStringLiteral("search"),
         QStringLiteral("列出项目、备注或类别含有 TEXT 的账目，新的在前，以制表符分隔，"
                        "第一行为列名。"),
         QStringLiteral("TEXT")},
        {QStringLiteral("summary"),
         QStringLiteral("按类别或按月份列出收支合计（制表符分隔），范围见 --from 和 --to。")},
        {QStringLiteral("by"),
         QStringLiteral("--summary 的分组：category（类别）、month（月份）或 year-month"
                        "（各月为列、各类别为行的年度表，含合计与净收入）。"),
         QStringLiteral("category|month|year-month")},
        {QStringLiteral("balances"),
         QStringLiteral(
             "列出各账户的余额和净资产（制表符分隔，第一行为列名），截至 --date 那天。")},
        {QStringLiteral("date"), QStringLiteral("--balances 截至这一天（默认今天）。"),
         QStringLiteral("YYYY-MM-DD")},
        {QStringLiteral("data"),
         QStringLiteral("账本所在的文件夹；只带这个选项时在这个文件夹的账本上打开窗口。"),
         QStringLiteral("DIR")},
    });
    if (!p.parse(QCoreApplication::arguments())) return usage(p.errorText());
    if (p.isSet(QStringLiteral("help"))) p.showHelp(0);
    if (p.isSet(QStringLiteral("version"))) p.showVersion();
    // An option whose value was left out takes the next option as its value (`--search --data
    // DIR` would search for "--data"); an empty file or folder would mean the working folder.
    for (const char* name : {"export", "from", "to", "category", "encoding", "import", "search",
                             "by", "data", "report"}) {
        const QString option = QString::fromLatin1(name);
        if (!p.isSet(option)) continue;
        const QString value = p.value(option);
        const bool mustName =
            option == QLatin1String("data") || option == QLatin1String("export") ||
            option == QLatin1String("import") || option == QLatin1String("report");
        if (value.startsWith(QLatin1String("--")) || (mustName && value.isEmpty())) {
            return usage(QStringLiteral("--%1 缺少它的值").arg(option));
        }
    }
    if (!p.positionalArguments().isEmpty()) {
        return usage(QStringLiteral("多余的参数：%1").arg(p.positionalArguments().join(u' ')));
    }
    // Each account's balance: a command of its own, checked before the others.
    if (p.isSet(QStringLiteral("balances")) || p.isSet(QStringLiteral("date"))) {
        return balancesCommand(p);
    }
    const bool exporting = p.isSet(QStringLiteral("export"));
    const bool importing = p.isSet(QStringLiteral("import"));
    const bool summing = p.isSet(QStringLiteral("summary"));
    const bool searching = p.isSet(QStringLiteral("search"));
    reporting = p.isSet(QStringLiteral("report"));
    const int commands =
        int{exporting} + int{importing} + int{summing} + int{searching} + int{reporting};
    if (commands != 1) {
        return usage(commands > 1
                         ? QStringLiteral("--export、--import、--summary、--search 和 --report "
                                          "不能同时使用")
                         : QStringLiteral("需要 --export FILE、--import FILE、--summary、"
                                          "--search TEXT 或 --report FILE"));
    }
    for (const char* name : {"category", "encoding", "dry-run"}) {
        if (summing && p.isSet(QString::fromLatin1(name))) {
            return usage(QStringLiteral("--%1 不用于 --summary").arg(QString::fromLatin1(name)));
        }
    }
    for (const char* name : {"from", "to", "category", "encoding"}) {
        if ((importing || searching) && p.isSet(QString::fromLatin1(name))) {
            return usage(QStringLiteral("--%1 只用于 --export").arg(QString::fromLatin1(name)));
        }
    }
    if (reporting && p.isSet(QStringLiteral("encoding"))) {
        return usage(QStringLiteral("--encoding 不用于 --report"));
    }
    if (!summing && p.isSet(QStringLiteral("by"))) {
        return usage(QStringLiteral("--by 只用于 --summary"));
    }
    if (!importing && p.isSet(QStringLiteral("dry-run"))) {
        return usage(QStringLiteral("--dry-run 只用于 --import"));
    }
    std::optional<std::string> data;
    if (p.isSet(QStringLiteral("data"))) data = native(p.value(QStringLiteral("data")));
    const ledger::LedgerPlace place = ledger::placeLedger(
        *store::posixFileAccess(), native(QCoreApplication::applicationDirPath()), data,
        ledger::processEnvironment());
    if (!place.notice.empty()) std::fprintf(stderr, "%s\n", place.notice.c_str());
    const QDir dir(QFile::decodeName(QByteArray::fromStdString(place.choice.folder)));
    if (!dir.exists()) return fail("找不到文件夹：" + dir.path().toStdString());
    const Paths paths{native(dir.absoluteFilePath(QStringLiteral("Database.edb"))),
                      native(dir.absoluteFilePath(QStringLiteral("pz.ini")))};
    if (summing) return runSummary(p, paths);
    if (reporting) return runReportCommand(p, paths, place.choice.folder);
    if (searching) return runSearch(p, paths);
    return exporting ? runExport(p, paths) : runImport(p, paths);
}

}  // namespace app
