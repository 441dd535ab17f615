#pragma once

// The ledger's table as every record of Database.edb holds it: eleven fields, their widths and
// the record length, and the nine-field table of the files written before entries had accounts.
// Which field holds what is the entry codec's (ledger/entries/entry.h); code elsewhere handles
// entries, never field positions.

#include <cstdint>
#include <filesystem>
#include <string>

#include "store/file_access.h"

namespace ledger {

inline constexpr int kFieldCount = 11;

inline constexpr int32_t kTimeWidth = 8;
inline constexpr int32_t kItemWidth = 200;
inline constexpr int32_t kNoteWidth = 50;
// Holds the longest name the settings page's category box accepts (20 bytes).
inline constexpr int32_t kCategoryWidth = 20;
// An account's name: as long as a category's.
inline constexpr int32_t kAccountWidth = 20;
inline constexpr int32_t kLedgerRecordLength = 279 + kCategoryWidth + 2 * kAccountWidth;
// The table before entries had accounts: the first nine fields alone, in a file of the format's
// first version. The program converts such a file once (ledger_convert.h); it never writes one.
inline constexpr int kNineFieldCount = 9;
inline constexpr int32_t kNineFieldRecordLength = 279 + kCategoryWidth;
// The account every entry of a converted file is given, and the one an entry without an account
// counts under (GBK 现金).
inline constexpr char kDefaultAccount[] = "\xcf\xd6\xbd\xf0";
// The serial the first entry of a new ledger receives.
inline constexpr int32_t kFirstSerial = 49;

// The bytes of the empty ledger database that a first start writes (908 bytes, no records).
std::string emptyLedgerDatabase();
// The empty ledger of the nine-field table (764 bytes, version 0x00010000): what a backup or a
// ledger made before entries had accounts starts with.
std::string emptyNineFieldDatabase();

// A first start's database: writes the empty ledger database as the new file `path`, complete
// and flushed to the disk before it takes its name. Never replaces a file that is there
// (AccessDenied); on any failure no file is left behind, and the status says why.
store::Status writeEmptyDatabase(store::FileAccess& files, const store::FilePath& path);

}  // namespace ledger
