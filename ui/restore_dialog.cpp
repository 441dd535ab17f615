/*
 * Fills a table with the backups listed for the session's backup folder, one row each showing
 * date, entry count and size, and restores the row the user picks after a yes/no question.
 * fillList reads the list into backups_, whose order matches the table's rows one to one, so the
 * constructor and every outcome refresh both together. restoreChosen hands the restore to the
 * session with a callback that reaches showOutcome only while the dialog still exists, guarded by
 * a QPointer. showOutcome builds the message for the result and lists the folder again.
 */
#include "ui/restore_dialog.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <filesystem>

#include "ledger/entries/ledger_open.h"
#include "ledger/session/session.h"
#include "ledger/session/session_restore.h"
#include "ui/gbk_text.h"
#include "ui/window_hooks.h"

namespace ui {
namespace {

QString shownPath(const std::string& path) {
    return QDir::toNativeSeparators(QString::fromStdString(path));
}

// Year padded to four digits, month and day to two, so month 3 shows as 03.
QString dateText(const ledger::BackupInfo& b) {
    QString day = QStringLiteral("%1-%2-%3")
                      .arg(b.date.year, 4, 10, QChar('0'))
                      .arg(b.date.month, 2, 10, QChar('0'))
                      .arg(b.date.day, 2, 10, QChar('0'));
    // A plain backup shows only its day; a copy made before a restore or a repair also shows its
    // time to the second and which of the two it was.
    if (!b.beforeRestore && !b.beforeRepair) return day;
    return QStringLiteral("%1 %2:%3:%4 %5")
        .arg(day)
        .arg(b.hour, 2, 10, QChar('0'))
        .arg(b.minute, 2, 10, QChar('0'))
        .arg(b.second, 2, 10, QChar('0'))
        .arg(b.beforeRestore ? QStringLiteral("恢复前") : QStringLiteral("修复前"));
}

// Below 1024 bytes the exact count; below 1 MiB kilobytes rounded up, so 1025 bytes shows 2 KB;
// from there megabytes with one decimal, so 1572864 bytes shows 1.5 MB.
QString sizeText(int64_t bytes) {
    if (bytes < 1024) return QStringLiteral("%1 字节").arg(bytes);
    if (bytes < 1024 * 1024) return QStringLiteral("%1 KB").arg((bytes + 1023) / 1024);
    return QStringLiteral("%1 MB").arg(static_cast<double>(bytes) / (1024.0 * 1024.0), 0, 'f', 1);
}

// Every cell is centred vertically; the caller picks the horizontal side. The table takes
// ownership of the item once it is passed to setItem.
QTableWidgetItem* cell(const QString& text, Qt::Alignment align) {
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(align | Qt::AlignVCenter);
    return item;
}

}  // namespace

// Builds the intro, the table and the buttons, then lists the backups at once, so the window opens
// already filled.
RestoreDialog::RestoreDialog(ledger::Session& session, const WindowHooks& hooks, QWidget* parent)
    : QDialog(parent), session_(session), hooks_(hooks) {
    setObjectName(QStringLiteral("窗口_恢复备份"));
    setWindowTitle(QStringLiteral("恢复备份"));
    setAccessibleName(QStringLiteral("恢复备份"));
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(
        QStringLiteral(
            "每天第一次启动时，程序把账本和类别设置复制到 backup 文件夹。"
            "选中一个备份，按“恢复”用它替换现在的账本；现在的账本会先复制到同一文件夹。"),
        this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    // Starts with no rows; fillList sets the row count from the backups it reads.
    list_ = new QTableWidget(0, 3, this);
    list_->setObjectName(QStringLiteral("列表框_备份"));
    list_->setAccessibleName(QStringLiteral("备份列表"));
    list_->setAccessibleDescription(QStringLiteral("每行一个备份：日期、记录数和大小，最新的在前"));
    list_->setHorizontalHeaderLabels(
        {QStringLiteral("日期"), QStringLiteral("记录数"), QStringLiteral("大小")});
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->verticalHeader()->hide();
    list_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    list_->setColumnWidth(1, 80);
    list_->setColumnWidth(2, 90);
    layout->addWidget(list_);

    auto* buttons = new QHBoxLayout;
    restore_ = new QPushButton(QStringLiteral("恢复"), this);
    restore_->setObjectName(QStringLiteral("按钮_恢复"));
    restore_->setAccessibleName(QStringLiteral("恢复选中的备份"));
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("按钮_关闭"));
    for (QPushButton* b : {restore_, close}) b->setMinimumSize(80, 26);
    buttons->addStretch();
    buttons->addWidget(restore_);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    connect(restore_, &QPushButton::clicked, this, &RestoreDialog::restoreChosen);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // A double-click runs the same restore as the button, question included, on the row clicked.
    connect(list_, &QTableWidget::cellDoubleClicked, this, &RestoreDialog::restoreChosen);

    resize(460, 360);
    fillList();
}

// The table's rows follow backups_ index for index, which restoreChosen relies on when it maps the
// current row back to a backup. Setting the count to 0 first drops the old items before the new
// count is set.
void RestoreDialog::fillList() {
    ledger::listBackups(session_.files(), session_.backupFolder(), backups_);
    list_->setRowCount(0);
    list_->setRowCount(static_cast<int>(backups_.size()));
    for (int row = 0; row < static_cast<int>(backups_.size()); ++row) {
        const ledger::BackupInfo& b = backups_[static_cast<size_t>(row)];
        list_->setItem(row, 0, cell(dateText(b), Qt::AlignLeft));
        // A negative entry count marks a backup that could not be read; it shows as 无法读取 instead
        // of a number.
        list_->setItem(row, 1,
                       cell(b.entries < 0 ? QStringLiteral("无法读取") : QString::number(b.entries),
                            Qt::AlignRight));
        list_->setItem(row, 2, cell(sizeText(b.size), Qt::AlignRight));
    }
    // The first row is selected so 恢复 acts on it without a click; with no backups the button is
    // disabled.
    if (!backups_.empty()) list_->selectRow(0);
    restore_->setEnabled(!backups_.empty());
}

// An information or error message with no yes/no choice, unlike the question in restoreChosen,
// which passes true; the value the hook returns is ignored here.
void RestoreDialog::tell(const QString& text, bool error) {
    hooks_.messageBox({text, kPromptTitle,
                       error ? ledger::MessageIcon::Error : ledger::MessageIcon::Information,
                       false});
}

void RestoreDialog::restoreChosen() {
    const int row = list_->currentRow();
    // No selection gives -1, and a row beyond backups_ is refused the same way, with a message.
    if (row < 0 || row >= static_cast<int>(backups_.size())) {
        tell(QStringLiteral("请先选中一个备份。"), true);
        return;
    }
    // Held by value, so the restore and its callback keep this backup even if backups_ is refilled
    // meanwhile.
    const ledger::BackupInfo chosen = backups_[static_cast<size_t>(row)];
    const QString when = dateText(chosen);
    const bool yes = hooks_.messageBox(
        {QStringLiteral("用 %1 的备份替换现在的账本吗？\n\n现在的 Database.edb 和 pz.ini "
                        "会先复制到 backup 文件夹，之后仍可恢复。")
             .arg(when),
         kPromptTitle, ledger::MessageIcon::Question, true});
    if (!yes) return;

    // The hooks' clock gives the restore's stamp, cut to whole seconds.
    const QDateTime now = hooks_.clock();
    const ledger::DateTime stamp{{now.date().year(), now.date().month(), now.date().day()},
                                 now.time().hour(),
                                 now.time().minute(),
                                 now.time().second()};
    // A running report may let this window be used meanwhile: the restore then waits for it, and
    // says how it went when it has run.
    QPointer<RestoreDialog> self(this);
    // The first callback reaches showOutcome only while the dialog exists; the second returns,
    // each time it is called, whether the dialog is still alive.
    session_.restoreBackup(
        chosen, stamp,
        [self, chosen, when](const ledger::RestoreOutcome& outcome) {
            if (self) self->showOutcome(outcome, chosen, when);
        },
        [self] { return !self.isNull(); });
}

// Every result ends by listing the folder again, so a copy kept before the restore shows up as a
// new row.
void RestoreDialog::showOutcome(const ledger::RestoreOutcome& outcome,
                                const ledger::BackupInfo& chosen, const QString& when) {
    using Result = ledger::RestoreOutcome::Result;
    switch (outcome.result) {
        case Result::Restored: {
            // Emitted for every Restored result, even when the settings file stayed as it was or
            // the restored ledger then failed to open.
            emit restored();
            QString text = QStringLiteral("已恢复 %1 的备份。").arg(when);
            if (!outcome.keptDatabase.empty()) {
                text += QStringLiteral("\n\n恢复前的账本已复制为：\n%1")
                            .arg(shownPath(outcome.keptDatabase));
            }
            if (outcome.settingsStatus != store::Status::Ok) {
                text += QStringLiteral("\n\n类别设置文件没有恢复（%1），仍是恢复前的。")
                            .arg(fromGbk(ledger::writeFailureReason(outcome.settingsStatus)));
            }
            if (outcome.status != store::Status::Ok) {
                text += QStringLiteral("\n\n恢复后的账本无法打开：%1")
                            .arg(fromGbk(store::errorText(outcome.status)));
            }
            // Only a restored ledger that cannot be opened makes this an error message; a settings
            // file left unrestored is reported inside an information message.
            tell(text, outcome.status != store::Status::Ok);
            break;
        }
        case Result::OtherInstance:
            tell(QStringLiteral("另一个程序正打开着这个账本，不能恢复备份。\n\n"
                                "请先关闭其他打开这个账本的程序窗口，再恢复。账本没有改动。"),
                 true);
            break;
        case Result::NotALedger:
            // Names the rejected file as the backup folder joined with the backup's database name,
            // in native separators.
            tell(
                QStringLiteral("这个备份不是完整的账本数据库，不能用来恢复：\n%1\n\n账本没有改动。")
                    .arg(shownPath(
                        (std::filesystem::path(session_.backupFolder()) / chosen.databaseName)
                            .string())),
                true);
            break;
        case Result::Failed:
            tell(QStringLiteral("恢复备份失败：%1。\n\n账本没有改动。")
                     .arg(fromGbk(ledger::backupFailureReason(outcome.status))),
                 true);
            break;
    }
    fillList();
}

}  // namespace ui
