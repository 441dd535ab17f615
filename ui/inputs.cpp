/*
 * Input helpers that check and clean typed text before it becomes the ledger's GBK text.
 * GbkLimitValidator measures GBK bytes, and AmountValidator checks only characters and length
 * while typing. normalisedAmount judges an amount later by converting it to GBK, reading it with
 * readWrittenAmount and printing it with floatText. AmountEdit combines these: the validator
 * refuses keys, keyPressEvent explains why, and losing the focus rewrites the text or marks it
 * through the "missing" property.
 */
#include "ui/inputs.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QStyle>
#include <QToolTip>

#include "ledger/entries/gbk.h"
#include "ledger/entries/value_texts.h"
#include "ledger/entries/written_amount.h"
#include "ui/gbk_text.h"

namespace ui {

GbkLimitValidator::GbkLimitValidator(int maxBytes, QObject* parent)
    : QValidator(parent), maxBytes_(maxBytes) {}

QValidator::State GbkLimitValidator::validate(QString& input, int&) const {
    // A text with no GBK form gives no byte count and is refused outright rather than cut.
    std::optional<int> bytes = ledger::gbkLength(input.toStdString());
    return bytes && *bytes <= maxBytes_ ? Acceptable : Invalid;
}

void GbkLimitValidator::fixup(QString& input) const {
    input = QString::fromStdString(ledger::cutToGbkLength(input.toStdString(), maxBytes_));
}

namespace {

// Takes ASCII digits, the full-width digits, ASCII ".,-+" and the characters in kWords; each
// character of "￥1,200元" passes.
bool isAmountCharacter(QChar c) {
    static const QString kWords = QStringLiteral("元块角毛分退款￥¥ ，．－＋　");
    if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
        (c.unicode() >= 0xFF10 && c.unicode() <= 0xFF19))  // the full-width digits
        return true;
    return QStringLiteral(".,-+").contains(c) || kWords.contains(c);
}

}  // namespace

AmountValidator::AmountValidator(int maxChars, QObject* parent)
    : QValidator(parent), maxChars_(maxChars) {}

QValidator::State AmountValidator::validate(QString& input, int&) const {
    // Length counts QChar units: "12元5" is 4. Only Acceptable or Invalid is returned, so a
    // breaking keystroke leaves the text unchanged, which keyPressEvent relies on.
    if (input.size() > maxChars_) return Invalid;
    for (QChar c : input) {
        if (!isAmountCharacter(c)) return Invalid;
    }
    return Acceptable;
}

std::string amountGbk(const QString& text) {
    // Replaces on a copy, since the argument is const.
    return toGbk(QString(text).replace(QChar(0x00A5), QChar(0xFFE5)));
}

std::optional<QString> normalisedAmount(const QString& text) {
    // A blank text is an empty result, not a failure: nothing to read, nothing to mark.
    if (text.trimmed().isEmpty()) return QString();
    std::optional<float> amount = ledger::readWrittenAmount(amountGbk(text));
    if (!amount) return std::nullopt;
    // floatText writes ASCII only, which is the same in GBK and UTF-8.
    std::string t = ledger::floatText(*amount);
    // Either sign of zero clears the input: "0.00" reads as 0, prints "0" and shows as "".
    if (t == "0" || t == "-0") return QString();
    return QString::fromStdString(t);
}

QString amountLengthHint(int maxChars) {
    return QStringLiteral("金额最多输入%1个字符").arg(maxChars);
}

// maxBytes_ holds the character limit and is used only for the length hint.
AmountEdit::AmountEdit(int maxChars, QWidget* parent) : QLineEdit(parent), maxBytes_(maxChars) {
    setValidator(new AmountValidator(maxChars, this));
    connect(this, &QLineEdit::textEdited, this, [this] { markUnreadable(false); });
}

void AmountEdit::markUnreadable(bool unreadable) {
    // An unset property reads false, so a fresh input needs no work for false.
    if (property("missing").toBool() == unreadable) return;
    setProperty("missing", unreadable);
    setToolTip(unreadable ? kAmountUnreadableHint : QString());
    // A style sheet keyed on the property is applied again only after the re-polish.
    style()->unpolish(this);
    style()->polish(this);
    update();
}

bool AmountEdit::checkReadable() {
    std::optional<QString> n = normalisedAmount(text());
    // An empty result (a blank or zero) returns false without a mark, and only an unreadable text
    // gets the mark and tooltip.
    if (n && !n->isEmpty()) return true;
    if (!n) {
        markUnreadable(true);
        QToolTip::showText(mapToGlobal(QPoint(0, height())), kAmountUnreadableHint, this);
    }
    return false;
}

void AmountEdit::keyPressEvent(QKeyEvent* e) {
    const QString typed = e->text();
    const QString before = text();
    QLineEdit::keyPressEvent(e);
    // Only a printable character that left the text unchanged was refused; shortcuts, moves and
    // control keys carry no such text.
    if (typed.isEmpty() || !typed.at(0).isPrint() || text() != before) return;
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return;
    bool allTaken = true;
    // If every typed character is one the input takes, the refusal came from length: a 21st digit
    // with a limit of 20 shows the length hint.
    for (QChar c : typed) allTaken = allTaken && isAmountCharacter(c);
    const QString hint = allTaken ? amountLengthHint(maxBytes_) : kAmountCharactersHint;
    QToolTip::showText(mapToGlobal(QPoint(0, height())), hint, this);
}

void AmountEdit::focusOutEvent(QFocusEvent* e) {
    // The input's own context menu takes the focus only while it is open; the user has not left
    // the input, and a paste into "1." must not land in "1".
    if (e->reason() != Qt::PopupFocusReason) {
        // "12元5" becomes "12.5"; an unreadable text is kept as typed and marked.
        std::optional<QString> n = normalisedAmount(text());
        if (!n) {
            markUnreadable(true);
        } else if (*n != text()) {
            setText(*n);
        }
    }
    QLineEdit::focusOutEvent(e);
}

}  // namespace ui
