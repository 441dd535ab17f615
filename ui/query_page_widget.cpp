#include "ui/query_page_widget.h"

#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>
#include <filesystem>

#include "ledger/place/ledger_folder.h"
#include "ledger/settings/accounts.h"
#include "ui/account_box.h"
#include "ui/choice_binding.h"
#include "ui/controls.h"
#include "ui/list_models.h"
#include "ui/lunar_date_box.h"
#include "ui/print_actions.h"
#include "ui/report_documents.h"

namespace ui {
namespace {

// The report's expense item column, and the room a caption needs beside its text: the skin's
// padding on either side and the section's border.
constexpr int kExpenseItemColumn = 5;
constexpr int kCaptionPadding = 6;

}  // namespace

QueryPageWidget::QueryPageWidget(ledger::RangeReport& report, ledger::ReportList& reportList,
                                 ledger::TextList& filter, QWidget* parent)
    : QWidget(parent), reportList_(reportList) {
    setUpPage(this, "查");
    makeLabel(this, "标签6", QStringLiteral("起始时间"), {7, 8, 48, 24});
    startBox_ =
        makeDateBox(this, "农历日期框2", QStringLiteral("起始时间"), {55, 8, 200, 24}, font());
    makeLabel(this, "标签7", QStringLiteral("终止时间"), {264, 10, 47, 24});
    endBox_ =
        makeDateBox(this, "农历日期框3", QStringLiteral("终止时间"), {312, 10, 199, 24}, font());
    makeLabel(this, "标签8", QStringLiteral("类别"), {536, 8, 24, 24});
    filterBox_ = makeCombo(this, "组合框3", false, {568, 8, 143, 24});
    filterBox_->setFont(pixelFont(QString(), 16));
    filterBox_->setProperty("tinted", true);
    filterBox_->setAccessibleName(QStringLiteral("查询类别"));
    auto* query = makeButton(this, "按钮3", QStringLiteral("查询"), {735, 8, 48, 24});
    connect(query, &QPushButton::clicked, this, [this, &report] {
        // The printed title names what the list was made of, even after the boxes change.
        queried_ = {startDate(), endDate(), filterBox_->currentText()};
        report.setAccount(accountBox_->account());
        report.run();
    });
    auto* exportButton = makeButton(this, "按钮_导出", QStringLiteral("导出..."), {787, 8, 48, 24});
    connect(exportButton, &QPushButton::clicked, this, &QueryPageWidget::exportRequested);

    auto* reportModel = new ReportListModel(reportList, this);
    reportView_ = makeList(this, "超级列表框_查", reportModel, ReportListModel::kWidths,
                           ledger::kReportColumnCount, 20);
    reportView_->setGeometry(1, 42, 782, 286);
    reportView_->setFont(pixelFont(kSkinTextFamily, 14));
    reportView_->horizontalHeader()->setFont(font());
    reportView_->setIconSize(QSize(16, 15));
    reportView_->setProperty("reportList", true);
    reportView_->setAccessibleName(QStringLiteral("查询结果"));

    new ChoiceBinding(filterBox_, filter, this);

    // The account filter sits at the page's foot, left of the print buttons: the ledger's folder
    // is the print context's, so its list is read from that folder's settings file.
    makeLabel(this, "标签_查询账户", QStringLiteral("账户"), {7, 498, 28, 22});
    accountBox_ = new AccountBox(
        [this] {
            if (!folder_) return ledger::AccountList{};
            const auto settings = std::filesystem::path(folder_()) / ledger::kSettingsFileName;
            return ledger::readAccounts(*files_, settings.string());
        },
        this);
    accountBox_->setObjectName(QStringLiteral("组合框_查询账户"));
    accountBox_->setGeometry(38, 498, 150, 22);

    placeAtPageFoot(makePrintButtons(
        this, this,
        {[this] { return std::optional<ReportDocument>(printedDocument()); },
         [this]() -> store::FileAccess& { return *files_; }, QStringLiteral("收支查询.pdf"),
         [this](const QString& text, bool error) { emit printOutcome(text, error); }}));
}

void QueryPageWidget::setPrintContext(std::function<std::string()> folder,
                                      store::FileAccess* files) {
    folder_ = std::move(folder);
    if (files) files_ = files;
}

ReportDocument QueryPageWidget::printedDocument() const {
    const Queried shown =
        queried_ ? *queried_ : Queried{startDate(), endDate(), filterBox_->currentText()};
    return queryReportDocument(reportList_, shown.start, shown.end, shown.filter,
                               folder_ ? ledgerName(folder_()) : QString());
}

void QueryPageWidget::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // The report takes what the page leaves below its row of controls.
    if (fitted_) reportView_->setGeometry(1, 42, width() - 3, height() - 66);
}

void QueryPageWidget::fitListToPage() {
    fitted_ = true;
    reportView_->setGeometry(1, 42, width() - 3, height() - 66);
    // The defined widths of the first seven columns leave 备注 almost no room in the full view,
    // less still with a vertical scroll bar; the expense item column, the widest with room to
    // spare around its caption, gives up what 备注 needs, so the list fits without a
    // horizontal scroll bar and every caption reads whole. The others keep their widths.
    QHeaderView* h = reportView_->horizontalHeader();
    reportView_->ensurePolished();
    const int last = ledger::kReportColumnCount - 1;
    const int room = reportView_->width() - 2 * reportView_->frameWidth() -
                     reportView_->verticalScrollBar()->sizeHint().width();
    int others = 0;
    for (int c = 0; c < last; ++c) others += ReportListModel::kWidths[c];
    const QString caption = reportView_->model()->headerData(last, Qt::Horizontal).toString();
    // A stretched section never goes below the header's smallest section.
    const int needed = std::max(h->fontMetrics().horizontalAdvance(caption) + kCaptionPadding,
                                h->minimumSectionSize());
    const int lacking = others + needed - room;
    if (lacking > 0) {
        h->resizeSection(kExpenseItemColumn,
                         ReportListModel::kWidths[kExpenseItemColumn] - lacking);
    }
}

std::string QueryPageWidget::account() const { return accountBox_->account(); }

QDate QueryPageWidget::startDate() const { return startBox_->date(); }
QDate QueryPageWidget::endDate() const { return endBox_->date(); }

void QueryPageWidget::setDates(const QDate& start, const QDate& end) {
    startBox_->setDate(start);
    endBox_->setDate(end);
}

}  // namespace ui
