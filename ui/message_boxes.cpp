#include "ui/message_boxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QThread>
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "ledger/days/window_port.h"
#include "ui/gbk_text.h"

namespace ui {
namespace {

QMessageBox::Icon boxIcon(ledger::MessageIcon code) {
    switch (code) {
        case ledger::MessageIcon::Error:
            return QMessageBox::Critical;
        case ledger::MessageIcon::Question:
            return QMessageBox::Question;
        case ledger::MessageIcon::Warning:
            return QMessageBox::Warning;
        case ledger::MessageIcon::Information:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

// The boxes speak the window's language: the toolkit's own button texts are English.
void nameButtons(QMessageBox& box) {
    const std::pair<QMessageBox::StandardButton, QString> names[] = {
        {QMessageBox::Yes, QStringLiteral("是")},
        {QMessageBox::No, QStringLiteral("否")},
        {QMessageBox::Ok, QStringLiteral("确定")}};
    for (const auto& [which, text] : names) {
        if (QAbstractButton* b = box.button(which)) b->setText(text);
    }
}

// The box's own title: one short word for what kind of message it is. A window manager gives a
// small box's title little room, and the program's long prompt title came out as "Tam… 您…";
// what the box says or asks stands in its text.
QString shortTitle(ledger::MessageIcon code) {
    switch (code) {
        case ledger::MessageIcon::Error:
            return QStringLiteral("出错");
        case ledger::MessageIcon::Question:
            return QStringLiteral("请确认");
        case ledger::MessageIcon::Warning:
            return QStringLiteral("注意");
        default:
            return QStringLiteral("提示");
    }
}

}  // namespace

bool showMessageBox(QWidget* parent, const MessageBoxRequest& r) {
    QMessageBox box(boxIcon(r.icon), shortTitle(r.icon), r.text,
                    r.yesNo ? (QMessageBox::Yes | QMessageBox::No) : QMessageBox::Ok, parent);
    nameButtons(box);
    // Every question asks before something is changed or removed: Enter or Escape leaves things
    // as they are, and only a deliberate 是 goes on.
    if (r.yesNo) {
        box.setDefaultButton(QMessageBox::No);
        box.setEscapeButton(QMessageBox::No);
    }
    if (!r.avoid.isEmpty()) {
        box.adjustSize();
        const QScreen* screen = QGuiApplication::screenAt(r.avoid.center());
        if (!screen) screen = QGuiApplication::primaryScreen();
        const QRect area = screen ? screen->availableGeometry() : QRect();
        box.move(placeBeside(box.frameSize(), r.avoid, area));
    }
    return box.exec() == QMessageBox::Yes;
}

QPoint placeBeside(const QSize& size, const QRect& avoid, const QRect& screen) {
    if (avoid.isEmpty()) return {};
    const int gap = 8;
    int x = avoid.center().x() - size.width() / 2;
    int y = avoid.bottom() + 1 + gap;
    if (!screen.isEmpty() && y + size.height() > screen.bottom() + 1) {
        y = avoid.top() - gap - size.height();
    }
    if (!screen.isEmpty()) {
        x = std::clamp(x, screen.left(),
                       std::max(screen.left(), screen.right() + 1 - size.width()));
        y = std::max(y, screen.top());
    }
    return {x, y};
}

void fatalStop(const std::string& gbkMessage) {
    QString text =
        QStringLiteral("运行时出错!\n\n错误信息：") + fromGbk(gbkMessage) + QStringLiteral("\n");
    auto show = [text] {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("错误"), text, QMessageBox::Ok,
                        QApplication::activeWindow());
        nameButtons(box);
        box.exec();
    };
    if (qApp && QThread::currentThread() == qApp->thread()) {
        show();
    } else if (qApp) {
        QMetaObject::invokeMethod(qApp, show, Qt::BlockingQueuedConnection);
    }
    std::exit(-1);
}

}  // namespace ui
