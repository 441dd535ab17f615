#pragma once

// 帮助 (F1): the illustrated guide in a window of its own, read from the program's resources, with
// the about box (关于) beside it.

#include <QWidget>
#include <functional>

#include "ui/message_boxes.h"

class QTextBrowser;

namespace ui {

class HelpWindow : public QWidget {
    Q_OBJECT
  public:
    // The guide at its beginning; 关于 shows the about box through `messageBox`.
    HelpWindow(std::function<bool(const MessageBoxRequest&)> messageBox, QWidget* parent);

    // Shows the window at the guide's beginning and brings it to the front.
    void showGuide();
    // The about box: the program's name, its version and what it is for.
    void showAbout();

  private:
    std::function<bool(const MessageBoxRequest&)> messageBox_;
    QTextBrowser* browser_ = nullptr;  // 帮助内容
};

// The about box's text: name, version, purpose.
QString aboutText();

}  // namespace ui
