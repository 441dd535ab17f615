#include "ledger/learned_items.h"

#include <algorithm>
#include <tuple>

#include "ledger/pinyin_initials.h"

namespace ledger {
namespace {

// Bytes of the GBK character that starts with `b`: a lead byte takes its trail byte with it.
size_t charLength(unsigned char b) { return b >= 0x81 && b <= 0xFE ? 2 : 1; }

unsigned char foldAscii(unsigned char b) { return b >= 'A' && b <= 'Z' ? b - 'A' + 'a' : b; }

// Whether `typed` stands in `text` at byte `pos`, a character boundary of `text`; ASCII letters
// match in either case, a two-byte character only itself.
bool standsAt(std::string_view text, size_t pos, std::string_view typed) {
    if (text.size() - pos < typed.size()) return false;
    for (size_t i = 0; i < typed.size();) {
        const auto a = static_cast<unsigned char>(text[pos + i]);
        const auto b = static_cast<unsigned char>(typed[i]);
        const size_t n = charLength(a);
        if (n == 1) {
            if (foldAscii(a) != foldAscii(b)) return false;
        } else if (a != b || i + 1 >= typed.size() || text[pos + i + 1] != typed[i + 1]) {
            return false;
        }
        i += n;
    }
    return true;
}

enum Match { kBegins = 0, kContains = 1, kNone = 2 };

Match textMatch(std::string_view text, std::string_view typed) {
    for (size_t pos = 0; pos < text.size(); pos += charLength(text[pos])) {
        if (standsAt(text, pos, typed)) return pos == 0 ? kBegins : kContains;
    }
    return kNone;
}

// How `typed` matches an item: by its own text, or, when `typedInitials` is not empty, by the
// item's reading initials; the better of the two.
Match itemMatch(std::string_view text, std::string_view initials, std::string_view typed,
                std::string_view typedInitials) {
    Match m = textMatch(text, typed);
    if (m == kBegins || typedInitials.empty()) return m;
    const size_t at = initials.find(typedInitials);
    if (at == 0) return kBegins;
    return at != std::string_view::npos ? kContains : m;
}

// What typed letters and digits stand for among the initials: themselves in lower case. Any
// other character typed means the user is not typing initials.
std::string typedInitials(std::string_view typed) {
    std::string out;
    for (char c : typed) {
        const auto b = foldAscii(static_cast<unsigned char>(c));
        if (!((b >= 'a' && b <= 'z') || (b >= '0' && b <= '9'))) return {};
        out += static_cast<char>(b);
    }
    return out;
}

// The store keeps a text without its trailing spaces; an item is known by that form.
std::string_view storedForm(std::string_view text) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

int digit(char c) { return c >= '0' && c <= '9' ? c - '0' : 0; }

// The entry's day and its clock time ("08时05分": hour in bytes 0-1, minute in bytes 4-5) as one
// ordered number.
int64_t whenOf(const Date& date, std::string_view time) {
    int hour = 0, minute = 0;
    if (time.size() >= 6) {
        hour = digit(time[0]) * 10 + digit(time[1]);
        minute = digit(time[4]) * 10 + digit(time[5]);
    }
    return dayKey(date) * 10000 + hour * 100 + minute;
}

}  // namespace

void LearnedItems::setPresets(const std::vector<std::string>& presets) {
    presets_.clear();
    for (const std::string& p : presets) presets_.push_back({p, readingInitials(p)});
}

bool LearnedItems::rebuild(EntrySource& source) {
    for (Book& b : books_) b = Book{};
    categories_.clear();
    categoryIds_.clear();
    const bool whole = source.forEachEntry(DayRange{}, [this](const EntryRef& e) {
        learn(e.income, e.item, e.time, e.date, e.serial, e.amount, e.category);
        return true;
    });
    // The lists grew by doubling; a ledger of a million entries would keep a third of them spare.
    for (Book& b : books_) {
        for (Item& it : b.items) it.uses.shrink_to_fit();
    }
    return whole;
}

uint32_t LearnedItems::categoryId(std::string_view category) {
    auto [at, added] =
        categoryIds_.try_emplace(std::string(category), static_cast<uint32_t>(categories_.size()));
    if (added) categories_.emplace_back(category);
    return at->second;
}

void LearnedItems::learn(bool income, std::string_view item, std::string_view time,
                         const Date& date, int32_t serial, float amount,
                         std::string_view category) {
    item = storedForm(item);
    if (item.empty()) return;  // nothing a completion could offer
    Book& b = book(income);
    auto [at, added] = b.ids.try_emplace(std::string(item), static_cast<uint32_t>(b.items.size()));
    if (added) b.items.push_back({std::string(item), readingInitials(item), {}, 0});
    Item& it = b.items[at->second];
    const Use use{whenOf(date, time), serial, amount, categoryId(storedForm(category))};
    it.uses.push_back(use);
    const Use& latest = it.uses[it.latest];
    if (std::tie(use.when, use.serial) > std::tie(latest.when, latest.serial)) {
        it.latest = it.uses.size() - 1;
    }
}

void LearnedItems::forget(bool income, std::string_view item, int32_t serial) {
    Book& b = book(income);
    auto drop = [serial](Item& it) {
        auto at = std::find_if(it.uses.begin(), it.uses.end(),
                               [serial](const Use& u) { return u.serial == serial; });
        if (at == it.uses.end()) return false;
        *at = it.uses.back();
        it.uses.pop_back();
        it.latest = 0;
        for (size_t i = 1; i < it.uses.size(); ++i) {
            if (std::tie(it.uses[i].when, it.uses[i].serial) >
                std::tie(it.uses[it.latest].when, it.uses[it.latest].serial)) {
                it.latest = i;
            }
        }
        return true;
    };
    if (auto found = b.ids.find(std::string(storedForm(item))); found != b.ids.end()) {
        if (drop(b.items[found->second])) return;
    }
    // The entry was learned under another text than the one told (it cannot happen with the
    // store's own texts, but a lost use would be counted for ever): look at every item.
    for (Item& it : b.items) {
        if (drop(it)) return;
    }
}

void LearnedItems::entryAdded(const Entry& e) {
    learn(e.income, e.item, e.time, e.date, e.serial, e.amount, e.category);
}

void LearnedItems::entryChanged(const Entry& before, const Entry& after) {
    forget(before.income, before.item, before.serial);
    learn(after.income, after.item, after.time, after.date, after.serial, after.amount,
          after.category);
}

void LearnedItems::entryDeleted(const Entry& removed) {
    forget(removed.income, removed.item, removed.serial);
}

std::optional<ItemUse> LearnedItems::lastUse(bool income, std::string_view item) const {
    const Book& b = book(income);
    auto found = b.ids.find(std::string(storedForm(item)));
    if (found == b.ids.end()) return std::nullopt;
    const Item& it = b.items[found->second];
    if (it.uses.empty()) return std::nullopt;
    const Use& u = it.uses[it.latest];
    return ItemUse{static_cast<int32_t>(it.uses.size()), u.amount, categories_[u.category]};
}

std::vector<ItemSuggestion> LearnedItems::complete(bool income, std::string_view typed,
                                                   size_t limit) const {
    std::vector<ItemSuggestion> out;
    if (typed.empty()) return out;
    const std::string initials = typedInitials(typed);
    const Book& b = book(income);

    struct Found {
        Match match;
        const Item* item;
    };
    std::vector<Found> found;
    for (const Item& it : b.items) {
        if (it.uses.empty()) continue;
        Match m = itemMatch(it.text, it.initials, typed, initials);
        if (m != kNone) found.push_back({m, &it});
    }
    auto better = [](const Found& x, const Found& y) {
        const Use& a = x.item->uses[x.item->latest];
        const Use& c = y.item->uses[y.item->latest];
        const size_t xCount = x.item->uses.size(), yCount = y.item->uses.size();
        return std::tie(x.match, yCount, c.when, c.serial) <
               std::tie(y.match, xCount, a.when, a.serial);
    };
    const size_t shown = std::min(limit, found.size());
    std::partial_sort(found.begin(), found.begin() + static_cast<std::ptrdiff_t>(shown),
                      found.end(), better);
    for (size_t i = 0; i < shown; ++i) out.push_back({found[i].item->text, true});

    // The presets the mode has not used yet, those the text begins first.
    for (Match wanted : {kBegins, kContains}) {
        for (const Preset& p : presets_) {
            if (itemMatch(p.text, p.initials, typed, initials) != wanted) continue;
            if (lastUse(income, p.text)) continue;
            out.push_back({p.text, false});
        }
    }
    return out;
}

}  // namespace ledger
