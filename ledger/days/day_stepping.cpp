#include "ledger/days/day_stepping.h"

#include <cmath>
#include <string_view>
#include <vector>

#include "ledger/entries/value_texts.h"

namespace ledger {

namespace {

// The months whose number's text occurs here have 31 days.
constexpr char kLongMonthDigits[] = "135781012";

bool isLongMonth(int32_t month) { return textFind(kLongMonthDigits, integerText(month)) > 0; }

// Divisibility by 4 as the ledger tests it everywhere: the real remainder counts as zero
// within 1e-7.
bool isDivisibleBy4(int32_t year) {
    return std::fabs(std::fmod(static_cast<double>(year), 4.0)) <= 1e-7;
}

int32_t lastDayOf(int32_t year, int32_t month) {
    if (month == 2) return isDivisibleBy4(year) ? 29 : 28;
    return isLongMonth(month) ? 31 : 30;
}

// The offsets of the character boundaries of `text` from `from` on: a byte below 0x80 is one
// character, a lead byte and whatever byte follows it another; a lead byte cut off by the end
// starts no character.
std::vector<size_t> boundaries(const std::string& text, size_t from) {
    std::vector<size_t> at;
    size_t i = from;
    for (;;) {
        at.push_back(i);
        if (i >= text.size()) break;
        const size_t n = static_cast<unsigned char>(text[i]) < 0x80 ? 1 : 2;
        if (i + n > text.size()) break;
        i += n;
    }
    return at;
}

bool wordAt(const std::string& text, size_t at, std::string_view word) {
    return text.compare(at, word.size(), word) == 0;
}

// The pattern (.*?)年(.*?)月(.*?)日 from the first byte, "." being one whole character: each lazy
// capture takes the fewest characters after which the rest still matches, the first capture's
// choice tried first. Writes where each capture ends (its word's first byte).
bool matchDate(const std::string& text, size_t (&ends)[3]) {
    static constexpr std::string_view words[3] = {kYear, kMonth, kDay};
    // Tries capture `k`, which starts at `from`, and the ones after it.
    const auto tryFrom = [&](const auto& self, int k, size_t from) -> bool {
        if (k == 3) return true;
        for (size_t end : boundaries(text, from)) {
            if (!wordAt(text, end, words[k])) continue;
            ends[k] = end;
            if (self(self, k + 1, end + words[k].size())) return true;
        }
        return false;
    };
    return tryFrom(tryFrom, 0, 0);
}

}  // namespace

Date previousDate(const Date& d) {
    Date r = d;
    r.day -= 1;
    if (r.day > 0) return r;
    r.month -= 1;
    if (r.month == 0) {
        r.month = 12;
        r.year -= 1;
    }
    r.day = lastDayOf(r.year, r.month);
    return r;
}

Date nextDate(const Date& d) {
    Date r = d;
    r.day += 1;
    if (d.month == 2) {
        if (r.day == 30 || (r.day == 29 && !isDivisibleBy4(r.year))) {
            r.day = 1;
            r.month = 3;
        }
    } else {
        bool shortMonth = d.month == 4 || d.month == 6 || d.month == 9 || d.month == 11;
        if ((isLongMonth(d.month) && r.day == 32) || (shortMonth && r.day == 31)) {
            r.day = 1;
            r.month += 1;
        }
    }
    if (r.month == 13) {
        r.month = 1;
        r.year += 1;
    }
    return r;
}

Date splitDateText(const std::string& text) {
    // Matching from the first byte keeps the walk on character boundaries from the start.
    size_t ends[3];
    if (!matchDate(text, ends)) return {};
    const size_t yearStart = 0;
    const size_t monthStart = ends[0] + std::string_view(kYear).size();
    const size_t dayStart = ends[1] + std::string_view(kMonth).size();
    return {parseInteger(text.substr(yearStart, ends[0] - yearStart)),
            parseInteger(text.substr(monthStart, ends[1] - monthStart)),
            parseInteger(text.substr(dayStart, ends[2] - dayStart))};
}

}  // namespace ledger
