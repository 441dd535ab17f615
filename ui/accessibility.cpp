#include "ui/accessibility.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QWidget>

namespace ui {
namespace {

// A drop-down as a screen reader meets it: its role, its name, its value and its children (the
// text field of an editable one) as the widget's own.
class NamedComboBox : public QAccessibleWidget {
  public:
    explicit NamedComboBox(QComboBox* box) : QAccessibleWidget(box, QAccessible::ComboBox) {}
    QString text(QAccessible::Text t) const override {
        auto* box = static_cast<QComboBox*>(widget());
        switch (t) {
            case QAccessible::Name:
                // A drop-down left without a name is read by its value, as the toolkit's own.
                return box->accessibleName().isEmpty() ? box->currentText() : box->accessibleName();
            case QAccessible::Value:
                return box->currentText();
            case QAccessible::Description:
                return box->accessibleDescription().isEmpty() ? box->currentText()
                                                              : box->accessibleDescription();
            default:
                return QAccessibleWidget::text(t);
        }
    }
};

QAccessibleInterface* namedComboFactory(const QString& className, QObject* object) {
    if (className != QLatin1String("QComboBox")) return nullptr;
    // Made for every drop-down, named yet or not: the interface is kept for the widget's life,
    // and the name may come after the first question (a box named once it is built).
    auto* box = qobject_cast<QComboBox*>(object);
    return box ? new NamedComboBox(box) : nullptr;
}

}  // namespace

void installAccessibleNames() {
    static const bool installed = [] {
        QAccessible::installFactory(namedComboFactory);
        return true;
    }();
    (void)installed;
}

void nameInnerControls(QWidget* root) {
    for (QComboBox* box : root->findChildren<QComboBox*>()) {
        QLineEdit* edit = box->lineEdit();
        if (edit && edit->accessibleName().isEmpty())
            edit->setAccessibleName(box->accessibleName());
    }
    for (QAbstractButton* b : root->findChildren<QAbstractButton*>()) {
        if (!b->accessibleName().isEmpty()) continue;
        QString text = b->text();
        text.remove(QLatin1Char('&'));
        if (text.isEmpty()) text = b->toolTip();
        // A table's corner button selects every cell.
        if (text.isEmpty() && qobject_cast<QAbstractItemView*>(b->parentWidget())) {
            text = QStringLiteral("全选");
        }
        b->setAccessibleName(text.simplified());
    }
}

}  // namespace ui
