#pragma once

// The accounts the window of a recurring rule offers: the visible accounts of the settings file
// (the starter set while it has none), and for a new rule the one its entries are added in by
// default, the account the day page has chosen for that kind (the one it last added in when the
// page shows the other kind), else the first account.

#include <string>
#include <vector>

namespace ledger {
class Session;
}

namespace ui {

struct RuleAccounts {
    std::vector<std::string> shown;  // GBK, in the list's order
    std::string forExpense;          // a new rule's account, by its kind; empty when none shown
    std::string forIncome;
};

// Reads the settings file's accounts and the day page's choices of `session`, whose window is
// attached.
RuleAccounts ruleAccounts(ledger::Session& session);

}  // namespace ui
