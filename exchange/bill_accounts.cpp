/*
 * Decides which of the household's accounts a bill's row belongs to, by matching words in the
 * row's texts against the accounts' names. The constructor keeps each visible account with a UTF-8
 * copy of its GBK name, and every lookup matches against that copy but returns the GBK name from
 * the list. byCard is the core search, first by a card's four-digit tail and then by bank name.
 * fileAccount, cardAccount, debtAccount and rowAccount build on it, and moveSides combines them to
 * give the two sides of a move between the household's own accounts.
 */
#include "exchange/bill_accounts.h"

#include <array>
#include <utility>

#include "ledger/entries/gbk.h"

namespace exchange {

namespace {

// An empty word never matches. This matters because briefOf gives an empty brief for an unknown
// bank, and that brief must not match every name.
bool has(std::string_view text, std::string_view word) {
    return !word.empty() && text.find(word) != std::string_view::npos;
}

std::string utf8(std::string_view gbk) { return ledger::gbkToUtf8(gbk); }

// Banks by their full name and the short one families name accounts with (UTF-8).
constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kBanks = {{
    {"招商银行", "招行"},
    {"工商银行", "工行"},
    {"建设银行", "建行"},
    {"农业银行", "农行"},
    {"中国银行", "中行"},
    {"交通银行", "交行"},
    {"邮储银行", "邮储"},
    {"邮政储蓄", "邮储"},
    {"浦发银行", "浦发"},
    {"中信银行", "中信"},
    {"民生银行", "民生"},
    {"兴业银行", "兴业"},
    {"光大银行", "光大"},
    {"平安银行", "平安"},
    {"广发银行", "广发"},
    {"华夏银行", "华夏"},
}};

// The full name of the bank `text` names, empty when it names none of the known ones.
std::string bankIn(std::string_view text) {
    // Table order decides, and either the full name or the short one counts: "招行信用卡" gives "招商银行".
    for (const auto& [full, brief] : kBanks) {
        if (has(text, full) || has(text, brief)) return std::string(full);
    }
    return {};
}

std::string_view briefOf(std::string_view bank) {
    for (const auto& [full, brief] : kBanks) {
        if (full == bank) return brief;
    }
    return {};
}

// The last run of exactly four digits in `text` (a card's tail), empty when none.
std::string tailIn(std::string_view text) {
    // Each maximal digit run is measured and only runs of exactly four are kept, the last one
    // winning. For "6225 8801 1234" that is "1234"; a five-digit run such as "12345" is skipped
    // whole, not cut. Bytes of Chinese characters fall outside '0'..'9' and are passed over.
    std::string found;
    for (size_t i = 0; i < text.size();) {
        if (text[i] < '0' || text[i] > '9') {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < text.size() && text[j] >= '0' && text[j] <= '9') ++j;
        if (j - i == 4) found = std::string(text.substr(i, 4));
        i = j;
    }
    return found;
}

bool namesCard(std::string_view text) {
    return has(text, "银行") || has(text, "信用卡") || has(text, "储蓄卡") || has(text, "借记卡") ||
           !bankIn(text).empty();
}

bool creditCard(std::string_view text) { return has(text, "信用卡") || has(text, "贷记卡"); }

// The plain words cover the longer ones: "零钱" also matches 零钱通, and "余额" also matches 余额宝 and
// 账户余额.
bool walletMoney(RowSource source, std::string_view text) {
    if (source == RowSource::WeChat) return has(text, "零钱");
    if (source == RowSource::Alipay) return has(text, "余额") || has(text, "账户余额");
    return false;
}

}  // namespace

std::string_view statementBank(RowSource source) {
    switch (source) {
        case RowSource::CmbDebit:
        case RowSource::CmbCredit:
            return "招商银行";
        case RowSource::IcbcDebit:
        case RowSource::IcbcCredit:
            return "工商银行";
        case RowSource::Own:
        case RowSource::WeChat:
        case RowSource::Alipay:
            break;
    }
    return {};
}

// The name is copied into names_ before the account is moved, so names_ and accounts_ stay
// parallel and in the list's order.
BillAccounts::BillAccounts(std::vector<ledger::Account> accounts) {
    for (ledger::Account& a : accounts) {
        if (a.hidden) continue;
        names_.push_back(a.name);
        std::string u = utf8(a.name);
        accounts_.push_back({std::move(a), std::move(u)});
    }
}

// An exact byte match on the GBK name, not a substring.
bool BillAccounts::holds(std::string_view name) const {
    for (const std::string& n : names_) {
        if (n == name) return true;
    }
    return false;
}

// The first account whose name holds `word` (UTF-8), empty when none.
std::string BillAccounts::named(std::string_view word) const {
    for (const Named& n : accounts_) {
        if (has(n.utf8, word)) return n.account.name;
    }
    return {};
}

// The account of a card: by its tail, else by its bank, the preferred kind first; with `strict`,
// of that kind only.
std::string BillAccounts::byCard(const std::string& bank, const std::string& tail, bool debt,
                                 bool strict) const {
    const auto kindFits = [&](const Named& n, bool wantDebt) {
        return (n.account.kind == ledger::AccountKind::Debt) == wantDebt;
    };
    // A tail match ignores the account's kind unless `strict` is set, and the first account in
    // list order wins.
    if (!tail.empty()) {
        for (const Named& n : accounts_) {
            if (has(n.utf8, tail) && (!strict || kindFits(n, debt))) return n.account.name;
        }
    }
    if (bank.empty()) return {};
    const std::string_view brief = briefOf(bank);
    // The preferred kind is tried first, then the other. For example, debt=true with strict=false
    // tries Debt accounts naming the bank, then the rest. With `strict` set, the second pass is
    // skipped.
    for (bool wantDebt : {debt, !debt}) {
        if (strict && wantDebt != debt) continue;
        for (const Named& n : accounts_) {
            if ((has(n.utf8, bank) || has(n.utf8, brief)) && kindFits(n, wantDebt)) {
                return n.account.name;
            }
        }
    }
    return {};
}

std::string BillAccounts::fileAccount(RowSource source, std::string_view cardTail) const {
    // Only a name the list holds exactly, after conversion to GBK, is returned; otherwise the
    // result is empty.
    const auto listed = [&](std::string_view utf8Name) -> std::string {
        const std::optional<std::string> gbk = ledger::utf8ToGbk(utf8Name);
        return gbk && holds(*gbk) ? *gbk : std::string();
    };
    switch (source) {
        case RowSource::Own:
            return {};
        case RowSource::WeChat:
            return listed("微信");
        case RowSource::Alipay:
            return listed("支付宝");
        case RowSource::CmbDebit:
        case RowSource::CmbCredit:
        case RowSource::IcbcDebit:
        case RowSource::IcbcCredit:
            break;
    }
    const bool debt = source == RowSource::CmbCredit || source == RowSource::IcbcCredit;
    // A debit card's statement is never a credit card's account, nor the other way round.
    std::string found =
        byCard(std::string(statementBank(source)), tailIn(utf8(cardTail)), debt, true);
    // When no card of the statement's bank and kind is found, the row falls back to 银行卡, if the
    // list has it.
    return found.empty() ? listed("银行卡") : found;
}

std::optional<std::string> BillAccounts::cardAccount(std::string_view text) const {
    const std::string u = utf8(text);
    const std::string tail = tailIn(u);
    // Neither a card word nor a four-digit tail means the text names no card at all.
    if (!namesCard(u) && tail.empty()) return std::nullopt;
    // A card the text calls a credit or a debit card is an account of that kind only.
    const bool debit = has(u, "储蓄卡") || has(u, "借记卡");
    // The search is strict when the text calls the card a credit or a debit card. Debt accounts
    // are preferred only for a credit card.
    std::string found = byCard(bankIn(u), tail, creditCard(u), creditCard(u) || debit);
    // If 银行卡 is not listed either, the result holds an empty string rather than nullopt.
    if (found.empty()) {
        const std::optional<std::string> card = ledger::utf8ToGbk("银行卡");
        if (card && holds(*card)) found = *card;
    }
    return found;
}

std::string BillAccounts::debtAccount(std::string_view text, std::string_view bank) const {
    const std::string u = utf8(text);
    // A 花呗 text never falls through to a card search, even when no 花呗 account exists.
    if (has(u, "花呗")) return named("花呗");
    std::string b = bankIn(u);
    if (b.empty()) b = std::string(bank);
    // A bank named in the text takes precedence over the `bank` argument.
    if (std::string found = byCard(b, tailIn(u), true, true); !found.empty()) return found;
    // One credit card account and a text that speaks of a credit card: it is that one.
    std::string only;
    int credit = 0;
    for (const Named& n : accounts_) {
        if (n.account.kind == ledger::AccountKind::Debt && has(n.utf8, "信用卡")) {
            only = n.account.name;
            ++credit;
        }
    }
    return credit == 1 && creditCard(u) ? only : std::string();
}

std::string BillAccounts::rowAccount(RowSource source, std::string_view paidWith,
                                     std::string_view cardTail) const {
    // A card statement's rows always take the statement's own card; paidWith is ignored.
    if (source != RowSource::WeChat && source != RowSource::Alipay) {
        return fileAccount(source, cardTail);
    }
    const std::string u = utf8(paidWith);
    // If the list has no 花呗 account, the row falls through to the wallet's own account.
    if (has(u, "花呗")) {
        if (std::string huabei = named("花呗"); !huabei.empty()) return huabei;
    } else if (!walletMoney(source, u)) {
        if (std::optional<std::string> card = cardAccount(paidWith); card && !card->empty()) {
            return *card;
        }
    }
    // The file's own wallet account, with no tail.
    return fileAccount(source);
}

MoveSides moveSides(const LeftOutRow& row, const BillAccounts& accounts) {
    MoveSides sides;
    // Only a row left out as a move between the household's own accounts has sides.
    if (row.why != LeftOutWhy::OwnMove) return sides;
    const std::string words = utf8(row.billCategory + " " + row.item + " " + row.counterparty);
    if (row.source == RowSource::WeChat || row.source == RowSource::Alipay) {
        const std::string wallet = accounts.fileAccount(row.source);
        const std::string payer = accounts.rowAccount(row.source, row.paidWith);
        // The checks run in order, so a text holding both 提现 and 还款 is read as a withdrawal.
        if (has(words, "提现")) {
            // Money out of the wallet to the card the bill names.
            sides.from = wallet;
            // The first of these texts that names a card decides the destination.
            for (const std::string* text : {&row.counterparty, &row.paidWith}) {
                if (std::optional<std::string> card = accounts.cardAccount(*text)) {
                    sides.to = *card;
                    break;
                }
            }
        } else if (has(words, "还款")) {
            sides.from = payer;
            sides.to =
                accounts.debtAccount(row.billCategory + " " + row.item + " " + row.counterparty);
        } else if (has(words, "充值") || has(words, "转入")) {
            sides.from = payer;
            sides.to = wallet;
        }
    } else if (row.source != RowSource::Own && has(words, "还款") &&
               (row.source == RowSource::CmbDebit || row.source == RowSource::IcbcDebit)) {
        // A debit card's repayment of a credit card, its own bank's unless the row names another.
        sides.from = accounts.fileAccount(row.source, row.paidWith);
        sides.to = accounts.debtAccount(row.billCategory + " " + row.item + " " + row.counterparty,
                                        statementBank(row.source));
    }
    // Both sides are cleared unless both are known and differ, so a caller never receives just one
    // side.
    if (!sides.known()) sides = MoveSides();
    return sides;
}

}  // namespace exchange
