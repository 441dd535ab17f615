/*
 * Keeps keyword-to-category rules in one settings section, each stored as two keys "number.field".
 * readCategoryRules groups keys by number in an ordered map, keeps the first value of each field,
 * and drops numbers that lack either field. writeCategoryRules removes every key the section holds
 * and writes the rules numbered from 1, all in one call. putCategoryRule reads, changes or
 * appends, and writes back. ruleCategoryFor returns the category of the first rule whose word the
 * text contains.
 */
#include "ledger/settings/category_rules.h"

#include <algorithm>
#include <map>

#include "ledger/entries/value_texts.h"
#include "ledger/settings/settings_file.h"

namespace ledger {

namespace {

const std::string kWordField = "\xb4\xca";              // 词
const std::string kCategoryField = "\xc0\xe0\xb1\xf0";  // 类别

// An empty value would be skipped on reading and a line break would split the line, so either
// would not read back as written.
bool writable(const std::string& s) {
    return !s.empty() && s.find_first_of("\r\n") == std::string::npos;
}

}  // namespace

std::vector<CategoryRule> readCategoryRules(store::FileAccess& files, const std::string& path) {
    const ProfileSection section =
        readProfileSection(files, path, std::string(kCategoryRuleSection));
    std::map<int32_t, CategoryRule> byNumber;
    for (const auto& [key, value] : section.entries) {
        const size_t dot = key.find('.');
        if (dot == std::string::npos) continue;
        const int32_t n = parseInteger(key.substr(0, dot));
        // The number must round-trip as text: "0.词", "01.词" and "-2.词" are skipped.
        if (n <= 0 || integerText(n) != key.substr(0, dot)) continue;
        const std::string field = key.substr(dot + 1);
        // This creates an entry even for an unknown field. Such entries are dropped below unless
        // both the word and the category are set.
        CategoryRule& r = byNumber[n];
        // The first copy of a key is the one a reader of the file would take.
        if (field == kWordField && r.word.empty()) r.word = value;
        if (field == kCategoryField && r.category.empty()) r.category = value;
    }
    std::vector<CategoryRule> out;
    // The map iterates in ascending number, so numbers with gaps (1, 3, 7) keep their order and
    // are renumbered 1, 2, 3 on the next write.
    for (auto& [n, r] : byNumber) {
        if (!r.word.empty() && !r.category.empty()) out.push_back(std::move(r));
    }
    return out;
}

bool writeCategoryRules(store::FileAccess& files, const std::string& path,
                        const std::vector<CategoryRule>& rules) {
    for (const CategoryRule& r : rules) {
        if (!writable(r.word) || !writable(r.category)) return false;
    }
    const std::string section(kCategoryRuleSection);
    std::vector<ProfileChange> changes;
    // Every key the section holds now goes, then the rules are written afresh by number.
    for (const auto& [key, value] : readProfileSection(files, path, section).entries) {
        changes.push_back({section, key, std::nullopt});
    }
    int32_t n = 0;
    for (const CategoryRule& r : rules) {
        const std::string number = integerText(++n);
        changes.push_back({section, number + "." + kWordField, r.word});
        changes.push_back({section, number + "." + kCategoryField, r.category});
    }
    // An empty section given no rules needs no change, so the file is not touched and the result
    // is true.
    if (changes.empty()) return true;
    return writeProfileStrings(files, path, changes);
}

bool putCategoryRule(store::FileAccess& files, const std::string& path, const CategoryRule& rule) {
    std::vector<CategoryRule> rules = readCategoryRules(files, path);
    // Words are compared byte for byte. A match keeps its position and only its category changes.
    auto it = std::find_if(rules.begin(), rules.end(),
                           [&](const CategoryRule& r) { return r.word == rule.word; });
    if (it != rules.end()) {
        it->category = rule.category;
    } else {
        rules.push_back(rule);
    }
    return writeCategoryRules(files, path, rules);
}

std::string ruleCategoryFor(const std::vector<CategoryRule>& rules, std::string_view text) {
    const std::string t(text);
    for (const CategoryRule& r : rules) {
        // The list order decides: an earlier rule with a shorter word shadows a later rule whose
        // word contains it.
        if (textFind(t, r.word) > 0) return r.category;
    }
    return {};
}

}  // namespace ledger
