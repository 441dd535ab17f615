/*
 * Checks a UTF-8 account name from the command line against the ledger's accounts and hands back
 * its GBK form. The accounts come from a balances walk over the whole store, so the check does not
 * depend on any day. The default account passes even when the walk lists nothing.
 */
#include "app/cli/account_option.h"

#include "app/cli/process_io.h"
#include "ledger/entries/account_filter.h"
#include "ledger/entries/gbk.h"
#include "ledger/entries/ledger_schema.h"
#include "ledger/index/entry_source.h"
#include "ledger/insight/balances.h"
#include "ledger/settings/accounts.h"
#include "store/status.h"

namespace cli {

int accountOption(const std::string& utf8Name, store::RecordStore& store, store::FileAccess& files,
                  const std::string& settingsPath, std::string& gbkName) {
    // Cleared first so that every early return leaves the caller an empty name, which means every
    // account.
    gbkName.clear();
    if (utf8Name.empty()) return 0;
    const auto gbk = ledger::utf8ToGbk(utf8Name);
    if (!gbk) {
        writeErr("账户名含有 GBK 无法表示的字符\n用法见 --help\n");
        return 2;
    }
    // The balances' walk lists every account: the list's, then each name only entries use.
    const ledger::AccountList list = ledger::readAccounts(files, settingsPath);
    ledger::StoreEntrySource source(store);
    // 9999-12-31 is the latest day the command line accepts, so every entry counts toward the
    // accounts found.
    const ledger::Balances all = ledger::balancesOn(
        source, list.inFile ? list.accounts : ledger::starterAccounts(), {9999, 12, 31});
    if (!all.complete) {
        writeErr("无法读取账本：" +
                 ledger::gbkToUtf8(store::errorText(store::RecordStore::lastError())) + "\n");
        return 1;
    }
    std::string names;
    bool known = *gbk == ledger::kDefaultAccount;
    for (const ledger::AccountBalance& b : all.accounts) {
        known = known || b.account.name == *gbk;
        names += (names.empty() ? "" : "、") + ledger::gbkToUtf8(b.account.name);
    }
    if (!known) {
        writeErr("没有这个账户：" + utf8Name + "（账户有：" +
                 (names.empty() ? ledger::gbkToUtf8(ledger::kDefaultAccount) : names) +
                 "）\n用法见 --help\n");
        return 2;
    }
    gbkName = *gbk;
    return 0;
}

}  // namespace cli
