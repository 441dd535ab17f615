// The year at a glance on the statistics page, and 打印... and 导出 PDF... of the pages that print,
// driven by clicks and keys; the file dialog is answered by the test (the name put in, Enter
// pressed), and the PDF is read back with poppler's pdftotext and pdfinfo.

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>

#include "store/record_store.h"
#include "tests/ui/window_fixture.h"
#include "ui/lunar_date_box.h"
#include "ui/search_window.h"

namespace ui {
namespace {

std::vector<std::string> rowTexts(QAbstractItemModel* m, int r) {
    std::vector<std::string> row;
    for (int c = 0; c < m->columnCount(); ++c) row.push_back(u8(m->index(r, c).data().toString()));
    return row;
}

// What a poppler tool prints for `pdf`; empty when it is not there.
QString poppler(const QString& tool, const QStringList& args) {
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Answers the next modal dialog that opens: `answer` gets it once it is up (checked every few
// milliseconds for up to five seconds); `seen` counts the dialogs answered.
template <class Dialog>
void answerNext(const std::function<void(Dialog*)>& answer, int* seen) {
    auto* timer = new QTimer;
    auto tries = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, tries, answer, seen] {
        auto* d = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (!d && ++*tries < 500) return;
        timer->stop();
        timer->deleteLater();
        if (!d) return;
        ++*seen;
        answer(d);
    });
    timer->start(10);
}

class PrintAndYear : public WindowTest {
  protected:
    void SetUp() override {
        seedWeekAndFebruary();
        start();
    }
    QWidget* page(const char* name) { return find<QWidget>(name); }
    QPushButton* button(QWidget* on, const char* name) {
        auto* b = on->findChild<QPushButton*>(QString::fromUtf8(name));
        EXPECT_NE(b, nullptr) << name;
        return b;
    }
    void showYear() {
        clickToolbar(ToolbarSlot::Statistics);
        clickButton("按钮_今年");
        settle();
        QTabBar* bar = find<QTabWidget>("选择夹_统计")->tabBar();
        ASSERT_EQ(bar->tabText(3), QStringLiteral("年度"));
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(3).center());
        settle();
    }
    // 导出 PDF... on `on`, the file dialog answered with `name` (in the test's folder) and
    // Enter; returns the file's path.
    QString exportPdf(QWidget* on, const char* name) {
        const QString file = path(name);
        int seen = 0;
        answerNext<QFileDialog>(
            [file](QFileDialog* d) {
                EXPECT_EQ(d->objectName(), QStringLiteral("导出PDF文件"));
                auto* edit = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                if (!edit) {
                    d->reject();
                    return;
                }
                // Typed keys cannot carry the Chinese name; the text goes in whole, Enter by key.
                edit->setText(file);
                QTest::keyClick(edit, Qt::Key_Return);
            },
            &seen);
        QTest::mouseClick(button(on, "按钮_导出PDF"), Qt::LeftButton);
        settle();
        EXPECT_EQ(seen, 1);
        return file;
    }
    QStringList pdfPages(const QString& file) {
        QStringList pages =
            poppler(QStringLiteral("pdftotext"),
                    {QStringLiteral("-enc"), QStringLiteral("UTF-8"), file, QStringLiteral("-")})
                .split(QLatin1Char('\f'));
        if (!pages.isEmpty() && pages.back().trimmed().isEmpty()) pages.pop_back();
        return pages;
    }
    static bool havePoppler() {
        return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty() &&
               !QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty();
    }
};

// The year view: the months across, expense categories, their total, income categories, their
// total and the net income down, in fen; a click on a cell lists its entries, and so does Enter
// after moving there by the arrow keys.
TEST_F(PrintAndYear, TheYearViewListsACellsEntriesByClickAndByKeys) {
    showYear();
    auto* view = find<QTableView>("超级列表框_年度");
    QAbstractItemModel* m = view->model();
    ASSERT_EQ(m->columnCount(), 15);  // 收支, 类别, twelve months, 合计
    EXPECT_EQ(u8(m->headerData(2, Qt::Horizontal).toString()), "2024-01");
    EXPECT_EQ(u8(m->headerData(14, Qt::Horizontal).toString()), "合计");
    ASSERT_EQ(m->rowCount(), 8);
    const std::vector<std::string> months0(12, "0.00");
    auto expect = [&](int r, std::string kind, std::string what, std::string feb, std::string march,
                      std::string total) {
        std::vector<std::string> row = {kind, what};
        row.insert(row.end(), months0.begin(), months0.end());
        row[3] = feb;
        row[4] = march;
        row.push_back(total);
        EXPECT_EQ(rowTexts(m, r), row) << r;
    };
    expect(0, "开支", "家庭添置开支", "0.00", "1498.00", "1498.00");
    expect(1, "开支", "其它开支", "400.00", "0.00", "400.00");
    expect(2, "开支", "生活开支", "0.00", "72.80", "72.80");
    expect(3, "开支", "合计", "400.00", "1570.80", "1970.80");
    expect(4, "收入", "工资收入", "0.00", "7100.00", "7100.00");
    expect(5, "收入", "其它收入", "0.00", "60.00", "60.00");
    expect(6, "收入", "合计", "0.00", "7160.00", "7160.00");
    expect(7, "净收入", "", "-400.00", "5589.20", "5189.20");
    EXPECT_FALSE(view->accessibleName().isEmpty());

    // 生活开支 in March, clicked.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(m->index(2, 4)).center());
    settle();
    QAbstractItemModel* listed = find<QTableView>("超级列表框_记录")->model();
    EXPECT_EQ(listed->rowCount(), 3);
    EXPECT_EQ(u8(labelText("标签_记录")), "开支·生活开支·2024年3月：3 条记录（双击打开）");
    // Left to February, up to 其它开支, Enter: the car repair.
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Left);
    QTest::keyClick(view, Qt::Key_Up);
    QTest::keyClick(view, Qt::Key_Return);
    settle();
    ASSERT_EQ(listed->rowCount(), 1);
    EXPECT_EQ(u8(listed->index(0, 2).data().toString()), "修车");
    // The net income of March: every entry of the month, both kinds.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(m->index(7, 4)).center());
    settle();
    EXPECT_EQ(listed->rowCount(), 9);
    // The income total of February adds nothing and lists nothing.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->visualRect(m->index(6, 3)).center());
    settle();
    EXPECT_EQ(listed->rowCount(), 0);

