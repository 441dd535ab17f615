#pragma once

// What each page prints: the report documents of the query page, the statistics page and the
// search window, built from what they show. The query page's is also the command line's --report.

#include <QDate>
#include <QString>

#include "ledger/days/report_list.h"
#include "ui/report_printer.h"

class QAbstractItemModel;

namespace ui {

// A model's table as the document's header and rows: the display texts with their spaces
// trimmed, right-aligned where the model aligns them right; the first `columns` columns (all
// when negative).
void takeTable(const QAbstractItemModel& model, ReportDocument& doc, int columns = -1);

// "2026年1月1日 至 2026年12月31日"; an invalid end reads as "最早" or "最晚".
QString rangeText(const QDate& start, const QDate& end);

// The query page's report as it shows it: the day blocks as the table (columns 序号 to 开支金额,
// the ones the report writes), and the range's day counts, totals and averages, its last three
// rows, as the totals lines. The title names the range, the category (`category`, UTF-8) and the
// ledger's folder name.
ReportDocument queryReportDocument(ledger::ReportList& list, const QDate& start, const QDate& end,
                                   const QString& category, const QString& ledger);

}  // namespace ui
