#include "ui/main_window.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QStackedWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>

#include "ledger/entries/ledger_open.h"
#include "ledger/place/ledger_folder.h"
#include "ledger/safety/backups.h"
#include "ledger/session/session.h"
#include "ledger/settings/settings_file.h"
#include "tamvelo_version.h"
#include "ui/accessibility.h"
#include "ui/account_actions.h"
#include "ui/controls.h"
#include "ui/day_list_menu.h"
#include "ui/day_page_widget.h"
#include "ui/gbk_text.h"
#include "ui/help_window.h"
#include "ui/query_page_widget.h"
#include "ui/recurring_actions.h"
#include "ui/recycle_bin_window.h"
#include "ui/restore_dialog.h"
#include "ui/search_window.h"
#include "ui/settings_page_widget.h"
#include "ui/skin.h"
#include "ui/start_choices.h"
#include "ui/starter_offer.h"
#include "ui/statistics_page_widget.h"
#include "ui/status_bar.h"
#include "ui/undo_keys.h"

namespace ui {
namespace {

constexpr int kWidth = 850;
constexpr int kHeight = 600;
constexpr int kToolbarHeight = 56;
constexpr int kStatusHeight = 20;
// The page container's size in the defined window.
constexpr int kPagesWidth = 843;
constexpr int kPagesHeight = 520;
// Status bar part 4 carries progress and mode texts, part 6 the day's net income.
constexpr int kProgressPart = 4;
constexpr int kNetIncomePart = 6;

// The window's caption: its name, then the version the program and its package carry.
const QString kCaption =
    QStringLiteral("Tamvelo1.0版 %1").arg(QString::fromLatin1(tamvelo::kVersion));
const QString kReady = QStringLiteral("  一切准备就绪...");
const QString kReading = QStringLiteral("  正在读取账本...");
const QString kIncomeModeDescription = QStringLiteral("收入模式：记录收入");
const QString kExpenseModeDescription = QStringLiteral("开支模式：记录开支");

// The page container's pages, in the order the toolbar chooses them.
enum PageIndex { kDayPage = 0, kQueryPage = 1, kSettingsPage = 2, kStatisticsPage = 3 };

ledger::DateTime endOfDay(const QDate& d) { return {{d.year(), d.month(), d.day()}, 23, 59, 59}; }

// A path of the file system, in its encoding, as the window shows it.
QString shownPath(const std::string& path) {
    return QDir::toNativeSeparators(QString::fromStdString(path));
}

}  // namespace

MainWindow::MainWindow(ledger::Session& session, WindowHooks hooks, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      session_(session),
      hooks_(std::move(hooks)) {
    fillInHooks();
    startChoices_ = std::make_unique<StartChoices>(hooks_.start);
    installAccessibleNames();
    buildFrame();
    session_.attachWindow(*this);
    buildToolbar();
    buildPages();
    bindUndo();
    bindRecurring();
    buildStatusBar();
    buildShortcuts();
    bindBackups();
    onWindowCreated();
    nameInnerControls(this);
}

MainWindow::~MainWindow() {
    // A backup still copying ends here, leaving no copy of its own: the next start makes it.
    // Its word back to the window can then no longer come, nor the entries' read's.
    session_.cancelBackup();
    session_.waitForLoad();
    // A day on which this run changed entries ends with its backup made again, so the day's
    // last state is kept, not only its first.
    session_.stopListening(&changeMark_);
    if (changeMark_.changed() && session_.ledgerOpen() &&
        session_.readOnlyRepair().copyFailure == store::Status::Ok) {
        backUpNow(false);
    }
    // The controls and their models go first, while the ledger's lists they observe still exist.
    QList<QPointer<QObject>> kids;
    for (QObject* c : children()) kids.append(c);
    for (const QPointer<QObject>& c : kids) delete c.data();
    session_.detachWindow();
}

void MainWindow::fillInHooks() {
    if (!hooks_.messageBox) {
        hooks_.messageBox = [this](const MessageBoxRequest& r) { return showMessageBox(this, r); };
    }
    if (!hooks_.openUrl) hooks_.openUrl = [](const QUrl& u) { QDesktopServices::openUrl(u); };
    if (!hooks_.clock) hooks_.clock = [] { return QDateTime::currentDateTime(); };
    if (!hooks_.folder.chooseFolder) {
        hooks_.folder.chooseFolder = [this](const QString& current) {
            return QFileDialog::getExistingDirectory(this, QStringLiteral("选择账本的新位置"),
                                                     current);
        };
    }
    if (!hooks_.folder.remember) {
        hooks_.folder.remember = [this](const std::string& folder) {
            return ledger::rememberFolder(
                session_.files(), ledger::userConfigFolder(ledger::processEnvironment()), folder);
        };
    }
    fillInBackupHooks(hooks_.backup, this, session_.files());
    if (!hooks_.quit) {
        hooks_.quit = [this] {
            close();
            QCoreApplication::exit(0);
        };
    }
}

void MainWindow::buildFrame() {
    // The frame as it is created: centred on the screen, in the window's font, before the skin.
    installFontFallbacks();
    setObjectName(QStringLiteral("窗口"));
    setFont(pixelFont(kSkinFamily, 12));
    setWindowIcon(ui::windowIcon());  // not QWidget::windowIcon(), the empty one it has
    setAccessibleName(kCaption);
    resize(kWidth, kHeight);
    if (QScreen* s = QGuiApplication::primaryScreen()) {
        move(s->availableGeometry().center() - QPoint(kWidth / 2, kHeight / 2));
    }
}

void MainWindow::buildToolbar() {
    toolbar_ = new QToolBar(this);
    toolbar_->setObjectName(QStringLiteral("工具条1"));
    toolbar_->setMovable(false);
    toolbar_->setFloatable(false);
    toolbar_->setIconSize(QSize(32, 32));
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolbar_->setGeometry(0, 0, kWidth, kToolbarHeight);
    toolbar_->setAccessibleName(QStringLiteral("工具条"));
    addToolbarButtons();
    bindToolbarKeys();
    nameToolbarButtons();
    connect(toolbar_, &QToolBar::actionTriggered, this, [this](QAction* a) {
        onToolbarClick(static_cast<ToolbarSlot>(toolbar_->actions().indexOf(a)));
    });
}

void MainWindow::addToolbarButtons() {
    auto* group = new QActionGroup(this);
    group->setExclusive(true);
    auto radio = [&](int picture, const QString& caption) {
        QAction* a = toolbar_->addAction(picture >= 0 ? toolbarPicture(picture) : QIcon(), caption);
        // The icon text is set apart so the caption keeps its spaces ("  收入  ").
        a->setIconText(caption);
        a->setCheckable(true);
        group->addAction(a);
        return a;
    };
    // The slots in ToolbarSlot's order; the pictures by their place in the toolbar's list.
    toolbar_->addSeparator();
    radio(1, QStringLiteral("  收入  "))->setChecked(true);  // notepad with a pencil
    radio(3, QStringLiteral("开支"));                        // table sheet, writing hand
    radio(5, QStringLiteral("查询"));                        // note sheet with a sum
    radio(6, QStringLiteral("统计"));                        // donut beside bars
    radio(4, QStringLiteral("设置"));                        // monitor with a person
    toolbar_->addSeparator();
    toolbar_->addAction(toolbarPicture(0), QStringLiteral("退出"));  // bust
}

void MainWindow::bindToolbarKeys() {
    const QList<QAction*> actions = toolbar_->actions();
    // Alt+1 to Alt+5 choose the buttons from the left, and Ctrl+Q quits; each button's tooltip
    // names its key.
    const struct {
        ToolbarSlot slot;
        QKeySequence keys;
    } kKeys[] = {{ToolbarSlot::Income, QKeySequence(Qt::ALT | Qt::Key_1)},
                 {ToolbarSlot::Expense, QKeySequence(Qt::ALT | Qt::Key_2)},
                 {ToolbarSlot::Query, QKeySequence(Qt::ALT | Qt::Key_3)},
                 {ToolbarSlot::Statistics, QKeySequence(Qt::ALT | Qt::Key_4)},
                 {ToolbarSlot::Settings, QKeySequence(Qt::ALT | Qt::Key_5)},
                 {ToolbarSlot::Quit, QKeySequence(Qt::CTRL | Qt::Key_Q)}};
    for (const auto& k : kKeys) {
        QAction* a = actions[static_cast<int>(k.slot)];
        a->setShortcut(k.keys);
        a->setShortcutContext(Qt::WindowShortcut);
        const QString caption = a->text().trimmed();
        // Portable text: the keys read the same as on the keyboard, whatever Qt's translation.
        const QString keys = k.keys.toString(QKeySequence::PortableText);
        a->setToolTip(caption.isEmpty() ? keys : QStringLiteral("%1（%2）").arg(caption, keys));
    }
}

void MainWindow::nameToolbarButtons() {
    const QList<QAction*> actions = toolbar_->actions();
    for (int i = 0; i < actions.size(); ++i) {
        QWidget* w = toolbar_->widgetForAction(actions[i]);
        if (!w) continue;
        w->setObjectName(QStringLiteral("工具条1_%1").arg(i));
        w->setAccessibleName(actions[i]->text().trimmed());
        w->setMinimumHeight(kToolbarHeight - 4);
    }
}

void MainWindow::buildPages() {
    pages_ = new QStackedWidget(this);
    pages_->setObjectName(QStringLiteral("选择夹_主"));
    pages_->setGeometry(1, 56, 839, 504);
    pages_->setAccessibleName(QStringLiteral("页面"));

    buildDayPage();
    buildQueryPage();
    buildSettingsPage();
    // The statistics page with its charts is a tenth of the window's making: made when first
    // shown, so a start that only adds an entry does not wait for it.
    statisticsPlace_ = new QWidget(pages_);
    statisticsPlace_->setAccessibleName(QStringLiteral("统计"));
    for (QWidget* page : {static_cast<QWidget*>(dayPage_), static_cast<QWidget*>(queryPage_),
                          static_cast<QWidget*>(settingsPage_), statisticsPlace_}) {
        pages_->addWidget(page);
    }
    pages_->setCurrentIndex(kDayPage);
}

void MainWindow::buildDayPage() {
    dayPage_ = new DayPageWidget(session_.dayPage(), session_.learnedItems(), pages_);
    connect(dayPage_, &DayPageWidget::statusTextsChanged, this, &MainWindow::showDayPageStatus);
    connect(dayPage_, &DayPageWidget::entryAccountUsed, this,
            [this](ledger::LedgerMode mode, const std::string& account) {
                startChoices_->accountUsed(mode, account);
            });
    accounts_ = new AccountActions(session_, hooks_, this, dayPage_);
    connect(accounts_, &AccountActions::progressText, this,
            [this](const QString& text) { setStatusText(kProgressPart, text); });
}

void MainWindow::buildQueryPage() {
    queryPage_ = new QueryPageWidget(session_.rangeReport(), session_.reportList(),
                                     session_.filterList(), pages_);
    connect(queryPage_, &QueryPageWidget::exportRequested, this, &MainWindow::exportClicked);
    queryPage_->setPrintContext([this] { return session_.runDirectory(); }, &session_.files());
    connect(queryPage_, &QueryPageWidget::printOutcome, this, &MainWindow::tellOutcome);
}

void MainWindow::buildSettingsPage() {
    settingsPage_ =
        new SettingsPageWidget(session_.categories(), session_.categoryBoxList(), hooks_, pages_);
    connect(settingsPage_, &SettingsPageWidget::changeFolderRequested, this,
            &MainWindow::changeFolderClicked);
    showLedgerFolder();
    connect(settingsPage_, &SettingsPageWidget::importRequested, this, &MainWindow::importClicked);
    connect(settingsPage_, &SettingsPageWidget::categoryRulesRequested, this,
            [this] { openCategoryRules(this, session_, hooks_.exchange); });
    connect(settingsPage_, &SettingsPageWidget::recycleBinRequested, this,
            &MainWindow::openRecycleBin);
    connect(settingsPage_, &SettingsPageWidget::accountsRequested, this,
            [this] { accounts_->openAccounts(); });
    connect(settingsPage_, &SettingsPageWidget::restoreRequested, this,
            &MainWindow::restoreClicked);
    connect(settingsPage_, &SettingsPageWidget::helpRequested, this, &MainWindow::showHelp);
    connect(settingsPage_, &SettingsPageWidget::progressTextRequested, this,
            [this](const QString& text) { setStatusText(kProgressPart, text); });
    connect(settingsPage_, &SettingsPageWidget::categoryListChanged, this,
            [this] { session_.followCategoryBox(); });
}

void MainWindow::showStatisticsPage() {
    if (!statisticsPage_) {
        buildStatisticsPage();
        pages_->removeWidget(statisticsPlace_);
        delete statisticsPlace_;
        statisticsPlace_ = nullptr;
        pages_->insertWidget(kStatisticsPage, statisticsPage_);
        statisticsPage_->setGeometry(pages_->contentsRect());
    }
    pages_->setCurrentIndex(kStatisticsPage);
}

void MainWindow::buildStatisticsPage() {
    statisticsPage_ = new StatisticsPageWidget(
        session_, [this] { return hooks_.clock().date(); }, pages_);
    connect(statisticsPage_, &StatisticsPageWidget::entryOpened, this, &MainWindow::openEntry);
    connect(statisticsPage_, &StatisticsPageWidget::printOutcome, this, &MainWindow::tellOutcome);
    // The statistics page's search box searches the whole ledger in the search window.
    connect(statisticsPage_, &StatisticsPageWidget::searchRequested, this,
            [this](const QString& text) {
                SearchWindow* search = searchWindow();
                search->showAndFocus();
                search->searchFor(text);
            });
}

void MainWindow::buildStatusBar() {
    statusBar_ = new StatusBar(this);
    statusBar_->setObjectName(QStringLiteral("状态条1"));
    statusBar_->setGeometry(0, kHeight - kStatusHeight, kWidth, kStatusHeight);
}

void MainWindow::buildShortcuts() {
    // Ctrl+F on any page opens the search window.
    connect(new QShortcut(QKeySequence::Find, this), &QShortcut::activated, this,
            [this] { searchWindow()->showAndFocus(); });
    // F1 on any page opens the guide.
    connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, this,
            &MainWindow::showHelp);
}

void MainWindow::bindUndo() {
    // An undone or redone entry is shown as an entry found elsewhere is: on the day page, from
    // whichever page the keys were pressed on, its mode's button pressed.
    auto show = [this](const ledger::Entry& e) { openEntry(e); };
    // The status bar says what was undone or redone ("已撤销删除：买菜 12.50元"), after the
    // day page has shown the entry.
    auto told = [this](const std::string& what) {
        session_.dayPage().tellInTurn(ledger::undo_texts::kDone + what);
    };
    auto undo = [this, show, told] { session_.undo(*this, show, told); };
    auto redo = [this, show, told] { session_.redo(*this, show, told); };
    auto* keys = new UndoKeys(this);
    connect(keys, &UndoKeys::undoRequested, this, undo);
    connect(keys, &UndoKeys::redoRequested, this, redo);
    auto* menu =
        new DayListMenu(dayPage_->findChild<QTableView*>(QStringLiteral("超级列表框_收支")),
                        dayPage_, session_.dayPage(), session_.undoHistory());
    connect(menu, &DayListMenu::undoRequested, this, undo);
    connect(menu, &DayListMenu::redoRequested, this, redo);
}

void MainWindow::bindRecurring() {
    recurring_ = new RecurringActions(session_, hooks_, this);
    if (auto* menu = dayPage_->findChild<DayListMenu*>()) {
        connect(menu, &DayListMenu::repeatRequested, recurring_, &RecurringActions::makeFromEntry);
    }
    connect(settingsPage_, &SettingsPageWidget::recurringRequested, recurring_,
            [this] { recurring_->openRulesWindow(); });
    connect(recurring_, &RecurringActions::entriesAdded, this,
            [this] { session_.dayPage().refreshDayView(); });
    connect(recurring_, &RecurringActions::progressText, this,
            [this](const QString& text) { setStatusText(kProgressPart, text); });
    connect(dayPage_, &DayPageWidget::statusTextsChanged, recurring_,
            &RecurringActions::checkIfNewDay);
}

void MainWindow::openRecycleBin() {
    // One window of the bin at a time; asked again, it is brought to the front with fresh rows.
    auto* bin = findChild<RecycleBinWindow*>();
    if (!bin) {
        bin = new RecycleBinWindow(session_, hooks_, this);
        bin->setAttribute(Qt::WA_DeleteOnClose);
        nameInnerControls(bin);
        connect(bin, &RecycleBinWindow::entriesRestored, this,
                [this] { session_.dayPage().refreshDayView(); });
    } else {
        bin->reload();
    }
    bin->show();
    bin->raise();
    bin->activateWindow();
}

// 导出... takes the range, the category and the account the query page has chosen, as 查询 would
// show them.
void MainWindow::exportClicked() {
    const ledger::Date from = ledger::chosenDay(startDate());
    const ledger::Date to = ledger::chosenDay(endDate());
    exportEntries(this, session_, {from, to, filterText(), queryPage_->account()}, hooks_.exchange,
                  [this](const QString& text, bool error) { tellOutcome(text, error); });
}

// 导入账单... adds the confirmed rows as one piece of work, then shows the day again.
void MainWindow::importClicked() {
    importBill(
        this, session_, hooks_.exchange,
        [this](const QString& text, bool error) {
            // A done import ("已导入 N 条") is said in the status bar as well.
            if (!error) setStatusText(kProgressPart, text);
            tellOutcome(text, error);
        },
        [this] { session_.dayPage().refreshDayView(); });
}

void MainWindow::showLedgerFolder() {
    QString how;
    switch (hooks_.folder.source) {
        case ledger::FolderSource::DataOption:
            how = QStringLiteral("启动时指定的文件夹");
            break;
        case ledger::FolderSource::Portable:
            how = QStringLiteral("便携使用，在程序所在的文件夹");
            break;
        case ledger::FolderSource::Remembered:
            how = QStringLiteral("您选择的文件夹");
            break;
        case ledger::FolderSource::UserData:
            how = QStringLiteral("用户数据文件夹");
            break;
    }
    const bool portable = hooks_.folder.source == ledger::FolderSource::Portable;
    settingsPage_->showLedgerFolder(
        shownPath(session_.runDirectory()), how, !portable,
        portable ? QStringLiteral("便携使用时账本总在程序所在的文件夹；要换位置，请把程序和账本"
                                  "一起移动")
                 : QString());
}

void MainWindow::changeFolderClicked() {
    const std::string oldFolder = session_.runDirectory();
    const QString chosen = hooks_.folder.chooseFolder(shownPath(oldFolder));
    if (chosen.isEmpty()) return;
    const std::string folder = QDir(chosen).absolutePath().toStdString();
    if (ledger::sameFolder(folder, oldFolder)) {
        tellOutcome(QStringLiteral("账本已经在这个文件夹里：\n%1").arg(shownPath(folder)), false);
        return;
    }
    if (ledger::folderHoldsLedger(session_.files(), folder)) {
        const QString question =
            QStringLiteral(
                "所选文件夹里已有账本：\n%1\n\n是否改用那个账本？现在的账本不会复制过去，"
                "它留在原处：\n%2")
                .arg(shownPath(folder), shownPath(oldFolder));
        if (!hooks_.messageBox({question, kPromptTitle, ledger::MessageIcon::Question, true})) {
            return;
        }
        session_.useFolderInTurn(folder, [this, oldFolder](int32_t failure) {
            folderChanged(oldFolder, failure, false);
        });
        return;
    }
    session_.moveLedger(folder, [this, oldFolder](const ledger::Session::MoveOutcome& outcome) {
        if (!outcome.copy.ok()) {
            tellOutcome(
                QStringLiteral("账本没有移动：%1\n\n账本仍在原来的文件夹，没有任何改动：\n%2")
                    .arg(QString::fromStdString(ledger::copyFailureText(outcome.copy)),
                         shownPath(oldFolder)),
                true);
            return;
        }
        folderChanged(oldFolder, outcome.openFailure, true);
    });
}

void MainWindow::folderChanged(const std::string& oldFolder, int32_t openFailure, bool moved) {
    if (openFailure != 0) {
        tellOutcome(QStringLiteral("无法打开新位置的账本（%1），仍在使用原来的账本：\n%2")
                        .arg(fromGbk(store::errorText(openFailure)), shownPath(oldFolder)),
                    true);
        return;
    }
    session_.refreshDayInTurn();
    const store::Status remembered = hooks_.folder.remember(session_.runDirectory());
    if (remembered == store::Status::Ok) hooks_.folder.source = ledger::FolderSource::Remembered;
    showLedgerFolder();
    QString text =
        moved ? QStringLiteral(
                    "账本已复制到新位置并检查无误，现在使用：\n%1\n\n"
                    "原来的文件留在原处，没有删除：\n%2")
              : QStringLiteral("现在使用这个文件夹里的账本：\n%1\n\n原来的账本留在原处：\n%2");
    text = text.arg(shownPath(session_.runDirectory()), shownPath(oldFolder));
    if (remembered != store::Status::Ok) {
        text += QStringLiteral("\n\n但无法记住这个选择（%1），下次启动时仍会打开原来的位置。")
                    .arg(fromGbk(store::errorText(remembered)));
    }
    tellOutcome(text, remembered != store::Status::Ok);
}

void MainWindow::restoreClicked() {
    auto* dialog = new RestoreDialog(session_, hooks_, this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    nameInnerControls(dialog);
    connect(dialog, &RestoreDialog::restored, this, [this] {
        session_.reloadCategoryLists();
        session_.refreshDayInTurn();
    });
    dialog->show();
}

// The program works without a backup; it only says, once, that none was made and why.
void MainWindow::backUpToday() {
    // A ledger opened read-only for want of room has said so; a backup would only fail again.
    if (session_.readOnlyRepair().copyFailure != store::Status::Ok) return;
    const QDate today = hooks_.clock().date();
    // Made on a thread of its own; what it has to say is said on the window's.
    session_.backUpTodayInBackground(
        {today.year(), today.month(), today.day()},
        [this](store::Status why, const std::vector<ledger::Date>& datedAfterToday) {
            QMetaObject::invokeMethod(
                this,
                [this, why, datedAfterToday] {
                    tellBackupFailure(why);
                    tellBackupsAfterToday(datedAfterToday);
                },
                Qt::QueuedConnection);
        });
}

void MainWindow::waitForBackup() {
    session_.waitForBackup();
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void MainWindow::tellBackupFailure(store::Status why) {
    if (why == store::Status::Ok) return;
    hooks_.messageBox(
        {QStringLiteral("今天的备份没有做成：\n%1\n\n%2。\n\n程序照常运行，账本没有改动。")
             .arg(shownPath(session_.backupFolder()), fromGbk(ledger::backupFailureReason(why))),
         kPromptTitle, ledger::MessageIcon::Warning, false});
}

// Backups dated after today were made while the clock ran ahead. Rotation leaves them to the
// user, so the day's backup says where they are at each first start of a day that finds them.
void MainWindow::tellBackupsAfterToday(const std::vector<ledger::Date>& dates) {
    if (dates.empty()) return;
    const ledger::Date& latest = dates.front();  // newest first
    const QString latestText = QStringLiteral("%1-%2-%3")
                                   .arg(latest.year, 4, 10, QChar('0'))
                                   .arg(latest.month, 2, 10, QChar('0'))
                                   .arg(latest.day, 2, 10, QChar('0'));
    hooks_.messageBox(
        {QStringLiteral("备份文件夹中有 %1 个日期晚于今天的备份（最晚 %2），可能是电脑时钟曾经"
                        "不准：\n%3\n\n这些备份没有被删除，也不计入自动保留的备份。今天的备份"
                        "已经做好。")
             .arg(QString::number(dates.size()), latestText, shownPath(session_.backupFolder())),
         kPromptTitle, ledger::MessageIcon::Warning, false});
}

void MainWindow::tellOutcome(const QString& text, bool error) {
    hooks_.messageBox({text, kPromptTitle,
                       error ? ledger::MessageIcon::Error : ledger::MessageIcon::Information,
                       false});
}

void MainWindow::onWindowCreated() {
    // The skin, the fixed size and the caption.
    setStyleSheet(blueSkin());
    // A drop-down's field is as tall as its font needs under the skin, as the platform's
    // drop-downs size it; a 19-pixel text in a 20-pixel box loses its top strokes (开 reads 廾).
    for (QComboBox* box : findChildren<QComboBox*>()) {
        box->ensurePolished();
        int needed = box->sizeHint().height();
        if (box->height() < needed) box->resize(box->width(), needed);
    }
    // The defined size is the smallest; a larger or maximised window gives the lists, charts and
    // the report the room (resizeEvent), and the inputs keep their places.
    setMinimumSize(kWidth, kHeight);
    resize(kWidth, kHeight);
    setWindowTitle(kCaption);
    // The page container and both lists take their full sizes.
    pages_->setGeometry(1, kToolbarHeight, kPagesWidth, kPagesHeight);
    pagesFitted_ = true;
    fitPages();
    dayPage_->fitListToPage();
    queryPage_->fitListToPage();
    // The ledger beside the program, written empty at a first start, then the pages' models:
    // income mode, the day view for the day box's first date, the category lists.
    if (int32_t failure = session_.openLedger(); failure != 0) {
        reportOpenFailure(failure);
    } else if (session_.readOnlyRepair().copyFailure != store::Status::Ok) {
        reportReadOnly(session_.readOnlyRepair());
    } else if (session_.lastRepair().changed()) {
        reportRepair(session_.lastRepair());
    }
    if (session_.conversion().done()) {
        showMessageLater(fromGbk(ledger::conversionMessage(session_.conversion())),
                         ledger::MessageIcon::Information);
    }
    reportSettingsProblem();
    if (!hooks_.folder.startNotice.empty()) {
        showMessageLater(QString::fromStdString(hooks_.folder.startNotice),
                         ledger::MessageIcon::Warning);
    }
    // A large ledger's entries are read on a thread of their own while the window shows; what
    // is asked of them meanwhile waits its turn. Today's backup, on a thread of its own too, is
    // begun once they are read (its copy and the read would only slow each other down).
    const bool readingAside = session_.loadAside(
        [this] {
            QMetaObject::invokeMethod(
                this, [this] { onLedgerRead(); }, Qt::QueuedConnection);
        },
        hooks_.loadAsideFromRecords);
    if (!readingAside) {
        QMetaObject::invokeMethod(
            this, [this] { backUpToday(); }, Qt::QueuedConnection);
    }
    for (ledger::LedgerMode mode : {ledger::LedgerMode::Income, ledger::LedgerMode::Expense}) {
        session_.dayPage().setPreferredAccount(mode, startChoices_->accountFor(mode));
    }
    session_.fillPages(startChoices_->startMode());
    showStartMode();
    // Today into the three date boxes; each queues its date-changed notification, and the day
    // box's refreshes the day view again, now for today.
    QDate today = hooks_.clock().date();
    dayPage_->setDayDate(today);
    queryPage_->setDates(today, today);
    dayPage_->focusItemInput();
    setStatusText(kProgressPart, readingAside ? kReading : kReady);
    if (!readingAside) offerDueRecurring();
}

void MainWindow::offerDueRecurring() {
    // Once the window is up and shows today: what is due is offered over it.
    QMetaObject::invokeMethod(
        recurring_, [this] { recurring_->start(); }, Qt::QueuedConnection);
}

void MainWindow::onLedgerRead() {
    // Ready first: the work that waited says what it did after.
    setStatusText(kProgressPart, kReady);
    session_.finishLoading();
    backUpToday();
    offerDueRecurring();
}

// The mode the day page opened in shows on its toolbar button; a ledger without categories at a
// first start gets the offer of the starter set above the day list.
void MainWindow::showStartMode() {
    const bool income = session_.dayPage().ledgerMode() == ledger::LedgerMode::Income;
    const ToolbarSlot slot = income ? ToolbarSlot::Income : ToolbarSlot::Expense;
    toolbar_->actions()[static_cast<int>(slot)]->setChecked(true);
    if (!startChoices_->offerStarters(session_.categoryBoxList().size() > 0)) return;
    auto* offer = new StarterOffer(session_.categories(), session_.categoryBoxList(), dayPage_);
    dayPage_->setTopStrip(offer);
    offer->show();
    connect(offer, &StarterOffer::answered, this, [this, offer](bool taken) {
        startChoices_->startersAnswered();
        offer->deleteLater();
        // The day view offers the new categories of its mode.
        if (taken) session_.refreshDayInTurn();
        dayPage_->focusItemInput();
    });
}

// Every page, shown or not, takes the container's size, so a page shown later is already laid out
// for the window as it is.
void MainWindow::fitPages() {
    for (int i = 0; i < pages_->count(); ++i)
        pages_->widget(i)->setGeometry(pages_->contentsRect());
}

void MainWindow::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // The frame's parts follow the window's size; the pages place their own controls.
    if (toolbar_) toolbar_->resize(width(), kToolbarHeight);
    if (pages_ && pagesFitted_) {
        pages_->setGeometry(1, kToolbarHeight, width() - (kWidth - kPagesWidth),
                            height() - (kHeight - kPagesHeight));
        fitPages();
    }
    if (statusBar_) statusBar_->setGeometry(0, height() - kStatusHeight, width(), kStatusHeight);
}

void MainWindow::reportOpenFailure(int32_t code) {
    if (session_.conversion().failed()) {
        QString text = fromGbk(ledger::conversionMessage(session_.conversion()));
        if (session_.ledgerOpen()) {
            text += QStringLiteral(
                "\n\n在此之前，账本以只读方式打开：可以查看、搜索和导出，"
                "但不能添加、修改或删除。");
        }
        showMessageLater(text, ledger::MessageIcon::Error);
        return;
    }
    QString text =
        QStringLiteral("无法打开数据库文件：\n%1\n\n%2（%3）\n\n文件保持原样，未作任何改动。")
            .arg(shownPath(session_.ledgerPath()), fromGbk(store::errorText(code)))
            .arg(code);
    showMessageLater(text, ledger::MessageIcon::Error);
}

void MainWindow::reportReadOnly(const store::RepairReport& refused) {
    const double megabytes =
        std::max(0.1, static_cast<double>(refused.copyBytes) / (1024.0 * 1024.0));
    QString text = QStringLiteral(
                       "账本文件需要修复，但无法先在它旁边保存一份修复前的副本（%1）。\n\n"
                       "为了不丢失任何记录，账本已以只读方式打开：可以查看、搜索和导出，"
                       "但不能添加、修改或删除。\n\n"
                       "请在 %2 所在的磁盘上腾出至少 %3 MB 的空间，然后重新启动程序。")
                       .arg(fromGbk(ledger::failureReason(refused.copyFailure)),
                            shownPath(session_.runDirectory()))
                       .arg(megabytes, 0, 'f', 1);
    showMessageLater(text, ledger::MessageIcon::Warning);
}

// Shown once the window is up, so that it comes up in every case.
void MainWindow::showMessageLater(const QString& text, ledger::MessageIcon icon) {
    QMetaObject::invokeMethod(
        this,
        [this, text, icon] {
            hooks_.messageBox({text, kPromptTitle, icon, false});
        },
        Qt::QueuedConnection);
}

void MainWindow::reportRepair(const store::RepairReport& report) {
    QStringList lines;
    for (const std::string& line : ledger::repairLines(report)) lines << fromGbk(line);
    showMessageLater(
        QStringLiteral("数据库文件已修复：\n%1\n\n%2\n\n修复前的原文件已完整复制为：\n%3")
            .arg(shownPath(session_.ledgerPath()), lines.join(QStringLiteral("\n")),
                 shownPath(report.copyPath)),
        ledger::MessageIcon::Warning);
}

// The program runs without the file's categories and never writes over it.
void MainWindow::reportSettingsProblem() {
    QString why;
    switch (ledger::profileFileState(*session_.categories().files, session_.settingsPath())) {
        case ledger::ProfileFileState::NotAFile:
            why = QStringLiteral("它不是普通文件（设备、管道或文件夹）。");
            break;
        case ledger::ProfileFileState::TooLarge:
            why = QStringLiteral("它大于 1 MB。");
            break;
        case ledger::ProfileFileState::Unreadable:
            why = QStringLiteral("它无法读取。");
            break;
        case ledger::ProfileFileState::Ok:
        case ledger::ProfileFileState::Missing:
            return;
    }
    showMessageLater(
        QStringLiteral("无法读取设置文件：\n%1\n\n%2\n\n文件保持原样，程序不带类别运行。")
            .arg(shownPath(session_.settingsPath()), why),
        ledger::MessageIcon::Warning);
}

void MainWindow::onToolbarClick(ToolbarSlot slot) {
    switch (slot) {
        case ToolbarSlot::Income:
        case ToolbarSlot::Expense:
            pages_->setCurrentIndex(kDayPage);
            session_.dayPage().switchMode(slot == ToolbarSlot::Income
                                              ? ledger::LedgerMode::Income
                                              : ledger::LedgerMode::Expense);
            startChoices_->modeChosen(session_.dayPage().ledgerMode());
            break;
        case ToolbarSlot::Query:
            pages_->setCurrentIndex(kQueryPage);
            setStatusText(kProgressPart, QStringLiteral("查询"));
            break;
        case ToolbarSlot::Settings:
            pages_->setCurrentIndex(kSettingsPage);
            setStatusText(kProgressPart, QStringLiteral("设置"));
            break;
        case ToolbarSlot::Statistics:
            showStatisticsPage();
            setStatusText(kProgressPart, QStringLiteral("统计"));
            break;
        case ToolbarSlot::Quit:
            hooks_.quit();
            break;
        case ToolbarSlot::LeadingSeparator:
        case ToolbarSlot::QuitSeparator:
            break;
    }
}

void MainWindow::openEntry(const ledger::Entry& e) {
    const ToolbarSlot slot = e.income ? ToolbarSlot::Income : ToolbarSlot::Expense;
    toolbar_->actions()[static_cast<int>(slot)]->setChecked(true);
    pages_->setCurrentIndex(kDayPage);
    session_.dayPage().showEntry(e.income, e.date, e.serial);
}

SearchWindow* MainWindow::searchWindow() {
    if (!searchWindow_) {
        searchWindow_ = new SearchWindow(session_, this);
        searchWindow_->setWindowFlag(Qt::Dialog);
        connect(searchWindow_, &SearchWindow::printOutcome, this, &MainWindow::tellOutcome);
        nameInnerControls(searchWindow_);
        connect(searchWindow_, &SearchWindow::entryChosen, this, [this](const ledger::Entry& e) {
            openEntry(e);
            activateWindow();
        });
    }
    return searchWindow_;
}

void MainWindow::showDayPageStatus() {
    const ledger::DayPage& day = session_.dayPage();
    // Each over-budget notice is shown once: the texts' next change takes it away. The months
    // over budget stay said under the day total as long as they are over.
    dayPage_->showBudgetNotice(fromGbk(session_.budgetWatch().takeNotice()));
    dayPage_->showStandingBudget(fromGbk(session_.budgetWatch().standingNotice()));
    // The mode is read out with the window, not only seen on the pressed button.
    setAccessibleDescription(day.ledgerMode() == ledger::LedgerMode::Income
                                 ? kIncomeModeDescription
                                 : kExpenseModeDescription);
    statusBar_->setPartText(kNetIncomePart, fromGbk(day.netIncomeText()));
    // Each text the day page sets is shown once, after whatever the window wrote there itself;
    // a refresh sets none, so what the last action did stays said.
    if (day.progressCount() != shownProgress_) {
        shownProgress_ = day.progressCount();
        statusBar_->setPartText(kProgressPart, fromGbk(day.progressText()));
    }
}

void MainWindow::setStatusText(int index, const QString& text) {
    statusBar_->setPartText(index, text);
}

QString MainWindow::statusText(int index) const { return statusBar_->partText(index); }

// ---- ledger::WindowPort ----

ledger::DateTime MainWindow::dayDate() const { return endOfDay(dayPage_->dayDate()); }

bool MainWindow::setDayDate(const ledger::Date& d) {
    return dayPage_->showDayDate(QDate(d.year, d.month, d.day));
}

ledger::DateTime MainWindow::startDate() const { return endOfDay(queryPage_->startDate()); }
ledger::DateTime MainWindow::endDate() const { return endOfDay(queryPage_->endDate()); }
std::string MainWindow::filterText() const { return session_.filterList().selectedText(); }

bool MainWindow::askYesNo(const std::string& text, const std::string& title) {
    // A question asked on the day page is about its chosen row, which it leaves in sight.
    QRect row;
    if (pages_->currentIndex() == kDayPage) row = dayPage_->selectedRowRect();
    return hooks_.messageBox(
        {fromGbk(text), fromGbk(title), ledger::MessageIcon::Question, true, row});
}

void MainWindow::showMessage(const std::string& text, ledger::MessageIcon icon,
                             const std::string& title) {
    hooks_.messageBox({fromGbk(text), fromGbk(title), icon, false});
}

void MainWindow::focusItemInput() { dayPage_->focusItemInput(); }
void MainWindow::processEvents() { QCoreApplication::processEvents(); }

ledger::DateTime MainWindow::now() const {
    QDateTime t = hooks_.clock();
    return {{t.date().year(), t.date().month(), t.date().day()},
            t.time().hour(),
            t.time().minute(),
            t.time().second()};
}

// ---- dragging by the background ----

void MainWindow::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
    if (windowHandle() && windowHandle()->startSystemMove()) return;
    dragging_ = true;
    dragOffset_ = e->globalPosition().toPoint() - frameGeometry().topLeft();
}

void MainWindow::mouseMoveEvent(QMouseEvent* e) {
    if (dragging_) {
        move(e->globalPosition().toPoint() - dragOffset_);
    } else {
        QWidget::mouseMoveEvent(e);
    }
}

void MainWindow::mouseReleaseEvent(QMouseEvent* e) {
    dragging_ = false;
    QWidget::mouseReleaseEvent(e);
}

// ---- help ----

void MainWindow::showHelp() {
    if (!helpWindow_) {
        helpWindow_ = new HelpWindow(hooks_.messageBox, this);
        nameInnerControls(helpWindow_);
    }
    helpWindow_->showGuide();
}

// ---- backups ----

void MainWindow::bindBackups() {
    session_.listen(&changeMark_);
    secondBackupFolder_ = hooks_.backup.loadSecondFolder();
    settingsPage_->showSecondBackupFolder(shownPath(secondBackupFolder_));
    connect(settingsPage_, &SettingsPageWidget::backUpNowRequested, this,
            [this] { backUpNow(true); });
    connect(settingsPage_, &SettingsPageWidget::secondBackupFolderRequested, this,
            &MainWindow::chooseSecondBackupFolder);
}

void MainWindow::backUpNow(bool tell) {
    const QDate today = hooks_.clock().date();
    const ledger::Session::BackupNowOutcome outcome =
        session_.backUpNow({today.year(), today.month(), today.day()}, secondBackupFolder_);
    if (!tell) return;
    bool error = false;
    const QString text =
        backupNowText(outcome, session_.backupFolder(), secondBackupFolder_, error);
    setStatusText(kProgressPart,
                  outcome.first == store::Status::Ok
                      ? QStringLiteral("已备份到 %1").arg(shownPath(session_.backupFolder()))
                      : QStringLiteral("备份失败"));
    hooks_.messageBox({text, kPromptTitle,
                       error ? ledger::MessageIcon::Warning : ledger::MessageIcon::Information,
                       false});
}

void MainWindow::chooseSecondBackupFolder() {
    if (!secondBackupFolder_.empty()) {
        const bool clear = hooks_.messageBox(
            {QStringLiteral(
                 "现在的第二备份位置：\n%1\n\n是否不再往那里备份？选“否”可以另选一个位置。")
                 .arg(shownPath(secondBackupFolder_)),
             kPromptTitle, ledger::MessageIcon::Question, true});
        if (clear) {
            secondBackupFolder_.clear();
            hooks_.backup.saveSecondFolder({});
            settingsPage_->showSecondBackupFolder({});
            return;
        }
    }
    const QString chosen = hooks_.backup.chooseFolder(shownPath(secondBackupFolder_));
    if (chosen.isEmpty()) return;
    const std::string folder = QDir(chosen).absolutePath().toStdString();
    if (ledger::sameFolder(folder, session_.backupFolder())) {
        tellOutcome(
            QStringLiteral("这就是账本旁边的备份文件夹，请另选一个地方（U 盘或同步文件夹）。"),
            true);
        return;
    }
    secondBackupFolder_ = folder;
    settingsPage_->showSecondBackupFolder(shownPath(folder));
    const store::Status kept = hooks_.backup.saveSecondFolder(folder);
    if (kept != store::Status::Ok) {
        tellOutcome(
            QStringLiteral("第二备份位置这次会用，但无法记住它（%1），下次启动需要重新选择。")
                .arg(fromGbk(store::errorText(kept))),
            true);
    }
}

}  // namespace ui
