// The recurring rules' calendar: every kind of rule against dates worked out by hand, month ends,
// leap years, the start, the end and the count.

#include "ledger/recurring/recurrence.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace ledger {
namespace {

// Builds a month rule on a day of the month. The weekly and yearly builders start from it, so they
// share its every and start. It sets no end and no count.
Repeat monthly(int day, Date start, int every = 1) {
    Repeat r;
    r.unit = RepeatUnit::Month;
    r.day = day;
    r.every = every;
    r.start = start;
    return r;
}

// Only the unit changes, so day now holds a weekday number: 1 for Monday up to 7 for Sunday, the
// scale weekday() returns in the day-number test.
Repeat weekly(int weekday, Date start, int every = 1) {
    Repeat r = monthly(weekday, start, every);
    r.unit = RepeatUnit::Week;
    return r;
}

// Day stays the day of the month, month is added, and every stays 1 unless a case sets it
// afterwards.
Repeat yearly(int month, int day, Date start) {
    Repeat r = monthly(day, start);
    r.unit = RepeatUnit::Year;
    r.month = month;
    return r;
}

// withEnd and withCount take the rule by value and return a changed copy, so they wrap any
// builder's result.
Repeat withEnd(Repeat r, Date end) {
    r.end = end;
    return r;
}

Repeat withCount(Repeat r, int count) {
    r.count = count;
    return r;
}

// Each case is checked three ways: the list from occurrences(), isOccurrence() on each listed
// date, and nextOccurrence() against the first listed date.
TEST(RecurrenceTest, RulesFallOnTheDatesOfTheCalendar) {
    struct Case {
        const char* what;
        Repeat rule;
        // The done mark: dates up to and including it are left out. With the mark on 2026-02-01,
        // monthly on the 1st yields March first.
        std::optional<Date> after;
        // Inclusive: every 3 months from 2026-01-15 with upTo 2027-01-01 still lists 2027-01-01.
        Date upTo;
        std::vector<Date> expected;
    };
    // A count starts at the first date on or after the start. Dates before the done mark use it up
    // too, so a count of 3 with the mark on February 1st leaves only March.
    const Case cases[] = {
        {"monthly on the 1st",
         monthly(1, {2026, 1, 1}),
         {},
         {2026, 4, 30},
         {{2026, 1, 1}, {2026, 2, 1}, {2026, 3, 1}, {2026, 4, 1}}},
        {"on the 31st in a leap year: the month's last day, then the 31st again",
         monthly(31, {2024, 1, 31}),
         {},
         {2024, 5, 31},
         {{2024, 1, 31}, {2024, 2, 29}, {2024, 3, 31}, {2024, 4, 30}, {2024, 5, 31}}},
        {"on the 31st in a common year",
         monthly(31, {2023, 1, 31}),
         {},
         {2023, 3, 31},
         {{2023, 1, 31}, {2023, 2, 28}, {2023, 3, 31}}},
        {"on the 30th over February",
         monthly(30, {2025, 1, 1}),
         {},
         {2025, 3, 30},
         {{2025, 1, 30}, {2025, 2, 28}, {2025, 3, 30}}},
        {"a start after the month's day waits for the next month",
         monthly(10, {2026, 12, 13}),
         {},
         {2027, 2, 10},
         {{2027, 1, 10}, {2027, 2, 10}}},
        {"every 3 months from the start's month",
         monthly(1, {2026, 1, 15}, 3),
         {},
         {2027, 1, 1},
         {{2026, 4, 1}, {2026, 7, 1}, {2026, 10, 1}, {2027, 1, 1}}},
        {"every 2 months on the 31st",
         monthly(31, {2025, 12, 31}, 2),
         {},
         {2026, 6, 30},
         {{2025, 12, 31}, {2026, 2, 28}, {2026, 4, 30}, {2026, 6, 30}}},
        {"yearly on 2-29: the 28th in common years",
         yearly(2, 29, {2023, 1, 1}),
         {},
         {2028, 12, 31},
         {{2023, 2, 28},
          {2024, 2, 29},
          {2025, 2, 28},
          {2026, 2, 28},
          {2027, 2, 28},
          {2028, 2, 29}}},
        {"yearly, this year's date before the start",
         yearly(3, 5, {2026, 3, 6}),
         {},
         {2028, 3, 5},
         {{2027, 3, 5}, {2028, 3, 5}}},
        {"yearly from a 2-29, three times",
         withCount(yearly(2, 29, {2024, 2, 29}), 3),
         {},
         {2030, 1, 1},
         {{2024, 2, 29}, {2025, 2, 28}, {2026, 2, 28}}},
        {"every 4 years on 2-29",
         [] {
             // From 2024, each fourth year is a leap year, so every date falls on the 29th and
             // none is moved to the 28th.
             Repeat r = yearly(2, 29, {2024, 1, 1});
             r.every = 4;
             return r;
         }(),
         {},
         {2033, 1, 1},
         {{2024, 2, 29}, {2028, 2, 29}, {2032, 2, 29}}},
        {"weekly on Monday from a Tuesday",
         weekly(1, {2026, 12, 1}),
         {},
         {2026, 12, 21},
         {{2026, 12, 7}, {2026, 12, 14}, {2026, 12, 21}}},
        {"weekly on the start's own weekday",
         weekly(2, {2026, 12, 1}),
         {},
         {2026, 12, 8},
         {{2026, 12, 1}, {2026, 12, 8}}},
        {"every 2 weeks on Sunday over the year's end",
         weekly(7, {2026, 12, 20}, 2),
         {},
         {2027, 1, 31},
         {{2026, 12, 20}, {2027, 1, 3}, {2027, 1, 17}, {2027, 1, 31}}},
        {"the end date is the last day one may fall on",
         withEnd(monthly(1, {2026, 1, 1}), {2026, 3, 1}),
         {},
         {2026, 12, 31},
         {{2026, 1, 1}, {2026, 2, 1}, {2026, 3, 1}}},
        {"an end date between two occurrences",
         withEnd(weekly(5, {2026, 12, 1}), {2026, 12, 10}),
         {},
         {2026, 12, 31},
         {{2026, 12, 4}}},
        {"a count of 2",
         withCount(monthly(1, {2026, 1, 1}), 2),
         {},
         {2030, 1, 1},
         {{2026, 1, 1}, {2026, 2, 1}}},
        {"the count counts from the first date on or after the start",
         withCount(monthly(1, {2026, 1, 15}), 2),
         {},
         {2030, 1, 1},
         {{2026, 2, 1}, {2026, 3, 1}}},
        {"the count counts dates before the done mark too",
         withCount(monthly(1, {2026, 1, 1}), 3),
         Date{2026, 2, 1},
         {2030, 1, 1},
         {{2026, 3, 1}}},
        {"after a done mark",
         monthly(1, {2026, 1, 1}),
         Date{2026, 2, 1},
         {2026, 4, 1},
         {{2026, 3, 1}, {2026, 4, 1}}},
        {"a done mark between two dates",
         monthly(10, {2026, 1, 1}),
         Date{2026, 2, 15},
         {2026, 4, 9},
         {{2026, 3, 10}}},
        {"nothing before the first date", monthly(20, {2026, 12, 1}), {}, {2026, 12, 19}, {}},
        {"nothing after the ledger's last day",
         yearly(12, 31, {2047, 1, 1}),
         {},
         {2060, 1, 1},
         {{2047, 12, 31}, {2048, 12, 31}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(occurrences(c.rule, c.after, c.upTo), c.expected) << c.what;
        for (const Date& d : c.expected) EXPECT_TRUE(isOccurrence(c.rule, d)) << c.what;
        if (!c.expected.empty()) {
            // A case with no expected dates has no first date to compare, so its nextOccurrence()
            // result goes unchecked.
            EXPECT_EQ(nextOccurrence(c.rule, c.after), c.expected.front()) << c.what;
        }
    }
}

TEST(RecurrenceTest, DatesNextToAnOccurrenceAreNone) {
    const Repeat r = monthly(31, {2024, 1, 31});
    // From 2024-01-31 on the 31st, February's date is the 29th in this leap year, so the 28th
    // beside it is not one.
    EXPECT_FALSE(isOccurrence(r, {2024, 2, 28}));
    EXPECT_FALSE(isOccurrence(r, {2024, 3, 30}));
    EXPECT_FALSE(isOccurrence(r, {2023, 12, 31}));  // before the start
    // A count of 1 leaves only 2024-01-31, so the February date drops out.
    EXPECT_FALSE(isOccurrence(withCount(r, 1), {2024, 2, 29}));
    EXPECT_FALSE(isOccurrence(r, {2024, 2, 30}));  // no date
}

TEST(RecurrenceTest, DayNumbersAndWeekdays) {
    // Day numbers count from 1970-01-01 as zero.
    EXPECT_EQ(dayNumber({1970, 1, 1}), 0);
    // 2000 divides by 400, so February 29th lies between: two days.
    EXPECT_EQ(dayNumber({2000, 3, 1}) - dayNumber({2000, 2, 28}), 2);
    // 1900 divides by 100 but not by 400, so there is no February 29th: one day.
    EXPECT_EQ(dayNumber({1900, 3, 1}) - dayNumber({1900, 2, 28}), 1);
    // Walks the ledger's whole date range in steps of 97 days and checks that a number turned into
    // a date and back is unchanged.
    for (int64_t n = dayNumber(kFirstEntryDay); n <= dayNumber(kLastEntryDay); n += 97) {
        EXPECT_EQ(dayNumber(dateOfDayNumber(n)), n);
    }
    EXPECT_EQ(weekday({2026, 12, 13}), 7);  // a Sunday
    EXPECT_EQ(weekday({2026, 12, 1}), 2);
    // Thursday, which is 4 when Monday is 1.
    EXPECT_EQ(weekday({1970, 1, 1}), 4);
}

// For each broken field, repeatProblem() returns that field's name and occurrences() returns
// nothing. A usable rule gets nullptr.
TEST(RecurrenceTest, UnusableRulesAreNamedAndFallOnNothing) {
    struct Case {
        Repeat rule;
        const char* problem;
    };
    Repeat badMonth = yearly(13, 1, {2026, 1, 1});
    // The start case covers both 2026-02-30, which is no date, and 1800, which falls before the
    // ledger's range.
    const Case cases[] = {
        {monthly(0, {2026, 1, 1}), "day"},
        {monthly(32, {2026, 1, 1}), "day"},
        {weekly(8, {2026, 1, 1}), "day"},
        {monthly(1, {2026, 1, 1}, 0), "every"},
        {badMonth, "month"},
        {monthly(1, {2026, 2, 30}), "start"},
        {monthly(1, {1800, 1, 1}), "start"},
        {withEnd(monthly(1, {2026, 2, 1}), {2026, 1, 31}), "end"},
        {withCount(monthly(1, {2026, 2, 1}), -1), "count"},
    };
    for (const Case& c : cases) {
        // Asserted first, so the next line never builds a std::string from a null pointer.
        ASSERT_NE(repeatProblem(c.rule), nullptr) << c.problem;
        EXPECT_EQ(std::string(repeatProblem(c.rule)), c.problem);
        EXPECT_TRUE(occurrences(c.rule, {}, {2030, 1, 1}).empty()) << c.problem;
    }
    // Day 31 is accepted even though most months are shorter, because shorter months move the date
    // to their last day.
    EXPECT_EQ(repeatProblem(monthly(31, {2026, 1, 1})), nullptr);
}

}  // namespace
}  // namespace ledger
