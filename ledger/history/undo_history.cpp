#include "ledger/history/undo_history.h"

#include <algorithm>
#include <bit>
#include <map>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "ledger/days/day_page.h"
#include "ledger/days/window_port.h"
#include "ledger/days/work_queue.h"
#include "ledger/entries/entry_match.h"
#include "ledger/entries/ledger_open.h"
#include "ledger/entries/value_texts.h"

namespace ledger {

namespace {

using store::Status;

constexpr char kColon[] = "\xa3\xba";                                      // ：
constexpr char kAddWord[] = "\xcc\xed\xbc\xd3";                            // 添加
constexpr char kSaveWord[] = "\xd0\xde\xb8\xc4";                           // 修改
constexpr char kDeleteWord[] = "\xc9\xbe\xb3\xfd";                         // 删除
constexpr char kCategoryWord[] = "\xc0\xe0\xb1\xf0";                       // 类别
constexpr char kAccountRenameWord[] = "\xd5\xcb\xbb\xa7\xb8\xc4\xc3\xfb";  // 账户改名

}  // namespace

UndoHistory::UndoHistory(EntryWriter& writer, store::RecordStore& ledger, Categories& categories,
                         TextList& categoryBox)
    : writer_(writer), ledger_(ledger), categories_(categories), categoryBox_(categoryBox) {
    writer_.feed().subscribe(this);
    categories_.changes = this;
}

UndoHistory::~UndoHistory() {
    writer_.feed().unsubscribe(this);
    if (categories_.changes == this) categories_.changes = nullptr;
}

// ---- recording ----

void UndoHistory::record(Change c) {
    // What an undo or redo changes is told like any change, but is that step itself.
    if (applying_) return;
    redo_.clear();
    if (batchDepth_ > 0 && !undo_.empty()) {
        undo_.back().changes.push_back(std::move(c));
        return;
    }
    undo_.push_back({std::string(), {std::move(c)}});
}

void UndoHistory::entryAdded(const Entry& added) { record({Kind::Add, {}, added, {}}); }

void UndoHistory::entryChanged(const Entry& before, const Entry& after) {
    record({Kind::Save, before, after, {}});
}

void UndoHistory::entryDeleted(const Entry& removed) { record({Kind::Delete, removed, {}, {}}); }

void UndoHistory::categoryAdded(const std::string& name) {
    record({Kind::CategoryAdd, {}, {}, name});
}

void UndoHistory::categoryRemoved(const std::string& name) {
    record({Kind::CategoryRemove, {}, {}, name});
}

void UndoHistory::accountRenamed(const std::string& from, const std::string& to) {
    record({Kind::AccountRename, {}, {}, from, to});
}

void UndoHistory::batchBegun(const std::string& what) {
    if (applying_) return;
    if (batchDepth_++ == 0) {
        redo_.clear();
        undo_.push_back({what, {}});
    }
}

void UndoHistory::batchEnded() {
    if (applying_ || batchDepth_ == 0) return;
    // A batch that changed nothing (an import of duplicates only) is no step.
    if (--batchDepth_ == 0 && !undo_.empty() && undo_.back().changes.empty()) undo_.pop_back();
}

void UndoHistory::renumber(int32_t from, int32_t to) {
    // An entry put back gets a new serial; every step that names the entry follows it.
    for (std::vector<Step>* steps : {&undo_, &redo_}) {
        for (Step& step : *steps) {
            for (Change& c : step.changes) {
                if (c.before.serial == from) c.before.serial = to;
                if (c.after.serial == from) c.after.serial = to;
            }
        }
    }
}

// ---- texts ----

std::string UndoHistory::stepText(const char* verb, const Step& step) const {
    if (!step.name.empty() || step.changes.empty()) return verb + step.name;
    const Change& c = step.changes.front();
    auto entryText = [](const char* what, const Entry& e) {
        return what + (kColon + e.item) + " " + amountText(e.amount);
    };
    switch (c.kind) {
        case Kind::Add:
            return verb + entryText(kAddWord, c.after);
        case Kind::Save:
            return verb + entryText(kSaveWord, c.after);
        case Kind::Delete:
            return verb + entryText(kDeleteWord, c.before);
        case Kind::CategoryAdd:
            return verb + (kAddWord + (kCategoryWord + (kColon + c.category)));
        case Kind::CategoryRemove:
            return verb + (kDeleteWord + (kCategoryWord + (kColon + c.category)));
        case Kind::AccountRename:
            return verb + (kAccountRenameWord + (kColon + c.renamedTo));
    }
    return verb;
}

std::string UndoHistory::undoText() const {
    return undo_.empty() ? std::string() : stepText(undo_texts::kUndo, undo_.back());
}

std::string UndoHistory::redoText() const {
    return redo_.empty() ? std::string() : stepText(undo_texts::kRedo, redo_.back());
}

// ---- undo and redo ----

UndoHistory::Outcome UndoHistory::undoNow(
    const std::string& deletedAt, const std::function<bool(const std::string&)>& askWithoutCopy) {
    return apply(undo_, redo_, true, deletedAt, askWithoutCopy);
}

UndoHistory::Outcome UndoHistory::redoNow(
    const std::string& deletedAt, const std::function<bool(const std::string&)>& askWithoutCopy) {
    return apply(redo_, undo_, false, deletedAt, askWithoutCopy);
}

UndoHistory::Outcome UndoHistory::withdrawNow(const std::string& deletedAt) {
    std::vector<Step> gone;
    return apply(undo_, gone, true, deletedAt, {}, /*keepWhole=*/false);
}

bool UndoHistory::accountListAllows(const AccountList& list, const std::string& now,
                                    const std::string& then) const {
    auto named = [&](const std::string& name) {
        return std::any_of(list.accounts.begin(), list.accounts.end(),
                           [&](const Account& a) { return a.name == name; });
    };
    return named(now) && (now == then || !named(then));
}

UndoHistory::Outcome UndoHistory::apply(
    std::vector<Step>& from, std::vector<Step>& to, bool undo, const std::string& deletedAt,
    const std::function<bool(const std::string&)>& askWithoutCopy, bool keepWhole) {
    Outcome out;
    if (from.empty()) return out;
    Step& step = from.back();
    const size_t n = step.changes.size();
    auto changeAt = [&](size_t k) -> Change& { return step.changes[undo ? n - 1 - k : k]; };
    // Which side of a change the ledger must hold now, and which it is to hold afterwards.
    auto heldNow = [&](Change& c) -> Entry* {
        switch (c.kind) {
            case Kind::Add:
                return undo ? &c.after : nullptr;
            case Kind::Delete:
                return undo ? nullptr : &c.before;
            case Kind::Save:
                return undo ? &c.after : &c.before;
            default:
                return nullptr;
        }
    };
    const bool whole = std::any_of(step.changes.begin(), step.changes.end(),
                                   [](const Change& c) { return c.kind == Kind::AccountRename; });

    // The whole step is checked in one walk before any of it changes: every entry it touches
    // must still be exactly as this instance left it, and an account it renames must still be
    // listed under the name it left there.
    std::map<int32_t, const Entry*> expected;
    for (size_t k = 0; k < n; ++k) {
        if (const Entry* e = heldNow(changeAt(k))) expected.emplace(e->serial, e);
    }
    if (whole) {
        const AccountList list = readAccounts(*categories_.files, categories_.settingsPath);
        for (const Change& c : step.changes) {
            if (c.kind != Kind::AccountRename) continue;
            if (!accountListAllows(list, undo ? c.renamedTo : c.category,
                                   undo ? c.category : c.renamedTo)) {
                out.message = undo ? undo_texts::kUndoRefused : undo_texts::kRedoRefused;
                return out;
            }
        }
    }
    if (!expected.empty()) {
        size_t matched = 0;
        const bool walked = readEntries(ledger_, [&](const EntryView& r) {
            auto it = expected.find(r.serial());
            if (it != expected.end() && sameFields(r, *it->second)) ++matched;
            return matched < expected.size();
        });
        if (!walked || matched < expected.size()) {
            out.message = undo ? undo_texts::kUndoRefused : undo_texts::kRedoRefused;
            return out;
        }
    }

    // A step of many changes (an import) is one batch for everyone told of it: the entries in
    // memory are read again afterwards rather than each write waiting out the clock's tick.
    // (Begun while applying, so that this history records no step of its own for it.)
    applying_ = true;
    std::optional<EntryChanges::Batch> batch;
    size_t applied = 0;
    Status failure = Status::Ok;
    bool partlyLeft = false;
    if (putBackAsOne(step, undo, deletedAt, failure, out) ||
        takeOutAsOne(step, undo, deletedAt, askWithoutCopy, failure, out)) {
        applied = failure == Status::Ok ? n : 0;
    } else {
        if (n > 1) batch.emplace(&writer_.feed(), step.name);
        for (; applied < n; ++applied) {
            failure = applyChange(changeAt(applied), undo, deletedAt, askWithoutCopy, out);
            if (failure != Status::Ok) break;
        }
        if (failure != Status::Ok && whole && keepWhole) {
            // Back the other way, newest first, so that the step stays whole to be tried again.
            while (applied > 0) {
                Outcome ignored;
                if (applyChange(changeAt(applied - 1), !undo, deletedAt, {}, ignored) !=
                    Status::Ok) {
                    partlyLeft = true;
                    break;
                }
                --applied;
            }
            if (applied == 0) out.showsEntry = false;
        }
    }
    batch.reset();
    applying_ = false;

    // What was applied moves over as a step of its own; what was not stays to be tried again.
    Step done{step.name, {}};
    std::vector<Change> rest;
    for (size_t k = 0; k < n; ++k) {
        if (changeAt(k).leftOut) continue;
        (k < applied ? done.changes : rest).push_back(std::move(changeAt(k)));
    }
    if (undo) {
        std::reverse(done.changes.begin(), done.changes.end());
        std::reverse(rest.begin(), rest.end());
    }
    from.pop_back();
    if (!rest.empty()) from.push_back({done.name, std::move(rest)});
    if (!done.changes.empty()) to.push_back(std::move(done));

    if (failure != Status::Ok) {
        out.message = failure == Status::NoCurrentRecord
                          ? std::string(undo ? undo_texts::kUndoRefused : undo_texts::kRedoRefused)
                          : (undo ? undo_texts::kUndoFailed : undo_texts::kRedoFailed) +
                                failureReason(failure);
        if (partlyLeft) out.message += undo_texts::kPartlyLeft;
    }
    out.done = applied > 0;
    return out;
}

Status UndoHistory::applyChange(Change& c, bool undo, const std::string& deletedAt,
                                const std::function<bool(const std::string&)>& askWithoutCopy,
                                Outcome& out) {
    RecycleBin* bin = writer_.recycleBin();
    const bool putBack = (c.kind == Kind::Add) != undo;
    switch (c.kind) {
        case Kind::Add:
        case Kind::Delete: {
            Entry& e = c.kind == Kind::Add ? c.after : c.before;
            if (putBack) {
                const int32_t was = e.serial;
                const Status s = writer_.restore(e, bin ? bin->findCopy(e) : 0, deletedAt);
                if (s != Status::Ok) return s;
                const int32_t now = e.serial;
                e.serial = was;
                renumber(was, now);
                out.entry = e;
            } else {
                auto ask = [&](Status why) {
                    return askWithoutCopy && bin &&
                           askWithoutCopy(binUnusableQuestion(bin->path(), why));
                };
                const BinFailure f = writer_.remove(e, deletedAt, ask);
                if (f.status != Status::Ok) return f.status;
                out.entry = e;
                out.entry.serial = 0;
            }
            out.showsEntry = true;
            return Status::Ok;
        }
        case Kind::Save: {
            Entry& now = undo ? c.after : c.before;
            Entry& then = undo ? c.before : c.after;
            Entry stored = then;
            const Status s = writer_.change(now, stored, /*exact=*/true);
            if (s != Status::Ok) return s;
            then.serial = now.serial;
            out.entry = then;
            out.showsEntry = true;
            return Status::Ok;
        }
        case Kind::CategoryAdd:
        case Kind::CategoryRemove: {
            const bool add = (c.kind == Kind::CategoryAdd) != undo;
            if (add) {
                if (addCategory(categories_, categoryBox_, c.category) == AddResult::WriteFailed)
                    return categories_.lastWriteError;
            } else if (removeCategory(categories_, categoryBox_, c.category) ==
                       RemoveResult::WriteFailed) {
                return categories_.lastWriteError;
            }
            return Status::Ok;
        }
        case Kind::AccountRename: {
            // The list as the file holds it now: accounts added, hidden or moved since keep that.
            const std::string& now = undo ? c.renamedTo : c.category;
            const std::string& then = undo ? c.category : c.renamedTo;
            const AccountList list = readAccounts(*categories_.files, categories_.settingsPath);
            if (!accountListAllows(list, now, then)) return Status::NoCurrentRecord;
            std::vector<Account> renamed = list.accounts;
            for (Account& a : renamed) {
                if (a.name == now) a.name = then;
            }
            return changeAccounts(*categories_.files, categories_.settingsPath, list.accounts,
                                  renamed);
        }
    }
    return Status::Ok;
}

// Whether `step` is a batch (an import, a restore of several: named, where a single change is
// not) whose every change, undone or redone as `undo` says, puts an entry back into the ledger
// (`putsBack`) or takes one out.
bool UndoHistory::movesEntriesOneWay(const Step& step, bool putsBack, bool undo) {
    const size_t n = step.changes.size();
    if (n == 0 || (n < 2 && step.name.empty())) return false;
    return std::all_of(step.changes.begin(), step.changes.end(), [&](const Change& c) {
        const bool entry = c.kind == Kind::Add || c.kind == Kind::Delete;
        return entry && ((c.kind == Kind::Add) != undo) == putsBack;
    });
}

bool UndoHistory::putBackAsOne(Step& step, bool undo, const std::string& deletedAt, Status& failure,
                               Outcome& out) {
    if (!movesEntriesOneWay(step, /*putsBack=*/true, undo)) return false;
    const size_t n = step.changes.size();
    // Every change puts an entry back (a redo of an import, an undo of deletes): one batch of
    // records, the bin's copies found in one walk.
    std::vector<Change*> changes;
    for (size_t k = 0; k < n; ++k) changes.push_back(&step.changes[undo ? n - 1 - k : k]);
    if (!undo && !step.name.empty()) {
        // A redo of a batch checks again, as an import does, what the ledger holds already: the
        // same bill imported meanwhile by another window is not added a second time.
        std::unordered_map<std::string, int> held;
        if (!readEntries(ledger_, [&](const EntryView& v) {
                ++held[paymentKey(v.income(), v.date(), v.time(), v.item(), v.amount())];
                return true;
            })) {
            failure = static_cast<Status>(store::RecordStore::lastError());
            return true;
        }
        size_t leftOut = 0;
        std::erase_if(changes, [&](Change* c) {
            const Entry& e = c->kind == Kind::Add ? c->after : c->before;
            auto it = held.find(paymentKey(e));
            if (it == held.end() || it->second == 0) return false;
            --it->second;
            c->leftOut = true;
            ++leftOut;
            return true;
        });
        if (leftOut > 0) {
            out.message = undo_texts::kRedoLeftOutBefore +
                          integerText(static_cast<int64_t>(leftOut)) +
                          undo_texts::kRedoLeftOutAfter;
        }
        if (changes.empty()) return true;
    }
    std::vector<Entry> entries;
    entries.reserve(changes.size());
    for (const Change* c : changes) entries.push_back(c->kind == Kind::Add ? c->after : c->before);
    const size_t m = entries.size();
    RecycleBin* bin = writer_.recycleBin();
    const std::vector<int32_t> copies = bin ? bin->findCopies(entries) : std::vector<int32_t>(m, 0);
    std::vector<EntryWriter::FromBin> back;
    back.reserve(m);
    for (size_t k = 0; k < m; ++k) back.push_back({entries[k], copies[k], deletedAt});
    failure = writer_.restoreMany(back, step.name);
    if (failure != Status::Ok) return true;
    for (size_t k = 0; k < m; ++k) renumber(entries[k].serial, back[k].entry.serial);
    out.entry = back.back().entry;
    out.showsEntry = true;
    return true;
}

bool UndoHistory::takeOutAsOne(Step& step, bool undo, const std::string& deletedAt,
                               const std::function<bool(const std::string&)>& askWithoutCopy,
                               Status& failure, Outcome& out) {
    if (!movesEntriesOneWay(step, /*putsBack=*/false, undo)) return false;
    const size_t n = step.changes.size();
    // Every change takes an entry out (an undo of an import, a redo of deletes): all of them
    // leave the ledger with one write, or none does.
    std::vector<Entry> entries;
    entries.reserve(n);
    for (size_t k = 0; k < n; ++k) {
        const Change& c = step.changes[undo ? n - 1 - k : k];
        entries.push_back(c.kind == Kind::Add ? c.after : c.before);
    }
    RecycleBin* bin = writer_.recycleBin();
    auto ask = [&](Status why) {
        return askWithoutCopy && bin && askWithoutCopy(binUnusableQuestion(bin->path(), why));
    };
    failure = writer_.removeMany(entries, deletedAt, ask, step.name).status;
    if (failure != Status::Ok) return true;
    out.entry = entries.back();
    out.entry.serial = 0;
    out.showsEntry = true;
    return true;
}

void UndoHistory::request(bool undo, WorkQueue& queue, WindowPort& window, ShowEntry show,
                          Done done) {
    queue.run(WorkQueue::Work::Edit, [this, undo, &window, show = std::move(show),
                                      done = std::move(done)] {
        auto ask = [&window](const std::string& q) { return window.askYesNo(q, kPromptTitle); };
        const std::string at = deletedAtText(window.now());
        // Named before it runs: once done, the step has moved to the other list.
        const std::string what = undo ? undoText() : redoText();
        const Outcome o = undo ? undoNow(at, ask) : redoNow(at, ask);
        if (!o.message.empty()) {
            window.showMessage(o.message, MessageIcon::Information, kPromptTitle);
        }
        if (o.showsEntry && show) show(o.entry);
        if (o.done && done) done(what);
    });
}

void UndoHistory::requestUndo(WorkQueue& queue, WindowPort& window, const ShowEntry& show,
                              const Done& done) {
    request(true, queue, window, show, done);
}

void UndoHistory::requestRedo(WorkQueue& queue, WindowPort& window, const ShowEntry& show,
                              const Done& done) {
    request(false, queue, window, show, done);
}

}  // namespace ledger
