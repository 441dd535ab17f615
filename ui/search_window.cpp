/*
 * Runs entry searches over the ledger and shows the hits in a paged table model. SearchWindow
 * reads its inputs into a query, runs it through the session's work queue and passes the result to
 * SearchResultModel. The model holds the whole hit list but full entries only for a few pages. A
 * page it does not hold is asked for through a queued call, read in turn by the session and handed
 * back through setPage, tagged with a generation so answers meant for an older result are dropped.
 * The window registers with the session, reruns the shown query in changed(), and builds a
 * printable report from all hits.
 */
#include "ui/search_window.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <memory>

#include "ledger/days/day_page.h"
#include "ledger/days/work_queue.h"
#include "ledger/entries/fen.h"
#include "ledger/entries/ledger_mode.h"
#include "ledger/entries/value_texts.h"
#include "ledger/session/session.h"
#include "ui/account_box.h"
#include "ui/controls.h"
#include "ui/gbk_text.h"
#include "ui/lunar_date_box.h"
#include "ui/print_actions.h"

namespace ui {
namespace {

// The 收支 cell: 收入, 开支, or 转账 for a transfer (stored with the kind of an expense).
QString kindText(const ledger::Entry& e) {
    if (e.isTransfer()) return QStringLiteral("转账");
    return fromGbk(e.income ? ledger::kIncomeWord : ledger::kExpenseWord);
}

constexpr int kColumns = 7;
constexpr int kAmountColumn = 3;
// Widths handed to makeList, in the order of kHeaders; kAmountColumn is the only right-aligned
// column.
const int kWidths[kColumns] = {110, 44, 170, 90, 100, 130, 110};
const QString kHeaders[kColumns] = {
    QStringLiteral("日期"), QStringLiteral("收支"), QStringLiteral("项目"), QStringLiteral("金额"),
    QStringLiteral("类别"), QStringLiteral("备注"), QStringLiteral("账户")};

// The kinds the mode box offers, in its order.
const ledger::SearchKind kKinds[] = {ledger::SearchKind::All, ledger::SearchKind::Income,
                                     ledger::SearchKind::Expense, ledger::SearchKind::Transfer};

QString amountShown(double x) { return fromGbk(ledger::amountText(x)); }

// What the user typed, with full-width digits and signs as their ASCII forms: a Chinese input
// method often types １２.５ for 12.5.
QString typed(const QLineEdit* input) {
    // Trimming after NFKC also drops an ideographic space, which the normalisation folds into an
    // ordinary one.
    return input->text().normalized(QString::NormalizationForm_KC).trimmed();
}

QLineEdit* makeInput(QWidget* parent, const char* name, const QString& accessible,
                     const QString& placeholder) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromUtf8(name));
    e->setAccessibleName(accessible);
    e->setPlaceholderText(placeholder);
    return e;
}

// The buddy lets the label's mnemonic, such as Alt+F for 查找(&F), move focus to its input.
QLabel* caption(QWidget* parent, const QString& text, QWidget* buddy) {
    auto* l = new QLabel(text, parent);
    l->setBuddy(buddy);
    return l;
}

}  // namespace

// ---- the result list ----

void SearchResultModel::setResult(const ledger::SearchResult& result) {
    // Drops the held and pending pages and bumps the generation, so fetches still on their way for
    // the old result are ignored by askFor and setPage. The first page comes with the result, so
    // it is held as page 0 at once.
    beginResetModel();
    hits_ = result.hits;
    pages_.clear();
    asked_.clear();
    ++generation_;
    if (!result.firstPage.empty()) pages_.push_back({0, result.firstPage});
    endResetModel();
}

