/*
 * Shows the recycle bin's entries in a read-only table and carries out restore, permanent removal
 * and emptying on them. Every action and every ledger notification ends in showRows, which rereads
 * the bin into entries_ and rebuilds the model in the same order, so a selected model row indexes
 * entries_ directly. Session notifications are gathered by reloadSoon into one reread on the next
 * event-loop turn. Each action asks through the hooks' message box first, and a failure comes back
 * as a message naming the action and the store's status.
 */
#include "ui/recycle_bin_window.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include "ledger/entries/ledger_open.h"
#include "ledger/entries/value_texts.h"
#include "ledger/session/session.h"
#include "ui/gbk_text.h"
#include "ui/message_boxes.h"
#include "ui/window_hooks.h"

namespace ui {

namespace {

// 恢复回收站记录: the undo history's name for one restore of several entries.
constexpr char kRestoreStep[] = "\xbb\xd6\xb8\xb4\xbb\xd8\xca\xd5\xd5\xbe\xbc\xc7\xc2\xbc";

QString shownPath(const std::string& path) { return QString::fromStdString(path); }

// Statuses whose code is EndOfFile or above in the store's numbering take the ledger's
// write-failure wording, lower ones the store's own error text; either text is GBK and converted
// here.
QString reason(store::Status why) {
    return fromGbk(store::code(why) >= store::code(store::Status::EndOfFile)
                       ? ledger::writeFailureReason(why)
                       : store::errorText(why));
}

}  // namespace

RecycleBinWindow::RecycleBinWindow(ledger::Session& session, const WindowHooks& hooks,
                                   QWidget* parent)
    : QDialog(parent), session_(session), hooks_(hooks) {
    setObjectName(QStringLiteral("回收站"));
    setWindowTitle(QStringLiteral("回收站"));
    setAccessibleName(QStringLiteral("回收站"));
    resize(760, 420);

    // Seven columns, in the order showRows fills each row's cells.
    model_ = new QStandardItemModel(0, 7, this);
    model_->setHorizontalHeaderLabels({QStringLiteral("删除时间"), QStringLiteral("日期"),
                                       QStringLiteral("收支"), QStringLiteral("项目"),
                                       QStringLiteral("金额"), QStringLiteral("类别"),
                                       QStringLiteral("备注")});
    view_ = new QTableView(this);
    view_->setObjectName(QStringLiteral("列表_回收站"));
    view_->setModel(model_);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several rows may be chosen at once; selectedEntries maps each chosen row back to entries_.
    view_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->verticalHeader()->hide();
    view_->horizontalHeader()->setStretchLastSection(true);
    view_->setAccessibleName(QStringLiteral("已删除的记录"));
    view_->setAccessibleDescription(QStringLiteral("最新删除的在最前；可多选"));

    auto makeAction = [this](const char* name, const QString& text, const QString& description) {
        auto* b = new QPushButton(text, this);
        b->setObjectName(QString::fromUtf8(name));
        b->setAccessibleDescription(description);
        // With auto-default off, pressing Enter in the dialog presses none of these buttons, so
        // 彻底删除 or 清空 do not start from a keystroke.
        b->setAutoDefault(false);
        b->setMinimumSize(88, 26);
        return b;
    };
    restore_ =
        makeAction("按钮_恢复", QStringLiteral("恢复"), QStringLiteral("把选中的记录放回账本"));
    remove_ = makeAction("按钮_彻底删除", QStringLiteral("彻底删除"),
                         QStringLiteral("从回收站删除选中的记录，无法恢复"));
    clear_ = makeAction("按钮_清空", QStringLiteral("清空"),
                        QStringLiteral("删除回收站里的全部记录，无法恢复"));
    auto* close = makeAction("按钮_关闭", QStringLiteral("关闭"), QString());
    connect(restore_, &QPushButton::clicked, this, &RecycleBinWindow::restoreSelected);
    connect(remove_, &QPushButton::clicked, this, &RecycleBinWindow::removeSelected);
    connect(clear_, &QPushButton::clicked, this, &RecycleBinWindow::clearAll);
    connect(close, &QPushButton::clicked, this, &QDialog::close);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(restore_);
    buttons->addWidget(remove_);
    buttons->addWidget(clear_);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(view_);
    layout->addLayout(buttons);

    // The first read names an unreadable bin in a message; the window listens only after it, and
    // the destructor stops listening, so the session no longer calls into the window once it is
    // gone.
    reload();
    session_.listen(this);
}

RecycleBinWindow::~RecycleBinWindow() { session_.stopListening(this); }

void RecycleBinWindow::reload() { showRows(true); }

void RecycleBinWindow::reloadSoon() {
    // Several notifications in one turn, such as the entries of a batch and its batchEnded, queue
    // a single reread; the flag is cleared when it runs, so later changes queue again.
    if (reloadQueued_) return;
    reloadQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        reloadQueued_ = false;
        // A hidden window skips the reread, and a failed read here stays silent; reload() shows
        // the bin and names a failure when called.
        if (isVisible()) showRows(false);
    });
}

