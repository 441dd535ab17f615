// The window's 导出... and 导入账单...: the query page's range and category reach the export, and
// the preview's ticks and categories decide what an import adds.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

#include "ledger/entries/entry.h"
#include "ledger/session/session.h"
#include "tests/ui/qt_app.h"
#include "tests/ui/sample_ledger.h"
#include "tests/ui/window_fixture.h"
#include "testsupport/forwarding_file_access.h"
#include "ui/category_rules_window.h"
#include "ui/export_dialog.h"
#include "ui/import_dialog.h"
#include "ui/import_progress.h"
#include "ui/lunar_date_box.h"
#include "ui/main_window.h"
#include "ui/message_boxes.h"

namespace {

using ui::MainWindow;
using ui::MessageBoxRequest;
using ui::WindowHooks;

class ExchangeWindowTest : public ::testing::Test {
  protected:
    ExchangeWindowTest() { qtApp(); }

    std::string native(const char* name) const {
        return QFile::encodeName(dir.filePath(QString::fromUtf8(name))).toStdString();
    }

    // `extra` entries are stored after `entries` as they are, accounts included.
    void start(const std::vector<sample::Entry>& entries,
               const std::vector<ledger::Entry>& extra = {}) {
        {
            WindowHooks quiet;
            quiet.messageBox = [](const MessageBoxRequest&) { return true; };
            ledger::Session firstRun(native(""));
            MainWindow first(firstRun, quiet);
        }
        sample::writeCategories(native("pz.ini"), sample::weekCategories());
        {
            store::RecordStore s;
            ASSERT_TRUE(s.open(native("Database.edb")));
            for (const auto& e : entries) ASSERT_TRUE(sample::append(s, e));
            for (const auto& e : extra) ASSERT_NE(ledger::appendEntry(s, e), 0);
        }
        WindowHooks hooks;
        hooks.messageBox = [this](const MessageBoxRequest& r) {
            messages.push_back(r);
            return true;
        };
        hooks.clock = [] { return QDateTime(QDate(2024, 3, 5), QTime(8, 5)); };
        hooks.exchange.chooseExportFile = [this](QWidget*, const QString& suggested) {
            suggestedFile = suggested;
            return chosenFile;
        };
        hooks.exchange.chooseImportFile = [this](QWidget*) { return chosenFile; };
        hooks.exchange.confirmImport = [this](ui::ImportPreviewDialog& preview) {
            previewRows = preview.rowCount();
            return review ? review(preview) : true;
        };
        hooks.exchange.showCategoryRules = [this](ui::CategoryRulesWindow& rules) {
            if (rulesReview) rulesReview(rules);
        };
        session = std::make_unique<ledger::Session>(native(""), files);
        window = std::make_unique<MainWindow>(*session, hooks);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        settle();
    }
    static void settle() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
    template <class T>
    T* find(const char* name) const {
        T* w = window->findChild<T*>(QString::fromUtf8(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    void click(const char* name) {
        QTest::mouseClick(find<QPushButton>(name), Qt::LeftButton);
        settle();
    }
    std::vector<ledger::Entry> stored() {
        store::RecordStore s;
        EXPECT_TRUE(s.open(native("Database.edb")));
        std::vector<ledger::Entry> out;
        ledger::readEntries(s, [&](const ledger::EntryView& v) {
            out.push_back(v.entry());
            return true;
        });
        return out;
    }
    QString writeFile(const char* name, const QByteArray& bytes) {
        QFile f(dir.filePath(QString::fromUtf8(name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }

    QTemporaryDir dir;
    std::shared_ptr<store::FileAccess> files = store::systemFileAccess();
    std::unique_ptr<ledger::Session> session;
    std::unique_ptr<MainWindow> window;
    std::vector<MessageBoxRequest> messages;
    QString chosenFile;
    QString suggestedFile;
    std::function<bool(ui::ImportPreviewDialog&)> review;
    std::function<void(ui::CategoryRulesWindow&)> rulesReview;
    int previewRows = -1;
};

TEST_F(ExchangeWindowTest, ExportTakesTheQueryPagesRangeCategoryAndAccount) {
    // The same category in the same range, paid by card: the account box leaves it out.
    ledger::Entry byCard = sample::ledgerEntry(sample::week()[1]);
    byCard.item = sample::gbk("买米");
    byCard.account = sample::gbk("银行卡");
    start(sample::week(), {byCard});
    find<ui::LunarDateBox>("农历日期框2")->setDate(QDate(2024, 3, 1));
    find<ui::LunarDateBox>("农历日期框3")->setDate(QDate(2024, 3, 3));
    QComboBox* filter = find<QComboBox>("组合框3");
    // As the user's choice arrives: the box's activated signal.
    const int chosen = filter->findText(QStringLiteral("生活开支"));
    filter->setCurrentIndex(chosen);
    emit filter->activated(chosen);
    QComboBox* account = find<QComboBox>("组合框_查询账户");
    account->setCurrentIndex(account->findText(QStringLiteral("现金")));
    settle();
    chosenFile = dir.filePath(QStringLiteral("out.csv"));
    click("按钮_导出");
    QFile f(chosenFile);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("\xEF\xBB\xBF"
                                      "日期,时间,收支,项目,金额,类别,备注,账户,转入账户\r\n"
                                      "2024-03-01,18:20,开支,买菜,36.50,生活开支,青菜豆腐,,\r\n"));
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].text, QStringLiteral("已导出 1 条到 out.csv"));
    // Offered in the documents folder, named after the range, as a workbook.
    EXPECT_EQ(
        suggestedFile,
        QDir(ui::exportFolder()).filePath(QStringLiteral("账目-2024-03-01至2024-03-03.xlsx")));
}

// The name an export is offered under says its range: a month, a day, or its first and last day.
TEST(ExportFileName, NamesTheRange) {
    const struct {
        ledger::Date from, to;
        const char* name;
    } cases[] = {
        {{2026, 12, 1}, {2026, 12, 31}, "账目-2026-12.xlsx"},
        {{2024, 2, 1}, {2024, 2, 29}, "账目-2024-02.xlsx"},
        {{2026, 12, 1}, {2026, 12, 15}, "账目-2026-12-01至2026-12-15.xlsx"},
        {{2026, 12, 5}, {2026, 12, 5}, "账目-2026-12-05.xlsx"},
        {{2026, 11, 1}, {2026, 12, 31}, "账目-2026-11-01至2026-12-31.xlsx"},
    };
    for (const auto& c : cases) EXPECT_EQ(ui::exportFileName(c.from, c.to).toStdString(), c.name);
}

// The dialog offers the workbook first and starts where it was told, with the name filled in.
TEST(ExportFileDialog, OffersTheWorkbookFirstInTheSuggestedFolder) {
    qtApp();
    const QString folder = QDir::tempPath();
    ui::ExportFileDialog dialog(nullptr,
                                QDir(folder).filePath(QStringLiteral("账目-2026-12.xlsx")));
    EXPECT_TRUE(dialog.nameFilters().front().contains(QStringLiteral("xlsx")));
    EXPECT_TRUE(dialog.selectedNameFilter().contains(QStringLiteral("xlsx")));
    EXPECT_EQ(QDir(dialog.directory()).canonicalPath(), QDir(folder).canonicalPath());
    EXPECT_TRUE(dialog.selectedFiles().value(0).endsWith(QStringLiteral("账目-2026-12.xlsx")));
}

TEST_F(ExchangeWindowTest, ACancelledFileDialogExportsNothing) {
    start(sample::week());
    chosenFile.clear();
    click("按钮_导出");
    EXPECT_TRUE(messages.empty());
}

const QByteArray kBill =
    "\xEF\xBB\xBF"
    "----------------------微信支付账单明细列表--------------------,,,\n"
    "交易时间,交易类型,交易对方,商品,收/支,金额(元),支付方式,当前状态,交易单号,商户单号,备注\n"
    "2024-03-05 12:00:00,商户消费,面馆,牛肉面,支出,¥18.50,零钱,支付成功,1,2,/\n"
    "2024-03-05 13:00:00,商户消费,超市,水果,支出,¥20.00,零钱,支付成功,3,4,/\n"
    "2024-03-05 09:00:00,转账,公司,奖金,收入,¥100.00,零钱,已存入零钱,5,6,/\n";

TEST_F(ExchangeWindowTest, ImportAddsTheTickedRowsWithTheChosenCategories) {
    start({});
    chosenFile = writeFile("bill.csv", kBill);
    review = [](ui::ImportPreviewDialog& preview) {
        // Each control of the preview has a name a screen reader says, its buttons included.
        for (QWidget* w : preview.findChildren<QWidget*>()) {
            if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w)) {
                EXPECT_FALSE(w->accessibleName().isEmpty())
                    << w->metaObject()->className() << " " << w->objectName().toStdString();
            }
        }
        EXPECT_EQ(preview.findChild<QPushButton*>(QStringLiteral("按钮_确认导入"))
                      ->accessibleName()
                      .toStdString(),
                  "导入勾选的记录");
        preview.setRowTicked(1, false);
        EXPECT_FALSE(preview.setRowCategory(0, QStringLiteral("工资收入")));  // not an expense's
        EXPECT_TRUE(preview.setRowCategory(0, QStringLiteral("家庭添置开支")));
        return true;
    };
    click("按钮_导入");
    EXPECT_EQ(previewRows, 3);
    const auto entries = stored();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].item, sample::gbk("牛肉面"));
    EXPECT_EQ(entries[0].category, sample::gbk("家庭添置开支"));
    EXPECT_EQ(entries[1].item, sample::gbk("奖金"));
    EXPECT_EQ(entries[1].category, sample::gbk("工资收入"));  // the income mode's first
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().text, QStringLiteral("已导入 2 条"));
    EXPECT_EQ(window->statusText(4), QStringLiteral("已导入 2 条"));  // the refresh after keeps it

    // The same bill again: what was added is a duplicate; only the row left out before is new,
    // and it comes unticked as the user left it; ticked now, it comes in.
    review = [](ui::ImportPreviewDialog& preview) {
        EXPECT_FALSE(preview.rowTicked(0));
        EXPECT_EQ(preview.leftOutCount(), 2);  // the two added before, each said why
        preview.setRowTicked(0, true);
        return true;
    };
    click("按钮_导入");
    EXPECT_EQ(previewRows, 1);
    const auto again = stored();
    ASSERT_EQ(again.size(), 3u);
    EXPECT_EQ(again[2].item, sample::gbk("水果"));

    // The imported items are learned for the item box, with the categories chosen.
    std::optional<ledger::ItemUse> noodles =
        session->learnedItems().lastUse(false, sample::gbk("牛肉面"));
    ASSERT_TRUE(noodles);
    EXPECT_EQ(noodles->category, sample::gbk("家庭添置开支"));
    EXPECT_TRUE(session->learnedItems().lastUse(true, sample::gbk("奖金")));
}

