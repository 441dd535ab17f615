#pragma once

// Comma-separated text as RFC 4180 writes it: fields holding a comma, a quote or a line break
// are quoted, quotes inside doubled. The reader also takes LF line ends and ragged rows, as the
// bills of payment services have them.
//
// Definition: a guarded text cell is how this program's own CSV writes a text so that a
// spreadsheet shows it as text. A text beginning with =, +, - or @ would be run as a formula
// (a bill's "=HYPERLINK(...)" would become a live link) and one beginning with a tab or a CR may
// be taken for one too, so such a text gets a leading apostrophe, which a spreadsheet hides and
// reads as "this is text". A text that itself begins with an apostrophe gets one as well; then
// every guarded cell that begins with an apostrophe carries exactly one added, and reading drops
// exactly one, so every text comes back byte for byte.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace exchange {

struct CsvRow {
    int line = 0;  // the 1-based line of the file the row starts on
    std::vector<std::string> cells;
};

// Splits text into rows as it is read, piece by piece, holding one row at a time. A line break
// inside quotes belongs to the field; an empty line is a row of one empty cell. A cell longer
// than `cellLimit` bytes or a row longer than `rowLimit` bytes (separators and quotes counted) is
// a fault, so that what is held stays small whatever the text.
class CsvReader {
  public:
    enum class Fault {
        None,
        UnclosedQuote,  // a quoted field never closed: the line it opened on
        CellTooLong,    // the line of the row holding it
        RowTooLong,
    };
    // Called with each row once it is whole; the row is only valid during the call.
    using RowSink = std::function<void(const CsvRow& row)>;

    CsvReader(size_t cellLimit, size_t rowLimit, RowSink sink);

    // Reads `text` on from where the last piece ended; the pieces may cut the text anywhere.
    // False once a fault is met, and for every piece after it.
    bool feed(std::string_view text);
    // The end of the text: hands on its last row when no line break ended it. False on a fault.
    // A cell or row found too long inside quotes is told once its quotes close, so a quote never
    // closed is told as such whatever follows it.
    bool finish();

    Fault fault() const { return fault_; }
    int faultLine() const { return faultLine_; }

  private:
    enum class State { RowStart, CellStart, Unquoted, Quoted, QuoteSeen, AfterCr };
    bool take(std::string_view part);
    bool tooLong(Fault kind);
    void endCell();
    void endRow();

    size_t cellLimit_;
    size_t rowLimit_;
    RowSink sink_;
    State state_ = State::RowStart;
    CsvRow row_;
    std::string cell_;
    size_t rowBytes_ = 0;
    int line_ = 1;
    int openedOn_ = 0;
    // Inside quotes past a limit: the rest of the field is read but not kept, and `skipped_` is
    // told once the field closes.
    bool skipping_ = false;
    Fault skipped_ = Fault::None;
    Fault fault_ = Fault::None;
    int faultLine_ = 0;
};

// Appends `field` to `out`, quoted when it holds a comma, a quote, a CR or an LF.
void appendCsvField(std::string& out, std::string_view field);

// The guarded text cell of `text` (before quoting): `text` itself, or an apostrophe and `text`.
// The first byte decides, so a GBK text is guarded as well as its UTF-8 form.
std::string guardedTextCell(std::string_view text);

// The text a guarded text cell (after unquoting) was written from: one leading apostrophe
// dropped, when there is one.
std::string_view unguardedTextCell(std::string_view cell);

}  // namespace exchange
