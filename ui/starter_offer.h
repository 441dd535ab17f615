#pragma once

// The day page's one-time offer at a first start, above the day list: a ledger without a
// category can take the starter set (starter_categories.h) with one click, or stay empty.

#include <QFrame>

#include "ledger/entries/text_list.h"
#include "ledger/settings/categories.h"

class QLabel;
class QPushButton;

namespace ui {

class StarterOffer : public QFrame {
    Q_OBJECT
  public:
    // `categories` and `box` (the settings page's category list) outlive the offer.
    StarterOffer(ledger::Categories& categories, ledger::TextList& box, QWidget* parent);

  signals:
    // 使用常用类别 wrote the set (`taken`), or 保持空白 left the file alone; the offer hides.
    // A failed write is said in the offer, which stays, and is not an answer.
    void answered(bool taken);

  private:
    void take();

    ledger::Categories& categories_;
    ledger::TextList& box_;
    QLabel* text_ = nullptr;
};

}  // namespace ui
