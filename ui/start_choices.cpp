/*
 * Turns the memory read once at construction into start decisions, and writes each changed choice
 * back through the hooks. Without a `recall` hook nothing is remembered: the mode falls back to
 * income, the starter set is never offered, and every later change is dropped. A write happens
 * only when a value really differs from the kept one.
 */
#include "ui/start_choices.h"

namespace ui {

StartChoices::StartChoices(const StartHooks& hooks) : hooks_(hooks) {
    // Whether `recall` is set decides, for this object's whole life, whether anything is read or
    // kept.
    remembers_ = static_cast<bool>(hooks_.recall);
    if (remembers_) memory_ = hooks_.recall();
}

ledger::LedgerMode StartChoices::startMode() const {
    return remembers_ ? memory_.mode : ledger::LedgerMode::Income;
}

bool StartChoices::offerStarters(bool ledgerHasCategories) const {
    return remembers_ && !memory_.starterOffered && !ledgerHasCategories;
}

void StartChoices::modeChosen(ledger::LedgerMode mode) {
    if (!remembers_ || memory_.mode == mode) return;
    memory_.mode = mode;
    if (hooks_.remember) hooks_.remember(memory_);
}

std::string StartChoices::accountFor(ledger::LedgerMode mode) const {
    return ledger::isIncome(mode) ? memory_.incomeAccount : memory_.expenseAccount;
}

void StartChoices::accountUsed(ledger::LedgerMode mode, const std::string& account) {
    std::string& kept = ledger::isIncome(mode) ? memory_.incomeAccount : memory_.expenseAccount;
    if (!remembers_ || kept == account) return;
    kept = account;
    if (hooks_.remember) hooks_.remember(memory_);
}

void StartChoices::startersAnswered() {
    if (!remembers_ || memory_.starterOffered) return;
    memory_.starterOffered = true;
    if (hooks_.remember) hooks_.remember(memory_);
}

}  // namespace ui
