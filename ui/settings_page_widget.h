#pragma once

// The settings page ("设"): the category box with its add and remove buttons, the rules for
// category names, where the ledger lives with the button that moves it, the backups (now, and a
// second place), and the link to the guide.

#include <QString>
#include <QWidget>

#include "ledger/entries/text_list.h"
#include "ledger/settings/categories.h"

class QComboBox;
class QLabel;
class QListView;
class QPushButton;
class QRadioButton;

namespace ui {

struct WindowHooks;

class SettingsPageWidget : public QWidget {
    Q_OBJECT
  public:
    // Builds the page's controls in their first state: the category box shows `box`, add and
    // remove change `categories` and its settings file, and questions and messages go through
    // `hooks`. `categories`, `box` and `hooks` outlive the page.
    SettingsPageWidget(ledger::Categories& categories, ledger::TextList& box,
                       const WindowHooks& hooks, QWidget* parent);

    // Shows where the ledger lives (`folder`, how it came to be there in `how`); 更改位置... is
    // enabled when `canChange`, else `why` says in its description why not.
    void showLedgerFolder(const QString& folder, const QString& how, bool canChange,
                          const QString& why = {});

  signals:
    // 导入账单...: the user asks to import a bill file.
    void importRequested();
    // 回收站: the user asks to see the deleted entries.
    void recycleBinRequested();
    // 恢复备份...: the user asks for the window of the backups.
    void restoreRequested();
    // 重复记账...: the user asks for the window of the recurring entries.
    void recurringRequested();
    // 类别规则...: the user asks for the window of the category rules.
    void categoryRulesRequested();
    // 账户...: the user asks for the list of accounts.
    void accountsRequested();
    // 更改位置...: the user asks to keep the ledger in another folder.
    void changeFolderRequested();
    // The category list changed (an add or a remove here, an undo, a restore, the starter set).
    void categoryListChanged();
    // 立即备份: the user asks for today's backup now.
    void backUpNowRequested();
    // 第二备份位置...: the user asks to choose (or clear) a second folder for the backups.
    void secondBackupFolderRequested();
    // The link 本程序主页: the user asks for the guide.
    void helpRequested();
    // A text for status bar part 4: why a category could not be written.
    void progressTextRequested(const QString& text);

  public:
    // Shows the second backup folder (empty: none chosen).
    void showSecondBackupFolder(const QString& folder);

  protected:
    // The Delete key in the category list removes the category under the cursor.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // 添加 and Enter in the box: adds the box's name as a category of the chosen mode (its word
    // added when the name holds neither, categoryNameFor) and empties the box. An empty name, one
    // already there, or one with a control character is refused with a message and changes
    // nothing; a failed write of the settings file is named in status bar part 4.
    void addCategory();
    // Says why a name was not added; the box keeps it for mending.
    void refuse(const QString& why);
    // 删除: after a Yes, removes the category named in the box and empties the box; a name that
    // is not a category, or a file that cannot be rewritten, is reported and changes nothing (the
    // failed write named in status bar part 4).
    void removeCategory();
    void showWriteFailure(const char* action);

    ledger::Categories& categories_;
    ledger::TextList& boxList_;
    const WindowHooks& hooks_;
    QComboBox* categoryBox_ = nullptr;       // 组合框4
    QListView* categoryList_ = nullptr;      // 列表框_类别, over the box's items
    QRadioButton* expenseChoice_ = nullptr;  // 单选框_开支, beside 单选框_收入
    QLabel* folderLabel_ = nullptr;          // 标签_账本位置
    QPushButton* folderButton_ = nullptr;    // 按钮_更改位置
    QLabel* secondBackupLabel_ = nullptr;    // 标签_第二备份位置
};

}  // namespace ui
