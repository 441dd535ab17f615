/*
 * Shows the due recurring entries as a checkable list, all ticked at first, and reports the ticks
 * back by position. Row i of the list is built from due_[i], so ticks() and due() line up index by
 * index.
 */
#include "ui/due_entries_dialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/recurring_texts.h"

namespace ui {

DueEntriesDialog::DueEntriesDialog(std::vector<ledger::DueEntry> due, int thisYear, QWidget* parent)
    : QDialog(parent), due_(std::move(due)) {
    setObjectName(QStringLiteral("到期的重复记账"));
    setWindowTitle(QStringLiteral("到期的重复记账"));
    setAccessibleName(windowTitle());
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel(QStringLiteral("以下重复记账已经到期。勾选的记入账本，记在各自的日期；"
                                            "取消勾选的将被跳过，以后不再提醒。"),
                             this);
    intro->setObjectName(QStringLiteral("重复_到期说明"));
    intro->setWordWrap(true);
    intro->setAccessibleName(intro->text());
    layout->addWidget(intro);

    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("重复_到期列表"));
    list_->setAccessibleName(QStringLiteral("到期的重复记账"));
    for (const ledger::DueEntry& d : due_) {
        auto* item = new QListWidgetItem(dueText(d, thisYear), list_);
        // Selectable as well as checkable, so the keyboard can move to a row and toggle it.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Checked);
    }
    // The first row starts current, so keyboard focus lands on an entry rather than on nothing.
    if (list_->count() > 0) list_->setCurrentRow(0);
    layout->addWidget(list_);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* add = buttons->addButton(QStringLiteral("记入"), QDialogButtonBox::AcceptRole);
    add->setObjectName(QStringLiteral("重复_记入"));
    add->setAccessibleName(QStringLiteral("记入勾选的重复记账"));
    // As the default button, 记入 takes Enter.
    add->setDefault(true);
    QPushButton* later =
        buttons->addButton(QStringLiteral("以后再说"), QDialogButtonBox::RejectRole);
    later->setObjectName(QStringLiteral("重复_以后再说"));
    later->setAccessibleName(QStringLiteral("以后再说"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(420, 320);
}

std::vector<bool> DueEntriesDialog::ticks() const {
    std::vector<bool> out;
    for (int i = 0; i < list_->count(); ++i) {
        // One flag per list row in order; the rows are never reordered, so the order stays that of
        // due_.
        out.push_back(list_->item(i)->checkState() == Qt::Checked);
    }
    return out;
}

}  // namespace ui
