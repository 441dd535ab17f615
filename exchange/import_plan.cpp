#include "exchange/import_plan.h"

#include <cstring>
#include <unordered_map>

#include "ledger/entries/entry_match.h"
#include "ledger/entries/gbk.h"
#include "ledger/entries/ledger_schema.h"
#include "ledger/entries/value_texts.h"
#include "ledger/settings/categories.h"

namespace exchange {

namespace {

std::string itemKey(bool income, std::string_view item) {
    std::string k(1, income ? '1' : '0');
    k += item;
    return k;
}

// The category's name without its mode word: "餐饮开支" -> "餐饮".
std::string stem(const std::string& category, bool income) {
    std::string s = category;
    const std::string_view word = income ? ledger::kIncomeWord : ledger::kExpenseWord;
    const size_t at = s.find(word);
    if (at != std::string::npos) s.erase(at, word.size());
    return s;
}

}  // namespace

CategoryChooser::CategoryChooser(std::vector<std::string> categories)
    : categories_(std::move(categories)) {}

void CategoryChooser::noteUse(bool income, std::string_view item, std::string_view category,
                              int32_t serial) {
    auto [it, inserted] = lastUsed_.try_emplace(itemKey(income, item));
    if (!inserted && it->second.serial > serial) return;
    it->second.serial = serial;
    it->second.category = category;
}

std::vector<std::string> CategoryChooser::categoriesOf(bool income) const {
    const ledger::LedgerMode mode =
        income ? ledger::LedgerMode::Income : ledger::LedgerMode::Expense;
    std::vector<std::string> out;
    for (const std::string& c : categories_) {
        if (ledger::offeredInMode(c, mode)) out.push_back(c);
    }
    return out;
}

std::string CategoryChooser::choose(const ImportRow& row) const {
    const ledger::Entry& e = row.entry;
    if (auto it = lastUsed_.find(itemKey(e.income, e.item)); it != lastUsed_.end()) {
        return it->second.category;
    }
    const std::vector<std::string> offered = categoriesOf(e.income);
    if (!row.billCategory.empty()) {
        for (const std::string& c : offered) {
            const std::string name = stem(c, e.income);
            if (name.empty()) continue;
            // textFind never matches from the second byte of a two-byte character.
            if (ledger::textFind(row.billCategory, name) > 0 ||
                ledger::textFind(name, row.billCategory) > 0) {
                return c;
            }
        }
    }
    return offered.empty() ? std::string() : offered.front();
}

bool planImport(store::RecordStore& s, const std::vector<std::string>& categories,
                const ParsedFile& parsed, ImportPlan& plan, std::string& error) {
    ledger::StoreEntrySource source(s);
    return planImport(source, categories, parsed, plan, error);
}

bool planImport(ledger::EntrySource& source, const std::vector<std::string>& categories,
                const ParsedFile& parsed, ImportPlan& plan, std::string& error) {
    plan = ImportPlan();
    plan.leftOut = parsed.leftOut;
    CategoryChooser chooser(categories);
    // How many of each entry the ledger holds: a row of the file uses one of them up.
    std::unordered_map<std::string, int> held;
    held.reserve(1024);
    const bool read = source.forEachEntry({}, [&](const ledger::EntryRef& v) {
        ++held[ledger::paymentKey(v.income, v.date, v.time, v.item, v.amount)];
        chooser.noteUse(v.income, v.item, v.category, v.serial);
        return true;
    });
    if (!read) {
        error =
            "读取账本失败：" + ledger::gbkToUtf8(store::errorText(store::RecordStore::lastError()));
        return false;
    }
    for (const ImportRow& row : parsed.rows) {
        const ledger::Entry& e = row.entry;
        // Compared as the store keeps them: a text cut at its field's width and at a NUL inside
        // it, so that a bill row stored cut is found again at the next import.
        auto it = held.find(ledger::paymentKey(e));
        if (it != held.end() && it->second > 0) {
            --it->second;
            ++plan.duplicates;
            continue;
        }
        PlannedEntry p{row.line, e};
        if (!row.keepsCategory) p.entry.category = chooser.choose(row);
        p.entry.serial = 0;
        plan.toAdd.push_back(std::move(p));
    }
    return true;
}

}  // namespace exchange