void SearchResultModel::setPage(uint64_t generation, size_t page,
                                std::vector<ledger::Entry> entries) {
    // An answer for an earlier result is dropped unseen.
    if (generation != generation_) return;
    // No longer pending, so a later scroll can ask for the page again once it has been let go.
    std::erase(asked_, page);
    const size_t first = page * ledger::kSearchPage;
    if (first >= hits_.size()) return;
    // A page fetched twice replaces its old copy. When kPagesHeld pages are held, the front one,
    // looked at least recently, is let go.
    std::erase_if(pages_, [&](const auto& p) { return p.first == page; });
    if (pages_.size() >= kPagesHeld) pages_.erase(pages_.begin());
    pages_.push_back({page, std::move(entries)});
    // The page covers rows page times kSearchPage up to the smaller of the hit count and the next
    // page's first row, minus one; only those rows are repainted.
    const size_t last = std::min(hits_.size(), first + ledger::kSearchPage) - 1;
    emit dataChanged(index(static_cast<int>(first), 0),
                     index(static_cast<int>(last), kColumns - 1));
}

// Returns null when the row is out of range, when its held page is too short, or when its entry
// has serial 0; when the page is not held it asks for it and also returns null.
const ledger::Entry* SearchResultModel::entry(int row) const {
    if (row < 0 || static_cast<size_t>(row) >= hits_.size()) return nullptr;
    const size_t page = static_cast<size_t>(row) / ledger::kSearchPage;
    for (auto it = pages_.begin(); it != pages_.end(); ++it) {
        if (it->first != page) continue;
        const size_t at = static_cast<size_t>(row) % ledger::kSearchPage;
        // Serial 0 marks an entry changed since the search, as printedDocument also treats it, so
        // the row shows empty.
        if (at >= it->second.size() || it->second[at].serial == 0) return nullptr;
        // The page shown last goes to the back, so it is the last to be let go.
        if (std::next(it) != pages_.end()) {
            // Moving the page invalidates it, so the pointer returned is taken from back().
            auto held = std::move(*it);
            pages_.erase(it);
            pages_.push_back(std::move(held));
            return &pages_.back().second[at];
        }
        return &it->second[at];
    }
    askFor(page);
    return nullptr;
}

// Each page is asked for once until setPage answers: asked_ holds the pages pending. The page's
// hits are copied into the call so the fetch does not read hits_, and the queued call checks the
// generation again, so a result replaced meanwhile cancels it.
void SearchResultModel::askFor(size_t page) const {
    // With no fetcher set, rows of pages not held stay empty.
    if (!fetchPage_ || std::find(asked_.begin(), asked_.end(), page) != asked_.end()) return;
    asked_.push_back(page);
    const size_t first = page * ledger::kSearchPage;
    std::vector<ledger::SearchHit> hits(
        hits_.begin() + static_cast<std::ptrdiff_t>(first),
        hits_.begin() +
            static_cast<std::ptrdiff_t>(std::min(hits_.size(), first + ledger::kSearchPage)));
    // Asked while the list paints: the fetch walks the ledger, so it runs after the paint.
    QMetaObject::invokeMethod(
        const_cast<SearchResultModel*>(this),
        [this, generation = generation_, page, hits = std::move(hits)]() mutable {
            if (generation == generation_) fetchPage_(generation, page, std::move(hits));
        },
        Qt::QueuedConnection);
}

int SearchResultModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(hits_.size());
}

int SearchResultModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

// Alignment is given for every cell, even one whose page has not arrived; display and tooltip
// roles give the same text.
QVariant SearchResultModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    if (role == Qt::TextAlignmentRole) {
        return index.column() == kAmountColumn ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                               : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    }
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole) return {};
    // Even in this const method, the lookup may reorder the held pages or queue a fetch.
    const ledger::Entry* held = entry(index.row());
    if (!held) return {};  // its page is on its way
    const ledger::Entry& e = *held;
    switch (index.column()) {
        case 0:
            return fromGbk(ledger::dateText(e.date.year, e.date.month, e.date.day));
        case 1:
            return kindText(e);
        case 2:
            return fromGbk(e.item);
        case kAmountColumn:
            return fromGbk(ledger::amountCellText(e.amount));
        case 4:
            return fromGbk(e.category);
        case 5:
            return fromGbk(e.note);
        default:
            // Column 6: the account.
            return fromGbk(ledger::dayAccountText(e));
    }
}

