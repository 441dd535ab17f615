// The accounts on the day page: the account choice and column, transfers in their own window,
// the balance strip and 对账, each checked in Database.edb as well as on the screen.

#include "ui/accounts_window.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "ledger/entries/gbk.h"
#include "ledger/safety/instance_lock.h"
#include "ledger/settings/accounts.h"
#include "tests/ledger/entry_file.h"
#include "tests/ui/window_fixture.h"
#include "ui/balance_strip.h"
#include "ui/gbk_text.h"
#include "ui/reconcile_dialog.h"
#include "ui/transfer_dialog.h"

namespace ui {
namespace {

std::string gbk(const char* utf8) { return toGbk(QString::fromUtf8(utf8)); }

class AccountsWindowTest : public WindowTest {
  protected:
    // Every entry the ledger holds, records marked deleted left out, read by a store of its own.
    std::vector<ledger::Entry> liveEntries() {
        store::RecordStore s;
        EXPECT_TRUE(s.open(nativePath("Database.edb")));
        std::vector<ledger::Entry> out;
        EXPECT_TRUE(ledger::readEntries(s, [&](const ledger::EntryView& e) {
            out.push_back(e.entry());
            return true;
        }));
        s.close();
        return out;
    }
    // Appends `e` as a previous run (or another program) would have.
    void append(const ledger::Entry& e) {
        store::RecordStore s;
        ASSERT_TRUE(s.open(nativePath("Database.edb")));
        ASSERT_NE(ledger::appendEntry(s, e), 0);
        s.close();
    }
    ledger::Entry entryOn5March(const char* item, float amount, const char* account) {
        ledger::Entry e;
        e.income = false;
        e.date = {2024, 3, 5};
        e.time =
            "07\xca\xb1"
            "00\xb7\xd6";  // 07时00分
        e.item = gbk(item);
        e.amount = amount;
        e.account = gbk(account);
        return e;
    }
    void chooseAccount(const QString& name) {
        auto* box = find<QComboBox>("组合框_账户");
        const int at = box->findText(name);
        ASSERT_GE(at, 0) << u8(name);
        // As a pick from the open list: the box tells its choice by `activated`.
        box->setCurrentIndex(at);
        emit box->activated(at);
        settle();
    }
    // The dialog of type D that shows; nullptr when none does.
    template <class D>
    D* openDialog() {
        settle();
        for (D* d : window->findChildren<D*>()) {
            if (d->isVisible()) return d;
        }
        return nullptr;
    }
    // 转账... filled in and 确定 pressed.
    void transferByDialog(const QString& from, const QString& to, const QString& amount,
                          const QString& fee = {}) {
        clickButton("按钮_转账");
        auto* dialog = openDialog<TransferDialog>();
        ASSERT_NE(dialog, nullptr);
        auto* fromBox = dialog->findChild<QComboBox*>(QStringLiteral("转账_转出"));
        auto* toBox = dialog->findChild<QComboBox*>(QStringLiteral("转账_转入"));
        fromBox->setCurrentIndex(fromBox->findText(from));
        toBox->setCurrentIndex(toBox->findText(to));
        typeText(dialog->findChild<QLineEdit*>(QStringLiteral("转账_金额")), amount);
        if (!fee.isEmpty()) {
            typeText(dialog->findChild<QLineEdit*>(QStringLiteral("转账_手续费")), fee);
        }
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("转账_确定")),
                          Qt::LeftButton);
        settle();
    }
    BalanceStrip* strip() { return find<BalanceStrip>("余额条"); }
    QString balance(const char* account) {
        settle();
        return strip()->accountText(QString::fromUtf8(account));
    }
};

