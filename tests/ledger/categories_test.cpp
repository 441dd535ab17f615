/*
 * Tests for the category settings. A count lives under one section and the numbered names under
 * another, both in a settings file. loadCategoryLists reads that file into a filter list and a box
 * and caches the count in the Categories object. loadModeCategoryChoices keeps only the names that
 * hold a mode's word. addCategory, addNewCategory and removeCategory write the file and then bring
 * the cached count and the box up to date. Each fixture test works on its own settings file in a
 * fresh temporary folder, and the file exists only once a test writes it or an add creates it.
 */
#include "ledger/settings/categories.h"

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ledger/entries/value_texts.h"
#include "ledger/settings/settings_file.h"
#include "tests/portable.h"

namespace ledger {
namespace {

namespace fs = std::filesystem;

// Category names as raw bytes in the form the settings file holds. The mode tests rely on which of
// them contain the income word, the expense word, both or neither.
const std::string kWage = "\xb9\xa4\xd7\xca\xca\xd5\xc8\xeb";                      // 工资收入
const std::string kOther = "\xc6\xe4\xcb\xfc\xbf\xaa\xd6\xa7";                     // 其它开支
const std::string kTransfer = "\xca\xd5\xc8\xeb\xbf\xaa\xd6\xa7\xd7\xaa\xd5\xcb";  // 收入开支转账
const std::string kFood = "\xc2\xf2\xb2\xcb";                                      // 买菜
// Section headers with CRLF line ends. Tests build a file by putting key lines after them: key 1
// under the count section holds the count, and keys 1, 2, … under the list section hold the names.
const std::string kCount = "[\xd7\xdc]\r\n";                                       // [总]
const std::string kList = "[\xc0\xe0]\r\n";                                        // [类]

// Copies the items out so that a whole list can be compared against a vector in one EXPECT_EQ.
std::vector<std::string> items(const TextList& l) { return l.items(); }

// Starts the filter with the fixed items, so a test can check that category names are appended
// after them and do not replace them.
TextList filterWithFixedItems() {
    TextList filter;
    for (std::string_view item : kFixedFilterItems) filter.append(std::string(item));
    return filter;
}

class CategoriesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id and the test name keep parallel runs and separate tests off each other's
        // files, and remove_all clears whatever an earlier aborted run left behind.
        dir_ = fs::temp_directory_path() /
               ("categories_test_" + std::to_string(test_portable::processId()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // Every Categories call in these tests reads and writes this path; nothing creates the
        // file here, so a test that never calls put starts without one.
        c_.settingsPath = (dir_ / "pz.ini").string();
    }
    void TearDown() override {
        std::error_code ec;
        // Gives back the write permission that the read-only tests take away, so that remove_all
        // can delete the folder; the error_code overloads keep teardown from throwing.
        fs::permissions(c_.settingsPath, fs::perms::owner_all, ec);
        fs::remove_all(dir_, ec);
    }

    void put(const std::string& bytes) {
        // Binary mode writes the CRLF bytes exactly as given, without newline translation.
        std::ofstream(c_.settingsPath, std::ios::binary) << bytes;
    }
    std::string file() const {
        std::ifstream in(c_.settingsPath, std::ios::binary);
        // Reads the whole file as bytes so that tests can compare its exact contents.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void putThreeCategories() {
        // The well-formed baseline: a count of 3 with keys 1 to 3 all present.
        put(kCount + "1=3\r\n" + kList + "1=" + kWage + "\r\n2=" + kOther + "\r\n3=" + kTransfer +
            "\r\n");
    }

    fs::path dir_;
    Categories c_;
};

TEST(ModeRule, TheModeWordAnywhereInTheTextOffersIt) {
    EXPECT_EQ(modeCategoryWord(LedgerMode::Income), "\xca\xd5\xc8\xeb");
    EXPECT_EQ(modeCategoryWord(LedgerMode::Expense), "\xbf\xaa\xd6\xa7");
    struct Case {
        std::string text;
        bool income, expense;
    };
    const std::vector<Case> cases = {
        {kWage, true, false},
        {kOther, false, true},
        {kTransfer, true, true},
        {kFood, false, false},
        {"", false, false},
        // The bytes of 收入 (CA D5 C8 EB) straddling the characters A1CA D5C8 EBA1: not the word.
        {"\xa1\xca\xd5\xc8\xeb\xa1", false, false},
    };
    // Each text is checked against both modes on its own; a text holding both words is offered in
    // each.
    for (const Case& c : cases) {
        EXPECT_EQ(offeredInMode(c.text, LedgerMode::Income), c.income) << c.text;
        EXPECT_EQ(offeredInMode(c.text, LedgerMode::Expense), c.expense) << c.text;
    }
}

TEST_F(CategoriesTest, ThreeCategoriesInBothModes) {
    putThreeCategories();
    TextList filter = filterWithFixedItems();
    TextList box;
    // A single load fills both lists from the same keys and stores the count it read in
    // c_.categoryCount.
    loadCategoryLists(c_, filter, box);
    EXPECT_EQ(c_.categoryCount, 3);
    // The fixed items stay in front, and the category names follow in key order.
    std::vector<std::string> expectedFilter(kFixedFilterItems.begin(), kFixedFilterItems.end());
    expectedFilter.insert(expectedFilter.end(), {kWage, kOther, kTransfer});
    EXPECT_EQ(items(filter), expectedFilter);
    EXPECT_EQ(items(box), (std::vector<std::string>{kWage, kOther, kTransfer}));

    TextList choices;
    // Only names containing the mode's word are kept, still in key order, and the first of them is
    // selected.
    loadModeCategoryChoices(c_, LedgerMode::Income, choices);
    EXPECT_EQ(items(choices), (std::vector<std::string>{kWage, kTransfer}));
    EXPECT_EQ(choices.selected(), 0);
    // Loading into the same list a second time replaces the earlier choices rather than adding to
    // them.
    loadModeCategoryChoices(c_, LedgerMode::Expense, choices);
    EXPECT_EQ(items(choices), (std::vector<std::string>{kOther, kTransfer}));
    EXPECT_EQ(choices.selected(), 0);
}

TEST_F(CategoriesTest, CountsThatDoNotMatchTheKeys) {
    struct Case {
        std::string count;
        int32_t read;
        std::vector<std::string> listed;
    };
    const std::vector<Case> cases = {
        {"3\xb8\xf6", 3, {kWage, kOther, ""}},  // 3个: leading digits count; key 3 is missing
        {"0", 0, {}},
        {"-5", -5, {}},
        {"many", 0, {}},
        {"", 0, {}},
    };
    // Every case rewrites the file and uses fresh lists. The zero, negative, non-numeric and empty
    // counts all list nothing, and a negative count is stored as read.
    for (const Case& k : cases) {
        put(kCount + "1=" + k.count + "\r\n" + kList + "1=" + kWage + "\r\n2=" + kOther + "\r\n");
        TextList filter;
        TextList box;
        loadCategoryLists(c_, filter, box);
        EXPECT_EQ(c_.categoryCount, k.read) << k.count;
        EXPECT_EQ(items(filter), k.listed) << k.count;
        EXPECT_EQ(items(box), k.listed) << k.count;
    }
}

TEST_F(CategoriesTest, AHugeCountReadsNoMoreThanTheFileCanHold) {
    // A count edited by hand: every list and every refresh would otherwise loop that often.
    // Numbers are walked one by one only up to 1000 or as far as the file could hold categories;
    // a category held under a larger number is still listed, after them.
    const std::string kBonus = "\xbd\xb1\xbd\xf0\xca\xd5\xc8\xeb";  // 奖金收入
    // Both counts are far beyond what a file of a few lines could hold; the second is the largest
    // int32 value.
    for (const std::string count : {"1000000000", "2147483647"}) {
        const std::string list = kList + "1=" + kWage + "\r\n2=" + kOther + "\r\n3=" + kTransfer +
                                 "\r\n500000000=" + kBonus + "\r\n";
        put(kCount + "1=" + count + "\r\n" + list);
        // The file is under 100 bytes, so fileBytes / 3 is below 1000 and the walk limit below
        // comes to 1000.
        const size_t fileBytes = file().size();

        TextList filter;
        TextList box;
        loadCategoryLists(c_, filter, box);
        EXPECT_EQ(c_.categoryCount, parseInteger(count));
        ASSERT_GE(box.size(), 4) << count;
        const size_t walked = std::max<size_t>(1000, fileBytes / 3);
        // The box may hold at most the walked numbers plus the single category kept under the
        // large key.
        EXPECT_LE(static_cast<size_t>(box.size()), walked + 1) << count;
        EXPECT_EQ(std::vector<std::string>(box.items().begin(), box.items().begin() + 3),
                  (std::vector<std::string>{kWage, kOther, kTransfer}));
        // Keys from 4 up to the walk limit are absent, and each shows as an empty entry between
        // the first three names and the bonus.
        for (int i = 3; i + 1 < box.size(); ++i) EXPECT_EQ(box.at(i), "") << i;
        EXPECT_EQ(box.at(box.size() - 1), kBonus);
        // This filter started without the fixed items, so it must equal the box entry for entry.
        EXPECT_EQ(items(filter), items(box));

        TextList choices;
        loadModeCategoryChoices(c_, LedgerMode::Income, choices);
        // The empty filler entries hold no mode word and are not offered, while the bonus, kept
        // under its large key, is.
        EXPECT_EQ(items(choices), (std::vector<std::string>{kWage, kTransfer, kBonus})) << count;

        // Removing renumbers what the file holds and brings the count down to it.
        EXPECT_EQ(removeCategory(c_, box, kOther), RemoveResult::Removed);
        // After the removal the bonus has moved from key 500000000 down to key n, within the
        // walked range, and its old key reads empty.
        const int32_t n = readCategoryCount(c_);
        EXPECT_LE(n, static_cast<int32_t>(walked));
        EXPECT_EQ(readCategory(c_, 1), kWage);
        EXPECT_EQ(readCategory(c_, 2), kTransfer);
        EXPECT_EQ(readCategory(c_, n), kBonus);
        EXPECT_EQ(readCategory(c_, 500000000), "");
        TextList again;
        loadModeCategoryChoices(c_, LedgerMode::Income, again);
        EXPECT_EQ(items(again), (std::vector<std::string>{kWage, kTransfer, kBonus})) << count;
    }
}

TEST_F(CategoriesTest, NoFileListsNothingAndOffersNothing) {
    TextList filter;
    TextList box;
    loadCategoryLists(c_, filter, box);
    // A missing file reads as a count of 0.
    EXPECT_EQ(c_.categoryCount, 0);
    EXPECT_EQ(filter.size() + box.size(), 0);
    TextList choices;
    // A stale entry and its selection must be cleared; when nothing qualifies, the selection
    // becomes -1.
    choices.append("stale");
    choices.select(0);
    loadModeCategoryChoices(c_, LedgerMode::Income, choices);
    EXPECT_EQ(choices.size(), 0);
    EXPECT_EQ(choices.selected(), -1);
    // Loading only reads: it never creates the file.
    EXPECT_FALSE(fs::exists(c_.settingsPath));
}

TEST_F(CategoriesTest, NoQualifyingCategoryChoosesNone) {
    // Neither the name without the expense word nor the empty key 2 is offered.
    put(kCount + "1=2\r\n" + kList + "1=" + kFood + "\r\n2=\r\n");
    TextList choices;
    loadModeCategoryChoices(c_, LedgerMode::Expense, choices);
    EXPECT_EQ(choices.size(), 0);
    EXPECT_EQ(choices.selected(), -1);
}

TEST_F(CategoriesTest, FirstAddCreatesTheListSectionBeforeTheCount) {
    TextList box;
    addCategory(c_, box, kWage);
    // The name goes under key count + 1, here 1, and the count is then set to 1 in the file, in
    // memory and in the box.
    EXPECT_EQ(file(), kList + "1=" + kWage + "\r\n" + kCount + "1=1\r\n");
    EXPECT_EQ(c_.categoryCount, 1);
    EXPECT_EQ(items(box), std::vector<std::string>{kWage});
}

TEST_F(CategoriesTest, AddTakesEmptyAndRepeatedNamesUnchecked) {
    TextList box;
    addCategory(c_, box, kOther);
    addCategory(c_, box, kOther);
    // addCategory refuses neither a repeat nor an empty name; the empty one is stored as a bare
    // "3=".
    addCategory(c_, box, "");
    EXPECT_EQ(file(),
              kList + "1=" + kOther + "\r\n2=" + kOther + "\r\n3=\r\n" + kCount + "1=3\r\n");
    EXPECT_EQ(items(box), (std::vector<std::string>{kOther, kOther, ""}));
    TextList choices;
    loadModeCategoryChoices(c_, LedgerMode::Expense, choices);
    // Both repeats are offered, but the empty third entry is not.
    EXPECT_EQ(items(choices), (std::vector<std::string>{kOther, kOther}));
}

// The checked add refuses what could never be chosen and what is already there, from the box or
// from the file, and then leaves both the file and the box exactly as they were.
TEST_F(CategoriesTest, CheckedAddRefusesNamesNoModeOffersAndNamesAlreadyThere) {
    const std::string kPocketMoney = "\xc1\xe3\xbb\xa8\xc7\xae";    // 零花钱
    const std::string kBonus = "\xbd\xb1\xbd\xf0\xca\xd5\xc8\xeb";  // 奖金收入
    // The bytes of 收入 starting on a second byte, across three other characters: no word.
    const std::string kSplitWord = "\xb0\xca\xd5\xc8\xeb\xb0";
    struct Case {
        std::string name;
        AddResult result;
    };
    const std::vector<Case> cases = {
        {kPocketMoney, AddResult::InNoMode},
        {"", AddResult::InNoMode},
        {kFood, AddResult::InNoMode},
        {kWage, AddResult::AlreadyThere},      // in the file and the box
        {kTransfer, AddResult::AlreadyThere},  // in the file only (written by another program)
        {kSplitWord, AddResult::InNoMode},
        {"a" + kTransfer, AddResult::Added},  // holds both words
        {kBonus, AddResult::Added},
        {kBonus, AddResult::AlreadyThere},  // just added by this window
    };
    putThreeCategories();
    TextList filter;
    TextList box;
    loadCategoryLists(c_, filter, box);
    // Removing from the box alone makes the box and the file disagree; the case for the name now
    // only in the file shows that the checked add looks in the file as well.
    box.removeAt(2);  // the box no longer shows 收入开支转账, the file still holds it
    // The cases run in order against shared state; the second bonus case relies on the first
    // having added it.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Snapshots taken before each case let a refusal be checked to leave the file, the box and
        // the count exactly as they were.
        const std::string before = file();
        const std::vector<std::string> shown = items(box);
        const int32_t count = c_.categoryCount;
        EXPECT_EQ(addNewCategory(c_, box, k.name), k.result);
        if (k.result == AddResult::Added) {
            EXPECT_EQ(c_.categoryCount, count + 1);
            // An accepted name is written under key count + 1 and appended to the end of the box.
            EXPECT_EQ(readCategory(c_, count + 1), k.name);
            EXPECT_EQ(box.items().back(), k.name);
        } else {
            EXPECT_EQ(file(), before);
            EXPECT_EQ(items(box), shown);
            EXPECT_EQ(c_.categoryCount, count);
        }
    }
}

TEST_F(CategoriesTest, CheckedAddAtAFirstStartCreatesTheFile) {
    TextList box;
    // A refused name does not create the file; the first accepted name does.
    EXPECT_EQ(addNewCategory(c_, box, "x"), AddResult::InNoMode);
    EXPECT_FALSE(fs::exists(c_.settingsPath));
    EXPECT_EQ(addNewCategory(c_, box, kOther), AddResult::Added);
    EXPECT_EQ(file(), kList + "1=" + kOther + "\r\n" + kCount + "1=1\r\n");
}

TEST_F(CategoriesTest, AddUsesTheCountInMemory) {
    // A zero count with values present: nothing is listed and the next add overwrites key 1.
    put(kCount + "1=0\r\n" + kList + "1=" + kWage + "\r\n2=" + kOther + "\r\n");
    TextList filter;
    TextList box;
    loadCategoryLists(c_, filter, box);
    addCategory(c_, box, kFood);
    // Key 2 is left untouched: the add goes by the in-memory count of 0 and does not scan the file
    // for a free key.
    EXPECT_EQ(file(), kCount + "1=1\r\n" + kList + "1=" + kFood + "\r\n2=" + kOther + "\r\n");

    // A negative count: the add goes under key -4 and the count becomes -4.
    put(kCount + "1=-5\r\n" + kList + "1=" + kWage + "\r\n");
    box.clear();
    loadCategoryLists(c_, filter, box);
    addCategory(c_, box, kFood);
    EXPECT_EQ(c_.categoryCount, -4);
    EXPECT_EQ(file(), kCount + "1=-4\r\n" + kList + "1=" + kWage + "\r\n-4=" + kFood + "\r\n");
    // The box shows only the new name, because a count of -5 listed nothing at load time.
    EXPECT_EQ(items(box), std::vector<std::string>{kFood});
}

TEST_F(CategoriesTest, AddAtTheLargestCountWrapsAroundLikeTheCountsReading) {
    // At the largest count, adding one gives INT32_MIN. The name is stored under that key, and
    // reading the count back gives the same value.
    put(kCount + "1=2147483647\r\n" + kList + "1=" + kWage + "\r\n");
    TextList filter;
    TextList box;
    loadCategoryLists(c_, filter, box);
    addCategory(c_, box, kFood);
    EXPECT_EQ(c_.categoryCount, INT32_MIN);
    EXPECT_EQ(readCategoryCount(c_), INT32_MIN);
    EXPECT_EQ(readCategory(c_, INT32_MIN), kFood);
}

TEST_F(CategoriesTest, FailedAddStillChangesMemoryUntilTheNextRead) {
    putThreeCategories();
    TextList filter;
    TextList box;
    loadCategoryLists(c_, filter, box);
    const std::string before = file();
    fs::permissions(c_.settingsPath, fs::perms::owner_read);  // read-only, also for root
    addCategory(c_, box, kFood);
    EXPECT_EQ(file(), before);
    // A failed write still raises the cached count and appends to the box.
    EXPECT_EQ(c_.categoryCount, 4);
    EXPECT_EQ(box.size(), 4);
    TextList choices;
    loadModeCategoryChoices(c_, LedgerMode::Income, choices);
    // The next load reads the count from the file again and goes back to 3.
    EXPECT_EQ(c_.categoryCount, 3);
}

TEST_F(CategoriesTest, RemoveMovesLaterCategoriesDown) {
    putThreeCategories();
    TextList filter;
    TextList box;
    loadCategoryLists(c_, filter, box);
    EXPECT_EQ(removeCategory(c_, box, kOther), RemoveResult::Removed);
    // The later name moves from key 3 down to key 2, and the count drops to 2.
    EXPECT_EQ(file(), kCount + "1=2\r\n" + kList + "1=" + kWage + "\r\n2=" + kTransfer + "\r\n");
    EXPECT_EQ(c_.categoryCount, 2);
    EXPECT_EQ(items(box), (std::vector<std::string>{kWage, kTransfer}));

    EXPECT_EQ(removeCategory(c_, box, kTransfer), RemoveResult::Removed);
    EXPECT_EQ(removeCategory(c_, box, kWage), RemoveResult::Removed);
    // Once every name is removed, the list header stays in the file without keys, and the count is
    // 0.
    EXPECT_EQ(file(), kCount + "1=0\r\n" + kList);
    EXPECT_EQ(box.size(), 0);
    // The next add starts again at key 1.
    addCategory(c_, box, kFood);
    EXPECT_EQ(file(), kCount + "1=1\r\n" + kList + "1=" + kFood + "\r\n");
}

TEST_F(CategoriesTest, RemoveTakesOnlyTheFirstOfEqualNames) {
    put(kCount + "1=3\r\n" + kList + "1=" + kOther + "\r\n2=" + kWage + "\r\n3=" + kOther + "\r\n");
    // The box is filled by hand and c_ is never loaded, so removeCategory must take the count and
    // the names from the file itself.
    TextList box;
    box.append(kOther);
    box.append(kWage);
    box.append(kOther);
    EXPECT_EQ(removeCategory(c_, box, kOther), RemoveResult::Removed);
    // Only key 1 goes; the equal name at key 3 moves down to key 2, and the box loses only its
    // first match.
    EXPECT_EQ(file(), kCount + "1=2\r\n" + kList + "1=" + kWage + "\r\n2=" + kOther + "\r\n");
    EXPECT_EQ(items(box), (std::vector<std::string>{kWage, kOther}));
}

TEST_F(CategoriesTest, RemoveOfAnUnknownNameOrAFailedWriteChangesNothing) {
    putThreeCategories();
    TextList filter;
    TextList box;
    loadCategoryLists(c_, filter, box);
    const std::string before = file();
    // Keys past the count are not categories, and neither is an empty text here.
    put(before + "4=" + kFood + "\r\n");
    const std::string withExtra = file();
    EXPECT_EQ(removeCategory(c_, box, kFood), RemoveResult::NotFound);
    EXPECT_EQ(removeCategory(c_, box, ""), RemoveResult::NotFound);
    // The match is exact; a name with a trailing space is not trimmed to match.
    EXPECT_EQ(removeCategory(c_, box, kWage + " "), RemoveResult::NotFound);
    EXPECT_EQ(file(), withExtra);

    fs::permissions(c_.settingsPath, fs::perms::owner_read);
    // Unlike a failed add, a failed remove leaves the file, the cached count and the box all
    // unchanged.
    EXPECT_EQ(removeCategory(c_, box, kWage), RemoveResult::WriteFailed);
    EXPECT_EQ(file(), withExtra);
    EXPECT_EQ(c_.categoryCount, 3);
    EXPECT_EQ(box.size(), 3);
}

TEST_F(CategoriesTest, RemoveFindsAnEmptyCategoryBelowTheCount) {
    // Key 2 is missing but lies within the count, so it reads as an empty category that can be
    // removed; key 3 then moves down to key 2.
    put(kCount + "1=3\r\n" + kList + "1=" + kWage + "\r\n3=" + kOther + "\r\n");
    TextList box;
    EXPECT_EQ(removeCategory(c_, box, ""), RemoveResult::Removed);
    EXPECT_EQ(file(), kCount + "1=2\r\n" + kList + "1=" + kWage + "\r\n2=" + kOther + "\r\n");
}

}  // namespace
}  // namespace ledger
