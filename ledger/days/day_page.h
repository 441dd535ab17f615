#pragma once

// The day page: the entries of one chosen day in one mode, the day's totals, the entry inputs,
// and the actions that add, change and delete entries and step the chosen day. Plain models
// only; the window binds its controls to them and forwards its events to the actions.
//
// How uses of the store are kept apart:
// - Everything here runs on the window's thread, the locate scan included: it finds the record
//   by the serial of the row's entry in one walk, so there is no background thread and nothing
//   to race.
// - Every walk is one readEntries call (one whole-file lock, no window events processed
//   inside), so no other handler can run in the middle of a walk.
// - Each action that uses the store runs through the window's one WorkQueue. While a piece of
//   work that lets the window process events runs (the range report between its days, a message
//   box), an action asked for meanwhile waits and runs after it, by the queue's rules.
// - Records marked deleted are skipped by every walk.

#include <cstdint>
#include <string>

#include "ledger/days/day_list.h"
#include "ledger/days/window_port.h"
#include "ledger/days/work_queue.h"
#include "ledger/entries/entry_changes.h"
#include "ledger/entries/ledger_mode.h"
#include "ledger/entries/text_list.h"
#include "ledger/entries/value_texts.h"
#include "ledger/index/entry_index.h"
#include "ledger/settings/accounts.h"
#include "ledger/settings/categories.h"
#include "ledger/writer/entry_writer.h"
#include "store/status.h"

namespace store {
class RecordStore;
}

namespace ledger {

class RecycleBin;

// The day's income and expense sums. Each addition is made on the 64-bit widening of both
// operands and rounded back to a 32-bit float.
struct DayTotals {
    float income = 0;
    float expense = 0;
};

// The day page's inputs. The category and account inputs are choices over the entry category
// and account choices: their text is the chosen choice's text, empty when none is chosen.
struct EntryInputs {
    std::string item;
    std::string amount;
    std::string note;
    TextList categoryChoices;  // entryCategoryChoices
    TextList accountChoices;   // entryAccountChoices

    std::string category() const { return categoryChoices.selectedText(); }
    std::string account() const { return accountChoices.selectedText(); }
};

// The day list's account cell of `e`: its account (an entry without one is in 现金), or for a
// transfer both accounts, "现金→银行卡".
std::string dayAccountText(const Entry& e);

// The day list's amount cell of `e`: amountCellText, and for an expense below zero (a refund)
// "退款" with the amount it gave back, "退款23.00元".
std::string dayAmountText(const Entry& e);

// What the locate scan does with the record it finds.
enum class ScanAction { Modify = 1, Delete = 2 };

// Tells the window that texts or inputs of the day page changed, so it can show them again.
class DayPageObserver {
  public:
    virtual ~DayPageObserver() = default;
    // dayTotalText, netIncomeText, the progress text or the captions changed.
    virtual void textsChanged() {}
    // The item, amount or note text changed (the category choices report through their own
    // TextList observer).
    virtual void inputsChanged() {}
    // An entry of `mode` was added in `account` (GBK): the account that mode offers first next.
    virtual void accountUsed(LedgerMode /*mode*/, const std::string& /*account*/) {}
};

class DayPage {
  public:
    // The page reads the window's open store, writes its entries through `writer`, asks the
    // window through `window`, runs its actions through `queue`, and shares the category state
    // (settings path and categoryCount) with the settings page. All five outlive the page.
    DayPage(store::RecordStore& store, WindowPort& window, WorkQueue& queue, Categories& categories,
            EntryWriter& writer);

    // ---- models ----
    DayList& dayList() { return dayList_; }
    const DayList& dayList() const { return dayList_; }
    const DayTotals& dayTotals() const { return totals_; }
    // The window writes what the user types straight into these.
    EntryInputs& entryInputs() { return inputs_; }
    const EntryInputs& entryInputs() const { return inputs_; }
    TextList& entryCategoryChoices() { return inputs_.categoryChoices; }
    // The visible accounts of the settings file (the starter set while it has none), read again
    // at every refresh, plus the account of an entry opened for a change when it is in no list.
    TextList& entryAccountChoices() { return inputs_.accountChoices; }
    // The account a refresh chooses in `mode` when the mode changed or nothing is chosen: the one
    // the mode last added in (kept from the last run by the window), when it is still offered.
    void setPreferredAccount(LedgerMode mode, const std::string& account) {
        preferredAccount_[isIncome(mode) ? 1 : 0] = account;
    }
    const std::string& preferredAccount(LedgerMode mode) const {
        return preferredAccount_[isIncome(mode) ? 1 : 0];
    }
    // The settings file's accounts as the last refresh read them (with the categories, in one
    // read of the file).
    const AccountList& accountList() const { return accounts_; }
    LedgerMode ledgerMode() const { return mode_; }
    ScanAction scanAction() const { return scanAction_; }
    bool pendingModify() const { return pending_.active; }
    // The count of categories, as the last refresh read it from the settings file (plus those
    // the settings page added since).
    int32_t categoryCount() const { return categories_.categoryCount; }

