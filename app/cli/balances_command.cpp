/*
 * Prints the balances for a day from a store that is already open, and reads today's date from the
 * local clock. The account list comes from the settings file, or the starter accounts when it has
 * none. Problems in that list are warned about but do not stop the listing, and the output is
 * built whole before one write.
 */
#include "app/cli/balances_command.h"

#include <ctime>

#include "app/cli/process_io.h"
#include "ledger/entries/gbk.h"
#include "ledger/index/entry_source.h"
#include "ledger/insight/balances.h"
#include "ledger/settings/accounts.h"
#include "store/status.h"

namespace cli {

int runBalances(store::RecordStore& store, store::FileAccess& files,
                const std::string& settingsPath, const ledger::Date& day) {
    const ledger::AccountList list = ledger::readAccounts(files, settingsPath);
    if (const std::string problems = ledger::accountProblemsMessage(list); !problems.empty()) {
        writeErr(ledger::gbkToUtf8(problems) + "\n");
    }
    ledger::StoreEntrySource source(store);
    const ledger::Balances balances =
        ledger::balancesOn(source, list.inFile ? list.accounts : ledger::starterAccounts(), day);
    if (!balances.complete) {
        writeErr("无法读取账本：" +
                 ledger::gbkToUtf8(store::errorText(store::RecordStore::lastError())) + "\n");
        return 1;
    }
    std::string table;
    for (const std::string& line : ledger::balanceLines(balances)) {
        table += ledger::gbkToUtf8(line) + "\n";
    }
    // Also exits with 1 when writing or flushing standard output fails.
    return writeOut(table) && flushOut() ? 0 : 1;
}

ledger::Date today() {
    std::tm local{};
    store::localTime(std::time(nullptr), local);
    // std::tm counts years from 1900 and months from 0, so both are shifted into a calendar year
    // and a 1-based month.
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

}  // namespace cli
