// Starts the window on a small sample ledger in a fresh directory and writes a PNG of each of
// its pages: day.png (income mode), query.png (a report of the sample week), settings.png,
// statistics.png, statistics_months.png and statistics_budgets.png (the sample month), of the
// day box's drop-down calendar, calendar.png, of the item box's completion list in expense mode,
// item_box.png, of a search, search.png, of the recycle bin's window, recycle-bin.png, and of the
// window of 恢复备份..., restore.png; the guide (F1), help.png; the year view of the statistics
// page, statistics_year.png, and the first page of the by-month view of the year printed to PDF, as
// poppler's pdftoppm draws it at 60 dpi, report.png; the first start, first-start.png; and the
// preview of a WeChat Pay bill's import, import-preview.png; the window of a new transfer,
// transfer.png; and the list of accounts, accounts.png.
// Usage: screenshot <output directory>.

#include <QAbstractItemView>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QThread>
#include <QToolButton>
#include <cstdio>

#include "exchange/import_flow.h"
#include "ledger/entries/transfer.h"
#include "ledger/insight/budgets.h"
#include "ledger/session/session.h"
#include "ledger/settings/accounts.h"
#include "tests/ui/completion_list.h"
#include "tests/ui/sample_ledger.h"
#include "ui/accounts_window.h"
#include "ui/help_window.h"
#include "ui/import_dialog.h"
#include "ui/lunar_date_box.h"
#include "ui/main_window.h"
#include "ui/qt_translations.h"
#include "ui/recycle_bin_window.h"
#include "ui/report_printer.h"
#include "ui/restore_dialog.h"
#include "ui/search_window.h"
#include "ui/statistics_page_widget.h"
#include "ui/transfer_dialog.h"

