#pragma once

// The balances of balances.h without a walk of every entry: each account's movement per day, kept
// from the entries in memory, so that the balances as of a day are the opening balances plus a
// sum over the days up to it, whatever the ledger's size.
//
// Definition: a cell is one account name's movement on one day, in fen as an asset (income and a
// transfer in add, an expense and a transfer out take), with how many entries moved it and the
// first of them in the day's order (its serial, and which side of a transfer).
//
// This instance's writes reach the cells through the change feed they are told to; what the
// entries in memory read again (another instance's write, a batch, a write they could not
// follow) is noticed by their count of reads, and the cells are built again from them.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ledger/entries/entry_changes.h"
#include "ledger/index/entry_index.h"
#include "ledger/insight/balances.h"

namespace ledger {

class BalanceSums final : public EntryChangeListener {
  public:
    // Keeps the cells of `index`'s entries; `index` outlives it and is told of every change
    // before this is (subscribed to the feed first).
    explicit BalanceSums(EntryIndex& index) : index_(index) {}
    BalanceSums(const BalanceSums&) = delete;
    BalanceSums& operator=(const BalanceSums&) = delete;

    // The same answer as balancesOn(index, accounts, day): refreshes the entries in memory, builds
    // the cells again when they were read again, then sums the days up to `day`. Not complete
    // when the entries could not be read.
    Balances on(const std::vector<Account>& accounts, const Date& day);

    void entryAdded(const Entry& added) override;
    void entryChanged(const Entry& before, const Entry& after) override;
    void entryDeleted(const Entry& removed) override;

  private:
    struct Cell {
        uint32_t name;  // index into names_
        int64_t fen = 0;
        int32_t entries = 0;
        int32_t firstSerial = INT32_MAX;
        uint8_t firstSide = 0;  // 0 the entry's account, 1 a transfer's 转入账户
    };
    // Moves the cells by an entry once (sign 1) or takes it back (sign -1); with `counts` false
    // only the amounts move, the entries and their first staying as they are.
    void move(int64_t day, bool income, float amount, std::string_view account,
              std::string_view toAccount, int32_t serial, int sign, bool counts = true);
    void moveCell(int64_t day, std::string_view name, int64_t fen, int sign, int32_t serial,
                  uint8_t side, bool counts);
    bool rebuild();
    uint32_t nameId(std::string_view name);

    EntryIndex& index_;
    // The index's count of reads the cells were built at; -1: not built.
    int64_t builtAt_ = -1;
    // A cell lost the entry that was its first while others remain: its first is not known
    // without a walk, so the next answer builds again.
    bool stale_ = true;
    std::map<int64_t, std::vector<Cell>> days_;  // by dayKey
    std::vector<std::string> names_;
    std::unordered_map<std::string, uint32_t> nameIds_;
};

}  // namespace ledger
