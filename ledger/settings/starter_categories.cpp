/*
 * Keeps the starter category list and adds category names to the settings file without duplicates.
 * addCategoriesOnce reads the stored count and names, keeps each valid name neither held nor
 * picked earlier in the same call, and writes those names plus the new count in one
 * writeProfileStrings batch. Only after that write succeeds are c.categoryCount and `box` updated.
 * categoryNameFor trims spaces and adds the mode's word when needed.
 */
#include "ledger/settings/starter_categories.h"

#include <algorithm>

#include "ledger/entries/value_texts.h"
#include "ledger/settings/settings_file.h"

namespace ledger {

const std::vector<std::string>& starterCategories() {
    static const std::vector<std::string> kStarters = {
        "\xb2\xcd\xd2\xfb\xbf\xaa\xd6\xa7",  // 餐饮开支
        "\xc2\xf2\xb2\xcb\xbf\xaa\xd6\xa7",  // 买菜开支
        "\xbd\xbb\xcd\xa8\xbf\xaa\xd6\xa7",  // 交通开支
        "\xc8\xd5\xd3\xc3\xbf\xaa\xd6\xa7",  // 日用开支
        "\xcb\xae\xb5\xe7\xbf\xaa\xd6\xa7",  // 水电开支
        "\xbb\xb0\xb7\xd1\xbf\xaa\xd6\xa7",  // 话费开支
        "\xb7\xbf\xd7\xe2\xbf\xaa\xd6\xa7",  // 房租开支
        "\xd2\xbd\xc1\xc6\xbf\xaa\xd6\xa7",  // 医疗开支
        "\xbd\xcc\xd3\xfd\xbf\xaa\xd6\xa7",  // 教育开支
        "\xc8\xcb\xc7\xe9\xbf\xaa\xd6\xa7",  // 人情开支
        "\xb7\xfe\xca\xce\xbf\xaa\xd6\xa7",  // 服饰开支
        "\xd3\xe9\xc0\xd6\xbf\xaa\xd6\xa7",  // 娱乐开支
        "\xc6\xe4\xcb\xfc\xbf\xaa\xd6\xa7",  // 其它开支
        "\xb9\xa4\xd7\xca\xca\xd5\xc8\xeb",  // 工资收入
        "\xbd\xb1\xbd\xf0\xca\xd5\xc8\xeb",  // 奖金收入
        "\xc0\xed\xb2\xc6\xca\xd5\xc8\xeb",  // 理财收入
        "\xc8\xcb\xc7\xe9\xca\xd5\xc8\xeb",  // 人情收入
        "\xc6\xe4\xcb\xfc\xca\xd5\xc8\xeb",  // 其它收入
    };
    return kStarters;
}

AddResult addStarterCategories(Categories& c, TextList& box) {
    return addCategoriesOnce(c, box, starterCategories());
}

AddResult addCategoriesOnce(Categories& c, TextList& box, const std::vector<std::string>& names) {
    const int32_t count = readCategoryCount(c);
    const std::vector<std::string> held = readCategories(c, count);
    std::vector<std::string> added;
    for (const std::string& name : names) {
        if (!validCategoryName(name)) continue;
        // Checking both lists means a name given twice in `names` is added once.
        if (std::find(held.begin(), held.end(), name) == held.end() &&
            std::find(added.begin(), added.end(), name) == added.end()) {
            added.push_back(name);
        }
    }
    if (added.empty()) return AddResult::AlreadyThere;
    const std::string section(kCategorySection);
    std::vector<ProfileChange> changes;
    // Keys continue after the stored count: with a count of 5 and two new names, keys 6 and 7 are
    // written and the count becomes 7. A negative count numbers from 1.
    int32_t n = std::max(count, 0);
    for (const std::string& name : added) changes.push_back({section, integerText(++n), name});
    changes.push_back({std::string(kCountSection), std::string(kCountKey), integerText(n)});
    // A failed batch leaves the file untouched, so the count and `box` stay as they were and only
    // the error is recorded.
    if (!writeProfileStrings(*c.files, c.settingsPath, changes)) {
        c.lastWriteError = lastProfileWriteError();
        return AddResult::WriteFailed;
    }
    c.lastWriteError = store::Status::Ok;
    c.categoryCount = n;
    for (std::string& name : added) box.append(std::move(name));
    return AddResult::Added;
}

std::string categoryNameFor(const std::string& plain, LedgerMode mode) {
    // Only the space character is trimmed, so "  x " gives "x" while tabs stay. An all-space name
    // gives the empty text.
    const size_t first = plain.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    const std::string name = plain.substr(first, plain.find_last_not_of(' ') - first + 1);
    // A name already offered in either mode keeps its form, so no second mode word is added.
    if (offeredInMode(name, LedgerMode::Income) || offeredInMode(name, LedgerMode::Expense)) {
        return name;
    }
    return name + modeCategoryWord(mode);
}

}  // namespace ledger
