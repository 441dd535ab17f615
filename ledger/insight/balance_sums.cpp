/*
 * Keeps each account name's movement per day as cells, so balances as of a day need no walk of
 * every entry. The change feed reaches the cells through entryAdded, entryDeleted and
 * entryChanged, which call move and then moveCell. nameId maps names to ids that live in names_
 * and nameIds_; rebuild clears the days but not the names. `on` refreshes the index and rebuilds
 * the cells when stale_ is set or the index's read count moved. It then sums each name's days up
 * to the asked day and orders the unlisted names by first use.
 */
#include "ledger/insight/balance_sums.h"

#include <algorithm>
#include <climits>
#include <tuple>

#include "ledger/entries/account_filter.h"
#include "ledger/entries/fen.h"
#include "ledger/entries/ledger_schema.h"

namespace ledger {

// Ids are positions in names_, handed out in order of first sight and never taken back. A cell's
// name therefore stays valid across rebuild, and `on` can size its vectors by names_.size().
uint32_t BalanceSums::nameId(std::string_view name) {
    std::string key(name);
    auto it = nameIds_.find(key);
    if (it != nameIds_.end()) return it->second;
    const auto id = static_cast<uint32_t>(names_.size());
    names_.push_back(key);
    nameIds_.emplace(std::move(key), id);
    return id;
}

// A day's cells are searched linearly. A new cell starts with no fen, no entries and firstSerial
// INT32_MAX, so the first counted entry always becomes its first.
void BalanceSums::moveCell(int64_t day, std::string_view name, int64_t fen, int sign,
                           int32_t serial, uint8_t side, bool counts) {
    const uint32_t id = nameId(name);
    std::vector<Cell>& cells = days_[day];
    auto it = std::find_if(cells.begin(), cells.end(), [&](const Cell& c) { return c.name == id; });
    if (it == cells.end()) {
        cells.push_back({id});
        it = cells.end() - 1;
    }
    Cell& c = *it;
    // Taking an entry back moves the same fen the other way. For example, an expense of 12.50 adds
    // -1250 and its deletion adds 1250.
    c.fen = addFen(c.fen, sign > 0 ? fen : -fen);
    if (!counts) return;
    if (sign > 0) {
        ++c.entries;
        // A lower serial wins; for equal serials, side 0 wins over side 1. For example, a first of
        // (7,1) meeting (7,0) becomes (7,0).
        if (std::tie(serial, side) < std::tie(c.firstSerial, c.firstSide)) {
            c.firstSerial = serial;
            c.firstSide = side;
        }
        return;
    }
    --c.entries;
    // The last counted entry leaving erases the cell, and an empty day is erased too, so `on`
    // walks only days that hold cells.
    if (c.entries <= 0) {
        cells.erase(it);
        if (cells.empty()) days_.erase(day);
    } else if (serial == c.firstSerial && side == c.firstSide) {
        stale_ = true;
    }
}

// A transfer moves two cells by the same fen: side 0 takes from the effective account and side 1
// adds to toAccount.
void BalanceSums::move(int64_t day, bool income, float amount, std::string_view account,
                       std::string_view toAccount, int32_t serial, int sign, bool counts) {
    const int64_t fen = toFen(amount);
    if (!toAccount.empty()) {
        moveCell(day, effectiveAccount(account), -fen, sign, serial, 0, counts);
        moveCell(day, toAccount, fen, sign, serial, 1, counts);
    } else {
        moveCell(day, effectiveAccount(account), income ? fen : -fen, sign, serial, 0, counts);
    }
}

void BalanceSums::entryAdded(const Entry& e) {
    move(dayKey(e.date), e.income, e.amount, e.account, e.toAccount, e.serial, 1);
}

void BalanceSums::entryDeleted(const Entry& e) {
    move(dayKey(e.date), e.income, e.amount, e.account, e.toAccount, e.serial, -1);
}

void BalanceSums::entryChanged(const Entry& before, const Entry& after) {
    // A change of the amount alone (the common save) leaves every cell's entries and first as
    // they are; one that moves the entry to another account takes it out and puts it in.
    const bool sameCells = dayKey(before.date) == dayKey(after.date) &&
                           before.income == after.income &&
                           effectiveAccount(before.account) == effectiveAccount(after.account) &&
                           before.toAccount == after.toAccount;
    // When the cells stay the same, the old entry is taken back with counts false, so only fen
    // moves. For example, an expense going from 10 to 12 gives +1000 then -1200, a net -200 in the
    // same cell.
    move(dayKey(before.date), before.income, before.amount, before.account, before.toAccount,
         before.serial, -1, !sameCells);
    move(dayKey(after.date), after.income, after.amount, after.account, after.toAccount,
         after.serial, 1, !sameCells);
}

// stale_ is cleared before the walk. A walk that broke off leaves builtAt_ at -1 and returns
// false, and days_ then holds only what it read.
bool BalanceSums::rebuild() {
    days_.clear();
    stale_ = false;
    const bool read = index_.forEachEntry({}, [&](const EntryRef& e) {
        move(dayKey(e.date), e.income, e.amount, e.account, e.toAccount, e.serial, 1);
        return true;
    });
    builtAt_ = read ? index_.reads() : -1;
    return read;
}

Balances BalanceSums::on(const std::vector<Account>& accounts, const Date& day) {
    // If refresh fails, complete stays false and no days are summed. Listed accounts then show
    // only their opening values.
    bool complete = index_.refresh();
    // A rebuild that breaks off also makes the answer incomplete.
    if (complete && (stale_ || builtAt_ != index_.reads())) complete = rebuild();

    // Each name's movement up to `day`, and where it was first used: the day, then the day's order.
    const int64_t last = dayKey(day);
    std::vector<int64_t> moved(names_.size(), 0);
    struct FirstUse {
        // INT64_MAX marks a name not yet used by the asked day.
        int64_t day = INT64_MAX;
        int32_t serial = 0;
        uint8_t side = 0;
    };
    std::vector<FirstUse> first(names_.size());
    if (complete) {
        // std::map iterates in ascending dayKey, so the loop stops at the first day after `last`.
        // A name's first use is recorded on the earliest day that holds its cell.
        for (auto it = days_.begin(); it != days_.end() && it->first <= last; ++it) {
            for (const Cell& c : it->second) {
                moved[c.name] = addFen(moved[c.name], c.fen);
                if (first[c.name].day == INT64_MAX)
                    first[c.name] = {it->first, c.firstSerial, c.firstSide};
            }
        }
    }

    Balances out;
    out.complete = complete;
    std::vector<int64_t> values;  // as assets: a debt's is minus what is owed
    std::vector<bool> listed(names_.size(), false);
    // When a name appears twice in `accounts`, only its first account is kept.
    for (const Account& a : accounts) {
        if (std::any_of(out.accounts.begin(), out.accounts.end(),
                        [&](const AccountBalance& b) { return b.account.name == a.name; })) {
            continue;
        }
        // Values are kept as assets: a debt with openingFen 50000 starts at -50000.
        int64_t value = a.kind == AccountKind::Asset ? a.openingFen : -a.openingFen;
        if (auto it = nameIds_.find(a.name); it != nameIds_.end()) {
            listed[it->second] = true;
            value = addFen(value, moved[it->second]);
        }
        out.accounts.push_back({a, true, 0});
        values.push_back(value);
    }
    // Names only entries know, in the order a walk of the days would first meet them.
    std::vector<uint32_t> unlisted;
    for (uint32_t id = 0; id < names_.size(); ++id) {
        // Only names used up to `day` that no listed account holds are added.
        if (!listed[id] && first[id].day != INT64_MAX) unlisted.push_back(id);
    }
    // Unlisted names are ordered by day, then serial, then side. For example, (day 5, serial 3)
    // comes before (day 5, serial 9).
    std::sort(unlisted.begin(), unlisted.end(), [&](uint32_t a, uint32_t b) {
        return std::tie(first[a].day, first[a].serial, first[a].side) <
               std::tie(first[b].day, first[b].serial, first[b].side);
    });
    for (uint32_t id : unlisted) {
        out.accounts.push_back({{names_[id], AccountKind::Asset, 0, false}, false, 0});
        values.push_back(moved[id]);
    }
    for (size_t i = 0; i < out.accounts.size(); ++i) {
        AccountBalance& b = out.accounts[i];
        // A debt's balance is minus its value: a value of -30000 shows as 30000 owed.
        b.balanceFen = b.account.kind == AccountKind::Asset ? values[i] : -values[i];
        // Net worth sums asset values, so each debt's balance subtracts.
        out.netWorthFen = addFen(out.netWorthFen, values[i]);
    }
    return out;
}

}  // namespace ledger
