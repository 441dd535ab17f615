// The recurring entries in the window: a rule made from a day entry by its menu, the list of due
// entries (one unticked, the rest added, the skipped one never offered again), the rules' window,
// and a damaged rules section named at start.

#include "ui/recurring_window.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QListWidget>
#include <QMenu>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTableWidget>

#include "ledger/recurring/recurring_book.h"
#include "ledger/recurring/recurring_rules.h"
#include "tests/ui/window_fixture.h"
#include "ui/day_list_menu.h"
#include "ui/due_entries_dialog.h"
#include "ui/gbk_text.h"
#include "ui/recurring_rule_dialog.h"

namespace ui {
namespace {

class RecurringWindowTest : public WindowTest {
  protected:
    // A rule saved before the window starts, as an earlier run would have.
    void saveRule(ledger::RecurringRule rule) {
        ASSERT_EQ(ledger::saveRule(*files, nativePath("Database.edb"), nativePath("pz.ini"), rule),
                  store::Status::Ok);
    }
    static ledger::RecurringRule rule(const QString& item, double amount, int day,
                                      ledger::Date start, bool automatic = false) {
        ledger::RecurringRule r;
        r.item = toGbk(item);
        r.amount = static_cast<float>(amount);
        r.category = toGbk(QStringLiteral("生活开支"));
        r.repeat.day = day;
        r.repeat.start = start;
        r.automatic = automatic;
        return r;
    }
    // Every stored entry as "date item amount", in store order.
    QStringList storedEntries() {
        QStringList out;
        for (int n = 1; n <= storedCount(); ++n) {
            const ledger::Entry e = storedEntry(n);
            out << QStringLiteral("%1-%2-%3 %4 %5")
                       .arg(e.date.year)
                       .arg(e.date.month)
                       .arg(e.date.day)
                       .arg(fromGbk(e.item))
                       .arg(e.amount, 0, 'f', 2);
        }
        return out;
    }
    DueEntriesDialog* dueDialog() const { return window->findChild<DueEntriesDialog*>(); }
    QStringList dueTexts() const {
        QStringList out;
        auto* list = dueDialog()->findChild<QListWidget*>(QStringLiteral("重复_到期列表"));
        for (int i = 0; i < list->count(); ++i) out << list->item(i)->text();
        return out;
    }
    void clickIn(QWidget* parent, const char* name) {
        auto* b = parent->findChild<QPushButton*>(QString::fromUtf8(name));
        ASSERT_NE(b, nullptr) << name;
        QTest::mouseClick(b, Qt::LeftButton);
        settle();
    }
    RecurringWindow* openRulesWindow() {
        clickToolbar(ToolbarSlot::Settings);
        clickButton("按钮_重复记账");
        return window->findChild<RecurringWindow*>();
    }
    static QStringList texts(QComboBox* box) {
        QStringList out;
        for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
        return out;
    }
    void restart() {
        window.reset();
        session.reset();
        start();
    }
};

// The day list's menu makes a rule from the chosen entry: every month on its day, from its date,
// the entry itself counted; a change typed into the rule window is what is saved. The next month,
// the day page's step to today offers the new date.
TEST_F(RecurringWindowTest, ARuleIsMadeFromADayEntryByItsMenu) {
    seed({});
    start();
    clickToolbar(ToolbarSlot::Expense);
    addByKeys(QStringLiteral("房租"), QStringLiteral("3000"));
    ASSERT_EQ(storedCount(), 1);
    selectDayRow(0);

    auto* view = find<QTableView>("超级列表框_收支");
    auto* menus = view->findChild<DayListMenu*>();
    ASSERT_NE(menus, nullptr);
    std::unique_ptr<QMenu> menu(
        menus->buildMenu(view->visualRect(view->model()->index(0, 2)).center()));
    QAction* repeat = menu->actions().last();
    ASSERT_EQ(repeat->text(), QStringLiteral("设为每月重复…"));
    ASSERT_TRUE(repeat->isEnabled());
    repeat->trigger();
    settle();

    auto* dialog = window->findChild<RecurringRuleDialog*>();
    ASSERT_NE(dialog, nullptr);
    auto* item = dialog->findChild<QLineEdit*>(QStringLiteral("重复_项目"));
    auto* amount = dialog->findChild<QLineEdit*>(QStringLiteral("重复_金额"));
    EXPECT_EQ(item->text(), QStringLiteral("房租"));
    EXPECT_EQ(amount->text(), QStringLiteral("3000.00"));
    EXPECT_EQ(dialog->findChild<QComboBox*>(QStringLiteral("重复_收支"))->currentText(),
              QStringLiteral("开支"));
    EXPECT_EQ(dialog->findChild<QComboBox*>(QStringLiteral("重复_周期"))->currentText(),
              QStringLiteral("每月"));
    EXPECT_EQ(dialog->findChild<QSpinBox*>(QStringLiteral("重复_日"))->value(), 5);
    EXPECT_EQ(dialog->findChild<QDateEdit*>(QStringLiteral("重复_开始"))->date(),
              QDate(2024, 3, 5));
    const QList<QWidget*> controls =
        dialog->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^重复_")));
    EXPECT_GE(controls.size(), 15);
    for (QWidget* w : controls) EXPECT_FALSE(w->accessibleName().isEmpty()) << u8(w->objectName());

    amount->selectAll();
    QTest::keyClicks(amount, "3200");
    clickIn(dialog, "重复_确定");
    settle();
    const ledger::RecurringRules rules = session->recurringRules();
    ASSERT_EQ(rules.rules.size(), 1u);
    EXPECT_EQ(rules.rules[0].amount, 3200.0f);
    EXPECT_EQ(rules.rules[0].repeat.day, 5);
    EXPECT_FALSE(rules.rules[0].income);
    EXPECT_EQ(rules.rules[0].doneUpTo, (ledger::Date{2024, 3, 5}));
    EXPECT_EQ(rules.rules[0].account, toGbk(QStringLiteral("现金")));  // the entry's
    EXPECT_EQ(dueDialog(), nullptr);  // the entry itself is March's
    EXPECT_EQ(window->statusText(4), QStringLiteral("已设为重复记账：房租 每月5日"));

    clock = QDateTime(QDate(2024, 4, 6), QTime(9, 0));
    clickButton("按钮_今");
    ASSERT_NE(dueDialog(), nullptr);
    EXPECT_EQ(dueTexts(), QStringList{QStringLiteral("房租 3200.00元 4月5日")});
    clickIn(dueDialog(), "重复_记入");
    EXPECT_EQ(storedEntries(), (QStringList{QStringLiteral("2024-3-5 房租 3000.00"),
                                            QStringLiteral("2024-4-5 房租 3200.00")}));
    EXPECT_EQ(storedEntry(2).time, ledger::hourMinuteText(9, 0));
}

// At start the due dates of every rule are offered in one list; the unticked one is skipped, the
// ticked ones are added on their dates, the automatic rule's date is added without asking. None
// of them is offered again at the next start; only the next month's date is.
TEST_F(RecurringWindowTest, TheDueListAddsTheTickedAndSkipsTheUnticked) {
    seed({});
    saveRule(rule(QStringLiteral("每月房租"), 3000, 1, {2024, 1, 1}));
    ledger::RecurringRule wages = rule(QStringLiteral("工资"), 8000, 10, {2024, 2, 1}, true);
    wages.income = true;
    saveRule(wages);
    ledger::RecurringRule future = rule(QStringLiteral("物业费"), 600, 6, {2024, 3, 1});
    saveRule(future);  // March 6th is tomorrow: never offered early
    start();

    ASSERT_NE(dueDialog(), nullptr);
    EXPECT_EQ(dueTexts(), (QStringList{QStringLiteral("每月房租 3000.00元 1月1日"),
                                       QStringLiteral("每月房租 3000.00元 2月1日"),
                                       QStringLiteral("每月房租 3000.00元 3月1日")}));
    EXPECT_EQ(storedEntries(), QStringList{QStringLiteral("2024-2-10 工资 8000.00")});
    EXPECT_EQ(window->statusText(4), QStringLiteral("已自动记入 1 条重复记账"));

    auto* list = dueDialog()->findChild<QListWidget*>(QStringLiteral("重复_到期列表"));
    list->setFocus();
    list->setCurrentRow(1);
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_EQ(dueDialog()->ticks(), (std::vector<bool>{true, false, true}));
    clickIn(dueDialog(), "重复_记入");
    EXPECT_EQ(dueDialog(), nullptr);
    EXPECT_EQ(storedEntries(), (QStringList{QStringLiteral("2024-2-10 工资 8000.00"),
                                            QStringLiteral("2024-1-1 每月房租 3000.00"),
                                            QStringLiteral("2024-3-1 每月房租 3000.00")}));
    EXPECT_EQ(window->statusText(4), QStringLiteral("已记入 2 条重复记账"));

    restart();
    EXPECT_EQ(dueDialog(), nullptr);
    EXPECT_EQ(storedCount(), 3);

    clock = QDateTime(QDate(2024, 4, 1), QTime(8, 0));
    restart();
    ASSERT_NE(dueDialog(), nullptr);
    EXPECT_EQ(dueTexts(), (QStringList{QStringLiteral("物业费 600.00元 3月6日"),
                                       QStringLiteral("每月房租 3000.00元 4月1日")}));
}

// 以后再说 leaves the dates for later: the day page's next days of the same date do not ask again,
// the next start does, and nothing was added meanwhile.
TEST_F(RecurringWindowTest, LaterOffersTheSameDatesAtTheNextStart) {
    seed({});
    saveRule(rule(QStringLiteral("房租"), 3000, 1, {2024, 3, 1}));
    start();
    ASSERT_NE(dueDialog(), nullptr);
    clickIn(dueDialog(), "重复_以后再说");
    EXPECT_EQ(dueDialog(), nullptr);
    clickButton("按钮_前");
    clickButton("按钮_今");
    EXPECT_EQ(dueDialog(), nullptr);
    EXPECT_EQ(storedCount(), 0);
    restart();
    ASSERT_NE(dueDialog(), nullptr);
    EXPECT_EQ(dueTexts(), QStringList{QStringLiteral("房租 3000.00元 3月1日")});
}

// The rules' window from the settings page: a new weekly rule typed in, paused and resumed, then
// removed after a Yes; each step is in the settings file at once.
TEST_F(RecurringWindowTest, TheRulesWindowMakesPausesAndRemovesRules) {
    seed({});
    start();
    clickToolbar(ToolbarSlot::Settings);
    clickButton("按钮_重复记账");
    auto* rulesWindow = window->findChild<RecurringWindow*>();
    ASSERT_NE(rulesWindow, nullptr);
    ASSERT_TRUE(rulesWindow->isVisible());
    auto* table = rulesWindow->findChild<QTableWidget*>(QStringLiteral("重复_规则列表"));
    EXPECT_EQ(table->rowCount(), 0);

    clickIn(rulesWindow, "重复_新建");
    auto* dialog = rulesWindow->findChild<RecurringRuleDialog*>();
    ASSERT_NE(dialog, nullptr);
    auto* item = dialog->findChild<QLineEdit*>(QStringLiteral("重复_项目"));
    item->setFocus();
    typeText(item, QStringLiteral("视频会员"));
    // An amount that is no number is refused with a message, the window left open.
    QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("重复_金额")), "abc");
    clickIn(dialog, "重复_确定");
    ASSERT_FALSE(messages.empty());
    EXPECT_TRUE(messages.back().text.contains(QStringLiteral("不是有效的金额")));
    ASSERT_NE(rulesWindow->findChild<RecurringRuleDialog*>(), nullptr);
    auto* amount = dialog->findChild<QLineEdit*>(QStringLiteral("重复_金额"));
    amount->selectAll();
    QTest::keyClicks(amount, "25");
    auto* unit = dialog->findChild<QComboBox*>(QStringLiteral("重复_周期"));
    unit->setFocus();
    QTest::keyClick(unit, Qt::Key_Down);  // 每周
    auto* weekday = dialog->findChild<QComboBox*>(QStringLiteral("重复_星期"));
    EXPECT_TRUE(weekday->isVisibleTo(dialog));
    EXPECT_FALSE(dialog->findChild<QSpinBox*>(QStringLiteral("重复_日"))->isVisibleTo(dialog));
    weekday->setFocus();
    QTest::keyClick(weekday, Qt::Key_Down);
    QTest::keyClick(weekday, Qt::Key_Down);  // 星期三
    QTest::mouseClick(dialog->findChild<QCheckBox*>(QStringLiteral("重复_自动")), Qt::LeftButton);
    clickIn(dialog, "重复_确定");

