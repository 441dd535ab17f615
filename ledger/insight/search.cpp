#include "ledger/insight/search.h"

#include <algorithm>
#include <climits>

#include "ledger/entries/fen.h"
#include "ledger/entries/value_texts.h"

namespace ledger {
namespace {

// GBK's row of full-width ASCII: ＡＢＣ at A3C1..A3DA, ａｂｃ at A3E1..A3FA, ０-９ at A3B0..A3B9.
constexpr unsigned char kFullWidthRow = 0xA3;

bool isLeadByte(unsigned char b) { return b >= 0x81 && b <= 0xFE; }
bool isTrailByte(unsigned char b) { return b >= 0x40 && b <= 0xFE && b != 0x7F; }

uint16_t foldAscii(unsigned char b) {
    return b >= 'A' && b <= 'Z' ? static_cast<uint16_t>(b - 'A' + 'a') : b;
}

// The character at `at` as one number, folded, and how many bytes it takes. A double-byte
// character's number is its two bytes, so it never equals a single byte's; a lead byte without
// a trail byte after it stands alone, as the conversion to UTF-8 shows it.
uint16_t foldedCharAt(std::string_view t, size_t at, size_t& length) {
    const auto b = static_cast<unsigned char>(t[at]);
    if (isLeadByte(b) && at + 1 < t.size() && isTrailByte(static_cast<unsigned char>(t[at + 1]))) {
        length = 2;
        const auto trail = static_cast<unsigned char>(t[at + 1]);
        if (b == kFullWidthRow) {
            if (trail >= 0xC1 && trail <= 0xDA) return static_cast<uint16_t>('a' + trail - 0xC1);
            if (trail >= 0xE1 && trail <= 0xFA) return static_cast<uint16_t>('a' + trail - 0xE1);
            if (trail >= 0xB0 && trail <= 0xB9) return static_cast<uint16_t>('0' + trail - 0xB0);
        }
        return static_cast<uint16_t>(b << 8 | trail);
    }
    length = 1;
    return foldAscii(b);
}

void foldInto(std::string_view t, std::vector<uint16_t>& out) {
    out.clear();
    for (size_t at = 0, n = 0; at < t.size(); at += n) out.push_back(foldedCharAt(t, at, n));
}

bool kindWanted(SearchKind kind, bool income, bool transfer) {
    switch (kind) {
        case SearchKind::All:
            return true;
        case SearchKind::Transfer:
            return transfer;
        case SearchKind::Income:
            return !transfer && income;
        case SearchKind::Expense:
            return !transfer && !income;
    }
    return false;
}

bool amountWanted(const SearchQuery& q, float amount) {
    if (!q.minAmount && !q.maxAmount) return true;
    if (!isUsableAmount(amount)) return false;
    return (!q.minAmount || amount >= *q.minAmount) && (!q.maxAmount || amount <= *q.maxAmount);
}

// A stored time text is at most 8 bytes (its field's width), so its bytes as one big-endian
// number order as the text does.
uint64_t timeKey(std::string_view time) {
    uint64_t key = 0;
    for (size_t i = 0; i < 8; ++i) {
        key = (key << 8) | (i < time.size() ? static_cast<unsigned char>(time[i]) : 0u);
    }
    return key;
}

int32_t hitDay(const Date& d) {
    return static_cast<int32_t>(std::clamp<int64_t>(dayKey(d), INT32_MIN, INT32_MAX));
}

SearchHit hitOf(const EntryRef& e) { return {timeKey(e.time), hitDay(e.date), e.serial}; }
SearchHit hitOf(const Entry& e) { return {timeKey(e.time), hitDay(e.date), e.serial}; }

bool newerFirst(const SearchHit& a, const SearchHit& b) {
    if (a.day != b.day) return a.day > b.day;
    if (a.time != b.time) return a.time > b.time;
    return a.serial > b.serial;
}

}  // namespace

TextMatcher::TextMatcher(std::string_view gbk) {
    foldInto(gbk, folded_);
    size_t n = 0;
    for (size_t at = 0, i = 0; at < gbk.size(); at += n, ++i) {
        foldedCharAt(gbk, at, n);
        // A character folds when some other character has its number: ASCII letters and the
        // full-width row's letters and digits (an ASCII digit is matched by ０-９).
        const auto b = static_cast<unsigned char>(gbk[at]);
        const bool asciiLetterOrDigit =
            (b >= '0' && b <= '9') || ((b | 0x20) >= 'a' && (b | 0x20) <= 'z');
        if (n == 1 ? asciiLetterOrDigit : (b == kFullWidthRow && folded_[i] < 0x80)) {
            folds_ = true;
        }
    }
    if (!folds_) raw_ = std::string(gbk);
    if (!folded_.empty()) {
        const uint16_t first = folded_.front();
        if (first >= 0x100) {
            firstBytes_ = std::string(1, static_cast<char>(first >> 8));
        } else {
            firstBytes_ = std::string(1, static_cast<char>(first));
            if (first >= 'a' && first <= 'z') firstBytes_ += static_cast<char>(first - 'a' + 'A');
            const bool letterOrDigit =
                (first >= 'a' && first <= 'z') || (first >= '0' && first <= '9');
            if (letterOrDigit) firstBytes_ += static_cast<char>(kFullWidthRow);
        }
    }
}

bool TextMatcher::foundIn(std::string_view gbk) const {
    if (folded_.empty()) return true;
    if (!folds_) {
        // Fast path: the bytes must be there; each place they are is then checked to start on a
        // character boundary, found by walking the characters up to it.
        size_t hit = gbk.find(raw_);
        if (hit == std::string_view::npos) return false;
        size_t at = 0;
        while (hit != std::string_view::npos) {
            size_t n = 0;
            while (at < hit) {
                foldedCharAt(gbk, at, n);
                at += n;
            }
            if (at == hit) return true;
            hit = gbk.find(raw_, hit + 1);
        }
        return false;
    }
    bool mayHold = false;
    for (char b : firstBytes_) mayHold = mayHold || gbk.find(b) != std::string_view::npos;
    if (!mayHold) return false;
    // Character walk: at each boundary compare the needle's folded characters one by one.
    for (size_t start = 0, step = 0; start < gbk.size(); start += step) {
        foldedCharAt(gbk, start, step);
        size_t at = start;
        size_t i = 0;
        while (i < folded_.size() && at < gbk.size()) {
            size_t n = 0;
            if (foldedCharAt(gbk, at, n) != folded_[i]) break;
            at += n;
            ++i;
        }
        if (i == folded_.size()) return true;
    }
    return false;
}

SearchResult searchEntries(EntrySource& source, const SearchQuery& query) {
    SearchResult result;
    const TextMatcher matcher(query.text);
    // The newest kSearchPage entries so far, whole, as a heap whose top is the oldest of them.
    std::vector<Entry> newest;
    const auto olderOnTop = [](const Entry& a, const Entry& b) {
        return newerFirst(hitOf(a), hitOf(b));
    };
    result.complete = source.forEachEntry(query.days, [&](const EntryRef& e) {
        if (!kindWanted(query.kind, e.income, e.isTransfer()) || !amountWanted(query, e.amount))
            return true;
        if (!query.account.passes(e.account, e.toAccount)) return true;
        if (!matcher.foundIn(e.item) && !matcher.foundIn(e.note) && !matcher.foundIn(e.category)) {
            return true;
        }
        const SearchHit hit = hitOf(e);
        result.hits.push_back(hit);
        // A transfer is found by its texts, and summed as neither income nor expense.
        if (!e.isTransfer()) {
            int64_t& sum = e.income ? result.incomeFen : result.expenseFen;
            sum = addFen(sum, toFen(e.amount));
        }
        if (newest.size() < kSearchPage) {
            newest.push_back(e.entry());
            std::push_heap(newest.begin(), newest.end(), olderOnTop);
        } else if (newerFirst(hit, hitOf(newest.front()))) {
            std::pop_heap(newest.begin(), newest.end(), olderOnTop);
            newest.back() = e.entry();
            std::push_heap(newest.begin(), newest.end(), olderOnTop);
        }
        return true;
    });
    std::sort(result.hits.begin(), result.hits.end(), newerFirst);
    std::sort_heap(newest.begin(), newest.end(), olderOnTop);
    result.firstPage = std::move(newest);
    return result;
}

bool fetchHits(EntrySource& source, const std::vector<SearchHit>& hits, std::vector<Entry>& out) {
    out.assign(hits.size(), Entry{});
    if (hits.empty()) return true;
    // The wanted serials sorted, each with its place, so each entry of the walk costs one search.
    std::vector<std::pair<int32_t, uint32_t>> wanted(hits.size());
    for (size_t i = 0; i < hits.size(); ++i) {
        wanted[i] = {hits[i].serial, static_cast<uint32_t>(i)};
    }
    std::sort(wanted.begin(), wanted.end());
    return source.forEachEntry({}, [&](const EntryRef& e) {
        auto it = std::lower_bound(wanted.begin(), wanted.end(), std::make_pair(e.serial, 0u));
        if (it == wanted.end() || it->first != e.serial) return true;
        const SearchHit& hit = hits[it->second];
        // The same serial with another date or time was saved since: its place stays empty.
        if (hitOf(e).day == hit.day && hitOf(e).time == hit.time) out[it->second] = e.entry();
        return true;
    });
}

}  // namespace ledger
