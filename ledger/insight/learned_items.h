#pragma once

// The items this ledger has already used, per mode, for the item box's completion: how often each
// was used, when last, and with which amount and category. Learned once from every entry, then
// kept current by this session's own adds, saves and deletes, so completing a keystroke walks no
// file. Texts are GBK; items match on character boundaries, by their own text or by the first
// letters of their characters' readings ("mc" for 买菜). A transfer is no use of an item: it is
// neither income nor expense, and its category belongs to neither mode.
//
// Only each item's latest use is kept, not every use: a ledger of a million entries holds a few
// thousand items. When a save or a delete takes an item's latest use away, the use before it is
// not known here; the item is marked, and the next question walks the source once for every
// item so marked (an undone import of thousands of entries costs one walk, not thousands).

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ledger/entries/entry_changes.h"
#include "ledger/index/entry_source.h"

namespace ledger {

// One line of the completion list.
struct ItemSuggestion {
    std::string item;      // GBK
    bool learned = false;  // false for a preset item the ledger has not used in this mode
    bool operator==(const ItemSuggestion&) const = default;
};

// What the ledger last did with an item in one mode.
struct ItemUse {
    int32_t count = 0;     // entries of the mode that hold the item
    float amount = 0;      // the latest of them (by date, time, then serial): its amount
    std::string category;  // and its category, GBK
    std::string account;   // and its account as stored, GBK (empty: the default account)
};

class LearnedItems final : public EntryChangeListener {
  public:
    // The preset items (GBK), offered after the learned ones when they match and the mode has
    // not used them yet.
    void setPresets(const std::vector<std::string>& presets);

    // Forgets what was learned and learns every entry `source` hands out. Returns false when the
    // walk broke off; what it visited before is kept. `source` is asked again for the items whose
    // latest use a change took away, so it outlives these items (or their next rebuild) and
    // already shows a change when these items are told of it (it hears the feed first).
    bool rebuild(EntrySource& source);
    // Takes what `built` learned by its own rebuild (on another thread, from an index that
    // `source` has since adopted), with `source` as the one to ask again from now on.
    void adopt(LearnedItems&& built, EntrySource& source);

    // The items of the mode (income when `income`) that `typed` (GBK) matches: those it begins,
    // then those it is found in; each group most used first, then most recently used. At most
    // `limit` learned items, then the matching presets in their own order, those it begins
    // first. Letters and digits typed also match the items' reading initials. Nothing for an
    // empty `typed`.
    // May walk the source once, for the items a change left without their latest use.
    std::vector<ItemSuggestion> complete(bool income, std::string_view typed, size_t limit);

    // The mode's use of exactly `item` (GBK); nullopt when no entry of the mode holds it. May
    // walk the source as complete() does.
    std::optional<ItemUse> lastUse(bool income, std::string_view item);

    // EntryChangeListener: this session's own writes.
    void entryAdded(const Entry& added) override;
    void entryChanged(const Entry& before, const Entry& after) override;
    void entryDeleted(const Entry& removed) override;

  private:
    struct Use {
        int64_t when = 0;  // day and clock time as one ordered number
        int32_t serial = 0;
        float amount = 0;
        uint32_t category = 0;  // into texts_
        uint32_t account = 0;   // into texts_
    };
    struct Item {
        std::string text;
        std::string initials;
        int32_t count = 0;   // entries of the mode that hold the item
        Use latest;          // while count > 0 and not stale
        bool stale = false;  // a change took the latest use away: ask the source
    };
    // Looks items up by a view of their text, without making a string of it.
    struct TextHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    struct Book {  // one mode's items
        std::unordered_map<std::string, uint32_t, TextHash, std::equal_to<>> ids;
        std::vector<Item> items;
    };
    struct Preset {
        std::string text;
        std::string initials;
    };

    Book& book(bool income) { return books_[income ? 1 : 0]; }
    const Book& book(bool income) const { return books_[income ? 1 : 0]; }
    void learn(bool income, std::string_view item, std::string_view time, const Date& date,
               int32_t serial, float amount, std::string_view category, std::string_view account);
    void forget(bool income, std::string_view item, int32_t serial);
    Item* find(bool income, std::string_view item);
    // Counts one more use of `it`, the latest when it is.
    void countUse(Item& it, const Use& use);
    // The id of a category or account text, shared by every use that holds it; `last` is the
    // id this kind of text had the time before, tried first.
    uint32_t textId(std::string_view text, uint32_t& last);
    // Learns again, in one walk of the source, the count and latest use of every stale item.
    void relearnStale();

    Book books_[2];
    std::vector<std::string> texts_;  // the categories and accounts the uses hold
    std::unordered_map<std::string, uint32_t, TextHash, std::equal_to<>> textIds_;
    // The category and the account the last learned entry had, when there is one.
    uint32_t lastCategory_ = 0;
    uint32_t lastAccount_ = 0;
    std::vector<Preset> presets_;
    EntrySource* source_ = nullptr;  // the last rebuild's
    size_t staleItems_ = 0;
};

}  // namespace ledger
