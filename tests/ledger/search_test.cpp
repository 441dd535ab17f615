/*
 * Tests the text matcher and the entry search over GBK texts written in UTF-8 and converted by
 * gbk(). TextMatcher takes a needle and answers foundIn for a haystack, folding case and width of
 * letters and digits while matching only on whole characters. searchEntries walks an EntrySource,
 * keeps entries that pass the text, amount, date and kind limits, and returns hits newest first
 * with income and expense totals in fen and a flag telling whether the walk completed.
 * VectorSource stands in for an in-memory index and can break its walk early; the last test
 * searches a real ledger file through StoreEntrySource.
 */
#include "ledger/insight/search.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "ledger/entries/fen.h"
#include "ledger/entries/gbk.h"
#include "store/record_store.h"
#include "tests/ledger/entry_file.h"
#include "tests/portable.h"

namespace {

using ledger::Date;
using ledger::Entry;
using ledger::SearchKind;
using ledger::SearchQuery;

// The tests spell texts in UTF-8 and compare GBK bytes.
std::string gbk(const std::string& utf8) { return ledger::utf8ToGbk(utf8).value(); }

// Entries held in a vector, handed out in their order, as an index in memory would.
class VectorSource : public ledger::EntrySource {
  public:
    // Handed out in vector order; the search, not the source, sorts its hits.
    std::vector<Entry> entries;
    int breakAfter = -1;  // the walk breaks off after this many visits; -1 never

