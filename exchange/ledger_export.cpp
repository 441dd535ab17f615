#include "exchange/ledger_export.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "exchange/csv_text.h"
#include "exchange/exchange_files.h"
#include "exchange/export_order.h"
#include "ledger/entries/gbk.h"
#include "ledger/entries/transfer.h"
#include "ledger/entries/value_texts.h"
#include "ledger/settings/categories.h"

namespace exchange {

namespace {

// The spreadsheet's paper size number for A4.
constexpr uint8_t kPaperA4 = 9;

constexpr const char* kHeaders[] = {"日期", "时间", "收支", "项目",    "金额",
                                    "类别", "备注", "账户", "转入账户"};
constexpr int kColumns = 9;
// The columns that carry a text of the entry's own, which the CSV writes as guarded text cells
// (csv_text.h). 日期 and 收支 are written by the program itself (a date, 收入 or 开支) and 金额
// is a number, which may well be negative; 时间 is guarded because a time text that is not
// HH时MM分 goes out as it was stored, and a time the program formats begins with a digit, which
// guarding leaves alone. The accounts are names the user typed, guarded as the other texts.
constexpr bool kTextColumn[kColumns] = {false, true, false, true, false, true, true, true, true};

using ledger::dayKey;

std::string isoDate(const ledger::Date& d) {
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", d.year, d.month, d.day);
    return buffer;
}

// The amount's cell: two decimals, or as many more as it takes for the text to read back as the
// very amount stored (12.345 stays 12.345, so an import of the file finds the entry again).
std::string amountCell(float amount) {
    const auto x = static_cast<double>(amount);
    if (!std::isfinite(x)) return ledger::formatNumber(x, 2);
    for (int decimals = 2; decimals <= 60; ++decimals) {
        std::string text = ledger::formatNumber(x, decimals);
        if (std::bit_cast<uint32_t>(ledger::parseNumber(text)) == std::bit_cast<uint32_t>(amount)) {
            return text;
        }
    }
    return ledger::formatNumber(x, 2);
}

// The 收支 cell: 收入, 开支, or 转账 for a transfer (stored with the kind false).
std::string kindCell(const ledger::Entry& e) {
    if (e.isTransfer()) return ledger::kTransferCategory;
    return e.income ? ledger::kIncomeWord : ledger::kExpenseWord;
}

// The nine cells of an entry, as GBK texts. The accounts go out as stored, so an entry comes
// back byte for byte: an empty 账户 is an entry without an account, which counts under 现金.
std::array<std::string, kColumns> cellsOf(const ledger::Entry& e) {
    return {isoDate(e.date),
            exportTimeText(e.time),
            kindCell(e),
            e.item,
            amountCell(e.amount),
            e.category,
            e.note,
            e.account,
            e.toAccount};
}

bool isCalendarDate(const ledger::Date& d) {
    static constexpr int kDays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (d.year < 1900 || d.year > 9999 || d.month < 1 || d.month > 12 || d.day < 1) return false;
    if (d.day > kDays[d.month - 1]) return false;
    const bool leap = (d.year % 4 == 0 && d.year % 100 != 0) || d.year % 400 == 0;
    return !(d.month == 2 && d.day == 29 && !leap);
}

bool isAscii(const std::string& t) {
    for (unsigned char c : t) {
        if (c >= 0x80) return false;
    }
    return true;
}

// Display width of UTF-8 text in spreadsheet columns: a Chinese character takes two.
int displayWidth(const std::string& utf8) {
    int w = 0;
    for (unsigned char c : utf8) {
        if (c < 0x80) {
            ++w;
        } else if (c >= 0xC0) {
            w += 2;
        }
    }
    return w;
}

}  // namespace

bool collectEntries(store::RecordStore& s, const ExportFilter& filter,
                    std::vector<ledger::Entry>& entries, std::string& error) {
    ledger::StoreEntrySource source(s);
    return collectEntries(source, filter, entries, error);
}

bool collectEntries(ledger::EntrySource& source, const ExportFilter& filter,
                    std::vector<ledger::Entry>& entries, std::string& error, size_t rowsPerWalk) {
    entries.clear();
    ExportOrder order;
    if (!order.plan(source, filter, rowsPerWalk, {}, error)) return false;
    std::vector<ledger::Entry> span;
    const bool walked = order.walk(
        source, filter,
        [&](const ledger::EntryRef& e, size_t slot) {
            if (span.size() <= slot) span.resize(slot + 1);
            span[slot] = e.entry();
        },
        [&](size_t first, size_t end) {
            for (size_t p = first; p < end; ++p) entries.push_back(std::move(span[p - first]));
            span.clear();
            return true;
        },
        error);
    if (!walked) entries.clear();
    return walked;
}

std::string exportTimeText(const std::string& t) {
    // "14时35分": two digits, 时 (0xCA 0xB1), two digits, 分 (0xB7 0xD6).
    const auto digit = [&](size_t i) { return t[i] >= '0' && t[i] <= '9'; };
    if (t.size() == 8 && digit(0) && digit(1) && t.compare(2, 2, "\xca\xb1") == 0 && digit(4) &&
        digit(5) && t.compare(6, 2, "\xb7\xd6") == 0) {
        return t.substr(0, 2) + ":" + t.substr(4, 2);
    }
    return t;
}

namespace {

// The rows of one walk's span, each rendered into blocks of bytes and found by its place: what is
// held at once is one span's rows, not the ledger's. Blocks, not one growing buffer, so that no
// reallocation holds the span's rows twice.
class SpanRows {
  public:
    // The buffer to append the row of `slot` (its place less its span's first) to; the row is
    // what is appended until the next call.
    std::string& rowAt(size_t slot) {
        close();
        if (slots_.size() <= slot) slots_.resize(slot + 1);
        // A block past its size starts the next; its rows stay where they are.
        if (used_ == blocks_.size() || blocks_[used_].size() >= kBlockBytes) {
            if (used_ < blocks_.size()) ++used_;
            if (used_ == blocks_.size()) {
                blocks_.emplace_back();
                blocks_.back().reserve(kBlockBytes + kBlockBytes / 8);
            }
        }
        open_ = slot;
        slots_[slot] = {used_, blocks_[used_].size(), 0};
        return blocks_[used_];
    }
    // Hands the rows of places [first, end) to `out` in place order, then empties the span (its
    // blocks are kept for the next).
    template <typename Out>
    bool take(size_t first, size_t end, Out&& out) {
        close();
        for (size_t p = first; p < end; ++p) {
            const Slot& s = slots_[p - first];
            if (!out(std::string_view(blocks_[s.block]).substr(s.at, s.length))) return false;
        }
        for (std::string& b : blocks_) b.clear();
        used_ = 0;
        return true;
    }