    ledger::RecurringRules rules = session->recurringRules();
    ASSERT_EQ(rules.rules.size(), 1u);
    EXPECT_EQ(rules.rules[0].repeat.unit, ledger::RepeatUnit::Week);
    EXPECT_EQ(rules.rules[0].repeat.day, 3);
    EXPECT_TRUE(rules.rules[0].automatic);
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->item(0, 0)->text(), QStringLiteral("视频会员"));
    EXPECT_EQ(table->item(0, 4)->text(), QStringLiteral("每周三，从2024年3月5日起"));
    EXPECT_EQ(table->item(0, 5)->text(), QStringLiteral("3月6日"));

    table->selectRow(0);
    clickIn(rulesWindow, "重复_暂停");
    EXPECT_TRUE(session->recurringRules().rules[0].paused);
    EXPECT_EQ(table->item(0, 6)->text(), QStringLiteral("暂停"));
    clickIn(rulesWindow, "重复_暂停");  // now 继续
    EXPECT_FALSE(session->recurringRules().rules[0].paused);

    answers = {false};
    clickIn(rulesWindow, "重复_删除");
    EXPECT_EQ(session->recurringRules().rules.size(), 1u);
    answers = {true};
    clickIn(rulesWindow, "重复_删除");
    EXPECT_TRUE(session->recurringRules().rules.empty());
    EXPECT_EQ(table->rowCount(), 0);
    EXPECT_EQ(storedCount(), 0);
}

