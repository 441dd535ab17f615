#pragma once

// Finding entries anywhere in the ledger: those whose item, note or category holds a text,
// optionally within an amount range, a date range and one kind. Works over an EntrySource, so
// it reads whatever the session's source holds (the store's walk or an index in memory).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/entries/account_filter.h"
#include "ledger/entries/entry.h"
#include "ledger/index/entry_source.h"

namespace ledger {

// A GBK text to look for, compared character by character. Chinese and every other double-byte
// character match byte for byte; ASCII letters and the full-width letters and digits
// (ＡＢＣ, ａｂｃ, ０-９) match without regard to case or width, so "abc", "ABC" and "ａＢｃ" are
// one text. A match starts on a character boundary, so a double-byte character whose second byte
// happens to be an ASCII letter is never taken for that letter.
class TextMatcher {
  public:
    explicit TextMatcher(std::string_view gbk);
    // Whether `gbk` holds the text; the empty text is in every text.
    bool foundIn(std::string_view gbk) const;
    bool empty() const { return folded_.empty(); }

  private:
    std::vector<uint16_t> folded_;
    // The text as typed, when no character of it folds: then a raw byte search can rule a text
    // out before the character walk.
    std::string raw_;
    bool folds_ = false;
    // The bytes one of which a text must hold to hold the first character in any of its forms
    // (a letter's two cases, the full-width row's lead byte): a byte scan rules most texts out.
    std::string firstBytes_;
};

// Which entries a search keeps: a transfer is neither income nor expense, only All or Transfer.
enum class SearchKind { All, Income, Expense, Transfer };

struct SearchQuery {
    std::string text;  // GBK; empty matches every entry
    // The amount range, both ends included, compared as the ledger's 32-bit amounts; a stored
    // infinity or NaN lies in no range.
    std::optional<float> minAmount;
    std::optional<float> maxAmount;
    DayRange days;
    SearchKind kind = SearchKind::All;
    // Only the entries of one account, transfers into and out of it included (summed as neither
    // income nor expense); every account when empty.
    AccountFilter account;
};

// One found entry as a result keeps it: what orders it and the serial that finds it again,
// 16 bytes however long its texts.
struct SearchHit {
    uint64_t time = 0;  // its time text's bytes, big-endian and zero-padded: orders as the text
    int32_t day = 0;    // dayKey of its date; a year edited by hand past ±200000 held at the end
    int32_t serial = 0;
};

// The hits whose entries a result holds whole, and the size of each page the window fetches.
inline constexpr size_t kSearchPage = 200;

struct SearchResult {
    // Newest first: by date, then the time text, then the later record first.
    std::vector<SearchHit> hits;
    // The entries of the first kSearchPage hits, whole, in the hits' order: what a list shows at
    // once without another walk.
    std::vector<Entry> firstPage;
    // The matches' sums in whole fen, each amount taken as the list shows it (toFen).
    int64_t incomeFen = 0;
    int64_t expenseFen = 0;
    // False when the source's walk broke off: the entries found before the break are listed.
    bool complete = true;
};

// Walks `source` once for the entries `query` asks for, keeping whole only the first page's.
SearchResult searchEntries(EntrySource& source, const SearchQuery& query);

// The entries of `hits`, whole and in their order, from one walk of `source`. An entry no longer
// there (removed or changed by another instance since the search) leaves its place empty: an
// Entry with serial 0. False when the walk broke off.
bool fetchHits(EntrySource& source, const std::vector<SearchHit>& hits, std::vector<Entry>& out);

}  // namespace ledger
