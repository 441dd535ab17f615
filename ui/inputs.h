#pragma once

// The day page's and the settings page's inputs: byte limits counted in GBK, and the amount
// input's decimal behaviour.

#include <QLineEdit>
#include <QString>
#include <QValidator>
#include <optional>
#include <string>

namespace ui {

// Accepts a text only while its GBK form fits in `maxBytes`; a character without a GBK form
// cannot be typed at all, since the ledger stores GBK bytes only.
class GbkLimitValidator : public QValidator {
    Q_OBJECT
  public:
    GbkLimitValidator(int maxBytes, QObject* parent);
    State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
    int maxBytes() const { return maxBytes_; }

  private:
    int maxBytes_;
};

// The amount input's typing rule: the characters an amount is written with (ledger/entries/
// written_amount.h: digits, "." "," "-" "+", 元 块 角 毛 分 退 款, ￥ and ¥, their full-width
// forms and spaces), at most `maxChars` of them. Whether they make an amount is judged when the
// input is left.
class AmountValidator : public QValidator {
    Q_OBJECT
  public:
    AmountValidator(int maxChars, QObject* parent);
    State validate(QString& input, int& pos) const override;

  private:
    int maxChars_;
};

// The amount `text` writes, as the ledger's GBK text ("¥", which GBK lacks, as "￥"); empty when
// `text` has no GBK form.
std::string amountGbk(const QString& text);
// The text the amount input shows after it loses the focus: the amount `text` writes in its
// shortest text, and empty for a zero ("12元5" -> "12.5", "0.00" -> ""); nothing when `text`
// writes no amount, which then stays as typed.
std::optional<QString> normalisedAmount(const QString& text);

// The tooltips of a keystroke the amount input refuses (a character it does not take, or one
// past its length), and of a text that writes no amount.
inline const QString kAmountCharactersHint =
    QStringLiteral("金额只能输入数字、小数点、逗号、负号、“元”“块”“角”“毛”“分”“退款”和“￥”");
QString amountLengthHint(int maxChars);  // "金额最多输入20个字符"
inline const QString kAmountUnreadableHint =
    QStringLiteral("金额无法识别，请写成 12.5、12元5、￥1,200 或 退款23 这样的金额");

// An amount input's limit in characters: room for "￥1,200.50元" and "退款1,200元".
inline constexpr int kAmountChars = 20;

// A single-line edit whose text is normalised by normalisedAmount when it loses the focus (not
// when its own context menu opens). A typed character it refuses shows a tooltip saying what it
// takes, and the text stays as it was; a text that writes no amount stays as typed, marked, with
// kAmountUnreadableHint as its tooltip.
class AmountEdit : public QLineEdit {
    Q_OBJECT
  public:
    explicit AmountEdit(int maxChars, QWidget* parent = nullptr);
    // Whether the text writes an amount (an empty text does not); when not, shows
    // kAmountUnreadableHint below the input.
    bool checkReadable();

  protected:
    void focusOutEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

  private:
    // Marks the input (the skin's red frame) with kAmountUnreadableHint as its tooltip, or takes
    // the mark away.
    void markUnreadable(bool unreadable);

    int maxBytes_;
};

}  // namespace ui
