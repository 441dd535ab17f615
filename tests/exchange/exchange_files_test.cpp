/*
 * Tests the exchange helpers that create, replace and read the user's files. Each test works in
 * its own PrivateTempDir, seeds files with putFile and checks them with fileBytes. Errors come
 * back through an out-string, or through an ImportError for UserFileSource reads, and the tests
 * match fragments of the Chinese messages.
 */
#include "exchange/exchange_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/exchange/exchange_test_support.h"

namespace {

using exchangetest::fileBytes;
using exchangetest::putFile;

TEST(UserFiles, CreateNeverReplacesAFileThatIsThere) {
    exchange::PrivateTempDir dir;
    const std::string path = dir.path() + "/Database.edb";
    // createUserFile still returns true when the file exists, and reports through `created`
    // whether it wrote.
    bool created = false;
    std::string error;
    ASSERT_TRUE(exchange::createUserFile(path, "first", created, error)) << error;
    EXPECT_TRUE(created);
    ASSERT_TRUE(exchange::createUserFile(path, "second", created, error)) << error;
    EXPECT_FALSE(created);
    EXPECT_EQ(fileBytes(path), "first");
    // The group-read bit is expected to stay set, so a created ledger is not narrowed to its
    // owner.
    const auto perms = std::filesystem::status(path).permissions();
    EXPECT_NE(perms & std::filesystem::perms::group_read, std::filesystem::perms::none)
        << "a ledger is not made private";
    EXPECT_FALSE(exchange::createUserFile(dir.path() + "/no/such/folder", "x", created, error));
    EXPECT_FALSE(error.empty());
}

TEST(UserFiles, WriteReplacesWholeAndLeavesNoTemporaryFile) {
    exchange::PrivateTempDir dir;
    const std::string path = dir.path() + "/out.csv";
    putFile(path, "old contents that are longer");
    std::string error;
    ASSERT_TRUE(exchange::writeUserFile(path, "new", error)) << error;
    EXPECT_EQ(fileBytes(path), "new");
    // Only names without a leading dot are counted, so a leftover temporary with an ordinary name
    // would lift the count above 1.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        files += e.path().filename().string()[0] != '.';
    }
    EXPECT_EQ(files, 1);
}

TEST(UserFiles, ReadRefusesAFileOverTheLimitAndAFolder) {
    exchange::PrivateTempDir dir;
    const std::string path = dir.path() + "/bill.csv";
    putFile(path, std::string(100, 'x'));
    std::string bytes, error;
    // The limit is inclusive: 100 bytes pass at 100 and fail at 99.
    EXPECT_TRUE(exchange::readUserFile(path, 100, bytes, error));
    EXPECT_EQ(bytes.size(), 100u);
    EXPECT_FALSE(exchange::readUserFile(path, 99, bytes, error));
    EXPECT_NE(error.find("文件过大"), std::string::npos);
    // A folder and a missing path both fail; only the missing path's message is checked.
    EXPECT_FALSE(exchange::readUserFile(dir.path(), 1000, bytes, error));
    EXPECT_FALSE(exchange::readUserFile(dir.path() + "/none", 1000, bytes, error));
    EXPECT_NE(error.find("无法打开文件"), std::string::npos);
}

// The bill an import reads piece by piece: refused as a whole file is, and refused as well when
// it grows past the limit while it is read.
TEST(UserFiles, AnImportedFileIsRefusedOverTheLimitEvenWhenItGrowsWhileRead) {
    exchange::PrivateTempDir dir;
    const std::string path = dir.path() + "/bill.csv";
    putFile(path, std::string(100, 'x'));
    std::string error;
    exchange::UserFileSource tooSmall;
    EXPECT_FALSE(tooSmall.open(path, 99, error));
    EXPECT_NE(error.find("文件过大"), std::string::npos);
    exchange::UserFileSource folder;
    EXPECT_FALSE(folder.open(dir.path(), 1000, error));
    EXPECT_EQ(error, "不是普通文件");
    exchange::UserFileSource missing;
    EXPECT_FALSE(missing.open(dir.path() + "/none", 1000, error));
    EXPECT_NE(error.find("无法打开文件"), std::string::npos);

    exchange::UserFileSource source;
    // open succeeds under a limit of 150, and size() reports the file's 100 bytes.
    ASSERT_TRUE(source.open(path, 150, error)) << error;
    EXPECT_EQ(source.size(), 100);
    char buffer[256];
    size_t got = 0;
    exchange::ImportError bad;
    ASSERT_TRUE(source.read(0, buffer, sizeof buffer, got, bad));
    EXPECT_EQ(got, 100u);
    // The file grows to 151 bytes while the source is open, so the next read at offset 0 is
    // refused against the limit given to open.
    putFile(path, std::string(151, 'x'));
    EXPECT_FALSE(source.read(0, buffer, sizeof buffer, got, bad));
    EXPECT_NE(bad.reason.find("文件过大"), std::string::npos);
}

}  // namespace
