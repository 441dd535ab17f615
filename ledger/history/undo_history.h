#pragma once

// The undo and redo history of this run: every add, save and delete of an entry told on the
// session's EntryChanges feed, every category add and remove, an account's rename, and a whole
// import (one batch of the feed) as one step. It lasts while the program runs; the recycle bin is
// what lasts.
//
// An undo or redo touches an entry only when the ledger still holds it exactly as this instance
// left it (serial and all nine fields); otherwise it changes nothing and says why. Entries leave
// the ledger through the recycle bin and come back from it (recycle_bin.h), so undoing an add
// keeps a copy in the bin and undoing a delete takes the entry out of the bin again. What an
// undo or redo changes is told to the feed like any change (an index listens there) but does not
// become a step of its own.
//
// Definition: a step that holds an account's rename is kept whole: the name in the settings file
// and in the entries must agree, so an undo or redo of it that fails part way puts back what it
// had changed, and the step stays as it was.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ledger/entries/entry.h"
#include "ledger/entries/entry_changes.h"
#include "ledger/entries/text_list.h"
#include "ledger/safety/recycle_bin.h"
#include "ledger/settings/accounts.h"
#include "ledger/settings/categories.h"
#include "ledger/writer/entry_writer.h"
#include "store/record_store.h"

namespace ledger {

class WindowPort;
class WorkQueue;

namespace undo_texts {
inline constexpr char kUndo[] = "\xb3\xb7\xcf\xfa";  // 撤销
inline constexpr char kRedo[] = "\xd6\xd8\xd7\xf6";  // 重做
// Put before what an undo or redo did, for the status bar: "已" + "撤销删除：买菜 12.50元".
inline constexpr char kDone[] = "\xd2\xd1";  // 已
// 该记录已被其他窗口修改，无法撤销
inline constexpr char kUndoRefused[] =
    "\xb8\xc3\xbc\xc7\xc2\xbc\xd2\xd1\xb1\xbb\xc6\xe4\xcb\xfb\xb4\xb0\xbf\xda\xd0\xde\xb8\xc4\xa3"
    "\xac\xce\xde\xb7\xa8\xb3\xb7\xcf\xfa";
// 该记录已被其他窗口修改，无法重做
inline constexpr char kRedoRefused[] =
    "\xb8\xc3\xbc\xc7\xc2\xbc\xd2\xd1\xb1\xbb\xc6\xe4\xcb\xfb\xb4\xb0\xbf\xda\xd0\xde\xb8\xc4\xa3"
    "\xac\xce\xde\xb7\xa8\xd6\xd8\xd7\xf6";
// Put after a failure's reason when a step kept whole could not be put back whole either:
// "，已改的部分没能全部改回".
inline constexpr char kPartlyLeft[] =
    "\xa3\xac\xd2\xd1\xb8\xc4\xb5\xc4\xb2\xbf\xb7\xd6\xc3\xbb\xc4\xdc\xc8\xab\xb2\xbf\xb8\xc4\xbb"
    "\xd8";
inline constexpr char kUndoFailed[] = "\xb3\xb7\xcf\xfa\xca\xa7\xb0\xdc\xa3\xba";  // 撤销失败：
inline constexpr char kRedoFailed[] = "\xd6\xd8\xd7\xf6\xca\xa7\xb0\xdc\xa3\xba";  // 重做失败：
// 重做时有 N 条记录已在账本中（可能是另一个窗口导入的），没有再次添加。 (GBK, N between the parts)
inline constexpr char kRedoLeftOutBefore[] = "\xd6\xd8\xd7\xf6\xca\xb1\xd3\xd0 ";
inline constexpr char kRedoLeftOutAfter[] =
    " \xcc\xf5\xbc\xc7\xc2\xbc\xd2\xd1\xd4\xda\xd5\xcb\xb1\xbe\xd6\xd0\xa3\xa8\xbf\xc9"
    "\xc4\xdc\xca\xc7\xc1\xed\xd2\xbb\xb8\xf6\xb4\xb0\xbf\xda\xb5\xbc\xc8\xeb\xb5\xc4\xa3"
    "\xa9\xa3\xac\xc3\xbb\xd3\xd0\xd4\xd9\xb4\xce\xcc\xed\xbc\xd3\xa1\xa3";
}  // namespace undo_texts

class UndoHistory final : public EntryChangeListener, public CategoryChangeListener {
  public:
    // Writes through the session's entry writer (subscribing to its feed), checks steps against
    // the session's open ledger, and changes its categories with the settings page's box. All
    // outlive the history.
    UndoHistory(EntryWriter& writer, store::RecordStore& ledger, Categories& categories,
                TextList& categoryBox);
    ~UndoHistory() override;
    UndoHistory(const UndoHistory&) = delete;
    UndoHistory& operator=(const UndoHistory&) = delete;

    bool canUndo() const { return !undo_.empty(); }
    // Forgets every step: the ledger they were taken on has been replaced (a restore).
    void forget() {
        undo_.clear();
        redo_.clear();
    }
    bool canRedo() const { return !redo_.empty(); }
    // What the next undo or redo would do, for a menu: "撤销删除：买菜 12.50元" (GBK); empty when
    // there is nothing.
    std::string undoText() const;
    std::string redoText() const;

