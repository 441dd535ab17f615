#include "exchange/bill_import.h"

#include <algorithm>
#include <array>
#include <optional>

#include "exchange/csv_text.h"
#include "exchange/text_encoding.h"
#include "ledger/entries/ledger_schema.h"
#include "ledger/entries/value_texts.h"

namespace exchange {

namespace {

// What a layout calls the columns an entry is made from; an empty name is a column the layout
// does not have.
struct Layout {
    ImportFormat format;
    std::string_view time, kind, amount, goods, counterparty, remark, status, category;
};

constexpr std::array<Layout, 3> kBillLayouts = {{
    {ImportFormat::WeChat, "交易时间", "收/支", "金额(元)", "商品", "交易对方", "备注", "当前状态",
     "交易类型"},
    {ImportFormat::AlipayCurrent, "交易时间", "收/支", "金额", "商品说明", "交易对方", "备注",
     "交易状态", "交易分类"},
    {ImportFormat::AlipayOlder, "交易创建时间", "收/支", "金额（元）", "商品名称", "交易对方",
     "备注", "交易状态", "类型"},
}};

constexpr std::array<std::string_view, 7> kOwnHeader = {"日期", "时间", "收支", "项目",
                                                        "金额", "类别", "备注"};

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

// "2026-12-11" or "2026/12/11" (a bill saved again by a spreadsheet program writes 2026/12/11).
std::optional<ledger::Date> readDate(std::string_view s, size_t& i) {
    ledger::Date d;
    auto y = readNumber(s, i, 4);
    if (!y || i >= s.size() || (s[i] != '-' && s[i] != '/')) return std::nullopt;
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

// A transaction time: date, blanks, H:MM with optional :SS. Gives the date and the time text.
bool readTransactionTime(std::string_view s, ledger::Date& date, std::string& timeText) {
    size_t i = 0;
    auto d = readDate(s, i);
    if (!d) return false;
    size_t blanks = i;
    while (i < s.size() && s[i] == ' ') ++i;
    if (i == blanks) return false;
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
    date = *d;
    timeText = ledger::hourMinuteText(*h, *m);
    return true;
}

std::string amountError(bool outOfRange) {
    return outOfRange ? "金额超出可记录的范围：" : "金额无法读取：";
}

// An amount: an optional sign (own CSV only), digits, an optional decimal part. A bill's yuan
// sign (¥ or ￥) and thousands separators are dropped first. A well-formed amount beyond the
// float's range (forty digits) sets `outOfRange`: it would be stored as infinity.
std::optional<float> readAmount(std::string s, bool signAllowed, bool& outOfRange) {
    outOfRange = false;
    for (std::string_view sign : {"\xC2\xA5", "\xEF\xBF\xA5"}) {
        if (s.compare(0, sign.size(), sign) == 0) s.erase(0, sign.size());
    }
    std::string plain;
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

// What the window would refuse of a row read whole: a day outside the date box's range, an
// amount of 0. Empty when the row may be kept.
std::string refusal(const ledger::Entry& e, const std::string& dateCell,
                    const std::string& amountCell) {
    if (!keptDay(e.date)) {
        return "日期不在可记录的范围（1901-02-19 至 2048-12-31）内：" + quotedCell(dateCell);
    }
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

// The index of each named column in `header`, -1 for a name that is empty or absent.
template <size_t N>
std::array<int, N> columnIndexes(const std::vector<std::string>& header,
                                 const std::array<std::string_view, N>& names) {
    std::array<int, N> at;
    at.fill(-1);
    for (size_t n = 0; n < N; ++n) {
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

// The rows of a file as they are read, one at a time: the format is known from the first row
// (this program's own CSV) or from the column row of a bill's table, whose rows follow it.
class RowParser {
  public:
    explicit RowParser(ParsedFile& parsed) : parsed_(parsed) { parsed_ = ParsedFile(); }

    // Takes the file's next row. False once a row did not read (error() says where and why);
    // every row after it is passed over.
    bool take(const CsvRow& row) {
        switch (stage_) {
            case Stage::First:
                if (isOwnHeader(row)) {
                    parsed_.format = ImportFormat::OwnCsv;
                    stage_ = Stage::OwnRows;
                    return true;
                }
                stage_ = Stage::Searching;
                return findHeader(row);
            case Stage::Searching:
                return findHeader(row);
            case Stage::OwnRows:
                return isBlank(row) || ownRow(row);
            case Stage::BillRows:
                if (isTableEnd(row)) {  // the footer block follows
                    stage_ = Stage::Done;
                    return true;
                }
                return isBlank(row) || billRow(row);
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
            return fail(0, "不是能识别的格式（可导入本程序导出的 CSV、微信支付账单和支付宝账单）");
        }
        return true;
    }

    const ImportError& error() const { return error_; }

  private:
    enum class Stage { First, Searching, OwnRows, BillRows, Done, Failed };
    enum { kTime, kKind, kAmount, kGoods, kCounterparty, kRemark, kStatus, kCategory };

    bool fail(int line, std::string reason) {
        error_ = {line, std::move(reason)};
        stage_ = Stage::Failed;
        parsed_.rows = {};  // nothing of the file is imported
        return false;
    }

    static std::vector<std::string> trimmedCells(const CsvRow& row) {
        std::vector<std::string> out;
        out.reserve(row.cells.size());
        for (const std::string& c : row.cells) out.push_back(trimmed(c));
        return out;
    }

    static bool isOwnHeader(const CsvRow& row) {
        if (row.cells.size() < kOwnHeader.size()) return false;
        for (size_t c = 0; c < kOwnHeader.size(); ++c) {
            if (trimmedView(row.cells[c]) != kOwnHeader[c]) return false;
        }
        return true;
    }

    // A bill: its header block of free text ends where the column row of a known layout is.
    bool findHeader(const CsvRow& row) {
        if (isBlank(row)) return true;
        const std::vector<std::string> header = trimmedCells(row);
        for (const Layout& layout : kBillLayouts) {
            const auto at = columnIndexes<5>(
                header, {layout.time, layout.kind, layout.amount, layout.goods, layout.status});
            if (std::find(at.begin(), at.end(), -1) == at.end()) {
                startBill(layout, header);
                return true;
            }
        }
        return true;
    }

    void startBill(const Layout& layout, const std::vector<std::string>& header) {
        parsed_.format = layout.format;
        stage_ = Stage::BillRows;
        at_ = columnIndexes<8>(
            header, {layout.time, layout.kind, layout.amount, layout.goods, layout.counterparty,
                     layout.remark, layout.status, layout.category});
        needed_ = 0;
        for (int a : at_) needed_ = std::max(needed_, a + 1);
    }

    std::string cell(const CsvRow& row, int column) const {
        return at_[column] < 0 ? std::string() : trimmed(row.cells[at_[column]]);
    }

    // Whether one more row may become an entry.
    bool roomForOneMore(int line) {
        if (parsed_.rows.size() < kImportEntryLimit) return true;
        return fail(line, "记录太多（一次最多导入 " + std::to_string(kImportEntryLimit) +
                              " 条），请把文件分成几个再导入");
    }

    bool ownRow(const CsvRow& row) {
        if (row.cells.size() < kOwnHeader.size()) return fail(row.line, "列数不足（应有 7 列）");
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
        if (!d || i != row.cells[0].size()) {
            return fail(row.line, "日期无法读取：" + quotedCell(row.cells[0]));
        }
        e.date = *d;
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
        if (row.cells[2] == "收入") {
            e.income = true;
        } else if (row.cells[2] == "开支") {
            e.income = false;
        } else {
            return fail(row.line, "收支应为“收入”或“开支”：" + quotedCell(row.cells[2]));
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
        if (!roomForOneMore(row.line)) return false;
        parsed_.rows.push_back(std::move(out));
        return true;
    }

    bool billRow(const CsvRow& row) {
        if (static_cast<int>(row.cells.size()) < needed_) {
            return fail(row.line, "列数不足（应至少有 " + std::to_string(needed_) + " 列）");
        }
        const std::string kind = cell(row, kKind);
        const std::string status = cell(row, kStatus);
        // A move between the user's own accounts, and what never was or no longer is a payment.
        if (kind == "/" || kind == "不计收支" || kind.empty() || contains(status, "关闭") ||
            contains(status, "全额退款") || status == "退款成功") {
            ++parsed_.leftOut;
            return true;
        }
        ImportRow out;
        out.line = row.line;
        ledger::Entry& e = out.entry;
        if (kind == "收入") {
            e.income = true;
        } else if (kind == "支出") {
            e.income = false;
        } else {
            return fail(row.line, "收/支无法读取：" + quotedCell(kind));
        }
        const std::string time = cell(row, kTime);
        if (!readTransactionTime(time, e.date, e.time)) {
            return fail(row.line, "日期无法读取：" + quotedCell(time));
        }
        const std::string amountText = cell(row, kAmount);
        bool outOfRange = false;
        auto amount = readAmount(amountText, false, outOfRange);
        if (!amount) return fail(row.line, amountError(outOfRange) + quotedCell(amountText));
        e.amount = *amount;
        if (std::string why = refusal(e, time, amountText); !why.empty()) {
            return fail(row.line, why);
        }
        const std::string counterparty = cell(row, kCounterparty);
        std::string goods = cell(row, kGoods);
        if (goods.empty() || goods == "/") goods = counterparty;
        e.item = toGbkCut(goods, ledger::kItemWidth);
        std::string note = counterparty == "/" ? std::string() : counterparty;
        const std::string remark = cell(row, kRemark);
        if (!remark.empty() && remark != "/") note += note.empty() ? remark : " " + remark;
        e.note = toGbkCut(note, ledger::kNoteWidth);
        const std::string category = cell(row, kCategory);
        if (category != "/") out.billCategory = toGbkCut(category, ledger::kItemWidth);
        if (!roomForOneMore(row.line)) return false;
        parsed_.rows.push_back(std::move(out));
        return true;
    }

    ParsedFile& parsed_;
    Stage stage_ = Stage::First;
    std::array<int, 8> at_{};
    int needed_ = 0;
    ImportError error_;
};

}  // namespace

std::string formatName(ImportFormat f) {
    switch (f) {
        case ImportFormat::OwnCsv:
            return "本程序导出的 CSV";
        case ImportFormat::WeChat:
            return "微信支付账单";
        case ImportFormat::AlipayCurrent:
            return "支付宝账单";
        case ImportFormat::AlipayOlder:
            return "支付宝账单（旧版）";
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

enum class Pass { Done, NotUtf8 };

// One reading of the whole file as UTF-8 (a mark, if any, dropped) or as GB18030. The rows are
// parsed as the text comes; after the first that does not read, the rest is still split into
// rows and decoded, as a quote never closed or a byte of no character refuses the file first.
Pass readPass(ImportSource& source, bool asGb18030, ParsedFile& parsed, ImportError& error,
              const ReadWatch& watch, bool& ok) {
    RowParser rows(parsed);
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

}  // namespace

bool parseImportFile(ImportSource& source, ParsedFile& parsed, ImportError& error,
                     const ReadWatch& watch) {
    bool ok = false;
    // Most files are UTF-8 and are read once; a GB18030 one shows itself at its first Chinese
    // character, mostly on its first line, and is read again from the start.
    if (readPass(source, false, parsed, error, watch, ok) == Pass::NotUtf8) {
        readPass(source, true, parsed, error, watch, ok);
    }
    if (!ok) parsed = ParsedFile();
    return ok;
}

bool parseImportFile(std::string_view bytes, ParsedFile& parsed, ImportError& error) {
    BytesSource source(bytes);
    return parseImportFile(source, parsed, error);
}

}  // namespace exchange