// A ledger written before entries had accounts, converted at the start: its entries are shown
// under 现金 and the window says what it did. Started while an older program has it open, it
// cannot be converted yet: the window shows its entries to read, says why, and the file stays
// byte for byte as it was.
TEST_F(AccountsWindowTest, ALedgerOfTheNineFieldTableIsConvertedOrShownToRead) {
    const std::vector<ledger::Entry> old = {entryOn5March("买菜", 12.5f, ""),
                                            entryOn5March("早餐", 6, "")};
    const std::string oldBytes = ledgertest::ledgerFileBytes(old, {}, true);
    for (const bool otherProgram : {true, false}) {
        SCOPED_TRACE(otherProgram ? "another program has it open" : "alone");
        window.reset();
        session.reset();
        messages.clear();
        {
            QFile f(path("Database.edb"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(oldBytes.data(), static_cast<qint64>(oldBytes.size()));
        }
        auto lockFiles = store::systemFileAccess();
        ledger::InstanceLock older(*lockFiles);
        if (otherProgram) ASSERT_EQ(older.acquire(nativePath("Database.edb")), store::Status::Ok);
        start();
        clickToolbar(ToolbarSlot::Expense);
        ASSERT_EQ(dayModel()->rowCount(), 2);
        EXPECT_EQ(dayCell(0, 6), QStringLiteral("现金"));
        QString said;
        for (const MessageBoxRequest& m : messages) said += m.text + QStringLiteral("\n");
        if (otherProgram) {
            EXPECT_TRUE(said.contains(QStringLiteral("另一个程序正打开着它"))) << u8(said);
            EXPECT_TRUE(said.contains(QStringLiteral("只读方式打开"))) << u8(said);
            const QByteArray now = fileBytes(path("Database.edb"));
            EXPECT_EQ(std::string(now.constData(), static_cast<size_t>(now.size())), oldBytes);
            older.release();
        } else {
            EXPECT_TRUE(said.contains(QStringLiteral("2 条记录都归入账户“现金”"))) << u8(said);
            EXPECT_EQ(liveEntries().size(), 2u);
            EXPECT_EQ(liveEntries()[0].account, gbk("现金"));
        }
    }
}

// An entry goes into the account chosen beside the category; the list names it; the mode's
// choice is kept for the next start, which offers it first.
TEST_F(AccountsWindowTest, AnEntryIsWrittenInTheChosenAccountWhichTheNextStartOffersFirst) {
    start();
    chooseAccount(QStringLiteral("微信"));
    addByKeys(QStringLiteral("工资"), QStringLiteral("100"));
    ASSERT_EQ(storedCount(), 1);
    EXPECT_EQ(storedEntry(1).account, gbk("微信"));
    EXPECT_EQ(dayCell(0, 6), QStringLiteral("微信"));
    EXPECT_EQ(dayModel()->headerData(6, Qt::Horizontal).toString(), QStringLiteral("账户"));
    ASSERT_TRUE(startMemory.has_value());
    EXPECT_EQ(startMemory->incomeAccount, gbk("微信"));
    EXPECT_EQ(startMemory->expenseAccount, "");

    // The other mode has no account of its own yet: the first one.
    clickToolbar(ToolbarSlot::Expense);
    EXPECT_EQ(find<QComboBox>("组合框_账户")->currentText(), QStringLiteral("现金"));
    clickToolbar(ToolbarSlot::Income);
    window.reset();
    session.reset();
    startMemory->mode = ledger::LedgerMode::Income;
    start();
    EXPECT_EQ(find<QComboBox>("组合框_账户")->currentText(), QStringLiteral("微信"));
    EXPECT_FALSE(find<QComboBox>("组合框_账户")->accessibleName().isEmpty());
}

// An item the mode used before brings its account with its amount and category; an entry of an
// account in no list shows under its stored name, in the list and among the balances.
TEST_F(AccountsWindowTest, ALearnedItemFillsItsAccountAndAnUnknownAccountShowsByItsName) {
    start();
    window.reset();
    session.reset();
    append(entryOn5March("打车", 30, "旧信用卡"));
    append(entryOn5March("早饭", 8, "支付宝"));
    startMemory->mode = ledger::LedgerMode::Expense;
    start();
    ASSERT_EQ(dayModel()->rowCount(), 2);
    EXPECT_EQ(dayCell(0, 6), QStringLiteral("旧信用卡"));
    EXPECT_EQ(balance("旧信用卡"), QStringLiteral("旧信用卡 -30.00"));

    auto* itemBox = find<QComboBox>("组合框1");
    auto* account = find<QComboBox>("组合框_账户");
    itemBox->setFocus();
    typeText(itemBox, QStringLiteral("早饭"));
    QTest::keyClick(itemBox, Qt::Key_Return);
    settle();
    EXPECT_EQ(account->currentText(), QStringLiteral("支付宝"));
    EXPECT_EQ(find<QLineEdit>("编辑框1")->text(), QStringLiteral("8"));

    // An account in no list is not offered for a new entry: the choice stays where it was
    // rather than moving to a wrong account.
    find<QLineEdit>("编辑框1")->clear();
    itemBox->setFocus();
    itemBox->setEditText({});
    typeText(itemBox, QStringLiteral("打车"));
    QTest::keyClick(itemBox, Qt::Key_Return);
    settle();
    EXPECT_EQ(account->currentText(), QStringLiteral("支付宝"));
    EXPECT_EQ(account->findText(QStringLiteral("旧信用卡")), -1);
}

// A transfer is one record (and its fee an expense of the account it left), one row "A→B"
// counted in neither total, changed in its own window and undone as one.
TEST_F(AccountsWindowTest, ATransferIsOneRowChangedAndUndoneAsOne) {
    start();
    transferByDialog(QStringLiteral("现金"), QStringLiteral("银行卡"), QStringLiteral("500"),
                     QStringLiteral("2"));
    EXPECT_TRUE(messages.empty());
    std::vector<ledger::Entry> stored = liveEntries();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].account, gbk("现金"));
    EXPECT_EQ(stored[0].toAccount, gbk("银行卡"));
    EXPECT_EQ(stored[0].amount, 500.0f);
    EXPECT_FALSE(stored[1].isTransfer());
    EXPECT_EQ(stored[1].amount, 2.0f);
    EXPECT_EQ(stored[1].account, gbk("现金"));

    // Income mode: the transfer's row alone, neither income nor spending.
    ASSERT_EQ(dayModel()->rowCount(), 1);
    EXPECT_EQ(dayCell(0, 6), QStringLiteral("现金→银行卡"));
    // Longer names than the column holds read whole when pointed at.
    EXPECT_EQ(dayModel()->data(dayModel()->index(0, 6), Qt::ToolTipRole).toString(),
              QStringLiteral("现金→银行卡"));
    EXPECT_EQ(dayCell(0, 3), QStringLiteral("500.00元"));
    EXPECT_TRUE(labelText("标签3").endsWith(QStringLiteral("0.00元"))) << u8(labelText("标签3"));
    EXPECT_EQ(balance("现金"), QStringLiteral("现金 -502.00"));
    EXPECT_EQ(balance("银行卡"), QStringLiteral("银行卡 500.00"));
    EXPECT_EQ(strip()->netWorthText(), QStringLiteral("净资产 -2.00"));

    doubleClickDayRow(0);
    auto* dialog = openDialog<TransferDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("修改转账"));
    EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("转账_手续费")), nullptr);
    auto* amount = dialog->findChild<QLineEdit*>(QStringLiteral("转账_金额"));
    amount->selectAll();
    typeText(amount, QStringLiteral("300"));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("转账_确定")), Qt::LeftButton);
    settle();
    stored = liveEntries();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].amount, 300.0f);
    EXPECT_EQ(stored[0].toAccount, gbk("银行卡"));
    EXPECT_EQ(dayCell(0, 3), QStringLiteral("300.00元"));
    EXPECT_EQ(balance("银行卡"), QStringLiteral("银行卡 300.00"));

    // Undo the change, then the transfer with its fee at once.
    auto* list = find<QTableView>("超级列表框_收支");
    QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier);
    settle();
    EXPECT_EQ(liveEntries().at(0).amount, 500.0f);
    QTest::keyClick(list, Qt::Key_Z, Qt::ControlModifier);
    settle();
    EXPECT_TRUE(liveEntries().empty());
    EXPECT_EQ(dayModel()->rowCount(), 0);
    EXPECT_EQ(balance("现金"), QStringLiteral("现金 0.00"));
}