namespace {

void settle() {
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
}

bool save(ui::MainWindow& w, const QString& path) {
    settle();
    bool ok = w.grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

// Clicks toolbar slot `index` as the user would.
void click(ui::MainWindow& w, ui::ToolbarSlot slot) {
    w.findChild<QToolButton*>(QStringLiteral("工具条1_%1").arg(static_cast<int>(slot)))->click();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ui::installQtTranslations(app);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <output directory>\n", argv[0]);
        return 2;
    }
    QDir out(QString::fromLocal8Bit(argv[1]));
    out.mkpath(QStringLiteral("."));
    // A fixed folder, so that the settings page shows the same place at every run.
    QDir base(QDir::tempPath() + QStringLiteral("/tamvelo-screens"));
    base.removeRecursively();
    base.mkpath(QStringLiteral("家庭账本"));
    QDir dir(base.filePath(QStringLiteral("家庭账本")));
    const std::string settings =
        QFile::encodeName(dir.filePath(QStringLiteral("pz.ini"))).toStdString();
    sample::writeCategories(settings, sample::weekCategories());
    // Two budgets for the statistics page: one kept, one gone past.
    ledger::writeBudget(*store::systemFileAccess(), settings, sample::gbk("生活开支"), 300);
    ledger::writeBudget(*store::systemFileAccess(), settings, sample::gbk("家庭添置开支"), 1000);
    ledger::writeBudget(*store::systemFileAccess(), settings, sample::gbk("总预算"), 2500);
    // The household's pockets with what each held or owed on the first day.
    using ledger::AccountKind;
    ledger::writeAccounts(*store::systemFileAccess(), settings,
                          {{sample::gbk("现金"), AccountKind::Asset, 60000},
                           {sample::gbk("银行卡"), AccountKind::Asset, 1500000},
                           {sample::gbk("微信"), AccountKind::Asset, 42000},
                           {sample::gbk("花呗"), AccountKind::Debt, 86000}});
    const std::string runDirectory = QFile::encodeName(dir.path()).toStdString();
    bool firstShown = false;
    {
        // A first start in a folder of its own, as a new user sees it: expense mode and the
        // offer of the usual categories.
        base.mkpath(QStringLiteral("新账本"));
        ui::WindowHooks fresh;
        fresh.messageBox = [](const ui::MessageBoxRequest&) { return true; };
        fresh.clock = [] { return QDateTime(QDate(2024, 3, 5), QTime(8, 0)); };
        fresh.start.recall = [] { return ledger::StartMemory{}; };
        fresh.start.remember = [](const ledger::StartMemory&) {};
        ledger::Session newcomer(
            QFile::encodeName(base.filePath(QStringLiteral("新账本"))).toStdString());
        ui::MainWindow first(newcomer, fresh);
        first.show();
        firstShown = save(first, out.filePath(QStringLiteral("first-start.png")));
    }
    {
        // The first start writes the empty database; the sample goes in as one import would.
        ui::WindowHooks quiet;
        quiet.messageBox = [](const ui::MessageBoxRequest&) { return true; };
        ledger::Session firstRun(runDirectory);
        ui::MainWindow first(firstRun, quiet);
        std::vector<ledger::Entry> week;
        // Each entry in the pocket it was paid from or into, and two transfers on the 5th: cash
        // drawn from the card, and 花呗 paid back.
        const char* accounts[] = {"银行卡", "微信", "花呗",   "现金", "微信",
                                  "现金",   "微信", "银行卡", "花呗"};
        size_t i = 0;
        for (const auto& e : sample::week()) {
            week.push_back(sample::ledgerEntry(e));
            week.back().account = sample::gbk(accounts[i++ % std::size(accounts)]);
        }
        week.push_back(ledger::transferEntry({{2024, 3, 5},
                                              sample::gbk("10时00分"),
                                              sample::gbk("银行卡"),
                                              sample::gbk("现金"),
                                              500,
                                              sample::gbk("取现"),
                                              ""}));
        week.push_back(ledger::transferEntry({{2024, 3, 5},
                                              sample::gbk("21时00分"),
                                              sample::gbk("银行卡"),
                                              sample::gbk("花呗"),
                                              860,
                                              sample::gbk("还花呗"),
                                              sample::gbk("二月账单")}));
        firstRun.addEntries(week, "sample");
    }
    ui::WindowHooks hooks;
    hooks.messageBox = [](const ui::MessageBoxRequest&) { return true; };
    hooks.clock = [] { return QDateTime(QDate(2024, 3, 5), QTime(20, 30)); };
    ledger::Session session(runDirectory);
    ui::MainWindow w(session, hooks);
    w.show();
    settle();
    bool ok = save(w, out.filePath(QStringLiteral("day.png")));

    // 转账... on the day page, filled in: cash drawn from the card, with the bank's fee.
    w.findChild<QPushButton*>(QStringLiteral("按钮_转账"))->click();
    settle();
    bool transferShown = false;
    if (auto* transfer = w.findChild<ui::TransferDialog*>()) {
        for (const auto& [name, account] :
             {std::pair{"转账_转出", "银行卡"}, {"转账_转入", "现金"}}) {
            if (auto* box = transfer->findChild<QComboBox*>(QString::fromUtf8(name))) {
                box->setCurrentText(QString::fromUtf8(account));
            }
        }
        for (const auto& [name, text] :
             {std::pair{"转账_金额", "200"}, {"转账_手续费", "2"}, {"转账_备注", "ATM 取现"}}) {
            if (auto* input = transfer->findChild<QLineEdit*>(QString::fromUtf8(name))) {
                input->setText(QString::fromUtf8(text));
            }
        }
        settle();
        transferShown = transfer->grab().save(out.filePath(QStringLiteral("transfer.png")));
        transfer->reject();
    }
    std::printf("%s %s\n", transferShown ? "wrote" : "FAILED",
                qPrintable(out.filePath("transfer.png")));
    ok = transferShown && ok;

    click(w, ui::ToolbarSlot::Query);
    w.findChild<ui::LunarDateBox*>(QStringLiteral("农历日期框2"))->setDate({2024, 3, 1});
    session.rangeReport().run();
    ok = save(w, out.filePath(QStringLiteral("query.png"))) && ok;

    click(w, ui::ToolbarSlot::Settings);
    ok = save(w, out.filePath(QStringLiteral("settings.png"))) && ok;

    // The statistics page on the sample month, its expense category clicked; then its months.
    click(w, ui::ToolbarSlot::Statistics);
    w.findChild<QPushButton*>(QStringLiteral("按钮_本月"))->click();
    settle();
    auto* categories = w.findChild<QTableView*>(QStringLiteral("超级列表框_类别"));
    categories->selectRow(2);
    emit categories->clicked(categories->model()->index(2, 1));
    ok = save(w, out.filePath(QStringLiteral("statistics.png"))) && ok;
    w.findChild<QTabWidget*>(QStringLiteral("选择夹_统计"))->setCurrentIndex(1);
    ok = save(w, out.filePath(QStringLiteral("statistics_months.png"))) && ok;
    w.findChild<QTabWidget*>(QStringLiteral("选择夹_统计"))->setCurrentIndex(2);
    ok = save(w, out.filePath(QStringLiteral("statistics_budgets.png"))) && ok;

    // The year at a glance, its 生活开支 of March clicked; then the by-month view of the year on
    // paper.
    w.findChild<QPushButton*>(QStringLiteral("按钮_今年"))->click();
    settle();
    w.findChild<QTabWidget*>(QStringLiteral("选择夹_统计"))->setCurrentIndex(3);
    auto* year = w.findChild<QTableView*>(QStringLiteral("超级列表框_年度"));
    year->setCurrentIndex(year->model()->index(1, 4));
    emit year->clicked(year->model()->index(1, 4));
    ok = save(w, out.filePath(QStringLiteral("statistics_year.png"))) && ok;
    w.findChild<QTabWidget*>(QStringLiteral("选择夹_统计"))->setCurrentIndex(1);
    settle();
    const QString pdf = base.filePath(QStringLiteral("report.pdf"));
    int pages = 0;
    QString why;
    bool printed = ui::writeReportPdf(w.findChild<ui::StatisticsPageWidget*>()->printedDocument(),
                                      QFile::encodeName(pdf).toStdString(),
                                      *store::systemFileAccess(), pages, why);
    printed = printed && QProcess::execute(QStringLiteral("pdftoppm"),
                                           {QStringLiteral("-png"), QStringLiteral("-r"),
                                            QStringLiteral("60"), QStringLiteral("-singlefile"),
                                            QStringLiteral("-f"), QStringLiteral("1"), pdf,
                                            out.filePath(QStringLiteral("report"))}) == 0;
    std::printf("%s %s\n", printed ? "wrote" : "FAILED", qPrintable(out.filePath("report.png")));
    ok = printed && ok;

    // The day box's drop-down calendar.
    click(w, ui::ToolbarSlot::Income);
    auto* box = w.findChild<ui::LunarDateBox*>(QStringLiteral("农历日期框1"));
    box->showPopup();
    settle();
    bool shown = box->calendar()->grab().save(out.filePath(QStringLiteral("calendar.png")));
    std::printf("%s %s\n", shown ? "wrote" : "FAILED", qPrintable(out.filePath("calendar.png")));
    box->hidePopup();
    ok = shown && ok;

    // The item box's completion list after typing 买 in expense mode: the window with the list
    // painted where it drops down.
    click(w, ui::ToolbarSlot::Expense);
    settle();
    auto* item = w.findChild<QComboBox*>(QStringLiteral("组合框1"));
    item->setFocus();
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("买"));
    QApplication::sendEvent(item->lineEdit(), &typed);
    settle();
    QAbstractItemView* list = ui::itemCompletionList();
    bool listed = list && list->isVisible();
    if (listed) {
        QPixmap shot = w.grab();
        {
            QPainter p(&shot);
            p.drawPixmap(w.mapFromGlobal(list->mapToGlobal(QPoint(0, 0))), list->grab());
        }
        listed = shot.save(out.filePath(QStringLiteral("item_box.png")));
    }
    std::printf("%s %s\n", listed ? "wrote" : "FAILED", qPrintable(out.filePath("item_box.png")));
    ok = listed && ok;

