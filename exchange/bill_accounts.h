#pragma once

// Which of the household's accounts a bill's row goes into, and the two sides of a move between
// them. Only accounts the list holds are ever named: a row whose wallet or card matches none goes
// to the account of the file's own wallet (微信 for a WeChat Pay bill, 支付宝 for an Alipay one,
// 银行卡 for a card's statement), so an import never makes up an account; where the list has
// none of those either, the plan puts the row into the list's first account.
//
// - A wallet's own money (零钱, 零钱通; 余额, 余额宝, 账户余额) is the wallet's account.
// - 花呗 is an account named with 花呗, when the list has one.
// - A card ("招商银行(1234)", "工商银行信用卡", a card's tail "5678") is the account whose name
//   holds its four-digit tail, else one that names its bank (招商银行 or 招行), a debt account
//   first for a credit card and an asset first for any other; else 银行卡.
// - A card statement's rows are the account of that bank's card of the statement's kind.
// - This program's own export keeps the accounts it names.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/bill_import.h"
#include "ledger/settings/accounts.h"

namespace exchange {

class BillAccounts {
  public:
    // `accounts`: the settings file's list, or the starter set when it has none. Hidden accounts
    // take no new rows.
    explicit BillAccounts(std::vector<ledger::Account> accounts);

    // The names rows may be put into (GBK), in the list's order.
    const std::vector<std::string>& names() const { return names_; }
    bool holds(std::string_view name) const;

    // The account of the file's own wallet or card: 微信, 支付宝, the statement's card; empty for
    // this program's own file and when the list has none of them.
    std::string fileAccount(RowSource source, std::string_view cardTail = {}) const;
    // The account a row's money left or came into: what it was paid with (GBK), else the file's
    // own.
    std::string rowAccount(RowSource source, std::string_view paidWith,
                           std::string_view cardTail = {}) const;
    // The account a text naming a card stands for (GBK), 银行卡 when it matches none; nullopt
    // when the text names no card at all.
    std::optional<std::string> cardAccount(std::string_view text) const;
    // The debt account a repayment goes to: 花呗's, or the credit card's the text names (GBK),
    // or that of `bank`'s credit card (UTF-8, for a statement's repayment of its own bank's card);
    // empty when none can be told.
    std::string debtAccount(std::string_view text, std::string_view bank = {}) const;

  private:
    struct Named {
        ledger::Account account;
        std::string utf8;  // the name in UTF-8, for matching
    };
    std::string byCard(const std::string& bank, const std::string& tail, bool debt,
                       bool strict) const;
    std::string named(std::string_view word) const;
    std::vector<Named> accounts_;
    std::vector<std::string> names_;
};

// The two sides of a move between the household's own accounts that a bill left out: a
// withdrawal, a top-up, a move into 零钱通 or 余额宝, a repayment. Empty sides when either
// cannot be told or both are the same account.
struct MoveSides {
    std::string from, to;  // GBK
    bool known() const { return !from.empty() && !to.empty() && from != to; }
};
MoveSides moveSides(const LeftOutRow& row, const BillAccounts& accounts);

// The bank a statement of `source` is of (UTF-8), empty for a wallet's bill or the own file.
std::string_view statementBank(RowSource source);

}  // namespace exchange