QVariant SearchResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= kColumns) {
        return {};
    }
    return kHeaders[section];
}

// ---- the window ----

SearchWindow::SearchWindow(ledger::Session& session, QWidget* parent)
    : QDialog(parent), session_(session), model_(this) {
    // A page scrolled to is read in its turn, as the search itself is.
    QPointer<SearchWindow> self(this);
    // The fetch runs in the session's turn and hands the page back with the generation it was
    // asked for; both steps stop if the window is gone.
    model_.setPageFetcher(
        [self](uint64_t generation, size_t page, std::vector<ledger::SearchHit> hits) {
            if (!self) return;
            self->session_.searchInTurn(
                [self, generation, page, hits = std::move(hits)](ledger::EntrySource& source) {
                    if (!self) return;
                    std::vector<ledger::Entry> entries;
                    ledger::fetchHits(source, hits, entries);
                    self->model_.setPage(generation, page, std::move(entries));
                });
        });
    setObjectName(QStringLiteral("搜索窗口"));
    setWindowTitle(QStringLiteral("搜索账目"));
    setAccessibleName(QStringLiteral("搜索账目"));
    // Non-modal, so the other windows stay usable while the results are open.
    setModal(false);

    text_ = makeInput(this, "搜索_文字", QStringLiteral("搜索文字"),
                      QStringLiteral("项目、备注或类别中的文字"));
    searchButton_ = new QPushButton(QStringLiteral("搜索"), this);
    searchButton_->setObjectName(QStringLiteral("搜索_按钮"));
    // Never the default button, so Enter in an input searches through returnPressed alone and not
    // a second time as a click.
    searchButton_->setAutoDefault(false);
    searchButton_->setDefault(false);
    searchButton_->setAccessibleName(QStringLiteral("搜索"));
    searchButton_->setMinimumWidth(72);
    minAmount_ = makeInput(this, "搜索_金额从", QStringLiteral("金额从"), QStringLiteral("不限"));
    maxAmount_ = makeInput(this, "搜索_金额到", QStringLiteral("金额到"), QStringLiteral("不限"));
    firstDay_ = makeInput(this, "搜索_日期从", QStringLiteral("日期从"), QStringLiteral("不限"));
    lastDay_ = makeInput(this, "搜索_日期到", QStringLiteral("日期到"), QStringLiteral("不限"));
    // Date inputs carry the accepted forms as their tooltip; clearMarks puts it back after a
    // problem has replaced it.
    for (QLineEdit* day : {firstDay_, lastDay_}) day->setToolTip(kTypedDateForms);
    kind_ = new QComboBox(this);
    kind_->setObjectName(QStringLiteral("搜索_收支"));
    kind_->setAccessibleName(QStringLiteral("收支"));
    // Same order as kKinds, which readInputs indexes by the current index.
    kind_->addItems({QStringLiteral("全部"), QStringLiteral("收入"), QStringLiteral("开支"),
                     QStringLiteral("转账")});
    kind_->setMinimumWidth(72);
    // The box is given a function that reads the session's accounts.
    account_ = new AccountBox([this] { return session_.accounts(); }, this);
    account_->setObjectName(QStringLiteral("搜索_账户"));
    account_->setMinimumWidth(72);

    list_ = makeList(this, "搜索_结果", &model_, kWidths, kColumns, 20);
    list_->setAccessibleName(QStringLiteral("搜索结果"));
    list_->setAccessibleDescription(QStringLiteral("双击一条账目，在记账页打开它"));
    summary_ = new QLabel(this);
    summary_->setObjectName(QStringLiteral("搜索_合计"));
    summary_->setAccessibleName(QStringLiteral("搜索结果合计"));
    summary_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);

    auto* limits = new QGridLayout;
    limits->addWidget(caption(this, QStringLiteral("查找(&F)："), text_), 0, 0);
    limits->addWidget(text_, 0, 1, 1, 5);
    limits->addWidget(searchButton_, 0, 6);
    limits->addWidget(caption(this, QStringLiteral("金额(&A)："), minAmount_), 1, 0);
    limits->addWidget(minAmount_, 1, 1);
    limits->addWidget(new QLabel(QStringLiteral("至"), this), 1, 2);
    limits->addWidget(maxAmount_, 1, 3);
    limits->addWidget(caption(this, QStringLiteral("收支(&K)："), kind_), 1, 4);
    limits->addWidget(kind_, 1, 5);
    limits->addWidget(caption(this, QStringLiteral("日期(&D)："), firstDay_), 2, 0);
    limits->addWidget(firstDay_, 2, 1);
    limits->addWidget(new QLabel(QStringLiteral("至"), this), 2, 2);
    limits->addWidget(lastDay_, 2, 3);
    limits->addWidget(caption(this, QStringLiteral("账户(&C)："), account_), 2, 4);
    limits->addWidget(account_, 2, 5);
    limits->setColumnStretch(1, 1);
    limits->setColumnStretch(3, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(limits);
    layout->addWidget(list_, 1);
    auto* foot = new QHBoxLayout;
    foot->addWidget(summary_, 1);
    // The print and PDF buttons build their document through printedDocument and report how it
    // went through printOutcome.
    const PrintButtons printing = makePrintButtons(
        this, this,
        {[this] { return printedDocument(); },
         [this]() -> store::FileAccess& { return session_.files(); },
         QStringLiteral("搜索结果.pdf"),
         [this](const QString& text, bool error) { emit printOutcome(text, error); }});
    for (QPushButton* b : {printing.print, printing.pdf}) {
        b->setAutoDefault(false);
        foot->addWidget(b);
    }
    layout->addLayout(foot);
    resize(820, 460);

    // Enter in any input searches; Enter or a double-click on a found entry opens it.
    for (QLineEdit* input : {text_, minAmount_, maxAmount_, firstDay_, lastDay_}) {
        connect(input, &QLineEdit::returnPressed, this, &SearchWindow::runSearch);
    }
    connect(searchButton_, &QPushButton::clicked, this, &SearchWindow::runSearch);
    // Picking a kind or an account searches at once; the typed fields search on Enter.
    connect(kind_, &QComboBox::activated, this, &SearchWindow::runSearch);
    connect(account_, &QComboBox::activated, this, &SearchWindow::runSearch);
    connect(list_, &QTableView::activated, this,
            [this](const QModelIndex& at) { chooseRow(at.row()); });
    auto* find = new QShortcut(QKeySequence::Find, this);
    connect(find, &QShortcut::activated, this, &SearchWindow::showAndFocus);

    // Registered with the session until the destructor unregisters it.
    session_.listen(this);
}