// The delete button takes a transfer's one record away after the same question as any row's.
TEST_F(AccountsWindowTest, DeletingATransfersRowDeletesTheTransfer) {
    start();
    transferByDialog(QStringLiteral("银行卡"), QStringLiteral("现金"), QStringLiteral("200"));
    ASSERT_EQ(liveEntries().size(), 1u);
    selectDayRow(0);
    clickButton("按钮_删");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_TRUE(messages[0].yesNo);
    EXPECT_TRUE(liveEntries().empty());
    EXPECT_EQ(dayModel()->rowCount(), 0);
    EXPECT_EQ(balance("现金"), QStringLiteral("现金 0.00"));
}

// What cannot be a transfer is said in the window, which stays open, and nothing is written.
TEST_F(AccountsWindowTest, ATransferThatCannotBeIsRefusedWithAMessage) {
    start();
    struct Case {
        const char* what;
        QString from, to, amount, fee;
        QString message;
    };
    const Case cases[] = {
        {"same account",
         QStringLiteral("微信"),
         QStringLiteral("微信"),
         QStringLiteral("50"),
         {},
         QStringLiteral("转出和转入不能是同一个账户")},
        {"no amount",
         QStringLiteral("现金"),
         QStringLiteral("微信"),
         {},
         {},
         QStringLiteral("请输入转账金额")},
        {"amount below 0",
         QStringLiteral("现金"),
         QStringLiteral("微信"),
         QStringLiteral("-5"),
         {},
         QStringLiteral("转账金额应大于 0")},
        {"unreadable fee", QStringLiteral("现金"), QStringLiteral("微信"), QStringLiteral("5"),
         QStringLiteral("两块"), QStringLiteral("手续费无法读取")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        messages.clear();
        transferByDialog(c.from, c.to, c.amount, c.fee);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].text, c.message);
        auto* dialog = openDialog<TransferDialog>();
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->isVisible());
        dialog->reject();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settle();
    }
    EXPECT_EQ(storedCount(), 0);
}

