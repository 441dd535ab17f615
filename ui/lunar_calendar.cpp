/*
 * Converts a Gregorian QDate into a Chinese lunar date and names its parts in Chinese. lunarDayOf
 * picks the table row whose new year falls on or before the date, then walks that year's month
 * lengths to place the day. yearName, zodiacName, monthName and dayName turn the resulting numbers
 * into text by indexing constant name arrays. lunarDateText runs the conversion and joins the
 * names with the Gregorian date. The only shared state is these read-only tables, so the calls can
 * come in any order.
 */
#include "ui/lunar_calendar.h"

#include <array>
#include <cstdint>
#include <iterator>

namespace ui {
namespace {

constexpr std::array<const char*, 10> kStems = {"甲", "乙", "丙", "丁", "戊",
                                                "己", "庚", "辛", "壬", "癸"};
constexpr std::array<const char*, 12> kBranches = {"子", "丑", "寅", "卯", "辰", "巳",
                                                   "午", "未", "申", "酉", "戌", "亥"};
constexpr std::array<const char*, 12> kAnimals = {"鼠", "牛", "虎", "兔", "龙", "蛇",
                                                  "马", "羊", "猴", "鸡", "狗", "猪"};
constexpr std::array<const char*, 12> kMonths = {"正月", "二月", "三月", "四月", "五月", "六月",
                                                 "七月", "八月", "九月", "十月", "冬月", "腊月"};
// Indexed by the units digit of a day, so index 0 holds the word dayName pairs with no digit; days
// 10, 20 and 30 never reach it.
constexpr std::array<const char*, 10> kDigits = {"十", "一", "二", "三", "四",
                                                 "五", "六", "七", "八", "九"};

// One row per lunar year from 1901 to 2048: the Gregorian month and day of its first day (in
// the Gregorian year of the same number), its leap month (0: none), and one bit per month in
// the year's order, the leap month following its own, set when that month has 30 days and clear
// when it has 29. The last year is complete only up to 2048-12-31, the last day the boxes accept.
struct LunarYear {
    std::uint8_t newYearMonth;
    std::uint8_t newYearDay;
    std::uint8_t leapMonth;
    // Bit i, counted from the lowest, gives the length of the month at zero-based place i in the
    // year; a year with a leap month uses 13 bits, one without uses 12.
    std::uint16_t longMonths;
};

constexpr int kFirstLunarYear = 1901;
constexpr LunarYear kLunarYears[] = {
    {2, 19, 0, 0x0752},  {2, 8, 0, 0x0ea5},  {1, 29, 5, 0x164a}, {2, 16, 0, 0x064b},  // 1901
    {2, 4, 0, 0x0a9b},   {1, 25, 4, 0x1556}, {2, 13, 0, 0x056a}, {2, 2, 0, 0x0b59},   // 1905
    {1, 22, 2, 0x1752},  {2, 10, 0, 0x0752}, {1, 30, 6, 0x1b25}, {2, 18, 0, 0x0b25},  // 1909
    {2, 6, 0, 0x0a4b},   {1, 26, 5, 0x14ab}, {2, 14, 0, 0x02ad}, {2, 3, 0, 0x056b},   // 1913
    {1, 23, 2, 0x0b69},  {2, 11, 0, 0x0da9}, {2, 1, 7, 0x1d92},  {2, 20, 0, 0x0e92},  // 1917
    {2, 8, 0, 0x0d25},   {1, 28, 5, 0x1a4d}, {2, 16, 0, 0x0a56}, {2, 5, 0, 0x02b6},   // 1921
    {1, 24, 4, 0x15b5},  {2, 13, 0, 0x06d4}, {2, 2, 0, 0x0ea9},  {1, 23, 2, 0x1e92},  // 1925
    {2, 10, 0, 0x0e92},  {1, 30, 6, 0x0d26}, {2, 17, 0, 0x052b}, {2, 6, 0, 0x0a57},   // 1929
    {1, 26, 5, 0x12d6},  {2, 14, 0, 0x0b5a}, {2, 4, 0, 0x06d4},  {1, 24, 3, 0x0ec9},  // 1933
    {2, 11, 0, 0x0749},  {1, 31, 7, 0x1693}, {2, 19, 0, 0x0a93}, {2, 8, 0, 0x052b},   // 1937
    {1, 27, 6, 0x0a5b},  {2, 15, 0, 0x0aad}, {2, 5, 0, 0x056a},  {1, 25, 4, 0x1b55},  // 1941
    {2, 13, 0, 0x0ba4},  {2, 2, 0, 0x0b49},  {1, 22, 2, 0x1a93}, {2, 10, 0, 0x0a95},  // 1945
    {1, 29, 7, 0x152d},  {2, 17, 0, 0x0536}, {2, 6, 0, 0x0aad},  {1, 27, 5, 0x15aa},  // 1949
    {2, 14, 0, 0x05b2},  {2, 3, 0, 0x0ba5},  {1, 24, 3, 0x1d4a}, {2, 12, 0, 0x0b4a},  // 1953
    {1, 31, 8, 0x0a95},  {2, 18, 0, 0x0a97}, {2, 8, 0, 0x0556},  {1, 28, 6, 0x0ab5},  // 1957
    {2, 15, 0, 0x0ad5},  {2, 5, 0, 0x06d2},  {1, 25, 4, 0x0ea5}, {2, 13, 0, 0x0ea5},  // 1961
    {2, 2, 0, 0x064a},   {1, 21, 3, 0x0c97}, {2, 9, 0, 0x0a9b},  {1, 30, 7, 0x155a},  // 1965
    {2, 17, 0, 0x056a},  {2, 6, 0, 0x0b69},  {1, 27, 5, 0x1752}, {2, 15, 0, 0x0b52},  // 1969
    {2, 3, 0, 0x0b25},   {1, 23, 4, 0x164b}, {2, 11, 0, 0x0a4b}, {1, 31, 8, 0x14ab},  // 1973
    {2, 18, 0, 0x02ad},  {2, 7, 0, 0x05ad},  {1, 28, 6, 0x0b69}, {2, 16, 0, 0x0da9},  // 1977
    {2, 5, 0, 0x0d92},   {1, 25, 4, 0x1d25}, {2, 13, 0, 0x0d25}, {2, 2, 10, 0x1a4d},  // 1981
    {2, 20, 0, 0x0a56},  {2, 9, 0, 0x02b6},  {1, 29, 6, 0x05b5}, {2, 17, 0, 0x06d5},  // 1985
    {2, 6, 0, 0x0ea9},   {1, 27, 5, 0x1e92}, {2, 15, 0, 0x0e92}, {2, 4, 0, 0x0d26},   // 1989
    {1, 23, 3, 0x0a56},  {2, 10, 0, 0x0a57}, {1, 31, 8, 0x14d6}, {2, 19, 0, 0x035a},  // 1993
    {2, 7, 0, 0x06d5},   {1, 28, 5, 0x16c9}, {2, 16, 0, 0x0749}, {2, 5, 0, 0x0693},   // 1997
    {1, 24, 4, 0x152b},  {2, 12, 0, 0x052b}, {2, 1, 0, 0x0a5b},  {1, 22, 2, 0x155a},  // 2001
    {2, 9, 0, 0x056a},   {1, 29, 7, 0x1b55}, {2, 18, 0, 0x0ba4}, {2, 7, 0, 0x0b49},   // 2005
    {1, 26, 5, 0x1a93},  {2, 14, 0, 0x0a95}, {2, 3, 0, 0x052d},  {1, 23, 4, 0x0aad},  // 2009
    {2, 10, 0, 0x0ab5},  {1, 31, 9, 0x15aa}, {2, 19, 0, 0x05d2}, {2, 8, 0, 0x0da5},   // 2013
    {1, 28, 6, 0x1d4a},  {2, 16, 0, 0x0d4a}, {2, 5, 0, 0x0c95},  {1, 25, 4, 0x152e},  // 2017
    {2, 12, 0, 0x0556},  {2, 1, 0, 0x0ab5},  {1, 22, 2, 0x15b2}, {2, 10, 0, 0x06d2},  // 2021
    {1, 29, 6, 0x0ea5},  {2, 17, 0, 0x0725}, {2, 6, 0, 0x064b},  {1, 26, 5, 0x0c97},  // 2025
    {2, 13, 0, 0x0cab},  {2, 3, 0, 0x055a},  {1, 23, 3, 0x0ad6}, {2, 11, 0, 0x0b69},  // 2029
    {1, 31, 11, 0x1752}, {2, 19, 0, 0x0b52}, {2, 8, 0, 0x0b25},  {1, 28, 6, 0x1a4b},  // 2033
    {2, 15, 0, 0x0a4b},  {2, 4, 0, 0x04ab},  {1, 24, 5, 0x055b}, {2, 12, 0, 0x05ad},  // 2037
    {2, 1, 0, 0x0b6a},   {1, 22, 2, 0x1b52}, {2, 10, 0, 0x0d92}, {1, 30, 7, 0x1d25},  // 2041
    {2, 17, 0, 0x0d25},  {2, 6, 0, 0x0a55},  {1, 26, 5, 0x14ad}, {2, 14, 0, 0x00b6},  // 2045
};
// A row's index is its lunar year minus kFirstLunarYear, so the row for 1987 is at index 86.
constexpr int kLunarYearCount = static_cast<int>(std::size(kLunarYears));

// Stem and branch cycle from 4 CE, a 甲子 year.
int cycle(int lunarYear, int n) { return ((lunarYear - 4) % n + n) % n; }

}  // namespace

LunarDay lunarDayOf(const QDate& d) {
    if (!d.isValid() || d < kFirstLunarDay || d > kLastLunarDay) return {};
    // The lunar year that holds `d` began in d's Gregorian year or, before its new year, in the
    // one before.
    int index = d.year() - kFirstLunarYear;
    auto newYearOf = [](int i) {
        return QDate(kFirstLunarYear + i, kLunarYears[i].newYearMonth, kLunarYears[i].newYearDay);
    };
    // The first guard covers a date in the Gregorian year after the last row, which can only
    // belong to the last lunar year.
    if (index >= kLunarYearCount || d < newYearOf(index)) --index;
    // Reached only for a date in 1901 before that year's new year, which lies before every row.
    if (index < 0) return {};
    const LunarYear& year = kLunarYears[index];
    // Zero-based offset of d from the lunar new year; the loop below consumes it one month at a
    // time.
    qint64 day = newYearOf(index).daysTo(d);
    const int months = year.leapMonth ? 13 : 12;
    for (int i = 0; i < months; ++i) {
        const int length = (year.longMonths >> i) & 1 ? 30 : 29;
        // Example: with an offset of 40 and a 30-day first month, 40 >= 30 leaves 10; if the
        // second month has 29 days, 10 < 29 gives month 2, day 11.
        if (day < length) {
            LunarDay out;
            out.year = kFirstLunarYear + index;
            // Months before the leap month keep their number; the leap month repeats the one
            // before it, and the months after it are one behind their place.
            const bool afterLeap = year.leapMonth && i >= year.leapMonth;
            // With leapMonth 6, places 0 to 5 are months 1 to 6, place 6 is month 6 again, flagged
            // leap on the next line, and place 7 is month 7.
            out.month = afterLeap ? i : i + 1;
            out.leap = year.leapMonth && i == year.leapMonth;
            out.day = static_cast<int>(day) + 1;
            return out;
        }
        day -= length;
    }
    // All zero when the offset lies past the year's last month, the same value as an out-of-range
    // date.
    return {};
}

QString yearName(int lunarYear) {
    return QString::fromUtf8(kStems[cycle(lunarYear, 10)]) +
           QString::fromUtf8(kBranches[cycle(lunarYear, 12)]);
}

QString zodiacName(int lunarYear) { return QString::fromUtf8(kAnimals[cycle(lunarYear, 12)]); }

QString monthName(int month, bool leap) {
    if (month < 1 || month > 12) return {};
    return (leap ? QStringLiteral("闰") : QString()) + QString::fromUtf8(kMonths[month - 1]);
}

QString dayName(int day) {
    // 10, 20 and 30 are special cases because the general rule would give 10 and 20 a tens word
    // followed by the digit-0 word, and 30 would index past kTens.
    if (day < 1 || day > 30) return {};
    if (day == 10) return QStringLiteral("初十");
    if (day == 20) return QStringLiteral("二十");
    if (day == 30) return QStringLiteral("三十");
    static const char* const kTens[] = {"初", "十", "廿"};
    // Day 21 takes kTens[21 / 10 = 2] followed by kDigits[21 % 10 = 1].
    return QString::fromUtf8(kTens[day / 10]) + QString::fromUtf8(kDigits[day % 10]);
}

QString lunarDateText(const QDate& d) {
    LunarDay l = lunarDayOf(d);
    // A zero year is the only way lunarDayOf marks an out-of-range or invalid date, and valid
    // lunar years are never zero.
    if (l.year == 0) return {};
    // The Gregorian part uses no zero padding, so 1987-07-26 appears as 1987-7-26.
    return yearName(l.year) + QStringLiteral("年(") + zodiacName(l.year) + QStringLiteral(")") +
           monthName(l.month, l.leap) + dayName(l.day) +
           QStringLiteral(" %1-%2-%3").arg(d.year()).arg(d.month()).arg(d.day());
}

}  // namespace ui