// The preview shows each row's account; selected rows are put into another at once, while a
// transfer keeps both its accounts and shows as 转账, a bill's withdrawal and the own file's alike.
TEST_F(ExchangeWindowTest, TheAccountColumnShowsAndIsSetForTheSelectedRows) {
    start({});
    chosenFile = writeFile(
        "bill.csv",
        "交易时间,交易类型,交易对方,商品,收/支,金额(元),支付方式,当前状态,交易单号,商户单号,备注\n"
        "2024-03-05 12:00:00,商户消费,面馆,牛肉面,支出,¥18.50,零钱,支付成功,1,2,/\n"
        "2024-03-05 13:00:00,商户消费,超市,水果,支出,¥20.00,零钱,支付成功,3,4,/\n"
        "2024-03-05 14:00:00,零钱提现,招商银行(1234),/,/,¥50.00,零钱,提现已到账,5,/,/\n"
        "2024-03-05 15:00:00,转账,公司,奖金,收入,¥100.00,零钱,已存入零钱,6,7,/\n");
    review = [](ui::ImportPreviewDialog& preview) {
        auto* table = preview.findChild<QTableWidget*>(QStringLiteral("列表框_导入预览"));
        EXPECT_EQ(table->horizontalHeaderItem(6)->text(), QStringLiteral("账户"));
        EXPECT_EQ(preview.accounts(),
                  (QStringList{QStringLiteral("现金"), QStringLiteral("银行卡"),
                               QStringLiteral("微信"), QStringLiteral("支付宝")}));
        EXPECT_EQ(preview.rowAccount(0), QStringLiteral("微信"));
        EXPECT_EQ(preview.rowKind(2), QStringLiteral("转账"));
        EXPECT_EQ(preview.rowAccount(2), QStringLiteral("微信→银行卡"));
        EXPECT_FALSE(preview.setRowAccount(2, QStringLiteral("现金")));    // a transfer's stay
        EXPECT_FALSE(preview.setRowAccount(0, QStringLiteral("工资卡")));  // not in the list
        for (int row : {0, 1, 2}) {
            table->selectionModel()->select(
                table->model()->index(row, 0),
                QItemSelectionModel::Select | QItemSelectionModel::Rows);
        }
        auto* box = preview.findChild<QComboBox*>(QStringLiteral("组合框_批量账户"));
        EXPECT_FALSE(box->accessibleName().isEmpty());
        box->setCurrentIndex(box->findText(QStringLiteral("支付宝")));
        QTest::mouseClick(preview.findChild<QPushButton*>(QStringLiteral("按钮_批量设定账户")),
                          Qt::LeftButton);
        EXPECT_EQ(preview.rowAccount(0), QStringLiteral("支付宝"));
        EXPECT_EQ(preview.rowAccount(1), QStringLiteral("支付宝"));
        EXPECT_EQ(preview.rowAccount(2), QStringLiteral("微信→银行卡"));
        EXPECT_EQ(preview.rowAccount(3), QStringLiteral("微信"));  // not selected
        EXPECT_EQ(preview.findChild<QLabel*>(QStringLiteral("标签_导入提示"))->text(),
                  QStringLiteral("已把 2 行记入“支付宝”；另 1 行是转账，账户未改。"));
        return true;
    };
    click("按钮_导入");
    auto entries = stored();
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].account, sample::gbk("支付宝"));
    EXPECT_EQ(entries[1].account, sample::gbk("支付宝"));
    EXPECT_EQ(entries[2].account, sample::gbk("微信"));
    EXPECT_EQ(entries[2].toAccount, sample::gbk("银行卡"));
    EXPECT_EQ(entries[2].item, sample::gbk("零钱提现"));
    EXPECT_EQ(entries[2].category, sample::gbk("转账"));
    EXPECT_EQ(entries[3].account, sample::gbk("微信"));

    chosenFile = writeFile("own.csv",
                           "日期,时间,收支,项目,金额,类别,备注,账户,转入账户\n"
                           "2024-03-05,08:00,转账,取现,200.00,转账,,银行卡,现金\n");
    review = [](ui::ImportPreviewDialog& preview) {
        EXPECT_EQ(preview.rowKind(0), QStringLiteral("转账"));
        EXPECT_EQ(preview.rowAccount(0), QStringLiteral("银行卡→现金"));
        return true;
    };
    click("按钮_导入");
    entries = stored();
    ASSERT_EQ(entries.size(), 5u);
    EXPECT_EQ(entries[4].toAccount, sample::gbk("现金"));
}

