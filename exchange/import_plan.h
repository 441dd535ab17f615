#pragma once

// What an import adds to the ledger: the rows of a parsed file less those the ledger already
// holds, each in its account (bill_accounts.h) with its category chosen. Nothing is ever added
// twice: an entry equal to one in the ledger (kind, date, time text, item, amount, account; a
// transfer's both accounts) is skipped, while equal rows inside one file are counted, so the
// ledger ends with as many of them as the file holds. The same entry in another account is
// another entry.
//
// A move between the household's own accounts (a withdrawal, a top-up, a repayment) becomes a
// transfer when both its sides can be told, and stays left out when not.
//
// The same payment in a wallet's bill and a card's statement is counted once (the other row is
// on the same day or the day before or after, with the same amount):
// - A wallet's row paid by card is the wallet's expense and a transfer from the card into the
//   wallet; left out when the ledger holds the card's row for it (an expense from the card).
// - A card's row paid through WeChat Pay or Alipay is left out when the ledger holds the card's
//   transfer into the wallet for it, becomes that transfer when the ledger holds the wallet's
//   expense alone, is left out when the ledger holds the payment as an expense of no wallet (as
//   imported before entries had accounts), and is an expense of the card otherwise.
//
// Definition: the category order. A row's category is, of the categories offered in its mode:
// (1) that of the first category rule whose word its counterparty or item holds; (2) the one this
// ledger last used for the same item, or for an item equal to its counterparty; (3) the one the
// built-in table maps the bill's own category to (餐饮美食 -> the category with 餐饮 in its name,
// 交通出行 -> 交通, 充值缴费 -> 水电 or 话费, 转账红包 -> 人情 ...), or failing that its item or
// counterparty (滴滴 -> 交通, 电费 -> 水电, 学费 -> 教育 ...); (4) the mode's first category.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "exchange/bill_import.h"
#include "ledger/entries/entry.h"
#include "ledger/index/entry_source.h"
#include "ledger/settings/accounts.h"
#include "ledger/settings/category_rules.h"
#include "store/record_store.h"

namespace exchange {

struct PlannedEntry {
    int line = 0;  // the file's line the entry comes from
    ledger::Entry entry;
    std::string counterparty;  // GBK
    RowSource source = RowSource::Own;
    std::string rowKey;   // what the row is remembered by when the user unticks it
    bool ticked = true;   // false for a row the user unticked at an import before
    bool refund = false;  // a refund with no purchase in the file (a negative expense)
    bool fee = false;
    // The account the row goes into (entry.account) may be changed in the preview; a transfer's
    // (entry.toAccount set: a move between own accounts, a card's side of a wallet's payment)
    // may not.
};

struct ImportPlan {
    std::vector<PlannedEntry> toAdd;
    int duplicates = 0;                   // rows the ledger already holds
    int leftOut = 0;                      // rows left out for any other reason
    std::vector<LeftOutRow> leftOutRows;  // every row left out, duplicates too, in file order
    // Categories the import adds before its entries (GBK): the starter set into a ledger with
    // none, 手续费开支 when a fee comes and no category holds 手续费.
    std::vector<std::string> newCategories;
    bool starterSet = false;  // newCategories is the starter set
    // The accounts rows may be put into (GBK), in the list's order.
    std::vector<std::string> accounts;
};

// What the plan knows besides the ledger's entries.
struct PlanContext {
    std::vector<std::string> categories;  // the ledger's, GBK, in file order
    std::vector<ledger::CategoryRule> rules;
    std::unordered_set<std::string> unticked;  // row keys the user unticked before
    // The settings file's accounts; empty for the starter set (现金, 银行卡, 微信, 支付宝).
    std::vector<ledger::Account> accounts;
};

// The key a row is remembered by: the bill's order number, else a digest of its source, day,
// time, amount and item.
std::string rowKey(const ImportRow& row);

// Chooses a bill row's category in the category order above.
class CategoryChooser {
  public:
    explicit CategoryChooser(std::vector<std::string> categories,
                             std::vector<ledger::CategoryRule> rules = {});
    // Learns that the ledger used `category` for `item` of this kind in the entry of `serial`;
    // the entry added last (the highest serial) wins, whatever order the uses are noted in.
    void noteUse(bool income, std::string_view item, std::string_view category,
                 int32_t serial = INT32_MAX);
    std::string choose(const ImportRow& row) const;
    // The ledger's categories of the mode, in file order (what the preview offers).
    std::vector<std::string> categoriesOf(bool income) const;

  private:
    std::string offered(bool income, const std::string& category) const;
    std::string byTable(bool income, const std::string& text, bool billColumn) const;
    std::vector<std::string> categories_;
    std::vector<std::string> offered_[2];  // categoriesOf(false), categoriesOf(true)
    std::vector<ledger::CategoryRule> rules_;
    struct Use {
        int32_t serial = 0;
        std::string category;
    };
    std::unordered_map<std::string, Use> lastUsed_;  // kind and item -> the last use
};

// Plans the import of `parsed` into the ledger whose entries `source` holds. One walk of the
// entries. False with `error` (UTF-8) when they cannot be read.
bool planImport(ledger::EntrySource& source, const PlanContext& context, const ParsedFile& parsed,
                ImportPlan& plan, std::string& error);
bool planImport(ledger::EntrySource& source, const std::vector<std::string>& categories,
                const ParsedFile& parsed, ImportPlan& plan, std::string& error);
// As above, walking the open store itself.
bool planImport(store::RecordStore& s, const std::vector<std::string>& categories,
                const ParsedFile& parsed, ImportPlan& plan, std::string& error);

}  // namespace exchange
