#pragma once

// One run of the program on one ledger: the database and the settings file beside the program,
// the open store, the category state, the lists the pages show, and the day page and range report
// that work on them. `app/` builds one and hands it to the window; the window shows what it
// holds and owns none of it.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "ledger/days/day_page.h"
#include "ledger/days/range_report.h"
#include "ledger/days/report_list.h"
#include "ledger/days/window_port.h"
#include "ledger/days/work_queue.h"
#include "ledger/entries/entry_changes.h"
#include "ledger/entries/ledger_convert.h"
#include "ledger/entries/text_list.h"
#include "ledger/entries/transfer.h"
#include "ledger/history/undo_history.h"
#include "ledger/index/entry_index.h"
#include "ledger/index/entry_source.h"
#include "ledger/insight/balance_sums.h"
#include "ledger/insight/balances.h"
#include "ledger/insight/budget_watch.h"
#include "ledger/insight/budgets.h"
#include "ledger/insight/learned_items.h"
#include "ledger/place/ledger_move.h"
#include "ledger/recurring/recurring_book.h"
#include "ledger/recurring/recurring_rules.h"
#include "ledger/safety/backup_restore.h"
#include "ledger/safety/instance_lock.h"
#include "ledger/safety/recycle_bin.h"
#include "ledger/settings/accounts.h"
#include "ledger/settings/categories.h"
#include "ledger/writer/entry_writer.h"
#include "store/file_access.h"
#include "store/record_store.h"

namespace ledger {

class Session {
  public:
    // The ledger in `runDirectory` (the program's own folder, in the file system's encoding):
    // Database.edb and pz.ini beside each other, every file reached through `files`. Touches no
    // file yet; the store stays closed until openLedger(). The filter list starts with its fixed
    // items, the first one chosen.
    explicit Session(const std::string& runDirectory,
                     std::shared_ptr<store::FileAccess> files = store::systemFileAccess());
    // Closes the store with ledgerPath(); closing writes nothing to the file. A window attached
    // to the session must have been detached before.
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // The folder the files live in, made absolute (another one after a move), and the files'
    // full paths.
    const std::string& runDirectory() const { return runDirectory_; }
    const std::string& ledgerPath() const { return ledgerPath_; }
    const std::string& settingsPath() const { return settingsPath_; }
    // The folder `backup` beside the two files.
    const std::string& backupFolder() const { return backupFolder_; }
    // The file access every file of the run goes through.
    store::FileAccess& files() { return *files_; }

    // ---- the window ----
    // Builds the day page and the range report on `window`, which answers their questions
    // (dates, the filter, message boxes, the clock) until detachWindow(). One window at a time.
    void attachWindow(WindowPort& window);
    // Drops the day page and the range report; the lists they filled keep their rows.
    void detachWindow();

