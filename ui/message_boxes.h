#pragma once

// The window's message boxes, and the store's fatal stop.

#include <QRect>
#include <QString>
#include <string>
#include <utility>

#include "ledger/days/window_port.h"
#include "ui/gbk_text.h"

class QWidget;

namespace ui {

// The title of the program's own prompts.
inline const QString kPromptTitle = fromGbk(ledger::kPromptTitle);

// A message box the window is about to show, in UTF-8.
struct MessageBoxRequest {
    MessageBoxRequest(QString text = {}, QString title = {},
                      ledger::MessageIcon icon = ledger::MessageIcon::None, bool yesNo = false,
                      QRect avoid = {})
        : text(std::move(text)), title(std::move(title)), icon(icon), yesNo(yesNo), avoid(avoid) {}
    QString text;
    QString title;
    ledger::MessageIcon icon = ledger::MessageIcon::None;
    bool yesNo = false;
    // What the box must not cover, in screen coordinates (the row a question is about); empty
    // for a box centred over its window.
    QRect avoid;
};

// Where a box of `size` goes so that it covers nothing of `avoid` and stays on `screen`: just
// below `avoid` when it fits there, else just above it, centred on `avoid` across and kept on
// the screen. With an empty `avoid`, the point is null (the toolkit centres the box).
QPoint placeBeside(const QSize& size, const QRect& avoid, const QRect& screen);

// Shows `request` as a modal box over `parent`, with Chinese button texts: 是 and 否 for a
// question, 否 its default (Enter and Escape answer it), 确定 otherwise. Returns true when the
// user chose 是.
bool showMessageBox(QWidget* parent, const MessageBoxRequest& request);

// The store's fatal stop: a modal box titled "错误" ("运行时出错!", a blank line, "错误信息："
// and the message), then the process ends with exit code -1. Safe from any thread.
[[noreturn]] void fatalStop(const std::string& gbkMessage);

}  // namespace ui
