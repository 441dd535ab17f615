// Which account a bill's row goes into, and the two sides of a move between own accounts: only
// accounts the list holds, the file's own wallet or 银行卡 for a name that matches none.

#include "exchange/bill_accounts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exchange/import_plan.h"
#include "ledger/entries/gbk.h"
#include "tests/exchange/exchange_test_support.h"

namespace {

using exchange::BillAccounts;
using exchange::LeftOutWhy;
using exchange::RowSource;
using exchangetest::gbk;

std::string utf8(const std::string& gbkText) { return ledger::gbkToUtf8(gbkText); }

std::vector<ledger::Account> accountsNamed(const std::vector<std::pair<const char*, bool>>& list) {
    std::vector<ledger::Account> out;
    for (const auto& [name, debt] : list) {
        out.push_back(
            {gbk(name), debt ? ledger::AccountKind::Debt : ledger::AccountKind::Asset, 0, false});
    }
    return out;
}

// A household with cards named by bank and by tail, two credit cards and 花呗.
const BillAccounts& household() {
    static const BillAccounts kAccounts(accountsNamed({{"现金", false},
                                                       {"银行卡", false},
                                                       {"微信", false},
                                                       {"支付宝", false},
                                                       {"工资卡8888", false},
                                                       {"招行储蓄卡", false},
                                                       {"招行信用卡", true},
                                                       {"建设银行信用卡", true},
                                                       {"花呗", true}}));
    return kAccounts;
}

TEST(RowAccount, ByWalletCardAndStatement) {
    const BillAccounts starter(ledger::starterAccounts());
    struct Case {
        const BillAccounts& accounts;
        RowSource source;
        const char* paidWith;
        const char* account;
    };
    for (const Case& c : std::vector<Case>{
             {household(), RowSource::WeChat, "零钱", "微信"},
             {household(), RowSource::WeChat, "零钱通", "微信"},
             {household(), RowSource::WeChat, "", "微信"},  // money received: into 零钱
             {household(), RowSource::Alipay, "余额宝", "支付宝"},
             {household(), RowSource::Alipay, "账户余额", "支付宝"},
             {household(), RowSource::Alipay, "花呗", "花呗"},
             {starter, RowSource::Alipay, "花呗", "支付宝"},  // no 花呗 account: the wallet's
             // A card by its tail first, then by its bank; a credit or debit card of that kind
             // only.
             {household(), RowSource::WeChat, "中国银行(8888)", "工资卡8888"},
             {household(), RowSource::WeChat, "招商银行(1234)", "招行储蓄卡"},
             {household(), RowSource::WeChat, "招商银行信用卡(5678)", "招行信用卡"},
             {household(), RowSource::Alipay, "建设银行信用卡(4321)", "建设银行信用卡"},
             {household(), RowSource::Alipay, "建设银行储蓄卡(4321)", "银行卡"},
             {household(), RowSource::Alipay, "建设银行(4321)", "建设银行信用卡"},
             {household(), RowSource::WeChat, "工商银行(1111)", "银行卡"},
             {starter, RowSource::WeChat, "招商银行(1234)", "银行卡"},
             // A card statement: that bank's card of the statement's kind, else 银行卡.
             {household(), RowSource::CmbDebit, "", "招行储蓄卡"},
             {household(), RowSource::CmbCredit, "5678", "招行信用卡"},
             {household(), RowSource::IcbcDebit, "", "银行卡"},
             {household(), RowSource::IcbcCredit, "", "银行卡"},
             {starter, RowSource::CmbCredit, "5678", "银行卡"},
         }) {
        SCOPED_TRACE(c.paidWith);
        EXPECT_EQ(utf8(c.accounts.rowAccount(c.source, gbk(c.paidWith), gbk(c.paidWith))),
                  c.account);
    }
}

// A list without the file's wallet or 银行卡 never gets them made up: the row takes what the
// list has, and the preview lets the user choose.
TEST(RowAccount, NoAccountIsMadeUp) {
    const BillAccounts own(accountsNamed({{"现金", false}, {"家用卡", false}}));
    EXPECT_EQ(own.rowAccount(RowSource::WeChat, gbk("零钱")), "");
    EXPECT_EQ(own.rowAccount(RowSource::CmbDebit, ""), "");
    EXPECT_FALSE(own.cardAccount(gbk("零钱")).has_value());
    EXPECT_EQ(own.cardAccount(gbk("招商银行(1234)")), std::string());

    // The plan puts such a row into the list's first account, for the preview to change.
    exchange::ParsedFile parsed;
    exchange::ImportError error;
    ASSERT_TRUE(exchange::parseImportFile(
        "交易时间,交易类型,交易对方,商品,收/支,金额(元),支付方式,当前状态,交易单号,商户单号,备注\n"
        "2026-11-30 18:05:09,商户消费,面馆,牛肉面,支出,18.50,零钱,支付成功,1001,,/\n",
        parsed, error));
    exchange::PlanContext context;
    context.accounts = accountsNamed({{"家用卡", false}, {"现金", false}});
    exchangetest::HeldEntries none;
    exchange::ImportPlan plan;
    std::string planError;
    ASSERT_TRUE(exchange::planImport(none, context, parsed, plan, planError));
    ASSERT_EQ(plan.toAdd.size(), 1u);
    EXPECT_EQ(utf8(plan.toAdd[0].entry.account), "家用卡");
}

TEST(MoveSides, WithdrawalsTopUpsAndRepaymentsWhenBothSidesAreKnown) {
    struct Case {
        RowSource source;
        const char* billCategory;
        const char* item;
        const char* counterparty;
        const char* paidWith;
        const char* from;  // empty: stays left out
        const char* to;
    };
    for (const Case& c : std::vector<Case>{
             {RowSource::WeChat, "零钱提现", "", "招商银行(1234)", "零钱", "微信", "招行储蓄卡"},
             {RowSource::WeChat, "零钱充值", "", "", "中国银行(8888)", "工资卡8888", "微信"},
             {RowSource::WeChat, "转入零钱通", "", "", "招商银行(1234)", "招行储蓄卡", "微信"},
             {RowSource::WeChat, "转入零钱通", "", "", "零钱", "", ""},  // within the wallet
             {RowSource::WeChat, "零钱通转出", "", "", "零钱通", "", ""},
             {RowSource::WeChat, "信用卡还款", "招商银行信用卡还款", "", "零钱", "微信",
              "招行信用卡"},
             {RowSource::WeChat, "信用卡还款", "", "工商银行", "零钱", "", ""},  // no such card
             {RowSource::Alipay, "信用借还", "花呗主动还款", "花呗", "余额宝", "支付宝", "花呗"},
             {RowSource::Alipay, "投资理财", "余额宝-转入", "余额宝", "建设银行储蓄卡(4321)",
              "银行卡", "支付宝"},
             {RowSource::Alipay, "提现", "余额提现", "", "", "", ""},  // to no card named
             {RowSource::CmbDebit, "信用卡还款", "招商银行信用卡", "", "", "招行储蓄卡",
              "招行信用卡"},
             {RowSource::CmbDebit, "转账", "转存本人账户", "", "", "", ""},
             {RowSource::CmbCredit, "", "还款", "", "5678", "", ""},  // who paid is not said
         }) {
        SCOPED_TRACE(std::string(c.billCategory) + c.item);
        exchange::LeftOutRow row;
        row.why = LeftOutWhy::OwnMove;
        row.source = c.source;
        row.billCategory = gbk(c.billCategory);
        row.item = gbk(c.item);
        row.counterparty = gbk(c.counterparty);
        row.paidWith = gbk(c.paidWith);
        const exchange::MoveSides sides = exchange::moveSides(row, household());
        EXPECT_EQ(utf8(sides.from), c.from);
        EXPECT_EQ(utf8(sides.to), c.to);
    }
}

}  // namespace