    // ---- startup, in this order ----
    // A first start (no file at ledgerPath()) writes the empty ledger database there; a file
    // that is there is never replaced. Then opens the store on it. Returns 0, or the store's
    // error code when a database that was already there could not be opened: it is left as it
    // was and the store stays closed, so every walk finds no entries. A failed first-start write
    // is not reported; the store then stays closed in the same way. The open checks the ledger's
    // layout before any repair; what a repair changed is in recordStore().lastRepair(). Before
    // the store opens, the instance lock is taken on the file (a failure to take it is not
    // reported: the program works without it, and a restore then refuses). A ledger that needs
    // a repair whose copy cannot be made (a full disk) is opened read-only instead, unrepaired,
    // so that its entries can be seen and exported: readOnlyRepair() says why. A ledger of the
    // nine-field table is converted first (ledger_convert.h), its bin with it, only while no
    // other program has it open; when it cannot be, the file stays as it was, the failure's code
    // is returned, conversion() saying why, and the old file is opened read-only, as it is, so
    // that its entries can still be seen and exported.
    int32_t openLedger();
    // Today's backup into backupFolder(), unless one was made at an earlier start today
    // (backups.h). Needs the store open; returns why no backup could be made. `datedAfterToday`,
    // when given, receives the daily backups dated after today, which rotation left alone.
    store::Status backUpToday(const Date& today, std::vector<Date>* datedAfterToday = nullptr);
    // Today's backup (backUpToday) on a thread of its own, with a store of its own opened
    // read-only on the ledger, so that the window is free while a ledger of hundreds of MB is
    // copied: its writes get in between the copy's pieces. `done` is called on that thread with
    // the status and the dates after today; nothing runs when the ledger is not open. One backup
    // at a time: a second call waits for the first.
    void backUpTodayInBackground(const Date& today,
                                 std::function<void(store::Status, const std::vector<Date>&)> done);
    // 立即备份, and the backup at a close after entries changed: today's backup made again now in
    // backupFolder() (over one made earlier today), then the same into `secondFolder` when one is
    // given (a USB stick, a synced folder). The second is tried whatever became of the first,
    // and its failure never undoes the first. Waits for a backup running in the background.
    struct BackupNowOutcome {
        store::Status first = store::Status::Ok;
        store::Status second = store::Status::Ok;
    };
    BackupNowOutcome backUpNow(const Date& today, const std::string& secondFolder);
    // Waits until a backup begun in the background has ended (its `done` called).
    void waitForBackup();
    // Ends a backup begun in the background between two of its pieces, leaving no copy of its
    // own, and waits for it; one that has named its copy already is over. The destructor does
    // this; so does whatever replaces or moves the ledger's files (waitForBackup first).
    void cancelBackup();
    // Closes the store and opens it again on the file now at ledgerPath() (after a restore put
    // another file there), taking the instance lock on that file; returns as openLedger(). The
    // undo history is forgotten and the learned items are learned again from the new file.
    int32_t reloadLedger();
    // ---- the ledger's folder ----
    // Uses the ledger in `folder` from now on, as after a start there: closes this one, opens
    // that one (writing the empty database when there is none), forgets the undo history, learns
    // the items again and refills the category lists. When that ledger cannot be opened, the
    // session goes back to its folder and returns the store's error code; 0 on success. The
    // window refreshes its day view after (refreshDayInTurn).
    int32_t useFolder(const std::string& folder);
    // As useFolder, in its turn.
    void useFolderInTurn(const std::string& folder, std::function<void(int32_t)> done);
    // What a move did: the copy's outcome, and when the copy was made and checked but its
    // ledger could not be opened, the store's error code (the session is back on its folder).
    struct MoveOutcome {
        CopyOutcome copy;
        int32_t openFailure = 0;
        bool ok() const { return copy.ok() && openFailure == 0; }
    };
    // Copies this ledger's files into `folder` and checks the copies (ledger_move.h) while this
    // ledger stays open and in use, then uses the copies (useFolder). On failure the session is
    // on its folder as before, nothing in that folder has been written, and the copies are
    // removed again. The old files stay.
    MoveOutcome moveLedgerNow(const std::string& folder);
    // As moveLedgerNow, in its turn.
    void moveLedger(const std::string& folder, std::function<void(const MoveOutcome&)> done);

    // Fills the filter and the category box again from the settings file (after a restore put
    // another one in place): the filter's fixed items first, the first one chosen.
    void reloadCategoryLists();
    // At a start on a ledger of at least this many records, its entries are read and the items
    // learned on a thread of their own, so the window shows at once whatever the ledger's size;
    // below it the first fill reads them (a few milliseconds), sooner than a thread would.
    static constexpr int32_t kLoadAsideFromRecords = 20000;
    // Starts that read when the open ledger holds at least `fromRecords` records, and holds the
    // work queue meanwhile: what the window asks for waits its turn (work_queue.h), and a
    // refresh of the entries outside the queue waits for the read rather than reading again.
    // `loaded` is called on the reading thread when it ends; the window then calls
    // finishLoading on its own thread. False, with nothing started, when the ledger is smaller,
    // not open, or already being read.
    bool loadAside(std::function<void()> loaded, int32_t fromRecords = kLoadAsideFromRecords);
    // Takes the entries and items read aside (a failed read leaves the index to read again at
    // its next refresh) and runs the work that waited. Nothing when no read was started.
    void finishLoading();
    // Waits for a read aside to end without running the work that waited (the window going).
    void waitForLoad();
    bool loading() const { return queue_.held(); }

