#pragma once

// The preview of an import: one row for each entry the file would add (time, kind, counterparty,
// item, amount, account, category), each with a tick, an account that can be changed among the
// ledger's and a category among those of its mode; a transfer shows both its accounts and keeps
// them. Below them the rows left out, each with why. Many rows can be selected and given one
// account or one category at once, a category can be added from here, and one click makes a rule
// ("以后 滴滴 都记为 交通开支") that the rows of this bill follow at once and later imports too.
// A row the user unticked at an import before comes unticked. The window adds the ticked rows
// only once the user confirms.

#include <QDialog>
#include <functional>
#include <string>
#include <vector>

#include "exchange/import_plan.h"
#include "ledger/entries/entry.h"
#include "ledger/settings/category_rules.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace ui {

class ImportPreviewDialog : public QDialog {
    Q_OBJECT
  public:
    // `categories` are the ledger's categories and those the import brings (GBK, in file order);
    // `fileName` names the file.
    ImportPreviewDialog(const QString& fileName, const exchange::ImportPlan& plan,
                        std::vector<std::string> categories, QWidget* parent = nullptr);

    // Where a rule made here is kept: true once it is written. Without it, no rule can be made.
    void setRuleSaver(std::function<bool(const ledger::CategoryRule&)> save);

    int rowCount() const;
    void setRowTicked(int row, bool ticked);
    bool rowTicked(int row) const;
    // Sets row `row`'s category (UTF-8); a name that is not one of the row's mode is refused.
    bool setRowCategory(int row, const QString& category);
    QString rowCategory(int row) const;
    // Sets row `row`'s account (UTF-8); refused for a transfer and a name not in the list.
    bool setRowAccount(int row, const QString& account);
    // The account shown: a transfer's as "银行卡 → 微信".
    QString rowAccount(int row) const;
    // What the row is shown as: 开支, 收入, 退款, 手续费 or 转账.
    QString rowKind(int row) const;
    // The accounts offered (UTF-8), in the list's order.
    QStringList accounts() const;
    // The entries of the ticked rows, in file order, with the categories as chosen.
    std::vector<ledger::Entry> tickedEntries() const;
    // The row keys of the unticked and of the ticked rows (exchange::rowKey).
    std::vector<std::string> untickedKeys() const;
    std::vector<std::string> tickedKeys() const;
    // The categories added here (GBK), in the order added.
    const std::vector<std::string>& addedCategories() const { return added_; }
    // The rows listed as left out.
    int leftOutCount() const;

    // The categories offered for an entry of this kind (UTF-8).
    QStringList categoriesOf(bool income) const;

  private:
    // Gives every selected row whose mode offers it the category chosen in the batch box.
    void setSelectedCategory();
    // Puts every selected row that is no transfer into the account chosen in its batch box.
    void setSelectedAccount();
    // Adds the name typed as a category of the current row's mode (its word added when needed).
    void addCategory();
    // Makes the rule the rule button offers and applies it to every row it matches.
    void makeRule();
    // The rule button's text and state for the current row.
    void offerRule();
    void fillBatchBox();
    void tell(const QString& text);

    std::vector<exchange::PlannedEntry> rows_;
    std::vector<std::string> categories_;
    std::vector<std::string> added_;
    std::vector<std::string> accounts_;  // GBK
    std::function<bool(const ledger::CategoryRule&)> saveRule_;
    QTableWidget* table_ = nullptr;
    QTableWidget* leftOut_ = nullptr;
    QComboBox* batchBox_ = nullptr;
    QComboBox* batchAccountBox_ = nullptr;
    QPushButton* batchButton_ = nullptr;
    QLineEdit* newCategory_ = nullptr;
    QPushButton* ruleButton_ = nullptr;
    QLabel* message_ = nullptr;
    std::string ruleWord_;      // GBK: what the rule button would look for
    std::string ruleCategory_;  // GBK
};

}  // namespace ui
