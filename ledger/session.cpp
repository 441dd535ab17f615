/*
 * Derives the ledger and settings paths from the run folder, made absolute. One record store is
 * shared by an entry index, and by the day page and range report that attachWindow builds.
 * detachWindow drops those pages. openLedger writes an empty database only when no file is there.
 * fillPages sets income mode and fills the day view and category lists.
 */
#include "ledger/session.h"

#include <filesystem>
#include <system_error>

#include "ledger/ledger_open.h"
#include "ledger/ledger_schema.h"

namespace ledger {
namespace {

namespace fs = std::filesystem;

constexpr const char* kLedgerFile = "Database.edb";
constexpr const char* kSettingsFile = "pz.ini";

std::string absoluteFolder(const std::string& folder) {
    std::error_code ec;
    fs::path absolute = fs::absolute(fs::path(folder), ec);
    // When fs::absolute fails it reports through ec instead of throwing, and the folder is then
    // kept as given.
    return ec ? folder : absolute.string();
}

}  // namespace

Session::Session(const std::string& runDirectory, std::shared_ptr<store::FileAccess> files)
    : runDirectory_(absoluteFolder(runDirectory)),
      ledgerPath_((fs::path(runDirectory_) / kLedgerFile).string()),
      settingsPath_((fs::path(runDirectory_) / kSettingsFile).string()),
      files_(std::move(files)),
      store_(files_),
      source_(std::make_unique<EntryIndex>(store_)),
      index_(static_cast<EntryIndex*>(source_.get())) {
    categories_.settingsPath = settingsPath_;
    categories_.files = files_;
    for (const auto& fixed : kFixedFilterItems) filterList_.append(std::string(fixed));
    filterList_.select(0);
}

Session::~Session() {
    // Both pages use the store, so they are dropped before it is closed.
    report_.reset();
    dayPage_.reset();
    store_.close(ledgerPath_);
}

void Session::attachWindow(WindowPort& window) {
    dayPage_ = std::make_unique<DayPage>(store_, window, queue_, categories_);
    dayPage_->setEntryChanges(&changes_);
    dayPage_->setEntryIndex(index_);
    report_ = std::make_unique<RangeReport>(store_, window, reportList_, queue_);
    report_->setEntrySource(index_);
}

void Session::detachWindow() {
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
    // A failed open returns the store's last error only for a file that was already there; an open
    // of a just-written file reports 0 even when it fails.
    if (!ledger::openLedger(store_, ledgerPath_) && existed) return store::RecordStore::lastError();
    return 0;
}

void Session::fillPages() {
    dayPage_->setLedgerMode(LedgerMode::Income);
    dayPage_->refreshDayView();
    loadCategoryLists(categories_, filterList_, categoryBoxList_);
}

}  // namespace ledger
