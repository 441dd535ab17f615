#pragma once

// The program's one window: the frame around the three pages. It holds the toolbar, the page
// container and the status bar, runs the startup, lets the user drag it by its background, and
// answers the ledger's questions as its WindowPort, forwarding them to the pages. The ledger's
// state lives in the Session the window is given; the window shows it and owns none of it.

#include <QPoint>
#include <QString>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "ledger/days/window_port.h"
#include "ledger/entries/entry.h"
#include "ui/window_hooks.h"

class QStackedWidget;
class QToolBar;

namespace ledger {
class Session;
}

namespace ui {

class AccountActions;
class DayPageWidget;
class HelpWindow;
class QueryPageWidget;
class RecurringActions;
class SearchWindow;
class SettingsPageWidget;
class StartChoices;
class StatisticsPageWidget;
class StatusBar;

// The toolbar's slots from the left, separators counted, as onToolbarClick receives them.
enum class ToolbarSlot {
    LeadingSeparator = 0,
    Income = 1,
    Expense = 2,
    Query = 3,
    Statistics = 4,
    Settings = 5,
    QuitSeparator = 6,
    Quit = 7,
};

class MainWindow : public QWidget, public ledger::WindowPort {
    Q_OBJECT
  public:
    // Attaches itself to `session` as its window, creates every control in its defined state,
    // then runs the startup (onWindowCreated). `session` outlives the window.
    explicit MainWindow(ledger::Session& session, WindowHooks hooks = {},
                        QWidget* parent = nullptr);
    // Removes the controls, then detaches from the session (which keeps the store open).
    ~MainWindow() override;

    // ---- ledger::WindowPort ----
    ledger::DateTime dayDate() const override;
    bool setDayDate(const ledger::Date& d) override;
    ledger::DateTime startDate() const override;
    ledger::DateTime endDate() const override;
    std::string filterText() const override;
    bool askYesNo(const std::string& text, const std::string& title) override;
    void showMessage(const std::string& text, ledger::MessageIcon icon,
                     const std::string& title) override;
    void focusItemInput() override;
    void processEvents() override;
    ledger::DateTime now() const override;

    // Waits for today's backup, made on a thread of its own once the window is up, then says
    // what it has to say (a failure, backups dated after today) at once.
    void waitForBackup();

    // A click on a toolbar slot: income and expense switch the day page's mode (and show the
    // day page), query and settings show their pages, quit ends the program; the separators and
    // the empty slot do nothing.
    void onToolbarClick(ToolbarSlot slot);

    // Opens the day page on an entry found elsewhere: presses the toolbar's button of its kind
    // and shows its day with its row selected (none when it is gone meanwhile).
    void openEntry(const ledger::Entry& e);
    // The search window (Ctrl+F), made on first use; hidden until shown.
    SearchWindow* searchWindow();

    // 帮助 (F1, the settings page's link): the guide's window, made on first use.
    void showHelp();
    HelpWindow* helpWindow() const { return helpWindow_; }
    // 立即备份 (`tell`: says where the copies went in a message) and the close's backup: today's
    // backup made again, and a copy in the second backup folder when one is chosen.
    void backUpNow(bool tell);

    // Sets status bar part `index`; outside 0 to 6 nothing changes.
    void setStatusText(int index, const QString& text);
    // The entries read aside at the start are in: the work that waited runs, then the backup.
    void onLedgerRead();
    // Offers the recurring entries due up to today, once the window shows them.
    void offerDueRecurring();
    QString statusText(int index) const;

  protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

