#include "ledger/insight/learned_items.h"

#include <algorithm>
#include <tuple>

#include "ledger/insight/pinyin_initials.h"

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
    texts_.clear();
    textIds_.clear();
    lastCategory_ = lastAccount_ = 0;
    source_ = &source;
    staleItems_ = 0;
    return source.forEachEntry(DayRange{}, [this](const EntryRef& e) {
        if (e.isTransfer()) return true;
        learn(e.income, e.item, e.time, e.date, e.serial, e.amount, e.category, e.account);
        return true;
    });
}

void LearnedItems::adopt(LearnedItems&& built, EntrySource& source) {
    for (int i = 0; i < 2; ++i) books_[i] = std::move(built.books_[i]);
    texts_ = std::move(built.texts_);
    textIds_ = std::move(built.textIds_);
    lastCategory_ = built.lastCategory_;
    lastAccount_ = built.lastAccount_;
    staleItems_ = built.staleItems_;
    source_ = &source;
    built.source_ = nullptr;
}

uint32_t LearnedItems::textId(std::string_view text, uint32_t& last) {
    // Entries one after another mostly share their category and their account.
    if (last < texts_.size() && texts_[last] == text) return last;
    auto at = textIds_.find(text);
    if (at == textIds_.end()) {
        at = textIds_.emplace(std::string(text), static_cast<uint32_t>(texts_.size())).first;
        texts_.emplace_back(text);
    }
    last = at->second;
    return at->second;
}

LearnedItems::Item* LearnedItems::find(bool income, std::string_view item) {
    Book& b = book(income);
    auto found = b.ids.find(storedForm(item));
    return found == b.ids.end() ? nullptr : &b.items[found->second];
}

void LearnedItems::learn(bool income, std::string_view item, std::string_view time,
                         const Date& date, int32_t serial, float amount, std::string_view category,
                         std::string_view account) {
    item = storedForm(item);
    if (item.empty()) return;  // nothing a completion could offer
    Book& b = book(income);
    auto at = b.ids.find(item);
    if (at == b.ids.end()) {
        at = b.ids.emplace(std::string(item), static_cast<uint32_t>(b.items.size())).first;
        Item fresh;
        fresh.text = std::string(item);
        fresh.initials = readingInitials(item);
        b.items.push_back(std::move(fresh));
    }
    Item& it = b.items[at->second];
    // A stale item is counted again from the source, which already holds this entry.
    if (it.stale) return;
    const uint32_t categoryId = textId(storedForm(category), lastCategory_);
    countUse(it, {whenOf(date, time), serial, amount, categoryId,
                  textId(storedForm(account), lastAccount_)});
}

void LearnedItems::countUse(Item& it, const Use& use) {
    if (++it.count == 1 ||
        std::tie(use.when, use.serial) > std::tie(it.latest.when, it.latest.serial)) {
        it.latest = use;
    }
}

void LearnedItems::forget(bool income, std::string_view item, int32_t serial) {
    Item* it = find(income, item);
    if (it == nullptr || it->stale || it->count == 0) return;
    const bool wasLatest = it->latest.serial == serial;
    if (it->count == 1 && wasLatest) {
        it->count = 0;
        return;
    }
    // The latest use gone, the one before it is not known here; and a count that would reach
    // nought for an entry that was not the latest does not add up: the source tells both.
    if (wasLatest || it->count == 1) {
        it->stale = true;
        ++staleItems_;
        return;
    }
    --it->count;
}

void LearnedItems::relearnStale() {
    if (staleItems_ == 0) return;
    struct Stale {
        bool income;
        Item* item;
    };
    std::vector<Stale> stale;
    for (bool income : {false, true}) {
        for (Item& it : book(income).items) {
            if (!it.stale) continue;
            it.count = 0;
            stale.push_back({income, &it});
        }
    }
    auto take = [this](Item& it, const EntryRef& e) {
        const uint32_t categoryId = textId(storedForm(e.category), lastCategory_);
        countUse(it, {whenOf(e.date, e.time), e.serial, e.amount, categoryId,
                      textId(storedForm(e.account), lastAccount_)});
    };
    // A few stale items are told apart by their texts alone; many are looked up.
    constexpr size_t kFewItems = 8;
    if (source_ != nullptr) {
        source_->forEachEntry(DayRange{}, [&](const EntryRef& e) {
            if (e.isTransfer()) return true;
            const std::string_view item = storedForm(e.item);
            if (stale.size() > kFewItems) {
                Item* it = find(e.income, item);
                if (it != nullptr && it->stale) take(*it, e);
                return true;
            }
            for (const Stale& it : stale) {
                if (it.income == e.income && it.item->text == item) take(*it.item, e);
            }
            return true;
        });
    }
    // A walk that broke off leaves what it counted: asking again on every keystroke would make
    // each of them wait for a file that cannot be read.
    for (const Stale& it : stale) it.item->stale = false;
    staleItems_ = 0;
}

void LearnedItems::entryAdded(const Entry& e) {
    if (e.isTransfer()) return;
    learn(e.income, e.item, e.time, e.date, e.serial, e.amount, e.category, e.account);
}

void LearnedItems::entryChanged(const Entry& before, const Entry& after) {
    if (!before.isTransfer()) forget(before.income, before.item, before.serial);
    if (after.isTransfer()) return;
    learn(after.income, after.item, after.time, after.date, after.serial, after.amount,
          after.category, after.account);
}

void LearnedItems::entryDeleted(const Entry& removed) {
    if (removed.isTransfer()) return;
    forget(removed.income, removed.item, removed.serial);
}

std::optional<ItemUse> LearnedItems::lastUse(bool income, std::string_view item) {
    relearnStale();
    const Item* it = find(income, item);
    if (it == nullptr || it->count == 0) return std::nullopt;
    return ItemUse{it->count, it->latest.amount, texts_[it->latest.category],
                   texts_[it->latest.account]};
}

std::vector<ItemSuggestion> LearnedItems::complete(bool income, std::string_view typed,
                                                   size_t limit) {
    std::vector<ItemSuggestion> out;
    if (typed.empty()) return out;
    relearnStale();
    const std::string initials = typedInitials(typed);
    const Book& b = book(income);

    struct Found {
        Match match;
        const Item* item;
    };
    std::vector<Found> found;
    for (const Item& it : b.items) {
        if (it.count == 0) continue;
        Match m = itemMatch(it.text, it.initials, typed, initials);
        if (m != kNone) found.push_back({m, &it});
    }
    auto better = [](const Found& x, const Found& y) {
        const Use& a = x.item->latest;
        const Use& c = y.item->latest;
        const int32_t xCount = x.item->count, yCount = y.item->count;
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
