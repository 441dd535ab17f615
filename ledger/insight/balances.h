#pragma once

// Each account's balance as of a day and the household's net worth: an account's opening balance
// moved by every entry up to and including that day. Income adds to its account, an expense takes
// from it, a transfer takes from its account and adds to its 转入账户. An asset's balance is what
// it holds; a debt's is what is owed, so spending on it raises it and a transfer into it (a
// repayment) lowers it. Net worth is the assets' balances minus the debts'.
//
// An entry without an account counts under 现金; one whose account is in no list counts under
// its stored name, as an asset, so no entry drops out of the sums.

#include <cstdint>
#include <string>
#include <vector>

#include "ledger/entries/value_texts.h"
#include "ledger/index/entry_source.h"
#include "ledger/settings/accounts.h"

namespace ledger {

struct AccountBalance {
    Account account;     // as listed (a name only entries know: an asset from 0, not listed)
    bool listed = true;  // in the settings file's list (or the starter set, when it has none)
    int64_t balanceFen = 0;
    bool operator==(const AccountBalance&) const = default;
};

struct Balances {
    std::vector<AccountBalance> accounts;  // the list's order, then unlisted names in first use
    int64_t netWorthFen = 0;
    bool complete = false;  // false when the walk broke off: the figures are then not to be shown
};

// The balances at the end of `day`, from `accounts` (the settings file's list, or the starter
// set when it has none) and every entry `source` holds up to `day`.
Balances balancesOn(EntrySource& source, const std::vector<Account>& accounts, const Date& day);

// The balances as tab-separated GBK lines: the header 账户 类型 余额, one line per account
// (a hidden account only while its balance is not 0) with its kind 资产 or 负债 and its balance
// in yuan ("1234.50"), then 净资产, 资产减负债 and the net worth.
std::vector<std::string> balanceLines(const Balances& b);

}  // namespace ledger
