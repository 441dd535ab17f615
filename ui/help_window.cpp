/*
 * Builds the help window: a text browser that loads the guide page from the resources compiled
 * into the program, and a button row whose 关于 button shows the about box and whose 关闭 button, like
 * Escape, closes the window. The about box is not a dialog of its own. Its text, title and icon
 * are handed to the message-box function given to the constructor. Each time showGuide runs, the
 * browser goes back to the guide's first page before the window is brought forward.
 */
#include "ui/help_window.h"

#include <QDialogButtonBox>
#include <QKeySequence>
#include <QPushButton>
#include <QShortcut>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "tamvelo_version.h"

// The guide's resources live in this static library: they are registered before first use.
static void initGuideResources() { Q_INIT_RESOURCE(guide); }

namespace ui {

// The version placeholder %1 is filled with tamvelo::kVersion, read as Latin-1.
QString aboutText() {
    return QStringLiteral(
               "Tamvelo 家庭账本\n版本 %1\n\n"
               "记下每天的收入和开支，查询、统计、导出和备份。\n"
               "账本只存在您自己的电脑上。")
        .arg(QString::fromLatin1(tamvelo::kVersion));
}

HelpWindow::HelpWindow(std::function<bool(const MessageBoxRequest&)> messageBox, QWidget* parent)
    : QWidget(parent, Qt::Window), messageBox_(std::move(messageBox)) {
    // This must run before setSource below, or the qrc: address finds no guide page.
    initGuideResources();
    setObjectName(QStringLiteral("帮助"));
    setWindowTitle(QStringLiteral("帮助 - 使用说明"));
    setAccessibleName(QStringLiteral("帮助"));
    resize(640, 560);

    browser_ = new QTextBrowser(this);
    browser_->setObjectName(QStringLiteral("帮助内容"));
    browser_->setAccessibleName(QStringLiteral("使用说明"));
    // Links are followed inside this window rather than handed to the desktop's browser.
    browser_->setOpenExternalLinks(false);
    browser_->setSearchPaths({QStringLiteral(":/guide")});
    browser_->setSource(QUrl(QStringLiteral("qrc:/guide/guide.html")));

    auto* buttons = new QDialogButtonBox(this);
    auto* about = buttons->addButton(QStringLiteral("关于"), QDialogButtonBox::ActionRole);
    about->setObjectName(QStringLiteral("按钮_关于"));
    about->setAccessibleName(QStringLiteral("关于"));
    auto* close = buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("按钮_关闭帮助"));
    close->setAccessibleName(QStringLiteral("关闭"));
    connect(about, &QPushButton::clicked, this, &HelpWindow::showAbout);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this,
            &QWidget::close);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(browser_);
    layout->addWidget(buttons);
}

void HelpWindow::showGuide() {
    // home() returns to the first source set in the constructor, so a reader who followed links
    // starts again at the guide's beginning.
    browser_->home();
    show();
    raise();
    activateWindow();
}

void HelpWindow::showAbout() {
    messageBox_({aboutText(), QStringLiteral("关于"), ledger::MessageIcon::Information, false});
}

}  // namespace ui