  private:
    void exportClicked();
    // Ctrl+Z, Ctrl+Y and the day list's menu: the ledger's undo and redo.
    void bindUndo();
    // The recurring entries: the start's check, the day page's, the day list's 设为每月重复… and
    // the settings page's 重复记账....
    void bindRecurring();
    // 回收站 on the settings page.
    void openRecycleBin();
    void importClicked();
    // 恢复备份... opens the window of the backups; a restore shows the restored ledger.
    void restoreClicked();
    // Today's backup, run in its turn once the window is up; a failure is said in a message, and
    // so are the backups dated after today that rotation left alone.
    void backUpToday();
    void tellBackupFailure(store::Status why);
    void tellBackupsAfterToday(const std::vector<ledger::Date>& dates);
    void tellOutcome(const QString& text, bool error);
    // 更改位置...: asks for a folder, then either opens the ledger already there (after a Yes) or
    // copies this one there and, once the copies are checked, uses them; the choice is
    // remembered for the next start. The old files stay where they were.
    void changeFolderClicked();
    // After the session went to another folder (or tried to and stayed, `openFailure`): shows
    // the day and the new place, remembers the choice and says what happened.
    void folderChanged(const std::string& oldFolder, int32_t openFailure, bool moved);
    // The settings page's line on where the ledger lives.
    void showLedgerFolder();
    // The parts of the frame, in the order the constructor builds them.
    // The hooks the caller left empty: the real message box, browser, clock and quit.
    void fillInHooks();
    // Name, font, icon, size and place on the screen.
    void buildFrame();
    // The exclusive income, expense, query, statistics and settings buttons and quit, with their
    // keys (Alt+1 to Alt+5, Ctrl+Q) and the names the tests find them by.
    void buildToolbar();
    void addToolbarButtons();
    void bindToolbarKeys();
    void nameToolbarButtons();
    // The page container and its four pages, in PageIndex order, the day page shown.
    void buildPages();
    void buildDayPage();
    void buildQueryPage();
    void buildSettingsPage();
    void buildStatisticsPage();
    void showStatisticsPage();
    void buildStatusBar();
    // 立即备份 and 第二备份位置... on the settings page, and the mark of changed entries.
    void bindBackups();
    void chooseSecondBackupFolder();
    // Ctrl+F, the window's key that no button carries.
    void buildShortcuts();
    void onWindowCreated();
    void reportOpenFailure(int32_t code);
    // The ledger needed a repair whose copy could not be made and was opened read-only.
    void reportReadOnly(const store::RepairReport& refused);
    // Shows a message once the window is up, as the open failure is.
    void showMessageLater(const QString& text, ledger::MessageIcon icon);
    // What the open's repair changed, with the copy it made first.
    void reportRepair(const store::RepairReport& report);
    // A settings file that cannot be read is named; it is left as it is.
    void reportSettingsProblem();
    void showDayPageStatus();
    void showStartMode();
    void fitPages();

    ledger::Session& session_;
    WindowHooks hooks_;

    // The day page's progress count as last put into status part 4.
    uint64_t shownProgress_ = 0;
    bool dragging_ = false;
    QPoint dragOffset_;

    QToolBar* toolbar_ = nullptr;                 // 工具条1
    QStackedWidget* pages_ = nullptr;             // 选择夹_主
    DayPageWidget* dayPage_ = nullptr;            // 收支
    QueryPageWidget* queryPage_ = nullptr;        // 查
    SettingsPageWidget* settingsPage_ = nullptr;  // 设
    // Built on its first show (showStatisticsPage); until then an empty page holds its place.
    StatisticsPageWidget* statisticsPage_ = nullptr;  // 统
    QWidget* statisticsPlace_ = nullptr;
    StatusBar* statusBar_ = nullptr;  // 状态条1
    SearchWindow* searchWindow_ = nullptr;
    RecurringActions* recurring_ = nullptr;
    AccountActions* accounts_ = nullptr;
    std::unique_ptr<StartChoices> startChoices_;
    // Set once startup gave the pages their full size; from then on they follow the window's.
    bool pagesFitted_ = false;
    HelpWindow* helpWindow_ = nullptr;
    // The second backup folder, as kept for the next start; empty for none.
    std::string secondBackupFolder_;
    ChangeMark changeMark_;
};

}  // namespace ui
