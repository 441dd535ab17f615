// The item box's learned items: what a completion offers and in which order, what choosing an
// item fills in, and how this session's own adds, saves and deletes keep it current.

#include "ledger/insight/learned_items.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ledger/entries/gbk.h"
#include "ledger/insight/pinyin_initials.h"

namespace ledger {
namespace {

std::string g(const char* utf8) { return utf8ToGbk(utf8).value(); }

// The entries a ledger holds, handed out in the order given, as the store's walk would. Told of
// the feed's changes before the learned items are, as the session's index is.
class ListSource final : public EntrySource, public EntryChangeListener {
  public:
    explicit ListSource(std::vector<Entry> entries = {}) : entries_(std::move(entries)) {}
    void entryAdded(const Entry& e) override { entries_.push_back(e); }
    void entryChanged(const Entry& before, const Entry& after) override {
        for (Entry& e : entries_) {
            if (e.serial == before.serial) e = after;
        }
    }
    void entryDeleted(const Entry& removed) override {
        std::erase_if(entries_, [&](const Entry& e) { return e.serial == removed.serial; });
    }
    int walks = 0;
    bool forEachEntry(const DayRange& days,
                      const std::function<bool(const EntryRef&)>& visit) override {
        ++walks;
        for (const Entry& e : entries_) {
            if (!days.holds(e.date)) continue;
            if (!visit({e.serial, e.income, e.date, e.amount, e.time, e.item, e.category, e.note,
                        e.account, e.toAccount}))
                return false;
        }
        return true;
    }

