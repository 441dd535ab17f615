#pragma once

// The items this ledger has already used, per mode, for the item box's completion: how often each
// was used, when last, and with which amount and category. Learned once from every entry, then
// kept current by this session's own adds, saves and deletes, so completing a keystroke walks no
// file. Texts are GBK; items match on character boundaries, by their own text or by the first
// letters of their characters' readings ("mc" for 买菜).

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ledger/entry_changes.h"
#include "ledger/entry_source.h"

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
};

class LearnedItems final : public EntryChangeListener {
  public:
    // The preset items (GBK), offered after the learned ones when they match and the mode has
    // not used them yet.
    void setPresets(const std::vector<std::string>& presets);

    // Forgets what was learned and learns every entry `source` hands out. Returns false when the
    // walk broke off; what it visited before is kept.
    bool rebuild(EntrySource& source);

    // The items of the mode (income when `income`) that `typed` (GBK) matches: those it begins,
    // then those it is found in; each group most used first, then most recently used. At most
    // `limit` learned items, then the matching presets in their own order, those it begins
    // first. Letters and digits typed also match the items' reading initials. Nothing for an
    // empty `typed`.
    std::vector<ItemSuggestion> complete(bool income, std::string_view typed, size_t limit) const;

    // The mode's use of exactly `item` (GBK); nullopt when no entry of the mode holds it.
    std::optional<ItemUse> lastUse(bool income, std::string_view item) const;

    // EntryChangeListener: this session's own writes.
    void entryAdded(const Entry& added) override;
    void entryChanged(const Entry& before, const Entry& after) override;
    void entryDeleted(const Entry& removed) override;

  private:
    struct Use {
        int64_t when = 0;  // day and clock time as one ordered number
        int32_t serial = 0;
        float amount = 0;
        uint32_t category = 0;  // into categories_
    };
    struct Item {
        std::string text;
        std::string initials;
        std::vector<Use> uses;
        size_t latest = 0;  // into uses, while there are any
    };
    struct Book {  // one mode's items
        std::unordered_map<std::string, uint32_t> ids;
        std::vector<Item> items;
    };
    struct Preset {
        std::string text;
        std::string initials;
    };

    Book& book(bool income) { return books_[income ? 1 : 0]; }
    const Book& book(bool income) const { return books_[income ? 1 : 0]; }
    void learn(bool income, std::string_view item, std::string_view time, const Date& date,
               int32_t serial, float amount, std::string_view category);
    void forget(bool income, std::string_view item, int32_t serial);
    uint32_t categoryId(std::string_view category);

    Book books_[2];
    std::vector<std::string> categories_;
    std::unordered_map<std::string, uint32_t> categoryIds_;
    std::vector<Preset> presets_;
};

}  // namespace ledger