    // The query page's filter again after the category box changed (an add, a remove, an undo,
    // the starter set): its fixed items first, then the box's categories; the filter chosen
    // stays chosen while it is still there, else the first item is.
    void followCategoryBox();
    // The pages' first fill: `mode` (income, unless the window remembers another), the day view for
    // the date the day box holds (its first date, not yet today), then the category count and the
    // category filter and box from the settings file. Needs an attached window.
    void fillPages(LedgerMode mode = LedgerMode::Income);

    // ---- use cases ----
    // The window and the command line change the ledger only through these verbs. A verb that
    // reads or writes the store waits its turn on the session's one queue of work on the store
    // (work_queue.h): asked for while other work runs (a report letting events in, a message
    // box), it runs after that work, and `done` is called once it has run.

    // Tells `listener` of every change this run makes to entries (after it is on disk) until
    // stopListening; the listener must stop before it goes.
    void listen(EntryChangeListener* listener) { changes_.subscribe(listener); }
    void stopListening(EntryChangeListener* listener) { changes_.unsubscribe(listener); }

    // Adds `entries` now as one batch, told as one step named `step` (GBK), all or nothing; each
    // entry's serial is set on success. For the command line, which runs no other work.
    store::Status addEntries(std::vector<Entry>& entries, const std::string& step) {
        return writer_.addMany(entries, step);
    }
    // As addEntries, in its turn (the window's import).
    void addEntriesInTurn(std::vector<Entry> entries, const std::string& step,
                          std::function<void(store::Status)> done);
    // Puts `chosen` back from the recycle bin into the ledger as one batch (all or none), told as
    // one step named `step`, in its turn.
    void restoreFromBin(std::vector<BinEntry> chosen, const std::string& step,
                        std::function<void(store::Status)> done);
    // Undoes or redoes the newest step in its turn, asking and telling through `window`, then
    // hands the entry it touched to `show` (UndoHistory::requestUndo).
    void undo(WindowPort& window, const UndoHistory::ShowEntry& show,
              const UndoHistory::Done& done = {});
    void redo(WindowPort& window, const UndoHistory::ShowEntry& show,
              const UndoHistory::Done& done = {});
    // Replaces the ledger and the settings file with `backup` in its turn (backup_restore.h),
    // then opens the restored ledger; `now` names the copies of what it replaced. Skipped when
    // `stillWanted` (if given) says no by the time the turn comes.
    void restoreBackup(const BackupInfo& backup, const DateTime& now,
                       std::function<void(const RestoreOutcome&)> done,
                       std::function<bool()> stillWanted = {});
    // As restoreBackup, now (the tests, which run no other work).
    RestoreOutcome restoreBackupNow(const BackupInfo& backup, const DateTime& now);
    // Rebuilds the day view in its turn (after a restore replaced the ledger).
    void refreshDayInTurn();
    // The monthly budgets kept in the settings file, and a budget set (or removed, with nullopt)
    // there in one atomic rewrite that keeps every other line (budgets.h).
    std::vector<Budget> budgets() { return readBudgets(*files_, settingsPath_); }
    bool setBudget(const std::string& key, std::optional<double> amount,
                   store::Status* why = nullptr) {
        const bool written = writeBudget(*files_, settingsPath_, key, amount, why);
        if (written && budgetWatch_) budgetWatch_->budgetsChanged();
        return written;
    }
    // ---- recurring entries (recurring_book.h) ----
    // The rules in the settings file, read as far as they go.
    RecurringRules recurringRules() { return readRecurringRules(*files_, settingsPath_); }
    // Saves a new or changed rule, or removes one, under the recurring lock; Ok or why not.
    store::Status saveRecurringRule(RecurringRule& rule);
    store::Status removeRecurringRule(int32_t id);
    // The rules' due entries up to `today` (never later), those already in the ledger left out.
    std::vector<DueEntry> dueRecurring(const Date& today);
    // Adds the offered entries `take` ticks, at clock time `time`, as one step "重复记账", and
    // marks every offered date done (settleDue): now, for the tests, and in its turn.
    SettleOutcome settleRecurringNow(const std::vector<DueEntry>& offered,
                                     const std::vector<bool>& take, const std::string& time);
    void settleRecurring(std::vector<DueEntry> offered, std::vector<bool> take, std::string time,
                         std::function<void(const SettleOutcome&)> done);

