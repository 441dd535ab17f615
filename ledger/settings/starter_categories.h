#pragma once

// The categories a new ledger may start with, and a category named by its plain word ("餐饮")
// with the mode it belongs to.

#include <string>
#include <vector>

#include "ledger/entries/ledger_mode.h"
#include "ledger/entries/text_list.h"
#include "ledger/settings/categories.h"

namespace ledger {

// The starter set: the expense categories a household's spending falls into, then the income
// ones, each already holding its mode's word.
const std::vector<std::string>& starterCategories();

// Adds every starter category the file does not hold yet, in one atomic rewrite of the settings
// file (the count raised once), and appends them to `box`. On failure nothing is written or
// appended and the result is WriteFailed, with the reason in c.lastWriteError. The undo history
// is not told: the set is taken or left as one choice at a first start.
AddResult addStarterCategories(Categories& c, TextList& box);

// Adds every category of `names` the file does not hold yet, as addStarterCategories adds the
// starter set (one atomic rewrite, the count raised once); AlreadyThere when it holds them all.
AddResult addCategoriesOnce(Categories& c, TextList& box, const std::vector<std::string>& names);

// The name a category is stored under when the user names it `plain` for `mode`: `plain` itself
// when it already holds "收入" or "开支", else `plain` followed by the mode's word ("餐饮" in
// expense mode is "餐饮开支"), so that every program reading the file puts it in its mode.
// Spaces around the name are dropped.
std::string categoryNameFor(const std::string& plain, LedgerMode mode);

}  // namespace ledger
