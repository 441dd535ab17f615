#pragma once

// The search window (Ctrl+F on any page): finds entries anywhere in the ledger by a text in their
// item, note or category, optionally within an amount range, a date range and one kind, and lists
// them newest first with the number found and their income and expense totals. A double-click
// on a found entry asks the main window to open the day page on it. Non-modal: the day page stays
// usable beside it, and the list is searched again after this window's own changes to entries.

#include <QAbstractTableModel>
#include <QDialog>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "ledger/entries/entry_changes.h"
#include "ledger/insight/search.h"
#include "ui/report_printer.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace ledger {
class Session;
}

namespace ui {

class AccountBox;

// The found entries, six columns: 日期, 收支, 项目, 金额, 类别, 备注. It keeps every hit as a
// compact reference (ledger::SearchHit) and whole entries only for pages of kSearchPage rows:
// the first page comes with the result, a page scrolled to is fetched in its turn (`fetchPage`)
// and shown when it comes, and only the pages last shown are kept.
class SearchResultModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    using QAbstractTableModel::QAbstractTableModel;
    // Shows `result`'s hits; `fetchPage` is asked, outside any paint, for a page a row of which
    // is to be shown and is not held: it fetches the entries and hands them to setPage.
    void setResult(const ledger::SearchResult& result);
    void setPageFetcher(
        std::function<void(uint64_t generation, size_t page, std::vector<ledger::SearchHit> hits)>
            fetchPage) {
        fetchPage_ = std::move(fetchPage);
    }
    // The entries of `page` for the result of `generation` (an older result's are dropped).
    void setPage(uint64_t generation, size_t page, std::vector<ledger::Entry> entries);
    // The entry of `row` when its page is held (and it was still there when fetched), else null.
    const ledger::Entry* entry(int row) const;
    // Every hit of the result shown, newest first.
    const std::vector<ledger::SearchHit>& hits() const { return hits_; }
    // Pages held now, for tests.
    size_t pagesHeld() const { return pages_.size(); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    void askFor(size_t page) const;

    std::vector<ledger::SearchHit> hits_;
    // Pages held, the one shown last at the back; at most kPagesHeld.
    static constexpr size_t kPagesHeld = 8;
    mutable std::vector<std::pair<size_t, std::vector<ledger::Entry>>> pages_;
    mutable std::vector<size_t> asked_;  // pages asked for and not yet come
    uint64_t generation_ = 0;
    std::function<void(uint64_t, size_t, std::vector<ledger::SearchHit>)> fetchPage_;
};

class SearchWindow : public QDialog, private ledger::EntryChangeListener {
    Q_OBJECT
  public:
    SearchWindow(ledger::Session& session, QWidget* parent);
    ~SearchWindow() override;

    // Fills the text input with `text`, runs the search with the other limits as they stand, and
    // shows the window in front.
    void searchFor(const QString& text);
    // Runs the search the inputs describe. An input that cannot be read (an amount or a date, a
    // range the wrong way round, a text with no GBK form) is marked and named in the summary
    // line, and the list keeps what it showed.
    void runSearch();
    // Shows the window in front with the text input focused and its text selected.
    void showAndFocus();

    SearchResultModel& results() { return model_; }

  signals:
    // A found entry was double-clicked (or Enter pressed on it).
    void entryChosen(const ledger::Entry& e);
    // What 导出 PDF... came to (UTF-8; `error` for a failure), for the window to say.
    void printOutcome(const QString& text, bool error);

  private:
    // The query the inputs describe; nothing, with the input marked and the summary saying why,
    // when one of them cannot be read.
    std::optional<ledger::SearchQuery> readInputs();
    void showResult(const ledger::SearchResult& result);
    void showProblem(QWidget* input, const QString& text);
    void clearMarks();
    void chooseRow(int row);
    // What 打印... and 导出 PDF... print: every found entry, fetched whole in the session's turn,
    // and the summary line; nothing, after saying so, while another piece of work holds the ledger.
    std::optional<ReportDocument> printedDocument();

    // After this session's own changes the list is searched again, so what it shows is what the
    // ledger holds; an import's many changes are one search at their end, and a closed window
    // searches once when it is shown again.
    void entryAdded(const ledger::Entry&) override { changed(); }
    void entryChanged(const ledger::Entry&, const ledger::Entry&) override { changed(); }
    void entryDeleted(const ledger::Entry&) override { changed(); }
    void batchBegun(const std::string&) override { ++batchDepth_; }
    void batchEnded() override {
        --batchDepth_;
        changed();
    }
    void changed();

    ledger::Session& session_;
    SearchResultModel model_;
    // The query the list shows the result of; nothing before the first search.
    std::optional<ledger::SearchQuery> shown_;
    int batchDepth_ = 0;
    // A change came while the window was closed: the list is searched again when it is shown.
    bool stale_ = false;

    QLineEdit* text_ = nullptr;
    QLineEdit* minAmount_ = nullptr;
    QLineEdit* maxAmount_ = nullptr;
    QLineEdit* firstDay_ = nullptr;
    QLineEdit* lastDay_ = nullptr;
    QComboBox* kind_ = nullptr;
    AccountBox* account_ = nullptr;  // 搜索_账户
    QPushButton* searchButton_ = nullptr;
    QTableView* list_ = nullptr;
    QLabel* summary_ = nullptr;
};

}  // namespace ui
