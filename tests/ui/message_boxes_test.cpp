// The window's real message boxes, in Chinese, and the store's fatal stop.

#include "ui/message_boxes.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QStringList>
#include <QTimer>
#include <functional>

#include "tests/ledger/session_parts.h"
#include "tests/ui/window_fixture.h"

namespace ui {
namespace {

// The window on a ledger of one entry, its row selected for the delete button.
struct OneEntryWindow {
    static WindowHooks clockAt(const QDateTime& now) {
        WindowHooks h;
        h.clock = [now] { return now; };
        return h;
    }
    OneEntryWindow() {
        window.show();
        EXPECT_TRUE(sample::append(ledger::SessionParts::store(session),
                                   {true, 2024, 3, 5, "08时05分", "工资", 10, "", ""}));
        session.dayPage().refreshDayView();
        session.dayPage().dayList().select(0);
    }
    // Clicks 删 and hands the question's box to `answer`.
    void deleteAnswering(const std::function<void(QMessageBox*)>& answer) {
        QTimer::singleShot(0, [answer] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            answer(box);
        });
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("按钮_删")),
                          Qt::LeftButton);
    }
    bool entryKept() {
        return session.dayPage().dayList().rowCount() == 1 &&
               ledger::SessionParts::store(session).recordCount() == 1;
    }

    QApplication* app = qtApp();
    QTemporaryDir dir;
    WindowHooks hooks = clockAt(QDateTime(QDate(2024, 3, 5), QTime(8, 5)));
    ledger::Session session{QFile::encodeName(dir.path()).toStdString()};
    MainWindow window{session, hooks};
};

// The window's own message boxes: the delete question with Chinese buttons, answered No.
TEST(WindowMessageBox, AsksInChineseAndNoKeepsTheEntry) {
    OneEntryWindow w;
    QStringList buttons;
    QString text;
    QRect boxPlace;
    w.deleteAnswering([&](QMessageBox* box) {
        text = box->text();
        boxPlace = box->frameGeometry();
        for (QAbstractButton* b : box->buttons()) buttons << b->text();
        box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(u8(text), "删除 工资 10.00元？");
    // The question leaves the row it is about in sight.
    auto* list = w.window.findChild<QTableView*>(QStringLiteral("超级列表框_收支"));
    QRect row = list->visualRect(list->model()->index(0, 0));
    row.setWidth(list->viewport()->width());
    row.moveTopLeft(list->viewport()->mapToGlobal(row.topLeft()));
    ASSERT_FALSE(boxPlace.isEmpty());
    EXPECT_FALSE(boxPlace.intersects(row)) << boxPlace.y() << " " << row.y();
    buttons.sort();
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("否"), QStringLiteral("是")}));
    EXPECT_TRUE(w.entryKept());
}

// Enter on a question takes its safe answer: the delete question pressed through with Enter
// keeps the entry.
TEST(WindowMessageBox, EnterOnAQuestionAnswersNo) {
    OneEntryWindow w;
    bool asked = false;
    w.deleteAnswering([&](QMessageBox* box) {
        asked = true;
        QTest::keyClick(box, Qt::Key_Return);
    });
    EXPECT_TRUE(asked);
    EXPECT_TRUE(w.entryKept());
}

TEST(FatalStopDeathTest, ShowsTheBoxAndEndsWithMinusOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            qtApp();
            QTimer::singleShot(200, [] {
                if (QWidget* box = QApplication::activeModalWidget()) box->close();
            });
            fatalStop(sample::gbk("指定字段不存在"));
        },
        ::testing::ExitedWithCode(255), "");
}

}  // namespace
}  // namespace ui

// A question's box goes below the row it is about, above it where the screen ends, never over
// it and never off the screen.
TEST(WindowMessageBox, PlaceBesideLeavesTheRowInSight) {
    const QRect screen(0, 0, 1000, 800);
    const QSize box(300, 120);
    const struct {
        QRect row;
        QPoint expected;
    } cases[] = {
        {QRect(100, 200, 800, 18), QPoint(349, 226)},  // room below
        {QRect(100, 700, 800, 18), QPoint(349, 572)},  // near the bottom: above
        {QRect(-400, 200, 300, 18), QPoint(0, 226)},   // off the left: kept on the screen
    };
    for (const auto& c : cases) {
        const QPoint at = ui::placeBeside(box, c.row, screen);
        EXPECT_EQ(at, c.expected);
        EXPECT_FALSE(QRect(at, box).intersects(c.row));
        EXPECT_TRUE(screen.contains(QRect(at, box)));
    }
    EXPECT_TRUE(ui::placeBeside(box, QRect(), screen).isNull());
}