TEST_F(ExchangeWindowTest, NothingIsAddedWithoutConfirmOrFromABadFile) {
    start({});
    chosenFile = writeFile("bill.csv", kBill);
    review = [](ui::ImportPreviewDialog&) { return false; };
    click("按钮_导入");
    EXPECT_EQ(previewRows, 3);
    EXPECT_TRUE(stored().empty());

    previewRows = -1;
    chosenFile = writeFile(
        "bad.csv", kBill + "2024-03-05 14:00:00,商户消费,店,书,支出,¥abc,零钱,支付成功,7,8,/\n");
    click("按钮_导入");
    EXPECT_EQ(previewRows, -1);  // no preview of a file that does not read
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().text, QStringLiteral("bad.csv 第 6 行：金额无法读取：“¥abc”"));
    EXPECT_EQ(messages.back().icon, ledger::MessageIcon::Error);
    EXPECT_TRUE(stored().empty());
}

// Holds every read of one file past its first piece until the test lets it go, so that a
// reading is still running when the test looks at its progress and cancels it.
class GatedFiles : public testsupport::ForwardingFileAccess {
  public:
    explicit GatedFiles(std::string gated) : gated_(std::move(gated)) {}

    store::Status open(const store::FilePath& path, bool writable,
                       std::unique_ptr<store::File>& out) override {
        const store::Status s = ForwardingFileAccess::open(path, writable, out);
        if (s == store::Status::Ok && path == gated_) {
            out = std::make_unique<GatedFile>(std::move(out), *this);
        }
        return s;
    }
    void release() {
        std::lock_guard<std::mutex> g(mutex_);
        released_ = true;
        changed_.notify_all();
    }
    int reads() {
        std::lock_guard<std::mutex> g(mutex_);
        return reads_;
    }

