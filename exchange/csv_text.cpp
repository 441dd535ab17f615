/*
 * CsvReader is a push parser: feed takes text in pieces of any size and keeps its state, current
 * cell, row and line count between calls, so a quoted field, a doubled quote or a CR LF can be
 * split across pieces. Each finished row goes to the sink with the line it started on. finish must
 * follow the last piece to flush a last row without a line break and to report a quote never
 * closed. Once a fault is set, feed and finish both return false. appendCsvField, guardedTextCell
 * and unguardedTextCell serve writing and reading single cells.
 */
#include "exchange/csv_text.h"

namespace exchange {

namespace {

// The first bytes that make a text a guarded one: those a spreadsheet takes for the start of a
// formula, and the apostrophe that guarding itself puts in front.
constexpr std::string_view kGuardedFirstBytes = "=+-@\t\r'";

}  // namespace

CsvReader::CsvReader(size_t cellLimit, size_t rowLimit, RowSink sink)
    : cellLimit_(cellLimit), rowLimit_(rowLimit), sink_(std::move(sink)) {}

// Inside quotes an overflow is only remembered and the rest of the field skipped. The fault is
// raised when the closing quote is seen, and if it never closes, finish reports the unclosed quote
// at its opening line instead. Outside quotes the fault is raised at once, at the row's line.
bool CsvReader::tooLong(Fault kind) {
    if (state_ == State::Quoted) {
        // Whether the quote closes at all decides what is told.
        skipping_ = true;
        skipped_ = kind;
        cell_.clear();
        return true;
    }
    fault_ = kind;
    faultLine_ = row_.line;
    return false;
}

// Row bytes are counted even while skipping. The cell limit is checked against the cell plus the
// new part, before anything is appended.
bool CsvReader::take(std::string_view part) {
    rowBytes_ += part.size();
    if (skipping_) return true;
    if (cell_.size() + part.size() > cellLimit_) return tooLong(Fault::CellTooLong);
    if (rowBytes_ > rowLimit_) return tooLong(Fault::RowTooLong);
    cell_ += part;
    return true;
}

void CsvReader::endCell() {
    row_.cells.push_back(std::move(cell_));
    // Clearing after the move leaves the cell empty whatever the move left behind.
    cell_.clear();
}

// line_ advances before the sink runs, but row_.line was set when the row began, so the sink sees
// the row's first line.
void CsvReader::endRow() {
    ++line_;
    sink_(row_);
}

bool CsvReader::feed(std::string_view text) {
    if (fault_ != Fault::None) return false;
    const size_t n = text.size();
    size_t i = 0;
    while (i < n) {
        switch (state_) {
            case State::RowStart:
                row_.line = line_;
                row_.cells.clear();
                rowBytes_ = 0;
                state_ = State::CellStart;
                [[fallthrough]];
            case State::CellStart:
                // A quote opens a quoted field only at the very start of a cell; anywhere else it
                // is kept as text.
                if (text[i] == '"') {
                    openedOn_ = line_;
                    ++rowBytes_;
                    ++i;
                    state_ = State::Quoted;
                    break;
                }
                state_ = State::Unquoted;
                [[fallthrough]];
            // This state is also reached after a closing quote, so "ab"cd reads as abcd.
            case State::Unquoted: {
                // Unquoted text, or what follows a closing quote up to the next separator.
                size_t j = i;
                while (j < n && text[j] != ',' && text[j] != '\n' && text[j] != '\r') ++j;
                if (!take(text.substr(i, j - i))) return false;
                i = j;
                // The piece ended mid-cell: the state stays Unquoted and the next feed continues
                // the same cell.
                if (i == n) break;
                const char c = text[i++];
                endCell();
                if (c == ',') {
                    // Separators count toward the row limit too.
                    if (++rowBytes_ > rowLimit_) return tooLong(Fault::RowTooLong);
                    state_ = State::CellStart;
                } else {
                    endRow();
                    // A lone CR ends a row as well. AfterCr then swallows a following LF, so CR LF
                    // counts as one line.
                    state_ = c == '\r' ? State::AfterCr : State::RowStart;
                }
                break;
            }
            case State::Quoted: {
                size_t j = i;
                while (j < n && text[j] != '"') {
                    // Line breaks inside quotes advance the line count but do not end the row.
                    if (text[j] == '\n') ++line_;
                    ++j;
                }
                if (!take(text.substr(i, j - i))) return false;
                i = j;
                if (i == n) break;
                ++i;
                ++rowBytes_;
                state_ = State::QuoteSeen;
                break;
            }
            // QuoteSeen survives between pieces, so a doubled quote split across two pieces still
            // reads as one quote.
            case State::QuoteSeen:
                if (text[i] == '"') {  // a doubled quote is one quote of the field
                    ++i;
                    state_ = State::Quoted;
                    if (!take("\"")) return false;
                    break;
                }
                // The quote has closed, so the overflow deferred by tooLong becomes the fault now.
                if (skipping_) {
                    skipping_ = false;
                    fault_ = skipped_;
                    faultLine_ = row_.line;
                    return false;
                }
                // Nothing is consumed here; Unquoted reads the byte, so a separator right after
                // the quote ends the cell.
                state_ = State::Unquoted;
                break;
            case State::AfterCr:
                if (text[i] == '\n') ++i;
                state_ = State::RowStart;
                break;
        }
    }
    return true;
}

// Nothing pending after a line break means no row to emit, so empty input gives true with no rows.
// A trailing comma (CellStart) emits the row with a final empty cell.
bool CsvReader::finish() {
    if (fault_ != Fault::None) return false;
    switch (state_) {
        case State::RowStart:
        case State::AfterCr:
            return true;
        case State::Quoted:
            fault_ = Fault::UnclosedQuote;
            faultLine_ = openedOn_;
            return false;
        case State::QuoteSeen:
            if (skipping_) {
                fault_ = skipped_;
                faultLine_ = row_.line;
                return false;
            }
            break;
        case State::CellStart:
        case State::Unquoted:
            break;
    }
    endCell();
    sink_(row_);
    state_ = State::RowStart;
    return true;
}

// Quotes only when a comma, quote or line break is in the field, doubling each quote: a"b becomes
// "a""b".
void appendCsvField(std::string& out, std::string_view field) {
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += field;
        return;
    }
    out += '"';
    for (char c : field) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

// A text starting with an apostrophe is also prefixed, so removing exactly one apostrophe always
// gives back the text: "'x" is written as "''x" and read back as "'x".
std::string guardedTextCell(std::string_view text) {
    if (text.empty() || kGuardedFirstBytes.find(text.front()) == std::string_view::npos) {
        return std::string(text);
    }
    return "'" + std::string(text);
}

std::string_view unguardedTextCell(std::string_view cell) {
    if (!cell.empty() && cell.front() == '\'') cell.remove_prefix(1);
    return cell;
}

}  // namespace exchange
