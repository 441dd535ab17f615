#include "ui/day_page_widget.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QToolTip>
#include <algorithm>

#include "ledger/days/day_list.h"
#include "ledger/entries/account_filter.h"
#include "ledger/entries/ledger_schema.h"
#include "ui/choice_binding.h"
#include "ui/controls.h"
#include "ui/gbk_text.h"
#include "ui/inputs.h"
#include "ui/item_completion.h"
#include "ui/list_models.h"
#include "ui/lunar_date_box.h"

namespace ui {
namespace {

// Byte limits of the inputs, counted in GBK.
constexpr int kItemBytes = ledger::kItemWidth;  // 200
constexpr int kNoteBytes = ledger::kNoteWidth;  // 50
// The list's top edge under the inputs, and the room the page leaves below it.
constexpr int kListTop = 110;
constexpr int kListRightMargin = 3;
constexpr int kListBottomMargin = 24;
constexpr int kBudgetLineHeight = 22;

// The item input's preset items.
const char* const kItemPresets[] = {"买菜",     "买米",   "买油",     "买零食",
                                    "买衣服",   "买鞋子", "买家电",   "买日常用品",
                                    "打牌输钱", "工资",   "路上捡钱", "打牌赢钱"};

// The hints of an add that lacks an input, and of a delete without a chosen row.
const QString kMissingItemHint = QStringLiteral("请输入项目");
const QString kMissingAmountHint = QStringLiteral("请输入金额");
const QString kNoRowToDeleteHint = QStringLiteral("请先选择要删除的记录");

// Shows `hint` just below `w`, where the user is looking.
void showHintAt(QWidget* w, const QString& hint) {
    QToolTip::showText(w->mapToGlobal(QPoint(0, w->height())), hint, w);
}

}  // namespace

DayPageWidget::DayPageWidget(ledger::DayPage& dayPage, ledger::LearnedItems& learned,
                             QWidget* parent)
    : QWidget(parent), dayPage_(dayPage), learned_(learned) {
    setUpPage(this, "收支");
    buildControls();
    bindLedger();
}

DayPageWidget::~DayPageWidget() { dayPage_.setObserver(nullptr); }

void DayPageWidget::buildControls() {
    makeLabel(this, "标签1", QStringLiteral("日期"), {7, 8, 32, 24});
    dayBox_ = makeDateBox(this, "农历日期框1", QStringLiteral("日期"), {39, 8, 288, 24}, font());

    previousDay_ = makeButton(this, "按钮_前", QStringLiteral("< 前一天"), {359, 8, 56, 24});
    today_ = makeButton(this, "按钮_今", QStringLiteral("> 今天 <"), {448, 8, 56, 24});
    nextDay_ = makeButton(this, "按钮_后", QStringLiteral("后一天 >"), {536, 8, 63, 24});
    previousDay_->setAccessibleName(QStringLiteral("前一天"));
    today_->setAccessibleName(QStringLiteral("今天"));
    nextDay_->setAccessibleName(QStringLiteral("后一天"));

    transferButton_ = makeButton(this, "按钮_转账", QStringLiteral("转账..."), {607, 8, 64, 24});
    transferButton_->setAccessibleName(QStringLiteral("转账"));
    transferButton_->setAccessibleDescription(
        QStringLiteral("在两个账户之间转钱，不算收入也不算开支"));

    QLabel* hint = makeLabel(this, "标签11", QStringLiteral("说明：双击修改!"), {679, 8, 152, 32});
    hint->setWordWrap(true);
    hint->setProperty("warning", true);
    hint->setProperty("shallowSunken", true);
    hint->setAccessibleName(QStringLiteral("说明：双击修改!"));

    itemCaption_ = makeLabel(this, "标签2", QStringLiteral("收入项目"), {6, 46, 56, 24});
    itemInput_ = makeCombo(this, "组合框1", true, {62, 46, 256, 24});
    for (const char* item : kItemPresets) itemInput_->addItem(QString::fromUtf8(item));
    itemInput_->setCurrentIndex(-1);
    itemInput_->setEditText(QString());
    itemInput_->setFont(inputFont());
    itemInput_->setValidator(new GbkLimitValidator(kItemBytes, itemInput_));
    itemInput_->setAccessibleName(QStringLiteral("项目"));
    std::vector<std::string> presets;
    for (const char* item : kItemPresets) presets.push_back(toGbk(QString::fromUtf8(item)));
    itemCompletion_ = new ItemCompletion(
        itemInput_, learned_,
        [this] { return dayPage_.ledgerMode() == ledger::LedgerMode::Income; }, presets);

    makeLabel(this, "标签5", QStringLiteral("类别"), {327, 48, 24, 24});
    categoryInput_ = makeCombo(this, "组合框2", false, {359, 48, 112, 20});
    categoryInput_->setFont(inputFont());
    categoryInput_->setProperty("tinted", true);
    categoryInput_->setAccessibleName(QStringLiteral("类别"));
    // Shown while the mode has no category to offer, as at a first start.
    categoryInput_->setPlaceholderText(QStringLiteral("无类别"));
    categoryInput_->setToolTip(QStringLiteral("类别可在设置页添加"));

    addButton_ = makeButton(this, "按钮_添", QStringLiteral("添加\n修改"), {495, 48, 55, 56});
    addButton_->setFont(inputFont());
    addButton_->setAccessibleName(QStringLiteral("添加或修改"));
    deleteButton_ = makeButton(this, "按钮_删", QStringLiteral("删除\n记录"), {567, 48, 55, 56});
    deleteButton_->setFont(inputFont());
    deleteButton_->setAccessibleName(QStringLiteral("删除记录"));

    amountCaption_ = makeLabel(this, "标签4", QStringLiteral("收入金额"), {6, 78, 56, 24});
    amountCaption_->setAccessibleName(QStringLiteral("收入金额"));
    // 元 stands beside the amount in both modes.
    makeLabel(this, "标签_元", QStringLiteral("元"), {202, 78, 20, 24});
    amountInput_ = new AmountEdit(kAmountChars, this);
    amountInput_->setObjectName(QStringLiteral("编辑框1"));
    amountInput_->setGeometry(62, 78, 136, 28);
    amountInput_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    amountInput_->setFont(inputFont());
    amountInput_->setPlaceholderText(QStringLiteral("如 12元5"));
    amountInput_->setAccessibleDescription(
        QStringLiteral("可写 12.5、12元5、￥1,200；开支的退款写 -23 或 退款23"));
    amountInput_->setProperty("amount", true);
    amountInput_->setAccessibleName(QStringLiteral("金额（元）"));

    makeLabel(this, "标签9", QStringLiteral("备注"), {230, 80, 24, 24});
    noteInput_ = new QLineEdit(this);
    noteInput_->setObjectName(QStringLiteral("编辑框3"));
    noteInput_->setGeometry(262, 80, 117, 28);
    noteInput_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    noteInput_->setFont(inputFont());
    noteInput_->setValidator(new GbkLimitValidator(kNoteBytes, noteInput_));
    noteInput_->setAccessibleName(QStringLiteral("备注"));

    // The account the money came into or left, under the category.
    // Its font a size below the inputs', so that the box fits above the budget line.
    makeLabel(this, "标签_账户", QStringLiteral("账户"), {383, 80, 24, 24});
    accountInput_ = makeCombo(this, "组合框_账户", false, {409, 80, 80, 24});
    accountInput_->setFont(pixelFont(QString(), 14));
    accountInput_->setAccessibleName(QStringLiteral("账户"));
    accountInput_->setToolTip(QStringLiteral("账户可在设置页的 账户... 中添加"));

    // The mode in the entry area itself, in its colour, not only on the pressed toolbar button.
    modeBadge_ = makeLabel(this, "标签_模式", QString(), {639, 44, 192, 32});
    modeBadge_->setAlignment(Qt::AlignCenter);
    modeBadge_->setProperty("modeBadge", true);
    // The labels the skin repolishes as the mode changes hold the window's face as their own:
    // repolishing gives a label without a font of its own the application's face.
    modeBadge_->setFont(pixelFont(QString(), 14));

    dayTotal_ = makeLabel(this, "标签3", QString(), {639, 80, 192, 24});
    dayTotal_->setProperty("shallowSunken", true);
    dayTotal_->setFont(pixelFont(QString(), 12));
    dayTotal_->setAccessibleName(QStringLiteral("本天合计"));

    budgetLine_ = makeLabel(this, "标签_预算", QString(), {6, 106, 828, 22});
    budgetLine_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    budgetLine_->setProperty("overBudget", true);
    budgetLine_->setAccessibleName(QStringLiteral("预算提醒"));
    budgetLine_->hide();

    dayModel_ = new DayListModel(dayPage_.dayList(), this);
    dayView_ = makeList(this, "超级列表框_收支", dayModel_, DayListModel::kWidths,
                        ledger::kDayColumnCount, 18);
    dayView_->setGeometry(0, kListTop, 790, 290);
    dayView_->setProperty("dayList", true);
    dayView_->setAccessibleName(QStringLiteral("当天记录"));
    dayView_->setAccessibleDescription(QStringLiteral("双击一行可修改该记录"));

    // Plain Tab visits the inputs in the order Enter leads through them.
    setTabOrder(itemInput_, amountInput_);
    setTabOrder(amountInput_, categoryInput_);
    setTabOrder(categoryInput_, noteInput_);
    setTabOrder(noteInput_, accountInput_);
    setTabOrder(accountInput_, addButton_);
    setTabOrder(addButton_, deleteButton_);
    setTabOrder(deleteButton_, dayView_);
    setTabOrder(dayView_, dayBox_);
    setTabOrder(dayBox_, previousDay_);
    setTabOrder(previousDay_, today_);
    setTabOrder(today_, nextDay_);
}

void DayPageWidget::bindLedger() {
    dayPage_.setObserver(this);
    new ChoiceBinding(categoryInput_, dayPage_.entryCategoryChoices(), this);
    new ChoiceBinding(accountInput_, dayPage_.entryAccountChoices(), this);

    connect(previousDay_, &QPushButton::clicked, this, [this] { dayPage_.stepPreviousDay(); });
    connect(today_, &QPushButton::clicked, this, [this] { dayPage_.stepToday(); });
    connect(nextDay_, &QPushButton::clicked, this, [this] { dayPage_.stepNextDay(); });
    connect(addButton_, &QPushButton::clicked, this, &DayPageWidget::requestAdd);
    connect(deleteButton_, &QPushButton::clicked, this, &DayPageWidget::requestDelete);

    connect(itemInput_, &QComboBox::editTextChanged, this, [this](const QString& t) {
        if (!t.isEmpty()) setMissing(itemInput_, QString());
        if (!syncing_) dayPage_.entryInputs().item = toGbk(t);
    });
    connect(amountInput_, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (!t.isEmpty()) setMissing(amountInput_, QString());
        if (!syncing_) dayPage_.entryInputs().amount = amountGbk(t);
    });
    connect(noteInput_, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (!syncing_) dayPage_.entryInputs().note = toGbk(t);
    });
    itemInput_->installEventFilter(this);
    connect(itemCompletion_, &ItemCompletion::chosen, this, &DayPageWidget::takeItem);
    connect(itemCompletion_, &ItemCompletion::leftWithoutChoice, this,
            [this](bool ctrlTab) { onItemKey(ctrlTab ? EntryKey::Tab : EntryKey::Enter); });
    amountInput_->installEventFilter(this);
    categoryInput_->installEventFilter(this);
    noteInput_->installEventFilter(this);
    dayView_->installEventFilter(this);

    connect(dayView_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // Only the user's own choice reaches the ledger: while the ledger changes the rows, the
        // view moves its selection by itself (onto the row after a deleted one).
        if (syncing_ || dayModel_->changingRows()) return;
        QModelIndexList rows = dayView_->selectionModel()->selectedRows();
        dayPage_.dayList().select(rows.isEmpty() ? -1 : rows.first().row());
    });
    connect(dayModel_, &DayListModel::ledgerSelectionChanged, this,
            &DayPageWidget::showLedgerSelection);
    connect(dayView_, &QAbstractItemView::doubleClicked, this, [this] {
        // A transfer is changed in its own window, both accounts at once.
        const int r = dayPage_.dayList().selected();
        if (r >= 0 && dayPage_.dayList().entry(r).isTransfer()) {
            emit transferOpened(dayPage_.dayList().entry(r));
            return;
        }
        dayPage_.beginModify();
    });
    connect(transferButton_, &QPushButton::clicked, this, &DayPageWidget::transferRequested);
    connect(dayBox_, &LunarDateBox::dateChanged, this, [this] { dayPage_.onDayDateChanged(); });
}