    // visited counts every entry reached, before the date check, so breakAfter cuts by position in
    // the vector, not by match. Returning false reports a broken walk; a visitor that stops early
    // still yields true. Example: breakAfter 2 visits 49 and 50, then returns false on reaching
    // 51.
    bool forEachEntry(const ledger::DayRange& days,
                      const std::function<bool(const ledger::EntryRef&)>& visit) override {
        int visited = 0;
        for (const Entry& e : entries) {
            if (visited == breakAfter) return false;
            ++visited;
            if (!days.holds(e.date)) continue;
            const ledger::EntryRef ref{e.serial, e.income, e.date,     e.amount,
                                       e.time,   e.item,   e.category, e.note};
            if (!visit(ref)) return true;
        }
        return true;
    }
};

// Text fields are converted to GBK; category and note default to empty, and time to the fixture's
// time.
Entry entry(int serial, bool income, Date d, const std::string& item, float amount,
            const std::string& category = "", const std::string& note = "",
            const std::string& time = ledgertest::kFixtureTime) {
    Entry e;
    e.serial = serial;
    e.income = income;
    e.date = d;
    e.time = time;
    e.item = gbk(item);
    e.amount = amount;
    e.category = gbk(category);
    e.note = gbk(note);
    return e;
}

std::vector<int> serials(const ledger::SearchResult& r) {
    std::vector<int> out;
    for (const ledger::SearchHit& h : r.hits) out.push_back(h.serial);
    return out;
}

// An empty needle is found in any text, even an empty one. Spaces must match as they stand. The 丂
// and 乂 cases check that a trail byte equal to an ASCII byte is never taken as that ASCII
// character, even when the needle folds.
TEST(TextMatcher, MatchesOnCharacterBoundariesFoldingCaseAndWidth) {
    struct Case {
        const char* needle;
        const char* haystack;
        bool found;
    };
    const Case cases[] = {
        {"冰箱", "买了一台冰箱", true},
        {"冰箱", "冰柜", false},
        {"", "任何文字", true},
        {"", "", true},
        {"冰", "", false},
        {"abc", "ABC超市", true},
        {"ABC", "ａｂｃ超市", true},
        {"ａＢｃ", "去abc", true},
        {"abc", "ａｂ", false},
        {"2024", "２０２４年账单", true},
        {"２０", "20元", true},
        {"iPhone 15", "买 IPHONE 15 手机", true},
        {"iphone15", "iphone 15", false},
        // Characters whose trail byte is an ASCII byte: 丂 is 81 40 ('@'), 乂 is 81 56 ('V').
        {"@", "丂", false},
        {"@", "丂@", true},
        {"v", "乂", false},
        {"V", "乂v", true},
        {"Ｖ", "乂v", true},
        {"＠", "@", false},  // full-width punctuation stays itself: only letters and digits fold
    };
    for (const Case& c : cases) {
        const ledger::TextMatcher m(gbk(c.needle));
        EXPECT_EQ(m.foundIn(gbk(c.haystack)), c.found) << c.needle << " in " << c.haystack;
    }
}

TEST(TextMatcher, ChineseBytesInsideOtherCharactersAreNoMatch) {
    // 人 is C8 CB; in 叭税 (B0 C8 CB B0) those bytes straddle the two characters.
    const std::string straddle = "\xb0\xc8\xcb\xb0";  // 叭 (B0 C8), 税 (CB B0)
    ASSERT_EQ(ledger::gbkToUtf8(straddle), "叭税");
    EXPECT_FALSE(ledger::TextMatcher(gbk("人")).foundIn(straddle));
    EXPECT_TRUE(ledger::TextMatcher(gbk("人")).foundIn(straddle + gbk("人")));
    // The same with a folding needle, which takes the character walk.
    EXPECT_FALSE(ledger::TextMatcher(gbk("人a")).foundIn(straddle + "a"));
    // 税 is a whole character at the end of the straddle, so the character walk finds it and folds
    // A to a.
    EXPECT_TRUE(ledger::TextMatcher(gbk("税A")).foundIn(straddle + "a"));
}

// Six entries over four days, both kinds; text sits in item, category or note, including an ABC
// note, an abc note and a full-width note.
class SearchTest : public ::testing::Test {
  protected:
    VectorSource source;
    void SetUp() override {
        source.entries = {
            entry(49, false, {2024, 3, 1}, "买冰箱", 2999.5f, "生活开支", "ABC电器"),
            entry(50, true, {2024, 3, 1}, "工资", 8000, "工资收入", "三月"),
            entry(51, false, {2024, 3, 2}, "早餐", 12.5f, "生活开支", "",
                  "07\xca\xb1"
                  "30\xb7\xd6"),
            entry(52, false, {2024, 3, 2}, "晚餐", 0.1f, "生活开支", "abc",
                  "19\xca\xb1"
                  "00\xb7\xd6"),
            entry(53, false, {2023, 12, 31}, "冰箱维修", 150, "维修开支", ""),
            entry(54, true, {2024, 1, 15}, "退款", 30, "其他收入", "ａｂｃ电器"),
        };
    }
};

// Totals add the hits' amounts by kind. For 冰箱, 49 at 2999.5 and 53 at 150 give 3149.5 of expense;
// for abc, 52 at 0.1 and 49 at 2999.5 give 2999.6, and 54 gives 30 of income. On 2024-03-01, 49
// and 50 share the fixture time, so the later record, 50, comes first.
TEST_F(SearchTest, FindsTextInItemNoteOrCategoryNewestFirstWithTotals) {
    struct Case {
        const char* text;
        std::vector<int> serials;
        float income;
        float expense;
    };
    const Case cases[] = {
        {"冰箱", {49, 53}, 0, 3149.5f},
        {"abc", {52, 49, 54}, 30, 2999.6f},  // note of 52, note of 49, full-width note of 54
        {"收入", {50, 54}, 8030, 0},         // categories
        {"早餐", {51}, 0, 12.5f},
        {"", {52, 51, 50, 49, 54, 53}, 8030, 3162.1f},  // same day: later time, later record first
        {"没有", {}, 0, 0},
    };
    for (const Case& c : cases) {
        SearchQuery q;
        q.text = gbk(c.text);
        const auto r = ledger::searchEntries(source, q);
        // The VectorSource here never breaks, so every walk completes.
        EXPECT_TRUE(r.complete);
        EXPECT_EQ(serials(r), c.serials) << c.text;
        EXPECT_EQ(r.incomeFen, ledger::toFen(c.income)) << c.text;
        EXPECT_EQ(r.expenseFen, ledger::toFen(c.expense)) << c.text;
    }
}

// Each case sets only the limits it tests; an unset optional leaves that side open. Amount from
// 150 keeps 50 at 8000, 49 at 2999.5 and 53 at exactly 150. A minimum above the maximum matches
// nothing rather than being swapped.
TEST_F(SearchTest, LimitsByAmountDateAndKind) {
    struct Case {
        const char* what;
        std::optional<float> min, max;
        std::optional<Date> first, last;
        SearchKind kind;
        std::vector<int> serials;
    };
    const Case cases[] = {
        {"amount from", 150, {}, {}, {}, SearchKind::All, {50, 49, 53}},
        {"amount to, both ends included", {}, 12.5f, {}, {}, SearchKind::All, {52, 51}},
        // 0.1 as a 32-bit float widens to 0.100000001: the bound is read as the ledger reads
        // amounts, so "to 0.1" keeps it.
        {"amount equal to a float bound", 0.1f, 0.1f, {}, {}, SearchKind::All, {52}},
        {"date from", {}, {}, Date{2024, 3, 2}, {}, SearchKind::All, {52, 51}},
        {"date to", {}, {}, {}, Date{2024, 1, 15}, SearchKind::All, {54, 53}},
        {"one day", {}, {}, Date{2024, 3, 1}, Date{2024, 3, 1}, SearchKind::All, {50, 49}},
        {"income", {}, {}, {}, {}, SearchKind::Income, {50, 54}},
        {"expense in a range",
         10,
         200,
         Date{2023, 1, 1},
         Date{2024, 12, 31},
         SearchKind::Expense,
         {51, 53}},
        {"range the wrong way round", 200, 10, {}, {}, SearchKind::All, {}},
    };
    for (const Case& c : cases) {
        SearchQuery q;
        q.minAmount = c.min;
        q.maxAmount = c.max;
        q.days = {c.first, c.last};
        q.kind = c.kind;
        EXPECT_EQ(serials(ledger::searchEntries(source, q)), c.serials) << c.what;
    }
}

// NaN and infinity still match by text; both share date and time, so the later record, 61, leads.
// Each adds 0 to the total, and any amount bound, even a minimum of 0, drops both.
TEST_F(SearchTest, UnusableAmountsAreListedButCountAsZeroAndLieInNoRange) {
    source.entries.push_back(entry(60, false, {2024, 4, 1}, "坏金额", std::nanf(""), "生活开支"));
    source.entries.push_back(entry(61, false, {2024, 4, 1}, "坏金额",
                                   std::numeric_limits<float>::infinity(), "生活开支"));
    SearchQuery q;
    q.text = gbk("坏金额");
    auto r = ledger::searchEntries(source, q);
    EXPECT_EQ(serials(r), (std::vector<int>{61, 60}));
    EXPECT_EQ(r.expenseFen, 0);
    q.minAmount = 0;
    EXPECT_TRUE(ledger::searchEntries(source, q).hits.empty());
}

// The walk reaches only 49 and 50 before breaking; the result is marked incomplete yet keeps both
// hits, 50 first as the later record of the same day.
TEST_F(SearchTest, ABrokenWalkSaysSoAndKeepsWhatItFound) {
    source.breakAfter = 2;
    const auto r = ledger::searchEntries(source, {});
    EXPECT_FALSE(r.complete);
    EXPECT_EQ(serials(r), (std::vector<int>{50, 49}));
}

// ABC folds to match the notes of 49, 52 and 54, but 52 is deleted in the file, so only 49 and
// then the older 54 remain.
TEST_F(SearchTest, SearchesTheStoreThroughItsWalkSkippingDeletedRecords) {
    std::string dirName = (std::filesystem::temp_directory_path() / "search_test_XXXXXX").string();
    char* dir = dirName.data();
    ASSERT_NE(test_portable::mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/Database.edb";
    // Serials from 49 in this order; the record at position 3 (serial 52) is marked deleted.
    ASSERT_TRUE(ledgertest::writeLedgerFile(path, source.entries, {3}));
    store::RecordStore s;
    ASSERT_TRUE(s.open(path));
    ledger::StoreEntrySource storeSource(s);
    SearchQuery q;
    q.text = gbk("ABC");
    const auto r = ledger::searchEntries(storeSource, q);
    EXPECT_TRUE(r.complete);
    ASSERT_EQ(serials(r), (std::vector<int>{49, 54}));
    // firstPage holds whole entries for the first hits, and the first equals the entry as written,
    // serial 49 included.
    ASSERT_FALSE(r.firstPage.empty());
    EXPECT_EQ(r.firstPage[0], source.entries[0]);
    // The store is closed before its file is unlinked and the directory removed.
    s.close();
    unlink(path.c_str());
    rmdir(dir);
}

}  // namespace