void RecycleBinWindow::showRows(bool tellFailure) {
    // Rows and entries_ are cleared first, so a failed read leaves an empty table with no old
    // entries for the buttons to act on.
    entries_.clear();
    model_->removeRows(0, model_->rowCount());
    const store::Status s = session_.recycleBin().list(entries_);
    const bool usable = s == store::Status::Ok;
    // The three action buttons work only on a bin that was read; 关闭 stays enabled.
    for (QPushButton* b : {restore_, remove_, clear_}) b->setEnabled(usable);
    if (!usable) {
        if (!tellFailure) return;
        tell(QStringLiteral("回收站文件 %1 无法打开（%2），文件保持原样。")
                 .arg(shownPath(session_.recycleBin().path()), reason(s)));
        return;
    }
    for (const ledger::BinEntry& b : entries_) {
        const ledger::Entry& e = b.entry;
        QList<QStandardItem*> row;
        // The cells follow the header's order; each text is GBK and converted by fromGbk.
        for (const std::string& t :
             {b.deletedAt, ledger::dateText(e.date.year, e.date.month, e.date.day),
              std::string(e.income ? "\xca\xd5\xc8\xeb" : "\xbf\xaa\xd6\xa7"),  // 收入, 开支
              e.item, ledger::amountCellText(e.amount), e.category, e.note}) {
            row.append(new QStandardItem(fromGbk(t)));
        }
        model_->appendRow(row);
    }
    view_->resizeColumnsToContents();
}

std::vector<ledger::BinEntry> RecycleBinWindow::selectedEntries() const {
    std::vector<ledger::BinEntry> chosen;
    for (const QModelIndex& i : view_->selectionModel()->selectedRows()) {
        // Rows outside entries_ are skipped rather than indexed.
        if (i.row() >= 0 && i.row() < static_cast<int>(entries_.size())) {
            chosen.push_back(entries_[static_cast<size_t>(i.row())]);
        }
    }
    return chosen;
}

bool RecycleBinWindow::ask(const QString& text) {
    return hooks_.messageBox({text, kPromptTitle, ledger::MessageIcon::Question, true});
}

void RecycleBinWindow::tell(const QString& text) {
    hooks_.messageBox({text, kPromptTitle, ledger::MessageIcon::Information, false});
}

void RecycleBinWindow::showFailure(const QString& action, store::Status why) {
    tell(QStringLiteral("%1失败：%2").arg(action, reason(why)));
}

void RecycleBinWindow::restoreSelected() {
    const std::vector<ledger::BinEntry> chosen = selectedEntries();
    if (chosen.empty()) return tell(QStringLiteral("请先选中要恢复的记录。"));
    if (!ask(QStringLiteral("把选中的 %1 条记录恢复到账本吗？").arg(chosen.size()))) return;
    // All chosen entries come back as one batch, or none of them.
    session_.restoreFromBin(chosen, kRestoreStep, [this](store::Status s) {
        // The rows are reread and entriesRestored is emitted whatever the status, after any
        // failure message.
        if (s != store::Status::Ok) showFailure(QStringLiteral("恢复"), s);
        reload();
        emit entriesRestored();
    });
}

void RecycleBinWindow::removeSelected() {
    const std::vector<ledger::BinEntry> chosen = selectedEntries();
    if (chosen.empty()) return tell(QStringLiteral("请先选中要彻底删除的记录。"));
    if (!ask(QStringLiteral("彻底删除选中的 %1 条记录吗？删除后无法恢复。").arg(chosen.size())))
        return;
    // Each entry goes by its serial, one call at a time; the first failure stops the loop, entries
    // removed before it stay removed, and the reread shows what is left.
    for (const ledger::BinEntry& b : chosen) {
        const store::Status s = session_.recycleBin().remove(b.entry.serial);
        if (s != store::Status::Ok) {
            showFailure(QStringLiteral("彻底删除"), s);
            break;
        }
    }
    reload();
}

void RecycleBinWindow::clearAll() {
    // An empty bin, as last read, asks nothing and shows nothing; the count in the question is the
    // number of rows last read.
    if (entries_.empty()) return;
    if (!ask(QStringLiteral("清空回收站吗？其中的 %1 条记录将无法恢复。").arg(entries_.size())))
        return;
    if (const store::Status s = session_.recycleBin().clear(); s != store::Status::Ok) {
        showFailure(QStringLiteral("清空"), s);
    }
    reload();
}

}  // namespace ui