SearchWindow::~SearchWindow() { session_.stopListening(this); }

std::optional<ReportDocument> SearchWindow::printedDocument() {
    // Fetched now or not at all: work that waits its turn would run after the printing has gone.
    struct Fetch {
        bool wanted = true;
        bool fetched = false;
        std::vector<ledger::Entry> entries;
    };
    // Shared so the queued work can still reach it if it runs later. By then wanted is false and
    // nothing is fetched, fetched stays false, and printing is refused.
    auto fetch = std::make_shared<Fetch>();
    session_.readInTurn([fetch, hits = model_.hits()](ledger::EntrySource& source) {
        if (fetch->wanted) fetch->fetched = ledger::fetchHits(source, hits, fetch->entries);
    });
    fetch->wanted = false;
    const std::vector<ledger::Entry>& entries = fetch->entries;
    // Also false when fetchHits reports that it could not read every hit.
    if (!fetch->fetched) {
        emit printOutcome(QStringLiteral("账本正忙或未能读完，请稍后再打印"), true);
        return std::nullopt;
    }
    ReportDocument doc;
    doc.title = QStringLiteral("搜索结果");
    doc.subtitle =
        QStringLiteral("查找“%1”　账本：%2")
            .arg(shown_ ? fromGbk(shown_->text) : QString(), ledgerName(session_.runDirectory()));
    for (int c = 0; c < kColumns; ++c) {
        doc.header << model_.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        doc.rightAligned.push_back(c == kAmountColumn);
    }
    for (const ledger::Entry& e : entries) {
        // An entry changed since the search (serial 0) is left out, as its line would be wrong.
        if (e.serial == 0) continue;
        doc.rows.push_back({fromGbk(ledger::dateText(e.date.year, e.date.month, e.date.day)),
                            kindText(e), fromGbk(e.item), fromGbk(ledger::amountCellText(e.amount)),
                            fromGbk(e.category), fromGbk(e.note),
                            fromGbk(ledger::dayAccountText(e))});
    }
    // The summary label's current text, which is a problem message if the last inputs were
    // refused.
    doc.totals << summary_->text();
    return doc;
}