void DayPageWidget::fitListToPage() {
    listFitted_ = true;
    placeList();
}

void DayPageWidget::setTopStrip(QWidget* strip) {
    topStrip_ = strip;
    strip->installEventFilter(this);
    placeList();
}

void DayPageWidget::setBottomStrip(QWidget* strip) {
    bottomStrip_ = strip;
    strip->installEventFilter(this);
    placeList();
}

void DayPageWidget::placeList() {
    int top = kListTop;
    if (!budgetLine_->isHidden()) {
        // The over-budget line under the day total pushes what is below it down.
        budgetLine_->setGeometry(6, kListTop - 4, width() - kListRightMargin - 12,
                                 kBudgetLineHeight);
        top += kBudgetLineHeight;
    }
    if (topStrip_ && !topStrip_->isHidden()) {
        const int h = std::max(32, topStrip_->sizeHint().height());
        topStrip_->setGeometry(0, top, width() - kListRightMargin, h);
        top += h + 2;
    }
    int bottom = kListBottomMargin;
    if (bottomStrip_ && !bottomStrip_->isHidden()) {
        const int h = std::max(24, bottomStrip_->sizeHint().height());
        bottom += h + 2;
        bottomStrip_->setGeometry(0, std::max(top + 60, height() - bottom + 2),
                                  width() - kListRightMargin, h);
    }
    if (listFitted_) {
        // The list takes what the page leaves below the inputs, which keep their places.
        dayView_->setGeometry(0, top, width() - kListRightMargin,
                              std::max(60, height() - top - bottom));
    } else {
        dayView_->move(0, top);
    }
}