    // A search of the whole ledger, as Ctrl+F opens it.
    ui::SearchWindow* search = w.searchWindow();
    search->searchFor(QStringLiteral("买"));
    settle();
    const bool searched = search->grab().save(out.filePath(QStringLiteral("search.png")));
    std::printf("%s %s\n", searched ? "wrote" : "FAILED", qPrintable(out.filePath("search.png")));
    ok = searched && ok;

    // The recycle bin's window after two deletes of the day.
    for (int i = 0; i < 2 && session.dayPage().dayList().rowCount() > 0; ++i) {
        session.dayPage().dayList().select(0);
        session.dayPage().deleteEntry();
    }
    click(w, ui::ToolbarSlot::Settings);
    w.findChild<QPushButton*>(QStringLiteral("按钮_回收站"))->click();
    settle();
    auto* bin = w.findChild<ui::RecycleBinWindow*>();
    const QString binPng = out.filePath(QStringLiteral("recycle-bin.png"));
    const bool binShown = bin && bin->grab().save(binPng);
    std::printf("%s %s\n", binShown ? "wrote" : "FAILED", qPrintable(binPng));
    ok = binShown && ok;

    // 账户... on the settings page: the pockets, their kinds and opening balances.
    click(w, ui::ToolbarSlot::Settings);
    w.findChild<QPushButton*>(QStringLiteral("按钮_账户"))->click();
    settle();
    auto* accountsWindow = w.findChild<ui::AccountsWindow*>();
    const bool accountsShown =
        accountsWindow && accountsWindow->grab().save(out.filePath(QStringLiteral("accounts.png")));
    std::printf("%s %s\n", accountsShown ? "wrote" : "FAILED",
                qPrintable(out.filePath("accounts.png")));
    ok = accountsShown && ok;
    if (accountsWindow) accountsWindow->close();

