/*
 * Turns recurring rules, due entries and unreadable settings keys into the Chinese texts the
 * windows show. repeatText words the unit, interval and day, and scheduleText adds the start, end
 * and count to it. shortDateText drops the year when it is the given one. dueText and damagedText
 * build list lines from ledger texts converted out of GBK.
 */
#include "ui/recurring_texts.h"

#include <QStringList>

#include "ui/gbk_text.h"

namespace ui {
namespace {

// Index 0 is Monday, so weekday n is kWeekdays[n - 1].
const QString kWeekdays[] = {QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"),
                             QStringLiteral("四"), QStringLiteral("五"), QStringLiteral("六"),
                             QStringLiteral("日")};

QString longDateText(const ledger::Date& d) {
    return QStringLiteral("%1年%2月%3日").arg(d.year).arg(d.month).arg(d.day);
}

}  // namespace

QString repeatText(const ledger::Repeat& r) {
    switch (r.unit) {
        case ledger::RepeatUnit::Month:
            // An interval of 1 drops the number: every 1 on day 5 gives 每月5日, every 3 on day 1
            // gives 每3个月1日.
            return (r.every == 1 ? QStringLiteral("每月")
                                 : QStringLiteral("每%1个月").arg(r.every)) +
                   QStringLiteral("%1日").arg(r.day);
        case ledger::RepeatUnit::Week:
            return (r.every == 1 ? QStringLiteral("每周") : QStringLiteral("每%1周").arg(r.every)) +
                   (r.day >= 1 && r.day <= 7 ? kWeekdays[r.day - 1] : QString::number(r.day));
        case ledger::RepeatUnit::Year:
            return (r.every == 1 ? QStringLiteral("每年") : QStringLiteral("每%1年").arg(r.every)) +
                   QStringLiteral("%1月%2日").arg(r.month).arg(r.day);
    }
    // Reached only for a unit outside the three cases, which gives empty text.
    return {};
}

QString scheduleText(const ledger::Repeat& r) {
    QString text = QStringLiteral("%1，从%2起").arg(repeatText(r), longDateText(r.start));
    if (r.end) text += QStringLiteral("，到%1止").arg(longDateText(*r.end));
    // A count of 0 adds nothing, since 0 means no limit.
    if (r.count > 0) text += QStringLiteral("，共%1次").arg(r.count);
    return text;
}

QString shortDateText(const ledger::Date& d, int thisYear) {
    if (d.year != thisYear) return longDateText(d);
    return QStringLiteral("%1月%2日").arg(d.month).arg(d.day);
}

QString dueText(const ledger::DueEntry& due, int thisYear) {
    return QStringLiteral("%1 %2 %3")
        .arg(fromGbk(due.entry.item), fromGbk(ledger::amountText(due.entry.amount)),
             shortDateText(due.entry.date, thisYear));
}

QString damagedText(const std::vector<ledger::DamagedKey>& damaged) {
    QStringList lines;
    for (const ledger::DamagedKey& d : damaged) {
        // A rule's key is named by its field alone, after the rule's number.
        const std::string field = d.ruleId > 0 ? d.key.substr(d.key.find('.') + 1) : d.key;
        const QString key = d.missing ? QStringLiteral("缺少“%1”").arg(fromGbk(field))
                                      : fromGbk(field) + QLatin1Char('=') + fromGbk(d.value);
        // A missing key reads, for example, 第3条 缺少“项目”. Keys outside any rule appear without the
        // 第…条 prefix.
        lines << (d.ruleId > 0 ? QStringLiteral("第%1条 %2").arg(d.ruleId).arg(key) : key);
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace ui
