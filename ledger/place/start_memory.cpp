/*
 * Keeps the start memory as a small line-based file in the configuration folder. readStartMemory
 * turns lines it knows into fields and ignores the rest, while writeStartMemory rebuilds the whole
 * file from a StartMemory and replaces it, so each write drops any line it does not produce.
 */
#include "ledger/place/start_memory.h"

#include <filesystem>
#include <sstream>
#include <string_view>

#include "ledger/place/ledger_folder.h"
#include "store/whole_file.h"

namespace ledger {
namespace {

// A memory file of more than this is none the program wrote.
constexpr size_t kStartMemoryLimit = 4096;
constexpr std::string_view kIncomeAccountKey = "income-account=";
constexpr std::string_view kExpenseAccountKey = "expense-account=";

std::filesystem::path memoryPath(const std::string& configFolder) {
    return store::pathFromUtf8(configFolder) / kStartMemoryFile;
}

}  // namespace

StartMemory readStartMemory(store::FileAccess& files, const std::string& configFolder) {
    StartMemory m;
    // Without a configuration folder nothing is read and the first start's values come back.
    if (configFolder.empty()) return m;
    std::string bytes;
    // A file over the limit, missing or unreadable yields the defaults.
    if (store::readWholeFile(files, memoryPath(configFolder), kStartMemoryLimit, bytes) !=
        store::Status::Ok) {
        return m;
    }
    std::istringstream in(bytes);
    for (std::string line; std::getline(in, line);) {
        // Strips a carriage return so a file with CRLF line ends reads the same.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Each line is tested against every key, so a later "mode=" line overrides an earlier one.
        if (line == "mode=income") m.mode = LedgerMode::Income;
        if (line == "mode=expense") m.mode = LedgerMode::Expense;
        if (line == "starter-offered=1") m.starterOffered = true;
        if (line.starts_with(kIncomeAccountKey))
            m.incomeAccount = line.substr(kIncomeAccountKey.size());
        if (line.starts_with(kExpenseAccountKey)) {
            m.expenseAccount = line.substr(kExpenseAccountKey.size());
        }
    }
    return m;
}

store::Status writeStartMemory(store::FileAccess& files, const std::string& configFolder,
                               const StartMemory& memory) {
    // No configuration folder fails with BadPath before anything on disk is touched.
    if (configFolder.empty()) return store::Status::BadPath;
    if (store::Status s = makeFolders(files, configFolder); s != store::Status::Ok) return s;
    // A mode isIncome rejects is written as "mode=expense".
    std::string bytes = isIncome(memory.mode) ? "mode=income\n" : "mode=expense\n";
    if (memory.starterOffered) bytes += "starter-offered=1\n";
    // A name with a line break would read back as another line: such a name is no account's.
    auto keep = [&](std::string_view key, const std::string& account) {
        // An empty account writes no line and reads back empty, as a first start's.
        if (!account.empty() && account.find_first_of("\r\n") == std::string::npos) {
            bytes += std::string(key) + account + "\n";
        }
    };
    keep(kIncomeAccountKey, memory.incomeAccount);
    keep(kExpenseAccountKey, memory.expenseAccount);
    return store::replaceWholeFile(files, memoryPath(configFolder), bytes);
}

}  // namespace ledger
