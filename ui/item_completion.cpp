#include "ui/item_completion.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStringListModel>

#include "ui/gbk_text.h"

namespace ui {
namespace {

// How many of the learned items the list offers at most; the matching presets follow them.
constexpr size_t kLearnedShown = 50;

// A role the list's lines have no data for.
constexpr int kNoMatchRole = Qt::UserRole + 1;

}  // namespace

ItemCompletion::ItemCompletion(QComboBox* itemInput, ledger::LearnedItems& learned,
                               std::function<bool()> incomeMode,
                               const std::vector<std::string>& presets)
    : QObject(itemInput),
      itemInput_(itemInput),
      learned_(learned),
      incomeMode_(std::move(incomeMode)) {
    learned_.setPresets(presets);
    model_ = new QStringListModel(this);
    completer_ = new QCompleter(model_, this);
    // The list holds exactly what the ledger offers, in its order: items found by their reading
    // initials or in their middle must not be filtered away by a prefix.
    completer_->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    completer_->setCaseSensitivity(Qt::CaseInsensitive);
    completer_->setWrapAround(false);
    // No line is marked before the user moves onto one: the completer would mark the first line
    // the typed text begins, and Enter would then seem to take it. The lines are matched on a role
    // they do not have, so the completer finds none to mark.
    completer_->setCompletionRole(kNoMatchRole);
    // The completer serves the line edit without the line edit knowing it: the box would look a
    // taken text up among its own fixed items (and drop what it does not find there), and the
    // line edit would write the completer's idea of a highlighted line over this one's. The
    // box's own completion from its fixed items is off: this list offers them too.
    itemInput_->setCompleter(nullptr);
    QLineEdit* edit = itemInput_->lineEdit();
    completer_->setWidget(edit);
    QAbstractItemView* popup = completer_->popup();
    popup->setObjectName(QStringLiteral("项目候选"));
    popup->setAccessibleName(QStringLiteral("项目候选"));
    popup->setAccessibleDescription(QStringLiteral("上下键选择，回车确认"));
    popup->setFont(itemInput_->font());
    // Seen before the completer's own filter, so Enter and Tab are this page's.
    popup->installEventFilter(this);

    connect(edit, &QLineEdit::textEdited, this, &ItemCompletion::offer);
    // Moving onto a line shows that whole item in the box.
    connect(completer_, qOverload<const QModelIndex&>(&QCompleter::highlighted), this,
            [this](const QModelIndex& line) {
                itemInput_->lineEdit()->setText(line.data(Qt::EditRole).toString());
            });
    connect(completer_, qOverload<const QModelIndex&>(&QCompleter::activated), this,
            [this](const QModelIndex& line) { take(line.data(Qt::EditRole).toString()); });
}

void ItemCompletion::close() {
    completer_->popup()->hide();
    model_->setStringList({});
}

void ItemCompletion::offer(const QString& typed) {
    QStringList lines;
    for (const ledger::ItemSuggestion& s :
         learned_.complete(incomeMode_(), toGbk(typed), kLearnedShown)) {
        lines.append(fromGbk(s.item));
    }
    model_->setStringList(lines);
    if (lines.isEmpty()) {
        completer_->popup()->hide();
        return;
    }
    completer_->setCompletionPrefix(typed);
    completer_->complete();
}

void ItemCompletion::take(const QString& item) {
    completer_->popup()->hide();
    itemInput_->lineEdit()->setText(item);
    emit chosen(item);
}

bool ItemCompletion::eventFilter(QObject* watched, QEvent* e) {
    if (watched != completer_->popup() || e->type() != QEvent::KeyPress) return false;
    auto* k = static_cast<QKeyEvent*>(e);
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    const bool tab = k->key() == Qt::Key_Tab || k->key() == Qt::Key_Backtab;
    if (!enter && !tab) return false;
    QAbstractItemView* popup = completer_->popup();
    // A line is taken only when the user moved onto it; the line the completer merely marks as
    // the likeliest is not a choice.
    const QModelIndexList moved = popup->selectionModel()->selectedIndexes();
    const bool ctrl = k->modifiers() & Qt::ControlModifier;
    if (tab && !ctrl) {
        // A plain Tab leaves the box by the window's tab order, with what the box shows.
        popup->hide();
        QKeyEvent again(QEvent::KeyPress, k->key(), k->modifiers(), k->text());
        QApplication::sendEvent(itemInput_, &again);
        return true;
    }
    if (!moved.isEmpty()) {
        take(moved.first().data(Qt::EditRole).toString());
    } else {
        popup->hide();
        emit leftWithoutChoice(tab);
    }
    return true;
}

}  // namespace ui
