/*
 * Works out the dates a Repeat rule falls on. Dates become day numbers since 1970-01-01 and back,
 * so comparing and stepping days is integer arithmetic. walkOccurrences produces a rule's
 * candidate dates in order and passes each through one check. That check skips dates before the
 * start, stops past the end or the ledger's last day, and numbers the rest against the count.
 * occurrences cuts that walk to a window and a limit, and nextOccurrence and isOccurrence are
 * narrow calls of it.
 */
#include "ledger/recurring/recurrence.h"

#include <algorithm>
#include <climits>

namespace ledger {
namespace {

// The largest `every` that repeatProblem accepts.
constexpr int32_t kMostEvery = 120;

// Walks the occurrences of a usable rule in date order, numbering them, until `visit` returns
// false or the rule or the ledger's last day ends them.
template <class Visit>
void walkOccurrences(const Repeat& r, Visit&& visit) {
    const int64_t start = dayNumber(r.start);
    int64_t last = dayNumber(kLastEntryDay);
    if (r.end) last = std::min(last, dayNumber(*r.end));
    int32_t number = 0;
    // Dates before the start return true without being numbered, so the walk goes on to the first
    // real occurrence. Numbering starts at 1 there, and with count 3 the fourth date stops the
    // walk before `visit` sees it.
    auto offer = [&](const Date& d) {
        const int64_t n = dayNumber(d);
        if (n < start) return true;
        if (n > last) return false;
        ++number;
        if (r.count > 0 && number > r.count) return false;
        return static_cast<bool>(visit(d));
    };
    if (r.unit == RepeatUnit::Week) {
        // The first day on or after the start with the rule's weekday, then every `every` weeks.
        int64_t n = start + (r.day - weekday(r.start) + 7) % 7;
        for (;; n += 7 * int64_t{r.every}) {
            if (!offer(dateOfDayNumber(n))) return;
        }
    }
    // Months counted from the start's month (Month) or from the rule's month in the start's year
    // (Year), `every` months or years apart.
    const int64_t step = r.unit == RepeatUnit::Year ? 12 * int64_t{r.every} : r.every;
    // A Year rule whose month lies before the start's month yields a first candidate before the
    // start, which offer skips.
    int64_t months =
        int64_t{r.start.year} * 12 + (r.unit == RepeatUnit::Year ? r.month - 1 : r.start.month - 1);
    for (;; months += step) {
        const int32_t year = static_cast<int32_t>(months / 12);
        const int32_t month = static_cast<int32_t>(months % 12) + 1;
        if (year > kLastEntryDay.year) return;
        // The day is clamped to the month's length: day 31 in February 2024 gives 2-29, and the
        // next long month is back on the 31st.
        if (!offer(Date{year, month, std::min(r.day, daysInMonth(year, month))})) return;
    }
}

bool validDate(const Date& d) {
    return d.month >= 1 && d.month <= 12 && d.day >= 1 && d.day <= daysInMonth(d.year, d.month);
}

}  // namespace

int64_t dayNumber(const Date& d) {
    // Days from civil: the year taken from March, so that the leap day ends it.
    const int64_t y = int64_t{d.year} - (d.month <= 2 ? 1 : 0);
    // Floor division, so years before 0 fall into the era below rather than rounding toward zero.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t mp = (d.month + 9) % 12;
    const int64_t doy = (153 * mp + 2) / 5 + d.day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Example: 1970-03-01 gives y 1970, era 4, yoe 370, doy 0, doe 135139, and 584388 + 135139 -
    // 719468 = 59, the days of January and February 1970.
    return era * 146097 + doe - 719468;
}

Date dateOfDayNumber(int64_t n) {
    n += 719468;
    const int64_t era = (n >= 0 ? n : n - 146096) / 146097;
    const int64_t doe = n - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t day = doy - (153 * mp + 2) / 5 + 1;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    const int64_t year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    return {static_cast<int32_t>(year), static_cast<int32_t>(month), static_cast<int32_t>(day)};
}

int32_t weekday(const Date& d) {
    // 1970-01-01 was a Thursday.
    const int64_t n = dayNumber(d);
    // The double modulo keeps the value 0 to 6 for negative day numbers, where C++ % can be
    // negative. Day 0 gives 4 and day -1 gives 3.
    return static_cast<int32_t>(((n + 3) % 7 + 7) % 7) + 1;
}

bool isLeapYear(int32_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int32_t daysInMonth(int32_t year, int32_t month) {
    static constexpr int32_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // An out-of-range month gives 0, which then fails validDate's day check.
    if (month < 1 || month > 12) return 0;
    if (month == 2 && isLeapYear(year)) return 29;
    return kDays[month - 1];
}

bool isEntryDay(const Date& d) {
    // validDate goes first, so dayNumber only sees real calendar dates.
    return validDate(d) && dayNumber(d) >= dayNumber(kFirstEntryDay) &&
           dayNumber(d) <= dayNumber(kLastEntryDay);
}

const char* repeatProblem(const Repeat& r) {
    // parseRule in recurring_rules.cpp matches each name returned here as text to pick the field
    // it reports. A new or renamed name must be matched there too.
    if (r.every < 1 || r.every > kMostEvery) return "every";
    // Month and Year rules accept day 31 for any month; shorter months clamp it during the walk.
    if (r.unit == RepeatUnit::Week ? (r.day < 1 || r.day > 7) : (r.day < 1 || r.day > 31)) {
        return "day";
    }
    if (r.unit == RepeatUnit::Year && (r.month < 1 || r.month > 12)) return "month";
    if (!isEntryDay(r.start)) return "start";
    if (r.end && (!isEntryDay(*r.end) || dateBefore(*r.end, r.start))) return "end";
    if (r.count < 0) return "count";
    return nullptr;
}

std::vector<Date> occurrences(const Repeat& r, const std::optional<Date>& after, const Date& upTo,
                              size_t limit) {
    std::vector<Date> out;
    if (repeatProblem(r) || limit == 0) return out;
    // Without `after`, INT64_MIN lets every occurrence through.
    const int64_t from = after ? dayNumber(*after) : INT64_MIN;
    const int64_t to = dayNumber(upTo);
    // The walk still numbers dates on or before `after`, so the count limits occurrences from the
    // start, not from `after`.
    walkOccurrences(r, [&](const Date& d) {
        const int64_t n = dayNumber(d);
        if (n > to) return false;
        if (n > from) out.push_back(d);
        return out.size() < limit;
    });
    return out;
}

std::optional<Date> nextOccurrence(const Repeat& r, const std::optional<Date>& after) {
    std::vector<Date> next = occurrences(r, after, kLastEntryDay, 1);
    if (next.empty()) return std::nullopt;
    return next.front();
}

bool isOccurrence(const Repeat& r, const Date& d) {
    if (!validDate(d)) return false;
    // Asking for the first occurrence after the day before `d`, up to `d`, returns `d` itself
    // exactly when it is one.
    const std::vector<Date> at = occurrences(r, Date(dateOfDayNumber(dayNumber(d) - 1)), d, 1);
    return !at.empty() && at.front() == d;
}

}  // namespace ledger