// A new rule starts in the day page's account of its kind and follows the kind until an account
// is picked; the account picked is in the settings file, the list names it, and the automatic
// rule's entry due today is added in it.
TEST_F(RecurringWindowTest, ARuleAddsItsEntriesInTheAccountPickedInItsWindow) {
    seed({});
    start();
    clickToolbar(ToolbarSlot::Expense);
    auto* dayAccount = find<QComboBox>("组合框_账户");
    const int wechat = dayAccount->findText(QStringLiteral("微信"));
    ASSERT_GE(wechat, 0);
    dayAccount->setCurrentIndex(wechat);
    emit dayAccount->activated(wechat);
    settle();

    RecurringWindow* rulesWindow = openRulesWindow();
    ASSERT_NE(rulesWindow, nullptr);
    clickIn(rulesWindow, "重复_新建");
    auto* dialog = rulesWindow->findChild<RecurringRuleDialog*>();
    ASSERT_NE(dialog, nullptr);
    auto* account = dialog->findChild<QComboBox*>(QStringLiteral("重复_账户"));
    ASSERT_NE(account, nullptr);
    EXPECT_EQ(account->accessibleName(), QStringLiteral("账户"));
    EXPECT_EQ(texts(account), (QStringList{QStringLiteral("现金"), QStringLiteral("银行卡"),
                                           QStringLiteral("微信"), QStringLiteral("支付宝")}));
    EXPECT_EQ(account->currentText(), QStringLiteral("微信"));
    auto* kind = dialog->findChild<QComboBox*>(QStringLiteral("重复_收支"));
    kind->setCurrentIndex(1);  // 收入 has added in no account yet: the first
    EXPECT_EQ(account->currentText(), QStringLiteral("现金"));
    kind->setCurrentIndex(0);
    EXPECT_EQ(account->currentText(), QStringLiteral("微信"));

    account->setFocus();
    QTest::keyClick(account, Qt::Key_Up);  // 银行卡, picked: the kind no longer moves it
    kind->setCurrentIndex(1);
    kind->setCurrentIndex(0);
    EXPECT_EQ(account->currentText(), QStringLiteral("银行卡"));
    auto* item = dialog->findChild<QLineEdit*>(QStringLiteral("重复_项目"));
    item->setFocus();
    typeText(item, QStringLiteral("房租"));
    QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("重复_金额")), "3000");
    QTest::mouseClick(dialog->findChild<QCheckBox*>(QStringLiteral("重复_自动")), Qt::LeftButton);
    clickIn(dialog, "重复_确定");
    settle();

    EXPECT_TRUE(
        fileBytes(path("pz.ini"))
            .contains(QByteArray::fromStdString(toGbk(QStringLiteral("1.账户=银行卡\r\n")))));
    auto* table = rulesWindow->findChild<QTableWidget*>(QStringLiteral("重复_规则列表"));
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(table->horizontalHeaderItem(3)->text(), QStringLiteral("账户"));
    EXPECT_EQ(table->item(0, 3)->text(), QStringLiteral("银行卡"));
    ASSERT_EQ(storedCount(), 1);
    EXPECT_EQ(storedEntry(1).account, toGbk(QStringLiteral("银行卡")));
    EXPECT_EQ(storedEntry(1).item, toGbk(QStringLiteral("房租")));
}

