// The program's own lunar table against the lunar calendar library, on every day the date boxes
// accept. The library is only on the systems that build this check.
#if TAMVELO_CHECK_LUNAR_TABLE

#include <gtest/gtest.h>
#include <lunar-date/lunar-date.h>

#include <QDate>
#include <QString>
#include <string>

#include "ui/lunar_calendar.h"

namespace ui {
namespace {

// Checks the program's lunar table, through lunarDayOf, against the lunar calendar library on each
// day from kFirstLunarDay to kLastLunarDay, and checks that days outside that range, or an invalid
// date, give an empty LunarDay. libraryField formats one field of the library date and frees the
// library's string. libraryLunarDay sets that date to a solar day at hour 12 and reads the year,
// month and day back as numbers. One library date object is reused for the whole walk and freed
// after it.
QString libraryField(LunarDate* d, const char* format) {
    gchar* s = lunar_date_strftime(d, format);
    QString text = QString::fromUtf8(s);
    g_free(s);
    return text;
}

LunarDay libraryLunarDay(LunarDate* date, const QDate& d) {
    GError* error = nullptr;
    lunar_date_set_solar_date(date, static_cast<GDateYear>(d.year()),
                              static_cast<GDateMonth>(d.month()), static_cast<GDateDay>(d.day()),
                              12, &error);
    // On a conversion error the empty LunarDay is returned, so that day fails unless the table is
    // empty there too.
    if (error) {
        g_error_free(error);
        return {};
    }
    LunarDay out;
    out.year = libraryField(date, "%(nian)").toInt();
    const QString month = libraryField(date, "%(yue)");
    // A leap month is read with a leading '*': "*4" gives leap true and month 4.
    out.leap = month.startsWith(QLatin1Char('*'));
    out.month = (out.leap ? month.mid(1) : month).toInt();
    out.day = libraryField(date, "%(ri)").toInt();
    return out;
}

std::string describe(const LunarDay& l) {
    return std::to_string(l.year) + "/" + (l.leap ? "leap " : "") + std::to_string(l.month) + "/" +
           std::to_string(l.day);
}

TEST(LunarTable, EveryAcceptedDayMatchesTheLibrary) {
    LunarDate* date = lunar_date_new();
    int days = 0;
    int mismatches = 0;
    for (QDate d = kFirstLunarDay; d <= kLastLunarDay; d = d.addDays(1), ++days) {
        const LunarDay expected = libraryLunarDay(date, d);
        const LunarDay ours = lunarDayOf(d);
        // Every mismatch is counted, but only the first ten are reported.
        if (!(ours == expected) && ++mismatches <= 10) {
            ADD_FAILURE() << d.toString(Qt::ISODate).toStdString() << ": table " << describe(ours)
                          << ", library " << describe(expected);
        }
    }
    lunar_date_free(date);
    EXPECT_EQ(mismatches, 0);
    // 1901-02-19 to 2048-12-31: the whole range was walked, not a part of it.
    EXPECT_EQ(days, 54008);
}

TEST(LunarTable, DaysOutsideTheAcceptedRangeHaveNoLunarDate) {
    for (const QDate& d : {kFirstLunarDay.addDays(-1), kLastLunarDay.addDays(1), QDate()})
        EXPECT_EQ(lunarDayOf(d), LunarDay{}) << d.toString(Qt::ISODate).toStdString();
}

}  // namespace
}  // namespace ui

#endif
