#pragma once

// The item box's completion list: as the user types an item, the items this ledger has used in
// the current mode (and the matching presets) drop down below the box. The list only offers:
// Up and Down move onto a line, and Enter, Ctrl+Tab or a click takes the line moved onto; Enter
// with no line moved onto keeps what was typed. Either way the page is told, so the keyboard flow
// goes on to the amount as it does without the list.

#include <QObject>
#include <QString>
#include <functional>

#include "ledger/insight/learned_items.h"

class QComboBox;
class QCompleter;
class QStringListModel;

namespace ui {

class ItemCompletion : public QObject {
    Q_OBJECT
  public:
    // Completes `itemInput` (an editable box) from `learned`, in the mode `incomeMode` tells;
    // `presets` are the box's fixed items (GBK). `learned` outlives this.
    ItemCompletion(QComboBox* itemInput, ledger::LearnedItems& learned,
                   std::function<bool()> incomeMode, const std::vector<std::string>& presets);

    // Closes the list, as when the box's text is set by the program.
    void close();

  signals:
    // The user took `item` from the list: it is now the box's text.
    void chosen(const QString& item);
    // Enter or Ctrl+Tab (`ctrlTab`) closed the list without a line taken; the box keeps what
    // was typed.
    void leftWithoutChoice(bool ctrlTab);

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    void offer(const QString& typed);
    void take(const QString& item);

    QComboBox* itemInput_;
    ledger::LearnedItems& learned_;
    std::function<bool()> incomeMode_;
    QCompleter* completer_ = nullptr;
    QStringListModel* model_ = nullptr;
};

}  // namespace ui
