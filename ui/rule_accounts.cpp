/*
 * Builds the account choices for a recurring rule's window: the non-hidden accounts of the
 * settings file, or of the starter set when the file holds none, and for each of expense and
 * income the account a new rule starts with.
 */
#include "ui/rule_accounts.h"

#include <algorithm>

#include "ledger/session/session.h"

namespace ui {

RuleAccounts ruleAccounts(ledger::Session& session) {
    RuleAccounts out;
    const ledger::AccountList list = session.accounts();
    for (const ledger::Account& a : list.inFile ? list.accounts : ledger::starterAccounts()) {
        if (!a.hidden) out.shown.push_back(a.name);
    }
    const ledger::DayPage& page = session.dayPage();
    for (const ledger::LedgerMode mode :
         {ledger::LedgerMode::Expense, ledger::LedgerMode::Income}) {
        std::string account =
            page.ledgerMode() == mode ? page.entryInputs().account() : page.preferredAccount(mode);
        // An account that is not among those shown, hidden or absent, falls back to the first
        // shown one, or to empty when none is shown.
        if (std::find(out.shown.begin(), out.shown.end(), account) == out.shown.end()) {
            account = out.shown.empty() ? std::string() : out.shown.front();
        }
        (ledger::isIncome(mode) ? out.forIncome : out.forExpense) = std::move(account);
    }
    return out;
}

}  // namespace ui
