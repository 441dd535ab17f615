/*
 * Runs a balances listing on a ledger folder. A session opens the ledger, the balances at the end
 * of the day are computed, and their lines are printed as UTF-8. Every failure message goes to
 * standard error, and nothing reaches standard output unless the walk reports itself complete.
 */
#include "app/balances_command.h"

#include <cstdio>

#include "ledger/entries/gbk.h"
#include "ledger/entries/ledger_convert.h"
#include "ledger/insight/balances.h"
#include "ledger/session/session.h"
#include "store/status.h"

namespace app {

int runBalances(const std::string& folder, const ledger::Date& day) {
    ledger::Session session(folder);
    if (const int32_t failure = session.openLedger(); failure != 0) {
        // When the conversion failed, its own message is shown in place of the store's text for
        // the returned code.
        const std::string why = session.conversion().failed()
                                    ? ledger::conversionMessage(session.conversion())
                                    : store::errorText(failure);
        std::fprintf(stderr, "%s\n", ledger::gbkToUtf8(why).c_str());
        return 1;
    }
    std::string problems;
    const ledger::Balances balances = session.balancesNow(day, &problems);
    if (!problems.empty()) std::fprintf(stderr, "%s\n", ledger::gbkToUtf8(problems).c_str());
    if (!balances.complete) {
        std::fprintf(stderr, "%s\n",
                     ledger::gbkToUtf8(store::errorText(store::RecordStore::lastError())).c_str());
        return 1;
    }
    for (const std::string& line : ledger::balanceLines(balances)) {
        std::printf("%s\n", ledger::gbkToUtf8(line).c_str());
    }
    return 0;
}

}  // namespace app