    // Another range chosen with the view shown: the grid follows, a month's column only.
    clickButton("按钮_上月");
    settle();
    ASSERT_EQ(m->columnCount(), 4);
    EXPECT_EQ(rowTexts(m, 0), (std::vector<std::string>{"开支", "其它开支", "400.00", "400.00"}));
    EXPECT_EQ(rowTexts(m, m->rowCount() - 1),
              (std::vector<std::string>{"净收入", "", "-400.00", "-400.00"}));
}

// 导出 PDF... of the year view: written where the dialog was told, said with its page count,
// across the page (fourteen columns do not fit upright), holding the table and the totals.
TEST_F(PrintAndYear, ExportPdfOfTheYearViewThroughTheFileDialog) {
    if (!havePoppler()) GTEST_SKIP() << "poppler-utils are not installed";
    showYear();
    QWidget* statistics = page("统");
    for (const char* name : {"按钮_打印", "按钮_导出PDF"}) {
        EXPECT_FALSE(button(statistics, name)->accessibleName().isEmpty()) << name;
    }
    messages.clear();
    const QString file = exportPdf(statistics, "年度.pdf");
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(u8(messages[0].text), "已导出 PDF：年度.pdf（共 1 页）");
    EXPECT_EQ(messages[0].icon, ledger::MessageIcon::Information);
    const QString info = poppler(QStringLiteral("pdfinfo"), {file});
    EXPECT_TRUE(info.contains(QStringLiteral("Pages:           1"))) << u8(info);
    EXPECT_TRUE(info.contains(QStringLiteral("842 x 595 pts (A4)"))) << u8(info);  // across
    const QStringList pages = pdfPages(file);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(QString(pages[0]).remove(QLatin1Char(' ')).contains(QStringLiteral("第1页/共1页")));
    for (const char* text : {"收支统计·年度", "2024年1月1日 至 2024年12月31日", "家庭添置开支",
                             "2024-03", "5189.20", "收入 7160.00元"}) {
        EXPECT_TRUE(pages[0].contains(QString::fromUtf8(text))) << text << "\n" << u8(pages[0]);
    }
    // No temporary file is left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.pdf*")}, QDir::Files),
              QStringList{QStringLiteral("年度.pdf")});
}

// 导出 PDF... of the query page prints the report it shows, titled with its range, totals last;
// Ctrl+P shows the print preview of the same; the search window prints its found entries.
TEST_F(PrintAndYear, QueryPageAndSearchWindowPrintWhatTheyShow) {
    if (!havePoppler()) GTEST_SKIP() << "poppler-utils are not installed";
    clickToolbar(ToolbarSlot::Query);
    find<LunarDateBox>("农历日期框2")->setDate(QDate(2024, 3, 1));
    find<LunarDateBox>("农历日期框3")->setDate(QDate(2024, 3, 31));
    clickButton("按钮3");
    settle();
    // A box changed after 查询: the title still names the range the list was made of.
    find<LunarDateBox>("农历日期框3")->setDate(QDate(2024, 4, 30));
    settle();
    QWidget* query = page("查");
    messages.clear();
    const QString file = exportPdf(query, "查询.pdf");
    ASSERT_EQ(messages.size(), 1u);
    const QStringList pages = pdfPages(file);
    ASSERT_EQ(pages.size(), 1);
    for (const char* text : {"收支查询报表", "2024年3月1日 至 2024年3月31日", "收入项目", "买家电",
                             "查询总收入：7160.00元", "查询总开支：1570.80元"}) {
        EXPECT_TRUE(pages[0].contains(QString::fromUtf8(text))) << text << "\n" << u8(pages[0]);
    }

    int previews = 0;
    answerNext<QPrintPreviewDialog>(
        [](QPrintPreviewDialog* d) {
            EXPECT_EQ(d->objectName(), QStringLiteral("打印预览"));
            d->reject();
        },
        &previews);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    button(query, "按钮_打印")->setFocus();
    QTest::keyClick(button(query, "按钮_打印"), Qt::Key_P, Qt::ControlModifier);
    settle();
    EXPECT_EQ(previews, 1);

    SearchWindow* search = window->searchWindow();
    search->searchFor(QStringLiteral("买"));
    settle();
    messages.clear();
    const QString found = exportPdf(search, "搜索.pdf");
    ASSERT_EQ(messages.size(), 1u);
    const QStringList searched = pdfPages(found);
    ASSERT_EQ(searched.size(), 1);
    for (const char* text : {"搜索结果", "查找“买”", "买零食", "买衣服", "买家电"}) {
        EXPECT_TRUE(searched[0].contains(QString::fromUtf8(text))) << text << "\n"
                                                                   << u8(searched[0]);
    }
    EXPECT_FALSE(searched[0].contains(QStringLiteral("工资")));
}

}  // namespace
}  // namespace ui
