#include "exchange/import_flow.h"

#include "exchange/exchange_files.h"
#include "ledger/entries/gbk.h"
#include "ledger/settings/categories.h"

namespace exchange {

bool readBill(store::FileAccess& files, const std::string& path, const std::string& shownName,
              ParsedFile& parsed, std::string& error, const ReadWatch& watch) {
    parsed = ParsedFile();
    UserFileSource source;
    if (!source.open(path, kImportByteLimit, error, files)) {
        error = shownName + "：" + error;
        return false;
    }
    ImportError bad;
    if (!parseImportFile(source, parsed, bad, watch)) {
        error = bad.cancelled ? std::string() : importErrorText(shownName, bad);
        return false;
    }
    return true;
}

bool planBill(ledger::Session& session, PreparedImport& out, std::string& error) {
    const ledger::Categories& categories = session.categories();
    out.categories = ledger::readCategories(categories, ledger::readCategoryCount(categories));
    // The entries in memory: the duplicate check and the categories learned cost no walk of the
    // file when it is unchanged since their last read.
    return planImport(session.entrySource(), out.categories, out.parsed, out.plan, error);
}

bool commitImport(ledger::Session& session, std::vector<ledger::Entry>& entries,
                  std::string& error) {
    const store::Status s = session.addEntries(entries, kImportStep);
    if (s == store::Status::Ok) return true;
    error = importFailureText(s);
    return false;
}

std::string importFailureText(store::Status why) {
    return "写入账本失败：" + ledger::gbkToUtf8(store::errorText(why));
}

}  // namespace exchange
