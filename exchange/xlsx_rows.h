#pragma once

// The rows of a workbook's first sheet, as the import reads a bill downloaded as XLSX: the zip
// opened from memory by minizip, its XML read by expat. Every cell comes out as text: a shared or
// inline string as written, a number as its decimal text (a date or time cell is its serial
// number; the bill's reader knows which columns hold times). Whatever the bytes, what is held is
// bounded: a part of the zip past kXlsxPartLimit (as declared or as it inflates), a sheet of more
// than kXlsxColumnLimit columns, a cell past the import's cell limit, a sheet past kXlsxRowLimit
// rows or a workbook of more than kXlsxSharedStringLimit shared texts is refused.

#include <cstddef>
#include <functional>
#include <string_view>

#include "exchange/bill_import.h"
#include "exchange/csv_text.h"

namespace exchange {

inline constexpr size_t kXlsxPartLimit = 32 * 1024 * 1024;
inline constexpr int kXlsxColumnLimit = 256;
inline constexpr int kXlsxRowLimit = 1048576;
inline constexpr size_t kXlsxSharedStringLimit = 1048576;

// Whether `bytes` begin as a zip archive does ("PK\3\4").
bool looksLikeZip(std::string_view bytes);

// Hands each row of the first sheet to `sink` in order, its line being the sheet's row number;
// rows the sheet leaves out are not handed on. False with `error` when the bytes are no workbook
// or a limit is passed; `sink` may have seen rows before that.
bool readXlsxRows(std::string_view zipBytes, const std::function<void(const CsvRow&)>& sink,
                  ImportError& error);

}  // namespace exchange
