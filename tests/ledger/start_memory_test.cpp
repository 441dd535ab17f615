#include "ledger/place/start_memory.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/portable.h"

namespace ledger {
namespace {

namespace fs = std::filesystem;

class StartMemoryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("start_memory_test_" + std::to_string(test_portable::processId()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        config_ = (dir_ / "config" / "Tamvelo").string();
    }
    void TearDown() override { fs::remove_all(dir_); }
    void put(const std::string& bytes) {
        fs::create_directories(config_);
        std::ofstream(fs::path(config_) / kStartMemoryFile, std::ios::binary) << bytes;
    }

    fs::path dir_;
    std::string config_;
    std::shared_ptr<store::FileAccess> files_ = store::systemFileAccess();
};

// What one run keeps is what the next reads, in a folder made for it.
TEST_F(StartMemoryTest, WhatIsKeptReadsBack) {
    for (const StartMemory& m :
         {StartMemory{LedgerMode::Income, true}, StartMemory{LedgerMode::Expense, false},
          StartMemory{LedgerMode::Expense, true},
          // Each mode's last account, GBK bytes as they are (微信, 花呗).
          StartMemory{LedgerMode::Income, true, "\xce\xa2\xd0\xc5", "\xbb\xa8\xdf\xc2"},
          StartMemory{LedgerMode::Expense, true, "", "\xce\xa2\xd0\xc5"}}) {
        ASSERT_EQ(writeStartMemory(*files_, config_, m), store::Status::Ok);
        EXPECT_EQ(readStartMemory(*files_, config_), m);
    }
}

// A first start (no file, no folder, no home) and a file the program did not write read as a
// first start's memory for what they do not say.
TEST_F(StartMemoryTest, WhatCannotBeReadIsAFirstStart) {
    EXPECT_EQ(readStartMemory(*files_, config_), StartMemory{});
    EXPECT_EQ(readStartMemory(*files_, ""), StartMemory{});
    EXPECT_NE(writeStartMemory(*files_, "", StartMemory{}), store::Status::Ok);
    put("mode=sideways\r\nstarter-offered=yes\n\x01\x02");
    EXPECT_EQ(readStartMemory(*files_, config_), StartMemory{});
    put("starter-offered=1\r\nmode=income\r\n");
    EXPECT_EQ(readStartMemory(*files_, config_), (StartMemory{LedgerMode::Income, true}));
    // A name that would break the file into other lines is not kept.
    ASSERT_EQ(writeStartMemory(*files_, config_,
                               StartMemory{LedgerMode::Income, true, "a\nmode=expense", "b"}),
              store::Status::Ok);
    EXPECT_EQ(readStartMemory(*files_, config_), (StartMemory{LedgerMode::Income, true, "", "b"}));
    put(std::string(5000, 'x'));  // larger than any file the program writes
    EXPECT_EQ(readStartMemory(*files_, config_), StartMemory{});
}

}  // namespace
}  // namespace ledger
