/*
 * Carries a bill import through its steps. readBill opens the file under kImportByteLimit and
 * parses it; planBill gathers the ledger's categories, the category rules, the unticked row keys
 * and the accounts into a PlanContext and plans against the session's entry source.
 * addPlannedCategories and then commitImport do the writing, categories before entries. The
 * unticked row keys live in one section of the settings file, where readUntickedRows reads them
 * and rememberUntickedRows updates them.
 */
#include "exchange/import_flow.h"

#include <algorithm>

#include "exchange/exchange_files.h"
#include "ledger/entries/gbk.h"
#include "ledger/settings/categories.h"
#include "ledger/settings/category_rules.h"
#include "ledger/settings/starter_categories.h"

namespace exchange {

bool readBill(store::FileAccess& files, const std::string& path, const std::string& shownName,
              ParsedFile& parsed, std::string& error, const ReadWatch& watch) {
    // Reset first, so a failed read leaves no rows from an earlier call.
    parsed = ParsedFile();
    UserFileSource source;
    if (!source.open(path, kImportByteLimit, error, files)) {
        error = shownName + "：" + error;
        return false;
    }
    ImportError bad;
    if (!parseImportFile(source, parsed, bad, watch)) {
        // A cancel gives an empty error, which is how the caller can tell a stop from a failure.
        error = bad.cancelled ? std::string() : importErrorText(shownName, bad);
        return false;
    }
    return true;
}

bool planBill(ledger::Session& session, PreparedImport& out, std::string& error) {
    const ledger::Categories& categories = session.categories();
    PlanContext context;
    context.categories = ledger::readCategories(categories, ledger::readCategoryCount(categories));
    context.rules = ledger::readCategoryRules(session.files(), session.settingsPath());
    context.unticked = readUntickedRows(session.files(), session.settingsPath());
    // The rows go into the file's accounts; a file without them has the starter set.
    context.accounts = session.accounts().accounts;
    // The entries in memory: the duplicate check and the categories learned cost no walk of the
    // file when it is unchanged since their last read.
    if (!planImport(session.entrySource(), context, out.parsed, out.plan, error)) return false;
    // The ledger's categories keep their order and the plan's new ones follow only when absent:
    // ledger [A, B] with new [B, C] gives [A, B, C].
    out.categories = std::move(context.categories);
    for (const std::string& c : out.plan.newCategories) {
        if (std::find(out.categories.begin(), out.categories.end(), c) == out.categories.end()) {
            out.categories.push_back(c);
        }
    }
    return true;
}

std::unordered_set<std::string> readUntickedRows(store::FileAccess& files,
                                                 const std::string& settingsPath) {
    std::unordered_set<std::string> out;
    // Only the keys count; each value is ignored.
    for (auto& [key, value] :
         ledger::readProfileSection(files, settingsPath, std::string(kUntickedSection)).entries) {
        out.insert(key);
    }
    return out;
}

bool rememberUntickedRows(store::FileAccess& files, const std::string& settingsPath,
                          const std::vector<std::string>& unticked,
                          const std::vector<std::string>& ticked) {
    const std::string section(kUntickedSection);
    const auto held = ledger::readProfileSection(files, settingsPath, section).entries;
    std::unordered_set<std::string> there;
    for (const auto& [key, value] : held) there.insert(key);
    std::vector<ledger::ProfileChange> changes;
    // Ticked keys are removed first. A key in both lists is queued for removal and then for
    // setting again, in that order.
    for (const std::string& k : ticked) {
        if (there.erase(k) > 0) changes.push_back({section, k, std::nullopt});
    }
    size_t added = 0;
    for (const std::string& k : unticked) {
        // A key must read back as itself: an order number is letters and digits.
        if (k.empty() || k.find_first_of("=;[]\r\n ") != std::string::npos) continue;
        if (there.insert(k).second) {
            changes.push_back({section, k, "1"});
            ++added;
        }
    }
    // The oldest go first when there are too many.
    size_t over = there.size() > kUntickedRowLimit ? there.size() - kUntickedRowLimit : 0;
    for (const auto& [key, value] : held) {
        if (over == 0) break;
        if (there.erase(key) > 0) {
            changes.push_back({section, key, std::nullopt});
            --over;
        }
    }
    // Nothing changed means no rewrite of the settings file.
    if (changes.empty()) return true;
    return ledger::writeProfileStrings(files, settingsPath, changes);
}

bool addPlannedCategories(ledger::Session& session, const std::vector<std::string>& names,
                          std::string& error) {
    if (names.empty()) return true;
    // Only WriteFailed is an error; every other result counts as done.
    if (ledger::addCategoriesOnce(session.categories(), session.categoryBoxList(), names) ==
        ledger::AddResult::WriteFailed) {
        error = "添加类别失败：" +
                ledger::gbkToUtf8(store::errorText(session.categories().lastWriteError));
        return false;
    }
    session.followCategoryBox();
    return true;
}

bool commitImport(ledger::Session& session, std::vector<ledger::Entry>& entries,
                  std::string& error) {
    const store::Status s = session.addEntries(entries, kImportStep);
    if (s == store::Status::Ok) return true;
    error = importFailureText(s);
    return false;
}

std::string importFailureText(store::Status why) {
    // The store's error text is GBK and is converted to UTF-8 here.
    return "写入账本失败：" + ledger::gbkToUtf8(store::errorText(why));
}

}  // namespace exchange