  private:
    class GatedFile : public testsupport::ForwardingFile {
      public:
        GatedFile(std::unique_ptr<store::File> inner, GatedFiles& gate)
            : ForwardingFile(std::move(inner)), gate_(gate) {}
        store::IoResult readAt(int64_t offset, void* buffer, size_t n) override {
            {
                std::unique_lock<std::mutex> g(gate_.mutex_);
                ++gate_.reads_;
                // A test that never lets go fails on its own, it does not hang.
                if (offset > 0) {
                    gate_.changed_.wait_for(g, std::chrono::seconds(20),
                                            [this] { return gate_.released_; });
                }
            }
            return ForwardingFile::readAt(offset, buffer, n);
        }

      private:
        GatedFiles& gate_;
    };

    std::string gated_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool released_ = false;
    int reads_ = 0;
};

// Counts the paints a widget gets.
class PaintCounter : public QObject {
  public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
    }
};

QByteArray largeBill(int rows) {
    QByteArray bill = kBill.left(kBill.indexOf("2024-03-05"));
    for (int i = 0; i < rows; ++i) {
        bill += QStringLiteral(
                    "2024-03-%1 12:%2:00,商户消费,面馆,牛肉面%3,支出,¥%4.50,零钱,支付成功,1,2,/\n")
                    .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                    .arg(i % 60, 2, 10, QLatin1Char('0'))
                    .arg(i)
                    .arg(1 + i % 90)
                    .toUtf8();
    }
    return bill;
}

