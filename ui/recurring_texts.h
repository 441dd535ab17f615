#pragma once

// How the window words a recurring rule and a due entry: "每月1日", "每3个月1日", "每周一",
// "每年2月29日"; "每月房租 3000.00元 12月1日".

#include <QString>

#include "ledger/recurring/recurring_book.h"
#include "ledger/recurring/recurring_rules.h"

namespace ui {

// When the rule falls due, with its start, end and count: "每月1日，从2026年1月1日起，共12次".
QString repeatText(const ledger::Repeat& r);
QString scheduleText(const ledger::Repeat& r);
// "12月1日", with the year when it is not `thisYear`'s.
QString shortDateText(const ledger::Date& d, int thisYear);
// A due entry as the list offers it: item, amount, date.
QString dueText(const ledger::DueEntry& due, int thisYear);
// The damaged keys of the rules' section, one per line: "第2条 金额=很多".
QString damagedText(const std::vector<ledger::DamagedKey>& damaged);

}  // namespace ui