// A rule keeps its account through its window: one in no list is offered beside the list and
// shown in the rules' list; one made before accounts shows 现金 and, left as it is, gets no key.
TEST_F(RecurringWindowTest, ARulesOwnAccountIsKeptWhenItIsChanged) {
    seed({});
    ledger::RecurringRule card = rule(QStringLiteral("旧卡年费"), 50, 9, {2024, 3, 9});
    card.account = toGbk(QStringLiteral("旧存折"));
    saveRule(card);
    saveRule(rule(QStringLiteral("物业费"), 600, 9, {2024, 3, 9}));
    start();
    RecurringWindow* rulesWindow = openRulesWindow();
    ASSERT_NE(rulesWindow, nullptr);
    auto* table = rulesWindow->findChild<QTableWidget*>(QStringLiteral("重复_规则列表"));
    ASSERT_EQ(table->rowCount(), 2);
    EXPECT_EQ(table->item(0, 3)->text(), QStringLiteral("旧存折"));
    EXPECT_EQ(table->item(1, 3)->text(), QStringLiteral("现金"));

    for (int row = 0; row < 2; ++row) {
        table->selectRow(row);
        clickIn(rulesWindow, "重复_修改");
        auto* dialog = rulesWindow->findChild<RecurringRuleDialog*>();
        ASSERT_NE(dialog, nullptr);
        auto* account = dialog->findChild<QComboBox*>(QStringLiteral("重复_账户"));
        EXPECT_EQ(account->currentText(),
                  row == 0 ? QStringLiteral("旧存折") : QStringLiteral("现金"));
        EXPECT_EQ(account->count(), row == 0 ? 5 : 4);
        auto* amount = dialog->findChild<QLineEdit*>(QStringLiteral("重复_金额"));
        amount->selectAll();
        QTest::keyClicks(amount, "70");
        clickIn(dialog, "重复_确定");
        settle();
    }
    const ledger::RecurringRules rules = session->recurringRules();
    ASSERT_EQ(rules.rules.size(), 2u);
    EXPECT_EQ(rules.rules[0].account, toGbk(QStringLiteral("旧存折")));
    EXPECT_EQ(rules.rules[0].amount, 70.0f);
    EXPECT_EQ(rules.rules[1].account, "");
    EXPECT_EQ(rules.rules[1].amount, 70.0f);
    EXPECT_FALSE(fileBytes(path("pz.ini"))
                     .contains(QByteArray::fromStdString(toGbk(QStringLiteral("2.账户")))));
}