    // ---- accounts and transfers ----
    // The settings file's accounts, read as far as they go (accounts.h).
    AccountList accounts() { return readAccounts(*files_, settingsPath_); }
    // Writes the account list as its section of the settings file, every other line kept.
    bool setAccounts(const std::vector<Account>& list) {
        return writeAccounts(*files_, settingsPath_, list);
    }
    // The balances at the end of `day` (balances.h), from the file's accounts or, while it has
    // none, the starter set; now, for the command line and the tests. `problems`, when given,
    // receives what the account section could not be read of (GBK), empty when all was read.
    Balances balancesNow(const Date& day, std::string* problems = nullptr);
    // The balances at the end of `day` from `accounts`, as balancesOn(entrySource(), ...) answers
    // them, from each account's sums per day kept in memory: a day step costs the days, not the
    // entries. For the balance strip, in its turn.
    Balances balancesOn(const std::vector<Account>& accounts, const Date& day) {
        return balanceSums_.on(accounts, day);
    }
    // Adds `t` now as one step 转账: its record and, with a fee, the fee's expense of the account
    // it left, both or neither (transfer.h). A transfer transferProblem turns down writes
    // nothing: BadPath. `added`, when given, receives the entries as stored.
    store::Status addTransfer(const Transfer& t, std::vector<Entry>* added = nullptr);
    // Changes the stored transfer `before` to `after`'s accounts, amount, item and note in one
    // change (its date and time stay as added). `changed` receives it as now stored.
    store::Status changeTransfer(const Entry& before, const Transfer& after,
                                 Entry* changed = nullptr);
    // What a rename did: Ok, or why it did not take. A rename that did not take has put back
    // what it had changed (the entries' accounts, then the settings file's name), unless that
    // too failed: then `putBack` is false, some of the rename stays, and an undo can try again.
    struct RenameOutcome {
        store::Status status = store::Status::Ok;
        bool putBack = true;
    };
    // Renames the account `from` to `to` (GBK): writes `list` (the accounts with the new name)
    // to the settings file, then rewrites the account of every entry in `from` (an entry without
    // an account when `from` is 现金, a transfer's either side) through the entry writer, all
    // told as one step 账户改名, which one undo takes back whole, the file's name with it. When
    // the file cannot be written nothing is changed; when an entry cannot be, the rename is put
    // back whole and leaves no step.
    RenameOutcome renameAccount(const std::vector<Account>& list, const std::string& from,
                                const std::string& to);
    // Runs `work` (addTransfer, changeTransfer) in its turn, as the day page's own changes run.
    void changeInTurn(std::function<void()> work) {
        queue_.run(WorkQueue::Work::Edit, std::move(work));
    }
    // Moves the entry `e` (a transfer, or any entry) into the recycle bin now, with `deletedAt`
    // as its time; a bin that cannot be written leaves it where it is.
    BinFailure deleteEntryNow(const Entry& e, const std::string& deletedAt);

    // Hands `work` the ledger's entries in its turn: the statistics page's figures and lists. A
    // search (searchInTurn) is never merged with another; neither is this.
    void readInTurn(std::function<void(EntrySource&)> work);
    void searchInTurn(std::function<void(EntrySource&)> work);