  private:
    std::vector<Entry> entries_;
};

// An expense entry of 2024-03-`day` at `hour`:00.
Entry spent(int32_t serial, const char* item, int day, int hour, float amount,
            const char* category = "生活开支") {
    Entry e;
    e.serial = serial;
    e.date = {2024, 3, day};
    e.time = (hour < 10 ? "0" : "") + std::to_string(hour) + g("时") + "00" + g("分");
    e.item = g(item);
    e.amount = amount;
    e.category = g(category);
    return e;
}

std::vector<std::string> texts(const std::vector<ItemSuggestion>& s) {
    std::vector<std::string> out;
    for (const auto& x : s) out.push_back(gbkToUtf8(x.item) + (x.learned ? "" : "*"));
    return out;
}

class LearnedItemsTest : public ::testing::Test {
  protected:
    void learnFrom(std::vector<Entry> entries) {
        source = ListSource(std::move(entries));
        ASSERT_TRUE(learned.rebuild(source));
    }
    std::vector<std::string> complete(const char* typed, bool income = false, size_t limit = 50) {
        return texts(learned.complete(income, g(typed), limit));
    }
    ListSource source;
    LearnedItems learned;
};

TEST_F(LearnedItemsTest, OffersBeginningsFirstThenMostUsedThenMostRecent) {
    learned.setPresets({g("买菜"), g("买米"), g("买油"), g("工资"), g("路上捡钱")});
    learnFrom({
        spent(1, "买油", 1, 9, 50), spent(2, "早饭买油条", 2, 9, 8),
        spent(3, "早饭买油条", 3, 9, 8), spent(4, "早饭买油条", 4, 9, 8),
        spent(5, "买水果", 1, 9, 20), spent(6, "买水果", 2, 9, 20),
        spent(7, "买菜", 5, 9, 12),  // one use each: the later one first
        spent(8, "买米", 4, 9, 60), spent(9, "买菜", 1, 8, 12),  // a second use, of an earlier day
    });
    struct Case {
        const char* typed;
        std::vector<std::string> offered;
    };
    const std::vector<Case> cases = {
        // Items it begins, most used first, the later of equals first; then those it is only
        // found in; then the presets the mode has not used yet, those it begins first.
        {"买", {"买菜", "买水果", "买米", "买油", "早饭买油条"}},
        {"买油", {"买油", "早饭买油条"}},
        {"油", {"早饭买油条", "买油"}},
        {"钱", {"路上捡钱*"}},
        {"工", {"工资*"}},
        // Whole characters only: the trail byte of 买 and the lead byte of 菜 together read 虿.
        {"虿", {}},
        {"", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(complete(c.typed), c.offered) << c.typed;
    // The limit counts learned items; matching presets follow.
    EXPECT_EQ(complete("买", false, 2), (std::vector<std::string>{"买菜", "买水果"}));
}

TEST_F(LearnedItemsTest, EachModeLearnsItsOwnItems) {
    Entry wage = spent(1, "工资", 1, 9, 6800, "工资收入");
    wage.income = true;
    learnFrom({wage, spent(2, "工具", 1, 9, 30)});
    EXPECT_EQ(complete("工", true), std::vector<std::string>{"工资"});
    EXPECT_EQ(complete("工", false), std::vector<std::string>{"工具"});
    EXPECT_FALSE(learned.lastUse(false, g("工资")));
}

TEST_F(LearnedItemsTest, LettersMatchInEitherCaseAndAsReadingInitials) {
    learnFrom(
        {spent(1, "KFC午餐", 1, 9, 35), spent(2, "买菜", 2, 9, 12), spent(3, "青菜", 3, 9, 5)});
    EXPECT_EQ(complete("kfc"), std::vector<std::string>{"KFC午餐"});
    if (!haveReadingInitials()) GTEST_SKIP() << "built without the reading table";
    EXPECT_EQ(readingInitials(g("买菜A1，")), "mca1 ");
    EXPECT_EQ(complete("mc"), std::vector<std::string>{"买菜"});
    EXPECT_EQ(complete("c"), (std::vector<std::string>{"青菜", "买菜", "KFC午餐"}));
    EXPECT_EQ(complete("kfcwc"), std::vector<std::string>{"KFC午餐"});
}

TEST_F(LearnedItemsTest, TheLatestUseGivesTheAmountAndCategory) {
    learnFrom({
        spent(1, "买菜", 5, 9, 12, "生活开支"),
        spent(2, "买菜", 3, 9, 30, "其它开支"),  // written later, but of an earlier day
        spent(3, "买菜", 5, 7, 40, "其它开支"),  // the same day, earlier in it
    });
    std::optional<ItemUse> use = learned.lastUse(false, g("买菜"));
    ASSERT_TRUE(use);
    EXPECT_EQ(use->count, 3);
    EXPECT_EQ(use->amount, 12);
    EXPECT_EQ(use->category, g("生活开支"));
    EXPECT_FALSE(learned.lastUse(false, g("买")));
}

TEST_F(LearnedItemsTest, AddsSavesAndDeletesKeepItCurrent) {
    learnFrom({spent(1, "买菜", 1, 9, 12), spent(2, "买菜", 2, 9, 15)});
    EntryChanges feed;
    feed.subscribe(&source);
    feed.subscribe(&learned);

    Entry later = spent(3, "买菜", 4, 9, 18, "其它开支");
    feed.added(later);
    EXPECT_EQ(learned.lastUse(false, g("买菜"))->count, 3);
    EXPECT_EQ(learned.lastUse(false, g("买菜"))->amount, 18);

    // A save that renames the latest use moves it to the new item.
    Entry renamed = later;
    renamed.item = g("买水果");
    renamed.amount = 25;
    feed.changed(later, renamed);
    EXPECT_EQ(learned.lastUse(false, g("买菜"))->count, 2);
    EXPECT_EQ(learned.lastUse(false, g("买菜"))->amount, 15);
    EXPECT_EQ(learned.lastUse(false, g("买水果"))->amount, 25);

    // Deleting the latest use falls back to the one before; the last one gone, nothing is offered.
    feed.deleted(spent(2, "买菜", 2, 9, 15));
    EXPECT_EQ(learned.lastUse(false, g("买菜"))->amount, 12);
    feed.deleted(spent(1, "买菜", 1, 9, 12));
    EXPECT_FALSE(learned.lastUse(false, g("买菜")));
    EXPECT_EQ(complete("买"), std::vector<std::string>{"买水果"});

    // An entry whose item the store keeps without its trailing spaces is the same item.
    feed.added(spent(9, "买菜  ", 6, 9, 7));
    EXPECT_EQ(learned.lastUse(false, g("买菜"))->amount, 7);
    feed.deleted(spent(9, "买菜", 6, 9, 7));
    EXPECT_FALSE(learned.lastUse(false, g("买菜")));
    feed.unsubscribe(&learned);
    feed.unsubscribe(&source);
}

// A transfer is stored with an expense's kind and the category 转账, which is no category of
// either mode: offering its item would fill the day page with a category it cannot take.
TEST_F(LearnedItemsTest, TransfersAreNoUseOfAnItem) {
    Entry move = spent(2, "还花呗", 2, 9, 300, "转账");
    move.account = g("银行卡");
    move.toAccount = g("花呗");
    learnFrom({spent(1, "还花呗", 1, 9, 12, "其它开支"), move});
    EXPECT_EQ(learned.lastUse(false, g("还花呗"))->amount, 12) << "learned from the ledger";

    EntryChanges feed;
    feed.subscribe(&source);
    feed.subscribe(&learned);
    Entry another = move;
    another.serial = 3;
    another.date.day = 3;
    feed.added(another);
    EXPECT_EQ(learned.lastUse(false, g("还花呗"))->count, 1) << "added";
    Entry changed = another;
    changed.amount = 400;
    feed.changed(another, changed);
    feed.deleted(changed);
    EXPECT_EQ(learned.lastUse(false, g("还花呗"))->amount, 12) << "changed and deleted";

    // The latest expense gone, the walk that finds the one before passes the transfers by.
    feed.added(spent(4, "还花呗", 4, 9, 20, "其它开支"));
    feed.deleted(spent(4, "还花呗", 4, 9, 20, "其它开支"));
    const auto use = learned.lastUse(false, g("还花呗"));
    ASSERT_TRUE(use);
    EXPECT_EQ(use->amount, 12);
    EXPECT_EQ(use->count, 1);
    feed.unsubscribe(&learned);
    feed.unsubscribe(&source);
}

// Only each item's latest use is kept: deleting an earlier use walks nothing, and however many
// latest uses a batch takes away (an undone import), the next question walks the ledger once.
TEST_F(LearnedItemsTest, TakenLatestUsesAreLearnedAgainInOneWalk) {
    // Each day a 买菜, and an item of its own used twice: at 9 and, written later, at 8.
    std::vector<Entry> entries;
    for (int day = 1; day <= 20; ++day) {
        const std::string item = "物品" + std::string(1, static_cast<char>('A' + day - 1));
        entries.push_back(spent(day, "买菜", day, 9, static_cast<float>(day)));
        entries.push_back(spent(100 + day, item.c_str(), day, 9, 1));
        entries.push_back(spent(200 + day, item.c_str(), day, 8, 2));
    }
    learnFrom(entries);
    EntryChanges feed;
    feed.subscribe(&source);
    feed.subscribe(&learned);
    const int walks = source.walks;
    auto entryOf = [&](int32_t serial) {
        return *std::find_if(entries.begin(), entries.end(),
                             [&](const Entry& e) { return e.serial == serial; });
    };

    feed.deleted(entryOf(1));  // 买菜 of the 1st: not the latest
    EXPECT_EQ(learned.lastUse(false, g("买菜"))->count, 19);
    EXPECT_EQ(source.walks, walks);

    // The latest 买菜 and the latest use of ten items go, then the questions.
    feed.deleted(entryOf(20));
    for (int day = 11; day <= 20; ++day) feed.deleted(entryOf(100 + day));
    EXPECT_EQ(learned.lastUse(false, g("买菜"))->amount, 19);
    EXPECT_EQ(learned.lastUse(false, g("买菜"))->count, 18);
    EXPECT_EQ(learned.lastUse(false, g("物品K"))->amount, 2);
    EXPECT_EQ(learned.lastUse(false, g("物品K"))->count, 1);
    EXPECT_EQ(learned.lastUse(false, g("物品J"))->count, 2);
    EXPECT_EQ(source.walks, walks + 1);

    // An add to an item waiting to be learned again is counted once, by that walk; the last use
    // of an item gone, it is offered no more.
    feed.deleted(entryOf(19));  // 买菜 of the 19th, now the latest
    feed.added(spent(300, "买菜", 25, 9, 99));
    feed.deleted(entryOf(211));
    EXPECT_EQ(learned.lastUse(false, g("买菜"))->count, 18);
    EXPECT_EQ(learned.lastUse(false, g("买菜"))->amount, 99);
    EXPECT_EQ(complete("物品K"), std::vector<std::string>{});
    feed.unsubscribe(&learned);
    feed.unsubscribe(&source);
}

TEST_F(LearnedItemsTest, ARebuildForgetsWhatWasLearnedBefore) {
    learnFrom({spent(1, "买菜", 1, 9, 12)});
    learnFrom({spent(1, "买米", 1, 9, 60)});
    EXPECT_EQ(complete("买"), std::vector<std::string>{"买米"});
}

}  // namespace
}  // namespace ledger
