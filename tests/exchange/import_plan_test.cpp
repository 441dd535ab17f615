#include "exchange/import_plan.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "exchange/bill_import.h"
#include "exchange/import_flow.h"
#include "ledger/entries/gbk.h"
#include "ledger/settings/categories.h"
#include "ledger/settings/starter_categories.h"
#include "ledger/writer/entry_writer.h"
#include "tests/exchange/exchange_test_support.h"
#include "testsupport/fault_file_access.h"

namespace {

using exchangetest::entry;
using exchangetest::fileBytes;
using exchangetest::fixturePath;
using exchangetest::gbk;
using exchangetest::LedgerFolder;

std::string utf8(const std::string& gbkText) { return ledger::gbkToUtf8(gbkText); }

exchange::ParsedFile parsedFixture(const std::string& name) {
    exchange::ParsedFile parsed;
    exchange::ImportError error;
    EXPECT_TRUE(exchange::parseImportFile(fileBytes(fixturePath(name)), parsed, error));
    return parsed;
}

exchange::ImportPlan plan(const LedgerFolder& folder, const exchange::ParsedFile& parsed) {
    store::RecordStore s;
    EXPECT_TRUE(s.open(folder.ledgerPath()));
    const auto categories = ledger::readCategories(
        ledger::Categories{folder.settingsPath()},
        ledger::readCategoryCount(ledger::Categories{folder.settingsPath()}));
    exchange::ImportPlan p;
    std::string error;
    EXPECT_TRUE(exchange::planImport(s, categories, parsed, p, error)) << error;
    return p;
}

void add(const LedgerFolder& folder, const exchange::ImportPlan& p) {
    store::RecordStore s;
    ASSERT_TRUE(s.open(folder.ledgerPath()));
    std::vector<ledger::Entry> entries;
    for (const auto& planned : p.toAdd) entries.push_back(planned.entry);
    ledger::EntryChanges feed;
    ledger::EntryWriter writer(s, nullptr, feed);
    ASSERT_EQ(writer.addMany(entries, exchange::kImportStep), store::Status::Ok);
}

TEST(Duplicates, ImportingTheSameBillTwiceAddsNothingTheSecondTime) {
    LedgerFolder folder;
    const auto parsed = parsedFixture("wechat.csv");
    const auto first = plan(folder, parsed);
    EXPECT_EQ(first.toAdd.size(), 7u);
    EXPECT_EQ(first.duplicates, 0);
    EXPECT_EQ(first.leftOut, 1);
    add(folder, first);
    const auto second = plan(folder, parsed);
    EXPECT_TRUE(second.toAdd.empty());
    EXPECT_EQ(second.duplicates, 7);
    EXPECT_EQ(second.leftOut, 1);
    EXPECT_EQ(folder.entries().size(), 7u);
}

// Two equal payments in one file are two payments: a ledger holding one of them receives the
// other, and nothing that differs in one of the six compared parts counts as the same: the same
// payment in another account, or as a transfer, is another entry. Only 现金 stands in for the
// row's own account, as entries imported before accounts existed are held there: the second of
// the two equal rows finds it.
TEST(Duplicates, EqualRowsInAFileAreCountedNotMerged) {
    auto held = entry("蔬菜,水果", 24.8f, 20);
    held.date.month = 11;
    held.time = gbk("19时45分");
    held.account = gbk("微信");
    auto otherTime = held;
    otherTime.time = gbk("19时46分");
    auto otherAmount = held;
    otherAmount.amount = 24.81f;
    auto otherKind = held;
    otherKind.income = true;
    auto otherAccount = held;
    otherAccount.account = gbk("支付宝");
    auto noAccount = held;  // 现金's
    noAccount.account.clear();
    auto transfer = held;
    transfer.account = gbk("银行卡");
    transfer.toAccount = gbk("微信");
    auto deleted = held;
    LedgerFolder folder(
        {held, otherTime, otherAmount, otherKind, otherAccount, noAccount, transfer, deleted}, {},
        {7});
    const auto p = plan(folder, parsedFixture("wechat.csv"));
    EXPECT_EQ(p.duplicates, 2);
    ASSERT_EQ(p.toAdd.size(), 5u);
    int vegetables = 0;
    for (const auto& planned : p.toAdd) vegetables += planned.entry.item == held.item;
    EXPECT_EQ(vegetables, 0);

    // Without the 现金 one, the second equal row is added, into the bill's account.
    LedgerFolder withoutCash({held, otherTime, otherAmount, otherKind, otherAccount, transfer});
    const auto q = plan(withoutCash, parsedFixture("wechat.csv"));
    EXPECT_EQ(q.duplicates, 1);
    vegetables = 0;
    for (const auto& planned : q.toAdd) {
        vegetables += planned.entry.item == held.item && planned.entry.account == held.account;
    }
    EXPECT_EQ(vegetables, 1);
}

// A bill imported before entries had accounts is held in 现金 (the conversion put every entry
// there): importing it again adds none of its payments a second time in the bill's account.
TEST(Duplicates, ABillImportedBeforeAccountsIsNotAddedAgain) {
    LedgerFolder first;
    const auto parsed = parsedFixture("wechat.csv");
    add(first, plan(first, parsed));
    std::vector<ledger::Entry> converted;
    for (ledger::Entry e : first.entries()) {
        if (e.isTransfer()) continue;  // no transfer was imported before accounts
        e.account = gbk("现金");
        converted.push_back(e);
    }
    ASSERT_FALSE(converted.empty());
    LedgerFolder folder(converted);
    const auto again = plan(folder, parsed);
    for (const auto& planned : again.toAdd) {
        EXPECT_TRUE(planned.entry.isTransfer()) << utf8(planned.entry.item);
    }
    EXPECT_EQ(again.duplicates, static_cast<int>(converted.size()));
}

// A transfer is the same only as the same transfer: the withdrawal to the card, held as a
// transfer between the same two accounts, is not added again; held between others, it is.
TEST(Duplicates, ATransferIsTheSameOnlyAsTheSameTransfer) {
    auto withdrawal = entry("零钱提现", 200, 28);
    withdrawal.date.month = 11;
    withdrawal.time = gbk("12时00分");
    withdrawal.category = gbk("转账");
    withdrawal.account = gbk("微信");
    withdrawal.toAccount = gbk("银行卡");
    auto otherSides = withdrawal;
    otherSides.toAccount = gbk("现金");
    for (const auto& [ledgerHolds, added] :
         std::vector<std::pair<ledger::Entry, bool>>{{withdrawal, false}, {otherSides, true}}) {
        LedgerFolder folder({ledgerHolds});
        const auto p = plan(folder, parsedFixture("wechat.csv"));
        int withdrawals = 0;
        for (const auto& planned : p.toAdd) {
            withdrawals += planned.entry.isTransfer() && planned.entry.toAccount == gbk("银行卡") &&
                           planned.entry.account == gbk("微信");
        }
        EXPECT_EQ(withdrawals, added ? 1 : 0) << utf8(ledgerHolds.toAccount);
        EXPECT_EQ(p.duplicates, added ? 0 : 1);
    }
}

// The category a bill row gets, rule by rule.
TEST(CategoryChoice, LastUsedThenBillCategoryThenTheModesFirst) {
    const std::vector<std::string> categories = {"工资收入", "生活开支", "餐饮开支", "日用开支",
                                                 "其它收入"};
    auto oldNoodles = entry("牛肉面", 15, 1);
    oldNoodles.category = gbk("生活开支");
    auto lastNoodles = entry("牛肉面", 16, 2);
    lastNoodles.category = gbk("日用开支");
    auto incomeNoodles = entry("牛肉面", 1, 3, true);  // the same item as income says nothing
    incomeNoodles.category = gbk("其它收入");
    LedgerFolder folder({oldNoodles, lastNoodles, incomeNoodles}, categories);
    const auto p = plan(folder, parsedFixture("alipay.csv"));
    ASSERT_EQ(p.toAdd.size(), 3u);
    struct Want {
        const char* item;
        const char* category;
    };
    const std::vector<Want> wants = {
        {"套餐", "餐饮开支"},       // 餐饮美食 names 餐饮
        {"便利店", "日用开支"},     // 日用百货 names 日用
        {"退款-衬衫", "生活开支"},  // a refund lowers spending; 退款 names none: the first
    };
    for (size_t i = 0; i < wants.size(); ++i) {
        EXPECT_EQ(ledger::gbkToUtf8(p.toAdd[i].entry.item), wants[i].item);
        EXPECT_EQ(ledger::gbkToUtf8(p.toAdd[i].entry.category), wants[i].category);
    }
    const auto wechat = plan(folder, parsedFixture("wechat.csv"));
    EXPECT_EQ(ledger::gbkToUtf8(wechat.toAdd[0].entry.item), "牛肉面");
    EXPECT_EQ(ledger::gbkToUtf8(wechat.toAdd[0].entry.category), "日用开支");  // the later use
}

// A ledger without categories gets the starter set with its first bill, and the rows their
// categories from it; this program's own CSV keeps what it wrote.
TEST(CategoryChoice, NoCategoriesTakesTheStarterSetAndOwnCsvKeepsItsOwn) {
    LedgerFolder folder;
    const auto bill = plan(folder, parsedFixture("alipay.csv"));
    EXPECT_TRUE(bill.starterSet);
    EXPECT_EQ(bill.newCategories, ledger::starterCategories());
    ASSERT_EQ(bill.toAdd.size(), 3u);
    EXPECT_EQ(ledger::gbkToUtf8(bill.toAdd[0].entry.category), "餐饮开支");
    EXPECT_EQ(ledger::gbkToUtf8(bill.toAdd[1].entry.category), "日用开支");
    const auto own = plan(folder, parsedFixture("own.csv"));
    EXPECT_EQ(ledger::gbkToUtf8(own.toAdd[0].entry.category), "生活开支");
}

// Counts what an import tells of its changes.
struct ImportLog : ledger::EntryChangeListener {
    std::vector<int32_t> added;
    std::vector<std::string> batches;
    int open = 0;
    void entryAdded(const ledger::Entry& e) override {
        EXPECT_EQ(open, 1);  // inside the batch
        added.push_back(e.serial);
    }
    void batchBegun(const std::string& what) override {
        ++open;
        batches.push_back(what);
    }
    void batchEnded() override { --open; }
};

// An append that fails part-way takes back the entries this import appended before it and tells
// nothing; a whole import is told as one batch of the serials the store gave.
TEST(AddEntries, AFailedAppendLeavesTheLedgerAsItWas) {
    LedgerFolder folder({entry("早饭", 5)});
    const auto p = plan(folder, parsedFixture("wechat.csv"));
    std::vector<ledger::Entry> entries;
    for (const auto& planned : p.toAdd) entries.push_back(planned.entry);
    for (int k = 0;; ++k) {
        auto faults = std::make_shared<testsupport::FaultFileAccess>();
        store::RecordStore s(faults);
        ASSERT_TRUE(s.open(folder.ledgerPath()));
        testsupport::FaultPlan fault;
        fault.failWriteAt = k;
        faults->setPlan(fault);
        ledger::EntryChanges feed;
        ImportLog log;
        feed.subscribe(&log);
        ledger::EntryWriter writer(s, nullptr, feed);
        std::vector<ledger::Entry> adding = entries;
        const store::Status written = writer.addMany(adding, exchange::kImportStep);
        const bool done = written == store::Status::Ok;
        s.close();
        const auto live = folder.entries();
        if (done) {
            EXPECT_EQ(live.size(), 1 + entries.size());
            ASSERT_EQ(log.added.size(), entries.size());
            for (size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(log.added[i], live[1 + i].serial);
            EXPECT_EQ(ledger::gbkToUtf8(log.batches.at(0)), "导入账单");
            EXPECT_EQ(log.open, 0);
            break;
        }
        EXPECT_TRUE(log.added.empty());
        EXPECT_TRUE(log.batches.empty());
        SCOPED_TRACE(k);
        EXPECT_NE(written, store::Status::Ok);
        ASSERT_EQ(live.size(), 1u);
        EXPECT_EQ(ledger::gbkToUtf8(live[0].item), "早饭");
    }
}

}  // namespace

namespace {

// A row is compared with the ledger as the store keeps it: an item cut at a NUL inside it or at
// its field's width is found again, so importing the same bill twice adds nothing the second time.
TEST(Duplicates, ARowStoredCutIsFoundAgainAtTheNextImport) {
    struct Case {
        const char* what;
        std::string item;
    };
    const std::vector<Case> cases = {
        {"a NUL inside the goods cell", std::string("noodles\0extra", 13)},
        {"goods longer than the item field", std::string(250, 'x')},
        {"a plain item", "noodles"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LedgerFolder folder;
        exchange::ParsedFile parsed;
        exchange::ImportRow row;
        row.line = 3;
        row.entry = entry(c.item, 12.5f);
        parsed.rows = {row, row};  // twice in the bill: both are added the first time
        const auto first = plan(folder, parsed);
        EXPECT_EQ(first.toAdd.size(), 2u);
        add(folder, first);
        const auto second = plan(folder, parsed);
        EXPECT_TRUE(second.toAdd.empty());
        EXPECT_EQ(second.duplicates, 2);
    }
}

}  // namespace
