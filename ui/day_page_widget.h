#pragma once

// The day page ("收支"): the day date box and its step buttons, the entry inputs, the add and
// delete buttons, the day total and the day list, shown from the ledger's DayPage. The controls
// forward the user's events to the DayPage's actions; Enter and Ctrl+Tab lead through the inputs.

#include <QDate>
#include <QWidget>

#include "ledger/days/day_page.h"
#include "ledger/insight/learned_items.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace ui {

class AmountEdit;
class DayListModel;
class ItemCompletion;
class LunarDateBox;

// The keys the entry inputs act on, by the codes they arrive with; no other key does anything.
enum class EntryKey { Tab = 9, Enter = 13 };

class DayPageWidget : public QWidget, private ledger::DayPageObserver {
    Q_OBJECT
  public:
    // Builds every control of the page in its first state on `dayPage`'s models, in the font
    // `parent` passes down, and observes `dayPage` until destroyed. The item box completes from
    // `learned`. Both outlive the page.
    DayPageWidget(ledger::DayPage& dayPage, ledger::LearnedItems& learned, QWidget* parent);
    ~DayPageWidget() override;

    // Gives the day list its full place on the page, as startup sizes it: from under the inputs
    // to the page's foot, following the page's size from then on.
    void fitListToPage();
    // Puts `strip` (a notice such as the starter offer) between the inputs and the list, which
    // moves down while the strip shows and back when it hides.
    void setTopStrip(QWidget* strip);
    // Puts `strip` (the accounts' balances) at the page's foot, under the list, which ends above
    // it.
    void setBottomStrip(QWidget* strip);

    // The day date box's date.
    QDate dayDate() const;
    // Asks the day date box to show `d`; false when the box refuses it. An accepted date queues
    // the box's date-changed notification, which refreshes the day view.
    bool setDayDate(const QDate& d);
    // Shows `d` in the day date box without that notification, for the ledger's own date changes
    // (a day step, an opened entry): the ledger rebuilds the day view itself right after.
    bool showDayDate(const QDate& d);
    void focusItemInput();

    // A key in the item, amount or note input. Enter (with any modifier) moves from the item to
    // the amount to the category to the note input and there adds or saves; Ctrl+Tab moves the
    // same way, from the note input to the add button. An amount that writes no number stays,
    // marked, with its hint. Leaving the item input with an item the mode has used,
    // and the amount still empty, fills in that item's last amount and category.
    void onItemKey(EntryKey key);
    void onAmountKey(EntryKey key);
    void onCategoryKey(EntryKey key);
    void onNoteKey(EntryKey key);

    // The add button and Enter in the note input: asks the ledger to add or save; an empty item
    // or amount is marked (red frame and tooltip) and the first of them takes the focus.
    void requestAdd();
    // The delete button: with no row chosen shows a hint beside the button and asks nothing;
    // otherwise the ledger asks and deletes.
    void requestDelete();

    // The over-budget notice an add or save raised: the day total turns red and its tooltip and
    // accessible description say `notice`. An empty notice takes a shown one away, so each
    // notice is seen until the page's texts change next.
    void showBudgetNotice(const QString& notice);
    // The months over budget as they stand (`standing`, "本月 餐饮开支 已超出预算 120.00元"): a
    // line under the day total, the list moved down to make room; empty takes the line away.
    void showStandingBudget(const QString& standing);
    // The selected row of the day list in screen coordinates, empty when none is selected or it
    // is not on the screen: what a question about the row must not cover.
    QRect selectedRowRect() const;

  signals:
    // The DayPage's progress or net income text may have changed; the window's status bar
    // shows both.
    void statusTextsChanged();
    // An entry of `mode` was added in `account` (GBK): what the next start offers that mode first.
    void entryAccountUsed(ledger::LedgerMode mode, const std::string& account);
    // The 转账... button: a new transfer on the chosen day.
    void transferRequested();
    // A double-click on a transfer's row: the transfer `e` is to be changed in its own window.
    void transferOpened(const ledger::Entry& e);

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

  private:
    void buildControls();
    void placeList();
    void bindLedger();
    void showLedgerSelection(int row);
    // Marks `input` as missing with `hint` as its tooltip, or unmarks it when `hint` is empty.
    void setMissing(QWidget* input, const QString& hint);
    // Fills the amount and category `item` had when the mode last used it; with `intoEmpty`
    // only while the amount input is empty. False when the mode never used the item.
    bool fillLastUse(const QString& item, bool intoEmpty);
    // An item taken from the completion list: its last use filled in, on to the amount, whose
    // text is selected so that typing replaces it.
    void takeItem(const QString& item);

    // ledger::DayPageObserver
    void textsChanged() override;
    void inputsChanged() override;
    void accountUsed(ledger::LedgerMode mode, const std::string& account) override;

    ledger::DayPage& dayPage_;
    ledger::LearnedItems& learned_;
    // Set while the page writes the ledger's state into its controls, so that the controls'
    // change signals are not taken for the user's.
    bool syncing_ = false;

    LunarDateBox* dayBox_ = nullptr;      // 农历日期框1
    QPushButton* previousDay_ = nullptr;  // 按钮_前
    QPushButton* today_ = nullptr;        // 按钮_今
    QPushButton* nextDay_ = nullptr;      // 按钮_后
    QComboBox* itemInput_ = nullptr;      // 组合框1
    ItemCompletion* itemCompletion_ = nullptr;
    QComboBox* categoryInput_ = nullptr;  // 组合框2
    QComboBox* accountInput_ = nullptr;   // 组合框_账户
    AmountEdit* amountInput_ = nullptr;   // 编辑框1
    QLineEdit* noteInput_ = nullptr;      // 编辑框3
    QLabel* itemCaption_ = nullptr;       // 标签2
    QLabel* amountCaption_ = nullptr;     // 标签4
    QLabel* dayTotal_ = nullptr;          // 标签3
    QLabel* budgetLine_ = nullptr;        // 标签_预算
    QLabel* modeBadge_ = nullptr;         // 标签_模式
    QWidget* topStrip_ = nullptr;
    QWidget* bottomStrip_ = nullptr;
    QPushButton* transferButton_ = nullptr;  // 按钮_转账
    bool listFitted_ = false;
    QPushButton* addButton_ = nullptr;     // 按钮_添
    QPushButton* deleteButton_ = nullptr;  // 按钮_删
    QTableView* dayView_ = nullptr;        // 超级列表框_收支
    DayListModel* dayModel_ = nullptr;
};

}  // namespace ui