// A bill of a few pieces is read off the window's thread: the progress dialog shows how far the
// reading is while the window goes on painting, and its cancel stops the reading at the next
// piece with nothing added and nothing said. The same bill read through is imported whole.
TEST_F(ExchangeWindowTest, AReadingShowsItsProgressAndACancelAddsNothing) {
    const std::string billPath = native("big.csv");
    auto gate = std::make_shared<GatedFiles>(billPath);
    files = gate;
    start({});
    const int rows = 3000;
    chosenFile = writeFile("big.csv", largeBill(rows));
    ASSERT_GT(QFileInfo(chosenFile).size(), 3 * 64 * 1024);

    PaintCounter counter;
    window->installEventFilter(&counter);
    int shown = -1;
    int paintsBefore = -1;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = window->findChild<ui::ImportProgressDialog*>();
        if (!dialog || !dialog->isVisible()) return;
        auto* bar = dialog->findChild<QProgressBar*>(QStringLiteral("进度条_读取账单"));
        auto* cancel = dialog->findChild<QPushButton*>(QStringLiteral("按钮_取消读取"));
        ASSERT_TRUE(bar && cancel);
        if (paintsBefore < 0) {
            paintsBefore = counter.paints;
            window->update();
            return;
        }
        if (bar->value() <= 0 || counter.paints == paintsBefore) return;
        shown = bar->value();
        EXPECT_FALSE(bar->accessibleName().isEmpty());
        EXPECT_FALSE(cancel->accessibleName().isEmpty());
        poll.stop();
        QTest::mouseClick(cancel, Qt::LeftButton);
        gate->release();
    });
    poll.start();
    click("按钮_导入");
    poll.stop();
    window->removeEventFilter(&counter);
    gate->release();  // should the dialog never have shown
    // One piece of the file read (of four and more), and the second, held, when the cancel came.
    EXPECT_GT(shown, 0);
    EXPECT_LT(shown, 500);
    EXPECT_EQ(gate->reads(), 2);
    EXPECT_EQ(previewRows, -1);
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(stored().empty());
    auto* gone = window->findChild<ui::ImportProgressDialog*>();
    EXPECT_TRUE(!gone || !gone->isVisible());

    click("按钮_导入");
    EXPECT_EQ(previewRows, rows);
    EXPECT_EQ(stored().size(), static_cast<size_t>(rows));
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back().text, QStringLiteral("已导入 %1 条").arg(rows));
}

const QByteArray kRides =
    "\xEF\xBB\xBF"
    "----------------------微信支付账单明细列表--------------------,,,\n"
    "交易时间,交易类型,交易对方,商品,收/支,金额(元),支付方式,当前状态,交易单号,商户单号,备注\n"
    "2024-03-05 08:00:00,商户消费,滴滴出行,快车,支出,26.00,零钱,支付成功,R1,M1,/\n"
    "2024-03-04 18:00:00,商户消费,滴滴出行,快车,支出,31.00,零钱,支付成功,R2,M2,/\n"
    "2024-03-04 12:00:00,商户消费,面馆,牛肉面,支出,18.50,零钱,支付成功,R3,M3,/\n"
    "2024-03-03 12:00:00,商户消费,早餐店,包子,支出,8.00,零钱,已关闭,R4,M4,/\n";