    // "本天总收入：" or "本天总开支：" and the current mode's sum.
    const std::string& dayTotalText() const { return dayTotalText_; }
    // "本天净收入：" and income minus expense.
    const std::string& netIncomeText() const { return netIncomeText_; }
    // The status bar's text of what the last action did ("已添加 买菜 38.00元", "已删除 ..."),
    // why its write failed (until the next refresh), or the mode's word after a mode switch; a
    // refresh leaves the others. The net
    // income text goes beside it. The count grows with every text set, the same text again
    // included, so the window shows each one once, after whatever it wrote there itself.
    const std::string& progressText() const { return progressText_; }
    uint64_t progressCount() const { return progressCount_; }
    // Sets the progress text in its turn, after the work queued before (an undo's showEntry).
    void tellInTurn(const std::string& text);
    // The captions of the item and amount inputs (标签2, 标签4) after a mode switch; empty
    // until the first switch, so the window keeps its own start captions.
    const std::string& itemCaption() const { return itemCaption_; }
    const std::string& amountCaption() const { return amountCaption_; }

    void setObserver(DayPageObserver* observer) { observer_ = observer; }
    // The index the day view reads instead of walking the file; without one, it walks the file.
    // Not owned; it reads the page's store.
    void setEntryIndex(EntryIndex* index) { index_ = index; }

    // ---- mode ----
    // Sets the mode alone (startup, before its first refresh).
    void setLedgerMode(LedgerMode mode) { mode_ = mode; }
    // The toolbar's income and expense buttons, also when the mode does not change: sets the
    // captions and the mode, empties the item, amount and note inputs, refreshes the day view and
    // puts "收入" or "开支" into the progress text.
    void switchMode(LedgerMode mode);

    // ---- day view ----
    // Rebuilds the day list, the totals, both texts and the category choices from the store and
    // the settings file for the chosen day and mode, the rows in time order and numbered from 1.
    // Drops a pending change. A closed store or a failed walk shows an empty day.
    void refreshDayView();
    // Sets the current mode's sum from the amounts the rows carry and updates both texts.
    void recomputeDayTotals();

    // ---- entry editing ----
    // The add button: with item and amount texts, adds an entry to the chosen day at the current
    // time, or saves the inputs into the pending record and row. A failed append shows
    // "添加失败!" and adds no row; a failed save shows "修改失败!", puts back any field it had
    // written and leaves the row; the inputs are emptied either way. An add queued behind a
    // running walk stores what was typed when it was asked for.
    void addOrSave();
    // A double-click on a day row: locates the selected row's record and copies the row into the
    // inputs, so that the next addOrSave saves. Nothing happens without a selected row.
    void beginModify();
    // The delete button: after a Yes to a question that names the entry ("删除 买菜 38.00元？"),
    // deletes the selected row's record, removes the row and numbers the rows below again.
    // Both find the record by the serial the row's entry carries, then recompute the totals; a
    // row whose record is gone changes nothing.
    void deleteEntry();

    // ---- day stepping ----
    // "< 前一天" and "后一天 >": reads the day from the date box's text, asks the box for the day
    // before or after, and refreshes the day view once whether or not the box accepted that date.
    void stepPreviousDay();
    void stepNextDay();
    // "> 今天 <": asks the box for the clock's date and refreshes the day view.
    void stepToday();
    // The day date box's date-changed notification: a day picked or typed there (the dates the
    // page sets itself raise none).
    void onDayDateChanged();
    // Opens an entry found elsewhere (a statistics list, a search, an undo): the entry's mode
    // (switched as the toolbar would when it differs), its day in the date box, the day view
    // rebuilt and the row showing `serial` selected (none when the entry is gone meanwhile).
    void showEntry(bool income, const Date& day, int32_t serial);

  private:
    // A located record waiting for its changed values: the record and the row it was located for.
    struct PendingModify {
        bool active = false;
        int32_t serial = 0;
        int row = -1;
    };

    void refreshNow();
    // Both from one read of the settings file.
    void rebuildChoices();
    // What the user had typed when pressing add; a queued add saves what was asked for.
    struct AddRequest {
        std::string item, amount, note, category, account;
        LedgerMode mode = LedgerMode::Income;
        Date day;
    };
    void addNow(const AddRequest& request);
    void saveNow(const AddRequest& request);
    // Locates the record with `serial` and the row showing it, then modifies or deletes.
    void locateNow(ScanAction action, int32_t serial);
    int32_t selectedSerial() const;
    void stepTo(const Date& d);
    void clearInputs();
    void setProgressText(const std::string& t);
    // Sets the text without telling: the action's recomputeDayTotals tells once, so what its
    // write raised (an over-budget notice) is shown at that one telling.
    void noteProgress(const std::string& t);
    // Row numbers from row `r` down, after a row came or went.
    void renumberFrom(int r);
    // Names in the progress text (status bar part 4) why the store refused the action's write,
    // until the next action sets its own text.
    void showWriteFailure(const std::string& action);
    void showWriteFailure(const std::string& action, store::Status why);
    void updateTotalTexts();
    void notifyTexts();
    void notifyInputs();

    store::RecordStore& store_;
    WindowPort& window_;
    WorkQueue& queue_;
    Categories& categories_;
    DayPageObserver* observer_ = nullptr;
    // Every add, save and delete of the page is written (and told) by the one entry writer.
    EntryWriter& writer_;
    EntryIndex* index_ = nullptr;

    DayList dayList_;
    DayTotals totals_;
    EntryInputs inputs_;
    LedgerMode mode_ = LedgerMode::Income;
    ScanAction scanAction_ = ScanAction::Modify;
    PendingModify pending_;

    std::string dayTotalText_;
    std::string netIncomeText_;
    std::string progressText_;
    uint64_t progressCount_ = 0;
    bool failureShown_ = false;
    std::string itemCaption_;
    std::string amountCaption_;
    std::string preferredAccount_[2];  // expense's, income's
    AccountList accounts_;
    // The mode the account choices were last chosen for; -1 before the first refresh.
    int accountChoicesMode_ = -1;
};

}  // namespace ledger