// A window that was hidden while its query went stale reruns the search when shown again. The text
// is selected so typing replaces it.
void SearchWindow::showAndFocus() {
    const bool wasHidden = !isVisible();
    show();
    if (wasHidden && stale_) changed();
    raise();
    activateWindow();
    text_->setFocus(Qt::ShortcutFocusReason);
    text_->selectAll();
}

void SearchWindow::searchFor(const QString& text) {
    text_->setText(text);
    stale_ = false;  // searched below, with the new text
    showAndFocus();
    runSearch();
}

// Refused inputs leave the shown query and its result as they were; readInputs marks the problem.
void SearchWindow::runSearch() {
    std::optional<ledger::SearchQuery> query = readInputs();
    if (!query) return;
    shown_ = query;
    changed();
}

void SearchWindow::changed() {
    // Nothing to rerun before the first search, and nothing while batchDepth_ is above zero.
    if (!shown_ || batchDepth_ > 0) return;
    if (!isVisible()) {
        stale_ = true;
        return;
    }
    stale_ = false;
    // Through the one queue: a walk never runs inside another piece of work's walk; told of a
    // change while the change's own work runs, the search waits until it has finished.
    QPointer<SearchWindow> self(this);
    session_.searchInTurn([self](ledger::EntrySource& entries) {
        if (!self || !self->shown_) return;
        // The query is read from shown_ when the work runs, so work queued before a newer search
        // still runs the newer query.
        self->showResult(ledger::searchEntries(entries, *self->shown_));
    });
}

