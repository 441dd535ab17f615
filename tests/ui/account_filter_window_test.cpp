#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>

#include "ledger/settings/accounts.h"
#include "tests/ui/window_fixture.h"
#include "ui/lunar_date_box.h"
#include "ui/search_window.h"

namespace ui {
namespace {

std::string gbk(const char* utf8) { return sample::gbk(utf8); }

class AccountFilterWindowTest : public WindowTest {
  protected:
    // The sample week, 100 moved from 银行卡 to 微信 and milk tea paid from 微信 on 2024-03-05,
    // and pz.ini listing 现金, 银行卡 and 微信.
    void startWithTwoAccounts() {
        seed(sample::week());
        store::RecordStore s;
        ASSERT_TRUE(s.open(nativePath("Database.edb")));
        ledger::Entry transfer =
            sample::ledgerEntry({false, 2024, 3, 5, "12时00分", "转账", 100, "充值", "转账"});
        transfer.account = gbk("银行卡");
        transfer.toAccount = gbk("微信");
        ASSERT_NE(ledger::appendEntry(s, transfer), 0);
        ledger::Entry tea =
            sample::ledgerEntry({false, 2024, 3, 5, "15时00分", "奶茶", 15, "", "生活开支"});
        tea.account = gbk("微信");
        ASSERT_NE(ledger::appendEntry(s, tea), 0);
        s.close();
        std::vector<ledger::Account> accounts;
        for (const char* name : {"现金", "银行卡", "微信"}) accounts.push_back({gbk(name)});
        ASSERT_TRUE(
            ledger::writeAccounts(*store::systemFileAccess(), nativePath("pz.ini"), accounts));
        start();
    }
    // Clicks the box open and clicks the item showing `text` in its list.
    void choose(QComboBox* box, const QString& text) {
        QTest::mouseClick(box, Qt::LeftButton);
        settle();
        QAbstractItemView* list = box->view();
        ASSERT_TRUE(list->isVisible());
        const int row = box->findText(text);
        ASSERT_GE(row, 0) << u8(text);
        const QRect at = list->visualRect(list->model()->index(row, 0));
        // An open list takes no click for as long as a double click would last, so that the
        // click that opened it chooses nothing.
        QTest::qWait(QApplication::doubleClickInterval() + 100);
        QTest::mouseMove(list->viewport(), at.center());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at.center());
        settle();
    }
    QStringList items(QComboBox* box) {
        QStringList out;
        for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
        return out;
    }
    std::vector<std::string> rows() {
        std::vector<std::string> out;
        QAbstractItemModel* m = find<QTableView>("搜索_结果")->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            out.push_back(u8(m->index(r, 2).data().toString() + QLatin1Char(' ') +
                             m->index(r, 1).data().toString()));
        }
        return out;
    }
};

// The search window's account box offers pz.ini's accounts as they are when it is opened; a
// click on one lists that account's entries and the transfer into it, whose amount the totals
// leave out; 全部账户 lists every entry again.
TEST_F(AccountFilterWindowTest, TheSearchWindowsAccountBoxFollowsTheListAndFilters) {
    startWithTwoAccounts();
    QTest::keyClick(window.get(), Qt::Key_F, Qt::ControlModifier);
    settle();
    ASSERT_NE(find<SearchWindow>("搜索窗口"), nullptr);
    QTest::keyClick(find<QLineEdit>("搜索_文字"), Qt::Key_Return);
    settle();
    EXPECT_EQ(rows().size(), 11u);

    auto* box = find<QComboBox>("搜索_账户");
    EXPECT_EQ(u8(box->accessibleName()), "账户");
    choose(box, QStringLiteral("微信"));
    EXPECT_EQ(items(box), (QStringList{QStringLiteral("全部账户"), QStringLiteral("现金"),
                                       QStringLiteral("银行卡"), QStringLiteral("微信")}));
    EXPECT_EQ(rows(), (std::vector<std::string>{"奶茶 开支", "转账 转账"}));
    EXPECT_EQ(u8(find<QLabel>("搜索_合计")->text()), "共 2 条，收入 0.00元，开支 15.00元");
    // Each found entry names its account, a transfer both.
    QAbstractItemModel* m = find<QTableView>("搜索_结果")->model();
    EXPECT_EQ(u8(m->headerData(6, Qt::Horizontal).toString()), "账户");
    EXPECT_EQ(u8(m->index(0, 6).data().toString()), "微信");
    EXPECT_EQ(u8(m->index(1, 6).data().toString()), "银行卡→微信");

    // An account added to the list since is offered the next time the box opens.
    std::vector<ledger::Account> accounts = session->accounts().accounts;
    accounts.push_back({gbk("支付宝")});
    ASSERT_TRUE(session->setAccounts(accounts));
    choose(box, QStringLiteral("支付宝"));
    EXPECT_EQ(box->count(), 5);
    EXPECT_TRUE(rows().empty());

    // The entries written without an account are 现金's.
    choose(box, QStringLiteral("现金"));
    EXPECT_EQ(rows().size(), 9u);
    choose(box, QStringLiteral("全部账户"));
    EXPECT_EQ(rows().size(), 11u);
}

// The query page's report and the statistics page's figures keep to the account chosen with a
// click: 微信's milk tea, and not the transfer into 微信, which has no column and no total.
TEST_F(AccountFilterWindowTest, TheQueryAndStatisticsPagesKeepToTheChosenAccount) {
    startWithTwoAccounts();
    clickToolbar(ToolbarSlot::Query);
    find<LunarDateBox>("农历日期框2")->setDate({2024, 3, 5});
    find<LunarDateBox>("农历日期框3")->setDate({2024, 3, 5});
    auto* queryBox = find<QComboBox>("组合框_查询账户");
    EXPECT_EQ(u8(queryBox->accessibleName()), "账户");
    choose(queryBox, QStringLiteral("微信"));
    clickButton("按钮3");
    QAbstractItemModel* m = find<QTableView>("超级列表框_查")->model();
    ASSERT_GT(m->rowCount(), 3);
    EXPECT_EQ(u8(m->index(0, 3).data().toString()), "");
    EXPECT_EQ(u8(m->index(0, 5).data().toString()), "奶茶");
    const int last = m->rowCount() - 1;
    EXPECT_EQ(u8(m->index(last - 2, 4).data().toString()), "0.00元");
    EXPECT_EQ(u8(m->index(last - 1, 4).data().toString()), "15.00元");

    clickToolbar(ToolbarSlot::Statistics);
    auto* statisticsBox = find<QComboBox>("组合框_统计账户");
    EXPECT_EQ(u8(statisticsBox->accessibleName()), "账户");
    choose(statisticsBox, QStringLiteral("银行卡"));
    EXPECT_EQ(u8(labelText("标签_合计")), "收入 0.00元  开支 0.00元");
    choose(statisticsBox, QStringLiteral("现金"));
    EXPECT_EQ(u8(labelText("标签_合计")), "收入 7160.00元  开支 1570.80元");
}

}  // namespace
}  // namespace ui
