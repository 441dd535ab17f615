/*
 * Builds a strip of kParts labels laid side by side, each kWidths[i] wide and 20 high, with parts
 * 1, 3 and 5 drawn as sunken panels. setPartText keeps a part's text and its accessible
 * description equal, and part and partText give null or an empty text for an index outside
 * 0..kParts-1.
 */
#include "ui/status_bar.h"

#include <QLabel>

namespace ui {
namespace {

// Each part is named by what it holds; its text is its description, kept current.
QString partName(int index) {
    // Only parts 2, 4 and 6 carry a name of their own; every other index gets the default.
    switch (index) {
        case 2:
            return QStringLiteral("当前任务标题");
        case 4:
            return QStringLiteral("当前任务");
        case 6:
            return QStringLiteral("本天净收入");
        default:
            return QStringLiteral("分隔");
    }
}

}  // namespace

StatusBar::StatusBar(QWidget* parent) : QFrame(parent) {
    // Each part starts where the one before it ends: with widths 10 and 30, part 2 starts at x =
    // 40.
    int x = 0;
    for (int i = 0; i < kParts; ++i) {
        auto* label = new QLabel(this);
        label->setObjectName(QStringLiteral("状态条1_%1").arg(i));
        label->setGeometry(x, 0, kWidths[i], 20);
        label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        bool sunken = i == 1 || i == 3 || i == 5;
        label->setFrameStyle(sunken ? (QFrame::Panel | QFrame::Sunken) : QFrame::NoFrame);
        label->setProperty("sunken", sunken);
        label->setAccessibleName(partName(i));
        x += kWidths[i];
        parts_[i] = label;
    }
    setPartText(2, QStringLiteral("  当前任务"));
    setAccessibleName(QStringLiteral("状态栏"));
}

void StatusBar::setPartText(int index, const QString& text) {
    if (index < 0 || index >= kParts) return;
    parts_[index]->setText(text);
    parts_[index]->setAccessibleDescription(text);
}

QString StatusBar::partText(int index) const {
    return index >= 0 && index < kParts ? parts_[index]->text() : QString();
}

QLabel* StatusBar::part(int index) const {
    return index >= 0 && index < kParts ? parts_[index] : nullptr;
}

}  // namespace ui