void DayPageWidget::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    placeList();
}

void DayPageWidget::showStandingBudget(const QString& standing) {
    if (standing == budgetLine_->text() && standing.isEmpty() == budgetLine_->isHidden()) return;
    budgetLine_->setText(standing);
    budgetLine_->setAccessibleDescription(standing);
    budgetLine_->setToolTip(standing);
    budgetLine_->setVisible(!standing.isEmpty());
    placeList();
}

QRect DayPageWidget::selectedRowRect() const {
    const int r = dayPage_.dayList().selected();
    if (r < 0 || !dayView_->isVisible()) return {};
    QRect row = dayView_->visualRect(dayModel_->index(r, 0));
    if (!row.isValid()) return {};
    row.setLeft(0);
    row.setRight(dayView_->viewport()->width() - 1);
    if (!dayView_->viewport()->rect().intersects(row)) return {};
    return QRect(dayView_->viewport()->mapToGlobal(row.topLeft()), row.size());
}

QDate DayPageWidget::dayDate() const { return dayBox_->date(); }
bool DayPageWidget::setDayDate(const QDate& d) { return dayBox_->setDate(d); }
bool DayPageWidget::showDayDate(const QDate& d) { return dayBox_->showDate(d); }
void DayPageWidget::focusItemInput() { itemInput_->setFocus(Qt::OtherFocusReason); }