// 对账: the balance the phone shows against the book's; a difference offers one adjusting
// entry in that account, none when they agree.
TEST_F(AccountsWindowTest, ReconcilingOffersOneAdjustingEntryOfTheDifference) {
    start();
    window.reset();
    session.reset();
    append(entryOn5March("早饭", 12.5f, "微信"));
    startMemory->mode = ledger::LedgerMode::Expense;
    start();
    EXPECT_EQ(balance("微信"), QStringLiteral("微信 -12.50"));

    clickButton("按钮_对账");
    auto* dialog = openDialog<ReconcileDialog>();
    ASSERT_NE(dialog, nullptr);
    auto* account = dialog->findChild<QComboBox*>(QStringLiteral("对账_账户"));
    account->setCurrentIndex(account->findText(QStringLiteral("微信")));
    auto* seen = dialog->findChild<QLineEdit*>(QStringLiteral("对账_实际"));
    auto* adjust = dialog->findChild<QPushButton*>(QStringLiteral("对账_调整"));
    typeText(seen, QStringLiteral("-12.5"));
    EXPECT_FALSE(adjust->isEnabled());
    EXPECT_TRUE(dialog->findChild<QLabel*>(QStringLiteral("对账_差额"))
                    ->text()
                    .contains(QStringLiteral("无需调整")));
    seen->clear();
    typeText(seen, QStringLiteral("-20"));
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("对账_差额"))->text(),
              QStringLiteral("-7.50"));
    ASSERT_TRUE(adjust->isEnabled());
    QTest::mouseClick(adjust, Qt::LeftButton);
    settle();

    std::vector<ledger::Entry> stored = liveEntries();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1].item, kReconcileItem);
    EXPECT_FALSE(stored[1].income);
    EXPECT_EQ(stored[1].amount, 7.5f);
    EXPECT_EQ(stored[1].account, gbk("微信"));
    EXPECT_EQ(balance("微信"), QStringLiteral("微信 -20.00"));
}

// Without accounts in the settings file the strip offers the common set or cash alone; the
// answer is written as the file's 账户 section, every other line kept, and not offered again.
TEST_F(AccountsWindowTest, TheFirstAccountsAreOfferedOnceAndWrittenToTheSettingsFile) {
    struct Case {
        const char* button;
        std::vector<std::string> names;
    };
    for (const Case& c :
         {Case{"按钮_常用账户", {gbk("现金"), gbk("银行卡"), gbk("微信"), gbk("支付宝")}},
          Case{"按钮_只用现金", {gbk("现金")}}}) {
        SCOPED_TRACE(c.button);
        window.reset();
        session.reset();
        QFile::remove(path("pz.ini"));
        sample::writeCategories(nativePath("pz.ini"), {"工资收入"});
        const QByteArray before = fileBytes(path("pz.ini"));
        start();
        auto* offer = find<QWidget>("框_常用账户");
        ASSERT_TRUE(offer->isVisible());
        EXPECT_FALSE(offer->accessibleName().isEmpty());
        clickButton(c.button);
        EXPECT_FALSE(offer->isVisible());
        EXPECT_TRUE(messages.empty());
        const ledger::AccountList written = ledger::readAccounts(*files, nativePath("pz.ini"));
        ASSERT_TRUE(written.inFile);
        std::vector<std::string> names;
        for (const ledger::Account& a : written.accounts) names.push_back(a.name);
        EXPECT_EQ(names, c.names);
        EXPECT_TRUE(fileBytes(path("pz.ini")).startsWith(before));
        EXPECT_EQ(find<QComboBox>("组合框_账户")->count(), static_cast<int>(c.names.size()));

        window.reset();
        session.reset();
        start();
        EXPECT_FALSE(find<QWidget>("框_常用账户")->isVisible());
    }
}

