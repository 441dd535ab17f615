#pragma once

// The choices a start makes from what the last run left (start_memory.h): the mode the day page
// opens in and whether the starter categories are offered; and the keeping of the user's mode
// and answer for the next start.

#include <string>

#include "ledger/entries/ledger_mode.h"
#include "ui/window_hooks.h"

namespace ui {

class StartChoices {
  public:
    // Reads the memory once through `hooks`, which outlive this.
    explicit StartChoices(const StartHooks& hooks);

    // The mode the last run ended in; a first start's is expense. Income without a memory.
    ledger::LedgerMode startMode() const;
    // Whether the starter set is to be offered, given whether the ledger has any category.
    bool offerStarters(bool ledgerHasCategories) const;

    // The user switched the day page to `mode`; kept when it differs from what is kept.
    void modeChosen(ledger::LedgerMode mode);
    // The account `mode` last added an entry in (GBK), empty when not known.
    std::string accountFor(ledger::LedgerMode mode) const;
    // An entry of `mode` was added in `account`: kept when it differs from what is kept.
    void accountUsed(ledger::LedgerMode mode, const std::string& account);
    // The user took or left the starter set: it is not offered again.
    void startersAnswered();

  private:
    const StartHooks& hooks_;
    bool remembers_ = false;
    ledger::StartMemory memory_;
};

}  // namespace ui
