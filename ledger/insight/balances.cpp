/*
 * balancesOn walks every entry up to a day once. It keeps each account's value as an asset in a
 * vector parallel to out.accounts, and finds an account's index by name through a map. Listed
 * accounts come first, and names met only in entries are appended as assets in the order the walk
 * meets them. balanceLines turns the result into tab-separated lines.
 */
#include "ledger/insight/balances.h"

#include <map>

#include "ledger/entries/account_filter.h"
#include "ledger/entries/fen.h"
#include "ledger/entries/ledger_schema.h"

namespace ledger {

Balances balancesOn(EntrySource& source, const std::vector<Account>& accounts, const Date& day) {
    Balances out;
    // Every account's value as an asset: a debt's is minus what is owed.
    std::vector<int64_t> values;
    // std::less<> lets find take a string_view without building a string.
    std::map<std::string, size_t, std::less<>> at;
    auto add = [&](const Account& a, bool listed) {
        at.emplace(a.name, out.accounts.size());
        out.accounts.push_back({a, listed, 0});
        values.push_back(a.kind == AccountKind::Asset ? a.openingFen : -a.openingFen);
    };
    for (const Account& a : accounts) {
        // The first listed account with a given name wins, and later ones are skipped.
        if (at.count(a.name) == 0) add(a, true);
    }
    // An index, not a reference: a name seen first adds an account and may move the values.
    auto indexOf = [&](std::string_view name) {
        // The name is normalised before lookup, so entries and listed accounts meet under the same
        // key.
        name = effectiveAccount(name);
        auto it = at.find(name);
        if (it != at.end()) return it->second;
        add({std::string(name), AccountKind::Asset, 0, false}, false);
        return out.accounts.size() - 1;
    };
    // The range has no start and ends at `day`. complete is false when the walk broke off.
    out.complete = source.forEachEntry({std::nullopt, day}, [&](const EntryRef& e) {
        const int64_t fen = toFen(e.amount);
        const size_t from = indexOf(e.account);
        if (e.isTransfer()) {
            const size_t to = indexOf(e.toAccount);
            values[from] = addFen(values[from], -fen);
            values[to] = addFen(values[to], fen);
        } else {
            values[from] = addFen(values[from], e.income ? fen : -fen);
        }
        return true;
    });
    for (size_t i = 0; i < out.accounts.size(); ++i) {
        AccountBalance& b = out.accounts[i];
        b.balanceFen = b.account.kind == AccountKind::Asset ? values[i] : -values[i];
        out.netWorthFen = addFen(out.netWorthFen, values[i]);
    }
    return out;
}

std::vector<std::string> balanceLines(const Balances& b) {
    std::vector<std::string> lines;
    lines.push_back(std::string(kAccountSection) + "\t" + "\xc0\xe0\xd0\xcd" + "\t" +  // 类型
                    "\xd3\xe0\xb6\xee");                                               // 余额
    for (const AccountBalance& a : b.accounts) {
        // A hidden account is left out only when its balance is exactly 0.
        if (a.account.hidden && a.balanceFen == 0) continue;
        lines.push_back(a.account.name + "\t" +
                        (a.account.kind == AccountKind::Asset ? kAssetWord : kDebtWord) + "\t" +
                        fenText(a.balanceFen));
    }
    lines.push_back(std::string("\xbe\xbb\xd7\xca\xb2\xfa") + "\t" +     // 净资产
                    "\xd7\xca\xb2\xfa\xbc\xf5\xb8\xba\xd5\xae" + "\t" +  // 资产减负债
                    fenText(b.netWorthFen));
    return lines;
}

}  // namespace ledger
