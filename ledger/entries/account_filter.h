#pragma once

// Which entries a view limited to one account shows: those whose money came into or left that
// account, a transfer on either of its sides. An entry without an account is 现金's. The
// totals of such a view still pass over transfers, as every total does.

#include <string>
#include <string_view>

#include "ledger/entries/ledger_schema.h"

namespace ledger {

// The account an entry's 账户 text counts under: the text, or 现金 when it is empty.
inline std::string_view effectiveAccount(std::string_view stored) {
    return stored.empty() ? std::string_view(kDefaultAccount) : stored;
}

// One account (GBK) to limit a view to; empty for every account.
class AccountFilter {
  public:
    AccountFilter() = default;
    explicit AccountFilter(std::string name) : name_(std::move(name)) {}
    bool all() const { return name_.empty(); }
    const std::string& name() const { return name_; }
    // Whether an entry of these accounts (`toAccount` empty unless a transfer) is shown.
    bool passes(std::string_view account, std::string_view toAccount) const {
        if (name_.empty()) return true;
        return effectiveAccount(account) == name_ || (!toAccount.empty() && toAccount == name_);
    }

  private:
    std::string name_;
};

}  // namespace ledger
