/*
 * Reads and writes the household's account list in its settings section, and checks each account
 * on the way in and out. accountsFromSection reads the count and then each numbered item. It
 * splits each item into four fields and checks the name (accountProblem), the kind word, the
 * amount (parseYuan), the hidden flag and duplicate names. Any item that fails is recorded as a
 * problem and left out. writeAccounts applies the same name checks, then builds one list of
 * changes that also removes keys past the new count, and writes them in one call. changeAccounts
 * wraps it and restores `was` when a failed write has already changed the file.
 */
#include "ledger/settings/accounts.h"

#include <set>

#include "ledger/entries/fen.h"
#include "ledger/entries/gbk.h"
#include "ledger/entries/ledger_schema.h"
#include "ledger/entries/value_texts.h"
#include "ledger/settings/settings_file.h"

namespace ledger {

namespace {

// A text that cannot be converted gives the empty string, not an error.
std::string gbk(const std::string& utf8) { return utf8ToGbk(utf8).value_or(std::string()); }

// "1200.50", "-3", "0.5": yuan with at most two decimals, as fen; false for anything else.
bool parseYuan(const std::string& t, int64_t& fen) {
    // Traces: "-3" gives -300; "1200.5" gives 120050; ".5", "1.", "-", "1.234" and "1,2" are all
    // refused.
    size_t i = 0;
    const bool negative = !t.empty() && t[0] == '-';
    if (negative) ++i;
    int64_t whole = 0;
    size_t digits = 0;
    for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i, ++digits) {
        // Checked before the digit is added, so `whole` stays near kMaxFen / 100 at most and
        // `whole * 100` below stays bounded.
        if (whole > kMaxFen / 1000) return false;
        whole = whole * 10 + (t[i] - '0');
    }
    int64_t cents = 0;
    size_t decimals = 0;
    if (i < t.size() && t[i] == '.') {
        for (++i; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i, ++decimals) {
            if (decimals == 2) return false;
            cents = cents * 10 + (t[i] - '0');
        }
        if (decimals == 0) return false;
    }
    if (i != t.size() || digits == 0) return false;
    // One decimal means tenths: "0.5" reads cents 5, scaled to 50 fen.
    if (decimals == 1) cents *= 10;
    fen = (whole * 100 + cents) * (negative ? -1 : 1);
    return true;
}

// Always returns at least one part: "" gives one empty part, "a,,b" three parts, and a trailing
// comma adds an empty last part.
std::vector<std::string> splitComma(const std::string& t) {
    std::vector<std::string> parts(1);
    for (char c : t) {
        if (c == ',') {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    return parts;
}

// Writes the four fields in the order accountsFromSection expects them. A name has already passed
// accountProblem, so it holds no comma and splits back as one field.
std::string itemText(const Account& a) {
    return a.name + "," + (a.kind == AccountKind::Asset ? kAssetWord : kDebtWord) + "," +
           fenText(a.openingFen) + "," + (a.hidden ? "1" : "0");
}

}  // namespace

const std::vector<Account>& starterAccounts() {
    static const std::vector<Account> starters = {
        {"\xcf\xd6\xbd\xf0", AccountKind::Asset, 0, false},          // 现金
        {"\xd2\xf8\xd0\xd0\xbf\xa8", AccountKind::Asset, 0, false},  // 银行卡
        {"\xce\xa2\xd0\xc5", AccountKind::Asset, 0, false},          // 微信
        {"\xd6\xa7\xb8\xb6\xb1\xa6", AccountKind::Asset, 0, false},  // 支付宝
    };
    return starters;
}

// The length is counted in bytes of the GBK name, checked against the record field's width. An
// empty result means the account is accepted.
std::string accountProblem(const Account& a) {
    if (a.name.empty()) return gbk("账户名称为空");
    if (a.name.size() > static_cast<size_t>(kAccountWidth)) {
        return gbk("账户名称超过 ") + integerText(kAccountWidth) + gbk(" 个字节");
    }
    if (a.name.find_first_of(",\r\n") != std::string::npos) {
        return gbk("账户名称不能含有逗号或换行");
    }
    return {};
}

AccountList readAccounts(store::FileAccess& files, const std::string& settingsPath) {
    return accountsFromSection(readProfileSection(files, settingsPath, kAccountSection));
}

AccountList accountsFromSection(const ProfileSection& section) {
    AccountList out;
    // A section that exists but holds no entries is treated as absent.
    out.inFile = !section.entries.empty();
    if (!out.inFile) return out;
    auto problem = [&](int32_t k, const std::string& why) {
        out.problems.push_back(gbk("第 ") + integerText(k) + gbk(" 项：") + why);
    };
    const std::string countText = profileValue(section, kAccountCountKey);
    int32_t count = parseInteger(countText);
    const bool countRead = count > 0 && integerText(count) == countText;
    if (!countRead) {
        out.problems.push_back(gbk("数目“") + countText + gbk("”无法读懂，按已有的各项读入"));
        // The count must read back as the same text and be positive: "3" is accepted, but "03",
        // "0", "-1" and "" are not. Otherwise items 1, 2, ... are counted up to the first empty
        // one, capped at 100000.
        count = 0;
        while (count < 100000 && !profileValue(section, integerText(count + 1)).empty()) ++count;
    }
    std::set<std::string> names;
    // The cap also bounds a count that was read correctly but edited by hand to a huge number.
    for (int32_t k = 1; k <= count && k <= 100000; ++k) {
        const std::string text = profileValue(section, integerText(k));
        // A key whose value is empty counts as missing, just like an absent key.
        if (text.empty()) {
            problem(k, gbk("缺少这一项"));
            continue;
        }
        const std::vector<std::string> parts = splitComma(text);
        if (parts.size() != 4) {
            problem(k, gbk("应写作“名称,资产或负债,期初余额,0或1”：") + text);
            continue;
        }
        Account a;
        a.name = parts[0];
        // Only the name is set at this point, so this checks the name alone.
        if (std::string why = accountProblem(a); !why.empty()) {
            problem(k, why);
            continue;
        }
        if (parts[1] == kAssetWord) {
            a.kind = AccountKind::Asset;
        } else if (parts[1] == kDebtWord) {
            a.kind = AccountKind::Debt;
        } else {
            problem(k, gbk("类型应为资产或负债：") + parts[1]);
            continue;
        }
        if (!parseYuan(parts[2], a.openingFen)) {
            problem(k, gbk("期初余额无法读懂：") + parts[2]);
            continue;
        }
        if (parts[3] != "0" && parts[3] != "1") {
            problem(k, gbk("是否隐藏应为 0 或 1：") + parts[3]);
            continue;
        }
        a.hidden = parts[3] == "1";
        // The duplicate test comes last, so only an item that is otherwise valid claims its name.
        // The first valid item with a name wins.
        if (!names.insert(a.name).second) {
            problem(k, gbk("账户重名：") + a.name);
            continue;
        }
        out.accounts.push_back(std::move(a));
    }
    return out;
}

bool writeAccounts(store::FileAccess& files, const std::string& settingsPath,
                   const std::vector<Account>& accounts) {
    std::set<std::string> names;
    for (const Account& a : accounts) {
        // Nothing is written when any account is refused. This is the same test changeAccounts
        // makes, so its BadPath case and this false case agree.
        if (!accountProblem(a).empty() || !names.insert(a.name).second) return false;
    }
    std::vector<ProfileChange> changes;
    changes.push_back(
        {kAccountSection, kAccountCountKey, integerText(static_cast<int64_t>(accounts.size()))});
    for (size_t i = 0; i < accounts.size(); ++i) {
        changes.push_back(
            {kAccountSection, integerText(static_cast<int64_t>(i + 1)), itemText(accounts[i])});
    }
    // Items past the new count go, up to what the section holds now.
    const ProfileSection now = readProfileSection(files, settingsPath, kAccountSection);
    for (const auto& [key, value] : now.entries) {
        const int32_t k = parseInteger(key);
        // Only keys that read back as the same number above the new count are removed. For
        // example, with five items on file and three new ones, keys 4 and 5 go; keys such as "05"
        // or "x" stay.
        if (k > static_cast<int32_t>(accounts.size()) && integerText(k) == key) {
            changes.push_back({kAccountSection, key, std::nullopt});
        }
    }
    return writeProfileStrings(files, settingsPath, changes);
}

store::Status changeAccounts(store::FileAccess& files, const std::string& settingsPath,
                             const std::vector<Account>& was, const std::vector<Account>& now,
                             bool* putBack) {
    // Set first, so every return that never attempts a put-back reports true.
    if (putBack) *putBack = true;
    store::Status status = store::Status::BadPath;
    std::set<std::string> names;
    for (const Account& a : now) {
        if (!accountProblem(a).empty() || !names.insert(a.name).second) return status;
    }
    if (writeAccounts(files, settingsPath, now)) return store::Status::Ok;
    // The reason is taken right after the failed write, before the read and put-back below can
    // change what lastProfileWriteError reports.
    status = lastProfileWriteError();
    // A put-back is written only when the file no longer holds `was`. A write that failed without
    // changing the file leaves it alone.
    if (readAccounts(files, settingsPath).accounts != was) {
        const bool back = writeAccounts(files, settingsPath, was);
        if (putBack) *putBack = back;
    }
    return status;
}

std::string accountProblemsMessage(const AccountList& list) {
    if (list.problems.empty()) return {};
    std::string text = gbk("设置文件 pz.ini 的 [账户] 一节有些内容无法读懂，已读入其余各项：");
    for (const std::string& p : list.problems) text += "\n" + p;
    return text;
}

}  // namespace ledger