void DayPageWidget::showLedgerSelection(int row) {
    bool was = syncing_;
    syncing_ = true;
    if (row < 0) {
        dayView_->clearSelection();
    } else {
        dayView_->selectRow(row);
    }
    syncing_ = was;
}

void DayPageWidget::onItemKey(EntryKey) {
    fillLastUse(itemInput_->currentText(), true);
    amountInput_->setFocus(Qt::TabFocusReason);
    // Selected whether or not the window is active (a search window may hold the activation), so
    // that typing replaces an amount filled in from the item's last use.
    amountInput_->selectAll();
}

void DayPageWidget::takeItem(const QString& item) {
    fillLastUse(item, false);
    amountInput_->setFocus(Qt::TabFocusReason);
    amountInput_->selectAll();
}

bool DayPageWidget::fillLastUse(const QString& item, bool intoEmpty) {
    const bool income = dayPage_.ledgerMode() == ledger::LedgerMode::Income;
    std::optional<ledger::ItemUse> use = learned_.lastUse(income, toGbk(item));
    if (!use) return false;
    if (intoEmpty && !amountInput_->text().isEmpty()) return true;
    // A stored amount that does not count (infinity, NaN) is not offered again.
    if (ledger::isUsableAmount(use->amount)) {
        amountInput_->setText(QString::fromStdString(ledger::floatText(use->amount)));
    }
    // A category since removed from the settings stays unchosen rather than chosen wrongly.
    ledger::TextList& categories = dayPage_.entryCategoryChoices();
    for (int i = 0; i < categories.size(); ++i) {
        if (categories.at(i) == use->category) {
            categories.select(i);
            break;
        }
    }
    // So does the account; an entry without one was in the default account.
    const std::string account(ledger::effectiveAccount(use->account));
    ledger::TextList& accounts = dayPage_.entryAccountChoices();
    for (int i = 0; i < accounts.size(); ++i) {
        if (accounts.at(i) == account) {
            accounts.select(i);
            break;
        }
    }
    return true;
}