// The preview driven as a user would: rows selected by clicks and given one category, a category
// added by typing it, the one-click rule made and followed by the other ride; the rows left out
// listed with why. The rule is then removed in the settings page's rules window.
TEST_F(ExchangeWindowTest, ThePreviewSetsManyCategoriesAddsOneAndMakesARule) {
    start({});
    chosenFile = writeFile("rides.csv", kRides);
    review = [](ui::ImportPreviewDialog& preview) {
        preview.show();
        auto* table = preview.findChild<QTableWidget*>(QStringLiteral("列表框_导入预览"));
        auto* left = preview.findChild<QTableWidget*>(QStringLiteral("列表框_不导入"));
        auto* batch = preview.findChild<QComboBox*>(QStringLiteral("组合框_批量类别"));
        auto* setButton = preview.findChild<QPushButton*>(QStringLiteral("按钮_批量设定类别"));
        auto* name = preview.findChild<QLineEdit*>(QStringLiteral("编辑框_新类别"));
        auto* rule = preview.findChild<QPushButton*>(QStringLiteral("按钮_类别规则"));
        EXPECT_TRUE(table && left && batch && setButton && name && rule);
        if (!(table && left && batch && setButton && name && rule)) return false;
        for (QWidget* w : preview.findChildren<QWidget*>()) {
            if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QComboBox*>(w) ||
                qobject_cast<QLineEdit*>(w) || qobject_cast<QTableWidget*>(w)) {
                EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
            }
        }
        EXPECT_EQ(left->rowCount(), 1);
        EXPECT_EQ(left->item(0, 5)->text(), QStringLiteral("交易已关闭"));
        const auto clickRow = [&](int row, Qt::KeyboardModifiers keys = {}) {
            QTest::mouseClick(table->viewport(), Qt::LeftButton, keys,
                              table->visualItemRect(table->item(row, 4)).center());
        };
        // The two rides and the noodles selected, then given 家庭添置开支 at once.
        clickRow(0);
        clickRow(2, Qt::ShiftModifier);
        batch->setCurrentIndex(batch->findText(QStringLiteral("家庭添置开支")));
        QTest::mouseClick(setButton, Qt::LeftButton);
        for (int r = 0; r < 3; ++r) {
            EXPECT_EQ(preview.rowCategory(r), QStringLiteral("家庭添置开支")) << r;
        }
        // A category typed for the first ride: 交通 becomes 交通开支, chosen in the batch box.
        clickRow(0);
        ui::typeText(name, QStringLiteral("交通"));
        QTest::keyClick(name, Qt::Key_Return);
        EXPECT_EQ(batch->currentText(), QStringLiteral("交通开支"));
        QTest::mouseClick(setButton, Qt::LeftButton);
        EXPECT_EQ(preview.rowCategory(0), QStringLiteral("交通开支"));
        EXPECT_EQ(preview.rowCategory(1), QStringLiteral("家庭添置开支"));
        // One click: every 滴滴 from now on, the other ride of this bill too.
        EXPECT_EQ(rule->text(), QStringLiteral("以后 滴滴出行 都记为 交通开支"));
        QTest::mouseClick(rule, Qt::LeftButton);
        EXPECT_EQ(preview.rowCategory(1), QStringLiteral("交通开支"));
        EXPECT_EQ(preview.rowCategory(2), QStringLiteral("家庭添置开支"));
        return true;
    };
    click("按钮_导入");
    const auto entries = stored();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].category, sample::gbk("交通开支"));
    EXPECT_EQ(entries[1].category, sample::gbk("交通开支"));
    EXPECT_EQ(entries[2].category, sample::gbk("家庭添置开支"));
    const auto& box = session->categoryBoxList().items();
    EXPECT_NE(std::find(box.begin(), box.end(), sample::gbk("交通开支")), box.end());

    // The rule is listed on the settings page's window, and removed there.
    int listed = -1, after = -1;
    rulesReview = [&](ui::CategoryRulesWindow& rules) {
        rules.show();
        listed = rules.ruleCount();
        auto* table = rules.findChild<QTableWidget*>(QStringLiteral("列表框_类别规则"));
        ASSERT_NE(table, nullptr);
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualItemRect(table->item(0, 0)).center());
        QTest::mouseClick(rules.findChild<QPushButton*>(QStringLiteral("按钮_删除规则")),
                          Qt::LeftButton);
        after = rules.ruleCount();
    };
    click("按钮_类别规则");
    EXPECT_EQ(listed, 1);
    EXPECT_EQ(after, 0);
}

}  // namespace