    // What an undo or redo did.
    struct Outcome {
        bool done = false;
        std::string message;  // why nothing changed (GBK); empty when done or nothing to do
        bool showsEntry = false;
        Entry entry;  // the entry to show afterwards (its serial 0 when it left the ledger)
    };
    // Undoes or redoes the newest step now, on the caller's turn of the work queue. A step is
    // checked whole before any of it is changed; nothing changes when a check fails. The bin's
    // question (delete without a copy?) goes to `askWithoutCopy`; without one such a delete is
    // refused. `deletedAt` is the time written with a copy kept in the bin.
    Outcome undoNow(const std::string& deletedAt,
                    const std::function<bool(const std::string&)>& askWithoutCopy = {});
    Outcome redoNow(const std::string& deletedAt,
                    const std::function<bool(const std::string&)>& askWithoutCopy = {});

    // Records that the account `from` was renamed `to` in the settings file: the first change of
    // the rename's step (begun on the feed before), so that an undo puts the entries' accounts
    // back before the file's name, and a redo names the file's account first. An undo or redo
    // renames the account in the list the file holds then; it is refused while that list holds no
    // account of the name to change, or already one of the name to give.
    void accountRenamed(const std::string& from, const std::string& to);
    // Takes the newest step back now and forgets it, with no redo left of it: a change that failed
    // part way (a rename cut short) puts back what it had done. What cannot be put back stays as
    // the newest step, for an undo to try again; the outcome then says why.
    Outcome withdrawNow(const std::string& deletedAt);

    // What shows an undone or redone entry: the window opens its day and mode on the day page with
    // its row selected.
    using ShowEntry = std::function<void(const Entry&)>;
    // The window's Ctrl+Z and Ctrl+Y: run through `queue`, ask and tell through `window`, and
    // afterwards hand the entry the step touched (none for a category step) to `show`.
    // Once a step is undone or redone, `done` (if given) hears what it was, as undoText() or
    // redoText() named it before ("撤销删除：买菜 12.50元", GBK), after `show`.
    using Done = std::function<void(const std::string& what)>;
    void requestUndo(WorkQueue& queue, WindowPort& window, const ShowEntry& show,
                     const Done& done = {});
    void requestRedo(WorkQueue& queue, WindowPort& window, const ShowEntry& show,
                     const Done& done = {});

    // ---- EntryChangeListener, CategoryChangeListener ----
    void entryAdded(const Entry& added) override;
    void entryChanged(const Entry& before, const Entry& after) override;
    void entryDeleted(const Entry& removed) override;
    void batchBegun(const std::string& what) override;
    void batchEnded() override;
    void categoryAdded(const std::string& name) override;
    void categoryRemoved(const std::string& name) override;

  private:
    enum class Kind { Add, Save, Delete, CategoryAdd, CategoryRemove, AccountRename };
    // One change as it was made: `before` and `after` the entry on either side (the side that
    // is not in the ledger is unused), the category's name, or an account's name before
    // (`category`) and after (`renamedTo`).
    struct Change {
        Kind kind;
        Entry before;
        Entry after;
        std::string category;
        std::string renamedTo{};
        // A redo found the entry in the ledger already (another window imported the same bill
        // meanwhile) and left it out: the change is dropped from the step.
        bool leftOut = false;
    };
    struct Step {
        std::string name;  // a batch's own name; empty for a single change
        std::vector<Change> changes;
    };

    void record(Change c);
    void renumber(int32_t from, int32_t to);
    std::string stepText(const char* verb, const Step& step) const;
    // Moves the newest step of `from` to `to`, undone or redone; `keepWhole` puts back what a
    // step kept whole had changed when it fails part way.
    Outcome apply(std::vector<Step>& from, std::vector<Step>& to, bool undo,
                  const std::string& deletedAt,
                  const std::function<bool(const std::string&)>& askWithoutCopy,
                  bool keepWhole = true);
    // Undoes or redoes one change; Ok, or why it changed nothing.
    store::Status applyChange(Change& c, bool undo, const std::string& deletedAt,
                              const std::function<bool(const std::string&)>& askWithoutCopy,
                              Outcome& out);
    // Whether the account list in the settings file could rename `now` to `then`.
    bool accountListAllows(const AccountList& list, const std::string& now,
                           const std::string& then) const;
    void request(bool undo, WorkQueue& queue, WindowPort& window, ShowEntry show, Done done);

    static bool movesEntriesOneWay(const Step& step, bool putsBack, bool undo);
    // Puts the entries of a step of many back as one batch; false when the step is not such.
    bool putBackAsOne(Step& step, bool undo, const std::string& deletedAt, store::Status& failure,
                      Outcome& out);
    // Takes the entries of a step of many out as one change; false when the step is not such.
    bool takeOutAsOne(Step& step, bool undo, const std::string& deletedAt,
                      const std::function<bool(const std::string&)>& askWithoutCopy,
                      store::Status& failure, Outcome& out);

    EntryWriter& writer_;
    store::RecordStore& ledger_;
    Categories& categories_;
    TextList& categoryBox_;
    std::vector<Step> undo_;
    std::vector<Step> redo_;
    int batchDepth_ = 0;
    bool applying_ = false;
};

}  // namespace ledger