void DayPageWidget::onAmountKey(EntryKey) {
    // A text that writes no amount is said at once, where it was typed.
    if (!amountInput_->text().trimmed().isEmpty() && !normalisedAmount(amountInput_->text())) {
        amountInput_->checkReadable();
        return;
    }
    // On to the category, so that it is seen (and changed) before the add.
    categoryInput_->setFocus(Qt::TabFocusReason);
}

void DayPageWidget::onCategoryKey(EntryKey) { noteInput_->setFocus(Qt::TabFocusReason); }

void DayPageWidget::requestAdd() {
    // Judged before the ledger runs the add, which clears the inputs once it has added. The
    // ledger is asked even with an input empty: it shows its progress text and adds nothing.
    const ledger::EntryInputs& in = dayPage_.entryInputs();
    const bool noItem = in.item.empty();
    const bool noAmount = in.amount.empty();
    dayPage_.addOrSave();
    if (noAmount) setMissing(amountInput_, kMissingAmountHint);
    if (noItem) setMissing(itemInput_, kMissingItemHint);
    // The first empty input in the order Enter leads through them takes the focus and the hint.
    QWidget* first = noItem     ? static_cast<QWidget*>(itemInput_)
                     : noAmount ? static_cast<QWidget*>(amountInput_)
                                : nullptr;
    if (first) {
        first->setFocus(Qt::OtherFocusReason);
        showHintAt(first, noItem ? kMissingItemHint : kMissingAmountHint);
    }
}

void DayPageWidget::requestDelete() {
    // Without a chosen row there is nothing to ask about.
    if (dayPage_.dayList().selected() < 0) {
        showHintAt(deleteButton_, kNoRowToDeleteHint);
        return;
    }
    dayPage_.deleteEntry();
}

void DayPageWidget::setMissing(QWidget* input, const QString& hint) {
    const bool missing = !hint.isEmpty();
    if (input->property("missing").toBool() == missing) return;
    input->setProperty("missing", missing);
    input->setToolTip(hint);
    repolish(input);
}

void DayPageWidget::onNoteKey(EntryKey key) {
    if (key == EntryKey::Enter) {
        requestAdd();
    } else {
        addButton_->setFocus(Qt::TabFocusReason);
    }
}

