#pragma once

// 类别规则: the rules an import follows before anything else when it chooses a row's category (a
// word in the counterparty or item -> a category), listed, changed and removed here. Each change
// is written to the settings file at once (category_rules.h).

#include <QDialog>
#include <string>
#include <vector>

#include "ledger/settings/category_rules.h"
#include "store/file_access.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace ui {

class CategoryRulesWindow : public QDialog {
    Q_OBJECT
  public:
    // `categories` are the ledger's (GBK, in file order); the rules are read from and written to
    // the settings file at `settingsPath` through `files`.
    CategoryRulesWindow(store::FileAccess& files, std::string settingsPath,
                        std::vector<std::string> categories, QWidget* parent = nullptr);

    int ruleCount() const;

  private:
    void reload();
    // 保存: the word and category in the fields, as a new rule or the rule of that word changed.
    void saveRule();
    // 删除: the selected rule.
    void removeRule();
    void showSelected();
    void tell(const QString& text, bool error);

    store::FileAccess& files_;
    std::string path_;
    std::vector<ledger::CategoryRule> rules_;
    QTableWidget* table_ = nullptr;
    QLineEdit* word_ = nullptr;
    QComboBox* category_ = nullptr;
    QLabel* message_ = nullptr;
};

}  // namespace ui
