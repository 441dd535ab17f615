// What the plan makes of a bill's rows: the category order (the user's rules, what the ledger
// last used, the built-in table, the mode's first), the same payment in a wallet's bill and a
// card's statement counted once, the rows unticked before offered unticked again, and the rules
// and unticked rows kept in the settings file without touching its other lines.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "exchange/bill_import.h"
#include "exchange/import_flow.h"
#include "exchange/import_plan.h"
#include "ledger/entries/gbk.h"
#include "ledger/insight/balances.h"
#include "ledger/settings/categories.h"
#include "ledger/settings/category_rules.h"
#include "store/record_store.h"
#include "tests/exchange/exchange_test_support.h"

namespace {

using exchangetest::entry;
using exchangetest::fileBytes;
using exchangetest::gbk;
using exchangetest::LedgerFolder;

std::string billPath(const std::string& name) {
    return std::string(TAMVELO_EXCHANGE_FIXTURES) + "/../bills/" + name;
}

exchange::ParsedFile parsedBill(const std::string& name) {
    exchange::ParsedFile parsed;
    exchange::ImportError error;
    EXPECT_TRUE(exchange::parseImportFile(fileBytes(billPath(name)), parsed, error))
        << error.reason;
    return parsed;
}

exchange::ImportPlan plan(const LedgerFolder& folder, const exchange::ParsedFile& parsed,
                          exchange::PlanContext context = {}) {
    store::RecordStore s;
    EXPECT_TRUE(s.open(folder.ledgerPath()));
    ledger::Categories c{folder.settingsPath()};
    context.categories = ledger::readCategories(c, ledger::readCategoryCount(c));
    ledger::StoreEntrySource source(s);
    exchange::ImportPlan p;
    std::string error;
    EXPECT_TRUE(exchange::planImport(source, context, parsed, p, error)) << error;
    return p;
}

std::string categoryOf(const exchange::ImportPlan& p, const std::string& itemUtf8) {
    for (const auto& planned : p.toAdd) {
        if (ledger::gbkToUtf8(planned.entry.item) == itemUtf8) {
            return ledger::gbkToUtf8(planned.entry.category);
        }
    }
    return "(absent)";
}

const std::vector<std::string> kCategories = {"其它开支", "餐饮开支", "交通开支", "日用开支",
                                              "人情开支", "工资收入", "人情收入"};

// Each step of the order decides only when the ones before it do not.
TEST(CategoryOrder, RulesThenLastUsedThenTheTableThenTheModesFirst) {
    auto lastFruit = entry("王记水果", 20, 1);
    lastFruit.category = gbk("日用开支");
    LedgerFolder folder({lastFruit}, kCategories);
    exchange::PlanContext context;
    context.rules = {{gbk("滴滴"), gbk("日用开支")},   // over the table's 交通
                     {gbk("李四"), gbk("工资收入")}};  // of the other mode: passed over
    const auto p = plan(folder, parsedBill("wechat_2026.csv"), context);
    struct Want {
        const char* item;
        const char* category;
    };
    for (const Want& w : std::vector<Want>{
             {"滴滴快车", "日用开支"},   // (1) the rule
             {"王记水果", "日用开支"},   // (2) the ledger's last use
             {"妈妈", "人情收入"},       // (3) 微信红包 by the table
             {"李四", "人情开支"},       // (3) 转账 by the table, the other mode's rule ignored
             {"超市", "日用开支"},       // (3) the item by the table
             {"退款-京东", "其它开支"},  // (4) the mode's first
             {"零钱提现服务费", "手续费开支"}}) {  // a fee, and no category holds 手续费
        EXPECT_EQ(categoryOf(p, w.item), w.category) << w.item;
    }
    EXPECT_EQ(p.newCategories, std::vector<std::string>{gbk("手续费开支")});
    EXPECT_FALSE(p.starterSet);
}

// The same payment, once through the wallet and once on the card's statement, is counted once,
// whichever comes first; a card payment with no twin in the ledger is kept.
TEST(SamePaymentTwice, TheCardsRowOfAWalletPaymentIsLeftOut) {
    // The wallet's bill first: its 滴滴 ride of 26.00 on 2026-01-05 is in the ledger.
    auto ride = entry("滴滴快车", 26, 5);
    ride.date = {2026, 1, 5};
    LedgerFolder folder({ride}, kCategories);
    const auto card = plan(folder, parsedBill("cmb_debit.csv"));
    EXPECT_EQ(categoryOf(card, "滴滴出行"), "(absent)");
    ASSERT_FALSE(card.leftOutRows.empty());
    EXPECT_EQ(card.leftOutRows.front().why, exchange::LeftOutWhy::CardTwin);
    EXPECT_EQ(card.leftOutRows.front().line, 7);
    EXPECT_EQ(card.duplicates, 0);

    // No such payment in the ledger: the card's row is what there is of it.
    LedgerFolder empty({}, kCategories);
    EXPECT_EQ(categoryOf(plan(empty, parsedBill("cmb_debit.csv")), "滴滴出行"), "交通开支");

    // The card's statement first: the wallet's row paid by that card comes in as a twin.
    auto cardRow = entry("家乐福", 274.58f, 20);
    cardRow.note = gbk("支付宝");  // as a card's row paid through Alipay is kept
    cardRow.date = {2021, 6, 21};  // posted a day later
    LedgerFolder cardFirst({cardRow}, kCategories);
    const auto wallet = plan(cardFirst, parsedBill("alipay_2021.csv"));
    EXPECT_EQ(categoryOf(wallet, "日用品"), "(absent)");
    bool twin = false;
    for (const auto& l : wallet.leftOutRows) twin = twin || l.why == exchange::LeftOutWhy::CardTwin;
    EXPECT_TRUE(twin);
}

// A payment through WeChat Pay funded by a bank card is on both the wallet's bill and the card's
// statement. Whichever comes first, the household spent it once and the card paid it: the
// card's balance goes down by it and the wallet's does not. Wallet first, it is 微信's expense
// and the card's transfer into 微信; card first, the card's expense alone; a 微信 expense the
// user wrote down by hand makes the card's row the transfer that paid it.
TEST(SamePaymentTwice, WalletAndCardInEitherOrderSpendItOnceFromTheCard) {
    const std::string weChat =
        "交易时间,交易类型,交易对方,商品,收/支,金额(元),支付方式,当前状态,交易单号,商户单号,备注\n"
        "2026-01-05 "
        "12:30:00,商户消费,滴滴出行,滴滴快车,支出,26.00,招商银行(1234),支付成功,T1,M1,/\n";
    const std::string card =
        "# 招商银行交易记录\n"
        "交易日期,交易时间,收入,支出,余额,交易类型,交易备注\n"
        "\"20260105\",\"12:30:05\",\"\",\"26.00\",\"9974.00\",\"快捷支付\",\"财付通-滴滴出行\"\n";
    const auto parse = [](const std::string& bytes) {
        exchange::ParsedFile parsed;
        exchange::ImportError error;
        EXPECT_TRUE(exchange::parseImportFile(bytes, parsed, error)) << error.reason;
        return parsed;
    };
    // Plans `bill` against `ledger` and adds what it plans; how many rows were left out as twins.
    const auto import = [&](exchangetest::HeldEntries& ledgerEntries, const std::string& bill) {
        exchange::ImportPlan p;
        std::string error;
        EXPECT_TRUE(
            exchange::planImport(ledgerEntries, exchange::PlanContext{}, parse(bill), p, error));
        for (const auto& planned : p.toAdd) ledgerEntries.entries.push_back(planned.entry);
        int twins = 0;
        for (const auto& l : p.leftOutRows) twins += l.why == exchange::LeftOutWhy::CardTwin;
        return twins;
    };
    const auto balance = [](exchangetest::HeldEntries& ledgerEntries, const char* account) {
        const ledger::Balances b =
            ledger::balancesOn(ledgerEntries, ledger::starterAccounts(), {2026, 1, 31});
        for (const auto& a : b.accounts) {
            if (a.account.name == gbk(account)) return a.balanceFen;
        }
        return int64_t{-1};
    };
    const auto kept = [](const exchangetest::HeldEntries& ledgerEntries) {
        std::vector<std::string> out;
        for (const auto& e : ledgerEntries.entries) {
            out.push_back(ledger::gbkToUtf8(e.account) + ">" + ledger::gbkToUtf8(e.toAccount));
        }
        return out;
    };

    exchangetest::HeldEntries walletFirst;
    EXPECT_EQ(import(walletFirst, weChat), 0);
    EXPECT_EQ(import(walletFirst, card), 1);
    EXPECT_EQ(kept(walletFirst), (std::vector<std::string>{"微信>", "银行卡>微信"}));
    EXPECT_FALSE(walletFirst.entries[0].isTransfer());

    exchangetest::HeldEntries cardFirst;
    EXPECT_EQ(import(cardFirst, card), 0);
    EXPECT_EQ(import(cardFirst, weChat), 1);
    EXPECT_EQ(kept(cardFirst), (std::vector<std::string>{"银行卡>"}));

    exchangetest::HeldEntries byHand;
    auto ride = entry("打车", 26, 5);
    ride.date = {2026, 1, 5};
    ride.account = gbk("微信");
    byHand.entries.push_back(ride);
    EXPECT_EQ(import(byHand, card), 0);
    EXPECT_EQ(kept(byHand), (std::vector<std::string>{"微信>", "银行卡>微信"}));

    for (exchangetest::HeldEntries* l : {&walletFirst, &cardFirst, &byHand}) {
        EXPECT_EQ(balance(*l, "银行卡"), -2600);
        EXPECT_EQ(balance(*l, "微信"), 0);
    }
}

// A row the user unticked is remembered by its order number and offered unticked next time; a
// row ticked again is forgotten.
TEST(UntickedRows, AreOfferedUntickedUntilTickedAgain) {
    LedgerFolder folder({}, kCategories);
    const std::string ini = fileBytes(folder.settingsPath());
    auto files = store::systemFileAccess();
    ASSERT_TRUE(exchange::rememberUntickedRows(*files, folder.settingsPath(), {"T0002"}, {}));
    exchange::PlanContext context;
    context.unticked = exchange::readUntickedRows(*files, folder.settingsPath());
    const auto p = plan(folder, parsedBill("wechat_2026.csv"), context);
    for (const auto& planned : p.toAdd) {
        EXPECT_EQ(planned.ticked, planned.rowKey != "T0002") << planned.rowKey;
    }
    ASSERT_TRUE(exchange::rememberUntickedRows(*files, folder.settingsPath(), {}, {"T0002"}));
    EXPECT_TRUE(exchange::readUntickedRows(*files, folder.settingsPath()).empty());
    // The categories' lines are as they were.
    EXPECT_EQ(fileBytes(folder.settingsPath()).substr(0, ini.size()), ini);
}

// Rows without an order number are remembered by what they are: the same row gives the same key,
// another row another.
TEST(UntickedRows, RowsWithoutAnOrderNumberHaveAStableKey) {
    const auto a = parsedBill("cmb_debit.csv");
    const auto b = parsedBill("cmb_debit.csv");
    ASSERT_GE(a.rows.size(), 2u);
    EXPECT_EQ(exchange::rowKey(a.rows[0]), exchange::rowKey(b.rows[0]));
    EXPECT_NE(exchange::rowKey(a.rows[0]), exchange::rowKey(a.rows[1]));
}

TEST(CategoryRules, AreWrittenInTheirOwnSectionAndLeaveTheRestByteForByte) {
    LedgerFolder folder({}, kCategories);
    const std::string before = fileBytes(folder.settingsPath());
    auto files = store::systemFileAccess();
    const std::string path = folder.settingsPath();
    ASSERT_TRUE(ledger::putCategoryRule(*files, path, {gbk("滴滴"), gbk("交通开支")}));
    ASSERT_TRUE(ledger::putCategoryRule(*files, path, {gbk("妈妈"), gbk("人情开支")}));
    ASSERT_TRUE(ledger::putCategoryRule(*files, path, {gbk("滴滴"), gbk("日用开支")}));
    std::vector<ledger::CategoryRule> rules = ledger::readCategoryRules(*files, path);
    ASSERT_EQ(rules.size(), 2u);
    EXPECT_EQ(rules[0], (ledger::CategoryRule{gbk("滴滴"), gbk("日用开支")}));  // kept its place
    EXPECT_EQ(ledger::ruleCategoryFor(rules, gbk("滴滴出行")), gbk("日用开支"));
    EXPECT_EQ(ledger::ruleCategoryFor(rules, gbk("出租车")), "");
    rules.erase(rules.begin());
    ASSERT_TRUE(ledger::writeCategoryRules(*files, path, rules));
    EXPECT_EQ(ledger::readCategoryRules(*files, path),
              (std::vector<ledger::CategoryRule>{{gbk("妈妈"), gbk("人情开支")}}));
    ASSERT_TRUE(ledger::writeCategoryRules(*files, path, {}));
    EXPECT_TRUE(ledger::readCategoryRules(*files, path).empty());
    EXPECT_EQ(fileBytes(path).substr(0, before.size()), before);
    // A rule that could not be read back is refused and nothing is written.
    const std::string now = fileBytes(path);
    EXPECT_FALSE(ledger::putCategoryRule(*files, path, {gbk("a\r\nb"), gbk("交通开支")}));
    EXPECT_FALSE(ledger::putCategoryRule(*files, path, {gbk("滴滴"), ""}));
    EXPECT_EQ(fileBytes(path), now);
}

}  // namespace