// Enter (with any modifier) and Ctrl+Tab reach the key handlers; a plain Tab is the window's.
// The handlers do not take the key: the input handles it as usual afterwards.
bool DayPageWidget::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::KeyPress && watched == dayView_) {
        // Delete on the list deletes the chosen row after the same question as the button.
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Delete && k->modifiers() == Qt::NoModifier) {
            requestDelete();
            return true;
        }
        return QWidget::eventFilter(watched, e);
    }
    if ((watched == topStrip_ || watched == bottomStrip_) &&
        (e->type() == QEvent::Hide || e->type() == QEvent::Show)) {
        placeList();
    }
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        const bool ctrlTab = (k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab) &&
                             (k->modifiers() & Qt::ControlModifier);
        if (enter || ctrlTab) {
            const EntryKey key = enter ? EntryKey::Enter : EntryKey::Tab;
            if (watched == itemInput_) {
                if (itemInput_->view()->isVisible()) return false;  // choosing from the list
                onItemKey(key);
            } else if (watched == amountInput_) {
                onAmountKey(key);
                return true;  // the amount input's own Enter would do nothing more
            } else if (watched == categoryInput_) {
                onCategoryKey(key);
                return true;
            } else if (watched == noteInput_) {
                onNoteKey(key);
            }
        }
    }
    return QWidget::eventFilter(watched, e);
}

void DayPageWidget::textsChanged() {
    dayTotal_->setText(fromGbk(dayPage_.dayTotalText()));
    dayTotal_->setAccessibleDescription(dayTotal_->text());
    // The day total carries the mode's colour, so the mode shows beyond the pressed button.
    const QString mode = dayPage_.ledgerMode() == ledger::LedgerMode::Income
                             ? QStringLiteral("income")
                             : QStringLiteral("expense");
    if (dayTotal_->property("mode").toString() != mode) {
        dayTotal_->setProperty("mode", mode);
        repolish(dayTotal_);
    }
    const QString word =
        mode == QStringLiteral("income") ? QStringLiteral("收入") : QStringLiteral("开支");
    if (modeBadge_->property("mode").toString() != mode) {
        modeBadge_->setProperty("mode", mode);
        modeBadge_->setText(QStringLiteral("正在记：%1").arg(word));
        modeBadge_->setAccessibleName(QStringLiteral("当前模式：%1").arg(word));
        repolish(modeBadge_);
    }
    // Before the first switch the ledger has no captions of its own: the mode the page opened in
    // (expense at a first start) names them.
    const QString itemCaption = dayPage_.itemCaption().empty() ? word + QStringLiteral("项目")
                                                               : fromGbk(dayPage_.itemCaption());
    const QString amountCaption = dayPage_.amountCaption().empty()
                                      ? word + QStringLiteral("金额")
                                      : fromGbk(dayPage_.amountCaption());
    if (itemCaption_->text() != itemCaption) {
        itemCaption_->setText(itemCaption);
        itemCaption_->setAccessibleName(itemCaption);
        amountCaption_->setText(amountCaption);
        amountCaption_->setAccessibleName(amountCaption);
    }
    emit statusTextsChanged();
}

void DayPageWidget::showBudgetNotice(const QString& notice) {
    const bool over = !notice.isEmpty();
    if (!over && !dayTotal_->property("overBudget").toBool()) return;
    dayTotal_->setToolTip(notice);
    dayTotal_->setAccessibleDescription(over ? notice : dayTotal_->text());
    dayTotal_->setProperty("overBudget", over);
    repolish(dayTotal_);
}

void DayPageWidget::accountUsed(ledger::LedgerMode mode, const std::string& account) {
    emit entryAccountUsed(mode, account);
}

void DayPageWidget::inputsChanged() {
    // The program set the texts (an add, a mode switch, a row copied in): nothing was typed.
    itemCompletion_->close();
    bool was = syncing_;
    syncing_ = true;
    const ledger::EntryInputs& in = dayPage_.entryInputs();
    itemInput_->setEditText(fromGbk(in.item));
    amountInput_->setText(fromGbk(in.amount));
    noteInput_->setText(fromGbk(in.note));
    syncing_ = was;
}

}  // namespace ui
