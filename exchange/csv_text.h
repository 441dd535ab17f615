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

#include <string>
#include <string_view>
#include <vector>

namespace exchange {

struct CsvRow {
    int line = 0;  // the 1-based line of the file the row starts on
    std::vector<std::string> cells;
};

// Splits `text` into rows. A line break inside quotes belongs to the field. False when a quoted
// field is never closed; `errorLine` is then the line it opened on.
bool parseCsv(std::string_view text, std::vector<CsvRow>& rows, int& errorLine);

// Appends `field` to `out`, quoted when it holds a comma, a quote, a CR or an LF.
void appendCsvField(std::string& out, std::string_view field);

// The guarded text cell of `text` (before quoting): `text` itself, or an apostrophe and `text`.
// The first byte decides, so a GBK text is guarded as well as its UTF-8 form.
std::string guardedTextCell(std::string_view text);

// The text a guarded text cell (after unquoting) was written from: one leading apostrophe
// dropped, when there is one.
std::string_view unguardedTextCell(std::string_view cell);

}  // namespace exchange
