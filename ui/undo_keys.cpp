/*
 * Installs one application-wide event filter per window. The filter turns undo and redo key
 * presses in that window into signals, and lets an editable text input keep the key only while it
 * still has typing of its own to undo or redo.
 */
#include "ui/undo_keys.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

namespace ui {

namespace {

enum class UndoKey { None, Undo, Redo };

UndoKey undoKey(const QKeyEvent* e) {
    // Only Ctrl, Shift and Alt are compared, so Ctrl+Alt+Z matches nothing, while a Meta or keypad
    // modifier is ignored.
    const Qt::KeyboardModifiers mods =
        e->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier);
    if (e->key() == Qt::Key_Z && mods == Qt::ControlModifier) return UndoKey::Undo;
    if (e->key() == Qt::Key_Z && mods == (Qt::ControlModifier | Qt::ShiftModifier))
        return UndoKey::Redo;
    if (e->key() == Qt::Key_Y && mods == Qt::ControlModifier) return UndoKey::Redo;
    return UndoKey::None;
}

// The text input the key goes to, when it is one: a line edit or the editable part of a box.
QLineEdit* textInput(QObject* watched) {
    if (auto* edit = qobject_cast<QLineEdit*>(watched)) return edit;
    if (auto* box = qobject_cast<QComboBox*>(watched)) return box->lineEdit();
    return nullptr;
}

}  // namespace

UndoKeys::UndoKeys(QWidget* window) : QObject(window), window_(window) {
    qApp->installEventFilter(this);
}

bool UndoKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (widget->window() != window_) return false;
    const UndoKey key = undoKey(static_cast<QKeyEvent*>(event));
    if (key == UndoKey::None) return false;
    // A combo box without an editable part gives no input, so its keys always go to the ledger.
    if (QLineEdit* input = textInput(watched); input && !input->isReadOnly()) {
        const bool own = key == UndoKey::Undo ? input->isUndoAvailable() : input->isRedoAvailable();
        if (own) return false;
    }
    if (key == UndoKey::Undo) {
        emit undoRequested();
    } else {
        emit redoRequested();
    }
    // Returning true consumes the key, so the focused widget never sees it.
    return true;
}

}  // namespace ui
