/*
 * Reads and writes recurring rules as "<number>.<field>" keys in the settings file's recurring
 * section. parseRecurringRules groups keys by number, keeps the first copy of each field and
 * builds each rule with parseRule. It records every key it cannot use as damaged, along with the
 * highest number any key carries. ruleWrites, doneMarkWrite and ruleRemovals go the other way,
 * producing ProfileChange lists that the callers pass to writeProfileStrings. Field names and
 * values are compared as raw bytes.
 */
#include "ledger/recurring/recurring_rules.h"

#include <cmath>
#include <limits>
#include <map>

#include "ledger/entries/ledger_schema.h"

namespace ledger {
namespace {

// The field names after "<number>.", GBK.
constexpr std::string_view kFieldKind = "\xca\xd5\xd6\xa7";       // 收支
constexpr std::string_view kFieldItem = "\xcf\xee\xc4\xbf";       // 项目
constexpr std::string_view kFieldAmount = "\xbd\xf0\xb6\xee";     // 金额
constexpr std::string_view kFieldCategory = "\xc0\xe0\xb1\xf0";   // 类别
constexpr std::string_view kFieldNote = "\xb1\xb8\xd7\xa2";       // 备注
constexpr std::string_view kFieldAccount = "\xd5\xcb\xbb\xa7";    // 账户
constexpr std::string_view kFieldUnit = "\xd6\xdc\xc6\xda";       // 周期
constexpr std::string_view kFieldEvery = "\xbc\xe4\xb8\xf4";      // 间隔
constexpr std::string_view kFieldDay = "\xc8\xd5";                // 日
constexpr std::string_view kFieldWeekday = "\xd0\xc7\xc6\xda";    // 星期
constexpr std::string_view kFieldMonth = "\xd4\xc2";              // 月
constexpr std::string_view kFieldStart = "\xbf\xaa\xca\xbc";      // 开始
constexpr std::string_view kFieldEnd = "\xbd\xe1\xca\xf8";        // 结束
constexpr std::string_view kFieldTimes = "\xb4\xce\xca\xfd";      // 次数
constexpr std::string_view kFieldAutomatic = "\xd7\xd4\xb6\xaf";  // 自动
constexpr std::string_view kFieldPaused = "\xd4\xdd\xcd\xa3";     // 暂停
constexpr std::string_view kFieldDone = "\xbc\xc7\xb5\xbd";       // 记到

// splitKey accepts only the names listed here; a field left out of this array reads as a damaged
// key.
constexpr std::string_view kFields[] = {
    kFieldKind,  kFieldItem,      kFieldAmount,  kFieldCategory, kFieldNote,   kFieldUnit,
    kFieldEvery, kFieldDay,       kFieldWeekday, kFieldMonth,    kFieldStart,  kFieldEnd,
    kFieldTimes, kFieldAutomatic, kFieldPaused,  kFieldDone,     kFieldAccount};

constexpr std::string_view kIncome = "\xca\xd5\xc8\xeb";   // 收入
constexpr std::string_view kExpense = "\xbf\xaa\xd6\xa7";  // 开支
constexpr std::string_view kMonthly = "\xc3\xbf\xd4\xc2";  // 每月
constexpr std::string_view kWeekly = "\xc3\xbf\xd6\xdc";   // 每周
constexpr std::string_view kYearly = "\xc3\xbf\xc4\xea";   // 每年
constexpr std::string_view kYes = "\xca\xc7";              // 是
constexpr std::string_view kNo = "\xb7\xf1";               // 否

// A whole positive decimal number of at most 9 digits, nothing around it.
std::optional<int32_t> parseCount(std::string_view t) {
    // At most nine digits keep the value below 10^9, inside int32_t. "0" and leading zeros read
    // ("007" gives 7), so callers that need at least 1 check that themselves.
    if (t.empty() || t.size() > 9) return std::nullopt;
    int32_t n = 0;
    for (char c : t) {
        if (c < '0' || c > '9') return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

// An account name an entry's field cannot hold: too long, or with the "," the account list
// separates its fields with.
bool badAccountName(std::string_view account) {
    // The width is counted in bytes.
    return static_cast<int32_t>(account.size()) > kAccountWidth ||
           account.find(',') != std::string_view::npos;
}

std::optional<bool> parseYesNo(std::string_view t) {
    // A missing or empty value reads as kNo; any text other than kYes or kNo is refused.
    if (t.empty() || t == kNo) return false;
    if (t == kYes) return true;
    return std::nullopt;
}

std::string keyOf(int32_t id, std::string_view field) {
    return integerText(id) + "." + std::string(field);
}

// Splits "<number>.<field>" into its number and its known field.
bool splitKey(const std::string& key, int32_t& id, std::string_view& field) {
    // The key is split at its first dot. The number must read as at least 1, and the rest must
    // match one of kFields exactly, so "0.x" or an unknown field name fails.
    const size_t dot = key.find('.');
    if (dot == std::string::npos) return false;
    const std::optional<int32_t> n = parseCount(std::string_view(key).substr(0, dot));
    if (!n || *n < 1) return false;
    id = *n;
    const std::string_view name = std::string_view(key).substr(dot + 1);
    for (std::string_view f : kFields) {
        if (f == name) {
            // `field` views the kFields entry, not `key`, so it stays valid after the key's string
            // is gone.
            field = f;
            return true;
        }
    }
    return false;
}

// Reads one rule from its fields; the key of the first field that does not read goes into `bad`.
std::optional<RecurringRule> parseRule(int32_t id,
                                       const std::map<std::string_view, std::string>& fields,
                                       std::string_view& bad) {
    RecurringRule r;
    r.id = id;
    auto value = [&](std::string_view f) -> const std::string* {
        auto it = fields.find(f);
        return it == fields.end() ? nullptr : &it->second;
    };
    auto fail = [&](std::string_view f) {
        bad = f;
        return std::nullopt;
    };
    // Fields are checked in a fixed order, and the first that fails is the one reported in `bad`.
    const std::string* kind = value(kFieldKind);
    if (!kind || (*kind != kIncome && *kind != kExpense)) return fail(kFieldKind);
    r.income = *kind == kIncome;
    const std::string* item = value(kFieldItem);
    if (!item || item->empty()) return fail(kFieldItem);
    r.item = *item;
    const std::string* amount = value(kFieldAmount);
    const std::optional<double> a = amount ? parseTypedNumber(*amount) : std::nullopt;
    // The amount must be non-negative and no larger than a float can hold before it is narrowed.
    if (!a || *a < 0 || *a > std::numeric_limits<float>::max()) return fail(kFieldAmount);
    r.amount = static_cast<float>(*a);
    // Category and note may be absent or empty.
    if (const std::string* c = value(kFieldCategory)) r.category = *c;
    if (const std::string* n = value(kFieldNote)) r.note = *n;
    if (const std::string* a = value(kFieldAccount)) {
        if (badAccountName(*a)) return fail(kFieldAccount);
        r.account = *a;
    }
    const std::string* unit = value(kFieldUnit);
    if (!unit) return fail(kFieldUnit);
    if (*unit == kMonthly) {
        r.repeat.unit = RepeatUnit::Month;
    } else if (*unit == kWeekly) {
        r.repeat.unit = RepeatUnit::Week;
    } else if (*unit == kYearly) {
        r.repeat.unit = RepeatUnit::Year;
    } else {
        return fail(kFieldUnit);
    }
    // A missing or empty value keeps the default of 1.
    if (const std::string* every = value(kFieldEvery); every && !every->empty()) {
        const std::optional<int32_t> n = parseCount(*every);
        if (!n) return fail(kFieldEvery);
        r.repeat.every = *n;
    }
    // Week rules read the weekday field, and Month or Year rules the day field; the other one is
    // ignored.
    const std::string_view dayField = r.repeat.unit == RepeatUnit::Week ? kFieldWeekday : kFieldDay;
    const std::string* day = value(dayField);
    const std::optional<int32_t> d = day ? parseCount(*day) : std::nullopt;
    if (!d) return fail(dayField);
    r.repeat.day = *d;
    // The month field is read only for Year rules.
    if (r.repeat.unit == RepeatUnit::Year) {
        const std::string* month = value(kFieldMonth);
        const std::optional<int32_t> m = month ? parseCount(*month) : std::nullopt;
        if (!m) return fail(kFieldMonth);
        r.repeat.month = *m;
    }
    const std::string* start = value(kFieldStart);
    const std::optional<Date> s = start ? parseIsoDate(*start) : std::nullopt;
    if (!s) return fail(kFieldStart);
    r.repeat.start = *s;
    // An empty end means no end.
    if (const std::string* end = value(kFieldEnd); end && !end->empty()) {
        r.repeat.end = parseIsoDate(*end);
        if (!r.repeat.end) return fail(kFieldEnd);
    }
    if (const std::string* count = value(kFieldTimes); count && !count->empty()) {
        const std::optional<int32_t> n = parseCount(*count);
        // An empty value means no limit; a written "0" is refused, since 0 is the in-memory value
        // for no limit.
        if (!n || *n < 1) return fail(kFieldTimes);
        r.repeat.count = *n;
    }
    const std::string* automatic = value(kFieldAutomatic);
    const std::optional<bool> au = parseYesNo(automatic ? *automatic : std::string());
    if (!au) return fail(kFieldAutomatic);
    r.automatic = *au;
    const std::string* paused = value(kFieldPaused);
    const std::optional<bool> pa = parseYesNo(paused ? *paused : std::string());
    if (!pa) return fail(kFieldPaused);
    r.paused = *pa;
    // An empty value means nothing has been settled yet, so occurrences count from the start.
    if (const std::string* done = value(kFieldDone); done && !done->empty()) {
        r.doneUpTo = parseIsoDate(*done);
        if (!r.doneUpTo) return fail(kFieldDone);
    }
    // A field that read but breaks the rule's calendar is named by that field.
    if (const char* problem = repeatProblem(r.repeat)) {
        const std::string_view p = problem;
        if (p == "every") return fail(kFieldEvery);
        if (p == "day") return fail(dayField);
        if (p == "month") return fail(kFieldMonth);
        if (p == "end") return fail(kFieldEnd);
        if (p == "count") return fail(kFieldTimes);
        // The only name repeatProblem has left at this point is "start".
        return fail(kFieldStart);
    }
    // Problems only ruleProblem finds, such as over-long texts, are reported under the item key.
    if (ruleProblem(r)) return fail(kFieldItem);
    return r;
}

}  // namespace

const RecurringRule* RecurringRules::find(int32_t id) const {
    // Linear search; the pointer points into `rules` and lasts only while that vector is
    // unchanged.
    for (const RecurringRule& r : rules) {
        if (r.id == id) return &r;
    }
    return nullptr;
}

std::string isoDateText(const Date& d) {
    char text[32];
    // Zero-padded: year 2024, month 3, day 5 gives "2024-03-05", which parseIsoDate reads back.
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year, d.month, d.day);
    return text;
}

std::optional<Date> parseIsoDate(std::string_view t) {
    // YYYY-M-D with one or two digits for the month and the day.
    const size_t first = t.find('-');
    const size_t second = first == std::string_view::npos ? first : t.find('-', first + 1);
    // The first dash must sit at index 4, so the year is exactly four characters.
    if (second == std::string_view::npos || first != 4) return std::nullopt;
    const std::optional<int32_t> y = parseCount(t.substr(0, 4));
    const std::optional<int32_t> m = parseCount(t.substr(5, second - 5));
    const std::optional<int32_t> d = parseCount(t.substr(second + 1));
    // Example: "2024-3-15" has dashes at 4 and 6, so the month is "3" and the day "15". An empty
    // part fails parseCount, and a part of three or more characters is refused here.
    if (!y || !m || !d || second - 5 > 2 || t.size() - second - 1 > 2) return std::nullopt;
    const Date date{*y, *m, *d};
    // Dates outside the entry days, and impossible ones such as 2-30, are refused.
    if (!isEntryDay(date)) return std::nullopt;
    return date;
}

RecurringRules parseRecurringRules(const ProfileSection& section) {
    RecurringRules out;
    // Each rule's fields, the first copy of each; the damaged keys in file order.
    std::map<int32_t, std::map<std::string_view, std::string>> fields;
    std::map<int32_t, std::map<std::string_view, std::string>> keys;
    std::vector<size_t> damagedAt;
    for (size_t i = 0; i < section.entries.size(); ++i) {
        const auto& [key, value] = section.entries[i];
        int32_t id = 0;
        std::string_view field;
        if (!splitKey(key, id, field)) {
            const size_t dot = key.find('.');
            const std::optional<int32_t> n = dot == std::string::npos
                                                 ? std::nullopt
                                                 : parseCount(std::string_view(key).substr(0, dot));
            // An unknown field with a readable number still belongs to that rule and raises
            // highestId; a key without a readable number gets owner 0.
            const int32_t owner = n && *n >= 1 ? *n : 0;
            out.highestId = std::max(out.highestId, owner);
            out.damaged.push_back({owner, key, value});
            continue;
        }
        out.highestId = std::max(out.highestId, id);
        // A second copy of a field is damaged; the first copy is the one used.
        if (!fields[id].emplace(field, value).second) {
            out.damaged.push_back({id, key, value});
            continue;
        }
        keys[id][field] = key;
    }
    // Iterating the map gives the rules in ascending number order.
    for (const auto& [id, f] : fields) {
        std::string_view bad;
        if (std::optional<RecurringRule> rule = parseRule(id, f, bad)) {
            out.rules.push_back(std::move(*rule));
            continue;
        }
        auto it = f.find(bad);
        // For a field that was present, the record holds its own key and value. For a missing
        // field, it holds the key the field would have, an empty value and a last member set to
        // true.
        out.damaged.push_back({id, it != f.end() ? keys[id][bad] : keyOf(id, bad),
                               it != f.end() ? it->second : std::string(), it == f.end()});
    }
    return out;
}

RecurringRules readRecurringRules(store::FileAccess& files, const std::string& settingsPath) {
    return parseRecurringRules(
        readProfileSection(files, settingsPath, std::string(kRecurringSection)));
}

const char* ruleProblem(const RecurringRule& rule) {
    if (const char* p = repeatProblem(rule.repeat)) return p;
    if (rule.item.empty()) return "item";
    // Checked after repeatProblem, so its names take precedence; lengths are compared in bytes.
    if (!std::isfinite(rule.amount) || rule.amount < 0) return "amount";
    if (static_cast<int32_t>(rule.item.size()) > kItemWidth) return "item";
    if (static_cast<int32_t>(rule.note.size()) > kNoteWidth) return "note";
    if (static_cast<int32_t>(rule.category.size()) > kCategoryWidth) return "category";
    if (badAccountName(rule.account)) return "account";
    return nullptr;
}

std::vector<ProfileChange> ruleWrites(const RecurringRule& r) {
    const std::string section(kRecurringSection);
    std::vector<ProfileChange> out;
    // Every field is written each time, so a save replaces the whole rule.
    auto set = [&](std::string_view field, std::string value) {
        out.push_back({section, keyOf(r.id, field), std::move(value)});
    };
    auto drop = [&](std::string_view field) {
        out.push_back({section, keyOf(r.id, field), std::nullopt});
    };
    set(kFieldKind, std::string(r.income ? kIncome : kExpense));
    set(kFieldItem, r.item);
    set(kFieldAmount, formatNumber(r.amount, 2));
    set(kFieldCategory, r.category);
    set(kFieldNote, r.note);
    // A rule in 现金 leaves the key out, as rules made before accounts have it.
    if (r.account.empty()) {
        drop(kFieldAccount);
    } else {
        set(kFieldAccount, r.account);
    }
    switch (r.repeat.unit) {
        case RepeatUnit::Month:
            set(kFieldUnit, std::string(kMonthly));
            break;
        case RepeatUnit::Week:
            set(kFieldUnit, std::string(kWeekly));
            break;
        case RepeatUnit::Year:
            set(kFieldUnit, std::string(kYearly));
            break;
    }
    set(kFieldEvery, integerText(r.repeat.every));
    // Fields a unit does not use are removed, so changing a rule's unit leaves no stale day,
    // weekday or month key behind.
    if (r.repeat.unit == RepeatUnit::Week) {
        set(kFieldWeekday, integerText(r.repeat.day));
        drop(kFieldDay);
    } else {
        set(kFieldDay, integerText(r.repeat.day));
        drop(kFieldWeekday);
    }
    if (r.repeat.unit == RepeatUnit::Year) {
        set(kFieldMonth, integerText(r.repeat.month));
    } else {
        drop(kFieldMonth);
    }
    set(kFieldStart, isoDateText(r.repeat.start));
    set(kFieldEnd, r.repeat.end ? isoDateText(*r.repeat.end) : std::string());
    set(kFieldTimes, r.repeat.count > 0 ? integerText(r.repeat.count) : std::string());
    set(kFieldAutomatic, std::string(r.automatic ? kYes : kNo));
    set(kFieldPaused, std::string(r.paused ? kYes : kNo));
    set(kFieldDone, r.doneUpTo ? isoDateText(*r.doneUpTo) : std::string());
    // An unset end, count or done mark is written as empty text, which parseRule reads back as
    // unset.
    return out;
}

ProfileChange doneMarkWrite(int32_t id, const Date& doneUpTo) {
    // Only the done field changes; the rule's other keys keep their values.
    return {std::string(kRecurringSection), keyOf(id, kFieldDone), isoDateText(doneUpTo)};
}

std::vector<ProfileChange> ruleRemovals(const ProfileSection& section, int32_t id) {
    std::vector<ProfileChange> out;
    // The trailing dot keeps rule 1 from matching the keys of rule 12. Keys with unknown field
    // names match too.
    const std::string prefix = integerText(id) + ".";
    for (const auto& [key, value] : section.entries) {
        if (key.compare(0, prefix.size(), prefix) == 0) {
            out.push_back({std::string(kRecurringSection), key, std::nullopt});
        }
    }
    return out;
}

}  // namespace ledger