// 账户... on the settings page: an account added, renamed with its entries, hidden and moved, each
// written to the settings file's 账户 section at once (the lines before it kept); a name taken
// refused with a message.
TEST_F(AccountsWindowTest, TheAccountsWindowAddsRenamesHidesAndMovesAccounts) {
    start();
    window.reset();
    session.reset();
    append(entryOn5March("早饭", 8, "微信"));
    const QByteArray before = fileBytes(path("pz.ini"));
    startMemory->mode = ledger::LedgerMode::Expense;
    start();
    clickToolbar(ToolbarSlot::Settings);
    clickButton("按钮_账户");
    auto* w = openDialog<AccountsWindow>();
    ASSERT_NE(w, nullptr);
    auto* table = w->findChild<QTableWidget*>(QStringLiteral("账户_列表"));
    auto* name = w->findChild<QLineEdit*>(QStringLiteral("账户_名称"));
    auto press = [&](const char* button) {
        QTest::mouseClick(w->findChild<QPushButton*>(QString::fromUtf8(button)), Qt::LeftButton);
        settle();
    };
    auto names = [&] {
        std::vector<std::string> out;
        for (const ledger::Account& a :
             ledger::readAccounts(*files, nativePath("pz.ini")).accounts) {
            out.push_back(ledger::gbkToUtf8(a.name) + (a.hidden ? "(隐藏)" : "") +
                          (a.kind == ledger::AccountKind::Debt ? "(负债)" : ""));
        }
        return out;
    };

    typeText(name, QStringLiteral("花呗"));
    w->findChild<QComboBox*>(QStringLiteral("账户_类型"))->setCurrentIndex(1);
    typeText(w->findChild<QLineEdit*>(QStringLiteral("账户_期初")), QStringLiteral("300"));
    press("账户_添加");
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(names(),
              (std::vector<std::string>{"现金", "银行卡", "微信", "支付宝", "花呗(负债)"}));
    EXPECT_TRUE(fileBytes(path("pz.ini")).startsWith(before));
    EXPECT_EQ(balance("花呗"), QStringLiteral("花呗 欠 300.00"));

    typeText(name, QStringLiteral("现金"));
    press("账户_添加");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("已有名为“现金”的账户"));

    // A rename into a name taken is refused; 微信 renamed takes its entry with it, and one undo
    // gives the entry its old account back.
    name->clear();
    typeText(name, QStringLiteral("银行卡"));
    table->selectRow(2);
    press("账户_改名");
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[1].text, QStringLiteral("已有名为“银行卡”的账户"));
    name->clear();
    typeText(name, QStringLiteral("零钱"));
    table->selectRow(2);
    press("账户_改名");
    EXPECT_EQ(messages.size(), 2u);
    EXPECT_EQ(names(),
              (std::vector<std::string>{"现金", "银行卡", "零钱", "支付宝", "花呗(负债)"}));
    EXPECT_EQ(storedEntry(1).account, gbk("零钱"));
    EXPECT_EQ(balance("零钱"), QStringLiteral("零钱 -8.00"));
    EXPECT_TRUE(session->undoHistory().canUndo());

    // Hidden: no longer offered on the day page, its entry still counted; then moved up.
    table->selectRow(2);
    press("账户_隐藏");
    table->selectRow(4);
    press("账户_上移");
    EXPECT_EQ(names(),
              (std::vector<std::string>{"现金", "银行卡", "零钱(隐藏)", "花呗(负债)", "支付宝"}));
    EXPECT_EQ(find<QComboBox>("组合框_账户")->findText(QStringLiteral("零钱")), -1);
    EXPECT_EQ(balance("零钱"), QStringLiteral("零钱 -8.00"));
    EXPECT_EQ(storedEntry(1).account, gbk("零钱"));
    press("账户_关闭");

    QTest::keyClick(find<QPushButton>("按钮_账户"), Qt::Key_Z, Qt::ControlModifier);
    settle();
    EXPECT_EQ(storedEntry(1).account, gbk("微信"));
}

// A debt's balance is what is owed: more owed than the book says was spent, less was repaid.
TEST(ReconcileEntry, FollowsTheAccountsKind) {
    ledger::AccountBalance card{{"card", ledger::AccountKind::Debt, 0, false}, true, 30000};
    ledger::AccountBalance cash{{"cash", ledger::AccountKind::Asset, 0, false}, true, 30000};
    struct Case {
        const ledger::AccountBalance& b;
        int64_t seen;
        bool income;
        float amount;
    };
    for (const Case& c : {Case{card, 35000, false, 50}, Case{card, 25000, true, 50},
                          Case{cash, 35000, true, 50}, Case{cash, 25000, false, 50}}) {
        std::optional<ledger::Entry> e = reconcileEntry(c.b, c.seen);
        ASSERT_TRUE(e.has_value());
        EXPECT_EQ(e->income, c.income) << c.b.account.name << c.seen;
        EXPECT_EQ(e->amount, c.amount);
        EXPECT_EQ(e->account, c.b.account.name);
    }
    EXPECT_FALSE(reconcileEntry(card, 30000).has_value());
}

}  // namespace
}  // namespace ui
