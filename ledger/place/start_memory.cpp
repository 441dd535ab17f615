#include "ledger/place/start_memory.h"

#include <filesystem>
#include <sstream>

#include "ledger/place/ledger_folder.h"
#include "store/whole_file.h"

namespace ledger {
namespace {

// A memory file of more than this is none the program wrote.
constexpr size_t kStartMemoryLimit = 4096;

std::filesystem::path memoryPath(const std::string& configFolder) {
    return store::pathFromUtf8(configFolder) / kStartMemoryFile;
}

}  // namespace

StartMemory readStartMemory(store::FileAccess& files, const std::string& configFolder) {
    StartMemory m;
    if (configFolder.empty()) return m;
    std::string bytes;
    if (store::readWholeFile(files, memoryPath(configFolder), kStartMemoryLimit, bytes) !=
        store::Status::Ok) {
        return m;
    }
    std::istringstream in(bytes);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line == "mode=income") m.mode = LedgerMode::Income;
        if (line == "mode=expense") m.mode = LedgerMode::Expense;
        if (line == "starter-offered=1") m.starterOffered = true;
    }
    return m;
}

store::Status writeStartMemory(store::FileAccess& files, const std::string& configFolder,
                               const StartMemory& memory) {
    if (configFolder.empty()) return store::Status::BadPath;
    if (store::Status s = makeFolders(files, configFolder); s != store::Status::Ok) return s;
    std::string bytes = isIncome(memory.mode) ? "mode=income\n" : "mode=expense\n";
    if (memory.starterOffered) bytes += "starter-offered=1\n";
    return store::replaceWholeFile(files, memoryPath(configFolder), bytes);
}

}  // namespace ledger
