#include "exchange/bill_import.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "exchange/bill_rows.h"
#include "exchange/csv_text.h"
#include "exchange/text_encoding.h"
#include "exchange/xlsx_rows.h"
#include "ledger/entries/account_filter.h"
#include "ledger/entries/ledger_schema.h"
#include "ledger/entries/value_texts.h"

namespace exchange {

namespace {

// What a layout calls the columns an entry is made from; an empty name is a column the layout
// does not have. `marker` is a column looked for only to tell two layouts apart.
enum Column {
    kTime,     // date and clock time in one cell
    kDate,     // the date alone
    kClock,    // the clock time alone
    kKind,     // 收/支
    kAmount,   // one amount (signed on a credit card: spending positive)
    kIncome,   // the amount when it came in
    kExpense,  // the amount when it went out
    kGoods,    // what was bought, or the statement's description
    kCounterparty,
    kRemark,
    kStatus,
    kCategory,  // the bill's own type or category
    kOrder,
    kMerchantOrder,
    kPaidWith,
    kFee,
    kRefunded,
    kMarker,
    kColumns
};

struct Layout {
    ImportFormat format;
    RowSource source;
    std::string_view firstColumn;  // the name the column row must begin with, when not empty
    std::array<std::string_view, kColumns> names;
};

// The columns a layout must have to be recognised: those that read the date, kind and amount.
constexpr std::array<Column, 9> kRequired = {kTime,   kDate,    kClock, kKind,  kAmount,
                                             kIncome, kExpense, kGoods, kMarker};

constexpr std::array<Layout, 8> kBillLayouts = {{
    {ImportFormat::WeChat,
     RowSource::WeChat,
     "",
     {"交易时间", "", "", "收/支", "金额(元)", "", "", "商品", "交易对方", "备注", "当前状态",
      "交易类型", "交易单号", "商户单号", "支付方式", "", "", ""}},
    // The app's layout of 2021 has the same names in another order, 收/支 first.
    {ImportFormat::AlipayApp2021,
     RowSource::Alipay,
     "收/支",
     {"交易时间", "", "", "收/支", "金额", "", "", "商品说明", "交易对方", "备注", "交易状态",
      "交易分类", "交易订单号", "商家订单号", "收/付款方式", "", "", ""}},
    {ImportFormat::AlipayCurrent,
     RowSource::Alipay,
     "",
     {"交易时间", "", "", "收/支", "金额", "", "", "商品说明", "交易对方", "备注", "交易状态",
      "交易分类", "交易订单号", "商家订单号", "收/付款方式", "", "", ""}},
    {ImportFormat::AlipayOlder,
     RowSource::Alipay,
     "",
     {"交易创建时间", "", "", "收/支", "金额(元)", "", "", "商品名称", "交易对方", "备注",
      "交易状态", "类型", "交易号", "商家订单号", "", "服务费(元)", "成功退款(元)", ""}},
    {ImportFormat::CmbDebit,
     RowSource::CmbDebit,
     "",
     {"", "交易日期", "交易时间", "", "", "收入", "支出", "交易备注", "", "", "", "交易类型", "",
      "", "", "", "", "余额"}},
    {ImportFormat::CmbCredit,
     RowSource::CmbCredit,
     "",
     {"", "交易日", "", "", "人民币金额", "", "", "交易摘要", "", "", "", "", "", "", "卡号末四位",
      "", "", "记账日"}},
    {ImportFormat::IcbcDebit,
     RowSource::IcbcDebit,
     "",
     {"", "交易日期", "", "", "", "记账金额(收入)", "记账金额(支出)", "交易场所", "对方户名", "",
      "", "摘要", "", "", "", "", "", "余额"}},
    {ImportFormat::IcbcCredit,
     RowSource::IcbcCredit,
     "",
     {"", "交易日期", "", "", "", "记账金额(收入)", "记账金额(支出)", "交易场所", "", "", "",
      "摘要", "", "", "", "", "", ""}},
}};

bool isWallet(RowSource s) { return s == RowSource::WeChat || s == RowSource::Alipay; }
bool isCreditCard(RowSource s) { return s == RowSource::CmbCredit || s == RowSource::IcbcCredit; }

constexpr std::array<std::string_view, 7> kOwnHeader = {"日期", "时间", "收支", "项目",
                                                        "金额", "类别", "备注"};
// The own export's columns since entries have accounts, after the seven above. A file of the
// seven alone (written before) reads into the default account.
constexpr std::array<std::string_view, 2> kOwnAccountHeader = {"账户", "转入账户"};
constexpr size_t kOwnAccountColumns = kOwnHeader.size() + kOwnAccountHeader.size();

std::string_view trimmedView(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

std::string trimmed(std::string_view s) { return std::string(trimmedView(s)); }

bool contains(std::string_view s, std::string_view part) {
    return s.find(part) != std::string_view::npos;
}

// Reads a run of 1 to `maxDigits` decimal digits at s[i].
std::optional<int> readNumber(std::string_view s, size_t& i, size_t maxDigits) {
    size_t start = i;
    int v = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9' && i - start < maxDigits) {
        v = v * 10 + (s[i] - '0');
        ++i;
    }
    if (i == start) return std::nullopt;
    return v;
}

bool validDate(const ledger::Date& d) {
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (d.year < 1 || d.month < 1 || d.month > 12 || d.day < 1 || d.day > kDays[d.month - 1]) {
        return false;
    }
    const bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
    return !(d.month == 2 && d.day == 29 && !leap);
}

// "2026-12-11", "2026/12/11" (a bill saved again by a spreadsheet program) or "20261211" (a card
// statement).
std::optional<ledger::Date> readDate(std::string_view s, size_t& i) {
    ledger::Date d;
    const size_t start = i;
    auto y = readNumber(s, i, 4);
    if (!y) return std::nullopt;
    if (i - start == 4 && i < s.size() && s[i] >= '0' && s[i] <= '9') {
        auto m = readNumber(s, i, 2);
        auto day = m ? readNumber(s, i, 2) : std::nullopt;
        if (!m || !day || i - start != 8) return std::nullopt;
        d = {*y, *m, *day};
        if (!validDate(d)) return std::nullopt;
        return d;
    }
    if (i >= s.size() || (s[i] != '-' && s[i] != '/')) return std::nullopt;
    const char sep = s[i++];
    auto m = readNumber(s, i, 2);
    if (!m || i >= s.size() || s[i] != sep) return std::nullopt;
    ++i;
    auto day = readNumber(s, i, 2);
    if (!day) return std::nullopt;
    d = {*y, *m, *day};
    if (!validDate(d)) return std::nullopt;
    return d;
}

// H:MM with optional :SS at s[i], to the end of `s`.
bool readClock(std::string_view s, size_t i, std::string& timeText) {
    auto h = readNumber(s, i, 2);
    if (!h || i >= s.size() || s[i] != ':') return false;
    ++i;
    auto m = readNumber(s, i, 2);
    if (!m || *h > 23 || *m > 59) return false;
    if (i < s.size() && s[i] == ':') {
        ++i;
        auto sec = readNumber(s, i, 2);
        if (!sec || *sec > 59) return false;
    }
    if (i != s.size()) return false;
    timeText = ledger::hourMinuteText(*h, *m);
    return true;
}

// A workbook keeps a date as its serial number: days since 1899-12-30, the time of day as the
// fraction. Only what a bill could hold is taken (1900 to 2099).
bool readSerialTime(std::string_view s, ledger::Date& date, std::string* timeText) {
    if (s.empty() || s.size() > 24) return false;
    for (char c : s) {
        if (!(c >= '0' && c <= '9') && c != '.') return false;
    }
    const double v = std::strtod(std::string(s).c_str(), nullptr);
    if (!(v >= 1 && v < 73051)) return false;
    int64_t seconds = std::llround(v * 86400.0);
    int64_t days = seconds / 86400;
    const int64_t clock = seconds % 86400;
    // Civil date of `days` after 1899-12-30 (days from 1970-01-01 is days - 25569).
    int64_t z = days - 25569 + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    const int y = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
    date = {y, m, d};
    if (timeText) {
        *timeText = ledger::hourMinuteText(static_cast<int32_t>(clock / 3600),
                                           static_cast<int32_t>(clock / 60 % 60));
    }
    return true;
}

// A transaction time: date, blanks, H:MM with optional :SS. Gives the date and the time text. A
// workbook's cell may hold it as a serial number.
bool readTransactionTime(std::string_view s, ledger::Date& date, std::string& timeText,
                         bool workbook) {
    if (workbook && readSerialTime(s, date, &timeText)) return true;
    size_t i = 0;
    auto d = readDate(s, i);
    if (!d) return false;
    size_t blanks = i;
    while (i < s.size() && s[i] == ' ') ++i;
    if (i == blanks) return false;
    if (!readClock(s, i, timeText)) return false;
    date = *d;
    return true;
}

std::string amountError(bool outOfRange) {
    return outOfRange ? "金额超出可记录的范围：" : "金额无法读取：";
}

// An amount: an optional sign, digits, an optional decimal part. A bill's yuan sign (¥ or ￥)
// and thousands separators are dropped first. A well-formed amount beyond the float's range
// (forty digits) sets `outOfRange`: it would be stored as infinity.
std::optional<float> readAmount(std::string s, bool signAllowed, bool& outOfRange) {
    outOfRange = false;
    std::string_view sign;
    if (signAllowed && !s.empty() && (s[0] == '-' || s[0] == '+')) {
        sign = s[0] == '-' ? "-" : "";
        s.erase(0, 1);
    }
    for (std::string_view yuan : {"\xC2\xA5", "\xEF\xBF\xA5"}) {
        if (s.compare(0, yuan.size(), yuan) == 0) s.erase(0, yuan.size());
    }
    std::string plain(sign);
    for (char c : s) {
        if (c != ',') plain += c;
    }
    size_t i = 0;
    if (signAllowed && i < plain.size() && plain[i] == '-') ++i;
    const size_t digits = i;
    while (i < plain.size() && plain[i] >= '0' && plain[i] <= '9') ++i;
    if (i == digits) return std::nullopt;
    if (i < plain.size() && plain[i] == '.') {
        ++i;
        const size_t decimals = i;
        while (i < plain.size() && plain[i] >= '0' && plain[i] <= '9') ++i;
        if (i == decimals) return std::nullopt;
    }
    if (i != plain.size() || plain.size() > 40) return std::nullopt;
    std::optional<float> amount = ledger::parseAmount(plain);
    outOfRange = !amount;
    return amount;
}

std::string quotedCell(std::string_view s) { return "“" + std::string(s) + "”"; }

// Whether an entry may be kept on `d`: the days the window's date box accepts.
bool keptDay(const ledger::Date& d) {
    const auto key = [](const ledger::Date& x) { return (x.year * 100 + x.month) * 100 + x.day; };
    return key(d) >= key(ledger::kFirstEntryDay) && key(d) <= key(ledger::kLastEntryDay);
}

std::string dayRefusal(const std::string& dateCell) {
    return "日期不在可记录的范围（1901-02-19 至 2048-12-31）内：" + quotedCell(dateCell);
}

// What the window would refuse of a row read whole: a day outside the date box's range, an
// amount of 0. Empty when the row may be kept.
std::string refusal(const ledger::Entry& e, const std::string& dateCell,
                    const std::string& amountCell) {
    if (!keptDay(e.date)) return dayRefusal(dateCell);
    if (e.amount == 0) return "金额为 0：" + quotedCell(amountCell);
    return {};
}

bool isTableEnd(const CsvRow& row) {
    return !row.cells.empty() && trimmedView(row.cells[0]).substr(0, 3) == "---";
}

bool isBlank(const CsvRow& row) {
    for (const std::string& c : row.cells) {
        if (!trimmedView(c).empty()) return false;
    }
    return true;
}

// A line of text inside a bill's table (a note the bill put there, a 2026 WeChat bill's 注 line):
// one cell of text that is no date.
bool isNoteLine(const CsvRow& row) {
    int filled = 0;
    std::string_view first;
    for (const std::string& c : row.cells) {
        std::string_view t = trimmedView(c);
        if (t.empty()) continue;
        if (++filled > 1) return false;
        first = t;
    }
    return filled == 1 && !(first[0] >= '0' && first[0] <= '9');
}

// A column name as compared: full-width parentheses read as ASCII ones, as bills write either.
std::string columnName(std::string_view s) {
    std::string out(trimmedView(s));
    for (auto [wide, narrow] :
         {std::pair<std::string_view, std::string_view>{"（", "("}, {"）", ")"}}) {
        for (size_t at; (at = out.find(wide)) != std::string::npos;) {
            out.replace(at, wide.size(), narrow);
        }
    }
    return out;
}

// The index of each named column in `header`, -1 for a name that is empty or absent.
std::array<int, kColumns> columnIndexes(const std::vector<std::string>& header,
                                        const std::array<std::string_view, kColumns>& names) {
    std::array<int, kColumns> at;
    at.fill(-1);
    for (size_t n = 0; n < kColumns; ++n) {
        if (names[n].empty()) continue;
        for (size_t c = 0; c < header.size(); ++c) {
            if (header[c] == names[n]) {
                at[n] = static_cast<int>(c);
                break;
            }
        }
    }
    return at;
}

// The first year a bill's header block names (a statement of "2026年11月"), for a card statement
// whose rows give only month and day.
std::optional<int> yearIn(std::string_view s) {
    for (size_t i = 0; i + 4 <= s.size(); ++i) {
        if (s.substr(i, 2) != "19" && s.substr(i, 2) != "20") continue;
        if (i > 0 && s[i - 1] >= '0' && s[i - 1] <= '9') continue;
        size_t k = i;
        auto y = readNumber(s, k, 4);
        if (!y || k - i != 4) continue;
        if (k < s.size() && (s[k] >= '0' && s[k] <= '9')) continue;
        return *y;
    }
    return std::nullopt;
}

// The last year and month a bill's header block names: the end of a statement's period
// ("账单周期 2025/12/15-2026/01/14" ends in January 2026).
std::optional<std::pair<int, int>> lastYearMonthIn(std::string_view s) {
    std::optional<std::pair<int, int>> last;
    for (size_t i = 0; i + 4 <= s.size(); ++i) {
        if (s.substr(i, 2) != "19" && s.substr(i, 2) != "20") continue;
        if (i > 0 && s[i - 1] >= '0' && s[i - 1] <= '9') continue;
        size_t k = i;
        auto y = readNumber(s, k, 4);
        if (!y || k - i != 4) continue;
        if (k < s.size() && (s[k] == '/' || s[k] == '-' || s[k] == '.')) {
            ++k;
        } else if (s.substr(k, 3) == "年") {
            k += 3;
        } else {
            continue;
        }
        auto m = readNumber(s, k, 2);
        if (m && *m >= 1 && *m <= 12) last = std::pair{*y, *m};
    }
    return last;
}

// The most of a bill's text a row keeps (UTF-8): an item's 200 GBK bytes are at most 300 bytes
// of UTF-8, and a label before it a few dozen more.
constexpr size_t kKeptTextBytes = 400;
constexpr size_t kKeptOrderBytes = 64;

// `s` cut at a character boundary to at most `max` bytes.
std::string clipped(std::string s, size_t max) {
    if (s.size() <= max) return s;
    size_t end = max;
    while (end > 0 && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
    s.resize(end);
    return s;
}

bool containsAny(std::string_view s, std::initializer_list<std::string_view> parts) {
    for (std::string_view p : parts) {
        if (contains(s, p)) return true;
    }
    return false;
}

// The rows of a file as they are read, one at a time: the format is known from the first row
// (this program's own export) or from the column row of a bill's table, whose rows follow it.
class RowParser {
  public:
    RowParser(ParsedFile& parsed, bool workbook) : parsed_(parsed), workbook_(workbook) {
        parsed_ = ParsedFile();
        parsed_.workbook = workbook;
    }

    // Takes the file's next row. False once a row did not read (error() says where and why);
    // every row after it is passed over.
    bool take(const CsvRow& row) {
        switch (stage_) {
            case Stage::First:
                if (isOwnHeader(row)) {
                    parsed_.format = ImportFormat::OwnCsv;
                    stage_ = Stage::OwnRows;
                    ownColumns_ = hasAccountColumns(row) ? kOwnAccountColumns : kOwnHeader.size();
                    return true;
                }
                stage_ = Stage::Searching;
                return findHeader(row);
            case Stage::Searching:
                return findHeader(row);
            case Stage::OwnRows:
                if (isBlank(row)) return true;
                // A workbook leaves empty cells out at the end of a row.
                if (workbook_ && row.cells.size() < ownColumns_) {
                    CsvRow padded = row;
                    padded.cells.resize(ownColumns_);
                    return ownRow(padded);
                }
                return ownRow(row);
            case Stage::BillRows:
                if (isTableEnd(row)) {  // the footer block follows
                    stage_ = Stage::Done;
                    return true;
                }
                return isBlank(row) || isNoteLine(row) || billRow(row);
            case Stage::Done:
                return true;
            case Stage::Failed:
                return false;
        }
        return false;
    }

    // The end of the file: false when no row told what the file is.
    bool finish() {
        if (stage_ == Stage::Failed) return false;
        if (stage_ == Stage::First || stage_ == Stage::Searching) {
            return fail(0, "不是能识别的格式。可导入的格式：" + knownFormatsText());
        }
        if (!lines_.empty() || stage_ == Stage::BillRows || stage_ == Stage::Done) {
            settleBill(lines_, parsed_);
            lines_ = {};
        }
        return true;
    }

    const ImportError& error() const { return error_; }

  private:
    enum class Stage { First, Searching, OwnRows, BillRows, Done, Failed };

    bool fail(int line, std::string reason) {
        error_ = {line, std::move(reason)};
        stage_ = Stage::Failed;
        parsed_.rows = {};  // nothing of the file is imported
        parsed_.leftOutRows = {};
        lines_ = {};
        return false;
    }

    static bool isOwnHeader(const CsvRow& row) {
        if (row.cells.size() < kOwnHeader.size()) return false;
        for (size_t c = 0; c < kOwnHeader.size(); ++c) {
            if (trimmedView(row.cells[c]) != kOwnHeader[c]) return false;
        }
        return true;
    }
    static bool hasAccountColumns(const CsvRow& row) {
        if (row.cells.size() < kOwnAccountColumns) return false;
        for (size_t c = 0; c < kOwnAccountHeader.size(); ++c) {
            if (trimmedView(row.cells[kOwnHeader.size() + c]) != kOwnAccountHeader[c]) return false;
        }
        return true;
    }

    // A bill: its header block of free text ends where the column row of a known layout is.
    bool findHeader(const CsvRow& row) {
        if (isBlank(row)) return true;
        std::vector<std::string> header;
        header.reserve(row.cells.size());
        for (const std::string& c : row.cells) header.push_back(columnName(c));
        for (const Layout& layout : kBillLayouts) {
            if (!layout.firstColumn.empty() &&
                (header.empty() || header[0] != layout.firstColumn)) {
                continue;
            }
            const auto at = columnIndexes(header, layout.names);
            bool all = true;
            for (Column c : kRequired) {
                if (!layout.names[c].empty() && at[c] < 0) all = false;
            }
            if (all) {
                startBill(layout, at);
                return true;
            }
        }
        for (const std::string& c : row.cells) {
            if (!headerYear_) headerYear_ = yearIn(c);
            if (auto end = lastYearMonthIn(c)) headerPeriodEnd_ = end;
        }
        return true;
    }

    void startBill(const Layout& layout, const std::array<int, kColumns>& at) {
        parsed_.format = layout.format;
        source_ = layout.source;
        stage_ = Stage::BillRows;
        at_ = at;
        needed_ = 0;
        for (int a : at_) needed_ = std::max(needed_, a + 1);
    }

    std::string cell(const CsvRow& row, int column) const {
        if (at_[column] < 0 || at_[column] >= static_cast<int>(row.cells.size())) return {};
        std::string c = trimmed(row.cells[at_[column]]);
        return c == "/" ? std::string() : c;
    }

    // The 账户 and 转入账户 cells into `e`: an empty 账户 is the default account; 转入账户 is
    // for a transfer only, which needs it, and names another account. A name is never cut,
    // since a cut name would be another account.
    bool ownAccounts(const CsvRow& row, bool transfer, ledger::Entry& e) {
        const auto name = [&](int column, std::string& out) {
            const std::string_view cell = trimmedView(unguardedTextCell(row.cells[column]));
            out = toGbkCut(cell, static_cast<int>(kImportCellLimit));
            if (out.size() > static_cast<size_t>(ledger::kAccountWidth)) {
                return fail(row.line, "账户名称过长（最多 " +
                                          std::to_string(ledger::kAccountWidth) + " 个字节）：" +
                                          quotedCell(row.cells[column]));
            }
            return true;
        };
        if (!name(7, e.account) || !name(8, e.toAccount)) return false;
        if (transfer && e.toAccount.empty()) {
            return fail(row.line, "转账的转入账户是空的");
        }
        if (!transfer && !e.toAccount.empty()) {
            return fail(row.line, "只有转账才有转入账户：" + quotedCell(row.cells[8]));
        }
        if (transfer && ledger::effectiveAccount(e.account) == e.toAccount) {
            return fail(row.line, "转出和转入不能是同一个账户：" + quotedCell(row.cells[8]));
        }
        if (transfer && !(e.amount > 0)) {
            return fail(row.line, "转账金额应大于 0：" + quotedCell(row.cells[4]));
        }
        return true;
    }

    // Whether one more row may be kept.
    bool roomForOneMore(int line) {
        if (parsed_.rows.size() + lines_.size() < kImportEntryLimit) return true;
        return fail(line, "记录太多（一次最多导入 " + std::to_string(kImportEntryLimit) +
                              " 条），请把文件分成几个再导入");
    }

    bool ownRow(const CsvRow& row) {
        if (row.cells.size() < ownColumns_) {
            return fail(row.line, "列数不足（应有 " + std::to_string(ownColumns_) + " 列）");
        }
        // Read back exactly as written: only the time text is turned back into its stored form.
        // The texts are guarded text cells (csv_text.h): the writer put an apostrophe in front of
        // every text that begins with =, +, -, @, a tab, a CR or an apostrophe, so exactly one
        // leading apostrophe is dropped. A bill's cells are never guarded and are read as they are.
        ImportRow out;
        out.line = row.line;
        out.keepsCategory = true;
        ledger::Entry& e = out.entry;
        size_t i = 0;
        auto d = readDate(row.cells[0], i);
        if (d && i == row.cells[0].size()) {
            e.date = *d;
        } else if (!workbook_ || !readSerialTime(row.cells[0], e.date, nullptr)) {
            return fail(row.line, "日期无法读取：" + quotedCell(row.cells[0]));
        }
        const std::string& time = row.cells[1];
        if (time.size() == 5 && time[2] == ':') {
            size_t k = 0;
            auto h = readNumber(time, k, 2);
            ++k;
            auto m = k == 3 ? readNumber(time, k, 2) : std::nullopt;
            e.time = h && m && k == 5 ? ledger::hourMinuteText(*h, *m)
                                      : toGbkCut(unguardedTextCell(time), ledger::kTimeWidth);
        } else {
            e.time = toGbkCut(unguardedTextCell(time), ledger::kTimeWidth);
        }
        const bool accounts = ownColumns_ == kOwnAccountColumns;
        bool transfer = false;
        if (row.cells[2] == "收入") {
            e.income = true;
        } else if (row.cells[2] == "开支") {
            e.income = false;
        } else if (accounts && row.cells[2] == "转账") {
            e.income = false;
            transfer = true;
        } else {
            return fail(row.line,
                        (accounts ? "收支应为“收入”“开支”或“转账”：" : "收支应为“收入”或“开支”：") +
                            quotedCell(row.cells[2]));
        }
        e.item = toGbkCut(unguardedTextCell(row.cells[3]), ledger::kItemWidth);
        bool outOfRange = false;
        auto amount = readAmount(row.cells[4], true, outOfRange);
        if (!amount) return fail(row.line, amountError(outOfRange) + quotedCell(row.cells[4]));
        e.amount = *amount;
        if (std::string why = refusal(e, row.cells[0], row.cells[4]); !why.empty()) {
            return fail(row.line, why);
        }
        // A negative expense is a refund, which lowers the spending; income has none.
        if (e.income && e.amount < 0) {
            return fail(row.line, "收入的金额不能是负数（负数只用于开支的退款）：" +
                                      quotedCell(row.cells[4]));
        }
        e.category = toGbkCut(unguardedTextCell(row.cells[5]), ledger::kCategoryWidth);
        e.note = toGbkCut(unguardedTextCell(row.cells[6]), ledger::kNoteWidth);
        if (accounts && !ownAccounts(row, transfer, e)) return false;
        if (!roomForOneMore(row.line)) return false;
        parsed_.rows.push_back(std::move(out));
        return true;
    }

    // The date and time of a bill's row; false with the file failed when they do not read.
    bool rowTime(const CsvRow& row, BillLine& b) {
        if (at_[kTime] >= 0) {
            const std::string time = cell(row, kTime);
            if (!readTransactionTime(time, b.date, b.time, workbook_)) {
                return fail(row.line, "日期无法读取：" + quotedCell(time));
            }
            if (!keptDay(b.date)) return fail(row.line, dayRefusal(time));
            return true;
        }
        const std::string date = cell(row, kDate);
        size_t i = 0;
        std::optional<ledger::Date> d = readDate(date, i);
        if (d && i != date.size()) d.reset();
        if (!d && workbook_ && readSerialTime(date, b.date, nullptr)) d = b.date;
        if (!d) {
            // A credit card's row gives month and day: the year is the statement's.
            i = 0;
            auto m = readNumber(date, i, 2);
            const bool sep = i < date.size() && (date[i] == '/' || date[i] == '-');
            if (sep) ++i;
            auto day = m && sep ? readNumber(date, i, 2) : std::nullopt;
            // A row is never later than the end of the statement's period, so in a period that
            // crosses the new year December's rows belong to the year before.
            std::optional<int> year = headerYear_;
            if (m && headerPeriodEnd_) {
                const auto [endYear, endMonth] = *headerPeriodEnd_;
                year = *m > endMonth ? endYear - 1 : endYear;
            }
            if (day && i == date.size() && year && validDate(ledger::Date{*year, *m, *day})) {
                d = ledger::Date{*year, *m, *day};
            }
        }
        if (!d) return fail(row.line, "日期无法读取：" + quotedCell(date));
        b.date = *d;
        if (!keptDay(b.date)) return fail(row.line, dayRefusal(date));
        if (at_[kClock] >= 0) {
            const std::string clock = cell(row, kClock);
            ledger::Date ignored;
            if (!clock.empty() && !readClock(clock, 0, b.time) &&
                !(workbook_ && readSerialTime(clock, ignored, &b.time))) {
                return fail(row.line, "时间无法读取：" + quotedCell(clock));
            }
        }
        return true;
    }

    // An amount cell that must read; `empty` is what an empty cell gives (nullopt: a fault).
    bool rowAmount(const CsvRow& row, Column c, bool signAllowed, std::optional<float>& out,
                   bool emptyAllowed) {
        const std::string text = cell(row, c);
        if (text.empty() && emptyAllowed) {
            out.reset();
            return true;
        }
        bool outOfRange = false;
        out = readAmount(text, signAllowed, outOfRange);
        if (!out) return fail(row.line, amountError(outOfRange) + quotedCell(text));
        return true;
    }

    bool billRow(const CsvRow& row) {
        if (static_cast<int>(row.cells.size()) < needed_) {
            return fail(row.line, "列数不足（应至少有 " + std::to_string(needed_) + " 列）");
        }
        BillLine b;
        b.line = row.line;
        b.source = source_;
        if (!rowTime(row, b)) return false;
        // What a row keeps of its texts is cut to what an entry can hold (with room for a label
        // to be taken off), so that a workbook naming one long text in every row costs no more
        // than its entries.
        b.goods = clipped(cell(row, kGoods), kKeptTextBytes);
        b.counterparty = clipped(cell(row, kCounterparty), kKeptTextBytes);
        b.remark = clipped(cell(row, kRemark), kKeptTextBytes);
        b.category = clipped(cell(row, kCategory), kKeptTextBytes);
        b.orderNumber = clipped(cell(row, kOrder), kKeptOrderBytes);
        b.merchantOrder = clipped(cell(row, kMerchantOrder), kKeptOrderBytes);
        b.paidWith = clipped(cell(row, kPaidWith), kKeptTextBytes);
        const std::string status = cell(row, kStatus);
        if (!(isWallet(source_) ? walletRow(row, status, b) : cardRow(row, b))) return false;
        if (!roomForOneMore(row.line)) return false;
        lines_.push_back(std::move(b));
        return true;
    }

    bool walletRow(const CsvRow& row, const std::string& status, BillLine& b) {
        const std::string kind = trimmed(at_[kKind] < 0 ? "" : row.cells[at_[kKind]]);
        std::optional<float> amount;
        // Every row is read, those left out too: an amount that does not read fails the file.
        if (!rowAmount(row, kAmount, false, amount, false)) return false;
        b.amount = *amount;
        if (at_[kFee] >= 0) {
            std::optional<float> fee;
            if (!rowAmount(row, kFee, false, fee, true)) return false;
            b.fee = fee.value_or(0);
        } else {
            b.fee = serviceFeeIn(b.remark);
        }
        if (at_[kRefunded] >= 0) {
            std::optional<float> refunded;
            if (!rowAmount(row, kRefunded, false, refunded, true)) return false;
            b.refundedByBill = refunded.value_or(0);
        }
        if (kind == "收入") {
            b.income = true;
        } else if (kind == "支出") {
            b.income = false;
        } else if (kind == "/" || kind == "不计收支" || kind == "其他" || kind.empty()) {
            // A refund is told as 不计收支 (其他) by some layouts: it is still taken off its
            // purchase.
            if (contains(b.category, "退款") || b.goods.rfind("退款", 0) == 0 ||
                contains(status, "退款成功")) {
                if (b.amount == 0)
                    return fail(row.line, "金额为 0：" + quotedCell(cell(row, kAmount)));
                b.income = true;
                b.refund = true;
                return true;
            }
            b.leftOut = true;
            b.why = containsAny(b.category + b.goods, {"提现", "充值", "转入", "转出", "还款"})
                        ? LeftOutWhy::OwnMove
                        : LeftOutWhy::Neutral;
            return true;
        } else {
            return fail(row.line, "收/支无法读取：" + quotedCell(kind));
        }
        if (b.amount == 0) return fail(row.line, "金额为 0：" + quotedCell(cell(row, kAmount)));
        if (contains(status, "关闭")) {
            b.leftOut = true;
            b.why = LeftOutWhy::Closed;
            return true;
        }
        const bool refundWord = contains(b.category, "退款") || contains(b.goods, "退款");
        if (b.income && refundWord) {
            b.refund = true;
        } else {
            // A payment, or money received, that was given back in full or in part.
            if (contains(status, "全额退款") || status == "退款成功") b.refundedInFull = true;
            // "已退款(￥2.00)" / "已退款￥2.00": what of it was refunded.
            if (size_t at = status.find("退款"); at != std::string::npos && !b.refundedInFull) {
                std::string rest = status.substr(at + std::string_view("退款").size());
                std::string digits;
                for (char c : rest) {
                    if ((c >= '0' && c <= '9') || c == '.') digits += c;
                }
                bool outOfRange = false;
                if (auto v = readAmount(digits, false, outOfRange)) {
                    b.refundedByBill = std::max(b.refundedByBill, *v);
                }
            }
        }
        return true;
    }

    bool cardRow(const CsvRow& row, BillLine& b) {
        std::optional<float> amount;
        if (at_[kAmount] >= 0) {
            if (!rowAmount(row, kAmount, true, amount, false)) return false;
            // A credit card's statement: spending positive, a repayment or refund negative.
            b.income = *amount < 0;
            b.amount = std::fabs(*amount);
        } else {
            std::optional<float> in, out;
            if (!rowAmount(row, kIncome, true, in, true)) return false;
            if (!rowAmount(row, kExpense, true, out, true)) return false;
            if (in && *in != 0) {
                b.income = true;
                b.amount = std::fabs(*in);
            } else if (out) {
                b.income = false;
                b.amount = std::fabs(*out);
            } else {
                return fail(row.line, "收入和支出都是空的");
            }
        }
        if (b.amount == 0) return fail(row.line, "金额为 0");
        const std::string words = b.goods + " " + b.category + " " + b.counterparty;
        if (containsAny(words, {"还款", "转存", "本人账户"})) {
            b.leftOut = true;
            b.why = LeftOutWhy::OwnMove;
            return true;
        }
        b.viaWallet = !b.income && containsAny(words, {"财付通", "支付宝", "微信支付"});
        b.feeRow = !b.income && containsAny(b.goods + " " + b.category, {"手续费", "年费"});
        // Money back on a credit card that is no repayment is a refund of a card payment.
        if (b.income && isCreditCard(source_)) b.refundOnCard = true;
        if (b.income && containsAny(words, {"退款", "退货"})) b.refundOnCard = true;
        return true;
    }

    ParsedFile& parsed_;
    bool workbook_ = false;
    Stage stage_ = Stage::First;
    RowSource source_ = RowSource::Own;
    size_t ownColumns_ = kOwnHeader.size();  // the own file's columns: 7, or 9 with accounts
    std::array<int, kColumns> at_{};
    int needed_ = 0;
    std::optional<int> headerYear_;
    std::optional<std::pair<int, int>> headerPeriodEnd_;
    std::vector<BillLine> lines_;
    ImportError error_;
};

}  // namespace

std::string formatName(ImportFormat f) {
    switch (f) {
        case ImportFormat::OwnCsv:
            return "本程序导出的 CSV 或 XLSX";
        case ImportFormat::WeChat:
            return "微信支付账单";
        case ImportFormat::AlipayCurrent:
            return "支付宝账单";
        case ImportFormat::AlipayOlder:
            return "支付宝账单（旧版）";
        case ImportFormat::AlipayApp2021:
            return "支付宝账单（2021 年手机版）";
        case ImportFormat::CmbDebit:
            return "招商银行储蓄卡明细";
        case ImportFormat::CmbCredit:
            return "招商银行信用卡账单";
        case ImportFormat::IcbcDebit:
            return "工商银行借记卡明细";
        case ImportFormat::IcbcCredit:
            return "工商银行信用卡账单";
    }
    return {};
}

std::string knownFormatsText() {
    return "本程序导出的 CSV 和 XLSX；微信支付账单（XLSX 或 CSV）；支付宝账单（CSV，各版）；"
           "招商银行、工商银行的储蓄卡和信用卡明细（CSV）";
}

std::string leftOutText(LeftOutWhy why) {
    switch (why) {
        case LeftOutWhy::Neutral:
            return "不计收支";
        case LeftOutWhy::Closed:
            return "交易已关闭";
        case LeftOutWhy::Refunded:
            return "已全额退款";
        case LeftOutWhy::RefundNetted:
            return "退款已从原支出中扣除";
        case LeftOutWhy::OwnMove:
            return "自己账户之间的转账";
        case LeftOutWhy::Duplicate:
            return "账本中已有";
        case LeftOutWhy::CardTwin:
            return "与微信或支付宝账单中的同一笔付款重复";
    }
    return {};
}

std::string importErrorText(const std::string& file, const ImportError& e) {
    if (e.line <= 0) return file + "：" + e.reason;
    return file + " 第 " + std::to_string(e.line) + " 行：" + e.reason;
}

namespace {

// How much of a file is read at once: the reading looks at a cancel between two pieces.
constexpr size_t kPieceBytes = 64 * 1024;

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

ImportError notText() { return {0, "文本既不是有效的 UTF-8，也不是有效的 GB18030 编码"}; }

ImportError csvFault(const CsvReader& csv) {
    switch (csv.fault()) {
        case CsvReader::Fault::UnclosedQuote:
            return {csv.faultLine(), "引号没有闭合"};
        case CsvReader::Fault::CellTooLong:
            return {csv.faultLine(),
                    "有一格太长（一格最多 " + std::to_string(kImportCellLimit / 1024) + " KB）"};
        case CsvReader::Fault::RowTooLong:
        case CsvReader::Fault::None:
            break;
    }
    return {csv.faultLine(),
            "这一行太长（一行最多 " + std::to_string(kImportRowLimit / 1024) + " KB）"};
}

class BytesSource : public ImportSource {
  public:
    explicit BytesSource(std::string_view bytes) : bytes_(bytes) {}
    int64_t size() const override { return static_cast<int64_t>(bytes_.size()); }
    bool read(int64_t offset, char* buffer, size_t n, size_t& got, ImportError&) override {
        const std::string_view part = bytes_.substr(std::min(bytes_.size(), size_t(offset)), n);
        std::copy(part.begin(), part.end(), buffer);
        got = part.size();
        return true;
    }

