#include "exchange/import_plan.h"

#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <unordered_map>

#include "exchange/bill_accounts.h"
#include "exchange/text_encoding.h"
#include "ledger/entries/account_filter.h"
#include "ledger/entries/entry_match.h"
#include "ledger/entries/gbk.h"
#include "ledger/entries/ledger_schema.h"
#include "ledger/entries/transfer.h"
#include "ledger/entries/value_texts.h"
#include "ledger/settings/categories.h"
#include "ledger/settings/starter_categories.h"

namespace exchange {

namespace {

std::string itemKey(bool income, std::string_view item) {
    std::string k(1, income ? '1' : '0');
    k += item;
    return k;
}

std::string gbk(std::string_view utf8) { return toGbkCut(utf8, 1 << 20); }

// The built-in table: words of a bill's category (or, failing that, of its item or counterparty)
// and the words of the ledger's category names they go to, in order of preference (UTF-8).
struct TableRow {
    bool income;
    std::vector<std::string_view> words;
    std::vector<std::string_view> stems;
};

const std::vector<TableRow>& builtInTableUtf8() {
    static const std::vector<TableRow> kTable = {
        {false, {"手续费", "服务费", "年费"}, {"手续费"}},
        {false,
         {"餐饮", "美食", "外卖", "饿了么", "餐厅", "饭", "面馆", "肯德基", "麦当劳"},
         {"餐饮", "吃饭", "伙食"}},
        {false,
         {"交通", "出行", "滴滴", "打车", "地铁", "公交", "加油", "停车", "高铁", "火车", "12306",
          "机票", "航空"},
         {"交通"}},
        {false, {"电费", "水费", "燃气", "煤气", "供电", "自来水"}, {"水电"}},
        {false, {"话费", "流量", "移动", "联通", "电信"}, {"话费", "通讯"}},
        {false, {"充值缴费", "缴费"}, {"水电", "话费"}},
        {false, {"转账红包", "红包", "转账", "礼金", "份子"}, {"人情", "红包", "礼"}},
        {false, {"日用", "百货", "超市", "便利店"}, {"日用", "生活"}},
        {false, {"服饰", "服装", "衣", "鞋"}, {"服饰", "衣"}},
        {false, {"医疗", "医院", "药", "诊所", "健康"}, {"医疗", "医药"}},
        {false, {"教育", "学费", "培训", "书店", "课"}, {"教育", "学习"}},
        {false, {"娱乐", "休闲", "电影", "游戏", "KTV"}, {"娱乐"}},
        {false, {"住房", "物业", "房租", "租金"}, {"房租", "住房", "物业"}},
        {false, {"蔬菜", "买菜", "菜市场", "生鲜", "水果"}, {"买菜", "菜"}},
        {true, {"工资", "薪"}, {"工资"}},
        {true, {"奖金"}, {"奖金"}},
        {true, {"收益", "利息", "理财", "基金"}, {"理财"}},
        {true, {"红包", "转账", "礼金"}, {"人情", "红包", "礼"}},
    };
    return kTable;
}

// The table with its words in GBK, as the rows' and categories' texts are: made once.
struct GbkTableRow {
    bool income;
    std::vector<std::string> words;
    std::vector<std::string> stems;
};

const std::vector<GbkTableRow>& builtInTable() {
    static const std::vector<GbkTableRow> kTable = [] {
        std::vector<GbkTableRow> out;
        for (const TableRow& row : builtInTableUtf8()) {
            GbkTableRow g{row.income, {}, {}};
            for (std::string_view w : row.words) g.words.push_back(gbk(w));
            for (std::string_view w : row.stems) g.stems.push_back(gbk(w));
            out.push_back(std::move(g));
        }
        return out;
    }();
    return kTable;
}

uint64_t fnv1a(std::string_view s, uint64_t h = 1469598103934665603ull) {
    for (unsigned char c : s) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

int dayNumber(const ledger::Date& d) {
    // Days from a fixed day; good for telling neighbouring days apart.
    const int y = d.month <= 2 ? d.year - 1 : d.year;
    const int era = y / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (d.month + (d.month > 2 ? -3 : 9)) + 2) / 5 + d.day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe;
}

int64_t cents(float amount) { return std::llround(static_cast<double>(amount) * 100.0); }

std::string twinKey(int day, int64_t amountCents) {
    return std::to_string(day) + ":" + std::to_string(amountCents);
}

bool holdsAny(std::string_view text, const std::vector<std::string>& words) {
    const std::string t(text);
    for (const std::string& w : words) {
        if (ledger::textFind(t, w) > 0) return true;
    }
    return false;
}

bool mentionsWallet(std::string_view text) {
    static const std::vector<std::string> kWords = {gbk("财付通"), gbk("支付宝"), gbk("微信支付")};
    return holdsAny(text, kWords);
}

bool paidByCard(const ImportRow& row) {
    if (row.source != RowSource::WeChat && row.source != RowSource::Alipay) return false;
    static const std::vector<std::string> kWords = {gbk("银行"), gbk("信用卡"), gbk("储蓄卡")};
    return holdsAny(row.paidWith, kWords);
}

// What makes two entries the same: the payment (kind, day, time, item, amount) in the same
// account, a transfer between the same two.
std::string entryKey(bool income, const ledger::Date& d, std::string_view storedTime,
                     std::string_view storedItem, float amount, std::string_view account,
                     std::string_view toAccount) {
    std::string k = ledger::paymentKey(income, d, storedTime, storedItem, amount);
    k += '\0';
    k += ledger::effectiveAccount(account);
    k += '\0';
    k += toAccount;
    return k;
}
std::string entryKey(const ledger::Entry& e) {
    return entryKey(e.income, e.date, ledger::storedText(e.time, ledger::kTimeWidth),
                    ledger::storedText(e.item, ledger::kItemWidth), e.amount,
                    ledger::storedText(e.account, ledger::kAccountWidth),
                    ledger::storedText(e.toAccount, ledger::kAccountWidth));
}

// An account a wallet's money is kept in: 微信, 支付宝, or one named after their money.
bool walletAccount(std::string_view account) {
    static const std::vector<std::string> kWords = {gbk("微信"), gbk("支付宝"), gbk("零钱"),
                                                    gbk("余额宝")};
    return holdsAny(account, kWords);
}

LeftOutRow leftOutOf(const ImportRow& row, LeftOutWhy why) {
    LeftOutRow l;
    l.line = row.line;
    l.why = why;
    l.date = row.entry.date;
    l.time = row.entry.time;
    l.counterparty = row.counterparty;
    l.item = row.entry.item;
    l.amount = row.entry.amount;
    l.source = row.source;
    l.billCategory = row.billCategory;
    l.paidWith = row.paidWith;
    return l;
}

}  // namespace

std::string rowKey(const ImportRow& row) {
    if (!row.orderNumber.empty()) return row.orderNumber;
    const ledger::Entry& e = row.entry;
    uint64_t h = fnv1a(std::to_string(static_cast<int>(row.source)));
    h = fnv1a(std::to_string(dayNumber(e.date)) + (e.income ? "+" : "-"), h);
    h = fnv1a(e.time, h);
    h = fnv1a(std::to_string(cents(e.amount)), h);
    h = fnv1a(e.item, h);
    char text[20];
    std::snprintf(text, sizeof text, "h%016llx", static_cast<unsigned long long>(h));
    return text;
}

CategoryChooser::CategoryChooser(std::vector<std::string> categories,
                                 std::vector<ledger::CategoryRule> rules)
    : categories_(std::move(categories)), rules_(std::move(rules)) {
    offered_[0] = categoriesOf(false);
    offered_[1] = categoriesOf(true);
}

void CategoryChooser::noteUse(bool income, std::string_view item, std::string_view category,
                              int32_t serial) {
    auto [it, inserted] = lastUsed_.try_emplace(itemKey(income, item));
    if (!inserted && it->second.serial > serial) return;
    it->second.serial = serial;
    it->second.category = category;
}

std::vector<std::string> CategoryChooser::categoriesOf(bool income) const {
    const ledger::LedgerMode mode =
        income ? ledger::LedgerMode::Income : ledger::LedgerMode::Expense;
    std::vector<std::string> out;
    for (const std::string& c : categories_) {
        if (ledger::offeredInMode(c, mode)) out.push_back(c);
    }
    return out;
}

// `category` when the mode offers it, else empty.
std::string CategoryChooser::offered(bool income, const std::string& category) const {
    if (category.empty()) return {};
    for (const std::string& c : offered_[income ? 1 : 0]) {
        if (c == category) return c;
    }
    return {};
}

std::string CategoryChooser::byTable(bool income, const std::string& text, bool) const {
    if (text.empty()) return {};
    const std::vector<std::string>& offered = offered_[income ? 1 : 0];
    for (const GbkTableRow& row : builtInTable()) {
        if (row.income != income || !holdsAny(text, row.words)) continue;
        for (const std::string& stem : row.stems) {
            for (const std::string& c : offered) {
                if (ledger::textFind(c, stem) > 0) return c;
            }
        }
    }
    return {};
}

std::string CategoryChooser::choose(const ImportRow& row) const {
    const ledger::Entry& e = row.entry;
    const bool income = e.income;
    // (1) the user's rules, on the counterparty and the item
    for (const std::string* text : {&row.counterparty, &e.item}) {
        if (std::string c = offered(income, ledger::ruleCategoryFor(rules_, *text)); !c.empty()) {
            return c;
        }
    }
    // (2) what this ledger last used for the item, or for the counterparty as an item
    for (const std::string* text : {&e.item, &row.counterparty}) {
        if (text->empty()) continue;
        if (auto it = lastUsed_.find(itemKey(income, *text)); it != lastUsed_.end()) {
            if (std::string c = offered(income, it->second.category); !c.empty()) return c;
        }
    }
    // (3) the bill's own category by the built-in table, then the item and counterparty
    if (std::string c = byTable(income, row.billCategory, true); !c.empty()) return c;
    if (!row.billCategory.empty()) {
        // A bill's category named like one of the ledger's ("餐饮" and "餐饮开支").
        for (const std::string& c : offered_[income ? 1 : 0]) {
            std::string stem = c;
            const std::string_view word = income ? ledger::kIncomeWord : ledger::kExpenseWord;
            if (size_t at = stem.find(word); at != std::string::npos) stem.erase(at, word.size());
            if (!stem.empty() && (ledger::textFind(row.billCategory, stem) > 0 ||
                                  ledger::textFind(stem, row.billCategory) > 0)) {
                return c;
            }
        }
    }
    if (std::string c = byTable(income, e.item + " " + row.counterparty, false); !c.empty()) {
        return c;
    }
    // (4) the mode's first
    const std::vector<std::string>& all = offered_[income ? 1 : 0];
    return all.empty() ? std::string() : all.front();
}

bool planImport(store::RecordStore& s, const std::vector<std::string>& categories,
                const ParsedFile& parsed, ImportPlan& plan, std::string& error) {
    ledger::StoreEntrySource source(s);
    return planImport(source, categories, parsed, plan, error);
}

bool planImport(ledger::EntrySource& source, const std::vector<std::string>& categories,
                const ParsedFile& parsed, ImportPlan& plan, std::string& error) {
    PlanContext context;
    context.categories = categories;
    return planImport(source, context, parsed, plan, error);
}

bool planImport(ledger::EntrySource& source, const PlanContext& context, const ParsedFile& parsed,
                ImportPlan& plan, std::string& error) {
    plan = ImportPlan();
    std::vector<std::string> categories = context.categories;
    // A ledger without categories gets the starter set with its first import.
    if (categories.empty()) {
        bool anyBillRow = false;
        for (const ImportRow& row : parsed.rows) anyBillRow = anyBillRow || !row.keepsCategory;
        if (anyBillRow) {
            plan.newCategories = ledger::starterCategories();
            plan.starterSet = true;
            categories = plan.newCategories;
        }
    }
    bool anyFee = false;
    for (const ImportRow& row : parsed.rows) anyFee = anyFee || row.fee;
    if (anyFee) {
        bool hasFeeCategory = false;
        for (const std::string& c : categories) {
            if (ledger::offeredInMode(c, ledger::LedgerMode::Expense) &&
                ledger::textFind(c, gbk("手续费")) > 0) {
                hasFeeCategory = true;
            }
        }
        if (!hasFeeCategory) {
            const std::string fee = gbk("手续费开支");
            plan.newCategories.push_back(fee);
            categories.push_back(fee);
        }
    }
    CategoryChooser chooser(categories, context.rules);
    const BillAccounts accounts(context.accounts.empty() ? ledger::starterAccounts()
                                                         : context.accounts);
    plan.accounts = accounts.names();
    // How many of each entry the ledger holds: a row of the file uses one of them up.
    std::unordered_map<std::string, int> held;
    held.reserve(1024);
    // The ledger's payments by day and amount, for the same payment in a wallet's bill and a
    // card's statement: a card's transfers into a wallet, the wallets' expenses (by account),
    // the expenses a card's row paid through a wallet made, and the rest.
    std::unordered_map<std::string, int> fundedWallet, walletPaid, otherPaid;
    std::unordered_map<std::string, std::vector<std::string>> walletSpent;
    bool needTwins = false;
    for (const ImportRow& row : parsed.rows)
        needTwins = needTwins || row.viaWallet || paidByCard(row);
    const bool read = source.forEachEntry({}, [&](const ledger::EntryRef& v) {
        ++held[entryKey(v.income, v.date, v.time, v.item, v.amount, v.account, v.toAccount)];
        if (!v.isTransfer()) chooser.noteUse(v.income, v.item, v.category, v.serial);
        if (!needTwins || v.income || !(v.amount > 0)) return true;
        const std::string k = twinKey(dayNumber(v.date), cents(v.amount));
        if (v.isTransfer()) {
            if (walletAccount(v.toAccount)) ++fundedWallet[k];
        } else if (walletAccount(v.account)) {
            walletSpent[k].emplace_back(v.account);
        } else {
            const bool wallet = mentionsWallet(v.item) || mentionsWallet(v.note);
            ++(wallet ? walletPaid : otherPaid)[k];
        }
        return true;
    });
    if (!read) {
        error =
            "读取账本失败：" + ledger::gbkToUtf8(store::errorText(store::RecordStore::lastError()));
        return false;
    }
    // The file's own left-out rows and those left out here, merged in file order at the end.
    std::vector<LeftOutRow> leftHere;
    const auto takeTwin = [](std::unordered_map<std::string, int>& from, const ledger::Entry& e) {
        const int day = dayNumber(e.date);
        for (int d : {day, day - 1, day + 1}) {
            auto it = from.find(twinKey(d, cents(e.amount)));
            if (it != from.end() && it->second > 0) {
                --it->second;
                return true;
            }
        }
        return false;
    };
    // The wallet account whose expense is the same payment, taken; empty when none.
    const auto takeWalletSpent = [&](const ledger::Entry& e) {
        const int day = dayNumber(e.date);
        for (int d : {day, day - 1, day + 1}) {
            auto it = walletSpent.find(twinKey(d, cents(e.amount)));
            if (it != walletSpent.end() && !it->second.empty()) {
                std::string account = std::move(it->second.back());
                it->second.pop_back();
                return account;
            }
        }
        return std::string();
    };
    const auto takeHeld = [&](const ledger::Entry& e) {
        auto it = held.find(entryKey(e));
        if (it == held.end() || it->second <= 0) return false;
        --it->second;
        return true;
    };
    // A bill's row imported before entries had accounts is held in 现金, where the conversion
    // (or that import) put it: the same payment there is the same entry, not a new one in the
    // row's own account. A payment of the same item, amount and time paid in cash as well is
    // too rare to count twice for.
    const auto takeHeldBillRow = [&](const ImportRow& row, const ledger::Entry& e) {
        if (takeHeld(e)) return true;
        if (row.source == RowSource::Own || e.isTransfer() ||
            ledger::effectiveAccount(e.account) == ledger::kDefaultAccount) {
            return false;
        }
        ledger::Entry inCash = e;
        inCash.account = ledger::kDefaultAccount;
        return takeHeld(inCash);
    };
    const auto add = [&](const ImportRow& row, ledger::Entry e, const std::string& keySuffix) {
        PlannedEntry p;
        p.line = row.line;
        if (e.isTransfer()) {
            e.category = ledger::kTransferCategory;
        } else if (!row.keepsCategory) {
            e.category = chooser.choose(row);
        }
        e.serial = 0;
        p.entry = std::move(e);
        p.counterparty = row.counterparty;
        p.source = row.source;
        p.rowKey = rowKey(row) + keySuffix;
        p.ticked = context.unticked.count(p.rowKey) == 0;
        p.refund = row.refund;
        p.fee = row.fee;
        plan.toAdd.push_back(std::move(p));
    };
    // The moves the bill left out: those whose sides can be told come in as transfers, in file
    // order before the rows of their line (a withdrawal's fee).
    std::vector<size_t> moves;
    std::vector<bool> moved(parsed.leftOutRows.size(), false);
    for (size_t i = 0; i < parsed.leftOutRows.size(); ++i) {
        if (parsed.leftOutRows[i].why == LeftOutWhy::OwnMove) moves.push_back(i);
    }
    size_t nextMove = 0;
    const auto addMovesUpTo = [&](int line) {
        for (; nextMove < moves.size(); ++nextMove) {
            const LeftOutRow& l = parsed.leftOutRows[moves[nextMove]];
            if (l.line > line) break;
            const MoveSides sides = moveSides(l, accounts);
            if (!sides.known()) continue;
            ImportRow row;
            row.line = l.line;
            row.source = l.source;
            row.counterparty = l.counterparty;
            row.paidWith = l.paidWith;
            row.billCategory = l.billCategory;
            // A bill names a move by its kind (零钱提现) and the other side (the card); a row
            // without goods has the counterparty for its item.
            const bool named = l.item == l.counterparty && !l.billCategory.empty();
            const std::string item = named ? l.billCategory : l.item;
            row.entry = ledger::transferEntry({l.date, l.time, sides.from, sides.to, l.amount, item,
                                               item != l.counterparty ? l.counterparty : ""});
            moved[moves[nextMove]] = true;
            if (takeHeld(row.entry)) {
                ++plan.duplicates;
                leftHere.push_back(leftOutOf(row, LeftOutWhy::Duplicate));
                continue;
            }
            add(row, row.entry, {});
        }
    };
    for (const ImportRow& row : parsed.rows) {
        addMovesUpTo(row.line);
        ledger::Entry e = row.entry;
        if (row.source != RowSource::Own) {
            e.account = accounts.rowAccount(row.source, row.paidWith, row.paidWith);
            // A list without the file's wallet or 银行卡: the list's first, for the preview to
            // change, never an account the list does not hold.
            if (e.account.empty() && !accounts.names().empty()) {
                e.account = accounts.names().front();
            }
        }
        const std::string wallet = accounts.fileAccount(row.source);
        // A wallet's payment made with a card: the wallet's expense, and the card's transfer that
        // paid it into the wallet.
        std::optional<ledger::Entry> funding;
        if (paidByCard(row) && !e.income && !row.refund && !row.fee && e.amount > 0 &&
            !wallet.empty() && !e.account.empty() && e.account != wallet) {
            ledger::Transfer t;
            t.date = e.date;
            t.time = e.time;
            t.from = e.account;
            t.to = wallet;
            t.amount = e.amount;
            t.item = e.item;
            t.note = row.paidWith;
            funding = ledger::transferEntry(t);
            e.account = wallet;
        }
        // A card's payment through a wallet, as a transfer into that wallet, for the check below.
        ledger::Entry asTransfer = e;
        if (row.viaWallet) {
            const bool alipay =
                holdsAny(e.note + " " + row.counterparty + " " + e.item, {gbk("支付宝")});
            asTransfer.toAccount =
                accounts.fileAccount(alipay ? RowSource::Alipay : RowSource::WeChat);
        }
        // Compared as the store keeps them: a text cut at its field's width and at a NUL inside
        // it, so that a bill row stored cut is found again at the next import.
        if (takeHeldBillRow(row, e) ||
            (row.viaWallet && !asTransfer.toAccount.empty() && asTransfer.toAccount != e.account &&
             takeHeld(asTransfer))) {
            ++plan.duplicates;
            leftHere.push_back(leftOutOf(row, LeftOutWhy::Duplicate));
            if (funding && takeHeld(*funding)) {
                ++plan.duplicates;
                leftHere.push_back(leftOutOf(row, LeftOutWhy::Duplicate));
            }
            continue;
        }
        if (row.viaWallet && e.amount > 0) {
            if (takeTwin(fundedWallet, e)) {
                leftHere.push_back(leftOutOf(row, LeftOutWhy::CardTwin));
                continue;
            }
            if (std::string into = takeWalletSpent(e); !into.empty() && into != e.account) {
                e.toAccount = std::move(into);
            } else if (takeTwin(otherPaid, e)) {
                leftHere.push_back(leftOutOf(row, LeftOutWhy::CardTwin));
                continue;
            }
        } else if (row.viaWallet && takeTwin(otherPaid, e)) {
            leftHere.push_back(leftOutOf(row, LeftOutWhy::CardTwin));
            continue;
        }
        if (paidByCard(row) && takeTwin(walletPaid, e)) {
            leftHere.push_back(leftOutOf(row, LeftOutWhy::CardTwin));
            continue;
        }
        add(row, std::move(e), {});
        if (funding) {
            // The transfer may already be in the ledger, from the card's statement.
            if (!takeHeld(*funding) && !takeTwin(fundedWallet, *funding)) {
                add(row, *funding, "-card");
            }
        }
    }
    addMovesUpTo(INT32_MAX);
    // The moves that became transfers are no longer left out.
    ParsedFile fileLeft;
    for (size_t i = 0; i < parsed.leftOutRows.size(); ++i) {
        if (!moved[i]) fileLeft.leftOutRows.push_back(parsed.leftOutRows[i]);
    }
    plan.leftOutRows.reserve(fileLeft.leftOutRows.size() + leftHere.size());
    size_t a = 0, b = 0;
    const std::vector<LeftOutRow>& left = fileLeft.leftOutRows;
    while (a < left.size() || b < leftHere.size()) {
        const bool fromFile =
            b >= leftHere.size() || (a < left.size() && left[a].line <= leftHere[b].line);
        plan.leftOutRows.push_back(fromFile ? left[a++] : leftHere[b++]);
    }
    plan.leftOut = static_cast<int>(plan.leftOutRows.size()) - plan.duplicates;
    return true;
}

}  // namespace exchange
