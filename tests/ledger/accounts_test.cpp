// The account list in the settings file: written as a section of its own through the atomic
// replace with every other line kept byte for byte, read back as written, and a damaged section
// read as far as it goes with each problem named.

#include "ledger/settings/accounts.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ledger/entries/gbk.h"
#include "store/file_access.h"
#include "tests/portable.h"

namespace {

namespace fs = std::filesystem;
using ledger::Account;
using ledger::AccountKind;

std::string g(const std::string& utf8) { return ledger::utf8ToGbk(utf8).value(); }
std::string u8(const std::string& gbk) { return ledger::gbkToUtf8(gbk); }

class AccountsFile : public ::testing::Test {
  protected:
    AccountsFile() {
        std::string tmpl = (fs::temp_directory_path() / "accounts_XXXXXX").string();
        dir = test_portable::mkdtemp(tmpl.data());
        path = (dir / "pz.ini").string();
    }
    ~AccountsFile() override {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    void write(const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
    std::string read() const {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path dir;
    std::string path;
    std::shared_ptr<store::FileAccess> files = store::systemFileAccess();
};

TEST_F(AccountsFile, AreWrittenInASectionOfTheirOwnAndEveryOtherLineKept) {
    // Other sections as a hand or an older program left them: odd spacing, a comment, LF only.
    const std::string before =
        g("[总]\r\n1=3\r\n[类]\r\n1 = 工资收入 \n;注释\r\n2=\"  餐饮开支\"\r\n") +
        "[budget]\r\nx=1\r\n";
    write(before);
    const std::vector<Account> list = {
        {g("现金"), AccountKind::Asset, 12345, false},
        {g("信用卡"), AccountKind::Debt, -50, false},
        {g("旧存折"), AccountKind::Asset, 0, true},
    };
    ASSERT_TRUE(ledger::writeAccounts(*files, path, list));
    const std::string after = read();
    EXPECT_EQ(after.substr(0, before.size()), before);
    EXPECT_EQ(u8(after.substr(before.size())),
              "[账户]\r\n数目=3\r\n1=现金,资产,123.45,0\r\n2=信用卡,负债,-0.50,0\r\n"
              "3=旧存折,资产,0.00,1\r\n");
    ledger::AccountList read = ledger::readAccounts(*files, path);
    EXPECT_TRUE(read.inFile);
    EXPECT_TRUE(read.problems.empty());
    EXPECT_EQ(read.accounts, list);

    // A shorter list drops the items past it, and the other sections stay as they were.
    ASSERT_TRUE(ledger::writeAccounts(*files, path, {list[1]}));
    EXPECT_EQ(read.accounts.size(), 3u);
    EXPECT_EQ(ledger::readAccounts(*files, path).accounts, std::vector<Account>{list[1]});
    EXPECT_EQ(this->read().substr(0, before.size()), before);
    EXPECT_EQ(this->read().find("3="), std::string::npos);
}

TEST_F(AccountsFile, ANameTheRecordCannotHoldIsRefusedAndNothingWritten) {
    write("[x]\r\n");
    for (const std::string& name : {std::string(), std::string(21, 'a'), std::string("a,b")}) {
        EXPECT_FALSE(ledger::writeAccounts(*files, path, {{name, AccountKind::Asset, 0, false}}));
    }
    const Account cash{g("现金"), AccountKind::Asset, 0, false};
    EXPECT_FALSE(ledger::writeAccounts(*files, path, {cash, cash}));  // twice
    EXPECT_EQ(read(), "[x]\r\n");
}

TEST_F(AccountsFile, ADamagedSectionIsReadAsFarAsItGoesAndEachProblemNamed) {
    write(
        g("[账户]\r\n数目=7\r\n1=现金,资产,10.00,0\r\n2=银行卡,存款,1,0\r\n3=微信,资产,1.234,0\r\n"
          "4=支付宝,资产,5,0\r\n5=现金,资产,0,0\r\n6=只有名字\r\n"));
    const ledger::AccountList list = ledger::readAccounts(*files, path);
    ASSERT_EQ(list.accounts.size(), 2u);
    EXPECT_EQ(list.accounts[0], (Account{g("现金"), AccountKind::Asset, 1000, false}));
    EXPECT_EQ(list.accounts[1], (Account{g("支付宝"), AccountKind::Asset, 500, false}));
    const std::string message = u8(ledger::accountProblemsMessage(list));
    EXPECT_NE(message.find("pz.ini 的 [账户]"), std::string::npos) << message;
    for (const char* named :
         {"第 2 项：类型应为资产或负债：存款", "第 3 项：期初余额无法读懂：1.234",
          "第 5 项：账户重名：现金", "第 6 项：应写作", "第 7 项：缺少这一项"}) {
        EXPECT_NE(message.find(named), std::string::npos) << named << "\n" << message;
    }

    // A count not understood: the items are read up to the first missing one.
    write(g("[账户]\r\n数目=many\r\n1=现金,资产,0,0\r\n2=微信,负债,3,1\r\n4=远处,资产,0,0\r\n"));
    const ledger::AccountList counted = ledger::readAccounts(*files, path);
    ASSERT_EQ(counted.accounts.size(), 2u);
    EXPECT_EQ(counted.accounts[1], (Account{g("微信"), AccountKind::Debt, 300, true}));
    EXPECT_EQ(counted.problems.size(), 1u);
}

TEST_F(AccountsFile, NoSectionMeansAFirstStartAndOffersTheStarterSet) {
    write("[x]\r\n");
    const ledger::AccountList list = ledger::readAccounts(*files, path);
    EXPECT_FALSE(list.inFile);
    EXPECT_TRUE(list.accounts.empty());
    std::vector<std::string> names;
    for (const Account& a : ledger::starterAccounts()) names.push_back(u8(a.name));
    EXPECT_EQ(names, (std::vector<std::string>{"现金", "银行卡", "微信", "支付宝"}));
}

}  // namespace
