#pragma once

// The query page ("查"): the start and end date boxes, the category filter and the 查询 button,
// and the report list the ledger's RangeReport fills.

#include <QDate>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ledger/days/range_report.h"
#include "ledger/days/report_list.h"
#include "ledger/entries/text_list.h"
#include "store/file_access.h"
#include "ui/report_printer.h"

class QComboBox;
class QTableView;

namespace ui {

class AccountBox;
class LunarDateBox;

class QueryPageWidget : public QWidget {
    Q_OBJECT
  public:
    // Builds the page's controls in their first state, in the font `parent` passes down: the
    // filter shows `filter`, the list shows `reportList`, and 查询 runs `report`. All three
    // outlive the page.
    QueryPageWidget(ledger::RangeReport& report, ledger::ReportList& reportList,
                    ledger::TextList& filter, QWidget* parent);

    // Gives the report list its full place on the page, as startup sizes it.
    void fitListToPage();

    // The start and end date boxes' dates.
    QDate startDate() const;
    QDate endDate() const;
    // Writes `start` into the start box, then `end` into the end box; each box ignores a date it
    // cannot show and queues its date-changed notification for one it can.
    void setDates(const QDate& start, const QDate& end);
    // The account the page's account box has chosen (GBK); empty for every account.
    std::string account() const;

    // Where 打印... and 导出 PDF... take the ledger's folder (its name heads the report) and the
    // file access the PDF is written through; until set, the folder is unnamed and files are
    // written directly through the platform's access.
    void setPrintContext(std::function<std::string()> folder, store::FileAccess* files);
    // The report as the page shows it, as printed, titled with the range and filter of the last
    // 查询 (the boxes' own before the first).
    ReportDocument printedDocument() const;

  signals:
    // 导出...: the user asks to export the range, category and account the page has chosen.
    void exportRequested();
    // What 导出 PDF... came to (UTF-8; `error` for a failure), for the window to say.
    void printOutcome(const QString& text, bool error);

  protected:
    void resizeEvent(QResizeEvent* e) override;

  private:
    ledger::ReportList& reportList_;
    // The range and filter of the last 查询, which the list shows; none before the first.
    struct Queried {
        QDate start;
        QDate end;
        QString filter;
    };
    std::optional<Queried> queried_;
    std::function<std::string()> folder_;
    std::shared_ptr<store::FileAccess> platformFiles_ = store::systemFileAccess();
    store::FileAccess* files_ = platformFiles_.get();
    // Set once startup gave the report its full place; from then on it follows the page's size.
    bool fitted_ = false;
    LunarDateBox* startBox_ = nullptr;  // 农历日期框2
    LunarDateBox* endBox_ = nullptr;    // 农历日期框3
    QComboBox* filterBox_ = nullptr;    // 组合框3
    AccountBox* accountBox_ =
        nullptr;  // 组合框_查询账户: the accounts of the print context's folder
    QTableView* reportView_ = nullptr;  // 超级列表框_查
};

}  // namespace ui