    // ---- what the pages show and share (read-only views and the pages' own models) ----
    // Whether the ledger is open, and what its open repaired.
    bool ledgerOpen() const { return store_.isOpen(); }
    const store::RepairReport& lastRepair() const { return store_.lastRepair(); }
    // The repair the last open needed and could not make, when the ledger was opened read-only
    // for it: why its copy could not be made and the bytes it needs (copyFailure Ok otherwise).
    const store::RepairReport& readOnlyRepair() const { return readOnlyRepair_; }
    // What the last openLedger did with a ledger (or bin) of the nine-field table written before
    // entries had accounts: converted it, alone on the ledger, or left it as it was and failed.
    const Conversion& conversion() const { return conversion_; }
    // Whether this run holds the ledger open against a restore by another window.
    bool holdsLedger() const { return instanceLock_.held(); }
    Categories& categories() { return categories_; }
    // The query page's category filter (组合框3): the fixed items, then the file's categories.
    TextList& filterList() { return filterList_; }
    // The settings page's category box (组合框4): the file's categories and those added since.
    TextList& categoryBoxList() { return categoryBoxList_; }
    ReportList& reportList() { return reportList_; }
    // Every entry of the ledger, kept in memory, for the work that looks at many at once.
    EntrySource& entrySource() { return *source_; }
    // The items the ledger has used, for the item box; learned by fillPages, then kept current
    // by every change this run makes.
    LearnedItems& learnedItems() { return learned_; }
    // The day page and the range report exist while a window is attached.
    DayPage& dayPage() { return *dayPage_; }
    RangeReport& rangeReport() { return *report_; }
    // Told of the day page's adds and saves; keeps the over-budget notice. Exists while a window
    // is attached (this month is the window's clock's).
    BudgetWatch& budgetWatch() { return *budgetWatch_; }
    // Recycle.edb beside the ledger, where every deleted entry is kept; openLedger resolves a
    // move between the two files that a crash cut short. Its list and its 彻底删除 and 清空
    // touch the bin alone.
    RecycleBin& recycleBin() { return bin_; }
    // The undo and redo history of this run: what Ctrl+Z and Ctrl+Y would do.
    const UndoHistory& undoHistory() const { return history_; }

  private:
    // The parts the verbs put together, for the session's own tests alone: nothing of the
    // program reaches them but through the verbs.
    friend struct SessionParts;
    store::RecordStore& recordStore() { return store_; }
    WorkQueue& workQueue() { return queue_; }
    InstanceLock& instanceLock() { return instanceLock_; }
    EntryChanges& entryChanges() { return changes_; }
    EntryWriter& entryWriter() { return writer_; }
    UndoHistory& history() { return history_; }

    void detachBudgetWatch();
    // Points every path at `folder`; opens nothing.
    void setFolder(const std::string& folder);

    std::string runDirectory_;
    std::string ledgerPath_;
    std::string settingsPath_;
    std::string backupFolder_;

    std::shared_ptr<store::FileAccess> files_;
    InstanceLock instanceLock_{*files_};
    store::RecordStore store_;
    store::RepairReport readOnlyRepair_;
    Conversion conversion_;
    // Converts the ledger and the bin when they hold the nine-field table, `alone` saying whether
    // the instance lock is held exclusively; fills conversion_.
    void convertNineFieldFiles(store::Status alone);
    // The one queue of the work that uses the store: the day page's and the report's.
    WorkQueue queue_;
    EntryChanges changes_;
    std::unique_ptr<EntrySource> source_;
    // The source above: the ledger's entries in memory, read again only when the file changed.
    EntryIndex* index_ = nullptr;
    // Each account's movement per day, kept from the entries above: the balance strip's sums.
    BalanceSums balanceSums_;
    LearnedItems learned_;
    Categories categories_;
    TextList filterList_;
    TextList categoryBoxList_;
    ReportList reportList_;
    std::unique_ptr<DayPage> dayPage_;
    std::unique_ptr<RangeReport> report_;
    std::unique_ptr<BudgetWatch> budgetWatch_;
    RecycleBin bin_;
    // The one writer of entries: the day page, undo and redo, the bin and the import write
    // through it.
    EntryWriter writer_{store_, &bin_, changes_};
    UndoHistory history_;
    // The entries read and the items learned at a start on a thread of its own (loadAside).
    struct LoadedAside;
    std::unique_ptr<LoadedAside> aside_;
    std::thread loader_;
    // Joins the reading thread and takes what it read; nothing when none runs.
    void adoptLoaded();
    // The backup made in the background, and the word that ends it early.
    std::thread backup_;
    std::atomic<bool> stopBackup_{false};
};

}  // namespace ledger
