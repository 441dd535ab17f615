#pragma once

// The household's category rules as kept in the settings file: section "类别规则", one pair of
// keys per rule, "<number>.词" (a word looked for in an imported row's counterparty and item)
// and "<number>.类别" (the category the row then gets), GBK. The rules apply in number order; the
// first whose word a row holds wins.
//
//     [类别规则]
//     1.词=滴滴
//     1.类别=交通开支
//
// Every change is one atomic rewrite of the settings file that keeps every other line.

#include <string>
#include <string_view>
#include <vector>

#include "store/file_access.h"

namespace ledger {

inline constexpr std::string_view kCategoryRuleSection =
    "\xc0\xe0\xb1\xf0\xb9\xe6\xd4\xf2";  // 类别规则

struct CategoryRule {
    std::string word;      // GBK
    std::string category;  // GBK
    bool operator==(const CategoryRule&) const = default;
};

// The rules in number order; a number with a missing or empty word or category is passed over.
std::vector<CategoryRule> readCategoryRules(store::FileAccess& files, const std::string& path);

// Writes `rules` as the whole section, numbered from 1, keys of numbers no longer used removed.
// A rule whose word or category is empty or holds a line break is refused (false, nothing
// written). False, with the file as it was, when the write fails.
bool writeCategoryRules(store::FileAccess& files, const std::string& path,
                        const std::vector<CategoryRule>& rules);

// Adds a rule, or changes the category of the rule that has the same word, keeping its place.
bool putCategoryRule(store::FileAccess& files, const std::string& path, const CategoryRule& rule);

// The category of the first rule whose word `text` (GBK) holds, on character boundaries; empty
// when none does.
std::string ruleCategoryFor(const std::vector<CategoryRule>& rules, std::string_view text);

}  // namespace ledger