  private:
    std::string_view bytes_;
};

enum class Pass { Done, NotUtf8, Workbook };

// One reading of the whole file as UTF-8 (a mark, if any, dropped) or as GB18030. The rows are
// parsed as the text comes; after the first that does not read, the rest is still split into
// rows and decoded, as a quote never closed or a byte of no character refuses the file first.
Pass readPass(ImportSource& source, bool asGb18030, ParsedFile& parsed, ImportError& error,
              const ReadWatch& watch, bool& ok) {
    RowParser rows(parsed, false);
    CsvReader csv(kImportCellLimit, kImportRowLimit,
                  [&rows](const CsvRow& row) { rows.take(row); });
    Utf8Check utf8;
    Gb18030Decoder gb18030;
    bool marked = false;
    bool split = true;
    std::string piece(kPieceBytes, '\0');
    std::string decoded;
    ok = false;
    for (int64_t offset = 0;;) {
        if (watch.cancel && watch.cancel->load(std::memory_order_relaxed)) {
            error = {};
            error.cancelled = true;
            return Pass::Done;
        }
        size_t got = 0;
        if (!source.read(offset, piece.data(), piece.size(), got, error)) return Pass::Done;
        std::string_view text(piece.data(), got);
        // A workbook is a zip: it is read whole, its own way.
        if (offset == 0 && looksLikeZip(text)) return Pass::Workbook;
        if (offset == 0 && !asGb18030 && text.substr(0, 3) == kByteOrderMark) {
            marked = true;
            text.remove_prefix(3);
        }
        offset += static_cast<int64_t>(got);
        if (watch.progress) watch.progress(offset, source.size());
        if (asGb18030) {
            if (!gb18030.feed(text, decoded)) {
                error = notText();
                return Pass::Done;
            }
            text = decoded;
        } else if (!utf8.feed(text)) {
            // A mark promises UTF-8: what follows is not read as GB18030 behind the user's back.
            if (marked) {
                error = notText();
                return Pass::Done;
            }
            return Pass::NotUtf8;
        }
        if (split) split = csv.feed(text);
        if (got < piece.size()) break;
    }
    if (!(asGb18030 ? gb18030.finish() : utf8.finish())) {
        if (!asGb18030 && !marked) return Pass::NotUtf8;
        error = notText();
        return Pass::Done;
    }
    if (!split || !csv.finish()) {
        error = csvFault(csv);
        return Pass::Done;
    }
    if (!rows.finish()) {
        error = rows.error();
        return Pass::Done;
    }
    ok = true;
    return Pass::Done;
}

// A workbook, read whole (it is compressed: its parts cannot be read as they come), then its first
// sheet's rows parsed as a CSV's.
bool readWorkbook(ImportSource& source, ParsedFile& parsed, ImportError& error,
                  const ReadWatch& watch) {
    if (source.size() > kWorkbookByteLimit) {
        error = {0, "工作簿太大（一份账单最多 " +
                        std::to_string(kWorkbookByteLimit / (1024 * 1024)) + " MB）"};
        return false;
    }
    std::string bytes;
    std::string piece(kPieceBytes, '\0');
    for (int64_t offset = 0;;) {
        if (watch.cancel && watch.cancel->load(std::memory_order_relaxed)) {
            error = {};
            error.cancelled = true;
            return false;
        }
        size_t got = 0;
        if (!source.read(offset, piece.data(), piece.size(), got, error)) return false;
        bytes.append(piece.data(), got);
        offset += static_cast<int64_t>(got);
        if (watch.progress) watch.progress(offset, source.size());
        if (bytes.size() > static_cast<size_t>(kWorkbookByteLimit)) {
            error = {0, "工作簿太大"};
            return false;
        }
        if (got < piece.size()) break;
    }
    RowParser rows(parsed, true);
    if (!readXlsxRows(
            bytes, [&rows](const CsvRow& row) { rows.take(row); }, error)) {
        // A row that did not read is told before what broke the sheet after it.
        if (!rows.error().reason.empty()) error = rows.error();
        return false;
    }
    if (!rows.finish()) {
        error = rows.error();
        return false;
    }
    return true;
}

}  // namespace

bool parseImportFile(ImportSource& source, ParsedFile& parsed, ImportError& error,
                     const ReadWatch& watch) {
    bool ok = false;
    // Most files are UTF-8 and are read once; a GB18030 one shows itself at its first Chinese
    // character, mostly on its first line, and is read again from the start.
    switch (readPass(source, false, parsed, error, watch, ok)) {
        case Pass::NotUtf8:
            readPass(source, true, parsed, error, watch, ok);
            break;
        case Pass::Workbook:
            ok = readWorkbook(source, parsed, error, watch);
            break;
        case Pass::Done:
            break;
    }
    if (!ok) parsed = ParsedFile();
    return ok;
}

bool parseImportFile(std::string_view bytes, ParsedFile& parsed, ImportError& error) {
    BytesSource source(bytes);
    return parseImportFile(source, parsed, error);
}

}  // namespace exchange
