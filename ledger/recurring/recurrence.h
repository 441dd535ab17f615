#pragma once

// The calendar of a recurring entry: when it falls due. No file, no clock: plain dates in, plain
// dates out.
//
// Definitions:
// - Occurrence: a date the rule falls on, on or after its start. Occurrences are numbered from 1
//   in date order; a count limits how many there are, an end date which date the last may have.
// - Month end: a rule on day N falls on the month's last day in a month shorter than N days (on
//   the 31st: 2-28 or 2-29, 4-30, 3-31), and on day N again in the next long month.

#include <cstdint>
#include <optional>
#include <vector>

#include "ledger/entries/value_texts.h"

namespace ledger {

enum class RepeatUnit { Month, Week, Year };

struct Repeat {
    RepeatUnit unit = RepeatUnit::Month;
    // Months, weeks or years from one occurrence to the next (1: every month, 3: every quarter).
    int32_t every = 1;
    // Month and Year: the day of the month, 1 to 31. Week: the weekday, 1 Monday to 7 Sunday.
    int32_t day = 1;
    // Year: the month, 1 to 12.
    int32_t month = 1;
    // The first day an occurrence may fall on. Month: the months counted for `every` start at its
    // month; Year: the years counted start at its year.
    Date start;
    // The last day an occurrence may fall on, when set.
    std::optional<Date> end;
    // How many occurrences there are at most; 0: no limit.
    int32_t count = 0;
    bool operator==(const Repeat&) const = default;
};

// Days since 1970-01-01 of a calendar date (proleptic Gregorian), and back.
int64_t dayNumber(const Date& d);
Date dateOfDayNumber(int64_t n);
// 1 Monday to 7 Sunday.
int32_t weekday(const Date& d);
bool isLeapYear(int32_t year);
int32_t daysInMonth(int32_t year, int32_t month);
// Whether `d` is a calendar date the ledger keeps entries on (kFirstEntryDay to kLastEntryDay).
bool isEntryDay(const Date& d);
// Dates compared as the calendar orders them.
inline bool dateBefore(const Date& a, const Date& b) { return dayNumber(a) < dayNumber(b); }

// Why `r` cannot be used, or nullptr when it can: an `every` below 1 or above 120, a day or month
// outside its range, a start or end that is no entry day, an end before the start, a negative
// count.
const char* repeatProblem(const Repeat& r);

// The occurrences of `r` after `after` (none: from the start) up to and including `upTo`, in date
// order, at most `limit` of them. Empty for a rule repeatProblem refuses.
std::vector<Date> occurrences(const Repeat& r, const std::optional<Date>& after, const Date& upTo,
                              size_t limit = 10000);

// The first occurrence after `after` (none: from the start), if the rule has one by kLastEntryDay.
std::optional<Date> nextOccurrence(const Repeat& r, const std::optional<Date>& after);

// Whether `d` is an occurrence of `r`.
bool isOccurrence(const Repeat& r, const Date& d);

}  // namespace ledger
