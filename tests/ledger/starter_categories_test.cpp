#include "ledger/settings/starter_categories.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ledger/entries/gbk.h"
#include "tests/portable.h"

namespace ledger {
namespace {

namespace fs = std::filesystem;

std::string gbk(const char* utf8) { return *utf8ToGbk(utf8); }

class StarterCategoriesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("starter_categories_test_" + std::to_string(test_portable::processId()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        c_.settingsPath = (dir_ / "pz.ini").string();
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path dir_;
    Categories c_;
};

// Every starter belongs to exactly one mode, so each is offered where it is meant.
TEST_F(StarterCategoriesTest, EachStarterBelongsToOneMode) {
    int income = 0, expense = 0;
    for (const std::string& name : starterCategories()) {
        const bool in = offeredInMode(name, LedgerMode::Income);
        const bool out = offeredInMode(name, LedgerMode::Expense);
        EXPECT_NE(in, out) << gbkToUtf8(name);
        income += in;
        expense += out;
    }
    EXPECT_GE(income, 3);
    EXPECT_GE(expense, 8);
}

// Taken into a file that already holds one of them, the set keeps the file's own category and
// numbers the rest after it; the count and the box agree with the file.
TEST_F(StarterCategoriesTest, TakingTheSetAddsWhatTheFileLacksInOneWrite) {
    TextList box;
    ASSERT_EQ(addNewCategory(c_, box, gbk("工资收入")), AddResult::Added);
    ASSERT_EQ(addStarterCategories(c_, box), AddResult::Added);
    const int32_t n = static_cast<int32_t>(starterCategories().size());
    EXPECT_EQ(readCategoryCount(c_), n);
    EXPECT_EQ(c_.categoryCount, n);
    const std::vector<std::string> held = readCategories(c_, n);
    EXPECT_EQ(held, box.items());
    EXPECT_EQ(held.front(), gbk("工资收入"));
    EXPECT_EQ(std::count(held.begin(), held.end(), gbk("工资收入")), 1);
    // A second time there is nothing left to add and the file stays.
    EXPECT_EQ(addStarterCategories(c_, box), AddResult::AlreadyThere);
    EXPECT_EQ(readCategoryCount(c_), n);

    TextList expense;
    loadModeCategoryChoices(c_, LedgerMode::Expense, expense);
    EXPECT_EQ(expense.at(0), gbk("餐饮开支"));
}

TEST_F(StarterCategoriesTest, AFailedWriteAddsNothing) {
    fs::create_directories(c_.settingsPath);  // a folder where the file should be
    TextList box;
    EXPECT_EQ(addStarterCategories(c_, box), AddResult::WriteFailed);
    EXPECT_NE(c_.lastWriteError, store::Status::Ok);
    EXPECT_EQ(box.size(), 0);
    EXPECT_EQ(c_.categoryCount, 0);
}

TEST(CategoryNameFor, AddsTheModeWordOnlyWhenTheNameLacksBoth) {
    struct Case {
        const char* plain;
        LedgerMode mode;
        const char* stored;
    };
    const Case cases[] = {
        {"餐饮", LedgerMode::Expense, "餐饮开支"},
        {"工资", LedgerMode::Income, "工资收入"},
        {" 餐饮 ", LedgerMode::Expense, "餐饮开支"},
        {"餐饮开支", LedgerMode::Expense, "餐饮开支"},
        {"餐饮开支", LedgerMode::Income, "餐饮开支"},  // the word the name holds decides
        {"工资收入", LedgerMode::Expense, "工资收入"},
        {"  ", LedgerMode::Expense, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gbkToUtf8(categoryNameFor(gbk(c.plain), c.mode)), c.stored) << c.plain;
    }
}

}  // namespace
}  // namespace ledger