// A rules section edited by hand into nonsense is named at start and in the rules' window; the
// good rule still falls due, and the file keeps the bad keys.
TEST_F(RecurringWindowTest, ADamagedRulesSectionIsNamedAndTheRestWorks) {
    seed({});
    saveRule(rule(QStringLiteral("房租"), 3000, 1, {2024, 3, 1}));
    QFile ini(path("pz.ini"));
    ASSERT_TRUE(ini.open(QIODevice::Append));
    ini.write(QByteArray::fromStdString(
        toGbk(QStringLiteral("2.收支=开支\r\n2.项目=电费\r\n2.金额=很多\r\n2.周期=每月\r\n"
                             "2.日=1\r\n2.开始=2024-01-01\r\n3.项目=水费\r\n"))));
    ini.close();
    const QByteArray before = fileBytes(path("pz.ini"));
    start();
    ASSERT_FALSE(messages.empty());
    EXPECT_TRUE(messages.front().text.contains(QStringLiteral("第2条 金额=很多")));
    EXPECT_TRUE(messages.front().text.contains(QStringLiteral("第3条 缺少“收支”")));
    ASSERT_NE(dueDialog(), nullptr);
    clickIn(dueDialog(), "重复_以后再说");
    EXPECT_EQ(fileBytes(path("pz.ini")), before);

    clickToolbar(ToolbarSlot::Settings);
    clickButton("按钮_重复记账");
    auto* label =
        window->findChild<RecurringWindow*>()->findChild<QLabel*>(QStringLiteral("重复_无法读取"));
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->isVisibleTo(label->window()));
    EXPECT_TRUE(label->text().contains(QStringLiteral("第2条 金额=很多")));
}

}  // namespace
}  // namespace ui
