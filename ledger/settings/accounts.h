#pragma once

// The household's accounts: where its money is (cash, a bank card, a wallet) or what it owes (a
// credit card, 花呗). They live in the settings file, in a section of their own, "账户": key
// "数目" holds how many there are and keys "1" to n each one account in the order shown, as
// "name,kind,opening balance,hidden" ("银行卡,资产,1200.00,0"). The kind is 资产 (an asset,
// whose balance is what it holds) or 负债 (a debt, whose balance is what is owed); the opening
// balance is in yuan with at most two decimals; hidden is 0 or 1. An account with entries is
// hidden, never removed, so every entry keeps its account.
//
// Entries name their account by its text (the record's 账户 field): an entry whose account is
// in no list (a renamed one, a section edited by hand) still counts, under its stored name.

#include <cstdint>
#include <string>
#include <vector>

#include "ledger/settings/settings_file.h"
#include "store/file_access.h"

namespace ledger {

inline constexpr char kAccountSection[] = "\xd5\xcb\xbb\xa7";   // 账户
inline constexpr char kAccountCountKey[] = "\xca\xfd\xc4\xbf";  // 数目
inline constexpr char kAssetWord[] = "\xd7\xca\xb2\xfa";        // 资产
inline constexpr char kDebtWord[] = "\xb8\xba\xd5\xae";         // 负债

enum class AccountKind { Asset, Debt };

struct Account {
    std::string name;  // GBK, at most kAccountWidth bytes, no ","
    AccountKind kind = AccountKind::Asset;
    int64_t openingFen = 0;  // an asset's holding, a debt's amount owed, on the first day
    bool hidden = false;
    bool operator==(const Account&) const = default;
};

struct AccountList {
    std::vector<Account> accounts;  // in the order shown
    // Whether the settings file has the section at all: a first start offers the starter set.
    bool inFile = false;
    // What could not be read, one GBK line each ("第 3 项：……"); the rest was read.
    std::vector<std::string> problems;
};

// The starter set a first start offers: 现金, 银行卡, 微信, 支付宝, assets from 0.
const std::vector<Account>& starterAccounts();

// Reads the section as far as it goes: an item that cannot be read (a missing key, an empty or
// too long name, a kind or amount not understood, a name twice) is left out and named in
// `problems`; a count not understood lists the items the section holds, 1, 2, ... up to the
// first missing one. A missing file or section gives no accounts and inFile false.
AccountList readAccounts(store::FileAccess& files, const std::string& settingsPath);
// As readAccounts, from the section read before with the file's other sections.
AccountList accountsFromSection(const ProfileSection& section);

// Why `a` cannot be written as an account (GBK), or empty: an empty name, one longer than the
// record's field, one holding "," or a line break.
std::string accountProblem(const Account& a);

// Writes `accounts` as the whole section, in one atomic rewrite of the settings file: every
// other section keeps its bytes, keys past the new count are removed. Refuses (false, nothing
// written) a list with an account accountProblem turns down or a name twice; otherwise false
// only when the write fails (lastProfileWriteError() says why), the file as it was.
bool writeAccounts(store::FileAccess& files, const std::string& settingsPath,
                   const std::vector<Account>& accounts);

// As writeAccounts, for a change of the list `was` the file holds now to `now`, reporting Ok or
// why not (a list writeAccounts refuses: BadPath). A write whose new file took the old one's
// place before it failed (the folder's flush) is put back to `was`, so a failure leaves the
// file's list as it was; only when that put-back fails too does `putBack` (if given) say false.
store::Status changeAccounts(store::FileAccess& files, const std::string& settingsPath,
                             const std::vector<Account>& was, const std::vector<Account>& now,
                             bool* putBack = nullptr);

// The message for a section read with problems (GBK), naming the file's section; empty when none.
std::string accountProblemsMessage(const AccountList& list);

}  // namespace ledger
