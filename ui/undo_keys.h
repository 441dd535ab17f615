#pragma once

// Ctrl+Z, Ctrl+Y and Ctrl+Shift+Z on every page of one window. Where the focus is in a text input
// that has typing of its own to undo (or redo), the input takes the key, as text inputs do;
// anywhere else the key asks for the ledger's undo or redo.

#include <QObject>

class QWidget;

namespace ui {

class UndoKeys : public QObject {
    Q_OBJECT
  public:
    // Watches the key presses of `window` and its children (as the application's event filter,
    // so that a child's own handling of the keys comes after).
    explicit UndoKeys(QWidget* window);

  signals:
    void undoRequested();
    void redoRequested();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* window_;
};

}  // namespace ui
