#pragma once

// The window of the recurring entries (重复记账): every rule of the settings file with its account,
// when it falls due and when next, and the buttons that make, change, pause or resume and remove
// one.
// Keys of the rules' section that cannot be read are named above the list; they stay in the file.

#include <QStringList>
#include <QWidget>
#include <functional>
#include <vector>

#include "ledger/recurring/recurring_rules.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace ledger {
class Session;
}

namespace ui {

struct WindowHooks;

class RecurringWindow : public QWidget {
    Q_OBJECT
  public:
    // The rules of `session`'s settings file; messages and questions go through `hooks`, and the
    // rule window offers `categories`. All outlive the window.
    RecurringWindow(ledger::Session& session, const WindowHooks& hooks,
                    std::function<QStringList()> categories, QWidget* parent);

    // Reads the rules again and shows them, the same row chosen.
    void reload();
    // The rules as shown, in list order.
    const std::vector<ledger::RecurringRule>& rules() const { return rules_; }

  signals:
    // A rule was saved, paused, resumed or removed.
    void rulesChanged();

  private:
    void newRule();
    void editRule();
    void togglePause();
    void removeRule();
    // The rule window on `rule`; 确定 saves it.
    void openRuleDialog(const ledger::RecurringRule& rule);
    void save(ledger::RecurringRule rule);
    const ledger::RecurringRule* chosen() const;
    void showChosen();
    void tell(const QString& text, bool error);

    ledger::Session& session_;
    const WindowHooks& hooks_;
    std::function<QStringList()> categories_;
    std::vector<ledger::RecurringRule> rules_;
    QLabel* damaged_ = nullptr;
    QTableWidget* table_ = nullptr;
    QPushButton* edit_ = nullptr;
    QPushButton* pause_ = nullptr;
    QPushButton* remove_ = nullptr;
};

}  // namespace ui
