#pragma once

// The over-budget notice: told of this session's own adds and saves, it notices when one takes
// this month's expense in a category, or in total, past its budget, and keeps a notice for the
// day page to show once. It walks this month's entries once per such change (never per
// keystroke), and only when the change is an expense of this month that a budget covers.

#include <functional>
#include <string>

#include "ledger/entries/entry_changes.h"
#include "ledger/entries/value_texts.h"
#include "ledger/index/entry_source.h"
#include "store/file_access.h"

namespace ledger {

class BudgetWatch final : public EntryChangeListener {
  public:
    // Reads the budgets from `settingsPath` through `files` at each change it looks at, sums
    // through `source`, and takes this month from `today`. All of them outlive the watch.
    BudgetWatch(EntrySource& source, store::FileAccess& files, std::string settingsPath,
                std::function<Date()> today);

    void entryAdded(const Entry& added) override;
    void entryChanged(const Entry& before, const Entry& after) override;
    // An import's entries are no add on the day page: they raise no notice and cost no walk each.
    void batchBegun(const std::string& what) override;
    void batchEnded() override;

    // The notice the last add or save raised, GBK ("本月生活开支已超出预算 123.45元", the total's
    // "本月总开支已超出预算 ..."; both joined by "，" when one change crossed both); empty when
    // none. Taking it empties it, so each crossing is told once.
    std::string takeNotice();
    // Every budget this month is over as it stands now, one walk of this month: "本月 餐饮开支
    // 已超出预算 120.00元", the total's "本月 总开支 已超出预算 ...", joined by "；" (GBK); empty
    // when none is over, or the walk broke off. Unlike takeNotice it holds as long as the month
    // is over. Worked out again only after this session changed entries or budgets, or the month
    // turned; until then the last answer is kept, so a day step reads no file for it.
    std::string standingNotice();
    // A budget was set or removed in the settings file.
    void budgetsChanged() { standingStale_ = true; }
    void entryDeleted(const Entry& removed) override;
    // The settings file read from now on (the ledger moved to another folder).
    void setSettingsPath(std::string settingsPath) {
        settingsPath_ = std::move(settingsPath);
        standingStale_ = true;
    }

  private:
    // Looks at one change: `removed` left the ledger and `added` came in (either may be null).
    void look(const Entry* removed, const Entry* added);

    EntrySource& source_;
    store::FileAccess& files_;
    std::string settingsPath_;
    std::function<Date()> today_;
    std::string notice_;
    int batches_ = 0;
    bool standingStale_ = true;
    Date standingMonth_;
    std::string standing_;
};

}  // namespace ledger
