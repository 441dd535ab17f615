#include "ledger/days/day_page.h"

#include <algorithm>
#include <utility>

#include "ledger/days/day_stepping.h"
#include "ledger/days/day_texts.h"
#include "ledger/entries/account_filter.h"
#include "ledger/entries/entry.h"
#include "ledger/entries/ledger_open.h"
#include "ledger/entries/ledger_schema.h"
#include "ledger/entries/value_texts.h"
#include "ledger/entries/written_amount.h"
#include "ledger/safety/recycle_bin.h"
#include "ledger/settings/accounts.h"
#include "store/record_store.h"

namespace ledger {

namespace {

using Work = WorkQueue::Work;

}  // namespace

std::string dayAmountText(const Entry& e) {
    // An expense below zero is money back: the list says so rather than showing a minus sign
    // that is easily missed, and the day's spending goes down by it.
    if (!e.income && isUsableAmount(e.amount) && e.amount < 0) {
        return texts::kRefundWord + amountText(-static_cast<double>(e.amount));
    }
    return amountCellText(e.amount);
}

std::string dayAccountText(const Entry& e) {
    std::string from(effectiveAccount(e.account));
    if (!e.isTransfer()) return from;
    // No spaces around the arrow: the last column is narrow, and two names fit it so.
    return from + "\xa1\xfa" + e.toAccount;  // →
}

namespace {

// The row of one entry. An entry just added gets the row a refresh would build for its record,
// so that the list reads the same before and after the next refresh.
DayRow entryRow(int64_t number, Entry entry) {
    DayRow row;
    row.texts[kColumnNumber] = integerText(number);
    row.texts[kColumnDateTime] =
        entryDateTimeText(entry.date.year, entry.date.month, entry.date.day, entry.time);
    row.texts[kColumnItem] = entry.item;
    row.texts[kColumnAmount] = dayAmountText(entry);
    row.texts[kColumnCategory] = entry.category;
    row.texts[kColumnNote] = entry.note;
    row.texts[kColumnAccount] = dayAccountText(entry);
    row.entry = std::move(entry);
    return row;
}

// The day's rows go in time order, the store's order kept between entries of the same minute; an
// entry whose time text names no time goes after the rest.
bool earlierInDay(const Entry& a, const Entry& b) {
    return minuteOfDay(a.time) < minuteOfDay(b.time);
}

// "买菜 38.00元": how a question or the status bar names an entry.
std::string entryWords(const Entry& e) { return e.item + " " + amountText(e.amount); }

}  // namespace

DayPage::DayPage(store::RecordStore& store, WindowPort& window, WorkQueue& queue,
                 Categories& categories, EntryWriter& writer)
    : store_(store), window_(window), queue_(queue), categories_(categories), writer_(writer) {}

// ---- notifications ----

void DayPage::notifyTexts() {
    if (observer_) observer_->textsChanged();
}

void DayPage::notifyInputs() {
    if (observer_) observer_->inputsChanged();
}

void DayPage::setProgressText(const std::string& t) {
    failureShown_ = false;
    progressText_ = t;
    ++progressCount_;
    notifyTexts();
}

void DayPage::noteProgress(const std::string& t) {
    failureShown_ = false;
    progressText_ = t;
    ++progressCount_;
}

void DayPage::tellInTurn(const std::string& text) {
    queue_.run(Work::InOrder, [this, text] { setProgressText(text); });
}

void DayPage::renumberFrom(int r) {
    for (; r < dayList_.rowCount(); ++r) dayList_.setText(r, kColumnNumber, integerText(r + 1));
}

void DayPage::showWriteFailure(const std::string& action) {
    showWriteFailure(action, holdsEntries(store_)
                                 ? static_cast<store::Status>(store::RecordStore::lastError())
                                 : store::Status::NotOpen);
}

void DayPage::showWriteFailure(const std::string& action, store::Status why) {
    setProgressText(writeFailureStatus(action, why));
    failureShown_ = true;
}

void DayPage::clearInputs() {
    inputs_.item.clear();
    inputs_.amount.clear();
    inputs_.note.clear();
    notifyInputs();
}

// ---- mode ----

void DayPage::switchMode(LedgerMode mode) {
    // Captions, mode and inputs change at once, so that what the user types next is kept even
    // while the refresh waits for a running walk.
    itemCaption_ = std::string(modeWord(mode)) + texts::kItemCaptionEnd;
    amountCaption_ = std::string(modeWord(mode)) + texts::kAmountCaptionEnd;
    mode_ = mode;
    clearInputs();
    notifyTexts();
    queue_.run(Work::ModeRefresh, [this, mode] {
        refreshNow();
        setProgressText(modeWord(mode));
    });
}

// ---- day view ----

void DayPage::refreshDayView() {
    queue_.run(Work::Refresh, [this] { refreshNow(); });
}

void DayPage::refreshNow() {
    // A pending change belongs to a row of the view being replaced.
    pending_ = {};
    // A failed write is said until the view is next rebuilt; what an action did stays said.
    if (failureShown_) noteProgress({});

    const Date day = chosenDay(window_.dayDate());
    const bool incomeMode = isIncome(mode_);
    DayTotals totals;
    std::vector<DayRow> rows;

    auto takeEntryOfTheDay = [&](bool income, float amount, Entry entry) {
        // A transfer moves money between the family's own accounts: neither income nor expense,
        // it is listed in either mode and counted in neither total.
        if (entry.isTransfer()) {
            rows.push_back(entryRow(static_cast<int64_t>(rows.size()) + 1, std::move(entry)));
            return;
        }
        if (income) {
            totals.income = addAmount(totals.income, amount);
        } else {
            totals.expense = addAmount(totals.expense, amount);
        }
        if (income == incomeMode) {
            rows.push_back(entryRow(static_cast<int64_t>(rows.size()) + 1, std::move(entry)));
        }
    };
    bool ok = false;
    if (index_) {
        // The index hands out the day's entries alone, in store order.
        ok = index_->forEachEntry({day, day}, [&](const EntryRef& e) {
            if (e.date != day) return true;  // a hand-edited date that shares the day's number
            takeEntryOfTheDay(e.income, e.amount, e.entry());
            return true;
        });
    } else {
        // An entry of another day is passed over on its date alone, in a test small enough to
        // stay inside the walk's loop; only the day's own entries copy texts.
        ok = readEntries(store_, [&](const EntryView& entry) {
            if (entry.isOn(day)) takeEntryOfTheDay(entry.income(), entry.amount(), entry.entry());
            return true;
        });
    }
    // A walk cut short would show part of the day as if it were all of it; a closed store or
    // one without the ledger's fields shows an empty day.
    if (!ok) {
        rows.clear();
        totals = {};
    }
    std::stable_sort(rows.begin(), rows.end(), [](const DayRow& a, const DayRow& b) {
        return earlierInDay(a.entry, b.entry);
    });
    for (size_t r = 0; r < rows.size(); ++r) {
        rows[r].texts[kColumnNumber] = integerText(static_cast<int64_t>(r) + 1);
    }

    // A row still shown after the rebuild stays selected (an entry just opened by showEntry
    // stays so through a later refresh of its day).
    const int32_t keptSerial = selectedSerial();
    dayList_.assign(std::move(rows));
    if (keptSerial > 0) dayList_.select(dayList_.findSerial(keptSerial));
    totals_ = totals;
    updateTotalTexts();
    rebuildChoices();
    notifyTexts();
}

void DayPage::rebuildChoices() {
    // The file is read on every refresh: a category or account added since (here or by hand)
    // shows up.
    ProfileSection accountSection;
    loadModeCategoryChoices(categories_, mode_, inputs_.categoryChoices, kAccountSection,
                            accountSection);
    accounts_ = accountsFromSection(accountSection);
    const std::vector<Account>& accounts =
        accounts_.inFile ? accounts_.accounts : starterAccounts();
    TextList& choices = inputs_.accountChoices;
    const std::string kept = choices.selectedText();
    choices.clear();
    for (const Account& a : accounts) {
        if (!a.hidden) choices.append(a.name);
    }
    // The account chosen stays while the mode stays; a mode changed (or a first refresh) offers
    // the account that mode last added in.
    const int mode = isIncome(mode_) ? 1 : 0;
    if (accountChoicesMode_ == mode) choices.selectText(kept);
    if (choices.selected() < 0) choices.selectText(preferredAccount_[mode]);
    if (choices.selected() < 0 && choices.size() > 0) choices.select(0);
    accountChoicesMode_ = mode;
}

void DayPage::updateTotalTexts() {
    const bool income = isIncome(mode_);
    dayTotalText_ = std::string(income ? texts::kDayIncomeLabel : texts::kDayExpenseLabel) +
                    amountText(income ? totals_.income : totals_.expense);
    netIncomeText_ = texts::kNetIncomeLabel + amountText(static_cast<double>(totals_.income) -
                                                         static_cast<double>(totals_.expense));
}

void DayPage::recomputeDayTotals() {
    // The rows carry their records' stored amounts, so this sum equals the refresh's.
    float sum = 0;
    for (int r = 0; r < dayList_.rowCount(); ++r) {
        const Entry& e = dayList_.entry(r);
        if (!e.isTransfer()) sum = addAmount(sum, e.amount);
    }
    if (isIncome(mode_)) {
        totals_.income = sum;
    } else {
        totals_.expense = sum;
    }
    updateTotalTexts();
    notifyTexts();
}

// ---- finding a record ----

// ---- entry editing ----

void DayPage::addOrSave() {
    AddRequest request{inputs_.item,
                       inputs_.amount,
                       inputs_.note,
                       inputs_.category(),
                       inputs_.account(),
                       mode_,
                       chosenDay(window_.dayDate())};
    queue_.run(Work::Edit, [this, request] { addNow(request); });
}

void DayPage::addNow(const AddRequest& in) {
    if (in.item.empty() || in.amount.empty()) return;
    // The amount input keeps such texts out; a text set by other means must not store infinity.
    if (!parseAmount(in.amount)) {
        window_.showMessage(texts::kAmountOutOfRange, MessageIcon::Information, texts::kInfoTitle);
        return;
    }
    // Only a text that says its amount whole is stored: "12元5" is 12.5, "12元50" is refused
    // rather than read as 12.
    const std::optional<float> amount = readWrittenAmount(in.amount);
    if (!amount) {
        window_.showMessage(texts::kAmountUnreadable, MessageIcon::Information, texts::kInfoTitle);
        return;
    }
    // A negative expense is a refund; income has none, as the import holds it.
    if (*amount < 0 && isIncome(in.mode)) {
        window_.showMessage(texts::kNegativeIncome, MessageIcon::Information, texts::kInfoTitle);
        return;
    }
    if (pending_.active) {
        saveNow(in);
    } else {
        const DateTime now = window_.now();
        Entry entry;
        entry.income = isIncome(in.mode);
        entry.date = in.day;
        entry.time = hourMinuteText(now.hour, now.minute);
        entry.item = in.item;
        entry.amount = *amount;
        entry.category = in.category;
        entry.note = in.note;
        entry.account = in.account;
        // The serial the store gives lets the row be changed or deleted later.
        const store::Status added = writer_.add(entry);
        if (added != store::Status::Ok) {
            showWriteFailure(texts::kActionAdd, added);
            window_.showMessage(texts::kAddFailed, MessageIcon::Information, texts::kInfoTitle);
        } else {
            noteProgress(texts::kDoneAdd + entryWords(entry));
            preferredAccount_[entry.income ? 1 : 0] = entry.account;
            if (observer_) observer_->accountUsed(in.mode, entry.account);
            // In its place in time: after every row of the same minute or earlier.
            int r = dayList_.rowCount();
            while (r > 0 && earlierInDay(entry, dayList_.entry(r - 1))) --r;
            dayList_.insert(r, entryRow(r + 1, std::move(entry)));
            renumberFrom(r + 1);
        }
    }
    // What the user typed after asking (while the add waited for a walk) is kept.
    if (inputs_.item == in.item && inputs_.amount == in.amount && inputs_.note == in.note) {
        clearInputs();
    }
    recomputeDayTotals();
    window_.focusItemInput();
}

void DayPage::saveNow(const AddRequest& in) {
    const PendingModify pending = pending_;
    pending_ = {};
    int r = pending.row;
    if (r < 0 || r >= dayList_.rowCount() || dayList_.entry(r).serial != pending.serial) {
        r = dayList_.findSerial(pending.serial);
    }
    // A change keeps the entry's kind, date and time; only what the inputs hold is replaced.
    Entry before = r >= 0 ? dayList_.entry(r) : Entry{};
    before.serial = pending.serial;
    Entry changed = before;
    changed.item = in.item;
    changed.amount = readWrittenAmount(in.amount).value_or(parseNumber(in.amount));
    changed.note = in.note;
    changed.category = in.category;
    // A choice left empty (a list that offers none) keeps the entry where it was; so does the
    // account it already counts in, written as it was.
    if (!in.account.empty() && in.account != effectiveAccount(before.account))
        changed.account = in.account;

    const store::Status failure = writer_.change(before, changed);
    if (failure != store::Status::Ok) {
        showWriteFailure(texts::kActionSave, failure);
        window_.showMessage(texts::kSaveFailed, MessageIcon::Information, texts::kInfoTitle);
        return;
    }
    noteProgress(texts::kDoneSave + entryWords(changed));
    // The row left the view meanwhile: the next refresh shows the entry where it is now.
    if (r < 0) return;
    dayList_.setText(r, kColumnItem, changed.item);
    dayList_.setText(r, kColumnAmount, dayAmountText(changed));
    dayList_.setText(r, kColumnCategory, changed.category);
    dayList_.setText(r, kColumnNote, changed.note);
    dayList_.setText(r, kColumnAccount, dayAccountText(changed));
    dayList_.setEntry(r, std::move(changed));
}

int32_t DayPage::selectedSerial() const {
    int r = dayList_.selected();
    return r >= 0 ? dayList_.entry(r).serial : 0;
}

void DayPage::beginModify() {
    const int32_t serial = selectedSerial();
    queue_.run(Work::Locate, [this, serial] { locateNow(ScanAction::Modify, serial); });
}

void DayPage::deleteEntry() {
    // The row is taken before the question: the answer is about the row the user saw.
    const int32_t serial = selectedSerial();
    const int r = dayList_.selected();
    if (r < 0) return;
    const std::string question =
        texts::kDeleteQuestionStart + entryWords(dayList_.entry(r)) + texts::kDeleteQuestionEnd;
    if (!window_.askYesNo(question, kPromptTitle)) return;
    queue_.run(Work::Edit, [this, serial] {
        pending_ = {};
        clearInputs();
        locateNow(ScanAction::Delete, serial);
    });
    window_.focusItemInput();
}

void DayPage::locateNow(ScanAction action, int32_t serial) {
    scanAction_ = action;
    const int r = serial > 0 ? dayList_.findSerial(serial) : -1;
    if (r >= 0) {
        if (action == ScanAction::Modify) {
            if (writer_.locate(serial)) {
                pending_ = {true, serial, r};
                inputs_.item = dayList_.text(r, kColumnItem);
                // The stored amount, not its two-decimal text: saving a changed note must not
                // change an untouched amount.
                inputs_.amount = floatText(dayList_.entry(r).amount);
                inputs_.note = dayList_.text(r, kColumnNote);
                // A category that the current mode does not offer (a settings file edited by
                // hand) is offered for this entry, so that saving keeps it.
                const std::string& category = dayList_.text(r, kColumnCategory);
                TextList& choices = inputs_.categoryChoices;
                choices.selectText(category);
                if (choices.selected() < 0 && !category.empty()) {
                    choices.append(category);
                    choices.select(choices.size() - 1);
                }
                // So is an account in no list (renamed, or a section edited by hand).
                const Entry& opened = dayList_.entry(r);
                const std::string account(effectiveAccount(opened.account));
                TextList& accounts = inputs_.accountChoices;
                accounts.selectText(account);
                if (accounts.selected() < 0) {
                    accounts.append(account);
                    accounts.select(accounts.size() - 1);
                }
                notifyInputs();
            }
        } else {
            // The entry goes to the recycle bin first and leaves the ledger only once kept
            // there; a bin that cannot be written is named and the user decides.
            const Entry removed = dayList_.entry(r);
            auto withoutCopy = [this](store::Status why) {
                return window_.askYesNo(binUnusableQuestion(writer_.recycleBin()->path(), why),
                                        kPromptTitle);
            };
            const BinFailure f = writer_.remove(removed, deletedAtText(window_.now()), withoutCopy);
            if (f.status == store::Status::Ok) {
                dayList_.removeRow(r);
                renumberFrom(r);
                noteProgress(texts::kDoneDelete + entryWords(removed));
            } else if (!f.inBin) {
                showWriteFailure(texts::kActionDelete, f.status);
            }
        }
    }
    recomputeDayTotals();
}

// ---- day stepping ----

void DayPage::stepTo(const Date& d) {
    // A refused date leaves the box as it was; the view is rebuilt all the same.
    window_.setDayDate(d);
    refreshDayView();
}

void DayPage::stepPreviousDay() {
    stepTo(previousDate(splitDateText(dateTimeText(window_.dayDate()))));
}

void DayPage::stepNextDay() { stepTo(nextDate(splitDateText(dateTimeText(window_.dayDate())))); }

void DayPage::stepToday() { stepTo(window_.now().date); }

void DayPage::onDayDateChanged() { refreshDayView(); }

void DayPage::showEntry(bool income, const Date& day, int32_t serial) {
    const LedgerMode mode = income ? LedgerMode::Income : LedgerMode::Expense;
    if (mode != mode_) switchMode(mode);
    window_.setDayDate(day);
    refreshDayView();
    // Queued in order, never dropped or merged, so it runs after the refresh it follows and
    // selects in the view that refresh built.
    queue_.run(Work::InOrder, [this, serial] { dayList_.select(dayList_.findSerial(serial)); });
}

}  // namespace ledger