std::optional<ledger::SearchQuery> SearchWindow::readInputs() {
    // Old marks go first, so an input fixed since the last search loses its mark. Inputs are
    // checked as text, amounts, dates, and the first problem stops the reading.
    clearMarks();
    ledger::SearchQuery q;
    // Spaces around the text are the typing's, not the text's: the store keeps no trailing ones.
    const auto text = ledger::utf8ToGbk(text_->text().trimmed().toStdString());
    if (!text) {
        showProblem(text_, QStringLiteral("搜索文字含有账本无法记录的字符，没有账目会含有它"));
        return std::nullopt;
    }
    q.text = *text;
    q.account = ledger::AccountFilter(account_->account());
    struct AmountInput {
        QLineEdit* input;
        std::optional<float>& bound;
    };
    for (const AmountInput& a :
         {AmountInput{minAmount_, q.minAmount}, AmountInput{maxAmount_, q.maxAmount}}) {
        const QString t = typed(a.input);
        if (t.isEmpty()) continue;
        // Read as the ledger reads every typed amount.
        const std::optional<double> v = ledger::parseTypedNumber(toGbk(t));
        // Parsed as a double, then narrowed to the float the query holds; a value beyond float's
        // range, such as 1e40, becomes infinite and is refused.
        const auto f = static_cast<float>(v.value_or(0));
        if (!v || !std::isfinite(f)) {
            showProblem(a.input, QStringLiteral("金额应为数字：%1").arg(a.input->text()));
            return std::nullopt;
        }
        // Read as the ledger reads amounts, so a bound of 0.1 takes a stored 0.1.
        a.bound = f;
    }
    // Equal bounds are allowed; only a minimum above the maximum is refused, marked on the upper
    // input.
    if (q.minAmount && q.maxAmount && *q.minAmount > *q.maxAmount) {
        showProblem(maxAmount_, QStringLiteral("金额范围的终点小于起点"));
        return std::nullopt;
    }
    struct DayInput {
        QLineEdit* input;
        std::optional<ledger::Date>& bound;
    };
    for (const DayInput& d : {DayInput{firstDay_, q.days.first}, DayInput{lastDay_, q.days.last}}) {
        const QString t = typed(d.input);
        if (t.isEmpty()) continue;
        const QDate day = LunarDateBox::typedDate(t);
        if (!day.isValid()) {
            showProblem(
                d.input,
                QStringLiteral("日期无法识别：%1。%2").arg(d.input->text(), kTypedDateForms));
            return std::nullopt;
        }
        d.bound = ledger::Date{day.year(), day.month(), day.day()};
    }
    // Compared by dayKey; the same day at both ends is allowed.
    if (q.days.first && q.days.last &&
        ledger::dayKey(*q.days.first) > ledger::dayKey(*q.days.last)) {
        showProblem(lastDay_, QStringLiteral("结束日期早于开始日期"));
        return std::nullopt;
    }
    // currentIndex is -1 when the box is empty; taking the max with 0 maps that to All.
    q.kind = kKinds[std::max(0, kind_->currentIndex())];
    return q;
}

void SearchWindow::showResult(const ledger::SearchResult& result) {
    // The count and sums cover every hit, including those whose pages are not held yet.
    const int count = static_cast<int>(result.hits.size());
    model_.setResult(result);
    QString text = QStringLiteral("共 %1 条，收入 %2，开支 %3")
                       .arg(count)
                       .arg(amountShown(ledger::fenYuan(result.incomeFen)),
                            amountShown(ledger::fenYuan(result.expenseFen)));
    // The warning property, applied through repolish, styles a result whose reading stopped early,
    // and a notice is put before its counts.
    summary_->setProperty("warning", !result.complete);
    if (!result.complete) {
        text = QStringLiteral("读取账本时出错，只列出了出错前找到的账目。") + text;
    }
    summary_->setText(text);
    summary_->setAccessibleDescription(text);
    repolish(summary_);
    if (count > 0) list_->selectRow(0);
}

// Marks the input, puts the message in its tooltip and in the summary, and focuses it; the list
// keeps the previous result.
void SearchWindow::showProblem(QWidget* input, const QString& text) {
    input->setProperty("missing", true);
    input->setToolTip(text);
    repolish(input);
    summary_->setProperty("warning", true);
    summary_->setText(text);
    summary_->setAccessibleDescription(text);
    repolish(summary_);
    input->setFocus(Qt::OtherFocusReason);
}

// Only marked inputs are touched; date inputs get their tooltip of accepted forms back, the others
// an empty one.
void SearchWindow::clearMarks() {
    for (QLineEdit* input : {text_, minAmount_, maxAmount_, firstDay_, lastDay_}) {
        if (!input->property("missing").toBool()) continue;
        input->setProperty("missing", false);
        input->setToolTip(input == firstDay_ || input == lastDay_ ? kTypedDateForms : QString());
        repolish(input);
    }
}

void SearchWindow::chooseRow(int row) {
    // Emitted at once: the pointer points into a held page that a later lookup may move.
    const ledger::Entry* e = model_.entry(row);
    if (!e) return;  // not fetched yet, or gone from the ledger since the search
    emit entryChosen(*e);
}

}  // namespace ui
