#include "ledger/session/session.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "ledger/entries/account_filter.h"
#include "ledger/entries/ledger_open.h"
#include "ledger/entries/ledger_schema.h"
#include "ledger/place/ledger_folder.h"
#include "ledger/safety/backups.h"

namespace ledger {
namespace {

namespace fs = std::filesystem;

DateTime localNow() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    store::localTime(t, tm);
    return {{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday}, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

std::string absoluteFolder(const std::string& folder) {
    std::error_code ec;
    fs::path absolute = fs::absolute(store::pathFromUtf8(folder), ec);
    return ec ? folder : store::utf8FromPath(absolute);
}

}  // namespace

Session::Session(const std::string& runDirectory, std::shared_ptr<store::FileAccess> files)
    : runDirectory_(absoluteFolder(runDirectory)),
      ledgerPath_(store::utf8Join(runDirectory_, kLedgerFileName)),
      settingsPath_(store::utf8Join(runDirectory_, kSettingsFileName)),
      backupFolder_(store::utf8Join(runDirectory_, kBackupFolderName)),
      files_(std::move(files)),
      store_(files_),
      source_(std::make_unique<EntryIndex>(store_)),
      index_(static_cast<EntryIndex*>(source_.get())),
      balanceSums_(*index_),
      bin_(files_, store::utf8Join(runDirectory_, kRecycleFile)),
      history_(writer_, store_, categories_, categoryBoxList_) {
    writer_.setPositionHints(index_);
    categories_.settingsPath = settingsPath_;
    categories_.files = files_;
    for (const auto& fixed : kFixedFilterItems) filterList_.append(std::string(fixed));
    filterList_.select(0);
    // The index first: whoever is told after it and asks the entries sees the change.
    changes_.subscribe(index_);
    index_->followOwnWrites(true);
    changes_.subscribe(&balanceSums_);
    changes_.subscribe(&learned_);
}

struct Session::LoadedAside {
    explicit LoadedAside(std::shared_ptr<store::FileAccess> files) : store(std::move(files)) {}
    store::RecordStore store;
    EntryIndex index{store};
    LearnedItems learned;
    bool read = false;
};

Session::~Session() {
    waitForLoad();
    cancelBackup();
    detachBudgetWatch();
    report_.reset();
    dayPage_.reset();
    store_.close(ledgerPath_);
    changes_.unsubscribe(&learned_);
    changes_.unsubscribe(&balanceSums_);
    index_->followOwnWrites(false);
    changes_.unsubscribe(index_);
}

void Session::attachWindow(WindowPort& window) {
    dayPage_ = std::make_unique<DayPage>(store_, window, queue_, categories_, writer_);
    dayPage_->setEntryIndex(index_);
    report_ = std::make_unique<RangeReport>(store_, window, reportList_, queue_);
    report_->setEntrySource(index_);
    budgetWatch_ = std::make_unique<BudgetWatch>(*source_, *files_, settingsPath_,
                                                 [&window] { return window.now().date; });
    changes_.subscribe(budgetWatch_.get());
}

void Session::detachBudgetWatch() {
    if (!budgetWatch_) return;
    changes_.unsubscribe(budgetWatch_.get());
    budgetWatch_.reset();
}

void Session::detachWindow() {
    detachBudgetWatch();
    report_.reset();
    dayPage_.reset();
}

int32_t Session::openLedger() {
    // A first start writes the empty database; a file that is there, whatever it holds, is
    // never replaced.
    store::PathInfo info;
    const bool existed = files_->stat(ledgerPath_, info) == store::Status::Ok &&
                         info.kind != store::PathKind::Missing;
    if (!existed) writeEmptyDatabase(*files_, ledgerPath_);
    instanceLock_.acquire(ledgerPath_);
    // Alone on the ledger, what a killed write or an earlier repair left beside it is nobody's
    // work in progress: tidied before the open (whose own repair copy waits for the next start).
    const store::Status alone = instanceLock_.makeExclusive();
    if (alone == store::Status::Ok) tidyLedgerFolder(*files_, runDirectory_, backupFolder_);
    convertNineFieldFiles(alone);
    if (alone == store::Status::Ok) instanceLock_.makeShared();
    if (conversion_.failed()) {
        // The entries stay in view meanwhile: the old file is opened to read as it is, so the
        // family can see, search and export them until a start can convert it.
        openNineFieldLedgerToRead(store_, ledgerPath_);
        return store::code(conversion_.status);
    }
    readOnlyRepair_ = {};
    if (!ledger::openLedger(store_, ledgerPath_)) {
        const int32_t failure = store::RecordStore::lastError();
        // Unrepaired but whole to read: the family can see and export its entries meanwhile,
        // and the repair is made at a start with room for its copy.
        const store::RepairReport refused = store_.lastRepair();
        if (refused.copyFailure == store::Status::Ok ||
            !ledger::openLedgerToRead(store_, ledgerPath_)) {
            return existed ? failure : 0;
        }
        readOnlyRepair_ = refused;
        // The bin's cut moves are judged against the repaired ledger, at that start.
        return 0;
    }
    // A delete or restore cut short between the two files is settled before anything is shown.
    bin_.resolveCutMoves(store_, deletedAtText(localNow()));
    return 0;
}

void Session::convertNineFieldFiles(store::Status alone) {
    conversion_ = {};
    const std::string binPath = bin_.path();
    const bool ledgerOld = holdsTable(files_, ledgerPath_, nineFieldOpenPolicy());
    const bool binOld = holdsTable(files_, binPath, nineFieldBinPolicy());
    if (!ledgerOld && !binOld) return;
    conversion_.needed = true;
    // Another program reading the old table while the file is replaced under it would go on with
    // the old file's records: the conversion waits for a start that finds none.
    if (alone != store::Status::Ok) {
        conversion_.status =
            alone == store::Status::LockViolation ? store::Status::SharingViolation : alone;
        conversion_.otherProgram = alone == store::Status::LockViolation;
        return;
    }
    // The bin first: a ledger left unconverted by a failure is refused whole at this start,
    // while a bin left behind would only turn deletes into questions.
    if (binOld) {
        bin_.setPath(binPath);  // closes it
        conversion_.status =
            convertToAccounts(files_, binPath, nineFieldBinPolicy(), conversion_.bin);
        if (conversion_.failed()) return;
    }
    if (ledgerOld) {
        conversion_.status =
            convertToAccounts(files_, ledgerPath_, nineFieldOpenPolicy(), conversion_.ledger);
    }
}

store::Status Session::backUpToday(const Date& today, std::vector<Date>* datedAfterToday) {
    return makeDailyBackup(*files_, store_, backupFolder_, settingsPath_, today, datedAfterToday);
}

void Session::backUpTodayInBackground(
    const Date& today, std::function<void(store::Status, const std::vector<Date>&)> done) {
    waitForBackup();
    if (!store_.isOpen()) return;
    stopBackup_ = false;
    backup_ = std::thread([this, files = files_, ledger = ledgerPath_, folder = backupFolder_,
                           settings = settingsPath_, today, done = std::move(done)] {
        // A store of the thread's own: the session's is the window's thread's alone. Read-only,
        // it takes shared locks only, so the window's writes wait at most for one piece.
        store::RecordStore own(files);
        std::vector<Date> datedAfterToday;
        store::Status s = store::Status::Ok;
        if (!openLedgerToRead(own, ledger)) {
            s = static_cast<store::Status>(store::RecordStore::lastError());
        } else {
            s = makeDailyBackup(*files, own, folder, settings, today, &datedAfterToday,
                                &stopBackup_);
            own.close(ledger);
        }
        if (done) done(s, datedAfterToday);
    });
}

Session::BackupNowOutcome Session::backUpNow(const Date& today, const std::string& secondFolder) {
    waitForBackup();
    BackupNowOutcome out;
    out.first = makeDailyBackup(*files_, store_, backupFolder_, settingsPath_, today, nullptr,
                                nullptr, true);
    if (!secondFolder.empty()) {
        // A stick taken out leaves no folder; none is made in its place (a bare mount point).
        store::PathInfo info;
        if (files_->stat(secondFolder, info) != store::Status::Ok ||
            info.kind != store::PathKind::Folder) {
            out.second = store::Status::NotFound;
            return out;
        }
        out.second = makeDailyBackup(*files_, store_, secondFolder, settingsPath_, today, nullptr,
                                     nullptr, true);
    }
    return out;
}

void Session::waitForBackup() {
    if (backup_.joinable()) backup_.join();
}

void Session::cancelBackup() {
    stopBackup_ = true;
    waitForBackup();
}

int32_t Session::reloadLedger() {
    waitForBackup();
    store_.close(ledgerPath_);
    const int32_t failure = openLedger();
    // What was derived from the replaced file goes with it: the steps taken on its entries, and
    // the items learned from them (the index reads the new file at its next refresh, as the
    // store's reopen tells it).
    history_.forget();
    learned_.rebuild(*source_);
    return failure;
}

void Session::setFolder(const std::string& folder) {
    runDirectory_ = absoluteFolder(folder);
    const LedgerFiles paths = ledgerFilesIn(runDirectory_);
    ledgerPath_ = paths.ledgerPath;
    settingsPath_ = paths.settingsPath;
    backupFolder_ = paths.backupFolder;
    bin_.setPath(paths.binPath);
    categories_.settingsPath = settingsPath_;
    if (budgetWatch_) budgetWatch_->setSettingsPath(settingsPath_);
}

int32_t Session::useFolder(const std::string& folder) {
    waitForBackup();
    const std::string before = runDirectory_;
    store_.close(ledgerPath_);
    setFolder(folder);
    int32_t failure = openLedger();
    if (failure != 0 || !store_.isOpen()) {
        if (failure == 0) failure = store::RecordStore::lastError();
        if (failure == 0) failure = store::code(store::Status::Unknown);
        // The ledger in use before is the same file as before: its history still holds.
        store_.close(ledgerPath_);
        setFolder(before);
        openLedger();
        return failure;
    }
    // What was derived from the other ledger goes with it, as after a restore.
    history_.forget();
    learned_.rebuild(*source_);
    reloadCategoryLists();
    return 0;
}

void Session::useFolderInTurn(const std::string& folder, std::function<void(int32_t)> done) {
    queue_.run(WorkQueue::Work::Edit, [this, folder, done = std::move(done)] {
        const int32_t failure = useFolder(folder);
        if (done) done(failure);
    });
}

Session::MoveOutcome Session::moveLedgerNow(const std::string& folder) {
    // The backup folder is copied with the rest: not while today's copy is being written.
    waitForBackup();
    MoveOutcome out;
    out.copy = copyLedgerFiles(*files_, store_,
                               {ledgerPath_, settingsPath_, bin_.path(), backupFolder_}, folder);
    if (!out.copy.ok()) return out;
    out.openFailure = useFolder(folder);
    // A move that did not take leaves no ledger behind for a later start to take for this one.
    if (out.openFailure != 0) removeCopies(*files_, out.copy);
    return out;
}

void Session::moveLedger(const std::string& folder, std::function<void(const MoveOutcome&)> done) {
    queue_.run(WorkQueue::Work::Edit, [this, folder, done = std::move(done)] {
        const MoveOutcome outcome = moveLedgerNow(folder);
        if (done) done(outcome);
    });
}

void Session::reloadCategoryLists() {
    categoryBoxList_.clear();
    filterList_.clear();
    for (const auto& fixed : kFixedFilterItems) filterList_.append(std::string(fixed));
    filterList_.select(0);
    loadCategoryLists(categories_, filterList_, categoryBoxList_);
}

bool Session::loadAside(std::function<void()> loaded, int32_t fromRecords) {
    if (!store_.isOpen() || loader_.joinable() || queue_.busy()) return false;
    if (store_.recordCount() < fromRecords) return false;
    aside_ = std::make_unique<LoadedAside>(files_);
    queue_.hold();
    index_->finishFirst([this] { adoptLoaded(); });
    loader_ = std::thread([aside = aside_.get(), path = ledgerPath_, loaded = std::move(loaded)] {
        // A store of the thread's own, read-only: the session's is the window's thread's alone.
        if (openLedgerToRead(aside->store, path)) {
            aside->read = aside->index.refresh() && aside->learned.rebuild(aside->index);
            aside->store.close(path);
        }
        if (loaded) loaded();
    });
    return true;
}

void Session::adoptLoaded() {
    if (!loader_.joinable()) return;
    loader_.join();
    index_->finishFirst({});
    if (aside_->read) {
        index_->adopt(std::move(aside_->index));
        learned_.adopt(std::move(aside_->learned), *source_);
    } else {
        // The index reads the file itself at its next refresh, and says why when it cannot.
        learned_.rebuild(*source_);
    }
    aside_.reset();
}

void Session::finishLoading() {
    adoptLoaded();
    queue_.release();
}

void Session::waitForLoad() { adoptLoaded(); }

void Session::followCategoryBox() {
    // While the lists are filled side by side they already agree: nothing to do.
    const std::vector<std::string>& shown = filterList_.items();
    const std::vector<std::string>& box = categoryBoxList_.items();
    if (shown.size() == kFixedFilterItems.size() + box.size() &&
        std::equal(box.begin(), box.end(), shown.begin() + kFixedFilterItems.size()) &&
        std::equal(kFixedFilterItems.begin(), kFixedFilterItems.end(), shown.begin())) {
        return;
    }
    const std::string chosen = filterList_.selectedText();
    filterList_.clear();
    for (const auto& fixed : kFixedFilterItems) filterList_.append(std::string(fixed));
    for (const std::string& category : categoryBoxList_.items()) filterList_.append(category);
    filterList_.selectText(chosen);
    if (filterList_.selected() < 0) filterList_.select(0);
}

void Session::fillPages(LedgerMode mode) {
    dayPage_->setLedgerMode(mode);
    dayPage_->refreshDayView();
    loadCategoryLists(categories_, filterList_, categoryBoxList_);
    // Read aside, the items come with the entries.
    if (!loader_.joinable()) learned_.rebuild(*source_);
}

void Session::addEntriesInTurn(std::vector<Entry> entries, const std::string& step,
                               std::function<void(store::Status)> done) {
    queue_.run(WorkQueue::Work::Edit,
               [this, entries = std::move(entries), step, done = std::move(done)]() mutable {
                   const store::Status s = writer_.addMany(entries, step);
                   if (done) done(s);
               });
}

void Session::restoreFromBin(std::vector<BinEntry> chosen, const std::string& step,
                             std::function<void(store::Status)> done) {
    queue_.run(WorkQueue::Work::Edit,
               [this, chosen = std::move(chosen), step, done = std::move(done)] {
                   std::vector<EntryWriter::FromBin> back;
                   back.reserve(chosen.size());
                   for (const BinEntry& b : chosen) {
                       back.push_back({b.entry, b.entry.serial, b.deletedAt});
                   }
                   const store::Status s = writer_.restoreMany(back, step);
                   if (done) done(s);
               });
}

void Session::undo(WindowPort& window, const UndoHistory::ShowEntry& show,
                   const UndoHistory::Done& done) {
    history_.requestUndo(queue_, window, show, done);
}

void Session::redo(WindowPort& window, const UndoHistory::ShowEntry& show,
                   const UndoHistory::Done& done) {
    history_.requestRedo(queue_, window, show, done);
}

RestoreOutcome Session::restoreBackupNow(const BackupInfo& backup, const DateTime& now) {
    // A backup of the files a restore replaces is made whole, of the files as they were.
    waitForBackup();
    const RestoreTarget target{
        files(), store_, instanceLock_, ledgerPath_, settingsPath_, backupFolder_, [this] {
            return reloadLedger();
        }};
    return ledger::restoreBackup(target, backup, now);
}

void Session::restoreBackup(const BackupInfo& backup, const DateTime& now,
                            std::function<void(const RestoreOutcome&)> done,
                            std::function<bool()> stillWanted) {
    queue_.run(WorkQueue::Work::Edit,
               [this, backup, now, done = std::move(done), stillWanted = std::move(stillWanted)] {
                   if (stillWanted && !stillWanted()) return;
                   const RestoreOutcome outcome = restoreBackupNow(backup, now);
                   if (done) done(outcome);
               });
}

void Session::refreshDayInTurn() {
    queue_.run(WorkQueue::Work::Refresh, [this] {
        if (dayPage_) dayPage_->refreshDayView();
    });
}

Balances Session::balancesNow(const Date& day, std::string* problems) {
    const AccountList list = accounts();
    if (problems) *problems = accountProblemsMessage(list);
    return balancesOn(list.inFile ? list.accounts : starterAccounts(), day);
}

store::Status Session::addTransfer(const Transfer& t, std::vector<Entry>* added) {
    if (!transferProblem(t).empty()) return store::Status::BadPath;
    std::vector<Entry> entries = {transferEntry(t)};
    if (auto fee = transferFee(t)) entries.push_back(*fee);
    const store::Status s = writer_.addMany(entries, kTransferCategory);
    if (s == store::Status::Ok && added) *added = entries;
    return s;
}

store::Status Session::changeTransfer(const Entry& before, const Transfer& after, Entry* changed) {
    if (!transferProblem(after).empty() || !before.isTransfer()) return store::Status::BadPath;
    Entry e = before;
    const Entry wanted = transferEntry(after);
    e.account = wanted.account;
    e.toAccount = wanted.toAccount;
    e.amount = wanted.amount;
    e.item = wanted.item;
    e.note = wanted.note;
    const store::Status s = writer_.change(before, e);
    if (s == store::Status::Ok && changed) *changed = e;
    return s;
}

Session::RenameOutcome Session::renameAccount(const std::vector<Account>& list,
                                              const std::string& from, const std::string& to) {
    RenameOutcome out;
    std::vector<Entry> entries;
    const bool read = source_->forEachEntry({}, [&](const EntryRef& e) {
        if (effectiveAccount(e.account) == from || e.toAccount == from)
            entries.push_back(e.entry());
        return true;
    });
    if (!read) {
        out.status = store::Status::ReadRecordFailed;
        return out;
    }
    out.status = changeAccounts(*files_, settingsPath_, accounts().accounts, list, &out.putBack);
    if (out.status != store::Status::Ok) return out;
    {
        // "\xd5\xcb\xbb\xa7\xb8\xc4\xc3\xfb": 账户改名
        EntryChanges::Batch step = writer_.step("\xd5\xcb\xbb\xa7\xb8\xc4\xc3\xfb");
        history_.accountRenamed(from, to);
        for (const Entry& before : entries) {
            Entry after = before;
            if (effectiveAccount(before.account) == from) after.account = to;
            if (before.toAccount == from) after.toAccount = to;
            out.status = writer_.change(before, after);
            if (out.status != store::Status::Ok) break;
        }
    }
    if (out.status == store::Status::Ok) return out;
    // Half a rename would show entries under a name in no list: what was written goes back, the
    // entries first, then the file's name, as an undo of the step would, and the step with it.
    out.putBack = history_.withdrawNow(deletedAtText(localNow())).message.empty();
    return out;
}

BinFailure Session::deleteEntryNow(const Entry& e, const std::string& deletedAt) {
    return writer_.remove(e, deletedAt, [](store::Status) { return false; });
}

void Session::readInTurn(std::function<void(EntrySource&)> work) {
    queue_.run(WorkQueue::Work::InOrder, [this, work = std::move(work)] { work(*source_); });
}

void Session::searchInTurn(std::function<void(EntrySource&)> work) {
    queue_.run(WorkQueue::Work::Search, [this, work = std::move(work)] { work(*source_); });
}

}  // namespace ledger
