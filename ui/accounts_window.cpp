/*
 * Edits the settings file's list of accounts in a table above three inputs and a row of buttons.
 * accounts_ is the window's copy of the list. Adding, hiding and moving build a changed copy and
 * hand it to write(), which saves it through the session, takes it as accounts_, rebuilds the
 * table with fill() and runs the changed callback. Renaming goes through the session's
 * changeInTurn instead, because entries are rewritten too, and it reloads the list from the
 * session once done. nameProblem() checks a name before adding or renaming.
 */
#include "ui/accounts_window.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ledger/entries/fen.h"
#include "ledger/entries/ledger_open.h"
#include "ledger/entries/ledger_schema.h"
#include "ledger/entries/written_amount.h"
#include "ledger/session/session.h"
#include "ledger/settings/settings_file.h"
#include "ui/controls.h"
#include "ui/gbk_text.h"
#include "ui/inputs.h"

namespace ui {
namespace {

// Not auto-default, so a focused button never becomes the dialog's default that Enter in a field
// would press.
QPushButton* button(QWidget* parent, const char* name, const QString& text) {
    auto* b = named(new QPushButton(text, parent), name, text);
    b->setAutoDefault(false);
    return b;
}

}  // namespace

AccountsWindow::AccountsWindow(ledger::Session& session, std::function<void(const QString&)> tell,
                               std::function<void()> changed, QWidget* parent)
    : QDialog(parent), session_(session), tell_(std::move(tell)), changed_(std::move(changed)) {
    setObjectName(QStringLiteral("账户"));
    setWindowTitle(QStringLiteral("账户"));
    setAccessibleName(windowTitle());
    const ledger::AccountList list = session_.accounts();
    // With no list in the file yet, the window starts from the starter set, which the first write
    // then saves.
    accounts_ = list.inFile ? list.accounts : ledger::starterAccounts();

    table_ = named(new QTableWidget(0, 4, this), "账户_列表", QStringLiteral("账户列表"));
    table_->setHorizontalHeaderLabels({QStringLiteral("名称"), QStringLiteral("类型"),
                                       QStringLiteral("期初余额"), QStringLiteral("隐藏")});
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->horizontalHeader()->setStretchLastSection(true);

    auto* inputs = new QGridLayout;
    inputs->addWidget(new QLabel(QStringLiteral("名称"), this), 0, 0);
    name_ = named(new QLineEdit(this), "账户_名称", QStringLiteral("账户名称"));
    name_->setValidator(new GbkLimitValidator(ledger::kAccountWidth, name_));
    inputs->addWidget(name_, 0, 1);
    inputs->addWidget(new QLabel(QStringLiteral("类型"), this), 0, 2);
    kind_ = named(new QComboBox(this), "账户_类型", QStringLiteral("账户类型"));
    kind_->addItems({QStringLiteral("资产"), QStringLiteral("负债")});
    kind_->setToolTip(QStringLiteral("负债：花呗、信用卡等，余额是欠款"));
    inputs->addWidget(kind_, 0, 3);
    inputs->addWidget(new QLabel(QStringLiteral("期初余额"), this), 0, 4);
    opening_ =
        named(new AmountEdit(kAmountChars, this), "账户_期初", QStringLiteral("期初余额（元）"));
    opening_->setPlaceholderText(QStringLiteral("0"));
    inputs->addWidget(opening_, 0, 5);
    // Only the three input labels exist yet, and each is read out by its own text.
    for (QLabel* l : findChildren<QLabel*>()) l->setAccessibleName(l->text());

    auto* buttons = new QHBoxLayout;
    QPushButton* add = button(this, "账户_添加", QStringLiteral("添加"));
    QPushButton* rename = button(this, "账户_改名", QStringLiteral("改名"));
    rename->setToolTip(QStringLiteral("把选中的账户改为上面的名称"));
    QPushButton* hide = button(this, "账户_隐藏", QStringLiteral("隐藏/显示"));
    hide->setToolTip(QStringLiteral("隐藏的账户不再供选择，已有记录照常计入"));
    QPushButton* up = button(this, "账户_上移", QStringLiteral("上移"));
    QPushButton* down = button(this, "账户_下移", QStringLiteral("下移"));
    QPushButton* close = button(this, "账户_关闭", QStringLiteral("关闭"));
    for (QPushButton* b : {add, rename, hide, up, down, close}) buttons->addWidget(b);
    connect(add, &QPushButton::clicked, this, &AccountsWindow::addAccount);
    connect(rename, &QPushButton::clicked, this, &AccountsWindow::renameAccount);
    connect(hide, &QPushButton::clicked, this, &AccountsWindow::toggleHidden);
    connect(up, &QPushButton::clicked, this, [this] { move(-1); });
    connect(down, &QPushButton::clicked, this, [this] { move(1); });
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(table_);
    layout->addLayout(inputs);
    layout->addLayout(buttons);
    resize(560, 360);
    fill();
}

void AccountsWindow::fill() {
    // The selected row is taken before the rebuild and chosen again if it still exists, so hiding
    // an account keeps its row selected.
    const int kept = chosenRow();
    table_->setRowCount(static_cast<int>(accounts_.size()));
    for (int r = 0; r < table_->rowCount(); ++r) {
        const ledger::Account& a = accounts_[static_cast<size_t>(r)];
        const QString cells[] = {
            fromGbk(a.name),
            a.kind == ledger::AccountKind::Asset ? QStringLiteral("资产") : QStringLiteral("负债"),
            QString::fromStdString(ledger::fenText(a.openingFen)),
            a.hidden ? QStringLiteral("隐藏") : QString()};
        for (int c = 0; c < 4; ++c) table_->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    if (kept >= 0 && kept < table_->rowCount()) table_->selectRow(kept);
}

int AccountsWindow::chosenRow() const {
    const QList<QTableWidgetSelectionRange> ranges = table_->selectedRanges();
    // Selection is single and by whole rows, so the first range's top row is the chosen row; -1
    // when none is chosen.
    return ranges.isEmpty() ? -1 : ranges.first().topRow();
}

QString AccountsWindow::nameProblem(const std::string& name, int row) const {
    ledger::Account a;
    a.name = name;
    // The ledger's own rules for a name come first, then duplicates, compared as exact GBK bytes.
    if (const std::string why = ledger::accountProblem(a); !why.empty()) return fromGbk(why);
    for (size_t i = 0; i < accounts_.size(); ++i) {
        // The row's own name is skipped, so renaming an account to its current name is no clash. A
        // new account passes -1 and is compared with every one.
        if (static_cast<int>(i) != row && accounts_[i].name == name) {
            return QStringLiteral("已有名为“%1”的账户").arg(fromGbk(name));
        }
    }
    return {};
}

bool AccountsWindow::write(const std::vector<ledger::Account>& list) {
    if (!session_.setAccounts(list)) {
        tell_(QStringLiteral("账户没有写入设置文件：%1")
                  .arg(fromGbk(ledger::failureReason(ledger::lastProfileWriteError()))));
        return false;
    }
    // accounts_ changes only after the file is written, and before fill(), which draws from it.
    accounts_ = list;
    fill();
    if (changed_) changed_();
    return true;
}

void AccountsWindow::addAccount() {
    const std::string name = toGbk(name_->text().trimmed());
    if (const QString why = nameProblem(name, -1); !why.isEmpty()) {
        tell_(why);
        return;
    }
    ledger::Account a;
    a.name = name;
    // Index 1 is 负债, the second item the kind box was given.
    a.kind = kind_->currentIndex() == 1 ? ledger::AccountKind::Debt : ledger::AccountKind::Asset;
    // An empty opening balance leaves openingFen as a new Account has it, while text that cannot
    // be read stops the add.
    if (!opening_->text().trimmed().isEmpty()) {
        const std::optional<float> opening =
            ledger::readWrittenAmount(amountGbk(opening_->text().trimmed()));
        if (!opening) {
            tell_(QStringLiteral("期初余额无法读取"));
            return;
        }
        a.openingFen = ledger::toFen(*opening);
    }
    std::vector<ledger::Account> list = accounts_;
    list.push_back(a);
    if (write(list)) {
        name_->clear();
        opening_->clear();
        // The new account is appended, so it is the table's last row.
        table_->selectRow(table_->rowCount() - 1);
    }
}

void AccountsWindow::renameAccount() {
    const int r = chosenRow();
    if (r < 0) {
        tell_(QStringLiteral("请先选择要改名的账户"));
        return;
    }
    const std::string name = toGbk(name_->text().trimmed());
    if (const QString why = nameProblem(name, r); !why.isEmpty()) {
        tell_(why);
        return;
    }
    // The old name is taken before the copy is changed, because the session needs both to rewrite
    // entries.
    const std::string old = accounts_[static_cast<size_t>(r)].name;
    std::vector<ledger::Account> list = accounts_;
    list[static_cast<size_t>(r)].name = name;
    // The settings file and the account of every entry in it, in its turn after any work on the
    // ledger that runs; one undo takes all of it back.
    QPointer<AccountsWindow> alive(this);
    // The session is captured by reference rather than through this, so the rename still runs
    // after the window is closed and deleted. alive then turns null, and only the window's updates
    // are skipped.
    ledger::Session& session = session_;
    session_.changeInTurn([&session, alive, list, old, name] {
        const ledger::Session::RenameOutcome o = session.renameAccount(list, old, name);
        if (!alive) return;
        if (o.status != store::Status::Ok) {
            const QString why = fromGbk(ledger::failureReason(o.status));
            // putBack chooses the wording: whether the parts already changed were all put back or
            // some were left changed.
            alive->tell_(o.putBack ? QStringLiteral("账户“%1”没有改名：%2").arg(fromGbk(old), why)
                                   : QStringLiteral("账户“%1”改名失败：%2；已改的部分没能全部改回，"
                                                    "可用撤销（Ctrl+Z）再试")
                                         .arg(fromGbk(old), why));
        }
        // Reloaded from the session on success and failure alike, so the table shows what the file
        // now holds.
        alive->accounts_ = session.accounts().accounts;
        alive->fill();
        if (o.status == store::Status::Ok) alive->name_->clear();
        if (alive->changed_) alive->changed_();
    });
}

void AccountsWindow::toggleHidden() {
    const int r = chosenRow();
    // With no row chosen, nothing happens and nothing is told.
    if (r < 0) return;
    std::vector<ledger::Account> list = accounts_;
    list[static_cast<size_t>(r)].hidden = !list[static_cast<size_t>(r)].hidden;
    write(list);
}

void AccountsWindow::move(int by) {
    const int r = chosenRow();
    const int to = r + by;
    // Moves out of range are ignored. For example, r=0 with by=-1 gives to=-1, and the last row
    // moved down gives `to` equal to the size.
    if (r < 0 || to < 0 || to >= static_cast<int>(accounts_.size())) return;
    std::vector<ledger::Account> list = accounts_;
    std::swap(list[static_cast<size_t>(r)], list[static_cast<size_t>(to)]);
    // fill() reselected row r, but the moved account is now at `to`, so that row is selected
    // instead.
    if (write(list)) table_->selectRow(to);
}

}  // namespace ui