    // The window of 恢复备份... over the start's backup and a few earlier ones like it.
    QDir backups(QFile::decodeName(QByteArray::fromStdString(session.backupFolder())));
    for (const char* day : {"20240304", "20240301", "20240201"}) {
        QFile::copy(backups.filePath(QStringLiteral("Database-20240305.edb")),
                    backups.filePath(QStringLiteral("Database-%1.edb").arg(day)));
    }
    click(w, ui::ToolbarSlot::Settings);
    w.findChild<QPushButton*>(QStringLiteral("按钮_恢复备份"))->click();
    settle();
    auto* restore = w.findChild<ui::RestoreDialog*>();
    bool restoreShown =
        restore != nullptr && restore->grab().save(out.filePath(QStringLiteral("restore.png")));
    std::printf("%s %s\n", restoreShown ? "wrote" : "FAILED",
                qPrintable(out.filePath("restore.png")));
    ok = restoreShown && ok;
    if (restore) restore->close();

    // The preview of a WeChat Pay bill: a refund netted, a fee on its own, a label item replaced,
    // the rows left out with why, and the rule offered for the selected ride.
    {
        const std::string bill =
            "\xEF\xBB\xBF"
            "交易时间,交易类型,交易对方,商品,收/"
            "支,金额(元),支付方式,当前状态,交易单号,商户单号,备注\n"
            "2024-03-05 19:00:00,商户消费,滴滴出行,滴滴快车-订单号88881234,支出,26.00,零钱,"
            "支付成功,T1,M1,/\n"
            "2024-03-05 12:00:00,扫二维码付款,王记水果,收款方备注:二维码收款,支出,35.50,零钱,"
            "支付成功,T2,/,/\n"
            "2024-03-04 18:00:00,商户消费,超市,总共消费:128.00,支出,128.00,零钱,"
            "已退款(￥28.00),T3,M3,/\n"
            "2024-03-04 19:00:00,退款,超市,/,收入,28.00,零钱,已退款,T4,M3,/\n"
            "2024-03-04 08:00:00,零钱提现,招商银行(1234),/,/,300.00,零钱,提现已到账,T5,/,"
            "服务费¥0.30\n"
            "2024-03-03 20:00:00,微信红包,妈妈,/,收入,100.00,/,已存入零钱,T6,/,/\n"
            "2024-03-03 09:00:00,转账,李四,转账备注:微信转账,支出,500.00,零钱,对方已收钱,T7,/,/\n"
            "2024-03-02 07:30:00,商户消费,早餐店,包子,支出,8.00,零钱,已关闭,T8,M8,/\n";
        exchange::PreparedImport prepared;
        exchange::ImportError bad;
        std::string error;
        bool previewShown = false;
        if (exchange::parseImportFile(bill, prepared.parsed, bad) &&
            exchange::planBill(session, prepared, error)) {
            ui::ImportPreviewDialog preview(QStringLiteral("微信支付账单.xlsx"), prepared.plan,
                                            prepared.categories, &w);
            preview.setRuleSaver([](const ledger::CategoryRule&) { return true; });
            preview.show();
            if (auto* table = preview.findChild<QTableView*>(QStringLiteral("列表框_导入预览"))) {
                table->selectRow(0);
            }
            settle();
            previewShown = preview.grab().save(out.filePath(QStringLiteral("import-preview.png")));
        }
        std::printf("%s %s\n", previewShown ? "wrote" : "FAILED",
                    qPrintable(out.filePath("import-preview.png")));
        ok = previewShown && ok;
    }

    // 帮助 (F1): the guide's window at its beginning.
    w.showHelp();
    settle();
    const bool helpShown = w.helpWindow() != nullptr &&
                           w.helpWindow()->grab().save(out.filePath(QStringLiteral("help.png")));
    std::printf("%s %s\n", helpShown ? "wrote" : "FAILED", qPrintable(out.filePath("help.png")));
    ok = helpShown && ok;
    return ok && firstShown ? 0 : 1;
}
