/*
 * Runs the query page's range report with no window. CommandWindow stands in for the page,
 * answering its dates and filter and keeping any message; RangeReport fills a ReportList from the
 * store, and that list becomes a document written as PDF. runReport first closes any open end of
 * the range from the entries themselves, then runs the report, treats any message it showed as a
 * failure, and only then writes the file. Failures go to standard error as UTF-8, converted from
 * GBK where the text came from the ledger.
 */
#include "app/report_command.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

#include "ledger/days/range_report.h"
#include "ledger/days/report_list.h"
#include "ledger/days/window_port.h"
#include "ledger/days/work_queue.h"
#include "ledger/entries/gbk.h"
#include "ledger/settings/categories.h"
#include "store/file_access.h"
#include "ui/report_documents.h"
#include "ui/report_printer.h"

namespace app {
namespace {

// The query page's questions, answered from the command line: its two dates and its filter. A
// message the report would show is kept and said on standard error.
class CommandWindow final : public ledger::WindowPort {
  public:
    // Every date is answered at 23:59:59 of its day; changing the day is refused and every
    // yes-or-no question is answered no.
    CommandWindow(ledger::Date start, ledger::Date end, std::string filter)
        : start_(start), end_(end), filter_(std::move(filter)) {}
    ledger::DateTime dayDate() const override { return {start_, 23, 59, 59}; }
    bool setDayDate(const ledger::Date&) override { return false; }
    ledger::DateTime startDate() const override { return {start_, 23, 59, 59}; }
    ledger::DateTime endDate() const override { return {end_, 23, 59, 59}; }
    std::string filterText() const override { return filter_; }
    bool askYesNo(const std::string&, const std::string&) override { return false; }
    // Only the last message shown is kept.
    void showMessage(const std::string& text, ledger::MessageIcon, const std::string&) override {
        message = text;
    }
    void focusItemInput() override {}
    void processEvents() override {}
    // Today at noon, from the system clock.
    ledger::DateTime now() const override {
        const QDate today = QDate::currentDate();
        return {{today.year(), today.month(), today.day()}, 12, 0, 0};
    }

    std::string message;  // GBK

  private:
    ledger::Date start_;
    ledger::Date end_;
    std::string filter_;
};

QDate qdate(const ledger::Date& d) { return QDate(d.year, d.month, d.day); }

// Writes the text and a line feed to standard error as UTF-8 and gives the exit code 1.
int fail(const QString& text) {
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
    return 1;
}

}  // namespace

int runReport(store::RecordStore& store, const ledger::DayRange& days,
              const std::optional<std::string>& category, const QString& pdfPath,
              const std::string& folder, const std::string& account) {
    ledger::StoreEntrySource source(store);
    // An open end: the ledger's first or last day that is a calendar day.
    ledger::DayRange range = days;
    if (!range.first || !range.last) {
        std::optional<ledger::Date> first, last;
        // The walk covers `days` as given, open ends included; an entry whose date is no valid
        // calendar day for QDate is passed over, and the earliest and latest remaining days are
        // kept by dayKey.
        const bool read = source.forEachEntry(days, [&](const ledger::EntryRef& e) {
            if (!qdate(e.date).isValid()) return true;
            if (!first || ledger::dayKey(e.date) < ledger::dayKey(*first)) first = e.date;
            if (!last || ledger::dayKey(e.date) > ledger::dayKey(*last)) last = e.date;
            return true;
        });
        if (!read) {
            return fail(QStringLiteral("无法读取账本：%1")
                            .arg(QString::fromStdString(ledger::gbkToUtf8(
                                store::errorText(store::RecordStore::lastError())))));
        }
        const QDate today = QDate::currentDate();
        const ledger::Date now{today.year(), today.month(), today.day()};
        // First: the earliest entry, else the given last day, else today. Last: the latest entry,
        // else the later of today and the first. An empty ledger with only a first day after today
        // runs from that day to that same day; with both ends open it runs from today to today.
        if (!range.first) range.first = first ? *first : (range.last ? *range.last : now);
        if (!range.last)
            range.last = last ? *last : std::max(now, *range.first, [](auto a, auto b) {
                return ledger::dayKey(a) < ledger::dayKey(b);
            });
    }
    // The category given, or the filter value that stands for every category.
    const std::string filter = category ? *category : std::string(ledger::kAllCategories);
    CommandWindow window(*range.first, *range.last, filter);
    ledger::ReportList list;
    ledger::WorkQueue queue;
    ledger::RangeReport report(store, window, list, queue);
    report.setAccount(account);
    report.run();
    // Any message the report showed counts as a failure, whatever its icon, and no file is
    // written.
    if (!window.message.empty())
        return fail(QString::fromStdString(ledger::gbkToUtf8(window.message)));
    const ui::ReportDocument doc = ui::queryReportDocument(
        list, qdate(*range.first), qdate(*range.last),
        QString::fromStdString(ledger::gbkToUtf8(filter)), ui::ledgerName(folder));
    int pages = 0;
    QString error;
    // Writes through the system file access; pages receives the count printed below.
    if (!ui::writeReportPdf(doc, pdfPath.toStdString(), *store::systemFileAccess(), pages, error)) {
        return fail(QStringLiteral("报表未能写入 %1：%2").arg(pdfPath, error));
    }
    std::printf(
        "%s\n",
        QStringLiteral("报表已写入 %1，共 %2 页").arg(pdfPath).arg(pages).toUtf8().constData());
    // Exit code 1 when standard output cannot be flushed, even though the file was written.
    return std::fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace app