  private:
    struct Slot {
        size_t block = 0;
        size_t at = 0;
        size_t length = 0;
    };
    void close() {
        if (open_ == kNone) return;
        Slot& s = slots_[open_];
        s.length = blocks_[s.block].size() - s.at;
        open_ = kNone;
    }
    static constexpr size_t kNone = SIZE_MAX;
    static constexpr size_t kBlockBytes = size_t{1} << 20;
    std::vector<std::string> blocks_;
    size_t used_ = 0;
    std::vector<Slot> slots_;
    size_t open_ = kNone;
};

// The file's bytes go out in pieces of about this size.
constexpr size_t kWritePiece = size_t{1} << 20;

// The UTF-8 forms of GBK texts for one export. A ledger's categories, items and notes repeat a
// lot, so the forms already made are kept (a bounded number of them) rather than converted again
// for every row.
class Utf8Forms {
  public:
    const std::string& operator()(const std::string& gbk) {
        auto it = made_.find(gbk);
        if (it != made_.end()) return it->second;
        if (made_.size() >= kKept) made_.clear();
        return made_.emplace(gbk, ledger::gbkToUtf8(gbk)).first->second;
    }

  private:
    static constexpr size_t kKept = size_t{1} << 14;
    std::unordered_map<std::string, std::string> made_;
};

// The CSV's header row and each entry's row, CRLF line ends. The texts (时间 as stored, 项目,
// 类别, 备注) are guarded text cells (csv_text.h), so a spreadsheet runs none as a formula.
void appendCsvHeader(std::string& out, CsvEncoding encoding) {
    const bool utf8 = encoding == CsvEncoding::Utf8;
    if (utf8) out += "\xEF\xBB\xBF";
    for (int c = 0; c < kColumns; ++c) {
        if (c) out += ',';
        out += utf8 ? std::string(kHeaders[c]) : ledger::utf8ToGbk(kHeaders[c]).value_or("");
    }
    out += "\r\n";
}

void appendCsvRow(std::string& out, const ledger::Entry& e, CsvEncoding encoding,
                  Utf8Forms& utf8Of) {
    const bool utf8 = encoding == CsvEncoding::Utf8;
    auto cells = cellsOf(e);
    for (int c = 0; c < kColumns; ++c) {
        if (c) out += ',';
        // A text a spreadsheet would run as a formula (=, +, -, @, a tab or a CR first) or one
        // beginning with an apostrophe gets an apostrophe in front; the own CSV import drops
        // exactly one, so the text comes back as it was.
        if (kTextColumn[c]) cells[c] = guardedTextCell(cells[c]);
        appendCsvField(out, utf8 && !isAscii(cells[c]) ? utf8Of(cells[c]) : cells[c]);
    }
    out += "\r\n";
}

// An entry's cells for the workbook, UTF-8, as its own row bytes: the date's three numbers and the
// amount's bits, then the nine cells each ended by a NUL (the library takes C strings).
void appendXlsxRow(std::string& out, const ledger::Entry& e, Utf8Forms& utf8Of) {
    const int32_t numbers[3] = {e.date.year, e.date.month, e.date.day};
    out.append(reinterpret_cast<const char*>(numbers), sizeof numbers);
    out.append(reinterpret_cast<const char*>(&e.amount), sizeof e.amount);
    for (std::string& cell : cellsOf(e)) {
        out += isAscii(cell) ? cell : utf8Of(cell);
        out += '\0';
    }
}

struct XlsxRow {
    ledger::Date date;
    float amount = 0;
    std::array<const char*, kColumns> cells{};
};

XlsxRow readXlsxRow(std::string_view bytes) {
    XlsxRow row;
    int32_t numbers[3];
    std::memcpy(numbers, bytes.data(), sizeof numbers);
    row.date = {numbers[0], numbers[1], numbers[2]};
    std::memcpy(&row.amount, bytes.data() + sizeof numbers, sizeof row.amount);
    const char* at = bytes.data() + sizeof numbers + sizeof row.amount;
    for (int c = 0; c < kColumns; ++c) {
        row.cells[c] = at;
        at += std::strlen(at) + 1;
    }
    return row;
}

// Writes the CSV of `order`'s entries to `path` through `files`, a walk's span of rows at a time.
// A failure of the ledger's walk sets `walkError`, one of the file's sets `error`.
bool writeCsv(ledger::EntrySource& source, const ExportFilter& filter, ExportOrder& order,
              const std::string& path, CsvEncoding encoding, store::FileAccess& files,
              std::string& error, std::string& walkError) {
    const auto produce = [&](const store::ChunkWriter& write) {
        std::string out;
        out.reserve(kWritePiece + 4096);
        appendCsvHeader(out, encoding);
        store::Status written = store::Status::Ok;
        const auto flush = [&] {
            written = write(out);
            out.clear();
            return written == store::Status::Ok;
        };
        SpanRows rows;
        Utf8Forms forms;
        ledger::Entry entry;
        const bool walked = order.walk(
            source, filter,
            [&](const ledger::EntryRef& e, size_t slot) {
                entry = e.entry();
                appendCsvRow(rows.rowAt(slot), entry, encoding, forms);
            },
            [&](size_t first, size_t end) {
                return rows.take(first, end, [&](std::string_view row) {
                    out += row;
                    return out.size() < kWritePiece || flush();
                });
            },
            walkError);
        if (!walked) return written != store::Status::Ok ? written : store::Status::Unknown;
        return out.empty() || flush() ? store::Status::Ok : written;
    };
    return writeUserFileWith(path, produce, error, files);
}

// Writes the workbook of `order`'s entries: the library makes it in a private folder in its
// constant-memory mode (rows in order, a row's cells held only until the next row), then it is
// copied into place through `files`. `widths` are the columns' widths, found by the first walk.
bool writeXlsx(ledger::EntrySource& source, const ExportFilter& filter, ExportOrder& order,
               const std::array<int, kColumns>& widths, const std::string& path,
               store::FileAccess& files, std::string& error, std::string& walkError) {
    // The library writes only to a named file: it gets a private folder of its own, for the
    // workbook and for the temporary files of its constant-memory mode.
    PrivateTempDir temp;
    if (temp.path().empty()) {
        error = "无法创建临时文件夹";
        return false;
    }
    const std::string made = temp.path() + "/export.xlsx";
    lxw_workbook_options options = {};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char*>(temp.path().c_str());
    lxw_workbook* book = workbook_new_opt(made.c_str(), &options);
    if (!book) {
        error = "无法创建 Excel 文件";
        return false;
    }
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    lxw_format* amountFormat = workbook_add_format(book);
    format_set_num_format(amountFormat, "0.00");
    lxw_format* dateFormat = workbook_add_format(book);
    format_set_num_format(dateFormat, "yyyy-mm-dd");
    lxw_format* headerFormat = workbook_add_format(book);
    format_set_bold(headerFormat);
    for (int c = 0; c < kColumns; ++c) {
        worksheet_set_column(sheet, c, c, std::min(widths[c], 120) + 2, nullptr);
    }
    worksheet_freeze_panes(sheet, 1, 0);
    // Printed, the sheet goes on A4 across, its columns fitted to one page's width (as many pages
    // down as it takes) and the header row repeated on each.
    worksheet_set_landscape(sheet);
    worksheet_set_paper(sheet, kPaperA4);
    worksheet_fit_to_pages(sheet, 1, 0);
    worksheet_repeat_rows(sheet, 0, 0);
    for (int c = 0; c < kColumns; ++c)
        worksheet_write_string(sheet, 0, c, kHeaders[c], headerFormat);

    SpanRows rows;
    Utf8Forms forms;
    ledger::Entry entry;
    const bool walked = order.walk(
        source, filter,
        [&](const ledger::EntryRef& e, size_t slot) {
            entry = e.entry();
            appendXlsxRow(rows.rowAt(slot), entry, forms);
        },
        [&](size_t first, size_t end) {
            auto row = static_cast<lxw_row_t>(first + 1);
            return rows.take(first, end, [&](std::string_view bytes) {
                const XlsxRow r = readXlsxRow(bytes);
                if (isCalendarDate(r.date)) {
                    lxw_datetime d = {r.date.year, r.date.month, r.date.day, 0, 0, 0};
                    worksheet_write_datetime(sheet, row, 0, &d, dateFormat);
                } else {
                    // A date edited by hand into the file is shown as it is
                    // rather than lost.
                    worksheet_write_string(sheet, row, 0, r.cells[0], nullptr);
                }
                worksheet_write_number(sheet, row, 4, static_cast<double>(r.amount), amountFormat);
                for (int c : {1, 2, 3, 5, 6, 7, 8}) {
                    if (*r.cells[c]) worksheet_write_string(sheet, row, c, r.cells[c], nullptr);
                }
                ++row;
                return true;
            });
        },
        walkError);
    const lxw_error closed = workbook_close(book);
    if (!walked) return false;
    if (closed != LXW_NO_ERROR) {
        error = std::string("写入 Excel 文件失败：") + lxw_strerror(closed);
        return false;
    }
    // The workbook goes into place through `files`, a piece at a time.
    const auto produce = [&](const store::ChunkWriter& write) {
        // The library's own file lies in a real temporary folder, whatever `files` is.
        std::unique_ptr<store::File> file;
        store::Status s = store::systemFileAccess()->open(made, false, file);
        if (s != store::Status::Ok) return s;
        std::string piece(kWritePiece, '\0');
        for (int64_t at = 0;;) {
            const store::IoResult got = file->readAt(at, piece.data(), piece.size());
            if (got.status != store::Status::Ok && got.status != store::Status::EndOfFile) {
                return got.status;
            }
            if (got.bytes <= 0) return store::Status::Ok;
            s = write(std::string_view(piece.data(), static_cast<size_t>(got.bytes)));
            if (s != store::Status::Ok) return s;
            at += got.bytes;
        }
    };
    return writeUserFileWith(path, produce, error, files);
}

}  // namespace

std::optional<ExportFormat> formatFromPath(const std::string& path) {
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return std::nullopt;
    std::string ext = path.substr(dot + 1);
    for (char& c : ext) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (ext == "csv") return ExportFormat::Csv;
    if (ext == "xlsx") return ExportFormat::Xlsx;
    return std::nullopt;
}

ExportResult exportToFile(store::RecordStore& s, const ExportFilter& filter,
                          const std::string& path, CsvEncoding encoding) {
    ledger::StoreEntrySource source(s);
    return exportToFile(source, filter, path, encoding);
}

ExportResult exportToFile(ledger::EntrySource& source, const ExportFilter& filter,
                          const std::string& path, CsvEncoding encoding, store::FileAccess& files,
                          size_t rowsPerWalk) {
    ExportResult result;
    const auto format = formatFromPath(path);
    if (!format) {
        result.error = path + "：导出文件的扩展名应为 .csv 或 .xlsx";
        return result;
    }
    ExportOrder order;
    // A workbook in constant-memory mode needs its columns' widths before its first row: the
    // first walk finds them.
    std::array<int, kColumns> widths{};
    for (int c = 0; c < kColumns; ++c) widths[c] = displayWidth(kHeaders[c]);
    ledger::Entry entry;
    Utf8Forms utf8Of;
    const auto measure = [&](const ledger::EntryRef& e) {
        entry = e.entry();
        const auto cells = cellsOf(entry);
        for (int c = 0; c < kColumns; ++c) {
            widths[c] =
                std::max(widths[c], displayWidth(isAscii(cells[c]) ? cells[c] : utf8Of(cells[c])));
        }
    };
    const bool xlsx = *format == ExportFormat::Xlsx;
    if (!order.plan(source, filter, rowsPerWalk,
                    xlsx ? std::function<void(const ledger::EntryRef&)>(measure) : nullptr,
                    result.error)) {
        return result;
    }
    std::string walkError;
    const bool written =
        xlsx ? writeXlsx(source, filter, order, widths, path, files, result.error, walkError)
             : writeCsv(source, filter, order, path, encoding, files, result.error, walkError);
    if (!written) {
        result.error = walkError.empty() ? path + "：" + result.error : walkError;
        return result;
    }
    result.ok = true;
    result.count = static_cast<int>(order.count());
    return result;
}

}  // namespace exchange
