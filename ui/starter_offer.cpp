/*
 * Builds a one-row frame holding the offer text and two buttons, and reports the user's answer
 * through `answered`. Taking it writes the starter set into `categories_` and the shared list box.
 * Only a failed write keeps the frame shown: the text becomes a warning with the reason, so the
 * user may try again. Leaving it hides the frame and answers false without touching the file.
 */
#include "ui/starter_offer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "ledger/entries/ledger_open.h"
#include "ledger/settings/starter_categories.h"
#include "ui/controls.h"
#include "ui/gbk_text.h"

namespace ui {
namespace {

const QString kOfferText = QStringLiteral(
    "还没有类别。用一套常用类别（餐饮、买菜、交通……工资、奖金……）吗？以后可在设置页增删。");

}  // namespace

StarterOffer::StarterOffer(ledger::Categories& categories, ledger::TextList& box, QWidget* parent)
    : QFrame(parent), categories_(categories), box_(box) {
    setObjectName(QStringLiteral("框_常用类别"));
    // The `offer` property and the styled background let the style sheet single out and colour
    // this frame.
    setProperty("offer", true);
    setAttribute(Qt::WA_StyledBackground);
    setAccessibleName(QStringLiteral("常用类别"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 2, 6, 2);
    text_ = new QLabel(kOfferText, this);
    text_->setObjectName(QStringLiteral("标签_常用类别"));
    text_->setWordWrap(true);
    text_->setAccessibleName(kOfferText);
    auto* take = makeButton(this, "按钮_常用类别", QStringLiteral("使用常用类别"), {});
    auto* leave = makeButton(this, "按钮_不用类别", QStringLiteral("保持空白"), {});
    take->setMinimumSize(96, 24);
    leave->setMinimumSize(72, 24);
    take->setAccessibleDescription(QStringLiteral("把常用的开支和收入类别写入设置文件"));
    leave->setAccessibleDescription(QStringLiteral("不添加类别，以后也不再提示"));
    row->addWidget(text_, 1);
    row->addWidget(take);
    row->addWidget(leave);
    connect(take, &QPushButton::clicked, this, &StarterOffer::take);
    connect(leave, &QPushButton::clicked, this, [this] {
        hide();
        emit answered(false);
    });
}

void StarterOffer::take() {
    // Any result other than WriteFailed counts as taken, so the offer hides and answers true.
    if (ledger::addStarterCategories(categories_, box_) == ledger::AddResult::WriteFailed) {
        const QString why = fromGbk(ledger::failureReason(categories_.lastWriteError));
        text_->setText(QStringLiteral("常用类别没有写入设置文件（%1），什么也没有改动。").arg(why));
        text_->setAccessibleName(text_->text());
        // A dynamic property changed after styling takes effect only once the widget is restyled,
        // hence repolish before returning.
        text_->setProperty("warning", true);
        repolish(text_);
        return;
    }
    hide();
    emit answered(true);
}

}  // namespace ui
